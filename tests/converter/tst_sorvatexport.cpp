#include "converter/consoletext.h"
#include "converter/manager_sorvat.h"
#include "tests/support/archivefolder.h"
#include "tests/support/fulldisk.h"
#include "tests/support/limitedprocess.h"
#include "tests/support/stdcapture.h"
#include "tests/support/textinputs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

#include <sys/stat.h>

using namespace ArchiveFolder;

// The export into the other control station's daily archive files, byte for
// byte against the independent writer of archivegen.py: moments, days, full
// files, days that come back, an earlier run's files, and each way it fails.
// The working directory holds the template "header.dat".
class TestSorvatExport : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void matchesIndependentWriter_data();
    void matchesIndependentWriter();
    void recordLayout_data();
    void recordLayout();
    void templateFile_data();
    void templateFile();
    void frameTable_data();
    void frameTable();
    void unreadableArchiveFile();
    void stopBetweenSamples();
    void writeFailure();
    void secondRunKeepsRights_data();
    void secondRunKeepsRights();
    void failedRunKeepsEarlierFiles_data();
    void failedRunKeepsEarlierFiles();
    void console_data();
    void console();
};

namespace {

const quint32 cadrFC03 = 0x0103FC03; // parameter 0, not exported
const quint32 cadrFC0B = 0x0103FC0B; // parameters 3 and 4: words 20 and 21
const quint32 cadrFC13 = 0x0103FC13; // parameters 7 and 8: words 19 and 16
const QDate june15(2020, 6, 15);
const QDate june16(2020, 6, 16);
const QDate june17(2020, 6, 17);
const char templateName[] = "header.dat";

// Longer than the header, in a pattern no record makes, so that the files
// show what the records overwrote and what they left.
QByteArray templateBytes(int size = 2700)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + 3) & 0xff);
    return bytes;
}

QByteArray at(quint32 cadr, const QDate &day, const QTime &time, quint32 data)
{
    return frame(cadr, packTime(day.year(), day.month(), day.day(), time.hour(), time.minute(),
                                time.second()),
                 data);
}

// count moments, one second apart, each with one vibration value: one
// record each.
QByteArray vibrations(const QDate &day, const QTime &from, int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += at(cadrFC0B, day, from.addSecs(i), quint32(0x00010000 + i));
    return bytes;
}

bool writeArchive(const QString &folder, const QByteArrayList &files)
{
    for (int i = 0; i < files.size(); ++i)
        if (!writeFile(QStringLiteral("%1/%2.arc").arg(folder).arg(i, 4, 16, QLatin1Char('0')),
                       files[i]))
            return false;
    return true;
}

QByteArray earlierRun(const QString &name)
{
    return QByteArray("written by an earlier run: ") + name.toLatin1() + QByteArray(70000, 'x');
}

QMap<QString, QByteArray> dailyFiles(const QString &folder)
{
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({"*.sva"}, QDir::Files)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            files.insert(name, file.readAll());
    }
    return files;
}

// Every entry of the folder, hidden ones too: what a run kept aside must not
// stay behind.
QStringList allEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

QMap<QString, QByteArray> expectedFiles(const QString &folder)
{
    QString error;
    const auto files = expectedDailyFiles(folder, QDir::current().filePath(templateName), &error);
    if (!error.isEmpty())
        qWarning("%s", qPrintable(error));
    return files;
}

struct Export
{
    bool ok = false;
    QStringList log;
    QByteArray out; // standard output
};

// One export in the test's thread; onLog sees every log line as it comes.
Export exportFolder(const QString &folder,
                    const std::function<void(const QString &)> &onLog = {})
{
    Export result;
    manager_sorvat manager;
    QObject::connect(&manager, &manager_sorvat::log, [&](const QString &text) {
        result.log << text;
        if (onLog)
            onLog(text);
    });
    QObject::connect(&manager, &manager_sorvat::console, &printConsoleText);
    StdCapture capture;
    result.ok = manager.process(folder);
    capture.finish();
    result.out = capture.out();
    return result;
}

