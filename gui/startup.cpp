#include "gui/startup.h"

#include "gui/qcloseconsoleapplication.h"
#include "gui/utilityentry.h"
#include "platform/consolewindow.h"

#include <QCoreApplication>

namespace {

// A process has one application object. It is built on the first pass, for
// the utility that will finally run after every re-dispatch: a console
// utility gets a QCoreApplication, so that it runs on a machine with no
// display. The object is never deleted.
void ensureApplication(int &argc, char **argv)
{
    if (QCoreApplication::instance())
        return;
    if (needsWidgets(argc, argv))
        new QCloseConsoleApplication(argc, argv, true);
    else
        new QCoreApplication(argc, argv);
}

} // namespace

int tervaneMain(int argc, char **argv)
{
    UtilitySelection s = selectUtility(argc, argv);
    int count = s.argc;
    ensureApplication(count, s.argv);
    if (s.row->showConsole)
        showConsoleWindow();
    return s.row->entry(count, s.argv);
}
