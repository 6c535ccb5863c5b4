/*
 * Starts the console export as a separate process and checks its exit code, both output streams
 * and the files in the folder. Tests build a history database from an SQL fixture, call
 * runExport() and compare the result with a golden file or with the state before the run. Exit
 * code 0 goes with a written file or the usage text, and 1 with a run that wrote nothing. A run
 * that hangs, crashes or does not start gives -1, which matches neither.
 */
#include "exportfixture.h"
#include "tests/support/fulldisk.h"
#include "tests/support/textinputs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The console text export "textexport [FOLDER] [-h] [-s]": a folder's whole
// history database, up to now, as one text file in that folder, with the
// exit code telling whether the file was written.
class TestTextExportConsole : public QObject
{
    Q_OBJECT
private slots:
    void usage();
    void options_data();
    void options();
    void recordedUntilNow();
    void nothingWritten_data();
    void nothingWritten();
    void unreadableDatabase_data();
    void unreadableDatabase();
    void fullDisk();
};

namespace {

// The name used when neither -h nor -s is given. The full disk test relies on it to put an earlier
// file exactly where the export would write.
const char sheetName[] = "История c 10-03-2026 по 10-03-2026 для xls.txt";

struct Run
{
    // Stays -1 unless the process ended normally within the time limit.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run runExport(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The program has to work without a display, so the variables that could lead it to one are
    // taken out of the inherited environment.
    for (const char *var : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(var);
    process.setProcessEnvironment(env);
    process.start(TEXTEXPORT, arguments);
    Run run;
    // Waits for up to 60 seconds and also returns here if the process never started. A process
    // still running is killed when the QProcess object is destroyed.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be read gives a text with its path, which then appears in the failed
    // comparison. Two unreadable files have different paths, so they do not pass as equal.
    return f.open(QIODevice::ReadOnly) ? f.readAll()
                                       : QByteArray("<cannot read " + path.toUtf8() + ">");
}

// Any text file counts, whatever its name, so an unexpected second file is noticed too.
QStringList exported(const QString &folder)
{
    return QDir(folder).entryList({"*.txt"}, QDir::Files);
}

QByteArray fixtureSql(const QString &caseScript)
{
    return readFile(converterTestFile("fixtures/" + caseScript));
}

} // namespace

void TestTextExportConsole::usage()
{
    const Run run = runExport({});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out,
             QByteArray("ZEVuza_za_rod converts histpry archieve from sqlite database to text "
                        "file\r\n"
                        "Usage: ZEVuza_za_rod [patch to history directory] -h -s\r\n"
                        "-h - insert headers\r\n"
                        "-s - Allow spaces (insert '-' when no data )\r\n"));
    QCOMPARE(run.err, QByteArray());
}

void TestTextExportConsole::options_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("arguments"); // FOLDER stands for the folder
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("golden");
    const QString plain = "История c 10-03-2026 по 10-03-2026.txt";
    // The rows show how the name is chosen: without options it ends in "для xls", while -h, -s or
    // both give the plain name.
    QTest::newRow("spreadsheet by default")
        << "gaps.sql" << QStringList{"FOLDER"} << QString(sheetName) << "gaps_sheet.txt";
    QTest::newRow("-h repeats the header")
        << "rows21.sql" << QStringList{"-h", "FOLDER"} << plain << "rows21_sheet_human.txt";
    QTest::newRow("-s fixed width, no repetition")
        << "three.sql" << QStringList{"FOLDER", "-s"} << plain << "three_human.txt";
    QTest::newRow("-s -h") << "rows21.sql" << QStringList{"-s", "FOLDER", "-h"} << plain
                           << "rows21_human.txt";
    QTest::newRow("only the first folder counts")
        << "three.sql" << QStringList{"FOLDER", "-s", "elsewhere"} << plain << "three_human.txt";
}

void TestTextExportConsole::options()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, arguments);
    QFETCH(QString, name);
    QFETCH(QString, golden);
    QTemporaryDir dir;
    const QString error = buildFixtureDatabase(dir.filePath("history.sqlite"), fixture);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Replaces the word inside an argument too, so "FOLDER/missing" becomes a path below the
    // temporary folder.
    arguments.replaceInStrings("FOLDER", dir.path());
    const Run run = runExport(arguments);
    QVERIFY2(run.exitCode == 0, run.out + run.err);
    // The list must hold this one name, so an extra file fails the test as much as a wrong name.
    QCOMPARE(exported(dir.path()), QStringList{name});
    QCOMPARE(readFile(dir.filePath(name)), readFile(converterTestFile("golden/" + golden)));
    QVERIFY2(run.out.startsWith("Parameters: "), run.out.constData());
}

