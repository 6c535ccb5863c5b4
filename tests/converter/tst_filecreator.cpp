/*
 * Runs the text export on small SQLite databases and checks the files, log messages, progress
 * signals and names it produces. A FixtureConnection builds the database and opens it as the
 * default SQL connection; FileCreator is handed no connection, so the fixture has to exist before
 * create() and outlive it. The golden cases compare whole files with stored ones, while the
 * failure cases check the return value, the last log message and what remains in the folder. The
 * SQL statement, the file name and the cell padding are also tested alone, without a database.
 */
#include "converter/filecreator.h"
#include "converter/historydatabase.h"
#include "exportfixture.h"
#include "tests/support/fulldisk.h"

#include <QDir>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QtTest>

// The text export against fixture databases built with the sqlite3 program,
// compared byte for byte with hand-made files.
class TestFileCreator : public QObject
{
    Q_OBJECT
private slots:
    void golden_data();
    void golden();
    void noFile_data();
    void noFile();
    void unwritableFolder();
    void fullDiskKeepsEarlierExport_data();
    void fullDiskKeepsEarlierExport();
    void percentOnlyOnChange();
    void statement_data();
    void statement();
    void outputName_data();
    void outputName();
    void cellText();
};

namespace {

// Reads the text as local time. Text that does not fit the pattern gives an invalid QDateTime,
// which the tests also use for "no bound", so a mistyped date would widen the period instead of
// failing.
QDateTime at(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), "yyyy-MM-dd hh:mm:ss");
}

// The default connection on a fixture database in a folder of its own,
// removed again when the test ends.
class FixtureConnection
{
public:
    // Failures are kept in error(), since a constructor cannot use QVERIFY to end the test;
    // callers check it before anything else. Only one object may live at a time, as each takes the
    // default connection.
    explicit FixtureConnection(const QString &caseScript)
    {
        if (!m_dir.isValid()) {
            m_error = "no temporary folder";
            return;
        }
        m_error = buildFixtureDatabase(m_dir.filePath("history.sqlite"), caseScript);
        if (!m_error.isEmpty())
            return;
        // This handle is local, so none is left open when the destructor removes the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE");
        db.setDatabaseName(m_dir.filePath("history.sqlite"));
        if (!db.open())
            m_error = "cannot open the fixture database";
    }
    // The temporary handle from database() is gone by the end of its statement; removeDatabase()
    // must not run while a handle still uses the connection.
    ~FixtureConnection()
    {
        QSqlDatabase::database().close();
        QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
    }
    QString error() const { return m_error; }
    QString folder() const { return m_dir.path(); }
    // The export goes into the folder that also holds history.sqlite, hence the filter on *.txt.
    QStringList exported() const { return QDir(m_dir.path()).entryList({"*.txt"}, QDir::Files); }

private:
    // Destroyed after the destructor's body, so the database is closed before its folder is
    // deleted.
    QTemporaryDir m_dir;
    QString m_error;
};

// An unreadable file yields a text with its path instead of an empty array. Two unreadable files
// therefore still differ, and the failure message names the path.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll()
                                       : QByteArray("<cannot read " + path.toUtf8() + ">");
}

} // namespace

