#include "engine/modbuswatcher.h"
#include "platform/serialline.h"
#include "tests/engine/modbuscell.h"
#include "tests/support/simulatedmodbusslave.h"
#include "tests/support/timing.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <thread>

class TestModbusWatcher : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void grouping_data();
    void grouping();
    void singleRequests();
    void setCellsKeys();
    void setCellsKeepWhereWritesLand();
    void pollsAndReportsChanges();
    void reportsCellsWithExtraTypeBits();
    void writesWhilePolling();
    void failedWriteIsReportedAndReread();
    void writeDoesNotWaitForTheDevice();
    void writesWithoutWorkerAreReported();
    void writesWhilePaused();
    void updateModes_data();
    void updateModes();
    void pauseSendsNoTraffic();
    void updateWithoutPeriodicRequests();
    void updateWakesWaitForDueRequest();
    void stopAgainstSilentSlaveAndRestart();
    void lateAnswersNeverPassForOthers();
    void pollFailuresTellTheirCause_data();
    void pollFailuresTellTheirCause();
    void oneTimeReadsAreNoPollFailures();
    void stopEndsOwedSilenceOnANoisyLine();
    void lineGoneStopsPolling();
    void partOfARegisterKeepsTheRest_data();
    void partOfARegisterKeepsTheRest();
};

namespace {

// "fc/start/count/period" per request, joined by ";".
QString describe(const ModbusWatcher::Requests &requests)
{
    QStringList parts;
    for (const auto &r : requests)
        parts << QString("%1/%2/%3/%4")
                     .arg(r->functionCode())
                     .arg(r->startAddress(), 0, 16)
                     .arg(r->count())
                     .arg(r->periodMs());
    return parts.join(';');
}

// Received units, in the thread that receives them.
class Receiver : public QObject
{
    Q_OBJECT
public:
    QList<TransferUnit> units;
    QList<QTime> times;
    QList<QPair<int, QString>> failures;
    QList<QPair<int, QString>> pollFailures;
    QList<QDateTime> lastAnswers;
    QStringList linesLost;
    bool inOwnThread = true;
public slots:
    void refused(int paramId, QString reason) { failures << qMakePair(paramId, reason); }
    void pollFailed(int inARow, QString reason, QDateTime lastAnswer)
    {
        pollFailures << qMakePair(inARow, reason);
        lastAnswers << lastAnswer;
    }
    void lineLost(QString reason) { linesLost << reason; }
    void take(TransferUnit unit, QTime time)
    {
        inOwnThread &= QThread::currentThread() == thread();
        units << unit;
        times << time;
    }
};

struct Rig
{
    SimulatedModbusSlave slave{5};
    SerialLine line;
    ModbusWatcher watcher;
    Receiver receiver;
    bool open()
    {
        if (!slave.start())
            return false;
        line.setPortName(slave.portPath());
        watcher.setIODevice(&line);
        watcher.setHardwareAddress(5);
        QObject::connect(&watcher, SIGNAL(TransferUnitChanged(TransferUnit, QTime)), &receiver,
                         SLOT(take(TransferUnit, QTime)), Qt::QueuedConnection);
        // Failures come from the worker too: received in this thread.
        QObject::connect(&watcher, &ModbusWatcher::SetSettingsFailed, &receiver,
                         &Receiver::refused, Qt::QueuedConnection);
        QObject::connect(&watcher, &ModbusWatcher::pollFailures, &receiver, &Receiver::pollFailed,
                         Qt::QueuedConnection);
        QObject::connect(&watcher, &Protocol::lineLost, &receiver, &Receiver::lineLost,
                         Qt::QueuedConnection);
        return line.open(QIODevice::ReadWrite);
    }
    // Pauses the polling, lets a poll in progress end, and forgets what the
    // slave saw so far: what it sees next was sent while paused.
    void pauseAndClearLog()
    {
        watcher.pause();
        QTest::qWait(100);
        slave.clearLog();
    }
    ~Rig() { watcher.stopAndWait(); }
};

// The requests that reached the slave: function, start and count as "fc/start/count".
QStringList readsSeen(const SimulatedModbusSlave &slave)
{
    QStringList out;
    for (const QByteArray &f : slave.requests())
        out << QString("%1/%2/%3")
                   .arg(quint8(f[1]))
                   .arg(quint8(f[2]) << 8 | quint8(f[3]), 0, 16)
                   .arg(quint8(f[4]) << 8 | quint8(f[5]));
    return out;
}

void checkFraming(const QList<SimulatedModbusSlave::Frame> &log)
{
    for (int i = 0; i + 1 < log.size(); i += 2) {
        QVERIFY2(log[i].fromMaster && !log[i + 1].fromMaster, "request and answer alternate");
        if (i > 0)
            QVERIFY2(log[i].startNs - log[i - 1].endNs >= 10000000, "10 ms between frames");
    }
}

} // namespace

void TestModbusWatcher::initTestCase()
{
    qRegisterMetaType<TransferUnit>("TransferUnit");
}

