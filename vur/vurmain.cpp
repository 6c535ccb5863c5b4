/*
 * Runs the bench window on the process's single widget application object and returns the event
 * loop's exit code.
 */
#include "vur/vurmain.h"

#include "vur/vur_mainwindow.h"

#include <QApplication>

#include <cstdio>

int vur_main(int argc, char **argv)
{
    // Start-up has built the process's application object with widgets.
    if (!QCoreApplication::instance())
        new QApplication(argc, argv);
    // An existing plain QCoreApplication or QGuiApplication fails this cast, and widgets need a
    // QApplication.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        std::fputs("vur: the test bench window needs a graphical application\n", stderr);
        return 1;
    }
    vur_MainWindow window;
    window.show();
    return QApplication::exec();
}