void TestFileCreator::golden_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("spreadsheet");
    QTest::addColumn<bool>("human");
    QTest::addColumn<QTime>("interval");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("stop");
    QTest::addColumn<char>("separator");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("golden");

    // A valid time of zero length, meaning no thinning; it adds no interval part to the file name.
    const QTime none(0, 0);
    const QDateTime unbounded;
    QTest::newRow("three stamps") << "three.sql" << false << true << none << unbounded << unbounded
                                  << '.' << "История c 10-03-2026 по 10-03-2026.txt"
                                  << "three_human.txt";
    QTest::newRow("interval thins")
        << "three.sql" << false << true << QTime(0, 0, 15) << unbounded << unbounded << '.'
        << "История c 10-03-2026 по 10-03-2026 (чтение через "
           "00.00.15).txt"
        << "three_interval.txt";
    // An invalid QTime must act like 00:00:00: same name and same golden file as the first row.
    QTest::newRow("null interval") << "three.sql" << false << true << QTime() << unbounded
                                   << unbounded << '.' << "История c 10-03-2026 по 10-03-2026.txt"
                                   << "three_human.txt";
    QTest::newRow("no value, comma") << "gaps.sql" << false << false << none << unbounded
                                     << unbounded << ',' << "История c 10-03-2026 по 10-03-2026.txt"
                                     << "gaps_human_comma.txt";
    QTest::newRow("spreadsheet repeats")
        << "gaps.sql" << true << false << none << unbounded << unbounded << '\0'
        << "История c 10-03-2026 по 10-03-2026 для xls.txt"
        << "gaps_sheet.txt";
    QTest::newRow("CadrType 0 dropped")
        << "cadrtype.sql" << false << false << none << unbounded << unbounded << '.'
        << "История c 10-03-2026 по 10-03-2026.txt"
        << "cadrtype_human.txt";
    QTest::newRow("CadrType 0 dropped, interval")
        << "cadrtype.sql" << false << false << QTime(0, 0, 15) << unbounded << unbounded << '.'
        << "История c 10-03-2026 по 10-03-2026 (чтение через 00.00.15).txt"
        << "cadrtype_interval.txt";
    // One row more than 20, the smallest count at which the repeated header can show.
    QTest::newRow("header every 20") << "rows21.sql" << false << true << none << unbounded
                                     << unbounded << '.' << "История c 10-03-2026 по 10-03-2026.txt"
                                     << "rows21_human.txt";
    // With both flags set the name has no "для xls"; that ending appears only for a spreadsheet
    // export that is not also human.
    QTest::newRow("spreadsheet, header every 20")
        << "rows21.sql" << true << true << none << unbounded << unbounded << '.'
        << "История c 10-03-2026 по 10-03-2026.txt"
        << "rows21_sheet_human.txt";
    // The bounds are inclusive, and the dates in the name run from 10-03 to 11-03.
    QTest::newRow("period bounds included")
        << "period.sql" << false << false << none << at("2026-03-10 10:00:00")
        << at("2026-03-11 09:00:00") << '.' << "История c 10-03-2026 по 11-03-2026.txt"
        << "period_human.txt";
    QTest::newRow("period, spreadsheet, comma")
        << "period.sql" << true << false << none << at("2026-03-10 10:00:00")
        << at("2026-03-11 09:00:00") << ',' << "История c 10-03-2026 по 11-03-2026 для xls.txt"
        << "period_sheet_comma.txt";
}

void TestFileCreator::golden()
{
    QFETCH(QString, fixture);
    QFETCH(bool, spreadsheet);
    QFETCH(bool, human);
    QFETCH(QTime, interval);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, stop);
    QFETCH(char, separator);
    QFETCH(QString, name);
    QFETCH(QString, golden);

    FixtureConnection db(fixture);
    QVERIFY2(db.error().isEmpty(), qPrintable(db.error()));
    FileCreator creator;
    QSignalSpy logs(&creator, &FileCreator::log);
    QVERIFY(creator.create(db.folder(), spreadsheet, human, interval, start, stop, separator));
    // Exactly one text file, so a leftover temporary .txt or a second export fails as well.
    QCOMPARE(db.exported(), QStringList{name});
    QCOMPARE(readFile(db.folder() + '/' + name), readFile(converterTestFile("golden/" + golden)));
    QVERIFY(!logs.isEmpty());
    // The success message must be the last one logged; earlier messages are not checked.
    QCOMPARE(logs.last().at(0).toString(),
             QString("Записан файл:  %1").arg(db.folder() + '/' + name));
}

void TestFileCreator::noFile_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QString>("lastLog");
    QTest::addColumn<bool>("periodEmpty");
    // Missing parameters are not an empty period: no message is expected and periodEmpty() stays
    // false.
    QTest::newRow("no parameters") << "noparameters.sql" << QDateTime() << QString() << false;
    QTest::newRow("no data") << "nodata.sql" << QDateTime() << "Данные отсутствуют" << true;
    // The start lies after the last stamp of three.sql, so the database has data but the period
    // has none.
    QTest::newRow("no data in the period")
        << "three.sql" << at("2026-03-10 10:00:21") << "Данные отсутствуют" << true;
}