// Compares file by file, so that a failure names the file.
void compareFiles(const QMap<QString, QByteArray> &actual, const QMap<QString, QByteArray> &expected)
{
    QCOMPARE(actual.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QVERIFY2(actual.value(it.key()) == it.value(), qPrintable(it.key()));
}

} // namespace

// Every test starts with the template in place and no frame table of its
// own in the working directory.
void TestSorvatExport::init()
{
    QFile::remove(templateName);
    QDir().rmdir(templateName);
    QVERIFY(writeFile(templateName, templateBytes()));
}

void TestSorvatExport::cleanup()
{
    QFile::remove("cadres.xml");
}

void TestSorvatExport::matchesIndependentWriter_data()
{
    QTest::addColumn<QByteArrayList>("archive");
    QTest::addColumn<QStringList>("generator"); // archivegen.py generate, in place of archive
    QTest::addColumn<QStringList>("before");    // daily files of an earlier run
    QTest::addColumn<QStringList>("kept");      // those of them that stay as they were
    QTest::addColumn<QStringList>("names");     // files that must be among the new ones

    const QTime ten(10, 0, 0);
    QTest::newRow("one moment, then a later one")
        << QByteArrayList{at(cadrFC13, june15, QTime(12, 0, 0), 0x12340000) +
                          at(cadrFC0B, june15, QTime(12, 0, 0), 0x0000abcd) +
                          at(cadrFC03, june15, QTime(12, 0, 1), 7)}
        << QStringList() << QStringList() << QStringList() << QStringList{"15.06.20.sva"};
    QTest::newRow("only a parameter the station has no input for")
        << QByteArrayList{at(cadrFC03, june15, ten, 1) + at(cadrFC03, june15, ten.addSecs(1), 2)}
        << QStringList() << QStringList() << QStringList() << QStringList{"15.06.20.sva"};
    QTest::newRow("midnight")
        << QByteArrayList{vibrations(june15, QTime(23, 59, 58), 2) + vibrations(june16, QTime(0, 0), 2)}
        << QStringList() << QStringList() << QStringList()
        << QStringList{"15.06.20.sva", "16.06.20.sva"};
    QTest::newRow("1094 records fill one file")
        << QByteArrayList{vibrations(june15, ten, 1094)} << QStringList() << QStringList()
        << QStringList() << QStringList{"15.06.20.sva"};
    QTest::newRow("the 1095th record goes on in _1")
        << QByteArrayList{vibrations(june15, ten, 1095)} << QStringList() << QStringList()
        << QStringList() << QStringList{"15.06.20.sva", "15.06.20_1.sva"};
    QTest::newRow("a day that comes back")
        << QByteArrayList{vibrations(june15, ten, 3) + vibrations(june16, ten, 2),
                          vibrations(june15, QTime(11, 0), 3)}
        << QStringList() << QStringList() << QStringList()
        << QStringList{"15.06.20.sva", "16.06.20.sva"};
    QTest::newRow("a full day that comes back")
        << QByteArrayList{vibrations(june15, ten, 1094) + vibrations(june16, ten, 2),
                          vibrations(june15, QTime(20, 0), 3)}
        << QStringList() << QStringList() << QStringList()
        << QStringList{"15.06.20.sva", "15.06.20_1.sva", "16.06.20.sva"};
    QTest::newRow("an earlier run's files")
        << QByteArrayList{vibrations(june15, ten, 5)} << QStringList()
        << QStringList{"15.06.20.sva",    "15.06.20_1.sva", "15.06.20_2.sva", "15.06.20_12.sva",
                       "15.06.20_01.sva", "15.06.20_x.sva", "16.06.20_1.sva"}
        << QStringList{"15.06.20_01.sva", "15.06.20_x.sva", "16.06.20_1.sva"}
        << QStringList{"15.06.20.sva"};
    QTest::newRow("generated, with faults and an hour the zone skips")
        << QByteArrayList()
        << QStringList{"--frames", "30000", "--inject", "stray,badtime,unknown,truncated,other,dstgap"}
        << QStringList() << QStringList()
        << QStringList{"01.01.10.sva", "01.01.10_2.sva", "02.01.10_1.sva", "28.03.10.sva"};
    QTest::newRow("generated, two weeks")
        << QByteArrayList() << QStringList{"--frames", "60000", "--files", "4", "--step", "40"}
        << QStringList() << QStringList() << QStringList{"01.01.10.sva", "25.01.10.sva"};
}

