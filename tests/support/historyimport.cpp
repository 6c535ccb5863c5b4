// Updates the history database of an archive folder the way a conversion
// does, and nothing else: the tests kill it in the middle of an import, and
// the benchmark times it.
//
//     historyimport FOLDER [--quiet]     (--quiet: failures only)
#include "converter/consoletext.h"
#include "converter/historydatabase.h"
#include "converter/manager.h"
#include "converter/parameterreader.h"
#include "platform/timezone.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>

#include <cstdio>

int main(int argc, char **argv)
{
    initLocalTimeZone();
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: historyimport FOLDER [--quiet]\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const bool quiet = argc > 2 && qstrcmp(argv[2], "--quiet") == 0;
    if (quiet)
        std::freopen("/dev/null", "w", stdout);
    const QString path = HistoryDatabase::filePath(folder);
    const bool created = !QFile::exists(path);
    bool ok;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        database.setDatabaseName(path);
        if (!database.open()) {
            std::fprintf(stderr, "historyimport: cannot open %s\n", qPrintable(path));
            return 1;
        }
        Manager manager(folder);
        // Quiet: only what went wrong.
        const auto print = [quiet](const QString &text) {
            if (!quiet || text.startsWith(QLatin1String("[!!]")))
                std::fprintf(stderr, "%s\n", qPrintable(text));
        };
        QObject::connect(&manager, &Manager::log, print);
        QObject::connect(&manager, &Manager::console, &printConsoleText);
        if (created)
            manager.createTables();
        manager.completeTables();
        ParameterReader reader(folder, &database);
        QObject::connect(&reader, &FolderReader::log, print);
        QObject::connect(&reader, &FolderReader::console, &printConsoleText);
        ok = manager.importArchive(reader);
        database.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    return ok ? 0 : 1;
}