// Everything recorded before the moment of the run, however recent; what a
// wrong clock stamped in the future stays out.
void TestTextExportConsole::recordedUntilNow()
{
    QTemporaryDir dir;
    // Two rows join the fixture: the value 4 from a minute ago, which must be exported, and the
    // value 5 from tomorrow, which must not.
    const QByteArray sql = fixtureSql("three.sql") + "insert into data values"
                                                     "(0, strftime('%s', 'now', '-1 minute'), 4),"
                                                     "(0, strftime('%s', 'now', '+1 day'), 5);";
    const QString error = buildHistoryDatabase(dir.filePath("history.sqlite"), sql);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The last date in the name is that of the row from a minute ago. It is worked out before and
    // after the run because the day may change in between: at 00:00:59 a minute ago is still
    // yesterday, at 00:01:00 it is today.
    auto lastDayName = [] {
        return "История c 10-03-2026 по " +
               QDateTime::currentDateTime().addSecs(-60).toString("dd-MM-yyyy") + ".txt";
    };
    const QString before = lastDayName();
    const Run run = runExport({dir.path(), "-s"});
    QVERIFY2(run.exitCode == 0, run.out + run.err);
    const QStringList files = exported(dir.path());
    QCOMPARE(files.size(), 1);
    QVERIFY2(files.first() == before || files.first() == lastDayName(), qPrintable(files.first()));
    const QByteArray text = readFile(dir.filePath(files.first()));
    // The text must end with the value 4 and a dash for the parameter without data. A row for the
    // value 5 would come after it and also raise the count of five line ends.
    QVERIFY2(text.endsWith("\t4         -         \r\n"), text.constData());
    QCOMPARE(text.count("\r\n"), 5);
}

void TestTextExportConsole::nothingWritten_data()
{
    QTest::addColumn<QString>("fixture"); // empty: no database
    QTest::addColumn<QStringList>("arguments");
    // Only the end of the output and the start of the error text are compared. An empty value
    // matches anything, so it leaves that stream unchecked.
    QTest::addColumn<QByteArray>("outputEnd");
    QTest::addColumn<QByteArray>("errorStart");
    // Options without a folder are an error with exit code 1, unlike a call with no arguments,
    // which prints the usage and returns 0.
    QTest::newRow("no folder given") << "three.sql" << QStringList{"-h", "-s"} << QByteArray()
                                     << QByteArray("No history folder given\n");
    // Not the root's "/history.sqlite".
    QTest::newRow("an empty folder name") << "three.sql" << QStringList{"-s", ""} << QByteArray()
                                          << QByteArray("No history folder given\n");
    QTest::newRow("missing folder") << "three.sql" << QStringList{"FOLDER/missing"} << QByteArray()
                                    << QByteArray("Can not open database ");
    QTest::newRow("folder without a database") << QString() << QStringList{"FOLDER"} << QByteArray()
                                               << QByteArray("Can not open database ");
    QTest::newRow("no parameters") << "noparameters.sql" << QStringList{"FOLDER"}
                                   << QByteArray("Parameters: 0\r\n") << QByteArray();
    QTest::newRow("no data") << "nodata.sql" << QStringList{"FOLDER"}
                             << QByteArray("Database is empity \r\n") << QByteArray();
}

void TestTextExportConsole::nothingWritten()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, outputEnd);
    QFETCH(QByteArray, errorStart);
    QTemporaryDir dir;
    if (!fixture.isEmpty()) {
        const QString error = buildFixtureDatabase(dir.filePath("history.sqlite"), fixture);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    // Taken before the run and with every visible kind of entry, so a database created by merely
    // opening it would show as a difference.
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    arguments.replaceInStrings("FOLDER", dir.path());
    const Run run = runExport(arguments);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.out.endsWith(outputEnd), run.out.constData());
    QVERIFY2(run.err.startsWith(errorStart), run.err.constData());
    // Nothing is made in the folder, not even an empty database.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

void TestTextExportConsole::unreadableDatabase_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("reason");
    // The shared list also names inputs that are unreadable for other reasons; this test takes
    // those refused for not being a plain file.
    for (const auto &input : unreadableInputs())
        if (input.second == "not a plain file")
            QTest::newRow(input.first.toUtf8().constData()) << input.first << input.second;
}

// A FIFO or a device under the database's name is refused at once, with
// its reason, instead of holding the program.
void TestTextExportConsole::unreadableDatabase()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, reason);
    QTemporaryDir inputs, dir;
    QVERIFY(makeUnreadableInputs(inputs.path()));
    // The entry is made in one folder and moved under the database's name in another, so the
    // export meets nothing else there. If the program blocked on it, runExport() would give -1
    // after its time limit.
    QVERIFY(QFile::rename(inputs.filePath(name), dir.filePath("history.sqlite")));
    const Run run = runExport({dir.path()});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.startsWith("Can not open database ") && run.err.contains(reason),
             run.err.constData());
    QCOMPARE(exported(dir.path()), QStringList());
}

// A full disk fails the export, and an earlier file of the same name stays
// as it was.
void TestTextExportConsole::fullDisk()
{
    FullDisk disk;
    QString why;
    // Where such a disk cannot be mounted the test is skipped with the reason, and not counted as
    // failed.
    if (!disk.mounted(&why))
        QSKIP(qPrintable(why));
    const QString error = buildFixtureDatabase(disk.filePath("history.sqlite"), "three.sql");
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QByteArray earlier = "an earlier export\r\n";
    QFile file(disk.filePath(sheetName));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(earlier) == earlier.size());
    // The earlier file must be written out before the disk is filled, or its buffered bytes would
    // find no room.
    file.close();
    QVERIFY(disk.fill());
    const Run run = runExport({disk.path()});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.out.endsWith("Can not write to file \r\n"), run.out.constData());
    disk.release();
    // The earlier file is the only text file left, so the failed export leaves no partial one
    // beside it, and its content is compared next.
    QCOMPARE(exported(disk.path()), QStringList{sheetName});
    QCOMPARE(readFile(disk.filePath(sheetName)), earlier);
}

QTEST_GUILESS_MAIN(TestTextExportConsole)
#include "tst_textexportconsole.moc"
