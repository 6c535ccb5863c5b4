#include "converter/merkoncnvmain.h"

#include "converter/converter.h"
#include "converter/merkoncnvconsole.h"

#include <QApplication>
#include <cstdio>

int merkoncnvMain(int argc, char **argv)
{
    // Start-up has built the process's one application object: a console
    // one when a folder is given, so that this runs with no display.
    if (argc > 1) {
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        std::puts("Start");
        return runConsoleConversion(argc, argv);
    }
    if (!QCoreApplication::instance())
        new QApplication(argc, argv);
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        std::fputs("Merkoncnv: the converter window needs a graphical application\n", stderr);
        return 1;
    }
    converter window;
    window.show();
    return QApplication::exec();
}
