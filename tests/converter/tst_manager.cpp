/*
 * Checks the import of a folder of recordings into the SQLite file history.sqlite, above all that
 * a frame is stored exactly once whatever happens to files or database between runs. A typical
 * test writes files, calls update() to run a conversion, then calls openDatabase() and compares
 * the tables with expected rows. State passes from one run to the next through the database in the
 * shared folder m_dir, which init() empties before a test. openDatabase() and update() both use
 * Qt's default connection name, so a test calls closeDatabase() before it converts again. The
 * larger tests take their files from generate() and compare with expectedRows(), a decoder
 * independent of the import.
 */
#include "converter/manager.h"
#include "converter/parameterreader.h"
#include "tests/support/archivefolder.h"
#include "tests/support/filerights.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

using namespace ArchiveFolder;

namespace {

const quint32 cadrFC03 = 0x0103FC03;
// Wall-clock time of the recordings, which the import reads as UTC+3 on this date; sampleValues
// uses the same moment, stored as 1592211600, or 09:00 UTC.
const quint32 noon = packTime(2020, 6, 15, 12, 0, 0);

QString historyPath(const QString &folder)
{
    return folder + QStringLiteral("/history.sqlite");
}

// Runs on the default connection, so a database must be open. A statement that fails gives one
// text with the SQL in it instead of an empty list, so that a comparison with an expected empty
// result cannot pass by mistake.
QVariantList column(const QString &sql)
{
    QVariantList values;
    QSqlQuery query;
    if (!query.exec(sql))
        return {QStringLiteral("error: ") + sql};
    while (query.next())
        values.append(query.value(0));
    return values;
}

// Rows come in the order they were inserted, which lets a test check the order of storage too.
// Pass true where files grew or moved between runs, as later rows then no longer follow the order
// of the files.
QVector<Row> storedRows(bool sorted = false)
{
    QVector<Row> rows;
    QSqlQuery query(QStringLiteral("select parameter_id, time, data from data order by rowid"));
    while (query.next())
        rows.append(
            {query.value(0).toLongLong(), query.value(1).toLongLong(), query.value(2).toDouble()});
    if (sorted)
        std::sort(rows.begin(), rows.end());
    return rows;
}

// What unreadableFileIsTriedAgain does to its middle file: delete it once the folder is listed,
// take away all its permission bits, or give it a name that does not decode.
enum Fault { Removed, NoPermission, Undecodable };

// A file under a name that QFile may not be able to spell.
bool writeRawFile(const QByteArray &path, const QByteArray &bytes)
{
    // The path goes to the system byte for byte. QFile takes a QString, and a byte such as 0xff
    // that is no valid text in the locale would not survive the conversion.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    // The descriptor is closed first, whether or not the write succeeded, and a short write counts
    // as a failure.
    return ::close(fd) == 0 && ok;
}

} // namespace

// The tests share one folder and one connection name, so they rely on init() and cleanup() running
// around each test and each data row.
class TestManager : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void schemaIsExact();
    void parameterNames_data();
    void parameterNames();
    void sampleValues_data();
    void sampleValues();
    void unchangedFolderAddsNothing();
    void grownFileStoresOnlyNewFrames();
    void fileKnownByContent_data();
    void fileKnownByContent();
    void rotatedGeneratedFolder();
    void truncatedFrameIsTakenOnceComplete();
    void unreadableFileIsTriedAgain_data();
    void unreadableFileIsTriedAgain();
    void refusedWriteKeepsNothing_data();
    void refusedWriteKeepsNothing();
    void unloadableFrameTableKeepsNothing();
    void generatedFolderMatchesDecoder();
    void rowsAsQtSqlStoresThem_data();
    void rowsAsQtSqlStoresThem();
    void killedImportLeavesSoundDatabase();

private:
    void openDatabase();
    void closeDatabase();
    // One database update as a conversion runs it; afterListing runs once
    // the reader has listed the folder.
    QStringList update(const std::function<void()> &afterListing = {});

    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }
};

void TestManager::init()
{
    // cadres.xml lies in the working directory, outside m_dir. One left by an earlier test would
    // replace the built-in table in the tests that follow.
    QFile::remove(QStringLiteral("cadres.xml"));
    QVERIFY(m_dir.isValid());
    // This removes the folder itself as well as its contents, so it has to be made again under the
    // same path.
    QVERIFY(QDir(m_dir.path()).removeRecursively());
    QVERIFY(QDir().mkpath(m_dir.path()));
}

void TestManager::cleanup()
{
    // QtTest calls this after a failed test too, so a connection left open by an early return does
    // not reach the next test.
    closeDatabase();
}

void TestManager::openDatabase()
{
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    database.setDatabaseName(historyPath(m_dir.path()));
    // A failure here marks the test as failed but returns only from this helper; the caller goes
    // on with a closed connection.
    QVERIFY(database.open());
}

