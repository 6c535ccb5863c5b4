// The console text export of a folder's history database, as a program of
// its own: no utility starts it, so the tests run it here (without a
// display, on a full disk).
//
//     textexport [FOLDER] [-h] [-s]
#include "converter/textexportconsolemain.h"
#include "platform/timezone.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    initLocalTimeZone();
    QCoreApplication app(argc, argv);
    return textExportConsoleMain(argc, argv);
}