void TestSorvatExport::matchesIndependentWriter()
{
    QFETCH(QByteArrayList, archive);
    QFETCH(QStringList, generator);
    QFETCH(QStringList, before);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, names);

    QTemporaryDir dir;
    if (generator.isEmpty()) {
        QVERIFY(writeArchive(dir.path(), archive));
    } else {
        QString error;
        QVERIFY2(generate(QStringList{"generate", dir.path()} + generator, &error),
                 qPrintable(error));
    }
    QMap<QString, QByteArray> expected = expectedFiles(dir.path());
    QVERIFY(!expected.isEmpty());
    for (const QString &name : before)
        QVERIFY(writeFile(dir.filePath(name), earlierRun(name)));
    for (const QString &name : kept)
        expected.insert(name, earlierRun(name));

    const Export result = exportFolder(dir.path());
    QVERIFY2(result.ok, qPrintable(result.log.join('\n')));
    const QMap<QString, QByteArray> actual = dailyFiles(dir.path());
    for (const QString &name : names)
        QVERIFY2(actual.contains(name), qPrintable(name));
    compareFiles(actual, expected);
}

// Single records spelled out: the moment of their samples (not that of a
// sample after them) as the device wrote it, the inputs in their words high
// byte first, zeros elsewhere, over the template from byte 2504 on.
void TestSorvatExport::recordLayout_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("record");
    QTest::newRow("two inputs of one moment")
        << at(cadrFC13, june15, QTime(12, 0, 0), 0x12340000) +
               at(cadrFC0B, june15, QTime(12, 0, 0), 0x0000abcd) +
               at(cadrFC03, june15, QTime(12, 0, 1), 7)
        << "15.06.20.sva"
        << QByteArray::fromHex("0f06140c0000") + QByteArray(26, 0) +
               QByteArray::fromHex("1234000000000000abcd00000000") + QByteArray(10, 0);
    // 02:30 does not exist in the zone that day: the record keeps it.
    QTest::newRow("an hour the zone skips")
        << at(cadrFC0B, QDate(2010, 3, 28), QTime(2, 30, 0), 0x00001234) << "28.03.10.sva"
        << QByteArray::fromHex("1c030a021e00") + QByteArray(26, 0) +
               QByteArray::fromHex("0000000000000000123400000000") + QByteArray(10, 0);
}

void TestSorvatExport::recordLayout()
{
    QFETCH(QByteArray, archive);
    QFETCH(QString, name);
    QFETCH(QByteArray, record);
    QTemporaryDir dir;
    QVERIFY(writeArchive(dir.path(), {archive}));
    const Export result = exportFolder(dir.path());
    QVERIFY(result.ok);
    QCOMPARE(record.size(), 56);
    const QByteArray file = templateBytes().left(2504) + record + templateBytes().mid(2504 + 56);
    QCOMPARE(dailyFiles(dir.path()), (QMap<QString, QByteArray>{{name, file}}));
    QCOMPARE(result.log, QStringList({"Обработка файла: 0000.arc", "Генерация файла: " + name}));
}

namespace {

enum TemplateNode { Missing = -1, Folder = -2, Fifo = -3, LinkToZero = -4 };

} // namespace