void TestModbusWatcher::grouping_data()
{
    QTest::addColumn<QList<int>>("addresses");
    QTest::addColumn<QList<int>>("periods");
    QTest::addColumn<QString>("requests");
    QTest::newRow("gap of 3 splits")
        << QList<int>{0x40010, 0x40011, 0x40013, 0x40020} << QList<int>{60000, 60000, 60000, 60000}
        << "4/10/4/60000;4/20/1/60000";
    QList<int> everySecond, periods64;
    for (int a = 0; a <= 0x40; a += 2) {
        everySecond << 0x30000 + a;
        periods64 << 1000;
    }
    QTest::newRow("63 registers at most") << everySecond << periods64 << "3/0/63/1000;3/40/1/1000";
    QList<int> run100, periods100;
    for (int a = 0; a < 100; ++a) {
        run100 << 0x30000 + a;
        periods100 << 500;
    }
    QTest::newRow("contiguous run") << run100 << periods100 << "3/0/62/500;3/3e/38/500";
    QTest::newRow("holding and input apart")
        << QList<int>{0x40005, 0x30005} << QList<int>{1, 1} << "3/5/1/1;4/5/1/1";
    QTest::newRow("smallest positive period")
        << QList<int>{0x30001, 0x30002} << QList<int>{60000, 3000} << "3/1/2/3000";
    QTest::newRow("once a day") << QList<int>{0x30001, 0x30002} << QList<int>{-1, -1} << "3/1/2/-1";
    QTest::newRow("positive wins over none")
        << QList<int>{0x30001, 0x30002} << QList<int>{5000, -1} << "3/1/2/5000";
    QTest::newRow("last holding and first input register apart")
        << QList<int>{0x3fffe, 0x3ffff, 0x40000, 0x40001} << QList<int>{1, 1, 1, 1}
        << "3/fffe/2/1;4/0/2/1";
    QTest::newRow("type 5 never polled")
        << QList<int>{0x50001, 0x10001} << QList<int>{1, 1} << "1/1/1/1";
    QTest::newRow("only read functions polled")
        << QList<int>{0x60001, 0x00002, 0x850003, 0x0f0004, 0x20005} << QList<int>{1, 1, 1, 1, 1}
        << "2/5/1/1";
    QTest::newRow("two cells on one register")
        << QList<int>{0x30007, 0x30007} << QList<int>{100, 200} << "3/7/1/100";
    QTest::newRow("unsorted input")
        << QList<int>{0x30009, 0x30001, 0x30002} << QList<int>{1, 1, 1} << "3/1/2/1;3/9/1/1";
    QTest::newRow("no cells") << QList<int>() << QList<int>() << "";
    QTest::newRow("extra type bits read with the function, in a group of their own")
        << QList<int>{0x130005, 0x130006, 0x30007} << QList<int>{1, 1, 1} << "3/7/1/1;3/5/2/1";
}

void TestModbusWatcher::grouping()
{
    QFETCH(QList<int>, addresses);
    QFETCH(QList<int>, periods);
    QList<ModbusTransferUnit> cells;
    for (int i = 0; i < addresses.size(); ++i)
        cells << modbusCell(addresses[i], 1, periods[i]);
    QTEST(describe(ModbusWatcher::groupRequests(cells)), "requests");
}

void TestModbusWatcher::singleRequests()
{
    const QList<ModbusTransferUnit> cells = {modbusCell(0x30011, 1), modbusCell(0x50000, 1),
                                             modbusCell(0x30010, 1)};
    QCOMPARE(describe(ModbusWatcher::singleRequests(cells)),
             QString("3/10/1/1073741823;3/11/1/1073741823"));
}

void TestModbusWatcher::setCellsKeys()
{
    ModbusWatcher w;
    w.appendCell(modbusCell(0x30001, 9));
    w.appendCell(modbusCell(0x30002, 8));
    QMap<QString, QVariant> map;
    map["30010:4|2"] = 5000;
    map["10"] = "7";
    map["40020|1|9"] = 100;
    map["zz"] = 1;
    w.setCells(9, map);
    const QList<TransferUnit> cells = w.cells(9);
    QCOMPARE(cells.size(), 4);
    QStringList keys;
    for (const TransferUnit &c : cells) {
        keys << c.toString() + '@' + QString::number(c.updatingTimeMs);
        QCOMPARE(c.paramId, 9);
        QCOMPARE(c.data, QByteArray(2, '\0'));
    }
    // In key order; a type byte of 0 stays 0 here, unreadable numbers give 0.
    QCOMPARE(keys, QStringList({"10@7", "30010:4|2@5000", "40020|1@100", "0@1"}));
    QCOMPARE(w.cells(8).size(), 1);
    w.removeCells(9);
    QVERIFY(w.cells(9).isEmpty());
    QCOMPARE(w.allCells().size(), 1);
    w.setProtocolName("Modbus");
    w.setHardwareAddress(0x1f);
    QCOMPARE(w.description(), QString("Modbus 0x1f"));
}

