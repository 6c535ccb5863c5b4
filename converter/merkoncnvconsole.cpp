#include "converter/merkoncnvconsole.h"

#include "converter/consoletext.h"
#include "converter/text_converter_thread.h"

#include <cstdio>
#include <cstring>

int runConsoleConversion(int argc, char **argv)
{
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // An empty name would be the working directory, its database the root's.
    if (folder.isEmpty()) {
        std::fputs("No archive folder given\n", stderr);
        return 1;
    }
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
