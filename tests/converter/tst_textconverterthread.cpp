/*
 * Runs text_converter_thread over temporary folders and checks what the run leaves behind: log
 * lines, database rows, exported text files and console text. A test first fills a folder, with a
 * generated archive, an SQL fixture or hand-made frames, then calls one of the convert helpers,
 * which start the thread, wait for its end and hand back the log with the success flag. The
 * database is afterwards read through scalar() and the text files are listed through exported().
 * Lines that begin with "[!!]" are the warnings, and the closing line tells success, errors or
 * interruption apart. Tests work in their own temporary folders, but cadres.xml lies outside them
 * and is shared, so it has to be gone again before another test converts.
 */
#include "converter/text_converter_thread.h"
#include "exportfixture.h"
#include "tests/support/archivefolder.h"
#include "tests/support/filerights.h"
#include "tests/support/stdcapture.h"

#include <QDir>
#include <QDirIterator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// Whole conversions of generated archive folders: database update, then
// export, with the log as the window shows it.
class TestTextConverterThread : public QObject
{
    Q_OBJECT
private slots:
    void createUpdateRebuild();
    // QtTest calls a slot whose name ends in _data first, then runs its partner once for each row
    // added there. QFETCH reads the columns by name and type, so a renamed or retyped column must
    // change in both slots.
    void exportOutcome_data();
    void exportOutcome();
    void warningInImportEndsWithWarning();
    void rowNotStoredEndsWithWarning_data();
    void rowNotStoredEndsWithWarning();
    void unreadableFileFailsConversion();
    void missingNamesAreRestored_data();
    void missingNamesAreRestored();
    void incompleteLastFrameIsANote();
    void noArchiveFiles_data();
    void noArchiveFiles();
    void consoleTextIsHandedOut_data();
    void consoleTextIsHandedOut();
    void unusableHistoryFile_data();
    void unusableHistoryFile();
    void stopDuringImport();
    void stopDuringExport();
};

namespace {

// With both flags set the exported file carries the plain name, without the "для xls" ending;
// createUpdateRebuild compares that name in full.
const int allFlags = text_converter_thread::Spreadsheet | text_converter_thread::Human;

// Runs one conversion to its end and returns its log in the order the window
// would show it: the thread's own lines and the workers' lines forwarded by
// ilog all pass through the GUI thread's queue.
struct Conversion
{
    // One entry for each log signal, so contains() matches a whole line while filter() finds a
    // part of one.
    QStringList log;
    bool succeeded = false;
};

// The receiver lives in the test's thread, so lines emitted by the conversion thread are queued
// and delivered only by processEvents() after wait(). Without that call the log would stay empty.
// The receiver dies on return, which also cuts the connection to the local result.
Conversion convert(text_converter_thread &thread,
                   const std::function<void(text_converter_thread &)> &onStart = {})
{
    Conversion result;
    QObject receiver;
    QObject::connect(&thread, &text_converter_thread::log, &receiver,
                     [&result](const QString &text) { result.log << text; });
    // Runs before start(), so that connections made here already exist when the thread emits its
    // first signal. The test's thread then blocks in wait(), so a hook that must act during the
    // run needs a direct connection.
    if (onStart)
        onStart(thread);
    thread.start();
    thread.wait();
    QCoreApplication::processEvents();
    result.succeeded = thread.succeeded();
    return result;
}

// The plain case: no hook, midnight as the time and two null dates. Tests that need the thread
// object itself build it with the same arguments and call the overload above.
Conversion convert(const QString &folder, int flags)
{
    text_converter_thread thread(folder, flags, QTime(0, 0), '.', QDateTime(), QDateTime());
    return convert(thread);
}

// One conversion with a frame table of the test's own beside the program:
// its one cadr, 0103FC03, holds the data bytes given, and its parameters are
// the elements given.
Conversion convertWithTable(const QString &folder, const QByteArray &dataBytes,
                            const QByteArray &parameters)
{
    // The name is relative, so the file goes to the working directory and not to the archive
    // folder. If it cannot be written, the run is replaced by a failed one whose single log line
    // gives the reason, and the caller's checks of the log then fail.
    if (!ArchiveFolder::writeFile("cadres.xml",
                                  "<history version=\"1.0\"><cadres><cadr id=\"0103FC03\">" +
                                      dataBytes + "</cadr></cadres><parameters>" + parameters +
                                      "</parameters></history>"))
        return {{"cannot write cadres.xml"}, false};
    Conversion run = convert(folder, allFlags);
    // Left in place, the table would be used by later conversions too, and those expect 40
    // parameters and the console line about a missing external file.
    QFile::remove("cadres.xml");
    return run;
}

// Counts and checks of the database, on a connection of the test's own.
QVariant scalar(const QString &folder, const QString &statement)
{
    // Gives the first column of the first row. If the database does not open or the statement
    // fails, the value stays invalid and reads as 0 or as an empty string, so a check against 0
    // needs another check beside it that the database can be read.
    QVariant value;
    {
        // The inner block destroys the query and the connection object before removeDatabase() is
        // called. Qt warns about a connection still in use if either of them is alive at that
        // point. It also frees the name "check" for the next call.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "check");
        db.setDatabaseName(folder + "/history.sqlite");
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(statement) && query.next())
                value = query.value(0);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("check");
    return value;
}

// The pattern covers the export names with and without "для xls". An empty list means that no text
// file was left in the folder.
QStringList exported(const QString &folder)
{
    return QDir(folder).entryList({"История*"}, QDir::Files);
}

} // namespace