// The register editor hands a parameter's cells back as keys, which cannot
// say every offset: a key the parameter had keeps its cell, and a new key
// whose bit offset is whole bytes places writes at that byte.
void TestModbusWatcher::setCellsKeepWhereWritesLand()
{
    ModbusWatcher w;
    ModbusTransferUnit high = modbusCell(0x30105, 106);
    high.transferUnitOffset = 1;
    high.offsetBit = 8;
    w.appendCell(high);
    ModbusTransferUnit odd = modbusCell(0x30106, 106, 60000, 2);
    odd.transferUnitOffset = 1;
    odd.offsetBit = 4;
    w.appendCell(odd);
    QMap<QString, QVariant> map;
    for (const TransferUnit &c : w.cells(106))
        map[c.toString()] = 1000;
    map["30107:8"] = 500;
    map["30108:4"] = 500;
    w.setCells(106, map);
    QStringList cells;
    for (const TransferUnit &c : w.cells(106))
        cells << QString("%1 byte %2 bit %3 @%4")
                     .arg(c.toString())
                     .arg(c.transferUnitOffset)
                     .arg(c.offsetBit)
                     .arg(c.updatingTimeMs);
    QCOMPARE(cells, QStringList({"30105:8 byte 1 bit 8 @1000", "30106:4|2 byte 1 bit 4 @1000",
                                 "30107:8 byte 1 bit 8 @500", "30108:4 byte 0 bit 4 @500"}));
}

void TestModbusWatcher::pollsAndReportsChanges()
{
    Rig rig;
    rig.slave.setHoldingRegister(0x10, 0x1234);
    rig.slave.setHoldingRegister(0x11, 7);
    QVERIFY(rig.open());
    rig.watcher.appendCell(modbusCell(0x30010, 1, 50));
    rig.watcher.appendCell(modbusCell(0x30011, 2, 50));
    rig.watcher.appendCell(modbusCell(0x30011, 3, 50)); // a second cell on the same register
    QSignalSpy started(&rig.watcher, &Protocol::changed_state);
    rig.watcher.start();
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.first().first().toBool(), true);
    QTRY_COMPARE(rig.receiver.units.size(), 3);
    QVERIFY(rig.receiver.inOwnThread);
    QCOMPARE(rig.receiver.units[0].paramId, 1);
    QCOMPARE(rig.receiver.units[0].data, QByteArray::fromHex("3412"));
    QCOMPARE(rig.receiver.units[0].toString(), QString("30010"));
    QCOMPARE(rig.receiver.units[1].paramId, 2);
    QCOMPARE(rig.receiver.units[2].paramId, 3);
    QCOMPARE(rig.receiver.units[2].data, QByteArray::fromHex("0700"));
    QVERIFY(qAbs(rig.receiver.times[0].msecsTo(QTime::currentTime())) < 5000);
    // Later polls report only what changed.
    QVERIFY(rig.slave.waitForRequests(4, 2000));
    QCOMPARE(rig.receiver.units.size(), 3);
    rig.slave.setHoldingRegister(0x10, 0x4321);
    QTRY_COMPARE(rig.receiver.units.size(), 4);
    QCOMPARE(rig.receiver.units[3].paramId, 1);
    QCOMPARE(rig.receiver.units[3].data, QByteArray::fromHex("2143"));
    QCOMPARE(rig.watcher.cells(1).first().data, QByteArray::fromHex("2143"));
    QVERIFY(readsSeen(rig.slave).count("3/10/2") >= 4);
}

// Bits 4-6 of a type byte are not part of the function code: such a cell is
// read with the function alone and still reported, apart from a plain cell
// on the same register. Periodic polling and both kinds of update alike.
void TestModbusWatcher::reportsCellsWithExtraTypeBits()
{
    Rig rig;
    rig.slave.setHoldingRegister(0x10, 0x1234);
    QVERIFY(rig.open());
    rig.watcher.appendCell(modbusCell(0x130010, 1, 50));
    rig.watcher.appendCell(modbusCell(0x230010, 2, 50));
    rig.watcher.appendCell(modbusCell(0x030010, 3, 50));
    rig.watcher.start();
    QTRY_COMPARE(rig.receiver.units.size(), 3);
    QSet<int> ids;
    for (const TransferUnit &u : rig.receiver.units) {
        ids << u.paramId;
        QCOMPARE(u.data, QByteArray::fromHex("3412"));
    }
    QCOMPARE(ids, QSet<int>({1, 2, 3}));
    QCOMPARE(rig.watcher.cells(1).first().data, QByteArray::fromHex("3412"));
    rig.watcher.pause();
    for (int mode : {1, 2}) {
        rig.receiver.units.clear();
        rig.watcher.requestUpdate({1}, mode);
        QTRY_COMPARE(rig.receiver.units.size(), 1);
        QCOMPARE(rig.receiver.units[0].paramId, 1);
        QCOMPARE(rig.receiver.units[0].toString(), QString("130010"));
    }
    QVERIFY(readsSeen(rig.slave).contains("3/10/1"));
    QVERIFY(!readsSeen(rig.slave).contains("19/10/1"));
}

