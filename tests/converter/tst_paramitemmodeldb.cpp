/*
 * Checks the history table model against small databases built from SQL text. Most tests build a
 * file, let ParamItemModelDB::query read it, and compare headings, cells and colours with fixed
 * text, a plain map or a second model. Others look at unreadable files, at the signals and debug
 * lines of a query, and at a file that another thread changes during the reading.
 * HistorySampleScan is stepped beside a QSqlQuery over the same rows, and the pivot statement is
 * compared as text without a database.
 */
#include "converter/historysamplescan.h"
#include "converter/paramitemmodeldb.h"
#include "exportfixture.h"
#include "tests/support/zoneguard.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QDir>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <map>
#include <thread>

// The history table read from databases that the sqlite3 program builds:
// each case is dumped as text, one line per row, "*" marking a cell that
// has a sample of its own at that row.
class TestParamItemModelDB : public QObject
{
    Q_OBJECT
private slots:
    void tables_data();
    void tables();
    void farTimesAreLeftOut_data();
    void farTimesAreLeftOut();
    void unreadableFiles_data();
    void unreadableFiles();
    void signalsAndDebugLines();
    void shuffledSamplesMatchReference();
    void partsReadAsOne_data();
    void partsReadAsOne();
    void walFileReadAtOneMoment_data();
    void walFileReadAtOneMoment();
    void scanGivesQueryValues();
    void pivotStatement();

private:
    // Not emptied between tests, so each test and data row needs a file name of its own.
    QTemporaryDir m_dir;
};

namespace {

// Column 0 as the table view shows it.
QString dump(const ParamItemModelDB &model)
{
    // Turns the number in column 0 into text with the C locale, which writes no group separators,
    // so the result does not depend on the settings of the machine.
    const QStyledItemDelegate delegate;
    QStringList lines;
    QStringList heading;
    for (int c = 0; c < model.columnCount(); ++c)
        heading << model.headerData(c, Qt::Horizontal).toString();
    lines << heading.join('|');
    for (int r = 0; r < model.rowCount(); ++r) {
        // Each line starts with the row's heading, its number and local time, followed by column
        // 0.
        QStringList cells{model.headerData(r, Qt::Vertical).toString(),
                          delegate.displayText(model.data(model.index(r, 0)), QLocale::c())};
        for (int c = 1; c < model.columnCount(); ++c) {
            const QModelIndex index = model.index(r, c);
            QString text = model.data(index).toString();
            // A valid background marks a sample stored at this very time, as opposed to a value
            // carried down from an earlier row. A colour other than the expected one adds text, so
            // the comparison of the dumps fails on it too.
            const QVariant background = model.data(index, Qt::BackgroundRole);
            if (background.isValid()) {
                if (background.value<QColor>() != QColor(0, 50, 0))
                    text += "?colour";
                text += '*';
            }
            cells << text;
        }
        lines << cells.join('|');
    }
    return lines.join('\n');
}

// Returns the error text in place of the table when there is one, so a failed read shows its
// reason in the comparison.
QString readDump(const QString &path)
{
    ParamItemModelDB model;
    model.query(path);
    // Attached after the query, so it examines the filled model; what it finds is reported as a
    // failure of the running test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    if (!model.errorString().isEmpty())
        return "error: " + model.errorString();
    return dump(model);
}

} // namespace