void TestFileCreator::noFile()
{
    QFETCH(QString, fixture);
    QFETCH(QDateTime, start);
    QFETCH(QString, lastLog);
    QFETCH(bool, periodEmpty);
    FixtureConnection db(fixture);
    QVERIFY2(db.error().isEmpty(), qPrintable(db.error()));
    FileCreator creator;
    QSignalSpy logs(&creator, &FileCreator::log);
    QVERIFY(!creator.create(db.folder(), false, false, QTime(0, 0), start, QDateTime(), '.'));
    QCOMPARE(db.exported(), QStringList());
    // An empty lastLog is what a run without any message gives, so both cases fit one comparison.
    QCOMPARE(logs.isEmpty() ? QString() : logs.last().at(0).toString(), lastLog);
    QCOMPARE(creator.periodEmpty(), periodEmpty);
}

void TestFileCreator::unwritableFolder()
{
    FixtureConnection db("three.sql");
    QVERIFY2(db.error().isEmpty(), qPrintable(db.error()));
    FileCreator creator;
    QSignalSpy logs(&creator, &FileCreator::log);
    // create() must not make the missing folder itself; it has to return false and log the error.
    QVERIFY(!creator.create(db.folder() + "/missing", false, false, QTime(0, 0), QDateTime(),
                            QDateTime(), '.'));
    QVERIFY(!logs.isEmpty());
    QCOMPARE(logs.last().at(0).toString(), QString("[!!]Не удаётся записать в файл"));
}

// The small export fits in the file's write buffer, so that only the
// commit can find out that the disk took none of it.
void TestFileCreator::fullDiskKeepsEarlierExport_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("smaller than the write buffer") << "three.sql";
    QTest::newRow("larger than the write buffer") << "recent.sql";
}

void TestFileCreator::fullDiskKeepsEarlierExport()
{
    QFETCH(QString, fixture);
    FullDisk disk;
    QString why;
    if (!disk.mounted(&why))
        QSKIP(qPrintable(why));
    // The database lives in its own temporary folder, not on the small disk, so it stays readable
    // once that disk is full.
    FixtureConnection db(fixture);
    QVERIFY2(db.error().isEmpty(), qPrintable(db.error()));
    // One minute. Both exports must use the same interval, because it is part of the file name.
    const QTime interval(0, 1); // the large export is some 70 kB then
    FileCreator first;
    // Run once with space available, only to learn the name that the second export will use.
    QVERIFY(first.create(disk.path(), false, false, interval, QDateTime(), QDateTime(), '.'));
    const QString name = first.fileName();
    // Differs from any real export, so finding it again proves that the file was not rewritten.
    const QByteArray earlier = "an earlier export\r\n";
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(earlier) == earlier.size());
    file.close();
    // Only after the earlier file is closed, or its own bytes might not fit any more.
    QVERIFY(disk.fill());

    FileCreator creator;
    QSignalSpy logs(&creator, &FileCreator::log);
    QVERIFY(!creator.create(disk.path(), false, false, interval, QDateTime(), QDateTime(), '.'));
    QVERIFY(!logs.isEmpty());
    QCOMPARE(logs.last().at(0).toString(), QString("[!!]Не удаётся записать в файл"));
    QCOMPARE(readFile(name), earlier);
    disk.release();
    // Just the earlier export may remain: a temporary file left by the failed commit would be a
    // second entry.
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files), QStringList{QFileInfo(name).fileName()});
}

void TestFileCreator::percentOnlyOnChange()
{
    FixtureConnection db("rows21.sql");
    QVERIFY2(db.error().isEmpty(), qPrintable(db.error()));
    FileCreator creator;
    QSignalSpy percents(&creator, &FileCreator::percent);
    QVERIFY(creator.create(db.folder(), false, false, QTime(0, 0), QDateTime(), QDateTime(), '.'));
    // 21 rows: processed/20 of the way, each value once.
    QCOMPARE(percents.count(), 21);
    // Row k + 1 of 21 reports k / 20 of the way: 0 for the first, 5 for the second, 100 for the
    // last.
    for (int k = 0; k < percents.count(); ++k)
        QCOMPARE(percents.at(k).at(0).toInt(), k * 5);
}

