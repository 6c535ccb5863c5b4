#include "converter/merkoncnvmain.h"

#include "converter/consoletext.h"
#include "converter/converter.h"
#include "converter/text_converter_thread.h"

#include <QApplication>
#include <cstdio>
#include <cstring>

int runConsoleConversion(int argc, char **argv)
{
    const QString folder = QString::fromLocal8Bit(argv[1]);
    int flags = 0;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "-ih") == 0)
            flags |= text_converter_thread::Human;
        else if (std::strcmp(argv[i], "-fs") == 0)
            flags |= text_converter_thread::Spreadsheet;
    }
    std::puts("++");
    const QDate today = QDate::currentDate();
    text_converter_thread conversion(folder, flags, QTime(0, 0), '.',
                                     QDateTime(today.addDays(-5), QTime(0, 0)),
                                     QDateTime(today, QTime(0, 0)));
    // The log reaches no one here; the console text is printed as it comes.
    QObject::connect(&conversion, &ConversionThread::console, &printConsoleText);
    conversion.start(QThread::InheritPriority);
    std::puts("++");
    std::fflush(stdout);
    conversion.wait();
    std::puts("---");
    return conversion.succeeded() ? 0 : 1;
}

int merkoncnvMain(int argc, char **argv)
{
    // Start-up has built the process's one application object: a console
    // one when a folder is given, so that this runs with no display.
    if (argc > 1) {
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        std::puts("Start");
        return runConsoleConversion(argc, argv);
    }
    if (!QCoreApplication::instance())
        new QApplication(argc, argv);
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        std::fputs("Merkoncnv: the converter window needs a graphical application\n", stderr);
        return 1;
    }
    converter window;
    window.show();
    return QApplication::exec();
}