// Three conversions of one unchanged folder: the first creates the database, the second finds
// nothing new, and the third clears it and imports again. The row count has to be the same after
// each of them, which shows that no sample is lost or stored twice.
void TestTextConverterThread::createUpdateRebuild()
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    // 2026-03-10 10:00 Moscow time; frames of unknown cadrs among them.
    QString error = generateArchive(folder, {"--files", "3", "--frames", "900", "--start",
                                             "1773126000", "--inject", "unknown,other"});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const int expectedRows = decodedRowCount(folder);
    // With an expected count of 0 the later comparisons would also hold for an import that stored
    // nothing.
    QVERIFY(expectedRows > 0);

    Conversion first = convert(folder, allFlags);
    QVERIFY(first.succeeded);
    QCOMPARE(first.log.first(), folder + "Создание базы данных");
    QCOMPARE(first.log.last(), QString("Готово"));
    QVERIFY(first.log.contains("Генерация текстового файла"));
    QCOMPARE(scalar(folder, "select count(*) from data").toInt(), expectedRows);
    QCOMPARE(scalar(folder, "select count(*) from parameters").toInt(), 40);
    // The start time is 07:00 UTC, and both dates in the name are the same because the samples
    // fall within one day.
    QCOMPARE(exported(folder), QStringList{"История c 10-03-2026 по 10-03-2026.txt"});

    Conversion again = convert(folder, allFlags);
    QVERIFY(again.succeeded);
    QCOMPARE(again.log.first(), QString("Обновление базы данных"));
    // Files already imported and unchanged are not processed again, so the update has no
    // processing line at all.
    QCOMPARE(again.log.filter("Обработка файла: ").size(), 0);
    QCOMPARE(again.log.last(), QString("Готово"));
    QCOMPARE(scalar(folder, "select count(*) from data").toInt(), expectedRows);

    Conversion rebuilt = convert(folder, allFlags | text_converter_thread::Rebuild);
    QVERIFY(rebuilt.succeeded);
    QVERIFY(rebuilt.log.contains("Очистка базы данных"));
    // After the clearing the files count as new, so there are as many processing lines as in the
    // first run. The equal row count below shows that the old rows were really removed before the
    // import.
    QCOMPARE(rebuilt.log.filter("Обработка файла: ").size(),
             first.log.filter("Обработка файла: ").size());
    QCOMPARE(rebuilt.log.last(), QString("Готово"));
    QCOMPARE(scalar(folder, "select count(*) from data").toInt(), expectedRows);
    QCOMPARE(scalar(folder, "select count(*) from parameters").toInt(), 40);
}

