/*
 * Runs the protocol threads for real and checks what they emit, which flags they keep and that
 * they end. The frame helpers build the bytes that the ADC rows write to files in a temporary
 * folder, and a Collector in the test thread gathers what the watchers send. Its connections are
 * queued, so nothing reaches it until the test thread processes events, as QTRY_*, qWait() and
 * processEvents() do.
 */
#include "engine/adcfilewatcher.h"
#include "engine/modbussearcher.h"
#include "engine/testwatcher.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestProtocols : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void startReportsBeforeRunning();
    void flags();
    void eventLoopProtocolsStop();
    void testWatcherCounts();
    void adcFiles_data();
    void adcFiles();
    void adcWatcherWithoutFileStops();
    void adcWatcherWithMissingFileEnds();

private:
    QTemporaryDir dir;
};

namespace {

class Collector : public QObject
{
    Q_OBJECT
public:
    QList<TransferUnit> units;
    QList<QTime> times;
    int asked = 0;
public slots:
    void take(TransferUnit unit, QTime time)
    {
        units << unit;
        times << time;
    }
    void askedForFile() { ++asked; }
};

// High byte first, so 0xA55A becomes a5 5a; bits above the lowest 16 are dropped.
QByteArray words(const QList<int> &list)
{
    QByteArray out;
    for (int w : list) {
        out.append(char(w >> 8));
        out.append(char(w & 0xff));
    }
    return out;
}

// A frame is 34 words or 68 bytes: the sync word, 32 consecutive values and the low 16 bits of the
// sum of those 33 words. For value 1 the sum is 0xA55A + 528 = 0xA76A. A nonzero checksumDelta
// spoils only the last word.
QByteArray frame(int value, int checksumDelta = 0)
{
    QList<int> list{0xA55A};
    int sum = 0xA55A;
    for (int i = 0; i < 32; ++i) {
        list << value + i;
        sum += value + i;
    }
    list << ((sum + checksumDelta) & 0xffff);
    return words(list);
}

} // namespace

void TestProtocols::initTestCase()
{
    // Queued connections made by signature look argument types up by name; without this the
    // Collector would get no units.
    qRegisterMetaType<TransferUnit>("TransferUnit");
    QVERIFY(dir.isValid());
}

void TestProtocols::startReportsBeforeRunning()
{
    TransferUnitWatcher w;
    // True at first, so that a lambda that is never called fails the check below. Connected
    // without a context object, it runs directly inside start().
    bool runningAtSignal = true;
    connect(&w, &Protocol::changed_state, [&](bool on) {
        QVERIFY(on);
        runningAtSignal = w.isRunning();
    });
    QSignalSpy spy(&w, &Protocol::changed_state);
    QVERIFY(
        QMetaObject::invokeMethod(&w, "start", Q_ARG(QThread::Priority, QThread::HighestPriority)));
    QCOMPARE(spy.count(), 1);
    QVERIFY(!runningAtSignal);
    QTRY_VERIFY(w.isRunning());
    // QThread also reports InheritPriority for a thread that is not running, so this check means
    // something only after the wait above: the HighestPriority passed in is not taken over.
    QCOMPARE(w.priority(), QThread::InheritPriority);
    w.requestStop();
    QVERIFY(w.wait(2000));
}

void TestProtocols::flags()
{
    TransferUnitWatcher w(nullptr, true);
    QVERIFY(w.isCyclic());
    QVERIFY(!w.isPaused());
    QCOMPARE(w.hardwareAddress(), -1);
    w.pause();
    w.resumeIfNotCyclic();
    QVERIFY(w.isPaused());
    w.setCyclic(false);
    w.resumeIfNotCyclic();
    QVERIFY(!w.isPaused());
    QVERIFY(w.cells(1).isEmpty());
    QCOMPARE(w.fileName(), QString());
    ModbusSearcher searcher;
    QCOMPARE(searcher.protocolName(), QString("Search Modbus Devices"));
    QVERIFY(searcher.isCyclic());
    QCOMPARE(QString(TestWatcher().metaObject()->className()), QString("TransferUnitWatcher"));
}

void TestProtocols::eventLoopProtocolsStop()
{
    ModbusSearcher searcher;
    searcher.start();
    QTRY_VERIFY(searcher.isRunning());
    searcher.requestStop();
    QVERIFY(searcher.wait(2000));
    // Stopped before the loop began: the thread still ends.
    TransferUnitWatcher w;
    w.start();
    // No wait for the running state here: a request that comes before the event loop must not get
    // lost.
    w.requestStop();
    QVERIFY(w.wait(2000));
    // And starts again.
    w.start();
    QTRY_VERIFY(w.isRunning());
    w.requestStop();
    QVERIFY(w.wait(2000));
}

