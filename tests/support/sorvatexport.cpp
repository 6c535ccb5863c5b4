// The console export into the other control station's daily archive files,
// as a program of its own: no utility starts it, so the tests run it here
// (with a limit on file sizes, without a display) and the benchmark may too.
//
//     sorvatexport FOLDER
#include "converter/sorvatconsolemain.h"
#include "platform/timezone.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    initLocalTimeZone();
    QCoreApplication app(argc, argv);
    return sorvatConsoleMain(argc, argv);
}