// These folders hold no archive files, only an entry named history.sqlite. That entry is enough
// for the conversion to go on to the database and the export; without it the run would end as in
// noArchiveFiles.
void TestTextConverterThread::exportOutcome_data()
{
    QTest::addColumn<QString>("fixture"); // "": a folder stands where the database would
    QTest::addColumn<QString>("cause");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<int>("files");
    // An old archive has nothing in the period: said plainly, not a failure.
    QTest::newRow("no data to export") << "nodata.sql"
                                       << "Данные отсутствуют" << true << 0;
    // The fixture has no parameter names, yet one file is expected, because a conversion puts the
    // names back before it exports. The console export, which does not do so, writes nothing for
    // the same fixture.
    QTest::newRow("names missing") << "noparameters.sql"
                                   << "Генерация текстового файла" << true << 1;
    QTest::newRow("database cannot be opened")
        << ""
        << "[!!]Не удаётся открыть базу данных" << false << 0;
}

void TestTextConverterThread::exportOutcome()
{
    QFETCH(QString, fixture);
    QFETCH(QString, cause);
    QFETCH(bool, succeeds);
    QFETCH(int, files);
    QTemporaryDir dir;
    if (!fixture.isEmpty()) {
        const QString error = buildFixtureDatabase(dir.filePath("history.sqlite"), fixture);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    } else {
        // SQLite cannot open a folder as a database, while the name still exists. This gives a
        // failure to open that does not depend on access rights.
        QVERIFY(QDir(dir.path()).mkdir("history.sqlite"));
    }
    Conversion run = convert(dir.path(), allFlags);
    QCOMPARE(run.succeeded, succeeds);
    // The log is joined into the failure message, since contains() alone would not show which
    // lines came instead.
    QVERIFY2(run.log.contains(cause), qPrintable(run.log.join('|')));
    QCOMPARE(run.log.last(), QString(succeeds ? "Готово" : "[!!]Конвертация завершена с ошибками"));
    QCOMPARE(exported(dir.path()).size(), files);
}

// A frame table beside the program whose cadr names a parameter it lacks:
// the frames are still read, but the run must not end "Готово".
void TestTextConverterThread::warningInImportEndsWithWarning()
{
    QTemporaryDir dir;
    const QString error =
        generateArchive(dir.path(), {"--files", "2", "--frames", "300", "--start", "1773126000"});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Byte 0 goes to parameter 0, which the table defines, and byte 1 to parameter 07, which it
    // does not. The cadr itself is known, so the fault lies in one reference only.
    Conversion run = convertWithTable(
        dir.path(),
        "<data_byte data_byte_number=\"0\" parameter=\"00\" parameter_byte=\"0\"/>"
        "<data_byte data_byte_number=\"1\" parameter=\"07\" parameter_byte=\"0\"/>",
        "<parameter id=\"0\" length=\"2\" signed=\"0\" mul=\"1\">Rizo</parameter>");
    QVERIFY(!run.succeeded);
    // One warning about the table and the closing line make 2. The 600 frames asked for in two
    // files must not bring a warning each.
    QCOMPARE(run.log.filter("[!!]").size(), 2);
    QVERIFY(!run.log.contains("Готово"));
    QCOMPARE(run.log.last(), QString("[!!]Конвертация завершена с ошибками"));
    // Everything else was stored and exported.
    QCOMPARE(exported(dir.path()).size(), 1);
}

// Both tables are sound in their cadr, whose two bytes feed parameter 0. They differ in the
// parameter list: the first makes the values impossible to store, the second the names.
void TestTextConverterThread::rowNotStoredEndsWithWarning_data()
{
    QTest::addColumn<QByteArray>("parameters"); // of the frame table beside the program
    QTest::newRow("value with divisor 0")
        << QByteArray("<parameter id=\"0\" length=\"2\" signed=\"0\" mul=\"0\">Rizo</parameter>");
    // The id is the primary key of the parameters table, so the second name with id 0 is refused
    // by the database.
    QTest::newRow("one id named twice")
        << QByteArray("<parameter id=\"0\" length=\"2\" signed=\"0\" mul=\"1\">Rizo</parameter>"
                      "<parameter id=\"0\" length=\"2\" signed=\"0\" mul=\"1\">Ncadr</parameter>");
}