void TestParamItemModelDB::tables_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<QString>("expected");
    const QByteArray moscow = "Europe/Moscow";
    // Rows are (id, name, factor) here and (parameter_id, time, data) in the data table, with time
    // in seconds UTC.
    const QByteArray abc = "insert into parameters values(0, 'A', 1), (1, 'B', 1), (2, 'C', 1);\n";
    const QByteArray ab = "insert into parameters values(0, 'A', 1), (1, 'B', 1);\n";

    // With no samples the model still has one row, at 1970 without any zone offset: column 0 is 0
    // and not 10800.
    QTest::newRow("no samples: one row at 1970, cells 0")
        << moscow << abc
        << "Time|A|B|C\n"
           "1. 01.01.1970 00:00:00|0|0|0|0";
    QTest::newRow("no samples in a zone with summer time")
        << QByteArray("Europe/Berlin") << abc
        << "Time|A|B|C\n"
           "1. 01.01.1970 00:00:00|0|0|0|0";
    // Column 0 is the UTC time plus the zone's offset, 10 + 10800 = 10810 for the second row. The
    // first row is never marked, although A has a sample there; C stays 0 until its first sample
    // at 30.
    QTest::newRow("0 before the first sample, then carried forward")
        << moscow
        << abc + "insert into data values(0, 0, 1), (0, 10, 2), (1, 10, 5), (0, 20, 3), (2, 30, 7);"
        << "Time|A|B|C\n"
           "1. 01.01.1970 03:00:00|10800|1|0|0\n"
           "2. 01.01.1970 03:00:10|10810|2*|5*|0\n"
           "3. 01.01.1970 03:00:20|10820|3*|5|0\n"
           "4. 01.01.1970 03:00:30|10830|3|5|7*";
    QTest::newRow("A(t1) B(t1) A(t2): B carried, not coloured")
        << moscow << ab + "insert into data values(0, 0, 1), (1, 0, 2), (0, 10, 3);"
        << "Time|A|B\n"
           "1. 01.01.1970 03:00:00|10800|1|2\n"
           "2. 01.01.1970 03:00:10|10810|3*|2";
    // The comparison is strict, so the 100 of p1 does not count and p2 leads with its 150 at time
    // 10. It changes places with p0, while p1 keeps its column.
    QTest::newRow("first parameter above 100 leads; exactly 100 does not")
        << moscow
        << QByteArray("insert into parameters values(0, 'p0', 1), (1, 'p1', 1), (2, 'p2', 1);\n"
                      "insert into data values(0, 0, 50), (1, 0, 100), (2, 0, 20), (2, 10, 150);")
        << "Time|p2|p1|p0\n"
           "1. 01.01.1970 03:00:00|10800|20|100|50\n"
           "2. 01.01.1970 03:00:10|10810|150*|100|50";
    // 7 comes first in the data, yet the added columns are sorted by id behind the listed ones,
    // with the id as their name.
    QTest::newRow("unlisted ids get columns of their own, by id")
        << moscow << ab + "insert into data values(7, 0, 1), (0, 0, 2), (5, 10, 3);"
        << "Time|A|B|5|7\n"
           "1. 01.01.1970 03:00:00|10800|2|0|0|1\n"
           "2. 01.01.1970 03:00:10|10810|2|0|3*|1";
    QTest::newRow("no parameters listed at all")
        << moscow << QByteArray("insert into data values(3, 0, 1), (1, 0, 2), (3, 10, 4);")
        << "Time|1|3\n"
           "1. 01.01.1970 03:00:00|10800|2|1\n"
           "2. 01.01.1970 03:00:10|10810|2|4*";
    QTest::newRow("rows stored out of order come out ascending")
        << moscow
        << ab + "insert into data values(0, 20, 3), (0, 0, 1), (1, 10, 5), (0, 10, 2);"
        << "Time|A|B\n"
           "1. 01.01.1970 03:00:00|10800|1|0\n"
           "2. 01.01.1970 03:00:10|10810|2*|5*\n"
           "3. 01.01.1970 03:00:20|10820|3*|5";
    // The sample stored last belongs to the first time, so the 3 has to replace the 1 in a row
    // that was already made.
    QTest::newRow("a time that comes back joins its row, the later value wins")
        << moscow
        << QByteArray("insert into parameters values(0, 'A', 1);\n"
                      "insert into data values(0, 0, 1), (0, 10, 2), (0, 0, 3);")
        << "Time|A\n"
           "1. 01.01.1970 03:00:00|10800|3\n"
           "2. 01.01.1970 03:00:10|10810|2*";
    QTest::newRow("two samples of one parameter at one time: the later wins")
        << moscow << ab + "insert into data values(0, 0, 1), (0, 0, 4), (1, 0, 2), (0, 10, 5), (0, 10, 6);"
        << "Time|A|B\n"
           "1. 01.01.1970 03:00:00|10800|4|2\n"
           "2. 01.01.1970 03:00:10|10810|6*|2";
    // 06:00 UTC is 10:00 in the row's heading, by the offset of 2012. Column 0 adds the offset of
    // 1970 instead: 1328076000 + 10800 = 1328086800. The two therefore differ by an hour here.
    QTest::newRow("Moscow in 2012 is UTC+4, in 1970 UTC+3")
        << moscow
        << QByteArray("insert into parameters values(0, 'Rizo', 1);\n"
                      "insert into data values(0, strftime('%s', '2012-02-01 06:00:00'), 12.5),"
                      " (0, strftime('%s', '2012-02-01 06:01:00'), 1234567);")
        << "Time|Rizo\n"
           "1. 01.02.2012 10:00:00|1328086800|12.5\n"
           "2. 01.02.2012 10:01:00|1328086860|1.23457e+06*";
    // Both samples read 02:30 local time, at UTC+2 and then UTC+1. The rows must stay apart and in
    // order, which works because they are kept by UTC time and not by what is shown.
    QTest::newRow("the hour that repeats when summer time ends")
        << QByteArray("Europe/Berlin")
        << QByteArray("insert into parameters values(0, 'A', 1);\n"
                      "insert into data values(0, strftime('%s', '2025-10-26 01:30:00'), 2),"
                      " (0, strftime('%s', '2025-10-26 00:30:00'), 1);")
        << "Time|A\n"
           "1. 26.10.2025 02:30:00|1761442200|1\n"
           "2. 26.10.2025 02:30:00|1761445800|2*";
    // 2947935600 is beyond 2147483647, the largest signed 32-bit number.
    QTest::newRow("times after 2038")
        << moscow
        << QByteArray("insert into parameters values(0, 'A', 1);\n"
                      "insert into data values(0, strftime('%s', '2063-06-01 12:00:00'), 1);")
        << "Time|A\n"
           "1. 01.06.2063 15:00:00|2947935600|1";
    // Cut to 32 bits, 4294967297 and -4294967295 would both become 1 and fall together with A.
    QTest::newRow("ids beyond 32 bits are parameters of their own")
        << moscow
        << QByteArray("insert into parameters values(1, 'A', 1), (4294967297, 'B', 1);\n"
                      "insert into data values(1, 0, 1), (4294967297, 0, 2), (-4294967295, 10, 3),"
                      " (4294967298, 10, 4);")
        << "Time|A|B|-4294967295|4294967298\n"
           "1. 01.01.1970 03:00:00|10800|1|2|0|0\n"
           "2. 01.01.1970 03:00:10|10810|1|2|3*|4*";
    // Text that is no number and a missing value count as 0. 9e999 is too large for a double and
    // is stored as infinity; it is above 100, but B must not move to the front.
    QTest::newRow("text, infinite and missing values; infinity does not lead")
        << moscow << abc + "insert into data values(0, 0, 'abc'), (1, 0, 9e999), (2, 0, NULL);"
        << "Time|A|B|C\n"
           "1. 01.01.1970 03:00:00|10800|0|inf|0";
    QTest::newRow("a name with a line feed and one that is empty")
        << moscow << QByteArray("insert into parameters values(0, 'two' || char(10) || 'lines', 1), (1, '', 1);")
        << "Time|two\nlines|\n"
           "1. 01.01.1970 00:00:00|0|0|0";
}