void TestManager::closeDatabase()
{
    // Makes a second call harmless: cleanup() also runs after tests that have already closed the
    // connection.
    if (!QSqlDatabase::contains())
        return;
    // The handle is a temporary that is gone by the end of the statement. Qt warns that a
    // connection is still in use if a copy of it lives while it is removed.
    QSqlDatabase::database().close();
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
}

// Returns the messages of manager and reader in the order they came, followed by "import failed"
// and a line of unread files where these apply. An empty list thus means that the run found
// nothing to do and nothing wrong.
QStringList TestManager::update(const std::function<void()> &afterListing)
{
    // Must be asked before the connection is opened, because SQLite creates a missing file on
    // opening.
    const bool created = !QFile::exists(historyPath(m_dir.path()));
    QStringList logs;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        database.setDatabaseName(historyPath(m_dir.path()));
        if (!database.open())
            return {QStringLiteral("cannot open")};
        Manager manager(m_dir.path());
        connect(&manager, &Manager::log, [&](const QString &text) { logs.append(text); });
        // Only a new database gets its tables here. A test that has already made history.sqlite
        // with a schema of its own keeps it, which refusedWriteKeepsNothing relies on.
        if (created) {
            manager.createTables();
            manager.importParameterNames();
        }
        ParameterReader reader(m_dir.path(), &database);
        connect(&reader, &FolderReader::log, [&](const QString &text) { logs.append(text); });
        // The moment between listing and reading, in which a test can change the folder behind the
        // reader's back.
        if (afterListing)
            afterListing();
        if (!manager.importArchive(reader))
            logs.append(QStringLiteral("import failed"));
        // Added after everything else, since a test looks for this line at the end of the list.
        if (!reader.unreadFiles().isEmpty())
            logs.append(QStringLiteral("unread: ") + reader.unreadFiles().join(QLatin1Char(' ')));
    }
    return logs;
}

void TestManager::schemaIsExact()
{
    openDatabase();
    Manager manager(m_dir.path());
    QVERIFY(manager.createTables());
    // sqlite_master keeps the text of the create statement, so even a change of spacing or of a
    // column type's name fails here. The order by rowid follows the order of creation.
    QCOMPARE(
        column(QStringLiteral("select sql from sqlite_master where type = 'table' "
                              "order by rowid")),
        (QVariantList{QStringLiteral("CREATE TABLE parameters(id int primary key, parameter_name "
                                     "varchar(40), parameter_show int)"),
                      QStringLiteral("CREATE TABLE data(parameter_id int, time int, data float)"),
                      QStringLiteral("CREATE TABLE files(name text, size int)")}));
    // The primary key brings an index that SQLite makes itself, and its sql is null. The condition
    // leaves it out, so that 0 means no index was declared.
    QCOMPARE(column(QStringLiteral("select count(*) from sqlite_master where type = 'index' and "
                                   "sql is not null")),
             QVariantList{0});
    QVERIFY(!manager.createTables()); // they exist: fails at the first
}

// A row gives the frame table to use, the ids and names that must be stored, and the number of
// refused inserts to be reported.
void TestManager::parameterNames_data()
{
    QTest::addColumn<QByteArray>("table"); // cadres.xml of the working directory; empty: none
    QTest::addColumn<QVariantList>("ids");
    QTest::addColumn<QVariantList>("names");
    QTest::addColumn<int>("failures");

    QVariantList ids, names;
    // 40 ids for 15 single names, 3 * 8 = 24 numbered ones and CadrType at the end, which gets id
    // 39.
    for (int i = 0; i < 40; ++i)
        ids.append(i);
    names << "Rizo"
          << "Ncadr"
          << "Fvrash"
          << "VibrX"
          << "VibrY"
          << "VibrZ"
          << "Tsreda"
          << "Tmaslo"
          << "Psreda"
          << "Pmaslo"
          << "VQ580"
          << "BP"
          << "TMPN"
          << "+12V"
          << "TOK";
    // The number is the outer loop: ids 15 to 22 are COUNT_1 to Davl_1, and id 23 is COUNT_2.
    for (const char *n : {"1", "2", "3"})
        for (const char *p :
             {"COUNT_", "N_pr_", "Rasx_", "Vlag_", "Temp_", "T_man", "CH12_", "Davl_"})
            names << QString::fromLatin1(p) + QLatin1String(n);
    names << "CadrType";
    QTest::newRow("built-in table") << QByteArray() << ids << names << 0;
    // An id that is no number is stored as 0, so "x" lands before 7 when the names are read back
    // by id.
    QTest::newRow("table of the working directory")
        << QByteArray("<history><parameters><parameter id=\"7\" length=\"2\">Давление</parameter>"
                      "<parameter id=\"x\">Zero</parameter></parameters></history>")
        << QVariantList{0, 7} << QVariantList{"Zero", "Давление"} << 0;
    // The primary key refuses the second row. The first name stays, one message is logged, and
    // importParameterNames() still returns true.
    QTest::newRow("same id twice")
        << QByteArray("<history><parameters><parameter id=\"3\">A</parameter>"
                      "<parameter id=\"3\">B</parameter></parameters></history>")
        << QVariantList{3} << QVariantList{"A"} << 1;
}

