/*
 * Runs the built program as a child process in temporary folders and judges it from outside, by
 * its exit code, its two output streams and the files it leaves. The tests share no folder: each
 * one prepares its own archive or database, starts the program with the display variables removed,
 * waits for it to end and only then looks at the results. The last test runs the program twice in
 * one folder, first to get a good export and then to make the second export fail by a size limit,
 * a full disk or a kill.
 */
#include "exportfixture.h"
#include "tests/support/fulldisk.h"
#include "tests/support/limitedprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cstdio>

// "Tervane Merkoncnv FOLDER [-ih] [-fs]" on a machine with no display.
class TestMerkoncnvConsole : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs the slots by name: convert_data() runs first and convert() then runs once for
    // each row it added, so the two have to be renamed together.
    void convert_data();
    void convert();
    void noArchiveFiles_data();
    void noArchiveFiles();
    void emptyFolderName();
    void oldArchive();
    void undecodableNameFailsRun();
    void failedExportKeepsEarlierFile_data();
    void failedExportKeepsEarlierFile();
};

namespace {

// QT_QPA_PLATFORM goes too, since a value set for the test run would otherwise choose the child's
// platform plugin and hide a need for a display.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *var : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(var);
    return env;
}

// Waits until the process holds a file open in the folder other than the
// database and its journal: the export being written, under no name yet.
bool waitForOpenFile(qint64 pid, const QString &folder)
{
    // On Linux each entry here is a link to an open file. A file that has no name yet still shows
    // a target inside its folder, which is how it can be found.
    const QString fds = QString("/proc/%1/fd").arg(pid);
    QElapsedTimer waited;
    waited.start();
    // The wait gives up after 60 seconds, or as soon as the process's descriptor folder no longer
    // exists.
    while (waited.elapsed() < 60000 && QDir(fds).exists()) {
        // QDir::System is needed because Qt counts links whose target does not resolve as system
        // entries, and the link of an unnamed file is one of these.
        for (const QFileInfo &fd : QDir(fds).entryInfoList(QDir::Files | QDir::System)) {
            const QString target = fd.symLinkTarget();
            // The prefix should end in a slash, or a sibling folder whose name merely starts the
            // same would match.
            if (target.startsWith(folder) && !target.contains("history.sqlite"))
                return true;
        }
        // The pause is only 200 microseconds, because a small export may be open for a very short
        // time.
        QThread::usleep(200);
    }
    return false;
}

} // namespace

void TestMerkoncnvConsole::convert_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("headerStart");
    QTest::addColumn<bool>("forXls");
    // This row and the next differ only in the order of the options and expect the same result.
    // Comparing them with the "-fs" row shows that adding "-ih" takes away the xls ending but
    // keeps the header.
    QTest::newRow("-ih -fs") << QStringList{"-ih", "-fs"} << QByteArray("DateTime\tDate\tTime\t")
                             << false;
    QTest::newRow("-fs -ih") << QStringList{"-fs", "-ih"} << QByteArray("DateTime\tDate\tTime\t")
                             << false;
    QTest::newRow("-fs") << QStringList{"-fs"} << QByteArray("DateTime\tDate\tTime\t") << true;
    QTest::newRow("no option") << QStringList() << QByteArray("Data             \t") << false;
    QTest::newRow("unknown option ignored")
        << QStringList{"-x", "-ih"} << QByteArray("Data             \t") << false;
}