void TestParamItemModelDB::tables()
{
    QFETCH(QByteArray, zone);
    QFETCH(QByteArray, sql);
    QFETCH(QString, expected);
    // The model uses the zone of the process for its headings and column 0, so the guard has to be
    // in place before the query.
    ZoneGuard guard(zone.constData());
    // A random name keeps the data rows from writing into each other's files.
    const QString path = m_dir.filePath(QString::number(QRandomGenerator::global()->generate()));
    // The helper returns the reason when it fails and an empty string when the database was built.
    const QString failure = buildHistoryDatabase(path, sql);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(readDump(path), expected);
}

// Times that no calendar date can name would overflow the time arithmetic:
// they are left out and counted, the rest is read.
void TestParamItemModelDB::farTimesAreLeftOut_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("leftOut");
    // Adding the 10800 seconds of the zone to this time would pass the end of the 64-bit range.
    QTest::newRow("the largest 64-bit time")
        << QByteArray("(0, 9223372036854775807, 5), (0, 0, 1), (0, 10, 2)")
        << "Time|A\n"
           "1. 01.01.1970 03:00:00|10800|1\n"
           "2. 01.01.1970 03:00:10|10810|2*"
        << 1;
    // The second of the two lies one above the smallest value; both are left out, wherever they
    // stand in the table, and both are counted.
    QTest::newRow("the smallest 64-bit time, first and last")
        << QByteArray("(0, -9223372036854775808, 5), (0, 0, 1), (0, -9223372036854775807, 3)")
        << "Time|A\n"
           "1. 01.01.1970 03:00:00|10800|1"
        << 2;
    // When each sample is left out, the table looks like that of an empty database, with its one
    // row at 1970.
    QTest::newRow("nothing else")
        << QByteArray("(0, 9223372036854775807, 5)")
        << "Time|A\n"
           "1. 01.01.1970 00:00:00|0|0"
        << 1;
    // 31556952 seconds are 365.2425 days, the mean Gregorian year. A million of them is a whole
    // number of 400-year cycles, so the date is again 1 January, in the year 1001970.
    QTest::newRow("a million years on is kept")
        << QByteArray("(0, 31556952000000, 5)")
        << "Time|A\n"
           "1. 01.01.1001970 03:00:00|31556952010800|5"
        << 0;
}