// Only a plain file of 2504 bytes to 64 KiB is a template; anything else is
// refused with the reason before a byte is read (a FIFO would hold the
// export for ever, /dev/zero flood it).
void TestSorvatExport::templateFile_data()
{
    QTest::addColumn<int>("size"); // or a TemplateNode
    QTest::addColumn<QString>("reason"); // empty: accepted
    QTest::newRow("missing") << int(Missing) << "No such file or directory";
    QTest::newRow("a folder of that name") << int(Folder) << "Is a directory";
    QTest::newRow("a FIFO") << int(Fifo) << "not a plain file";
    QTest::newRow("a link to /dev/zero") << int(LinkToZero) << "not a plain file";
    QTest::newRow("shorter than the header") << 2503 << "shorter than its header of 2504 bytes";
    QTest::newRow("just the header") << 2504 << "";
    QTest::newRow("64 KiB") << 65536 << "";
    QTest::newRow("larger than 64 KiB") << 65537 << "larger than 64 KiB";
}

void TestSorvatExport::templateFile()
{
    QFETCH(int, size);
    QFETCH(QString, reason);
    QFile::remove(templateName);
    if (size == Folder)
        QVERIFY(QDir().mkdir(templateName));
    else if (size == Fifo)
        QVERIFY(mkfifo(templateName, 0600) == 0);
    else if (size == LinkToZero)
        QVERIFY(QFile::link("/dev/zero", templateName));
    else if (size >= 0)
        QVERIFY(writeFile(templateName, templateBytes(size)));

    QTemporaryDir dir;
    QVERIFY(writeArchive(dir.path(), {vibrations(june15, QTime(10, 0), 3)}));
    const QMap<QString, QByteArray> before{{"15.06.20.sva", earlierRun("15.06.20.sva")}};
    QVERIFY(writeFile(dir.filePath("15.06.20.sva"), before.first()));

    // An export that waits on the FIFO fails instead of holding the test.
    std::unique_ptr<LateFifoWriter> writer(size == Fifo ? new LateFifoWriter(templateName) : nullptr);
    const Export result = exportFolder(dir.path());
    QCOMPARE(result.ok, reason.isEmpty());
    if (reason.isEmpty()) {
        QCOMPARE(dailyFiles(dir.path()).value("15.06.20.sva").size(), qMax(size, 2504 + 3 * 56));
        return;
    }
    // Nothing is written, and the earlier file stays. The message names
    // the folder where the template was looked for.
    QCOMPARE(dailyFiles(dir.path()), before);
    const QString where = QDir::currentPath();
    QVERIFY2(result.out.endsWith("unable to open template file header.dat in " + where.toUtf8() +
                                 ": " + reason.toUtf8()),
             result.out.constData());
    QCOMPARE(result.log.mid(1), QStringList({"Генерация файла: 15.06.20.sva",
                                             "Неудаётся открыть файл шаблона header.dat в папке " +
                                                 where + ": " + reason}));
}

void TestSorvatExport::frameTable_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QString>("warning");
    QTest::newRow("no parameters")
        << QByteArray("<history><cadres><cadr id=\"0103FC0B\"/></cadres><parameters/></history>")
        << "[!!]Описание кадров не загружено, кадры не расшифрованы";
    // Parameter 3 is exported; the third data byte names a parameter the
    // table does not have.
    QTest::newRow("a data byte that cannot be placed")
        << QByteArray("<history><cadres><cadr id=\"0103FC0B\">"
                      "<data_byte data_byte_number=\"0\" parameter=\"3\" parameter_byte=\"0\"/>"
                      "<data_byte data_byte_number=\"1\" parameter=\"3\" parameter_byte=\"1\"/>"
                      "<data_byte data_byte_number=\"2\" parameter=\"9\" parameter_byte=\"0\"/>"
                      "</cadr></cadres><parameters>"
                      "<parameter length=\"2\" mul=\"1\">a</parameter>"
                      "<parameter length=\"2\" mul=\"1\">b</parameter>"
                      "<parameter length=\"2\" mul=\"1\">c</parameter>"
                      "<parameter length=\"2\" mul=\"1\">d</parameter>"
                      "</parameters></history>")
        << "[!!]Кадр 103fc0b: байт данных 2 не может быть размещён (параметр 9, байт 0), пропущен";
}