void TestFileCreator::statement_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("stop");
    QTest::addColumn<QString>("text");
    // Built from epoch seconds, so the numbers in the expected statements do not depend on the
    // local time zone.
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1344592800);
    const QDateTime stop = QDateTime::fromSecsSinceEpoch(1773126000);
    QTest::newRow("none") << QDateTime() << QDateTime()
                          << "select parameter_id, time, data from data order by time\r\n";
    QTest::newRow("start") << start << QDateTime()
                           << "select parameter_id, time, data from data where time >= 1344592800 "
                              "order by time\r\n";
    QTest::newRow("stop") << QDateTime() << stop
                          << "select parameter_id, time, data from data where time <= 1773126000 "
                             "order by time\r\n";
    // The second bound is joined with "and"; a bound that is not set leaves no trace in the
    // statement.
    QTest::newRow("both") << start << stop
                          << "select parameter_id, time, data from data where time >= 1344592800 "
                             "and time <= 1773126000 order by time\r\n";
}

void TestFileCreator::statement()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, stop);
    QFETCH(QString, text);
    QCOMPARE(HistoryDatabase::dataStatement(start, stop), text);
}

void TestFileCreator::outputName_data()
{
    QTest::addColumn<QDateTime>("first");
    QTest::addColumn<QDateTime>("last");
    QTest::addColumn<QTime>("interval");
    QTest::addColumn<bool>("spreadsheet");
    QTest::addColumn<bool>("human");
    QTest::addColumn<QString>("name");
    const QDateTime first = at("2012-08-10 09:00:00");
    const QDateTime last = at("2012-08-15 18:30:00");
    // Hours and minutes: five minutes, written 00.05.00 with dots in the name.
    const QTime five(0, 5);
    QTest::newRow("text") << first << last << five << false << true
                          << "История c 10-08-2012 по 15-08-2012 (чтение через 00.05.00).txt";
    QTest::newRow("spreadsheet")
        << first << last << five << true << false
        << "История c 10-08-2012 по 15-08-2012 (чтение через 00.05.00) для xls.txt";
    QTest::newRow("spreadsheet, human")
        << first << last << QTime(0, 0) << true << true << "История c 10-08-2012 по 15-08-2012.txt";
    QTest::newRow("data after 2025")
        << at("2025-01-01 00:00:00") << at("2026-12-17 23:59:59") << QTime(0, 0) << false << false
        << "История c 01-01-2025 по 17-12-2026.txt";
    QTest::newRow("last day of the packed time")
        << first << at("2063-12-31 23:59:59") << QTime(0, 0) << false << false
        << "История c 10-08-2012 по 31-12-2063.txt";
    // Without dates the whole "c ... по ..." part goes, while the interval part stays.
    QTest::newRow("no dates") << QDateTime() << QDateTime() << QTime(1, 2, 3) << false << false
                              << "История (чтение через 01.02.03).txt";
}

void TestFileCreator::outputName()
{
    QFETCH(QDateTime, first);
    QFETCH(QDateTime, last);
    QFETCH(QTime, interval);
    QFETCH(bool, spreadsheet);
    QFETCH(bool, human);
    QFETCH(QString, name);
    // Static, so the name can be checked without a database or an export.
    QCOMPARE(FileCreator::outputName(first, last, interval, spreadsheet, human), name);
}

void TestFileCreator::cellText()
{
    FileCreator creator;
    // Padded with spaces on the right to ten characters, here eight of them. The next case has
    // eleven characters and must be neither cut nor padded.
    QCOMPARE(creator.cellText("ab"), QString("ab        "));
    QCOMPARE(creator.cellText("abcdefghijk"), QString("abcdefghijk"));
}

// No GUI application is created, so this test runs without a display.
QTEST_GUILESS_MAIN(TestFileCreator)
#include "tst_filecreator.moc"