void TestManager::parameterNames()
{
    QFETCH(QByteArray, table);
    QFETCH(QVariantList, ids);
    QFETCH(QVariantList, names);
    QFETCH(int, failures);
    // Written before the Manager exists, so that the table is in place whenever the file is read.
    if (!table.isEmpty())
        QVERIFY(writeFile(QStringLiteral("cadres.xml"), table));
    openDatabase();
    Manager manager(m_dir.path());
    QSignalSpy logs(&manager, &Manager::log);
    QVERIFY(manager.createTables());
    QVERIFY(manager.importParameterNames());
    QCOMPARE(column(QStringLiteral("select id from parameters order by id")), ids);
    QCOMPARE(column(QStringLiteral("select parameter_name from parameters order by id")), names);
    // A single 1 in the result says that no parameter starts out hidden.
    QCOMPARE(column(QStringLiteral("select distinct parameter_show from parameters")),
             QVariantList{1});
    QCOMPARE(logs.size(), failures);
    if (failures)
        QCOMPARE(logs[0][0].toString(),
                 QStringLiteral("[!!]Не удаётся выполнить запись в таблицу базы данных"));
}

// Finite values must come back from the column unchanged, large and small alike. Infinities and
// NaN, the results of a division by 0, must not reach the table.
void TestManager::sampleValues_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("stored");

    QTest::newRow("three decimals of a 3-byte value") << 8388.607 << true;
    QTest::newRow("negative") << -8388.608 << true;
    QTest::newRow("hundredths") << 46.6 << true;
    QTest::newRow("seven digits") << 1234567.0 << true;
    QTest::newRow("small") << 1e-7 << true;
    QTest::newRow("divisor 0, positive") << std::numeric_limits<double>::infinity() << false;
    QTest::newRow("divisor 0, negative") << -std::numeric_limits<double>::infinity() << false;
    QTest::newRow("0 by 0") << std::numeric_limits<double>::quiet_NaN() << false;
}

void TestManager::sampleValues()
{
    QFETCH(double, value);
    QFETCH(bool, stored);
    openDatabase();
    Manager manager(m_dir.path());
    QVERIFY(manager.createTables());
    // The spy starts after the tables are made, so it counts only what insertSample() reports.
    QSignalSpy logs(&manager, &Manager::log);
    ParameterSample sample;
    sample.index = 22;
    // 12:00 at an offset of three hours is 09:00 UTC, hence 1592211600 in the stored row. The
    // fixed offset keeps the result independent of the machine's time zone.
    sample.time = QDateTime(QDate(2020, 6, 15), QTime(12, 0), Qt::OffsetFromUTC, 3 * 3600);
    sample.seconds = sample.time.toSecsSinceEpoch();
    sample.value = value;
    // A refused value gives false and one message; a stored one gives true and no message.
    QCOMPARE(manager.insertSample(sample), stored);
    if (stored) {
        QCOMPARE(storedRows(), (QVector<Row>{{22, 1592211600, value}}));
        QCOMPARE(logs.size(), 0);
    } else {
        QCOMPARE(storedRows().size(), 0);
        QCOMPARE(logs.size(), 1);
    }
}

void TestManager::unchangedFolderAddsNothing()
{
    QVERIFY(writeFile(path("0001"), frame(cadrFC03, noon, 1) + frame(cadrFC03, noon, 2)));
    // An empty file must get its row as well, with size 0; otherwise it would be taken up anew on
    // each run.
    QVERIFY(writeFile(path("0002"), QByteArray()));
    QVERIFY(writeFile(path("0003"), frame(cadrFC03, noon, 3)));
    update();
    openDatabase();
    QCOMPARE(storedRows().size(), 3);
    // A frame made by frame() has 15 bytes, so two of them give 30.
    QCOMPARE(column(QStringLiteral("select name || ':' || size from files order by name")),
             (QVariantList{"0001:30", "0002:0", "0003:15"}));
    closeDatabase();
    // Sizes and contents are as recorded, so the second run must not even log that it processes a
    // file.
    const QStringList logs = update();
    QCOMPARE(logs, QStringList());
    openDatabase();
    QCOMPARE(storedRows().size(), 3);
    QCOMPARE(column(QStringLiteral("select count(*) from files")), QVariantList{3});
}

void TestManager::grownFileStoresOnlyNewFrames()
{
    QVERIFY(writeFile(path("0001"), frame(cadrFC03, noon, 1) + frame(cadrFC03, noon, 2)));
    QVERIFY(writeFile(path("0002"), frame(cadrFC03, noon, 3)));
    update();
    // The byte 0x77 between the frames belongs to neither; the reader must step over it and still
    // find the frame behind it.
    QVERIFY(appendFile(path("0001"),
                       frame(cadrFC03, noon + 1, 4) + "\x77" + frame(cadrFC03, noon + 2, 5)));
    // Only the grown file is named, so 0002 was not read again.
    QCOMPARE(update(), QStringList{QStringLiteral("Обработка файла: 0001")});
    openDatabase();
    // The order of rowid shows that 4 and 5 were added behind the rows of the first run. The size
    // is now 30 + 15 + 1 + 15 = 61 and includes the stray byte.
    QCOMPARE(column(QStringLiteral("select data from data order by rowid")),
             (QVariantList{1.0, 2.0, 3.0, 4.0, 5.0}));
    QCOMPARE(column(QStringLiteral("select size from files where name = '0001'")),
             QVariantList{61});
}