void TestParamItemModelDB::farTimesAreLeftOut()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, expected);
    QFETCH(int, leftOut);
    ZoneGuard guard("Europe/Moscow");
    const QString path = m_dir.filePath(QString::number(QRandomGenerator::global()->generate()));
    const QString failure = buildHistoryDatabase(
        path, "insert into parameters values(0, 'A', 1);\ninsert into data values" + data + ";");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    ParamItemModelDB model;
    model.query(path);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(dump(model), expected);
    // Samples left out do not make the read a failure: isRead is true although errorString has a
    // message. Callers have to look at both.
    QVERIFY(model.isRead());
    QCOMPARE(model.errorString(),
             leftOut ? path + ": samples left out, their times beyond the years that can be shown: " +
                           QString::number(leftOut)
                     : QString());
}

void TestParamItemModelDB::unreadableFiles_data()
{
    QTest::addColumn<QString>("kind");
    // True when the file gets as far as being opened as a database. Then queryEnd is sent once
    // even though the read fails; files refused before that send nothing.
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no such file") << "missing" << false << "No such file or directory";
    QTest::newRow("a folder") << "folder" << false << "Is a directory";
    // Opening a FIFO for reading normally waits until somebody writes to it, so such a path has to
    // be refused by its kind and not by trying.
    QTest::newRow("a FIFO") << "fifo" << false << "not a plain file";
    QTest::newRow("/dev/zero") << "zero" << false << "not a plain file";
    // SQLite does not look at the content when it opens a file, so the refusal comes with the
    // first statement.
    QTest::newRow("a text file") << "text" << true << "file is not a database";
    // SQLite takes a file of no bytes as a database without tables, so what is missing is the
    // table and not the format.
    QTest::newRow("an empty file") << "empty" << true << "no such table: parameters";
    QTest::newRow("a database without the history tables")
        << "other" << true << "no such table: parameters";
}

void TestParamItemModelDB::unreadableFiles()
{
    QFETCH(QString, kind);
    QFETCH(bool, opens);
    QFETCH(QString, reason);
    const QString path = kind == "zero" ? "/dev/zero" : m_dir.filePath(kind);
    if (kind == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == "fifo") {
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "text" || kind == "empty") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (kind == "text")
            file.write(QByteArray("time;id;value\n").repeated(200));
    } else if (kind == "other") {
        // The statement below would fail on a file that already has the table.
        QFile::remove(path);
        QProcess sqlite;
        sqlite.start("sqlite3", {path, "create table other(a);"});
        QVERIFY(sqlite.waitForFinished(10000) && sqlite.exitCode() == 0);
    }
    // Compared again at the end, to see that the model removes its connection also after a
    // failure.
    const QStringList before = QSqlDatabase::connectionNames();
    ParamItemModelDB model;
    QSignalSpy end(&model, &ParamItemModelDB::queryEnd);
    QCOMPARE(model.query(path), 0);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.errorString(), QString("Cannot read the history database %1: %2").arg(path, reason));
    QVERIFY(!model.isRead());
    // A failed read leaves a usable model with the time column and the one row at 1970, so a view
    // can show it without a special case.
    QCOMPARE(dump(model), QString("Time\n1. 01.01.1970 00:00:00|0"));
    QCOMPARE(end.count(), opens ? 1 : 0);
    // Nothing is created or left behind.
    QCOMPARE(QFileInfo::exists(path), kind != "missing");
    QCOMPARE(QSqlDatabase::connectionNames(), before);
}

namespace {

// Kept outside the class because a Qt message handler is a plain function and has no object to
// store its lines in.
QStringList debugLines;

// Messages of other kinds are dropped while this handler is installed.
void collectDebug(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtDebugMsg)
        debugLines << text;
}

} // namespace

