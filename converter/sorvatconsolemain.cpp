#include "converter/sorvatconsolemain.h"

#include "converter/consoletext.h"
#include "converter/manager_sorvat.h"

#include <QFile>

#include <cstdio>

int sorvatConsoleMain(int argc, char **argv)
{
    // An empty name would be the working directory, and its files "/dd.MM.yy.sva".
    if (argc < 2 || argv[1][0] == '\0') {
        std::fputs("No patch to history folder", stdout);
        return 0;
    }
    manager_sorvat manager;
    QObject::connect(&manager, &ConversionWorker::console, &printConsoleText);
    const bool ok = manager.process(QFile::decodeName(argv[1]));
    std::fflush(stdout);
    return ok ? 0 : 1;
}
