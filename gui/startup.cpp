#include "gui/startup.h"

#include "gui/qcloseconsoleapplication.h"
#include "gui/utilityentry.h"
#include "platform/consolewindow.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace {

// Without a display Qt ends the process from inside the application object's
// constructor; saying so plainly is kinder. A chosen platform plugin
// (offscreen, for instance) needs none.
bool displayAvailable()
{
    for (const char *var : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char *value = std::getenv(var);
        if (value && *value)
            return true;
    }
    return false;
}

// A process has one application object. It is built on the first pass, for
// the utility that will finally run after every re-dispatch: a console
// utility gets a QCoreApplication, so that it runs on a machine with no
// display. The object is never deleted.
bool ensureApplication(int &argc, char **argv)
{
    if (QCoreApplication::instance())
        return true;
    if (!needsWidgets(argc, argv)) {
        new QCoreApplication(argc, argv);
        return true;
    }
    if (!displayAvailable()) {
        std::fputs("Tervane: this utility opens a window, but there is no display "
                   "(DISPLAY is not set)\n",
                   stderr);
        return false;
    }
    new QCloseConsoleApplication(argc, argv, true);
    return true;
}

} // namespace

int tervaneMain(int argc, char **argv)
{
    UtilitySelection s = selectUtility(argc, argv);
    int count = s.argc;
    if (!ensureApplication(count, s.argv))
        return 1;
    if (s.row->showConsole)
        showConsoleWindow();
    return s.row->entry(count, s.argv);
}