// The import goes on past a value or a name that the database cannot take,
// but the run must not end "Готово".
void TestTextConverterThread::rowNotStoredEndsWithWarning()
{
    QFETCH(QByteArray, parameters);
    QTemporaryDir dir;
    const QString error =
        generateArchive(dir.path(), {"--files", "1", "--frames", "100", "--start", "1773126000"});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    Conversion run = convertWithTable(
        dir.path(),
        "<data_byte data_byte_number=\"0\" parameter=\"00\" parameter_byte=\"0\"/>"
        "<data_byte data_byte_number=\"1\" parameter=\"00\" parameter_byte=\"1\"/>",
        parameters);
    QVERIFY(!run.succeeded);
    // Only the presence of this line is checked and not how often it comes, because the two rows
    // fail at different places.
    QVERIFY2(run.log.contains("[!!]Не удаётся выполнить запись в таблицу базы данных"),
             qPrintable(run.log.join('|')));
    QCOMPARE(run.log.last(), QString("[!!]Конвертация завершена с ошибками"));
}

// A file without read permission: the rest is stored and exported, and the
// run ends with a warning instead of "Готово".
void TestTextConverterThread::unreadableFileFailsConversion()
{
    QTemporaryDir dir;
    const QString error =
        generateArchive(dir.path(), {"--files", "3", "--frames", "300", "--start", "1773126000"});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QString locked = dir.filePath("0001.arc");
    // The folder is opened to everybody, so that the worker can still list it and create the
    // database there after it has given up its extra rights. The next line takes every permission
    // bit from one file, which leaves that file as the single cause of failure.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::Permissions(0x7777)));
    QVERIFY(QFile::setPermissions(locked, QFile::Permissions()));
    text_converter_thread thread(dir.path(), allFlags, QTime(0, 0), '.', QDateTime(), QDateTime());
    // The worker opens files with no rights beyond the permission bits,
    // also when the test runs as root.
    Conversion run = convert(thread, [](text_converter_thread &t) {
        // QThread emits started() in the new thread before run() begins. The connection has to be
        // direct: the thread object belongs to the test's thread, so a queued call would come
        // after the conversion had ended, and in the wrong thread.
        QObject::connect(&t, &QThread::started, &t, &dropFileRights, Qt::DirectConnection);
    });
    QVERIFY(!run.succeeded);
    QVERIFY2(run.log.contains("[!!]Не удаётся открыть файл\r\n " + locked),
             qPrintable(run.log.join('|')));
    QCOMPARE(run.log.last(), QString("[!!]Конвертация завершена с ошибками"));
    // Of the three files two are recorded. The locked one must not be listed as imported, since
    // nothing of it was stored.
    QCOMPARE(scalar(dir.path(), "select count(*) from files").toInt(), 2);
    QCOMPARE(exported(dir.path()).size(), 1);
}

void TestTextConverterThread::missingNamesAreRestored_data()
{
    QTest::addColumn<bool>("convertFirst");
    QTest::addColumn<QStringList>("damage"); // run on the database before the conversion
    // The damage is done with hand-written statements, so these tables have to stay in step with
    // the ones the conversion creates.
    const QString parameters =
        "create table parameters(id int primary key, parameter_name varchar(40), "
        "parameter_show int)";
    const QString data = "create table data(parameter_id int, time int, data float)";
    const QString files = "create table files(name text, size int)";
    // What a first run killed before its names were committed leaves, or one
    // made where the frame table has no parameters.
    QTest::newRow("tables without names") << false << QStringList{parameters, data, files};
    // The other two tables do not exist here, so the conversion must create what is missing even
    // though the database file is already there.
    QTest::newRow("killed after the first table") << false << QStringList{parameters};
    QTest::newRow("names deleted after a conversion")
        << true << QStringList{"delete from parameters"};
}

