// The console text export of an archive folder's history database, a
// program of its own (no utility of Tervane starts it); it needs no display.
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