// "fc reg value" of the single writes that reached the slave, in order.
QStringList writesSeen(const SimulatedModbusSlave &slave)
{
    QStringList out;
    for (const QByteArray &r : slave.requests())
        if (quint8(r[1]) == 5 || quint8(r[1]) == 6)
            out << r.mid(1, 5).toHex();
    return out;
}

void TestModbusWatcher::writesWhilePolling()
{
    Rig rig;
    QVERIFY(rig.open());
    // Every write is answered; a busy machine may hold the slave off for
    // longer than the line's usual time-out.
    rig.line.setReadTimeout(5000);
    rig.watcher.appendCell(modbusCell(0x30020, 1, 20));
    rig.watcher.appendCell(modbusCell(0x10007, 2, 20));
    rig.watcher.appendCell(modbusCell(0x40030, 3, 20)); // input register: not written
    rig.watcher.start();
    QVERIFY(rig.slave.waitForRequests(3, 2000));
    QSignalSpy failed(&rig.watcher, &ModbusWatcher::SetSettingsFailed);
    for (int i = 0; i < 3; ++i) {
        rig.watcher.SetSettings(1, QByteArray::fromHex("0500"));
        rig.watcher.SetSettings(2, QByteArray::fromHex("01"));
        rig.watcher.SetSettings(3, QByteArray::fromHex("0900"));
    }
    // Sent by the worker in the order they were given, between its polls.
    const QStringList expected = {"0600200005", "050007ff00", "0600200005",
                                  "050007ff00", "0600200005", "050007ff00"};
    QTRY_COMPARE(writesSeen(rig.slave), expected);
    QCOMPARE(rig.slave.holdingRegister(0x20), quint16(5));
    QVERIFY(rig.slave.coil(7));
    rig.watcher.stopAndWait();
    QCOMPARE(failed.count(), 0);
    QCOMPARE(writesSeen(rig.slave), expected);
    checkFraming(rig.slave.log());
}

void TestModbusWatcher::failedWriteIsReportedAndReread()
{
    Rig rig;
    rig.slave.setHoldingRegister(0x20, 77);
    QVERIFY(rig.open());
    rig.watcher.appendCell(modbusCell(0x30020, 1, 60000));
    rig.watcher.start();
    QTRY_COMPARE(rig.receiver.units.size(), 1);
    rig.slave.setFault(SimulatedModbusSlave::Silence, 1);
    rig.watcher.SetSettings(1, QByteArray::fromHex("0500"));
    QTRY_COMPARE(rig.receiver.failures.size(), 1);
    QCOMPARE(rig.receiver.failures[0], qMakePair(1, QString("No answer")));
    // The register did not change, yet the one-time read sends the device's value.
    QTRY_COMPARE(rig.receiver.units.size(), 2);
    QCOMPARE(rig.receiver.units[1].data, QByteArray::fromHex("4d00"));
    QCOMPARE(rig.slave.holdingRegister(0x20), quint16(77));
}

// The caller only queues a write: against a silent slave it returns at once,
// while the worker spends an answer time-out on each cell.
void TestModbusWatcher::writeDoesNotWaitForTheDevice()
{
    Rig rig;
    QVERIFY(rig.open());
    for (int i = 0; i < 4; ++i)
        rig.watcher.appendCell(modbusCell(0x30020 + i, 1, 60000));
    rig.watcher.start();
    QVERIFY(rig.slave.waitForRequests(1, 2000));
    rig.slave.setFault(SimulatedModbusSlave::Silence);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 3; ++i)
        rig.watcher.SetSettings(1, QByteArray::fromHex("0100"));
    QVERIFY2(timer.elapsed() < noLineWaitMs, qPrintable(QString::number(timer.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(rig.receiver.failures.size(), 3, 10000);
    QCOMPARE(rig.receiver.failures[0], qMakePair(1, QString("No answer")));
}

// A write that no worker will send is refused at once; one still queued when
// the worker stops is reported as not sent, never dropped in silence.
void TestModbusWatcher::writesWithoutWorkerAreReported()
{
    Rig rig;
    QVERIFY(rig.open());
    rig.watcher.appendCell(modbusCell(0x30020, 1, 60000));
    QSignalSpy failed(&rig.watcher, &ModbusWatcher::SetSettingsFailed);
    rig.watcher.SetSettings(1, QByteArray::fromHex("0500"));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.last().at(1).toString(), QString("Protocol not running"));

    rig.slave.setFault(SimulatedModbusSlave::Silence);
    rig.watcher.start();
    QVERIFY(rig.slave.waitForRequests(1, 2000));
    rig.watcher.SetSettings(1, QByteArray::fromHex("0500"));
    rig.watcher.SetSettings(1, QByteArray::fromHex("0600"));
    rig.watcher.stopAndWait();
    QVERIFY(failed.count() >= 2);
    QCOMPARE(failed.last().at(1).toString(), QString("Protocol stopped"));
    const int reported = failed.count();
    rig.watcher.SetSettings(1, QByteArray::fromHex("0700"));
    QCOMPARE(failed.count(), reported + 1);
    QCOMPARE(failed.last().at(1).toString(), QString("Protocol not running"));
    QVERIFY(!writesSeen(rig.slave).contains("0600200007"));

    ModbusWatcher noLine;
    QSignalSpy refused(&noLine, &ModbusWatcher::SetSettingsFailed);
    noLine.SetSettings(1, QByteArray::fromHex("05"));
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused.last().at(1).toString(), QString("No line"));
}

