/*
 * Constructs the QApplication, then shows the console window if gui is set.
 */
#include "gui/qcloseconsoleapplication.h"

#include "platform/consolewindow.h"

QCloseConsoleApplication::QCloseConsoleApplication(int &argc, char **argv, bool gui)
    : QApplication(argc, argv)
{
    if (gui)
        showConsoleWindow();
}