// Three recordings a device might make: frames of FC03 whose stored values
// are the digits of the name, one second apart.
QByteArray recording(const QByteArray &values)
{
    // Recordings that begin with 1 start in 2020, others in 2021. So "123" is byte for byte the
    // start of "12345", as in a file that has grown, while "456" shares no frame with it.
    const quint32 start = values.startsWith('1') ? noon : packTime(2021, 3, 4, 5, 6, 0);
    QByteArray bytes;
    for (int i = 0; i < values.size(); ++i)
        bytes += frame(cadrFC03, start + quint32(values[i] - '0'), quint32(values[i] - '0'));
    return bytes;
}

// The rows cover what can happen to a name and its content between runs: replaced, copied, cut
// short, moved on. Each digit of a recording is one stored value, so a value missing from the list
// was lost and one listed twice was stored twice.
void TestManager::fileKnownByContent_data()
{
    // Steps: "write NAME VALUES" (replaces the file), "rename OLD NEW",
    // "forget marks" (a database of an earlier version), "update".
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QVariantList>("stored"); // the values of table data, sorted
    QTest::newRow("new recording of equal size under an old name")
        << QStringList{"write 0001 123", "update", "write 0001 456", "update"}
        << QVariantList{1.0, 2.0, 3.0, 4.0, 5.0, 6.0};
    QTest::newRow("new recording of smaller size under an old name")
        << QStringList{"write 0001 123", "update", "write 0001 45", "update"}
        << QVariantList{1.0, 2.0, 3.0, 4.0, 5.0};
    // The sizes alone, 30 and then 60 bytes, look like growth. Reading on from byte 30 would store
    // 6 and 7 and lose 4 and 5.
    QTest::newRow("new recording of larger size under an old name")
        << QStringList{"write 0001 12", "update", "write 0001 4567", "update"}
        << QVariantList{1.0, 2.0, 4.0, 5.0, 6.0, 7.0};
    QTest::newRow("copy under a second name")
        << QStringList{"write 0001 123", "update", "write 0002 123", "update"}
        << QVariantList{1.0, 2.0, 3.0};
    // 0000 begins with the content already stored from 0001, so only 4 and 5 are new. When 0001
    // then grows to the same content, nothing is left to add.
    QTest::newRow("copy under a second name, grown")
        << QStringList{"write 0001 123", "update",           "write 0000 12345",
                       "update",         "write 0001 12345", "update"}
        << QVariantList{1.0, 2.0, 3.0, 4.0, 5.0};
    QTest::newRow("copy of the start of a file")
        << QStringList{"write 0001 1234", "update", "write 0002 12", "update"}
        << QVariantList{1.0, 2.0, 3.0, 4.0};
    QTest::newRow("rotated: the old file moves on, a new one takes its name")
        << QStringList{"write 0001 123", "update", "rename 0001 0002", "write 0001 456", "update"}
        << QVariantList{1.0, 2.0, 3.0, 4.0, 5.0, 6.0};
    // The update right after "forget marks" runs while 0001 still holds what its row describes, so
    // the marks can be made anew before the files are rotated.
    QTest::newRow("database of an earlier version, then rotated")
        << QStringList{"write 0001 123",   "update",         "forget marks", "update",
                       "rename 0001 0002", "write 0001 456", "update"}
        << QVariantList{1.0, 2.0, 3.0, 4.0, 5.0, 6.0};
}

// A file is known by what it holds: new content under an old name is read,
// known content under a new name is not stored twice.
void TestManager::fileKnownByContent()
{
    QFETCH(QStringList, steps);
    QFETCH(QVariantList, stored);
    for (const QString &step : steps) {
        const QStringList word = step.split(' ');
        if (word[0] == "write") {
            QVERIFY(writeFile(path(word[1]), recording(word[2].toLatin1())));
        } else if (word[0] == "rename") {
            QVERIFY(QFile::rename(path(word[1]), path(word[2])));
        } else if (word[0] == "forget") {
            openDatabase();
            // The drop must succeed, which also shows that the update before it made file_heads;
            // createTables() alone makes only three tables.
            QVERIFY(QSqlQuery().exec(QStringLiteral("drop table file_heads")));
            closeDatabase();
        } else {
            // Messages that start with [!!] are errors. Lines that name a processed file are
            // expected here and pass.
            const QStringList logs = update();
            QVERIFY2(logs.filter(QStringLiteral("[!!]")).isEmpty() &&
                         !logs.contains(QStringLiteral("import failed")),
                     qPrintable(logs.join('|')));
        }
    }
    openDatabase();
    // Sorted by value, since files under changed names may be read in another order than they were
    // recorded.
    QCOMPARE(column(QStringLiteral("select data from data order by data")), stored);
    // Every file has its row, copies too, and a further run finds nothing.
    QCOMPARE(column(QStringLiteral("select count(*) from files")).value(0).toInt(),
             QDir(m_dir.path()).entryList({QStringLiteral("0*")}, QDir::Files).size());
    closeDatabase();
    // The connection had to be closed first, as update() opens its own under the same name.
    QCOMPARE(update(), QStringList());
}