void TestParamItemModelDB::signalsAndDebugLines()
{
    const QString path = m_dir.filePath("signals");
    QVERIFY(buildFixtureDatabase(path, "three.sql").isEmpty());
    ParamItemModelDB model;
    QSignalSpy start(&model, &ParamItemModelDB::queryStart);
    QSignalSpy next(&model, &ParamItemModelDB::queryNext);
    QSignalSpy end(&model, &ParamItemModelDB::queryEnd);
    QSignalSpy parameters(&model, &ParamItemModelDB::parametersRead);
    debugLines.clear();
    // Installed for the query alone and put back before the comparisons, so that messages from the
    // rest of the test go their usual way.
    const QtMessageHandler previous = qInstallMessageHandler(collectDebug);
    model.query(path);
    qInstallMessageHandler(previous);
    // The driver cannot tell the number of rows ahead.
    QCOMPARE(start.count(), 0);
    QCOMPARE(next.count(), 0);
    QCOMPARE(end.count(), 1);
    // -1 stands for the unknown number of rows, in line with the debug line about the query size.
    QCOMPARE(end.first().first().toInt(), -1);
    // Before the samples: the two listed parameters.
    QCOMPARE(parameters.count(), 1);
    QCOMPARE(parameters.first().first().toInt(), 2);
    QCOMPARE(debugLines.size(), 5);
    QVERIFY(debugLines[0].startsWith("STart db ask"));
    QCOMPARE(debugLines[1], QString("Cant define query size"));
    QCOMPARE(debugLines[2], QString("afternext"));
    QCOMPARE(debugLines[3], QString("from db  0"));
    QVERIFY(debugLines[4].startsWith("end db ask"));
    // The model uses a connection with a name of its own, so the default connection of the program
    // is left alone.
    QVERIFY(!QSqlDatabase::connectionNames().contains(QSqlDatabase::defaultConnection));
}

// Random samples stored in random order against a plain reading of the
// same samples: rows by time, the later of two samples at one time winning.
void TestParamItemModelDB::shuffledSamplesMatchReference()
{
    // A fixed seed gives the same samples in each run, so a failure can be repeated.
    QRandomGenerator random(19);
    QByteArray sql = "begin;\ninsert into parameters values(0, 'A', 1), (1, 'B', 1), (2, 'C', 1);\n";
    // Time, then parameter id, then value. Assigning to an entry again replaces it, which is the
    // rule that the later sample wins; the map also puts the times in ascending order.
    std::map<qint64, std::map<int, double>> reference;
    for (int i = 0; i < 3000; ++i) {
        // 3000 samples over at most 60 times and 5 ids make repeats of the same time and id
        // common.
        const qint64 time = 1000 * random.bounded(60);
        const int id = random.bounded(5); // ids 3 and 4 are not listed
        // Quarters up to 249.75 survive the way through text and back unchanged, so the cells can
        // be compared with the reference directly.
        const double value = random.bounded(1000) / 4.0;
        reference[time][id] = value;
        sql += QString("insert into data values(%1, %2, %3);\n").arg(id).arg(time).arg(value).toUtf8();
    }
    sql += "commit;\n";
    const QString path = m_dir.filePath("shuffled");
    QVERIFY(buildHistoryDatabase(path, sql).isEmpty());
    ParamItemModelDB model;
    model.query(path);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), int(reference.size()));
    QCOMPARE(model.columnCount(), 6);
    // Column order: the first parameter above 100 leads.
    QStringList names;
    for (int c = 1; c < 6; ++c)
        names << model.headerData(c, Qt::Horizontal).toString();
    // The position of a name in this list is its id, also for the unlisted 3 and 4. Columns are
    // looked up by name, because the leading parameter may have changed places.
    const QStringList byId{"A", "B", "C", "3", "4"};
    std::map<int, double> last;
    int row = 0;
    for (const auto &stamp : reference) {
        // 10800 is the offset of Moscow in 1970. No ZoneGuard is set here, so the process has to
        // run in a zone with that offset.
        QCOMPARE(model.data(model.index(row, 0)).toDouble(),
                 double(stamp.first + 10800));
        // Brings the carried values up to this time before the row is compared; a parameter
        // without a sample so far has no entry and counts as 0.
        for (const auto &sample : stamp.second)
            last[sample.first] = sample.second;
        for (int c = 1; c < 6; ++c) {
            const int id = byId.indexOf(names[c - 1]);
            const double expected = last.count(id) ? last[id] : 0.0;
            QCOMPARE(model.cellValue(row, c), expected);
            // As in the fixed tables, the first row has no background even where it has samples.
            const bool own = row > 0 && stamp.second.count(id);
            QCOMPARE(model.data(model.index(row, c), Qt::BackgroundRole).isValid(), own);
        }
        ++row;
    }
}

