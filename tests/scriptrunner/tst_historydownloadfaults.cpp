#include "scriptrunner/historyreader.h"
#include "tests/scriptrunner/historyfixture.h"
#include "tests/support/cputime.h"
#include "tests/support/testfiles.h"
#include "tests/support/timing.h"

#include <QtTest>

#include <algorithm>

// The history download against devices that misbehave as a field user's
// unlucky day would have them: one that goes away, answers late, stops in
// the middle of an answer. Each run ends in a bounded time, and a local file
// is either whole or reported INCOMPLETE with exit code 1.
class TestHistoryDownloadFaults : public QObject, public HistoryFixture
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(setUp()); }
    void cleanup() { tearDown(); }
    void deviceGoesAway();
    void answersEndWithTheirLastByte();
    void lateAnswers_data();
    void lateAnswers();
    void deviceStopsInMidAnswer();
    void failedDownloadKeepsEarlierCopy();
    void shortRecords_data();
    void shortRecords();
};

// The device goes away in the middle of a file: the download ends at once
// (no loop goes on over the dead line), says why and fails; the files copied
// before it are whole.
void TestHistoryDownloadFaults::deviceGoesAway()
{
    addFiles();
    m_device->addFault(HistoryDevice::HangUp, "/history/B0000002", 10, 1);
    QElapsedTimer timer;
    timer.start();
    const long long cpu = processCpuUs();
    const Result r = run(portArgs());
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(processCpuUs() - cpu < 1000000);
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, "INCOMPLETE FILE ./HISTORY/B0000002: the port went away after 10 bytes (kept "
                    "in ./HISTORY/B0000002.incomplete)\r\n"
                    "The port " +
                        m_device->portPath().toLocal8Bit() + " went away\r\n");
    QFile a("HISTORY/A0000001");
    QVERIFY(a.open(QIODevice::ReadOnly));
    QCOMPARE(a.readAll(), deviceFiles().value("A0000001"));
    QVERIFY(!QFile::exists("HISTORY/EMPTY"));
}

// Each answer ends as soon as its last byte is in, the short "no data" one
// that ends every file and the listing included: between two requests, and
// after the last, the download waits for nothing but the line.
void TestHistoryDownloadFaults::answersEndWithTheirLastByte()
{
    QMap<QByteArray, QByteArray> files;
    for (int i = 0; i < 10; ++i)
        files.insert("F" + QByteArray::number(i), pattern(i * 13, i));
    Result r;
    const qint64 longestWaitMs = bestOf(3, 200, [&] {
        newDevice(57600);
        QDir("HISTORY").removeRecursively();
        QDir().mkdir("HISTORY");
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            m_device->addFile(it.key(), it.value());
        r = run(portArgs());
        QList<long long> times = m_device->requestTimes();
        times.append(monotonicNs());
        long long longest = 0;
        for (int i = 1; i < times.size(); ++i)
            longest = std::max(longest, times[i] - times[i - 1]);
        return qint64(longest / 1000000);
    });
    QVERIFY2(longestWaitMs < 200, qPrintable(QString::number(longestWaitMs)));
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.exitCode, 0);
    QStringList names;
    for (const QByteArray &name : files.keys())
        names << QString::fromLatin1(name);
    QCOMPARE(QDir("HISTORY").entryList(QDir::Files, QDir::Name), names);
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QFile f("HISTORY/" + QString::fromLatin1(it.key()));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), it.value());
    }
}

// Answers name no request: one that comes late must not be taken for the
// answer to the next request. A slow device gives a slower download of
// whole files.
void TestHistoryDownloadFaults::lateAnswers_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("offset"); // of the late answer in A0000001
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("times");
    QTest::addColumn<int>("everyAnswerMs"); // how late the device always is
    QTest::newRow("a read 700 ms late") << 9600 << 10 << 700 << 1 << 0;
    QTest::newRow("a read 1.1 s late") << 9600 << 10 << 1100 << 1 << 0;
    QTest::newRow("two tries of a read 1.1 s late") << 9600 << 10 << 1100 << 2 << 0;
    QTest::newRow("a read 2 s late") << 57600 << 20 << 2000 << 1 << 0;
    QTest::newRow("the file's open 900 ms late")
        << 9600 << int(HistoryDevice::OpenRequest) << 900 << 1 << 0;
    QTest::newRow("every answer 700 ms late") << 57600 << 0 << 0 << 0 << 700;
    QTest::newRow("every answer 1.1 s late") << 57600 << 0 << 0 << 0 << 1100;
}

void TestHistoryDownloadFaults::lateAnswers()
{
    QFETCH(int, baud);
    QFETCH(int, offset);
    QFETCH(int, delayMs);
    QFETCH(int, times);
    QFETCH(int, everyAnswerMs);
    newDevice(baud);
    // Where every answer is late, one short file keeps the test short.
    QMap<QByteArray, QByteArray> files = {{"A0000001", deviceFiles().value("A0000001")},
                                          {"B0000002", deviceFiles().value("B0000002")}};
    if (everyAnswerMs)
        files = {{"A0000001", pattern(5, 7)}};
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        m_device->addFile(it.key(), it.value());
    if (times)
        m_device->addFault(HistoryDevice::Late, "/history/A0000001", offset, times, delayMs);
    m_device->setAnswerDelay(everyAnswerMs);
    const Result r = run(portArgs());
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(QDir("HISTORY").entryList(QDir::Files).size(), files.size());
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QFile f("HISTORY/" + QString::fromLatin1(it.key()));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll().toHex(), it.value().toHex());
    }
}