// A frame table that does not load, or not whole, makes the export end with
// errors, and writes no file: the files would miss what the table could not
// decode.
void TestSorvatExport::frameTable()
{
    QFETCH(QByteArray, table);
    QFETCH(QString, warning);
    QVERIFY(writeFile("cadres.xml", table));
    QTemporaryDir dir;
    QVERIFY(writeArchive(dir.path(), {vibrations(june15, QTime(10, 0), 3)}));
    const Export result = exportFolder(dir.path());
    QVERIFY(!result.ok);
    QVERIFY2(result.log.contains(warning), qPrintable(result.log.join('\n')));
    QCOMPARE(allEntries(dir.path()), QStringList{"0000.arc"});
}

// A file that does not open ends the export with errors; the days would miss
// its frames, so none is written.
void TestSorvatExport::unreadableArchiveFile()
{
    QTemporaryDir dir;
    QVERIFY(writeArchive(dir.path(), {vibrations(june15, QTime(10, 0), 3),
                                      vibrations(june15, QTime(11, 0), 3),
                                      vibrations(june16, QTime(10, 0), 3)}));
    const QString second = dir.filePath("0001.arc");
    // Gone between the listing of the folder and its turn.
    const Export result = exportFolder(dir.path(), [second](const QString &text) {
        if (text == "Обработка файла: 0001.arc")
            QFile::remove(second);
    });
    QVERIFY(!result.ok);
    QVERIFY2(result.log.contains("[!!]Не удаётся открыть файл\r\n " + second),
             qPrintable(result.log.join('\n')));
    QCOMPARE(allEntries(dir.path()), QStringList({"0000.arc", "0002.arc"}));
}

// Asked to stop, the export ends before the next sample and leaves the
// folder as it was: the earlier file of a day it had written stays.
void TestSorvatExport::stopBetweenSamples()
{
    QTemporaryDir dir;
    QVERIFY(writeArchive(dir.path(), {vibrations(june15, QTime(10, 0), 300),
                                      vibrations(june16, QTime(11, 0), 300)}));
    const QByteArray earlier = earlierRun("15.06.20.sva");
    QVERIFY(writeFile(dir.filePath("15.06.20.sva"), earlier));

    bool ok = true;
    QThread *thread = QThread::create([&ok, &dir] {
        manager_sorvat manager;
        QObject::connect(&manager, &manager_sorvat::log, [](const QString &text) {
            if (text == "Обработка файла: 0001.arc")
                QThread::currentThread()->requestInterruption();
        });
        ok = manager.process(dir.path());
    });
    thread->start();
    QVERIFY(thread->wait(60000));
    delete thread;
    QVERIFY(!ok);
    QCOMPARE(dailyFiles(dir.path()), (QMap<QString, QByteArray>{{"15.06.20.sva", earlier}}));
    QCOMPARE(allEntries(dir.path()), QStringList({"0000.arc", "0001.arc", "15.06.20.sva"}));
}

// A file that cannot grow (a size limit) ends the export with errors, and
// the console line says which file and why; no day is written, not even
// those before it, and no later day is begun.
void TestSorvatExport::writeFailure()
{
    QTemporaryDir dir;
    QVERIFY(writeArchive(dir.path(), {vibrations(june15, QTime(10, 0), 50) +
                                      vibrations(june16, QTime(10, 0), 200) +
                                      vibrations(june17, QTime(10, 0), 10)}));
    const int limit = 8192; // inside the 102nd record of the second day

    LimitedProcess process;
    process.fileSizeLimit = limit;
    process.start(SORVATEXPORT, {dir.path()});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QByteArray out = process.readAllStandardOutput();
    QVERIFY2(out.endsWith("unable to write target file " + QFile::encodeName(dir.path()) +
                          "/16.06.20.sva: File too large"),
             out.constData());
    QVERIFY2(!out.contains("17.06.20.sva"), out.constData());
    QCOMPARE(allEntries(dir.path()), QStringList{"0000.arc"});
}