void TestParamItemModelDB::partsReadAsOne_data()
{
    QTest::addColumn<QByteArray>("changes");
    // Rowid 33335 begins the second part. Its new time 17666 is that of rowid 33334, the last row
    // of the first part, so the two parts have to share one row of the table.
    QTest::newRow("time stamps across the bounds")
        << QByteArray("update data set time = 1000 + 16666 where rowid = 33335;\n");
    // Both rows already have the time 34333 and now the same parameter. The 7 is stored later, in
    // the third part, and has to win over the 1e6 at the end of the second.
    QTest::newRow("the later of two samples at one time across a bound")
        << QByteArray("update data set parameter_id = 0, data = 1e6 where rowid = 66667;\n"
                      "update data set parameter_id = 0, data = 7 where rowid = 66668;\n");
    // The other times start at 1000, so the second and third parts now each hold a time before the
    // first row of the first part.
    QTest::newRow("later parts beginning earlier")
        << QByteArray("update data set time = 5 where rowid = 33335;\n"
                      "update data set time = 7 where rowid = 66668;\n");
    // 77 occurs in the last part alone, 88 in all three, 4294967300 in the middle and -3 in the
    // first. The columns have to be the same as if the ids had been met in one pass.
    QTest::newRow("unlisted ids in one part or several")
        << QByteArray("update data set parameter_id = 77 where rowid = 90000;\n"
                      "update data set parameter_id = 88 where rowid in (10, 50000, 95000);\n"
                      "update data set parameter_id = 4294967300 where rowid = 40000;\n"
                      "update data set parameter_id = -3 where rowid = 20;\n");
    // One row in each part, so the message with the number left out is right only if the counts of
    // the parts are added up.
    QTest::newRow("times beyond the years in every part") << QByteArray(
        "update data set time = 9223372036854775807 where rowid in (5, 50000, 90000);\n");
}

// A table as the converter makes it, of enough rows to be read in parts
// side by side (split after rowids 33334 and 66667, on a machine of six
// processors or more), against the same rows in a table made otherwise,
// which is read in one.
void TestParamItemModelDB::partsReadAsOne()
{
    QFETCH(QByteArray, changes);
    // Rowid is k + 1, and k / 2 is an integer division, so two neighbouring rows share each time
    // and 100000 rows make 50000 times before the changes.
    const QByteArray rows =
        "begin;\ninsert into parameters values(0, 'A', 1), (1, 'B', 1), (2, 'C', 1);\n"
        "with recursive n(k) as (select 0 union all select k + 1 from n where k < 99999)"
        " insert into data select k % 3, 1000 + k / 2, k * 0.5 from n;\n" +
        changes + "commit;\n";
    const QString parts = m_dir.filePath(QString("parts%1").arg(QTest::currentDataTag()));
    const QString onePart = m_dir.filePath(QString("one%1").arg(QTest::currentDataTag()));
    QVERIFY(buildHistoryDatabase(parts, rows).isEmpty());
    // The columns have the same names and order, so the same statements fill both tables; just the
    // way the table is declared differs.
    QVERIFY(buildHistoryDatabase(
                onePart, "drop table data;\n"
                         "create table data(parameter_id integer, time int, data float);\n" +
                             rows)
                .isEmpty());
    ParamItemModelDB split;
    split.query(parts);
    ParamItemModelDB whole;
    whole.query(onePart);
    // The message names the file, which differs between the two models, so both paths are replaced
    // by the same word.
    QCOMPARE(split.errorString().replace(parts, "file"),
             whole.errorString().replace(onePart, "file"));
    QCOMPARE(split.rowCount(), whole.rowCount());
    QCOMPARE(split.columnCount(), whole.columnCount());
    // Two models that had both read nothing would agree as well; this makes sure that the rows are
    // there.
    QVERIFY(split.rowCount() > 45000);
    for (int c = 0; c < whole.columnCount(); ++c)
        QCOMPARE(split.headerData(c, Qt::Horizontal), whole.headerData(c, Qt::Horizontal));
    for (int r = 0; r < whole.rowCount(); ++r) {
        QCOMPARE(split.timeValue(r), whole.timeValue(r));
        for (int c = 1; c < whole.columnCount(); ++c) {
            const double a = split.cellValue(r, c);
            const double b = whole.cellValue(r, c);
            // Exact equality is meant: the same stored numbers are read in two ways and nothing
            // may round them.
            QVERIFY2(a == b && split.data(split.index(r, c), Qt::BackgroundRole).isValid() ==
                                   whole.data(whole.index(r, c), Qt::BackgroundRole).isValid(),
                     qPrintable(QString("row %1 column %2: %3, %4").arg(r).arg(c).arg(a).arg(b)));
        }
    }
}