// A device that rotates its files on a generated folder: a file moves to a
// new name and a new recording of the same size takes the old one, another
// is replaced by a shorter recording, and one is copied. Exactly the new
// frames are stored.
void TestManager::rotatedGeneratedFolder()
{
    QTemporaryDir other;
    QString error;
    QVERIFY2(generate({"generate", m_dir.path(), "--seed", "11", "--files", "3", "--frames", "900",
                       "--inject", "stray,unknown"},
                      &error),
             qPrintable(error));
    // Another seed and a start in 2011 give these recordings content of their own, so none of
    // their frames may pass for a known one.
    QVERIFY2(generate({"generate", other.path(), "--seed", "12", "--files", "2", "--frames", "500",
                       "--start", "1293840000"},
                      &error),
             qPrintable(error));
    // Has to be decoded now, before the files are renamed and replaced below.
    QVector<Row> expected = expectedRows(m_dir.path(), &error);
    QVERIFY2(!expected.isEmpty(), qPrintable(error));
    QVERIFY(update().filter(QStringLiteral("[!!]")).isEmpty());

    const QString newer = other.path() + QStringLiteral("/0000.arc");
    const QString shorter = other.path() + QStringLiteral("/0001.arc");
    QFile equal(newer);
    QVERIFY(equal.open(QIODevice::ReadWrite));
    // With equal sizes only the content can tell the new file from the old one. The resize may cut
    // into a frame, so the expected rows of this folder are decoded after it.
    QVERIFY(equal.resize(QFileInfo(path("0001.arc")).size())); // same size as the one it replaces
    equal.close();
    // A check on the set-up: the replacement must really be shorter, or the case would not be
    // tested.
    QVERIFY(QFileInfo(shorter).size() < QFileInfo(path("0002.arc")).size());
    expected += expectedRows(other.path(), &error);
    // The order matters here and in the next lines: QFile::copy does not overwrite, so the old
    // name must be free before the new file takes it.
    QVERIFY(QFile::rename(path("0001.arc"), path("0101.arc")));
    QVERIFY(QFile::copy(newer, path("0001.arc")));
    QVERIFY(QFile::remove(path("0002.arc")) && QFile::copy(shorter, path("0002.arc")));
    // No rows are added to the expected ones for this copy, so storing it again would fail the
    // comparison.
    QVERIFY(QFile::copy(path("0000.arc"), path("0000.arc.bak")));
    QVERIFY(update().filter(QStringLiteral("[!!]")).isEmpty());

    openDatabase();
    // The rows of the second run lie behind those of the first, whatever their files are called,
    // so both sides are compared sorted.
    std::sort(expected.begin(), expected.end());
    QCOMPARE(storedRows(true), expected);
}

void TestManager::truncatedFrameIsTakenOnceComplete()
{
    const QByteArray second = frame(cadrFC03, noon, 2);
    // The file ends after 9 of the second frame's 15 bytes, as when it is copied while still being
    // written.
    QVERIFY(writeFile(path("0001"), frame(cadrFC03, noon, 1) + second.left(9)));
    QVERIFY(writeFile(path("0002"), frame(cadrFC03, noon, 3)));
    update();
    openDatabase();
    QCOMPARE(column(QStringLiteral("select data from data order by rowid")),
             (QVariantList{1.0, 3.0}));
    // The recorded size is 15, the end of the last complete frame, and not the file's 24 bytes.
    // The next run therefore starts again at the cut frame.
    QCOMPARE(column(QStringLiteral("select size from files where name = '0001'")),
             QVariantList{15});
    closeDatabase();
    QVERIFY(appendFile(path("0001"), second.mid(9)));
    update();
    openDatabase();
    // The completed frame comes last by rowid, because it was stored a run later than the frame of
    // 0002.
    QCOMPARE(column(QStringLiteral("select data from data order by rowid")),
             (QVariantList{1.0, 3.0, 2.0}));
}

