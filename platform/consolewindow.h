#ifndef CONSOLEWINDOW_H
#define CONSOLEWINDOW_H

// Shows the process's console window. A program started from a terminal
// already has it and one started from a desktop has none, so on Linux there
// is nothing to do.
void showConsoleWindow();

#endif
