/*
 * Runs the download against a simulated device and checks what can be seen from outside: the
 * frames on the line, the files in HISTORY, and the exit code with its messages. Two tests leave
 * that device unused and drive BlockingCOM over a pseudo-terminal instead. A test first shapes the
 * device with files, faults or a folder name, then calls run, and only afterwards reads the
 * requests and the local files. A run that leaves something out exits with 1, though it may still
 * have copied the files around it.
 */
#include "scriptrunner/historyreader.h"
#include "tests/scriptrunner/historyfixture.h"
#include "tests/support/stdcapture.h"

#include <QtTest>

#include <sys/stat.h>

// QObject has to stay the first base, as moc requires; the fixture comes second.
class TestHistoryReader : public QObject, public HistoryFixture
{
    Q_OBJECT
private slots:
    // Qt calls this before each test function and before each row of a data-driven one, so no
    // local copy or logged request carries over.
    void init() { QVERIFY(setUp()); }
    void cleanup() { tearDown(); }
    void requestFrames();
    void portTimeouts_data();
    void portTimeouts();
    void openArgsJoinsWords();
    void copiesFiles();
    void copyAgainKeepsRights_data();
    void copyAgainKeepsRights();
    void transientFault_data();
    void transientFault();
    void persistentFaultLeavesIncompleteFile();
    void silentDevice();
    void unsafeNames_data();
    void unsafeNames();
    void portDoesNotOpen();
    void localNameTakenTwice();
    void folderOption_data();
    void folderOption();
    void missingLocalFolder();
    void pathLengthLimit_data();
    void pathLengthLimit();
    void linkInLocalFolder();
};

// The third byte of an open request counts the path and two more bytes: "/history/" has 9
// characters, so 9 + 2 = 0x0b. withCrc adds the last two bytes of the frame.
void TestHistoryReader::requestFrames()
{
    QCOMPARE(ModbusLine::withCrc(HistoryReader::openRequest("/history/")),
             std::vector<uint8_t>({0x0f, 0x14, 0x0b, 0x01, 0x2f, 0x68, 0x69, 0x73, 0x74, 0x6f, 0x72,
                                   0x79, 0x2f, 0x00, 0x07, 0x0c}));
    QCOMPARE(ModbusLine::withCrc(HistoryReader::readRequest(0, 10)),
             std::vector<uint8_t>(
                 {0x0f, 0x14, 0x07, 0x06, 0x00, 0x20, 0x00, 0x00, 0x00, 0x0a, 0x99, 0x11}));
    // Only the bare request is compared here, without a CRC. Its count is 7 plus the 3 data bytes,
    // 0x0a, and the offset 0x0102 shows that the high byte goes first.
    QCOMPARE(HistoryReader::writeRequest(0x0102, 3, {0xaa, 0xbb, 0xcc}),
             std::vector<uint8_t>(
                 {0x0f, 0x14, 0x0a, 0x07, 0x00, 0x20, 0x01, 0x02, 0x00, 0x03, 0xaa, 0xbb, 0xcc}));

    // And so they go out on the line.
    addFiles();
    const Result r = run(portArgs());
    QCOMPARE(r.exitCode, 0);
    const QList<QByteArray> requests = m_device->requests();
    QVERIFY(requests.size() > 3);
    QCOMPARE(requests[0], QByteArray::fromHex("0f140b012f686973746f72792f00070c"));
    QCOMPARE(requests[1], QByteArray::fromHex("0f14070600200000000a9911"));
    // The two CRC bytes are taken from the request itself, so this checks only what precedes them:
    // a path of 17 characters gives the count 17 + 2 = 0x13.
    QCOMPARE(requests[2], QByteArray::fromHex("0f1413012f686973746f72792f413030303030303100")
                              .append(requests[2].right(2)));
}