void TestMerkoncnvConsole::convert()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, headerStart);
    QFETCH(bool, forXls);

    // Three days back: inside the five whole days before today that the
    // console conversion exports.
    QTemporaryDir dir;
    // Taken before the archive is generated and used again below, because the export's name has to
    // carry this same date.
    const QDateTime begin = QDateTime::currentDateTime().addDays(-3);
    const QString error =
        generateArchive(dir.path(), {"--files", "2", "--frames", "400", "--step", "20", "--start",
                                     QString::number(begin.toSecsSinceEpoch())});
    QVERIFY2(error.isEmpty(), qPrintable(error));

    QProcess p;
    p.setProcessEnvironment(withoutDisplay());
    p.start(TERVANE_BIN, QStringList{"Merkoncnv", dir.path()} + options);
    QVERIFY(p.waitForFinished(60000));
    const QByteArray out = p.readAllStandardOutput();
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY2(p.exitCode() == 0, out + p.readAllStandardError());
    QVERIFY(out.startsWith("Start\n++\n"));
    QVERIFY(out.endsWith("---\n"));

    // Run on 10 June, the expected range goes from 5 June 00:00 to 10 June 00:00 local time, and
    // an archive begun on 7 June falls inside it.
    const QDate today = QDate::currentDate();
    const QByteArray statement =
        QString("select parameter_id, time, data from data where time >= %1 and time <= %2 order "
                "by time\r\n")
            .arg(QDateTime(today.addDays(-5), QTime(0, 0)).toSecsSinceEpoch())
            .arg(QDateTime(today, QTime(0, 0)).toSecsSinceEpoch())
            .toLatin1();
    QVERIFY2(out.contains(statement), out);

    QVERIFY(QFile::exists(dir.filePath("history.sqlite")));
    const QStringList files = QDir(dir.path()).entryList({"История*"}, QDir::Files);
    QCOMPARE(files.size(), 1);
    const QString name = files.first();
    QVERIFY2(name.startsWith("История c " + begin.date().toString("dd-MM-yyyy") + " по "),
             qPrintable(name));
    QCOMPARE(name.endsWith(" для xls.txt"), forXls);
    QVERIFY(!name.contains("чтение через"));
    QFile exported(dir.filePath(name));
    QVERIFY(exported.open(QIODevice::ReadOnly));
    QVERIFY(exported.readLine().startsWith(headerStart));
}

void TestMerkoncnvConsole::noArchiveFiles_data()
{
    QTest::addColumn<QString>("subfolder");
    QTest::newRow("missing folder") << "no such folder";
    QTest::newRow("empty folder") << "";
}