void TestManager::unreadableFileIsTriedAgain_data()
{
    QTest::addColumn<QByteArray>("name"); // the file's name as the file system holds it
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("shown"); // how the reader names it
    QTest::addColumn<QString>("logged");
    // %1 takes the folder and %2 the name as the reader shows it, which for the last row differs
    // from the name on disk.
    const QString notOpened = QStringLiteral("[!!]Не удаётся открыть файл\r\n %1/%2");
    QTest::newRow("removed after listing")
        << QByteArray("0002") << int(Removed) << "0002" << notOpened;
    QTest::newRow("no permission")
        << QByteArray("0002") << int(NoPermission) << "0002" << notOpened;
    // The byte 0xff cannot occur in UTF-8, so the reader shows it as the four characters \xFF.
    QTest::newRow("name not in the locale's encoding")
        << QByteArray("0002\xff.arc") << int(Undecodable) << "0002\\xFF.arc"
        << QStringLiteral("[!!]Имя файла не читается в кодировке системы, файл не прочитан:\r\n "
                          "%1/%2");
}

// A file that cannot be read fails the run, by its name, and stays out of
// table files, so that a later run reads it; the files around it are read.
void TestManager::unreadableFileIsTriedAgain()
{
    QFETCH(QByteArray, name);
    QFETCH(int, fault);
    QFETCH(QString, shown);
    QFETCH(QString, logged);
    const QByteArray kept = frame(cadrFC03, noon, 2);
    // Put together from bytes, as the name may not fit into a QString.
    const QByteArray filePath = QFile::encodeName(m_dir.path()) + '/' + name;
    QVERIFY(writeFile(path("0001"), frame(cadrFC03, noon, 1)));
    QVERIFY(writeRawFile(filePath, kept));
    QVERIFY(writeFile(path("0003"), frame(cadrFC03, noon, 3)));
    QStringList logs;
    if (fault == NoPermission) {
        // The folder itself is opened to everyone, because the run below has fewer rights and
        // still has to list it and create the database in it.
        QVERIFY(QFile::setPermissions(m_dir.path(), QFile::Permissions(0x7777)));
        QVERIFY(::chmod(filePath.constData(), 0) == 0);
        // Root may read a file whatever its mode, so the test needs reduced rights for the mode to
        // count. The object lives to the end of this branch: update() runs under it, the checks
        // that follow do not.
        WithoutFileRights unprivileged;
        logs = update();
    } else {
        // Only the case Removed acts here. An undecodable name is fault enough by itself.
        logs = update([&] {
            if (fault == Removed)
                QFile::remove(path("0002"));
        });
    }
    QVERIFY2(logs.contains(logged.arg(m_dir.path(), shown)), qPrintable(logs.join('|')));
    QCOMPARE(logs.last(), QStringLiteral("unread: ") + shown);
    openDatabase();
    QCOMPARE(column(QStringLiteral("select data from data order by rowid")),
             (QVariantList{1.0, 3.0}));
    // No row for the failed file: that is what makes the next run try it again.
    QCOMPARE(column(QStringLiteral("select name from files order by name")),
             (QVariantList{"0001", "0003"}));
    closeDatabase();

    // Writing the file first recreates it where the test had removed it, so that unlink succeeds
    // in that case too.
    QVERIFY(writeRawFile(filePath, QByteArray()) && ::unlink(filePath.constData()) == 0);
    // The same frame returns under a name that can be read, and the run below must process this
    // file alone.
    QVERIFY(writeFile(path("0002"), kept));
    QCOMPARE(update(), QStringList{QStringLiteral("Обработка файла: 0002")});
    openDatabase();
    QCOMPARE(column(QStringLiteral("select data from data order by rowid")),
             (QVariantList{1.0, 3.0, 2.0}));
}

// Each row gives the statements that build a database with a defect, and the one that mends it.
void TestManager::refusedWriteKeepsNothing_data()
{
    QTest::addColumn<QStringList>("schema");
    QTest::addColumn<QString>("repair");
    const QString parameters =
        QStringLiteral("create table parameters(id int primary key, parameter_name varchar(40), "
                       "parameter_show int)");
    const QString data =
        QStringLiteral("create table data(parameter_id int, time int, data float)");
    const QString files = QStringLiteral("create table files(name text, size int)");
    QTest::newRow("no table files") << QStringList{parameters, data} << files;
    // The trigger refuses the second of three rows, so one row has already been inserted when the
    // import fails and must be taken back.
    QTest::newRow("table data refuses a row")
        << QStringList{parameters, data, files,
                       "create trigger refuse before insert on data when new.data = 2 "
                       "begin select raise(abort, 'refused'); end"}
        << QStringLiteral("drop trigger refuse");
}

// A row that the database does not take must not leave the others stored
// with their files recorded as read: the next run would skip the lost row,
// or store the others again.
void TestManager::refusedWriteKeepsNothing()
{
    QFETCH(QStringList, schema);
    QFETCH(QString, repair);
    QVERIFY(writeFile(path("0001"), frame(cadrFC03, noon, 1) + frame(cadrFC03, noon, 2)));
    QVERIFY(writeFile(path("0002"), frame(cadrFC03, noon, 3)));
    // Opening creates history.sqlite, so update() finds a database and does not make the tables
    // itself.
    openDatabase();
    for (const QString &statement : schema)
        QVERIFY2(QSqlQuery().exec(statement), qPrintable(statement));
    closeDatabase();

    QVERIFY(update().contains(QStringLiteral("import failed")));
    openDatabase();
    QCOMPARE(column(QStringLiteral("select count(*) from data")), QVariantList{0});
    // The repair comes before the count of files, as in the first case that table exists only from
    // here on.
    QVERIFY(QSqlQuery().exec(repair));
    QCOMPARE(column(QStringLiteral("select count(*) from files")), QVariantList{0});
    closeDatabase();

    QVERIFY(!update().contains(QStringLiteral("import failed")));
    openDatabase();
    // Each value once: the failed run left neither rows that would now be doubled nor files marked
    // as read.
    QCOMPARE(column(QStringLiteral("select data from data order by rowid")),
             (QVariantList{1.0, 2.0, 3.0}));
    QCOMPARE(column(QStringLiteral("select name || ':' || size from files order by name")),
             (QVariantList{"0001:30", "0002:15"}));
}