// Paused polling still sends writes, and nothing else.
void TestModbusWatcher::writesWhilePaused()
{
    Rig rig;
    QVERIFY(rig.open());
    rig.watcher.appendCell(modbusCell(0x30020, 1, 20));
    rig.watcher.start();
    QVERIFY(rig.slave.waitForRequests(2, 2000));
    rig.pauseAndClearLog();
    rig.watcher.SetSettings(1, QByteArray::fromHex("0900"));
    QVERIFY(rig.slave.waitForRequests(1, 2000));
    QTest::qWait(200);
    QCOMPARE(writesSeen(rig.slave), QStringList({"0600200009"}));
    QCOMPARE(rig.slave.requests().size(), 1);
}

void TestModbusWatcher::updateModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QStringList>("reads");
    QTest::newRow("single") << 2 << QList<int>{7} << QStringList{"3/10/1", "3/11/1"};
    QTest::newRow("grouped") << 1 << QList<int>{7} << QStringList{"3/10/2"};
    QTest::newRow("two parameters grouped") << 1 << QList<int>{7, 8} << QStringList{"3/10/3"};
    QTest::newRow("empty list") << 2 << QList<int>() << QStringList();
}

void TestModbusWatcher::updateModes()
{
    QFETCH(int, mode);
    QFETCH(QList<int>, ids);
    Rig rig;
    QVERIFY(rig.open());
    rig.watcher.setCyclic(false);
    rig.watcher.appendCell(modbusCell(0x30010, 7));
    rig.watcher.appendCell(modbusCell(0x30011, 7));
    rig.watcher.appendCell(modbusCell(0x30012, 8));
    rig.watcher.start();
    QTest::qWait(50);
    QVERIFY(rig.slave.requests().isEmpty());
    rig.watcher.requestUpdate(ids, mode);
    QFETCH(QStringList, reads);
    if (!reads.isEmpty())
        QVERIFY(rig.slave.waitForRequests(reads.size(), 2000));
    QTest::qWait(100);
    QCOMPARE(readsSeen(rig.slave), reads);
    // Nothing stays pending: a later update is served as well.
    rig.watcher.requestUpdate({8}, 2);
    QVERIFY(rig.slave.waitForRequests(reads.size() + 1, 2000));
}

void TestModbusWatcher::pauseSendsNoTraffic()
{
    Rig rig;
    QVERIFY(rig.open());
    rig.watcher.appendCell(modbusCell(0x30010, 7, 10));
    rig.watcher.start();
    QVERIFY(rig.slave.waitForRequests(3, 2000));
    rig.pauseAndClearLog();
    rig.watcher.resumeIfNotCyclic();
    QVERIFY(rig.watcher.isPaused());
    QTest::qWait(300);
    QVERIFY(rig.slave.requests().isEmpty());
    // An update is served while paused.
    rig.watcher.requestUpdate({7}, 2);
    QVERIFY(rig.slave.waitForRequests(1, 2000));
    QTest::qWait(100);
    QCOMPARE(rig.slave.requests().size(), 1);
    rig.watcher.resume();
    QVERIFY(rig.slave.waitForRequests(3, 2000));
}

void TestModbusWatcher::updateWithoutPeriodicRequests()
{
    Rig rig;
    QVERIFY(rig.open());
    // The first poll of a cell known at the start shows that the worker has
    // made its periodic requests; a busy machine may start it late.
    rig.watcher.appendCell(modbusCell(0x30020, 1, 60000));
    rig.watcher.start();
    QVERIFY(rig.slave.waitForRequests(1, 2000));
    QTRY_COMPARE(rig.receiver.units.size(), 1);
    // Cells set after the start are not polled periodically, but can be read once.
    QMap<QString, QVariant> map;
    map["30010"] = 1000;
    rig.watcher.setCells(4, map);
    rig.watcher.requestUpdate({4}, 2);
    QVERIFY(rig.slave.waitForRequests(2, 2000));
    QTRY_COMPARE(rig.receiver.units.size(), 2);
    QCOMPARE(rig.receiver.units[1].paramId, 4);
    QCOMPARE(readsSeen(rig.slave), QStringList({"3/20/1", "3/10/1"}));
}