// The model steps its samples through SQLite itself: cells of every
// storage type, also where another type belongs, come out as QtSql's own
// values would give them.
// A file in WAL mode is written while it is read: the first sample and
// the last, which a writer keeps equal, read equal, and the parameters
// come from the moment of the samples.
void TestParamItemModelDB::walFileReadAtOneMoment_data()
{
    // Decides which way of reading is tested, since a small table is not worth dividing.
    QTest::addColumn<int>("rows");
    QTest::newRow("a table read in parts") << 100000;
    QTest::newRow("a table read in one") << 1000;
}

void TestParamItemModelDB::walFileReadAtOneMoment()
{
    QFETCH(int, rows);
    const QString path = m_dir.filePath(QString("wal%1.sqlite").arg(rows));
    // k runs from 0 to rows - 1 and gives each sample a time of its own, so the model must have
    // exactly this number of rows.
    QVERIFY(buildHistoryDatabase(
                path, QString("pragma journal_mode = wal;\nbegin;\n"
                              "insert into parameters values(0, 'A', 1);\n"
                              "with recursive n(k) as (select 0 union all select k + 1 from n "
                              "where k < %1) insert into data select 0, 1000 + k, 0 from n;\n"
                              "commit;\n")
                          .arg(rows - 1)
                          .toUtf8())
                .isEmpty());
    // stop and commits are used by both threads at once and are atomic for that reason.
    // writerError is a plain string, which this thread reads after the join and not before.
    std::atomic<bool> stop{false};
    std::atomic<int> commits{0};
    QString writerError;
    // A QSqlDatabase connection may be used only in the thread that made it, so the writer adds,
    // uses and removes its own.
    std::thread writer([&] {
        const QString name = "walWriter";
        {
            // The inner block destroys the connection object and its query before removeDatabase,
            // which warns about a connection still in use.
            QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", name);
            database.setDatabaseName(path);
            QSqlQuery query(database);
            // Without waiting for the disk at each commit, the writer gets many more changes in
            // during a read.
            if (!database.open() || !query.exec("pragma synchronous = off")) {
                writerError = database.lastError().text();
            } else {
                // Each change a transaction of its own: the two rows, and a
                // parameter that comes and goes with their value.
                for (int i = 1; !stop; ++i) {
                    // With i = 1 the first and last rows become 1 and parameter 7 is added; with i
                    // = 2 they become 2 and it is deleted. As one transaction, a reader sees all
                    // of this or none of it.
                    if (!database.transaction() ||
                        !query.exec(QString("update data set data = %1 where rowid in "
                                            "(select min(rowid) from data union "
                                            "select max(rowid) from data)").arg(i)) ||
                        !query.exec(i % 2 ? "insert into parameters values(7, 'B', 1)"
                                          : "delete from parameters where id = 7") ||
                        !database.commit()) {
                        writerError = query.lastError().text();
                        break;
                    }
                    ++commits;
                }
            }
            database.close();
        }
        QSqlDatabase::removeDatabase(name);
    });
    // Mismatches are noted here and checked after the join. A QVERIFY that failed earlier would
    // return while the thread is still running, and destroying a joinable std::thread ends the
    // program.
    QString fault;
    QElapsedTimer timer;
    timer.start();
    int reads = 0;
    // Enough reads that the old split read showed the fault every time;
    // a machine slow enough to let no commit in is seen below.
    while (fault.isEmpty() && (reads < 20 || commits < 100) && timer.elapsed() < 20000) {
        ParamItemModelDB model;
        model.query(path);
        ++reads;
        const double first = model.cellValue(0, 1);
        const double last = model.cellValue(model.rowCount() - 1, 1);
        // Parameter 7, which has no samples, is listed after odd values.
        const int columns = 2 + int(first) % 2;
        // A first value of 3 calls for the columns Time, A and B, a value of 4 for Time and A. Any
        // other number means that parameters and samples come from different moments.
        if (model.rowCount() != rows || first != last || model.columnCount() != columns)
            fault = QString("read %1: %2 rows, %3 columns, first %4, last %5")
                        .arg(reads)
                        .arg(model.rowCount())
                        .arg(model.columnCount())
                        .arg(first)
                        .arg(last);
    }
    // Has to precede the join, as the writer goes on until it sees this or an error.
    stop = true;
    writer.join();
    QVERIFY2(writerError.isEmpty(), qPrintable(writerError));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // With too few commits the reads would have met hardly any changes and their agreement would
    // show nothing.
    QVERIFY2(commits >= 100, qPrintable(QString("%1 commits during %2 reads").arg(commits).arg(reads)));
}