// Frames that could not be decoded are not recorded as read: once the frame
// table is mended, the next run stores them.
void TestManager::unloadableFrameTableKeepsNothing()
{
    // The table is readable XML but has no frame types, so no frame can be decoded with it.
    QVERIFY(writeFile(QStringLiteral("cadres.xml"),
                      "<history><cadres/><parameters><parameter id=\"0\" length=\"2\" "
                      "mul=\"1\">Rizo</parameter></parameters></history>"));
    QVERIFY(writeFile(path("0001"), frame(cadrFC03, noon, 1) + frame(cadrFC03, noon, 2)));
    QVERIFY(writeFile(path("0002"), frame(cadrFC03, noon, 3)));
    QVERIFY(update().contains(QStringLiteral("import failed")));
    openDatabase();
    QCOMPARE(column(QStringLiteral("select count(*) from files")), QVariantList{0});
    closeDatabase();

    // With the file gone the built-in table applies again, under which these frames decode.
    QVERIFY(QFile::remove(QStringLiteral("cadres.xml")));
    QVERIFY(!update().contains(QStringLiteral("import failed")));
    openDatabase();
    QCOMPARE(column(QStringLiteral("select data from data order by rowid")),
             (QVariantList{1.0, 2.0, 3.0}));
}

// A folder with every kind of fault, grown and converted again, against the
// independent decoder.
void TestManager::generatedFolderMatchesDecoder()
{
    QString error;
    QVERIFY2(generate({"generate", m_dir.path(), "--seed", "7", "--files", "4", "--frames", "4000",
                       "--inject", "stray,badtime,unknown,truncated,other,dstgap"},
                      &error),
             qPrintable(error));
    update();
    openDatabase();
    // Compared unsorted: after a single run the rows must also lie in the order in which the
    // decoder meets them.
    QVector<Row> expected = expectedRows(m_dir.path(), &error);
    QVERIFY2(!expected.isEmpty(), qPrintable(error));
    QCOMPARE(storedRows(), expected);
    // frames of the hour that Moscow skipped on 2010-03-28 (02:xx, counted
    // with winter time) are stored
    QVERIFY(column("select count(*) from data where time >= 1269730800 and time < 1269734400")
                .value(0)
                .toInt() > 0);
    closeDatabase();

    // Growing the first and the last file puts new rows of 0000 behind old rows of 0003, so from
    // here on the order of storage differs from the decoder's and both sides are sorted.
    QVERIFY(generate({"append", path("0000.arc"), "--frames", "300", "--seed", "8"}, &error));
    QVERIFY(generate({"append", path("0003.arc"), "--frames", "300", "--seed", "9"}, &error));
    update();
    openDatabase();
    expected = expectedRows(m_dir.path(), &error);
    std::sort(expected.begin(), expected.end());
    QCOMPARE(storedRows(true), expected);
    closeDatabase();

    // A third run over unchanged files must not add a row.
    update();
    openDatabase();
    QCOMPARE(storedRows().size(), expected.size());
}

void TestManager::rowsAsQtSqlStoresThem_data()
{
    QTest::addColumn<bool>("refusedFirst");
    QTest::newRow("generated folder") << false;
    QTest::newRow("after a refused row") << true;
}