void TestModbusWatcher::updateWakesWaitForDueRequest()
{
    Rig rig;
    QVERIFY(rig.open());
    rig.watcher.appendCell(modbusCell(0x30010, 1, 60000));
    rig.watcher.appendCell(modbusCell(0x40033, 2, 60000));
    rig.watcher.start();
    QVERIFY(rig.slave.waitForRequests(2, 2000));
    QTest::qWait(50);
    QElapsedTimer timer;
    timer.start();
    rig.watcher.requestUpdate({2}, 2);
    QVERIFY(rig.slave.waitForRequests(3, 5000));
    QVERIFY2(timer.elapsed() < 5000, "the update did not wait for the 60 s period");
    QCOMPARE(readsSeen(rig.slave).last(), QString("4/33/1"));
}

void TestModbusWatcher::stopAgainstSilentSlaveAndRestart()
{
    Rig rig;
    rig.slave.setFault(SimulatedModbusSlave::Silence);
    QVERIFY(rig.open());
    for (int i = 0; i < 3; ++i)
        rig.watcher.appendCell(modbusCell(0x30010 + 8 * i, 1, 1));
    rig.watcher.start();
    QVERIFY(rig.slave.waitForRequests(2, 2000));
    QElapsedTimer timer;
    timer.start();
    rig.watcher.requestStop();
    QVERIFY(rig.watcher.wait(3000));
    // Within the transaction in progress: the 250 ms time-out and a few ms of wire,
    // never a second time-out (the settle after it, the next request).
    QVERIFY2(timer.elapsed() < lateDeadlineMs(250), qPrintable(QString::number(timer.elapsed())));
    rig.slave.setFault(SimulatedModbusSlave::NoFault);
    rig.slave.clearLog();
    rig.watcher.start();
    QTRY_COMPARE(rig.receiver.units.size(), 3);
}

// A device that answers 300 ms late, after the line's 250 ms time-out, with
// two groups of two input registers read with the same function and length:
// each late answer is dropped, never shown as the other group's values.
void TestModbusWatcher::lateAnswersNeverPassForOthers()
{
    Rig rig;
    const QList<QPair<int, quint16>> registers = {
        {0x000, 0x1111}, {0x001, 0x2222}, {0x100, 0x3333}, {0x101, 0x4444}};
    for (const auto &r : registers)
        rig.slave.setInputRegister(quint16(r.first), r.second);
    rig.slave.setLateMs(300);
    rig.slave.setFault(SimulatedModbusSlave::LateAnswer);
    QVERIFY(rig.open());
    for (int i = 0; i < registers.size(); ++i)
        rig.watcher.appendCell(modbusCell(0x40000 + registers[i].first, i + 1, 20));
    const auto checkValues = [&] {
        for (const TransferUnit &unit : rig.receiver.units) {
            const quint16 expected = registers[unit.paramId - 1].second;
            QCOMPARE(unit.data, QByteArray() + char(expected & 0xff) + char(expected >> 8));
        }
    };
    rig.watcher.start();
    QVERIFY(rig.slave.waitForRequests(6, 10000));
    QTest::qWait(50);
    checkValues();
    // A machine that holds the slave up may turn one of them into silence.
    QVERIFY(
        std::any_of(rig.receiver.pollFailures.cbegin(), rig.receiver.pollFailures.cend(),
                    [](const QPair<int, QString> &f) { return f.second == "Answer too late"; }));
    rig.slave.setFault(SimulatedModbusSlave::NoFault);
    QTRY_VERIFY_WITH_TIMEOUT(rig.receiver.units.size() >= 4, 10000);
    checkValues();
    QTRY_COMPARE(rig.receiver.pollFailures.last(), qMakePair(0, QString()));
}

void TestModbusWatcher::pollFailuresTellTheirCause_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("silent") << int(SimulatedModbusSlave::Silence) << "No answer";
    QTest::newRow("late") << int(SimulatedModbusSlave::LateAnswer) << "Answer too late";
    QTest::newRow("another address")
        << int(SimulatedModbusSlave::OtherAddress) << "Answer from another slave address (6)";
    QTest::newRow("exception") << int(SimulatedModbusSlave::ExceptionAnswer)
                               << "Exception 02: illegal data address";
    QTest::newRow("wrong crc") << int(SimulatedModbusSlave::BadCrc) << "CRC error";
}