void TestTextConverterThread::missingNamesAreRestored()
{
    QFETCH(bool, convertFirst);
    QFETCH(QStringList, damage);
    QTemporaryDir dir;
    const QString folder = dir.path();
    const QString error =
        generateArchive(folder, {"--files", "2", "--frames", "300", "--start", "1773126000"});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Only the last row needs real content first. The other rows build their database from
    // nothing, as the SQLite driver creates the file.
    if (convertFirst)
        QVERIFY(convert(folder, allFlags).succeeded);
    {
        // As in scalar(), the block ends the connection before its name is removed. Closing it
        // also keeps the conversion from meeting a database that is still held open here.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "damage");
        db.setDatabaseName(folder + "/history.sqlite");
        QVERIFY(db.open());
        for (const QString &statement : damage)
            QVERIFY2(QSqlQuery(db).exec(statement), qPrintable(statement));
        db.close();
    }
    QSqlDatabase::removeDatabase("damage");
    // The file left by the first conversion is deleted, so that the one file found at the end must
    // come from the second run.
    for (const QString &file : exported(folder))
        QVERIFY(QFile::remove(QDir(folder).filePath(file)));

    Conversion run = convert(folder, allFlags);
    QVERIFY2(run.succeeded, qPrintable(run.log.join('|')));
    QCOMPARE(scalar(folder, "select count(*) from parameters").toInt(), 40);
    // The name itself is read as well, because 40 rows with wrong or empty names would satisfy the
    // count.
    QCOMPARE(scalar(folder, "select parameter_name from parameters where id = 39").toString(),
             QString("CadrType"));
    // In the row that converts first the samples are stored already. The equal count shows that
    // restoring the names does not import them a second time.
    QCOMPARE(scalar(folder, "select count(*) from data").toInt(), decodedRowCount(folder));
    QCOMPARE(exported(folder).size(), 1);
}

// The device may still be writing the last frame: nothing is lost, so the
// run ends "Готово", and the frame is stored once the file has grown.
void TestTextConverterThread::incompleteLastFrameIsANote()
{
    using ArchiveFolder::frame;
    // Two frames of one cadr, with values 1 and 2 and different times. The values let a query
    // count the rows of the second frame alone.
    const quint32 cadr = 0x0103FC03, time = ArchiveFolder::packTime(2026, 3, 10, 10, 0, 0);
    const QByteArray last = frame(cadr, time + 1, 0x0002);
    QTemporaryDir dir;
    // The file holds one whole frame and the first 9 bytes of the next. The rest, from byte 9 on,
    // is appended later, so together they give the second frame exactly once.
    QVERIFY(
        ArchiveFolder::writeFile(dir.filePath("0001"), frame(cadr, time, 0x0001) + last.left(9)));
    const QString note =
        "Файл 0001 кончается неполным кадром: он будет прочитан, когда файл дополнится";
    const QString rowsOfLast = "select count(*) from data where data = 2";

    Conversion first = convert(dir.path(), allFlags);
    QVERIFY(first.succeeded);
    QVERIFY2(first.log.contains(note), qPrintable(first.log.join('|')));
    // The note must come without the "[!!]" mark, because a marked line would stand for a failed
    // run.
    QCOMPARE(first.log.filter("[!!]"), QStringList());
    QCOMPARE(first.log.last(), QString("Готово"));
    QCOMPARE(scalar(dir.path(), "select count(*) from data").toInt(), 1);

    // The grown file has to be read again although its first frame is stored already. The final
    // count of 2 shows that this frame was not doubled.
    QVERIFY(ArchiveFolder::appendFile(dir.filePath("0001"), last.mid(9)));
    Conversion grown = convert(dir.path(), allFlags);
    QVERIFY(grown.succeeded);
    QVERIFY(!grown.log.contains(note));
    QCOMPARE(scalar(dir.path(), rowsOfLast).toInt(), 1);
    // A third run on the same bytes guards against the completed frame being stored once more.
    Conversion again = convert(dir.path(), allFlags);
    QVERIFY(again.succeeded);
    QCOMPARE(scalar(dir.path(), rowsOfLast).toInt(), 1);
    QCOMPARE(scalar(dir.path(), "select count(*) from data").toInt(), 2);
}

void TestTextConverterThread::noArchiveFiles_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::newRow("empty folder") << QStringList();
    // Names close to those of an archive: a digit name with a letter before it, and a plain 0001
    // inside a folder whose name only begins like a hexadecimal number.
    QTest::newRow("other files only") << QStringList{"readme.txt", "x0001", "00ffdir/0001"};
    QTest::newRow("missing folder") << QStringList{"-"};
}

