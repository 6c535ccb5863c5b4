/*
 * Showing the console does nothing here, so callers need no platform check.
 */
#include "platform/consolewindow.h"

void showConsoleWindow() {}