void TestHistoryReader::portTimeouts_data()
{
    // One perByte value is expected both for the gap between bytes and for the per-byte part of
    // the total time. At 57600 and above it is 0, which leaves the constant 500 alone.
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("perByte");
    QTest::newRow("9600") << 9600 << 4;
    QTest::newRow("19200") << 19200 << 2;
    QTest::newRow("57600") << 57600 << 0;
    QTest::newRow("115200") << 115200 << 0;
}

void TestHistoryReader::portTimeouts()
{
    QFETCH(int, baud);
    PtyPair pty;
    BlockingCOM port(false);
    const QByteArray options =
        "-p " + pty.slavePath().toLocal8Bit() + " -b " + QByteArray::number(baud);
    QCOMPARE(port.open(options.constData()), 1);
    QTEST(int(port.timeouts().readIntervalTimeout), "perByte");
    QTEST(int(port.timeouts().readTotalTimeoutMultiplier), "perByte");
    QCOMPARE(int(port.timeouts().readTotalTimeoutConstant), 500);
    QCOMPARE(int(port.timeouts().writeTotalTimeoutConstant), 0);

    // A short answer: the read returns what came, once the line is quiet.
    pty.writeMaster("xy");
    // The buffer has room for 16 bytes and only 2 come, so the read cannot end by filling it.
    char buf[16];
    QCOMPARE(port.read(buf, sizeof buf), 2);
    QCOMPARE(QByteArray(buf, 2), QByteArray("xy"));
    QCOMPARE(port.write("abc", 3), 3);
    QCOMPARE(pty.readMaster(3, 1000), QByteArray("abc"));
}

void TestHistoryReader::openArgsJoinsWords()
{
    // The port options stand among words that are not the port's: the utility name, a folder
    // option, an empty word and -ld. None of them may disturb the speed or the port name, or cause
    // a message.
    PtyPair pty;
    QByteArray words[] = {"DAviduv", "-d",    "/x/", "", "-p", pty.slavePath().toLocal8Bit(),
                          "-b",      "19200", "-ld"};
    // The array has no closing null pointer; openArgs has to go by the count it is given.
    char *argv[9];
    for (int i = 0; i < 9; ++i)
        argv[i] = words[i].data();
    BlockingCOM port(false);
    StdCapture capture;
    QCOMPARE(port.openArgs(argv, 9), 1);
    capture.finish();
    QCOMPARE(capture.out() + capture.err(), QByteArray());
    QCOMPARE(port.settings.baudRate, 19200L);
    QCOMPARE(QString::fromStdString(port.settings.portName), pty.slavePath());
}

void TestHistoryReader::copiesFiles()
{
    addFiles();
    const Result r = run(portArgs());
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.exitCode, 0);
    const QStringList local = QDir("HISTORY").entryList(QDir::Files, QDir::Name);
    // LONGNAME10 is cut to its first 8 characters, and the file without bytes is still created.
    QCOMPARE(local, QStringList({"A0000001", "B0000002", "EMPTY", "LONGNAME"}));
    for (auto it = deviceFiles().cbegin(); it != deviceFiles().cend(); ++it) {
        QFile f("HISTORY/" + QString::fromLatin1(it.key().left(8)));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), it.value());
    }
    // addFiles goes through the map in key order, so A0000001 is the first file to be opened.
    QVERIFY(r.out.startsWith("Opening: /history/\r\nOpening: /history/A0000001\r\n"
                             "FILE FOR WRITING: ./HISTORY/A0000001\r\nReading\r\n"));
    QVERIFY(r.out.contains("Opening: /history/LONGNAME10\r\n"
                           "FILE FOR WRITING: ./HISTORY/LONGNAME\r\n"));
}

void TestHistoryReader::copyAgainKeepsRights_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("read only") << 0444;
    QTest::newRow("owner and group") << 0640;
}

