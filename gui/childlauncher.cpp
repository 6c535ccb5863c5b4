/*
 * Chooses one of three ways to run this executable again: directly when no console is wanted, in a
 * terminal emulator when one is found, and in a log window otherwise.
 */
#include "gui/childlauncher.h"

#include "gui/childlogwindow.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

bool ChildLauncher::launch(const QStringList &arguments, bool console)
{
    const QString program = QCoreApplication::applicationFilePath();
    if (!console)
        return startDetached(program, arguments);
    const QString terminal = terminalEmulator();
    if (!terminal.isEmpty())
        return startDetached(terminal, QStringList{QStringLiteral("-e"), program} + arguments);
    return showInLogWindow(program, arguments);
}

bool ChildLauncher::startDetached(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}

QString ChildLauncher::terminalEmulator() const
{
    // The Debian alternative every terminal emulator package provides; it
    // takes "-e program arguments".
    return QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator"));
}

bool ChildLauncher::showInLogWindow(const QString &program, const QStringList &arguments)
{
    // Has no parent, so it lives until the user closes it. It is shown before the start, so that a
    // failure can be read in it.
    auto *window = new ChildLogWindow(program, arguments);
    window->show();
    return window->start();
}