void TestParamItemModelDB::scanGivesQueryValues()
{
    const QString path = m_dir.filePath("cells");
    // (parameter_id, time, data)
    const QByteArray cells =
        "insert into data values"
        "(1, 10, 2.5), (2, 11, 7), (3, 12, 9e999), (4, 13, -9e999), (5, 14, 'abc'),"
        "(6, 15, '12abc'), (7, 16, 'inf'), (8, 17, 'nan'), (9, 18, NULL), (10, 19, x'3132'),"
        "(11, 20, 'x5'), (12, '12abc', 1), (13, 1.5, 1), (14, 2.5, 1), (15, -1.5, 1),"
        "(16, NULL, 1), (17, x'3939', 1), (18, 1e15, 1), ('7x', 21, 1), (1.7, 22, 1),"
        "(4294967297, 23, 1), (-4294967297, 24, 1), (NULL, 25, 1), (x'37', 26, 1);";
    // The first column numbers many of the rows, the time runs from 10 upwards, and each row puts
    // an unusual type or size into one of the three columns.
    QVERIFY(buildHistoryDatabase(path, cells).isEmpty());
    const QString statement = "select time,parameter_id,data from data";
    {
        QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "cells");
        database.setDatabaseName(path);
        QVERIFY(database.open());
        QSqlQuery query(database);
        query.setForwardOnly(true);
        QVERIFY(query.exec(statement));
        // Runs on the same connection as the query, and both are stepped in turn without sorting,
        // so they are expected to deliver the rows in the same order.
        HistorySampleScan scan;
        QVERIFY(scan.exec(database, statement));
        int rows = 0;
        while (query.next()) {
            QVERIFY(scan.next());
            const QString row = QString("row %1").arg(rows);
            // QVariant's conversion is the measure, also for 1.5, -1.5 and '12abc', where SQLite's
            // own conversion to an integer may give something else.
            QVERIFY2(scan.time() == query.value(0).toLongLong(), qPrintable(row));
            QVERIFY2(scan.parameterId() == query.value(1).toLongLong(), qPrintable(row));
            const double value = query.value(2).toDouble();
            // NaN is not equal to itself, so two of them need a check of their own.
            QVERIFY2(scan.value() == value || (std::isnan(scan.value()) && std::isnan(value)),
                     qPrintable(row));
            ++rows;
        }
        // The scan has to end at the same row as the query. The count of 24 then shows that the
        // loop has compared each inserted row.
        QVERIFY(!scan.next());
        QCOMPARE(rows, 24);
        QVERIFY(scan.errorString().isEmpty());
    }
    // Comes after the block, when the query, the scan and the connection object are gone.
    QSqlDatabase::removeDatabase("cells");
}

void TestParamItemModelDB::pivotStatement()
{
    // The map sorts by id, so Q with id 0 comes first although it is written second. The plus sign
    // cannot stand in a bare column name and becomes "plus".
    const QMap<int, QString> names{{1, "P+"}, {0, "Q"}};
    // Each parameter has a select of its own, with NULL in the columns of the others. max passes
    // over NULL, so grouping by time folds these rows into one row per time.
    QCOMPARE(ParamItemModelDB::pivotStatement(names),
             QString("SELECT t1.time,max(t1.Q) as Q,max(t1.Pplus) as Pplus FROM\n(\n"
                     "SELECT data.time\n,data.data as Q\n,NULL as Pplus\n"
                     "from data where data.parameter_id = 0\n"
                     "union\n"
                     "SELECT data.time\n,NULL as Q\n,data.data as Pplus\n"
                     "from data where data.parameter_id = 1\n"
                     ") as t1 group by t1.time order by t1.time"));
}

// As these tests need no display either, QColor and the delegate are used under a
// QCoreApplication.
QTEST_GUILESS_MAIN(TestParamItemModelDB)
#include "tst_paramitemmodeldb.moc"