void TestProtocols::testWatcherCounts()
{
    TestWatcher w;
    w.setIntervalMs(5);
    Collector c;
    connect(&w, SIGNAL(TransferUnitChanged(TransferUnit, QTime)), &c,
            SLOT(take(TransferUnit, QTime)), Qt::QueuedConnection);
    w.start();
    // Seventeen units show paramId wrapping while the data counts on: the 16th has paramId 0 and
    // data 10000000, the 17th paramId 1 and data 11000000.
    QTRY_VERIFY(c.units.size() >= 17);
    for (int i = 0; i < 17; ++i) {
        QCOMPARE(c.units[i].paramId, (i + 1) % 16);
        QCOMPARE(
            c.units[i].data,
            QByteArray::fromHex(QByteArray::number(i + 1, 16).rightJustified(2, '0') + "000000"));
    }
    // A long interval ends at once on a stop request.
    w.setIntervalMs(60000);
    QTest::qWait(20);
    QElapsedTimer timer;
    timer.start();
    w.requestStop();
    QVERIFY(w.wait(2000));
    QVERIFY(timer.elapsed() < 1000);
}

void TestProtocols::adcFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("values");
    QTest::addColumn<int>("firstValue");
    const QByteArray good = frame(1);
    QTest::newRow("good frame") << good << 32 << 1;
    QTest::newRow("bad checksum") << frame(1, -1) << 0 << 0;
    QTest::newRow("noise before") << words({0x1234, 0xA5A5}) + good << 32 << 1;
    QTest::newRow("bad frame then good") << frame(7, 1) + frame(100) << 32 << 100;
    QTest::newRow("two frames") << good + frame(50) << 64 << 1;
    // The extra byte puts a5 and 5a into different words, read as 00a5 5a00, so no frame is found.
    QTest::newRow("odd-offset sync is no sync") << QByteArray(1, '\0') + good << 0 << 0;
    QTest::newRow("truncated tail") << good + frame(9).left(40) << 32 << 1;
    QTest::newRow("odd byte at the end") << good + QByteArray(1, '\x5a') << 32 << 1;
    QTest::newRow("empty file") << QByteArray() << 0 << 0;
}

void TestProtocols::adcFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(int, values);
    const QString path = dir.filePath(QTest::currentDataTag());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    ADCFileWatcher w;
    QCOMPARE(w.fileName(), QString("magicfilename"));
    Collector c;
    connect(&w, SIGNAL(TransferUnitChanged(TransferUnit, QTime)), &c,
            SLOT(take(TransferUnit, QTime)), Qt::QueuedConnection);
    connect(&w, SIGNAL(askForfile()), &c, SLOT(askedForFile()), Qt::QueuedConnection);
    w.start();
    QTRY_COMPARE(c.asked, 1);
    QTest::qWait(20);
    QVERIFY(w.isRunning());
    w.setFilename(path);
    QVERIFY(w.wait(3000));
    // The thread has ended, but its last units may still wait in this thread's event queue.
    QCoreApplication::processEvents();
    QCOMPARE(c.units.size(), values);
    if (values) {
        QFETCH(int, firstValue);
        QCOMPARE(c.units[0].paramId, 112);
        // Units hold the low byte first, the reverse of the file: 100 is 00 64 there and 64 00
        // here.
        QCOMPARE(c.units[0].data, QByteArray(1, char(firstValue)) + QByteArray(1, '\0'));
        QCOMPARE(c.times[0], QTime(0, 0, 0));
        QCOMPARE(c.times[31], QTime(0, 0, 31));
        // Times advance one second per value, across frames too: 64 values end at 00:01:03.
        QCOMPARE(c.times.last(), QTime(0, 0, 0).addSecs(values - 1));
    }
}

void TestProtocols::adcWatcherWithoutFileStops()
{
    ADCFileWatcher w;
    w.start();
    QTRY_VERIFY(w.isRunning());
    QTest::qWait(20);
    QElapsedTimer timer;
    timer.start();
    w.requestStop();
    QVERIFY(w.wait(2000));
    QVERIFY(timer.elapsed() < 500);
}

void TestProtocols::adcWatcherWithMissingFileEnds()
{
    ADCFileWatcher w;
    w.setFilename(dir.filePath("no such file"));
    w.start();
    // No stop request is made: the thread must end by itself when there is no such file.
    QVERIFY(w.wait(2000));
}

QTEST_GUILESS_MAIN(TestProtocols)
#include "tst_protocols.moc"
