#ifndef CHILDLAUNCHER_H
#define CHILDLAUNCHER_H

#include <QString>
#include <QStringList>

// Starts this executable again as a detached child process that runs another
// utility: the child's main sees the executable's path, then the arguments.
//
// A console utility started from a window has no console on Linux, so its
// output would go nowhere and a script run with "-w" would not see the key
// it waits for at the end. Such a child runs in a terminal emulator when the
// desktop has one ("x-terminal-emulator"), otherwise in a log window of this
// process that shows its output and hands it the keys pressed there.
//
// GUI thread only. The virtual steps are there for tests.
class ChildLauncher
{
public:
    virtual ~ChildLauncher() = default;

    // False when the child could not be started.
    virtual bool launch(const QStringList &arguments, bool console);

protected:
    virtual bool startDetached(const QString &program, const QStringList &arguments);
    // The terminal emulator's path; empty when none is installed.
    virtual QString terminalEmulator() const;
    virtual bool showInLogWindow(const QString &program, const QStringList &arguments);
};

#endif
