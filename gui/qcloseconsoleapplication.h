#ifndef QCLOSECONSOLEAPPLICATION_H
#define QCLOSECONSOLEAPPLICATION_H

#include <QApplication>

// The application object of the utilities that open windows; with the GUI
// flag set it shows the console window as well.
class QCloseConsoleApplication : public QApplication
{
public:
    QCloseConsoleApplication(int &argc, char **argv, bool gui);
};

#endif
