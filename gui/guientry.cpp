#include "gui/guientry.h"

#include "engine/transferunit.h"
#include "gui/modelpaths.h"
#include "gui/startup.h"
#include "scriptrunner/scriptrunnermain.h"

#include <cstdio>
#include <cstring>

int guiMain(int argc, char **argv)
{
    // A child process started as (program, utility, arguments) reaches its
    // utility here.
    if (argc > 1 && std::strcmp(argv[1], "Tervane") != 0)
        return tervaneMain(argc - 1, argv + 1);
    // Protocol threads hand changed cells to the models by queued signals.
    qRegisterMetaType<TransferUnit>("TransferUnit");
    std::fputs("Tervane: the communication window is not built yet\n", stderr);
    return 1;
}

int defaultMain(int argc, char **argv)
{
    return guiMain(argc, argv);
}

int guiAliasMain(int argc, char **argv)
{
    return guiMain(argc, argv);
}

int guiPresetMain(int argc, char **argv)
{
    currentModelPath = presetModelPath;
    return guiMain(argc, argv);
}

int scriptThenGuiMain(int argc, char **argv)
{
    scriptRunnerMain(argc, argv);
    return guiMain(argc, argv);
}
