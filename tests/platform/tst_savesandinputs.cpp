/*
 * Checks that a save either replaces a file whole or leaves it as it was, and that a bounded read
 * refuses what it cannot take in full. Saves go two ways, bytes handed over at once to
 * saveWholeFile() or a data stream ended by commitCheckedSave(), and the "stream" column of the
 * tables runs the same cases through both. The tests work in a temporary folder or on a FullDisk
 * of their own, and failures are compared by their error text too.
 */
#include "platform/boundedfile.h"
#include "platform/checkedsave.h"
#include "tests/support/fulldisk.h"
#include "tests/support/textinputs.h"

#include <QDataStream>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

class TestSavesAndInputs : public QObject
{
    Q_OBJECT
private slots:
    void saveReplacesWholeFile();
    void saveKeepsRights_data();
    void saveKeepsRights();
    void fullDiskKeepsEarlierFile_data();
    void fullDiskKeepsEarlierFile();
    void onlyPlainFilesReplaced_data();
    void onlyPlainFilesReplaced();
    void refusedInputs_data();
    void refusedInputs();
    void boundedRead();
};

namespace {

// A file that cannot be opened gives a marker instead of empty bytes, so a lost file does not
// compare equal to an empty one.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The result of the raw write is not looked at here: a write that failed has to come out of
// commitCheckedSave(), which the full-disk rows rely on. QSaveFile writes to a temporary file, so
// leaving before the commit does not touch the file at the path.
bool saveThroughStream(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    QDataStream out(&file);
    out.writeRawData(bytes.constData(), bytes.size());
    return commitCheckedSave(file, error);
}

} // namespace

void TestSavesAndInputs::saveReplacesWholeFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("plan.tpl");
    QString error;
    QVERIFY(saveWholeFile(path, "earlier", &error));
    QVERIFY2(saveThroughStream(path, "later", &error), qPrintable(error));
    QCOMPARE(fileBytes(path), QByteArray("later"));
    // Neither save may leave its temporary file beside the result.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"plan.tpl"});
}

// A save keeps the access rights of the file it replaces, bit for bit. Qt's
// own permissions cannot carry them: they read the owner's rights as the
// caller's, which for root are all but execute, and have no set-id bits.
void TestSavesAndInputs::saveKeepsRights_data()
{
    QTest::addColumn<bool>("stream");
    QTest::addColumn<int>("mode");
    for (bool stream : {false, true}) {
        const QByteArray how = stream ? "stream, " : "whole bytes, ";
        QTest::newRow(how + "read only") << stream << 0444;
        QTest::newRow(how + "owner and group") << stream << 0640;
        QTest::newRow(how + "no rights at all") << stream << 0;
        QTest::newRow(how + "set-group-id") << stream << 02750;
    }
}

void TestSavesAndInputs::saveKeepsRights()
{
    QFETCH(bool, stream);
    QFETCH(int, mode);
    // Modes 0444 and 0 lack the owner's write bit, so those rows are skipped unless run by root;
    // 0640 and 02750 run for everyone.
    if (::geteuid() != 0 && !(mode & S_IWUSR))
        QSKIP("only root saves over a file without its owner's write right");
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.ini");
    QString error;
    QVERIFY(saveWholeFile(path, "earlier", &error));
    const QByteArray name = QFile::encodeName(path);
    // Set by chmod after the first save, because the mode a new file gets depends on the umask and
    // chmod's does not.
    QCOMPARE(::chmod(name.constData(), mode_t(mode)), 0);
    QVERIFY2(stream ? saveThroughStream(path, "later", &error)
                    : saveWholeFile(path, "later", &error),
             qPrintable(error));
    QCOMPARE(fileBytes(path), QByteArray("later"));
    struct stat info;
    QCOMPARE(::stat(name.constData(), &info), 0);
    // The mask drops the file type but keeps the set-id and sticky bits. Octal text makes a
    // failure readable: 2750 rather than 1512.
    QCOMPARE(QString::number(info.st_mode & 07777, 8), QString::number(mode, 8));
}

// Saves smaller than QSaveFile's 16 KiB buffer are the ones Qt's own commit
// reports as done on a full disk; larger ones fail in a write. A disk that
// fills in the middle of a write leaves Qt without the reason.
void TestSavesAndInputs::fullDiskKeepsEarlierFile_data()
{
    QTest::addColumn<bool>("stream");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("room"); // bytes the disk still takes
    QTest::newRow("whole bytes, small") << false << 100 << 0;
    QTest::newRow("whole bytes, large") << false << 100000 << 0;
    QTest::newRow("stream, small") << true << 100 << 0;
    // 16000 bytes stay under the 16384 of the buffer, so nothing reaches the disk until the flush;
    // 100000 bytes overrun it and fail earlier, in a write.
    QTest::newRow("stream, under the buffer") << true << 16000 << 0;
    QTest::newRow("stream, large") << true << 100000 << 0;
    QTest::newRow("whole bytes, full in the middle") << false << 100000 << 16384;
    QTest::newRow("stream, full in the middle") << true << 100000 << 16384;
    // The flush has 16000 bytes to write and room for 8192, so it stops part way.
    QTest::newRow("stream, full in the buffer's flush") << true << 16000 << 8192;
}