// A day written again keeps the access rights its file had, bit for bit:
// a file made read-only stays read-only, also when root runs the export.
void TestSorvatExport::secondRunKeepsRights_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("read only") << 0444;
    QTest::newRow("owner and group") << 0640;
}

void TestSorvatExport::secondRunKeepsRights()
{
    QFETCH(int, mode);
    QTemporaryDir dir;
    QVERIFY(writeArchive(dir.path(), {vibrations(june15, QTime(10, 0), 3)}));
    QVERIFY(exportFolder(dir.path()).ok);
    const QByteArray day = QFile::encodeName(dir.filePath("15.06.20.sva"));
    QCOMPARE(::chmod(day.constData(), mode_t(mode)), 0);
    // More of the day since: the second run's file is a new one.
    QVERIFY(writeArchive(dir.path(), {vibrations(june15, QTime(10, 0), 3),
                                      vibrations(june15, QTime(11, 0), 3)}));
    const Export again = exportFolder(dir.path());
    QVERIFY2(again.ok, qPrintable(again.log.join('\n')));
    compareFiles(dailyFiles(dir.path()), expectedFiles(dir.path()));
    struct stat info;
    QCOMPARE(::stat(day.constData(), &info), 0);
    QCOMPARE(QString::number(info.st_mode & 07777, 8), QString::number(mode, 8));
}

namespace {

enum RunFailure {
    LaterDayIsFolder,    // when the run comes to it
    FolderAtTheEnd,      // at a name already written, once every day is
    DiskFull,            // from the start
    DiskFullOnSecondDay, // once the first day is written
    DiskFullWhenDayComesBack
};

} // namespace

// No earlier file is replaced until the run has written every day whole: a
// run that fails leaves every earlier file byte for byte, a day it had left
// and would have come back to included (the device clock set back over
// midnight), the continuations of an earlier run too (they go only at the
// end of a run that ends well), and nothing of its own beside them.
void TestSorvatExport::failedRunKeepsEarlierFiles_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("reason"); // of the console's last line
    QTest::newRow("a later day's name is a folder")
        << int(LaterDayIsFolder) << "open target file FOLDER/17.06.20.sva: Is a directory";
    QTest::newRow("a folder put at a name during the run")
        << int(FolderAtTheEnd) << "write target file FOLDER/17.06.20.sva: Is a directory";
    QTest::newRow("a full disk")
        << int(DiskFull) << "write target file FOLDER/15.06.20.sva: No space left on device";
    QTest::newRow("the disk fills on the second day")
        << int(DiskFullOnSecondDay)
        << "write target file FOLDER/16.06.20.sva: No space left on device";
    QTest::newRow("the disk fills when a day comes back")
        << int(DiskFullWhenDayComesBack)
        << "write target file FOLDER/15.06.20.sva: No space left on device";
}

