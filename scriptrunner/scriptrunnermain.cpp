#include "scriptrunner/scriptrunnermain.h"

#include "scriptrunner/scriptrunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

void putText(const QByteArray &text)
{
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    std::fflush(stdout);
}

// The process's first argument, as the user typed it.
QByteArray programPath(char **argv)
{
    if (QCoreApplication::instance() && !QCoreApplication::arguments().isEmpty())
        return QFile::encodeName(QCoreApplication::arguments().first());
    return argv[0];
}

void printUsage(char **argv)
{
    const QByteArray utility = argv[0];
    const QByteArray path = programPath(argv);
    putText("This is " + utility + " program Usage:\n");
    putText(path + " " + utility + " Quillex.qlx file to process some operations\n");
    putText(path + " " + utility + " scripts_list to see avaliable_lists\n");
}

void printScriptList()
{
    putText("The list of Quillex scripts\n");
    const QString folder = QStringLiteral(":/scripts/scripts");
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    for (const QString &name : names)
        putText(QFile::encodeName(folder + QLatin1Char('/') + name) + "\n");
}

// False when the script could not be read, or a port went away under it; a
// script that ran is otherwise a success whatever its commands met, since
// scripts report through what they print.
bool runScript(const char *path)
{
    ScriptRunner runner;
    if (runner.runFile(QFile::decodeName(path)) != 0) {
        std::fprintf(stderr, "File Open Error: %s: %s\n", path,
                     runner.errorString().toLocal8Bit().constData());
        return false;
    }
    if (runner.failure().isEmpty())
        return true;
    std::fprintf(stderr, "%s\n", runner.failure().toLocal8Bit().constData());
    return false;
}

} // namespace

int scriptRunnerMain(int argc, char **argv)
{
    const QByteArray first = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (argc <= 1 || first == "-h" || first == "help") {
        printUsage(argv);
        return 0;
    }
    if (first == "scripts_list") {
        printScriptList();
        return 0;
    }
    if (first == "-w" && argc > 2) {
        const bool ran = runScript(argv[2]);
        // Keeps the console open until the user presses Enter, also to read
        // why a script did not run.
        std::getchar();
        return ran ? 0 : 1;
    }
    return runScript(argv[1]) ? 0 : 1;
}