// A device that stops in the middle of an answer leaves the read to its
// time-out, every try, and the file is not taken for whole.
void TestHistoryDownloadFaults::deviceStopsInMidAnswer()
{
    newDevice(57600);
    addFiles();
    m_device->addFault(HistoryDevice::Truncated, "/history/A0000001", 10, -1);
    const Result r = run(portArgs());
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("INCOMPLETE FILE ./HISTORY/A0000001: no valid answer after 10 bytes"),
             r.err.constData());
    const QList<QByteArray> sent = m_device->requests();
    const QList<long long> times = m_device->requestTimes();
    const std::vector<uint8_t> frame = ModbusLine::withCrc(HistoryReader::readRequest(10, 10));
    const QByteArray readAt10(reinterpret_cast<const char *>(frame.data()), int(frame.size()));
    // The reads of the file, after its open and before the next open.
    int i = 0;
    while (i < sent.size() && !sent[i].contains("/history/A0000001"))
        ++i;
    QList<long long> tries;
    for (++i; i < sent.size() && sent[i][3] != 0x01; ++i)
        if (sent[i] == readAt10)
            tries.append(times[i]);
    QCOMPARE(tries.size(), 3);
    for (int i = 1; i < tries.size(); ++i) {
        const long long waitedMs = (tries[i] - tries[i - 1]) / 1000000;
        QVERIFY2(waitedMs >= 495, qPrintable(QString::number(waitedMs)));
    }
    QFile b("HISTORY/B0000002");
    QVERIFY(b.open(QIODevice::ReadOnly));
    QCOMPARE(b.readAll(), deviceFiles().value("B0000002"));
}

// A download again of a file copied before, which fails midway, leaves the
// earlier copy as it was; the next whole download replaces it.
void TestHistoryDownloadFaults::failedDownloadKeepsEarlierCopy()
{
    const QByteArray before = pattern(25, 4), after = pattern(45, 5);
    m_device->addFile("A0000001", before);
    QCOMPARE(run(portArgs()).exitCode, 0);
    QCOMPARE(readFile("HISTORY/A0000001"), before);

    // The device holds more now, and goes away in the middle of it.
    newDevice(9600);
    m_device->addFile("A0000001", after);
    m_device->addFault(HistoryDevice::HangUp, "/history/A0000001", 30, 1);
    QCOMPARE(run(portArgs()).exitCode, 1);
    QCOMPARE(readFile("HISTORY/A0000001"), before);
    QCOMPARE(readFile("HISTORY/A0000001.incomplete"), after.left(30));

    newDevice(9600);
    m_device->addFile("A0000001", after);
    const Result whole = run(portArgs());
    QCOMPARE(whole.err, QByteArray());
    QCOMPARE(whole.exitCode, 0);
    QCOMPARE(readFile("HISTORY/A0000001"), after);
    QVERIFY(!QFile::exists("HISTORY/A0000001.incomplete"));
}

// A record shorter than asked for is the end of the file only when the
// device then says "no data"; otherwise bytes would be missing in the middle.
void TestHistoryDownloadFaults::shortRecords_data()
{
    QTest::addColumn<int>("offset"); // of the short record, -1: every record
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("local"); // the file, or its fragment
    QTest::addColumn<QByteArray>("err");
    const QByteArray a = deviceFiles().value("A0000001");
    QTest::newRow("in the middle")
        << 10 << 1 << a.left(19)
        << QByteArray("INCOMPLETE FILE ./HISTORY/A0000001: a record of 9 bytes in the middle "
                      "after 19 bytes (kept in ./HISTORY/A0000001.incomplete)\r\n");
    QTest::newRow("every one")
        << -1 << 1 << a.left(9)
        << QByteArray("INCOMPLETE FILE ./HISTORY/A0000001: a record of 9 bytes in the middle "
                      "after 9 bytes (kept in ./HISTORY/A0000001.incomplete)\r\n");
    QTest::newRow("the last, then no data") << 20 << 0 << a.left(29) << QByteArray();
}

void TestHistoryDownloadFaults::shortRecords()
{
    QFETCH(int, offset);
    QFETCH(QByteArray, local);
    m_device->addFile("A0000001", deviceFiles().value("A0000001"));
    m_device->addFault(HistoryDevice::ShortRecord, "/history/A0000001", offset, -1);
    const Result r = run(portArgs());
    QTEST(r.exitCode, "exitCode");
    QTEST(r.err, "err");
    QCOMPARE(readFile(r.exitCode ? "HISTORY/A0000001.incomplete" : "HISTORY/A0000001"), local);
    QCOMPARE(QFile::exists("HISTORY/A0000001"), r.exitCode == 0);
}

QTEST_GUILESS_MAIN(TestHistoryDownloadFaults)
#include "tst_historydownloadfaults.moc"