void TestSorvatExport::failedRunKeepsEarlierFiles()
{
    QFETCH(int, failure);
    QFETCH(QString, reason);
    FullDisk disk;
    QTemporaryDir temporary;
    QString folder = temporary.path();
    if (failure >= DiskFull) {
        QString why;
        if (!disk.mounted(&why))
            QSKIP(qPrintable(why));
        folder = disk.path();
    }
    // The first day is left for two others and comes back at the end.
    QVERIFY(writeArchive(
        folder, {vibrations(june15, QTime(10, 0), 101) + vibrations(june16, QTime(10, 0), 300) +
                 vibrations(june17, QTime(10, 0), 3) + vibrations(june15, QTime(11, 0), 3)}));
    QMap<QString, QByteArray> earlier;
    for (const QString &name : QStringList{"15.06.20.sva", "15.06.20_1.sva", "16.06.20.sva"}) {
        earlier.insert(name, earlierRun(name).left(14432));
        QVERIFY(writeFile(QDir(folder).filePath(name), earlier[name]));
    }
    if (failure == DiskFull)
        QVERIFY(disk.fill());
    if (failure == LaterDayIsFolder)
        QVERIFY(QDir(folder).mkdir("17.06.20.sva"));

    int visits = 0;
    const Export result = exportFolder(folder, [&](const QString &text) {
        if (text == "Генерация файла: 16.06.20.sva" && failure == DiskFullOnSecondDay)
            QVERIFY(disk.fill());
        if (text == "Генерация файла: 15.06.20.sva" && ++visits == 2) {
            if (failure == DiskFullWhenDayComesBack)
                QVERIFY(disk.fill());
            if (failure == FolderAtTheEnd)
                QVERIFY(QDir(folder).mkdir("17.06.20.sva"));
        }
    });
    QVERIFY(!result.ok);
    disk.release();
    compareFiles(dailyFiles(folder), earlier);
    QStringList entries = QStringList{"0000.arc"} + earlier.keys();
    if (failure == LaterDayIsFolder || failure == FolderAtTheEnd)
        entries << "17.06.20.sva";
    entries.sort();
    QCOMPARE(allEntries(folder), entries);
    const QByteArray line = "unable to " + reason.replace("FOLDER", folder).toUtf8();
    QVERIFY2(result.out.endsWith(line), result.out.constData());
}

void TestSorvatExport::console_data()
{
    QTest::addColumn<QString>("argument"); // DIR: the archive folder; null: none
    QTest::addColumn<bool>("withArchive");
    QTest::addColumn<bool>("withTemplate");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("outputEnd"); // of standard output
    QTest::addColumn<QByteArray>("error");     // standard error
    const QByteArray noFolder("No patch to history folder");
    QTest::newRow("no folder") << QString() << true << true << 0 << noFolder << QByteArray();
    // Not the working directory, nor the root.
    QTest::newRow("an empty folder name") << "" << true << true << 0 << noFolder << QByteArray();
    QTest::newRow("a folder") << "DIR" << true << true << 0 << QByteArray("No more cadres\r\n")
                              << QByteArray();
    QTest::newRow("no template")
        << "DIR" << true << false << 1
        << QByteArray(
               "unable to open template file header.dat in WORKDIR: No such file or directory")
        << QByteArray();
    QTest::newRow("no archive files")
        << "DIR" << false << true << 1 << QByteArray() << QByteArray("No archive files in ");
}

void TestSorvatExport::console()
{
    QFETCH(QString, argument);
    QFETCH(bool, withArchive);
    QFETCH(bool, withTemplate);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, outputEnd);
    QFETCH(QByteArray, error);
    QTemporaryDir dir;
    QTemporaryDir emptyWorkingDirectory;
    if (withArchive)
        QVERIFY(writeArchive(dir.path(), {vibrations(june15, QTime(10, 0), 3)}));

    QProcess process;
    process.setWorkingDirectory(withTemplate ? QDir::currentPath() : emptyWorkingDirectory.path());
    const bool giveFolder = argument == "DIR";
    process.start(SORVATEXPORT, argument.isNull()
                                    ? QStringList()
                                    : QStringList{argument.replace("DIR", dir.path())});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    const QByteArray out = process.readAllStandardOutput();
    outputEnd.replace("WORKDIR", QFile::encodeName(emptyWorkingDirectory.path()));
    QVERIFY2(out.endsWith(outputEnd), out.constData());
    const QByteArray err = process.readAllStandardError();
    QVERIFY2(error.isEmpty() ? err.isEmpty() : err.startsWith(error), err.constData());
    if (giveFolder && exitCode == 0)
        compareFiles(dailyFiles(dir.path()), expectedFiles(dir.path()));
    else
        QCOMPARE(allEntries(dir.path()), withArchive ? QStringList{"0000.arc"} : QStringList());
}

QTEST_GUILESS_MAIN(TestSorvatExport)
#include "tst_sorvatexport.moc"