// The log reaches no one on the console, so the reason is printed there;
// nothing is written into the folder.
void TestMerkoncnvConsole::noArchiveFiles()
{
    QFETCH(QString, subfolder);
    QTemporaryDir dir;
    // An empty subfolder selects the temporary folder itself, which exists but holds nothing.
    const QString folder = subfolder.isEmpty() ? dir.path() : dir.filePath(subfolder);
    QProcess p;
    p.setProcessEnvironment(withoutDisplay());
    p.start(TERVANE_BIN, QStringList{"Merkoncnv", folder, "-ih"});
    QVERIFY(p.waitForFinished(60000));
    const QByteArray out = p.readAllStandardOutput();
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    // The whole stream is compared, so any further message on standard error fails the test as
    // well.
    QCOMPARE(p.readAllStandardError(), "No archive files in " + folder.toLocal8Bit() + "\n");
    QVERIFY(out.endsWith("---\n"));
    // Hidden entries are listed too. For the missing folder this also shows that the program did
    // not create it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

// An empty folder name is no folder: neither the working directory nor the
// root's "/history.sqlite" is looked at.
void TestMerkoncnvConsole::emptyFolderName()
{
    QTemporaryDir dir;
    QProcess p;
    p.setProcessEnvironment(withoutDisplay());
    // The child works in the temporary folder, so a database created in the working directory
    // would show up in the listing below.
    p.setWorkingDirectory(dir.path());
    p.start(TERVANE_BIN, QStringList{"Merkoncnv", "", "-ih"});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    QCOMPARE(p.readAllStandardError(), QByteArray("No archive folder given\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

// Nothing in the five days before today: the import worked, the export has
// nothing to write, and that is no failure.
void TestMerkoncnvConsole::oldArchive()
{
    QTemporaryDir dir;
    // No start time is passed, so the test relies on the generator's own default lying outside the
    // exported days.
    const QString error = generateArchive(dir.path(), {"--files", "2", "--frames", "200"});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QProcess p;
    p.setProcessEnvironment(withoutDisplay());
    p.start(TERVANE_BIN, QStringList{"Merkoncnv", dir.path(), "-ih"});
    QVERIFY(p.waitForFinished(60000));
    const QByteArray out = p.readAllStandardOutput();
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY2(p.exitCode() == 0, out);
    QVERIFY2(out.contains("Database is empity \r\n"), out);
    QCOMPARE(QDir(dir.path()).entryList({"История*"}, QDir::Files), QStringList());
}

// A file whose name the locale cannot decode is not passed over in silence:
// the run names it and fails, and reads it once it has a readable name.
void TestMerkoncnvConsole::undecodableNameFailsRun()
{
    QTemporaryDir dir;
    const QString start =
        QString::number(QDateTime::currentDateTime().addDays(-3).toSecsSinceEpoch());
    QString error =
        generateArchive(dir.path(), {"--files", "2", "--frames", "200", "--start", start});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Built in a subfolder so that its 0000.arc does not collide with the file of that name in the
    // main archive.
    error = generateArchive(dir.filePath("other"),
                            {"--files", "1", "--frames", "100", "--seed", "5", "--start", start});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The byte 0xFF never occurs in valid UTF-8. The name is kept as raw bytes and moved with the
    // C rename(), because a QString could not carry it unchanged.
    const QByteArray odd = QFile::encodeName(dir.path()) + "/0100\xff.arc";
    QVERIFY(::rename(QFile::encodeName(dir.filePath("other/0000.arc")).constData(),
                     odd.constData()) == 0);
    QVERIFY(QDir(dir.filePath("other")).removeRecursively());

    QProcess p;
    p.setProcessEnvironment(withoutDisplay());
    p.start(TERVANE_BIN, QStringList{"Merkoncnv", dir.path(), "-ih"});
    QVERIFY(p.waitForFinished(60000));
    QByteArray out = p.readAllStandardOutput();
    QCOMPARE(p.exitCode(), 1);
    // The program is expected to print the bad byte as the four characters \xFF, hence the doubled
    // backslash here.
    QVERIFY2(out.contains("Can not decode file name " + QFile::encodeName(dir.path()) +
                          "/0100\\xFF.arc\r\n"),
             out);

    QVERIFY(::rename(odd.constData(), QFile::encodeName(dir.filePath("0100.arc")).constData()) ==
            0);
    p.start(TERVANE_BIN, QStringList{"Merkoncnv", dir.path(), "-ih"});
    QVERIFY(p.waitForFinished(60000));
    out = p.readAllStandardOutput();
    QVERIFY2(p.exitCode() == 0, out);
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "rows");
    db.setDatabaseName(dir.filePath("history.sqlite"));
    QVERIFY(db.open());
    QSqlQuery query("select count(*) from data", db);
    QVERIFY(query.next());
    // The expected count is taken after the rename, from the folder as the second run saw it.
    QCOMPARE(query.value(0).toInt(), decodedRowCount(dir.path()));
}

namespace {

// Passed through the test table as int, which saves registering the enum as a meta type.
enum Failure { FileSizeLimit, FullDiskFailure, Killed };

// The fixture's first rows only, in a database small enough for the full
// disk.
QString trimDatabase(const QString &path, int rows)
{
    QString error;
    {
        // The inner block destroys the connection object before removeDatabase(), which would
        // otherwise warn that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "trim");
        db.setDatabaseName(path);
        // Deleting rows only frees pages inside the file; the vacuum is what makes it smaller.
        // With rows at 200, rows whose rowid is 1 to 200 stay.
        if (!db.open() || !QSqlQuery(db).exec(QString("delete from data where rowid > %1").arg(rows)) ||
            !QSqlQuery(db).exec("vacuum"))
            error = "cannot trim the fixture database";
        db.close();
    }
    QSqlDatabase::removeDatabase("trim");
    return error;
}

} // namespace

void TestMerkoncnvConsole::failedExportKeepsEarlierFile_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<int>("rows"); // of the fixture's data kept; 0: all
    QTest::newRow("file size limit") << int(FileSizeLimit) << 20000;
    // The small export fits in the file's write buffer: only its commit can
    // find out that the disk took none of it.
    QTest::newRow("full disk, small export") << int(FullDiskFailure) << 200;
    QTest::newRow("full disk, large export") << int(FullDiskFailure) << 1500;
    QTest::newRow("killed while writing") << int(Killed) << 0;
}

// An export that does not end leaves an earlier export of the same name as
// it was, and nothing unfinished under that name.
void TestMerkoncnvConsole::failedExportKeepsEarlierFile()
{
    QFETCH(int, failure);
    QFETCH(int, rows);
    // Declared first and so destroyed last, after the process and the file that may be using the
    // disk.
    FullDisk disk;
    QTemporaryDir temporary;
    QString folder = temporary.path();
    if (failure == FullDiskFailure) {
        QString why;
        if (!disk.mounted(&why))
            QSKIP(qPrintable(why));
        folder = disk.path();
    }
    // The database is built and trimmed elsewhere, so the space this work needs is not taken from
    // the small disk.
    QTemporaryDir building;
    const QString built = building.filePath("history.sqlite");
    QString error = buildFixtureDatabase(built, "recent.sql");
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // A full disk meets the export, not the sorting of a large query.
    if (rows > 0)
        error = trimDatabase(built, rows);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(QFile::copy(built, QDir(folder).filePath("history.sqlite")));
    LimitedProcess p;
    p.setProcessEnvironment(withoutDisplay());
    const QStringList arguments{"Merkoncnv", folder, "-ih", "-fs"};
    // This run has no limits and must succeed. It also yields the export's file name, which the
    // test then need not work out. The folder holds only a database, so the export comes from rows
    // already stored.
    p.start(TERVANE_BIN, arguments);
    QVERIFY(p.waitForFinished(60000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardOutput().right(3000).constData());
    const QStringList exports = QDir(folder).entryList({"История*"}, QDir::Files);
    QCOMPARE(exports.size(), 1);
    const QByteArray earlier = "an earlier export\r\n";
    QFile file(QDir(folder).filePath(exports.first()));
    // Opening for writing truncates the real export, leaving just the 19 known bytes that the
    // second run must not touch.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(earlier) == earlier.size());
    file.close();

    // The limit of 65536 bytes and the filling of the disk come only now, since the first run and
    // the marker text both had to be written.
    if (failure == FileSizeLimit)
        p.fileSizeLimit = 64 * 1024;
    if (failure == FullDiskFailure)
        QVERIFY(disk.fill());
    p.start(TERVANE_BIN, arguments);
    QVERIFY(p.waitForStarted());
    if (failure == Killed) {
        // Waiting for the open file makes the kill land during the export and not during startup.
        QVERIFY(waitForOpenFile(p.processId(), folder + "/"));
        p.kill();
    }
    QVERIFY(p.waitForFinished(60000));
    const QByteArray out = p.readAllStandardOutput();
    // A process that had already ended by itself proves nothing about interruption, so the row is
    // skipped. A killed one has no exit code or message to check.
    if (failure == Killed && p.exitStatus() == QProcess::NormalExit)
        QSKIP("the export ended before it could be killed");
    if (failure != Killed) {
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(out.contains("Can not write to file \r\n"), out);
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), earlier);
    disk.release();
    // The same list as before means that no second file with such a name was left beside the
    // earlier one.
    QCOMPARE(QDir(folder).entryList({"История*"}, QDir::Files), exports);
}

// Uses QCoreApplication, so the test program needs no display either. The .moc include is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestMerkoncnvConsole)
#include "tst_merkoncnvconsole.moc"