// A folder that is no archive folder gets one line and keeps what it holds.
void TestTextConverterThread::noArchiveFiles()
{
    QFETCH(QStringList, files);
    QTemporaryDir dir;
    QString folder = dir.path();
    if (files == QStringList{"-"})
        folder = dir.filePath("missing");
    for (const QString &name : files) {
        // Makes the subfolder for an entry such as "00ffdir/0001" before the file is written into
        // it.
        QVERIFY(QDir(folder).mkpath(QFileInfo(name).path()));
        QVERIFY(ArchiveFolder::writeFile(dir.filePath(name), "text"));
    }
    // Lists hidden entries and subfolders too, so a database or a leftover file anywhere below the
    // folder would show. The iterator promises no order, hence the sort before the two lists are
    // compared.
    const auto listing = [&dir] {
        QStringList all;
        QDirIterator it(dir.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            all << it.next();
        all.sort();
        return all;
    };
    const QStringList before = listing();

    // Rebuild is set because it is the flag that clears data: even then the folder must stay as it
    // was.
    Conversion run = convert(folder, allFlags | text_converter_thread::Rebuild);
    QVERIFY(!run.succeeded);
    // The whole log is compared, so neither a line about the database nor the usual closing line
    // may follow.
    QCOMPARE(run.log, QStringList{"[!!]В папке " + folder + " нет архивных файлов"});
    QCOMPARE(listing(), before);
}

void TestTextConverterThread::consoleTextIsHandedOut_data()
{
    QTest::addColumn<bool>("archive");
    QTest::addColumn<QString>("out"); // "%1": the folder
    QTest::addColumn<QString>("err");
    // The text printed when no cadres.xml lies beside the program. It is expected four times, so a
    // table left behind by another test would break this row.
    const QString search = "\r\nCan not open external xml file\r\n";
    QTest::newRow("archive folder")
        << true
        << search + search + "Parameters in XML: 40\r\n" + search + "Cadres     in XML: 23\r\n" +
               search +
               "No more cadres\r\nParameters: 40\r\n"
               "select parameter_id, time, data from data order by time\r\n10.03.26 \r\n"
        << QString();
    QTest::newRow("no archive files") << false << QString() << "No archive files in %1\n";
}

// A conversion prints nothing itself: what the console shows comes out of the
// thread's console signal, in the order it is written and on its own stream,
// for the window or the console entry to print.
void TestTextConverterThread::consoleTextIsHandedOut()
{
    QFETCH(bool, archive);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QTemporaryDir dir;
    if (archive) {
        const QString error = generateArchive(
            dir.path(), {"--files", "1", "--frames", "100", "--start", "1773126000"});
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    text_converter_thread thread(dir.path(), allFlags, QTime(0, 0), '.', QDateTime(), QDateTime());
    QString console[2];
    // No receiver object is given, so the lambda runs directly in the emitting thread. The strings
    // need no lock, since convert() has waited for that thread before they are read.
    QObject::connect(&thread, &ConversionThread::console,
                     [&console](const QString &text, ConversionWorker::Stream stream) {
                         // The comparison picks the index: 1 for standard error and 0 for the
                         // other stream.
                         console[stream == ConversionWorker::StandardError] += text;
                     });
    // The capture surrounds the conversion alone. Both captured streams must be empty, which shows
    // that the text went through the signal and was not printed as well.
    StdCapture capture;
    convert(thread);
    capture.finish();
    QCOMPARE(capture.out(), QByteArray());
    QCOMPARE(capture.err(), QByteArray());
    QCOMPARE(console[0], out.replace("%1", dir.path()));
    QCOMPARE(console[1], err.replace("%1", dir.path()));
}

void TestTextConverterThread::unusableHistoryFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("converts");
    // SQLite takes a file of zero length as a new, empty database, so this row must end like a
    // first conversion.
    QTest::newRow("empty file") << QByteArray() << true;
    QTest::newRow("not a database") << QByteArray("notes, not a database\n") << false;
}

// An empty history file is a new database; a file that is no database is
// refused at once, not met with one failed write per sample, and kept.
void TestTextConverterThread::unusableHistoryFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, converts);
    QTemporaryDir dir;
    const QString error =
        generateArchive(dir.path(), {"--files", "2", "--frames", "300", "--start", "1773126000"});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QFile history(dir.filePath("history.sqlite"));
    QVERIFY(history.open(QIODevice::WriteOnly));
    QCOMPARE(history.write(content), qint64(content.size()));
    // Closing writes the buffered bytes out before the conversion looks at the file, and lets the
    // same object open it for reading below.
    history.close();

    Conversion run = convert(dir.path(), allFlags);
    QCOMPARE(run.succeeded, converts);
    if (converts) {
        QCOMPARE(scalar(dir.path(), "select count(*) from data").toInt(),
                 decodedRowCount(dir.path()));
        QCOMPARE(scalar(dir.path(), "select count(*) from parameters").toInt(), 40);
        QCOMPARE(exported(dir.path()).size(), 1);
        return;
    }
    // Exactly three lines: the import does not begin, so there is no processing line and no failed
    // write in between. The first line speaks of an update because the file exists.
    QCOMPARE(run.log, (QStringList{"Обновление базы данных", "[!!]Не удаётся открыть базу данных",
                                   "[!!]Конвертация завершена с ошибками"}));
    QVERIFY(history.open(QIODevice::ReadOnly));
    QCOMPARE(history.readAll(), content);
}