// A copy downloaded again keeps the access rights its earlier copy had.
void TestHistoryReader::copyAgainKeepsRights()
{
    QFETCH(int, mode);
    m_device->addFile("A0000001", deviceFiles().value("A0000001"));
    QCOMPARE(run(portArgs()).exitCode, 0);
    // Rights change between the two runs. With 0444 the owner may not write to the copy, and the
    // second download must succeed all the same.
    QCOMPARE(::chmod("HISTORY/A0000001", mode_t(mode)), 0);
    const Result again = run(portArgs());
    QCOMPARE(again.err, QByteArray());
    QCOMPARE(again.exitCode, 0);
    QFile f("HISTORY/A0000001");
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), deviceFiles().value("A0000001"));
    struct stat info;
    QCOMPARE(::stat("HISTORY/A0000001", &info), 0);
    // The mask drops the file type bits, and octal text lets a failed comparison be read as access
    // rights.
    QCOMPARE(QString::number(info.st_mode & 07777, 8), QString::number(mode, 8));
}

void TestHistoryReader::transientFault_data()
{
    // A0000001 has 30 bytes and is read 10 at a time: offsets 0, 10 and 20 hit its records, and 30
    // hits the answer that tells the end. OpenRequest takes the place of an offset to hit the open
    // instead.
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("out");
    QTest::newRow("silence") << int(HistoryDevice::Silence) << 10 << QByteArray();
    QTest::newRow("bad CRC") << int(HistoryDevice::BadCrc) << 0 << QByteArray();
    QTest::newRow("exception") << int(HistoryDevice::Exception) << 20
                               << QByteArray("Device ERROR\r\n");
    QTest::newRow("oversized count") << int(HistoryDevice::OversizedCount) << 10 << QByteArray();
    QTest::newRow("twice at the end") << int(HistoryDevice::BadCrc) << 30 << QByteArray();
    QTest::newRow("bad CRC on the file's open")
        << int(HistoryDevice::BadCrc) << int(HistoryDevice::OpenRequest) << QByteArray();
    QTest::newRow("silence on the file's open")
        << int(HistoryDevice::Silence) << int(HistoryDevice::OpenRequest) << QByteArray();
}

// A fault that passes may cost another try, but no bytes, no error message and no exit code. A
// request gets three tries, so two bad answers at offset 30 still leave one for the good answer.
void TestHistoryReader::transientFault()
{
    QFETCH(int, fault);
    QFETCH(int, offset);
    QFETCH(QByteArray, out);
    m_device->addFile("A0000001", deviceFiles().value("A0000001"));
    m_device->addFault(HistoryDevice::Fault(fault), "/history/A0000001", offset,
                       QTest::currentDataTag() == QByteArray("twice at the end") ? 2 : 1);
    const Result r = run(portArgs());
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.exitCode, 0);
    QFile f("HISTORY/A0000001");
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), deviceFiles().value("A0000001"));
    // An empty column means that the row makes no demand on the output, not that nothing is
    // printed.
    if (!out.isEmpty())
        QVERIFY(r.out.contains(out));
}

void TestHistoryReader::persistentFaultLeavesIncompleteFile()
{
    addFiles();
    // The count -1 keeps the fault up for every try. The reads at 0 and 10 succeed, so 20 bytes
    // are in when the read at 20 is given up.
    m_device->addFault(HistoryDevice::Exception, "/history/A0000001", 20, -1);
    const Result r = run(portArgs());
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("INCOMPLETE FILE ./HISTORY/A0000001: no valid answer after 20 bytes "
                            "(kept in ./HISTORY/A0000001.incomplete)\r\n"),
             r.err.constData());
    // The fragment says what it is; the file's own name is only for a whole one.
    QVERIFY(!QFile::exists("HISTORY/A0000001"));
    QFile a("HISTORY/A0000001.incomplete");
    QVERIFY(a.open(QIODevice::ReadOnly));
    QCOMPARE(a.readAll(), deviceFiles().value("A0000001").left(20));
    // The files after it are still copied.
    QFile b("HISTORY/B0000002");
    QVERIFY(b.open(QIODevice::ReadOnly));
    QCOMPARE(b.readAll(), deviceFiles().value("B0000002"));
}