// Three failed polls after a good one, then good ones again: each failure
// with its count, its cause and the time of the last answer, then the end.
void TestModbusWatcher::pollFailuresTellTheirCause()
{
    QFETCH(int, fault);
    Rig rig;
    rig.slave.setHoldingRegister(0x10, 0x0001);
    rig.slave.setExceptionCode(2);
    // Margins for a busy machine: an answer in time may be held up for
    // 500 ms, a late one for 400 ms before its silence ends.
    rig.slave.setLateMs(600);
    rig.slave.setFault(fault, 3, 1);
    QVERIFY(rig.open());
    rig.line.setReadTimeout(500);
    rig.watcher.appendCell(modbusCell(0x30010, 1, 20));
    const QDateTime before = QDateTime::currentDateTime();
    rig.watcher.start();
    QTRY_COMPARE_WITH_TIMEOUT(rig.receiver.pollFailures.size(), 4, 10000);
    QFETCH(QString, reason);
    const QList<QPair<int, QString>> expected = {
        {1, reason}, {2, reason}, {3, reason}, {0, QString()}};
    QCOMPARE(rig.receiver.pollFailures, expected);
    QVERIFY(rig.receiver.lastAnswers[0] >= before);
    QCOMPARE(rig.receiver.lastAnswers[2], rig.receiver.lastAnswers[0]);
    QVERIFY(rig.receiver.lastAnswers[3] > rig.receiver.lastAnswers[2]);
    // The device's one value, shown once: the failures showed nothing.
    QCOMPARE(rig.receiver.units.size(), 1);
    QVERIFY(rig.receiver.linesLost.isEmpty());
}

// One-time reads of a silent device, without polling (the test view's
// mode 0) and while polling is paused, say nothing of polling.
void TestModbusWatcher::oneTimeReadsAreNoPollFailures()
{
    Rig rig;
    rig.slave.setFault(SimulatedModbusSlave::Silence);
    QVERIFY(rig.open());
    rig.line.setReadTimeout(50);
    rig.watcher.appendCell(modbusCell(0x30010, 1, 20));
    rig.watcher.appendCell(modbusCell(0x30011, 1, 20));
    rig.watcher.setCyclic(false);
    rig.watcher.start();
    const auto readOnce = [&rig] {
        for (int i = 0; i < 2; ++i) {
            const int before = rig.slave.requests().size();
            rig.watcher.requestUpdate({1}, ModbusWatcher::SingleUpdate);
            QVERIFY(rig.slave.waitForRequests(before + 2, 5000));
        }
        QTest::qWait(200);
    };
    readOnce();
    QVERIFY(rig.receiver.pollFailures.isEmpty());
    // Polled, then paused: the polls count, the one-time reads do not.
    rig.watcher.setCyclic(true);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.receiver.pollFailures.isEmpty(), 5000);
    rig.watcher.pause();
    QTest::qWait(200);
    const QList<QPair<int, QString>> polled = rig.receiver.pollFailures;
    readOnce();
    QCOMPARE(rig.receiver.pollFailures, polled);
}

// A stop during the silence after a failed request leaves the rest owed; on
// a line that never falls silent a restarted worker waits for it, and a
// second stop ends that wait at once (it lasted up to the chatter limit).
void TestModbusWatcher::stopEndsOwedSilenceOnANoisyLine()
{
    PtyPair pty;
    SerialLine line(pty.slavePath());
    QVERIFY(line.open(QIODevice::ReadWrite));
    std::atomic<bool> chatter{true};
    std::thread noise([&] {
        while (chatter) {
            pty.writeMaster(QByteArray(1, char(0x55)));
            pty.drainMaster();
            QThread::msleep(5);
        }
    });
    ModbusWatcher watcher;
    watcher.setIODevice(&line);
    watcher.setHardwareAddress(5);
    watcher.appendCell(modbusCell(0x30010, 1, 20));
    QObject receiver;
    QStringList reasons;
    QObject::connect(
        &watcher, &ModbusWatcher::pollFailures, &receiver,
        [&reasons](int, QString reason, QDateTime) { reasons << reason; }, Qt::QueuedConnection);
    qint64 longest = 0;
    for (int run = 0; run < 3; ++run) {
        watcher.start();
        // Within the settle of the first failed poll, or the owed silence.
        QTest::qWait(400);
        QElapsedTimer timer;
        timer.start();
        watcher.requestStop();
        const bool ended = watcher.wait(5000);
        longest = qMax(longest, timer.elapsed());
        QVERIFY(ended);
    }
    chatter = false;
    noise.join();
    // A few stop steps; the owed silence took about 2 s.
    QVERIFY2(longest < 1000, qPrintable(QString::number(longest)));
    // A request that the stop kept from going out is no failed poll.
    QCoreApplication::processEvents();
    QVERIFY2(!reasons.contains("Stopped before the request was sent"), qPrintable(reasons.join(';')));
}

