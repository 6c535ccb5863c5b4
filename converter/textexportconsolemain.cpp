/*
 * Runs one export from the command line to the exit code. The arguments become an Options record,
 * the folder's database is opened read-only as the default connection, and FileCreator then writes
 * the text while its console messages go to printConsoleText. The connection has to be open before
 * the export, which is given only the folder, and it is closed and removed before the function
 * returns.
 */
#include "converter/textexportconsolemain.h"

#include "converter/consoletext.h"
#include "converter/filecreator.h"
#include "converter/historydatabase.h"
#include "platform/textinput.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>

#include <climits>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

const char usage[] = "ZEVuza_za_rod converts histpry archieve from sqlite database to text file\r\n"
                     "Usage: ZEVuza_za_rod [patch to history directory] -h -s\r\n"
                     "-h - insert headers\r\n"
                     "-s - Allow spaces (insert '-' when no data )\r\n";

struct Options
{
    // On by default; "-s" clears it, so that flag switches something off where "-h" switches
    // something on.
    bool spreadsheet = true;
    bool human = false;
    QString folder;
};

// Flags count in any position. The first other argument becomes the folder and later ones are
// ignored, so "a -h b" exports "a" with headers.
bool readOptions(int argc, char **argv, Options *options)
{
    bool haveFolder = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0) {
            options->human = true;
        } else if (std::strcmp(argv[i], "-s") == 0) {
            options->spreadsheet = false;
        } else if (!haveFolder) {
            options->folder = QFile::decodeName(argv[i]);
            haveFolder = true;
        }
    }
    // An empty name would be the root's "/history.sqlite".
    return haveFolder && !options->folder.isEmpty();
}

void printError(const QString &text)
{
    printConsoleText(text, ConversionWorker::StandardError);
}

// The export only reads the database: a folder without one gets no empty
// file, and a FIFO or a device under its name is refused before SQLite
// would wait on it.
bool openHistory(const QString &path)
{
    std::string why;
    // This descriptor serves only as a probe that the path can be opened as input; it is closed
    // again before SQLite opens the file by name.
    const int fd = openBoundedInput(QFile::encodeName(path).constData(), LLONG_MAX, &why);
    if (fd < 0) {
        printError(QStringLiteral("Can not open database %1: %2\n")
                       .arg(path, QString::fromLocal8Bit(why.c_str())));
        return false;
    }
    ::close(fd);
    const QSqlDatabase database =
        HistoryDatabase::openReadOnly(path, QLatin1String(QSqlDatabase::defaultConnection));
    if (database.isOpen())
        return true;
    printError(
        QStringLiteral("Can not open database %1: %2\n").arg(path, database.lastError().text()));
    return false;
}

bool exportText(const Options &options)
{
    FileCreator creator;
    QObject::connect(&creator, &ConversionWorker::console, &printConsoleText);
    // Up to now: a fixed end would leave out whatever was recorded after it.
    return creator.create(options.folder, options.spreadsheet, options.human, QTime(0, 0),
                          QDateTime(QDate(2000, 1, 1), QTime(0, 0)), QDateTime::currentDateTime(),
                          '.');
}

} // namespace

int textExportConsoleMain(int argc, char **argv)
{
    if (argc < 2) {
        std::fputs(usage, stdout);
        return 0;
    }
    Options options;
    if (!readOptions(argc, argv, &options)) {
        printError(QStringLiteral("No history folder given\n"));
        return 1;
    }
    // Stays false when the database does not open, so that failure also ends in exit code 1.
    bool written = false;
    if (openHistory(HistoryDatabase::filePath(options.folder)))
        written = exportText(options);
    // The false argument fetches the connection without trying to open it again. Qt wants a
    // connection closed and no QSqlDatabase copies left when it is removed; the copy in
    // openHistory() is gone by now.
    QSqlDatabase::database(QSqlDatabase::defaultConnection, false).close();
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
    std::fflush(stdout);
    return written ? 0 : 1;
}
