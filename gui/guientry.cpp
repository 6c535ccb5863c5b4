#include "gui/guientry.h"

#include "engine/transferunit.h"
#include "gui/mainwindow.h"
#include "gui/modelpaths.h"
#include "gui/startup.h"
#include "gui/utilityentry.h"
#include "scriptrunner/scriptrunnermain.h"

#include <QApplication>
#include <QDebug>
#include <QLocale>
#include <QTranslator>

#include <cstdio>

int guiMain(int argc, char **argv)
{
    // A child process started as (program, utility, arguments) reaches its
    // utility here.
    if (handsArgumentsOn(argc, argv))
        return tervaneMain(argc - 1, argv + 1);
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app) {
        std::fputs("Tervane: the communication window needs a display\n", stderr);
        return 1;
    }
    // Protocol threads hand changed cells to the models by queued signals.
    qRegisterMetaType<TransferUnit>("TransferUnit");
    // The Russian texts show under a Russian locale only; elsewhere the
    // English texts of the forms stay.
    QTranslator translator;
    if (translator.load(QStringLiteral(":/locale/Tervane_") + QLocale::system().name()))
        app->installTranslator(&translator);
    else
        qDebug("can not load tr file");
    MainWindow window(nullptr, {}, &currentModelPath);
    window.show();
    return app->exec();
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
    // The window opens with the program's own name alone: handing the
    // script's arguments on would re-dispatch on them ("-w", then the
    // script's name, which may begin like a utility's).
    return guiMain(1, argv);
}