// A folder open without an answer does not end the run: the listing is still asked for, and its
// failure is the one reported.
void TestHistoryReader::silentDevice()
{
    addFiles();
    m_device->setSilent(true);
    const Result r = run(portArgs());
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains("Cannot read the listing of /history/"));
    QCOMPARE(QDir("HISTORY").entryList(QDir::Files), QStringList());
    QCOMPARE(m_device->requests().size(), 6); // three tries of each: the folder, its listing
}

void TestHistoryReader::unsafeNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("parent path") << QByteArray("../../x");
    QTest::newRow("dot dot") << QByteArray("..");
    QTest::newRow("sub folder") << QByteArray("a/b");
    QTest::newRow("back slash") << QByteArray("..\\x");
    QTest::newRow("control") << QByteArray("x\x01y");
    QTest::newRow("absolute") << QByteArray("/tmp/x");
}

// The run takes place two folders down, so that a name leading upwards would leave its file where
// the test looks: from deep/er/HISTORY, "../../x" is deep/x.
void TestHistoryReader::unsafeNames()
{
    QFETCH(QByteArray, name);
    QVERIFY(QDir().mkpath("deep/er"));
    QVERIFY(QDir::setCurrent("deep/er"));
    // The HISTORY made by setUp is in the outer folder, out of reach of the relative path used
    // from here.
    QVERIFY(QDir().mkdir("HISTORY"));
    m_device->addFile(name, "evil");
    m_device->addFile("OK", "good");
    const Result r = run(portArgs());
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains("Refused file name from the device: "));
    // A refused name costs only its own file; the valid one listed beside it is still copied.
    QCOMPARE(QDir("HISTORY").entryList(QDir::Files), QStringList({"OK"}));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList());
    QCOMPARE(QDir(m_dir->path() + "/deep").entryList(QDir::Files), QStringList());
}

void TestHistoryReader::portDoesNotOpen()
{
    const Result r = run({"-p", "/dev/nonexistent-port", "-b", "9600"});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, QByteArray("Cannot open the port: cannot open /dev/nonexistent-port: "
                               "no such port\r\n"));
    QCOMPARE(m_device->requests().size(), 0);

    // What the options could not give is said first, without line ends.
    const Result noted = run({"-p", "/dev/nonexistent-port", "-t", "e", "-b"});
    QCOMPARE(noted.exitCode, 1);
    QCOMPARE(noted.err, QByteArray("Unknoun parityNo baudCannot open the port: cannot open "
                                   "/dev/nonexistent-port: no such port\r\n"));
}

void TestHistoryReader::localNameTakenTwice()
{
    // Both names become ARCHIVE0 when cut to 8 characters. The file that came first keeps the
    // local name, the second is skipped rather than written over it, and OTHER is still copied.
    m_device->addFile("ARCHIVE001", "first");
    m_device->addFile("ARCHIVE002", "second");
    m_device->addFile("OTHER", "third");
    const Result r = run(portArgs());
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, QByteArray("Skipped ARCHIVE002: its local name ./HISTORY/ARCHIVE0 is taken "
                               "by an earlier file\r\n"));
    QFile first("HISTORY/ARCHIVE0");
    QVERIFY(first.open(QIODevice::ReadOnly));
    QCOMPARE(first.readAll(), QByteArray("first"));
    QVERIFY(QFile::exists("HISTORY/OTHER"));
}

// The folder option counts only as the first argument. After the port options it is passed over
// without an error, and the download goes to /history/.
void TestHistoryReader::folderOption_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QByteArray>("folder");
    QTest::newRow("first") << QStringList({"-d", "/logs/"}) << QStringList()
                           << QByteArray("/logs/");
    QTest::newRow("not first") << QStringList() << QStringList({"-d", "/logs/"})
                               << QByteArray("/history/");
}

void TestHistoryReader::folderOption()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QByteArray, folder);
    // The device serves the folder the row expects, so a request for the other one would not bring
    // F1.
    m_device->setFolder(folder);
    m_device->addFile("F1", "data");
    const Result r = run(before + portArgs() + after);
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.startsWith("Opening: " + folder + "\r\n"));
    QVERIFY(r.out.contains("Opening: " + folder + "F1\r\n"));
    QVERIFY(QFile::exists("HISTORY/F1"));
}