void TestSavesAndInputs::fullDiskKeepsEarlierFile()
{
    QFETCH(bool, stream);
    QFETCH(int, size);
    QFETCH(int, room);
    FullDisk disk;
    QString why;
    if (!disk.mounted(&why))
        QSKIP(qPrintable(why));
    const QString path = disk.filePath("model.xml");
    // Another letter and another length than any later content, so a mixed or cut file cannot pass
    // for the earlier one.
    const QByteArray earlier(5000, 'e');
    QString error;
    QVERIFY(saveWholeFile(path, earlier, &error));
    // The spare file holds back the room while fill() takes the rest, and removing it frees that
    // much again, so it must be written before fill() and removed after. With a room of 0 it is
    // empty and frees nothing.
    const QString spare = disk.filePath("spare");
    QVERIFY(saveWholeFile(spare, QByteArray(room, 's'), &error));
    QVERIFY(disk.fill());
    QVERIFY(QFile::remove(spare));
    const QByteArray later(size, 'l');
    QVERIFY(!(stream ? saveThroughStream(path, later, &error) : saveWholeFile(path, later, &error)));
    // The same reason is expected in all rows, including those where the disk fills in the middle
    // of a write.
    QCOMPARE(error, QStringLiteral("No space left on device"));
    QCOMPARE(fileBytes(path), earlier);
    disk.release();
    // Listed after release(), so that just the saved file should remain, with no temporary file
    // from the failed save.
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files), QStringList{"model.xml"});
}

// Renamed over a device or a FIFO, a save would put a plain file in the
// node's place (root may, even in /dev; a save follows a link). The nodes
// are the test's own, so that not even a failing save touches /dev.
void TestSavesAndInputs::onlyPlainFilesReplaced_data()
{
    QTest::addColumn<bool>("stream");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    for (bool stream : {false, true}) {
        const QByteArray how = stream ? "stream, " : "whole bytes, ";
        QTest::newRow(how + "a device") << stream << "null" << "not a plain file";
        QTest::newRow(how + "a link to a device") << stream << "null.txt" << "not a plain file";
        QTest::newRow(how + "a FIFO") << stream << "fifo.txt" << "not a plain file";
    }
    QTest::newRow("whole bytes, a folder") << false << "folder" << "Is a directory";
}

void TestSavesAndInputs::onlyPlainFilesReplaced()
{
    QFETCH(bool, stream);
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QByteArray null = QFile::encodeName(dir.filePath("null"));
    // All the nodes are made for each row, so without the right to make a device the FIFO and
    // folder rows are skipped as well.
    if (::mknod(null.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        QSKIP("cannot make a device node (needs root)");
    QVERIFY(QFile::link(dir.filePath("null"), dir.filePath("null.txt")));
    QVERIFY(::mkfifo(QFile::encodeName(dir.filePath("fifo.txt")).constData(), 0600) == 0);
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    const QString path = dir.filePath(name);
    QString error;
    QVERIFY(!(stream ? saveThroughStream(path, "later", &error)
                     : saveWholeFile(path, "later", &error)));
    QCOMPARE(error, reason);
    // Whichever name the row saved to, all three nodes must still be what they were. The link is
    // checked with lstat, since stat would follow it and report the device.
    struct stat info;
    QVERIFY(::stat(null.constData(), &info) == 0 && S_ISCHR(info.st_mode));
    QVERIFY(::lstat(QFile::encodeName(dir.filePath("null.txt")).constData(), &info) == 0 &&
            S_ISLNK(info.st_mode));
    QVERIFY(::stat(QFile::encodeName(dir.filePath("fifo.txt")).constData(), &info) == 0 &&
            S_ISFIFO(info.st_mode));
    // System makes the listing include devices and FIFOs, and Hidden would show a temporary file
    // with a dotted name. The three are null, null.txt and fifo.txt; the folder is not counted, as
    // the filter leaves out directories.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden).size(), 3);
}

void TestSavesAndInputs::refusedInputs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("reason");
    // Names and reasons come from the same support header as makeUnreadableInputs(), which has to
    // create an entry for each name listed here.
    for (const auto &input : unreadableInputs())
        QTest::newRow(input.first.toUtf8().constData()) << input.first << input.second;
}

void TestSavesAndInputs::refusedInputs()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, reason);
    QTemporaryDir dir;
    QVERIFY(makeUnreadableInputs(dir.path()));
    // Starts out filled, to show that a refused read empties the caller's buffer instead of
    // leaving old bytes in it.
    QByteArray contents("stale");
    QString error;
    QVERIFY(!readBoundedFile(dir.filePath(name), maxTextInputBytes, &contents, &error));
    QCOMPARE(error, QString::fromLatin1(reason));
    QVERIFY(contents.isEmpty());
}

void TestSavesAndInputs::boundedRead()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("header.dat");
    QString error;
    QVERIFY(saveWholeFile(path, QByteArray(4096, 'h'), &error));
    QByteArray contents;
    // The limit is inclusive: a file of 4096 bytes is read whole at 4096 and refused at 4095, not
    // cut short.
    QVERIFY(readBoundedFile(path, 4096, &contents, &error));
    QCOMPARE(contents.size(), 4096);
    QVERIFY(!readBoundedFile(path, 4095, &contents, &error));
    QCOMPARE(error, QStringLiteral("larger than 4095 bytes"));
    QVERIFY(!readBoundedFile(dir.filePath("missing"), 4096, &contents, &error));
    QCOMPARE(error, QStringLiteral("No such file or directory"));
    QVERIFY(!readBoundedFile(dir.path(), 4096, &contents, &error));
    QCOMPARE(error, QStringLiteral("Is a directory"));
}

QTEST_GUILESS_MAIN(TestSavesAndInputs)
#include "tst_savesandinputs.moc"
