#include "converter/historygraphmain.h"

#include "converter/qwtplotview.h"

#include <QApplication>
#include <cstdio>

int historyGraphMain(int argc, char **argv)
{
    // Start-up has built the process's application object for this row (a
    // graphical one); the arguments are not used.
    if (!QCoreApplication::instance())
        new QApplication(argc, argv);
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        std::fputs("ZEVeRuvo: the history viewer needs a graphical application\n", stderr);
        return 1;
    }
    QwtPlotView window;
    window.show();
    window.setDbEnable(true);
    return QApplication::exec();
}
