#include "scriptrunner/serialnumberloadermain.h"

#include "scriptrunner/vq_loader.h"

#include <QApplication>

#include <cstdio>

// Qt 5 reads translation sources as UTF-8, so there is no codec to install.
int serialNumberLoaderMain(int, char **)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        std::fputs("Tervane: the utility VQSN needs a display\n", stderr);
        return 1;
    }
    vq_loader dialog;
    dialog.show();
    return QApplication::exec();
}