void TestHistoryReader::missingLocalFolder()
{
    // rmdir succeeds because nothing has been copied yet. The download does not make the folder
    // itself, so the failure shows at the first file.
    QVERIFY(QDir().rmdir("HISTORY"));
    m_device->addFile("F1", "data");
    const Result r = run(portArgs());
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.startsWith("Cannot create ./HISTORY/F1: "));
}

// An open request carries the path's length + 2 in one byte, and the whole
// frame must stay within 256 bytes: a longer path would wrap the count and
// ask the device for another path.
void TestHistoryReader::pathLengthLimit_data()
{
    QTest::addColumn<int>("folderLength");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("requests");
    // 249 characters make a frame of 249 + 7 = 256 bytes, the longest allowed. The two requests
    // are the open and one read of the listing, and an empty folder counts as success.
    QTest::newRow("longest folder") << 249 << QByteArray() << 0 << 2;
    QTest::newRow("folder one too long") << 250 << QByteArray() << 1 << 0;
    QTest::newRow("folder of 300") << 300 << QByteArray() << 1 << 0;
    // The folder alone fits, but 245 + 6 = 251 characters do not: the folder is opened and listed,
    // and no open goes out for the file.
    QTest::newRow("folder and name too long") << 245 << QByteArray("F12345") << 1 << 2;
}

void TestHistoryReader::pathLengthLimit()
{
    QFETCH(int, folderLength);
    QFETCH(QByteArray, file);
    QFETCH(int, exitCode);
    QFETCH(int, requests);
    // The two slashes are part of the length, hence the 2 taken off the filling.
    const QByteArray folder = "/" + QByteArray(folderLength - 2, 'h') + "/";
    m_device->setFolder(folder);
    if (!file.isEmpty())
        m_device->addFile(file, "data");
    const Result r = run(QStringList({"-d", QString::fromLatin1(folder)}) + portArgs());
    QCOMPARE(r.exitCode, exitCode);
    const QList<QByteArray> sent = m_device->requests();
    QCOMPARE(sent.size(), requests);
    if (requests > 0) {
        // Seven bytes surround the path: four before it, a closing zero and two of CRC.
        QCOMPARE(sent[0].size(), folderLength + 7);
        // Where char is signed, a count such as 249 + 2 = 251 reads as a negative number, so both
        // sides are compared as unsigned bytes.
        QCOMPARE(quint8(sent[0][2]), quint8(folderLength + 2));
        QCOMPARE(sent[0].mid(4, folderLength), folder);
    }
    if (exitCode != 0)
        QVERIFY(r.err.startsWith("Path longer than 249 characters: "));
    QCOMPARE(QDir("HISTORY").entryList(QDir::Files), QStringList());
}

// A link at a local name is not written through: the file it points to
// keeps its bytes, and the download reports the failure.
void TestHistoryReader::linkInLocalFolder()
{
    QFile outside("outside");
    QVERIFY(outside.open(QIODevice::WriteOnly));
    outside.write("keep");
    outside.close();
    // The target is relative to the folder of the link, not to the working folder, so "../outside"
    // from HISTORY is the file made above.
    QVERIFY(QFile::link("../outside", "HISTORY/F1"));
    m_device->addFile("F1", "data");
    m_device->addFile("F2", "more");
    const Result r = run(portArgs());
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.startsWith("Cannot create ./HISTORY/F1: "));
    QVERIFY(outside.open(QIODevice::ReadOnly));
    QCOMPARE(outside.readAll(), QByteArray("keep"));
    // The failure at F1 does not stop the run; the next file is copied whole.
    QFile f2("HISTORY/F2");
    QVERIFY(f2.open(QIODevice::ReadOnly));
    QCOMPARE(f2.readAll(), QByteArray("more"));
}

QTEST_GUILESS_MAIN(TestHistoryReader)
#include "tst_historyreader.moc"
