#include "converter/sorvatconsolemain.h"

#include "converter/consoletext.h"
#include "converter/manager_sorvat.h"

#include <QFile>

#include <cstdio>

int sorvatConsoleMain(int argc, char **argv)
{
    if (argc < 2) {
        std::fputs("No patch to history folder", stdout);
        return 0;
    }
    manager_sorvat manager;
    QObject::connect(&manager, &ConversionWorker::console, &printConsoleText);
    const bool ok = manager.process(QFile::decodeName(argv[1]));
    std::fflush(stdout);
    return ok ? 0 : 1;
}