// The line goes away: polling stops by itself, the write in progress fails
// with the line's reason, and the loss is reported once.
void TestModbusWatcher::lineGoneStopsPolling()
{
    Rig rig;
    rig.slave.setFault(SimulatedModbusSlave::HangUp, 1, 2);
    QVERIFY(rig.open());
    rig.watcher.appendCell(modbusCell(0x30010, 1, 20));
    QSignalSpy finished(&rig.watcher, &QThread::finished);
    rig.watcher.start();
    QVERIFY(rig.slave.waitForRequests(2, 5000));
    rig.watcher.SetSettings(1, QByteArray::fromHex("0900"));
    QVERIFY(finished.wait(5000));
    QTRY_COMPARE(rig.receiver.linesLost.size(), 1);
    QVERIFY2(rig.receiver.linesLost[0].contains("went away"),
             qPrintable(rig.receiver.linesLost[0]));
    QTRY_VERIFY(!rig.receiver.failures.isEmpty());
    QCOMPARE(rig.receiver.failures.first().second, rig.receiver.linesLost[0]);
    QVERIFY(!rig.watcher.isRunning());
    QTest::qWait(100);
    QCOMPARE(rig.receiver.linesLost.size(), 1);
}

// Two settings share holding register 0x105, the low and the high byte. A
// write of one, without any poll before it, reads the register first and
// keeps the other; a read that fails refuses the write. The same holds for
// cells that the register editor handed back, or made anew from a key.
void TestModbusWatcher::partOfARegisterKeepsTheRest_data()
{
    QTest::addColumn<int>("paramId");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<quint16>("register105");
    QTest::addColumn<QString>("failure");
    const QStringList readThenHigh{"0301050001", "0601050b03"};
    QTest::newRow("low byte") << 105 << QByteArray::fromHex("05") << 0 << QString()
                              << QStringList{"0301050001", "0601050a05"} << quint16(0x0a05)
                              << QString();
    QTest::newRow("high byte") << 106 << QByteArray::fromHex("0b") << 0 << QString()
                               << readThenHigh << quint16(0x0b03) << QString();
    QTest::newRow("high byte handed back")
        << 106 << QByteArray::fromHex("0b") << 0 << "handed back" << readThenHigh
        << quint16(0x0b03) << QString();
    QTest::newRow("high byte made anew")
        << 106 << QByteArray::fromHex("0b") << 0 << "made anew" << readThenHigh << quint16(0x0b03)
        << QString();
    QTest::newRow("two bytes at the high byte")
        << 108 << QByteArray::fromHex("0b0c") << 0 << QString() << readThenHigh
        << quint16(0x0b03) << QString();
    QTest::newRow("two bytes at the high byte, made anew")
        << 108 << QByteArray::fromHex("0b0c") << 0 << "made anew" << readThenHigh
        << quint16(0x0b03) << QString();
    QTest::newRow("whole register, nothing to keep")
        << 107 << QByteArray::fromHex("3412") << 0 << QString() << QStringList{"0601051234"}
        << quint16(0x1234) << QString();
    QTest::newRow("the read fails: no write")
        << 105 << QByteArray::fromHex("05") << int(SimulatedModbusSlave::Silence) << QString()
        << QStringList{"0301050001", "0301050001"} << quint16(0x0a03)
        << "Register not read before the write: No answer";
}

void TestModbusWatcher::partOfARegisterKeepsTheRest()
{
    QFETCH(int, paramId);
    QFETCH(int, fault);
    Rig rig;
    rig.slave.setHoldingRegister(0x105, 0x0a03);
    rig.slave.setFault(fault, 1);
    QVERIFY(rig.open());
    // The one-byte settings 105 and 106, as the device model gives them;
    // 108, a value of two bytes from the high byte on; and 107, a two-byte
    // one that fills the register.
    rig.watcher.appendCell(modbusCell(0x30105, 105));
    for (int highId : {106, 108}) {
        ModbusTransferUnit high = modbusCell(0x30105, highId);
        high.transferUnitOffset = 1;
        high.offsetBit = 8;
        rig.watcher.appendCell(high);
    }
    rig.watcher.appendCell(modbusCell(0x30105, 107));
    // As the register editor hands the cells back: by the keys they print,
    // either left as they were or deleted and added again.
    QFETCH(QString, editor);
    if (!editor.isEmpty()) {
        QMap<QString, QVariant> keys;
        for (const TransferUnit &c : rig.watcher.cells(paramId))
            keys[c.toString()] = c.updatingTimeMs;
        if (editor == "made anew")
            rig.watcher.setCells(paramId, {});
        rig.watcher.setCells(paramId, keys);
    }
    rig.watcher.setCyclic(false);
    rig.watcher.start();
    QFETCH(QByteArray, value);
    rig.watcher.SetSettings(paramId, value);
    QFETCH(QStringList, requests);
    QVERIFY(rig.slave.waitForRequests(requests.size(), 5000));
    QTest::qWait(100);
    QStringList seen;
    for (const QByteArray &r : rig.slave.requests())
        seen << r.mid(1, 5).toHex();
    QCOMPARE(seen, requests);
    QTEST(rig.slave.holdingRegister(0x105), "register105");
    QFETCH(QString, failure);
    if (failure.isEmpty())
        QVERIFY(rig.receiver.failures.isEmpty());
    else
        QCOMPARE(rig.receiver.failures, (QList<QPair<int, QString>>{{paramId, failure}}));
}

QTEST_GUILESS_MAIN(TestModbusWatcher)
#include "tst_modbuswatcher.moc"