// The import binds its rows through the connection's SQLite handle; they are
// the rows, with the types, that a QSqlQuery with bound values stores.
void TestManager::rowsAsQtSqlStoresThem()
{
    QFETCH(bool, refusedFirst);
    QString error;
    QVERIFY2(generate({"generate", m_dir.path(), "--seed", "7", "--files", "4", "--frames", "4000",
                       "--inject", "stray,badtime,unknown,truncated,other,dstgap"},
                      &error),
             qPrintable(error));
    // typeof() shows how SQLite holds each value, so a time stored as text would differ from the
    // same number stored as an integer. The doubles are compared as the text that quote() makes of
    // them.
    const QString rows =
        QStringLiteral("select parameter_id || typeof(parameter_id), time || typeof(time), "
                       "quote(data) || typeof(data) from data order by rowid");
    QStringList reference;
    {
        // A named connection in memory, so that the default one stays free for update(). The block
        // ends the handle and its queries before the connection is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "reference");
        db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(db.open());
        QSqlQuery insert(db);
        QVERIFY(insert.exec(
            QStringLiteral("create table data(parameter_id int, time int, data float)")));
        QVERIFY(insert.prepare(QStringLiteral("insert into data values(?, ?, ?)")));
        ParameterReader reader(m_dir.path());
        ParameterSample sample;
        int result;
        // A negative result ends the reading and 1 stands for a usable sample. Infinite values and
        // NaN are left out because the import does not store them either.
        while ((result = reader.nextSample(sample)) >= 0) {
            if (result != 1 || !std::isfinite(sample.value))
                continue;
            // The step through quint32 makes the id non-negative in 64 bits; an index of -1 would
            // be bound as 4294967295.
            insert.bindValue(0, qint64(quint32(sample.index)));
            insert.bindValue(1, sample.time.toSecsSinceEpoch());
            insert.bindValue(2, sample.value);
            QVERIFY(insert.exec());
        }
        QSqlQuery stored(rows, db);
        while (stored.next())
            reference << stored.value(0).toString() + ' ' + stored.value(1).toString() + ' ' +
                             stored.value(2).toString();
    }
    QSqlDatabase::removeDatabase("reference");
    // Guards against two empty lists comparing equal.
    QVERIFY(reference.size() > 1000);

    // An import that fails partway must leave nothing that changes the next one. The trigger
    // refuses id 39, the last parameter of the built-in table, so rows of other parameters may
    // already be in when it strikes.
    if (refusedFirst) {
        openDatabase();
        // The tables must exist before the trigger can be put on data.
        Manager(m_dir.path()).createTables();
        QVERIFY(QSqlQuery().exec(
            QStringLiteral("create trigger refuse before insert on data when new.parameter_id = 39 "
                           "begin select raise(abort, 'refused'); end")));
        closeDatabase();
        QVERIFY(update().contains(QStringLiteral("import failed")));
        openDatabase();
        QCOMPARE(column(QStringLiteral("select count(*) from data")), QVariantList{0});
        QCOMPARE(column(QStringLiteral("select count(*) from files")), QVariantList{0});
        QVERIFY(QSqlQuery().exec(QStringLiteral("drop trigger refuse")));
        closeDatabase();
    }
    QVERIFY(!update().contains(QStringLiteral("import failed")));
    openDatabase();
    QStringList native;
    QSqlQuery stored(rows);
    while (stored.next())
        native << stored.value(0).toString() + ' ' + stored.value(1).toString() + ' ' +
                      stored.value(2).toString();
    QCOMPARE(native, reference);
}

void TestManager::killedImportLeavesSoundDatabase()
{
    QString error;
    // Enough frames that the import runs for a while and its rows outgrow SQLite's page cache, so
    // that the file is written to before the commit.
    QVERIFY2(generate({"generate", m_dir.path(), "--seed", "3", "--files", "6", "--frames",
                       "300000", "--inject", "stray,unknown"},
                      &error),
             qPrintable(error));
    QProcess import;
    import.start(QStringLiteral(HISTORYIMPORT), {m_dir.path(), QStringLiteral("--quiet")});
    QVERIFY(import.waitForStarted());
    // Kill once the rows spill into the file, well inside the one transaction.
    const QString database = historyPath(m_dir.path());
    // Waits at most 4000 * 2 ms, or 8 s, for the file to reach 256 KiB.
    for (int i = 0; i < 4000 && QFileInfo(database).size() < 256 * 1024; ++i)
        QThread::msleep(2);
    import.kill();
    import.waitForFinished();
    // A killed process reports CrashExit. A normal exit means that the import finished first, and
    // there is then nothing to test.
    if (import.exitStatus() == QProcess::NormalExit)
        QSKIP("the import ended before it could be killed");

    openDatabase();
    // The first read after the kill makes SQLite roll back the unfinished transaction from its
    // journal; the check then runs on the restored file.
    QCOMPARE(column(QStringLiteral("pragma integrity_check")), QVariantList{"ok"});
    // The count is 0 and not an error text, so the tables were already committed while no part of
    // the rows was.
    QCOMPARE(column(QStringLiteral("select count(*) from data")), QVariantList{0});
    closeDatabase();

    import.start(QStringLiteral(HISTORYIMPORT), {m_dir.path(), QStringLiteral("--quiet")});
    // Two minutes, as the full import may take longer than the 30 s that waitForFinished allows by
    // default.
    QVERIFY(import.waitForFinished(120000));
    QCOMPARE(import.exitCode(), 0);
    openDatabase();
    QCOMPARE(column(QStringLiteral("pragma integrity_check")), QVariantList{"ok"});
    const QVector<Row> expected = expectedRows(m_dir.path(), &error);
    QVERIFY2(!expected.isEmpty(), qPrintable(error));
    // Unsorted again: the second import started from an empty table, so its rows must match the
    // decoder's in order too.
    QCOMPARE(storedRows(), expected);
}

QTEST_GUILESS_MAIN(TestManager)
#include "tst_manager.moc"