void TestTextConverterThread::stopDuringImport()
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    QString error =
        generateArchive(folder, {"--files", "2", "--frames", "600", "--start", "1773126000"});
    QVERIFY2(error.isEmpty(), qPrintable(error));

    text_converter_thread thread(folder, allFlags, QTime(0, 0), '.', QDateTime(), QDateTime());
    // The thread's first percent comes just before the import begins.
    Conversion stopped = convert(thread, [](text_converter_thread &t) {
        // The direct connection makes the request from inside the running thread. A queued one
        // would wait for processEvents(), after the run, and a request made before start() would
        // have no effect.
        QObject::connect(
            &t, &text_converter_thread::percent, &t, [&t](int) { t.requestInterruption(); },
            Qt::DirectConnection);
    });
    QVERIFY(!stopped.succeeded);
    QCOMPARE(stopped.log.last(), QString("[!!]Конвертация прервана"));
    // The answer "ok" shows that the database opens and is sound, so the zeros below do not come
    // from a failed connection.
    QCOMPARE(scalar(folder, "pragma integrity_check").toString(), QString("ok"));
    QCOMPARE(scalar(folder, "select count(*) from data").toInt(), 0);
    // The files table must be empty as well as the data. A file recorded without its samples would
    // be skipped by the next conversion, which is expected to import everything.
    QCOMPARE(scalar(folder, "select count(*) from files").toInt(), 0);
    QCOMPARE(exported(folder), QStringList());

    // The next conversion does the whole import.
    Conversion next = convert(folder, allFlags);
    QVERIFY(next.succeeded);
    QCOMPARE(scalar(folder, "select count(*) from data").toInt(), decodedRowCount(folder));
}

void TestTextConverterThread::stopDuringExport()
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    // The folder has a ready database and no archive files, so the stop falls into the export and
    // not into an import.
    const QString error = buildFixtureDatabase(dir.filePath("history.sqlite"), "many.sql");
    QVERIFY2(error.isEmpty(), qPrintable(error));

    text_converter_thread thread(folder, allFlags, QTime(0, 0), '.', QDateTime(), QDateTime());
    Conversion stopped = convert(thread, [](text_converter_thread &t) {
        QObject::connect(
            &t, &text_converter_thread::log, &t,
            [&t](const QString &text) {
                // This line announces the text file. The request is made while it is being
                // emitted, so the export is already under way when the stop takes effect.
                if (text == "Генерация текстового файла")
                    t.requestInterruption();
            },
            Qt::DirectConnection);
    });
    QVERIFY(!stopped.succeeded);
    QCOMPARE(stopped.log.last(), QString("[!!]Конвертация прервана"));
    // A stopped export leaves no partial text file, and the 200000 stored samples stay untouched.
    QCOMPARE(exported(folder), QStringList());
    QCOMPARE(scalar(folder, "select count(*) from data").toInt(), 200000);
}

// Creates a QCoreApplication without a GUI, which processEvents() in convert() needs. The moc
// output is included below because the class with Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(TestTextConverterThread)
#include "tst_textconverterthread.moc"
