/*
 * Tests a single Modbus request object: the bytes it sends, when it is next due, and what a poll
 * reports and stores. The request and timing tests need no line: they build ModbusData directly,
 * and the timing ones swap its clock for a time they set. The poll tests go through Rig, where a
 * simulated slave answers on a serial port, so a request passes from poll() through the device and
 * the line, and its answer comes back the same way. Each _data function fills the table for the
 * test of the same name.
 */
#include "engine/genericmodbusdevice.h"
#include "engine/modbusdata.h"
#include "engine/modbustransferunit.h"
#include "platform/serialline.h"
#include "tests/support/simulatedmodbusslave.h"

#include <QtTest>

class TestModbusData : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and each data row. setClock() is static, so a
    // fake clock left in place would reach later tests, some of which set none.
    void cleanup() { ModbusData::setClock(nullptr); }
    void requestPdus_data();
    void requestPdus();
    void dueTimes_data();
    void dueTimes();
    void dueOrder_data();
    void dueOrder();
    void pollReportsChanges();
    void pollCoils();
    void failedPollKeepsImages();
    void singleWrite_data();
    void singleWrite();
};

namespace {

// fakeClock() takes no arguments, so the tests hand it the time through this variable.
QTime fakeNow;
QTime fakeClock()
{
    return fakeNow;
}

// Members are destroyed in reverse order, so the line goes before the slave whose port it opened.
// device stays null until both the slave and the line are up.
struct Rig
{
    SimulatedModbusSlave slave{1};
    SerialLine line;
    GenericModbusDevice *device = nullptr;
    bool open()
    {
        if (!slave.start())
            return false;
        line.setPortName(slave.portPath());
        if (!line.open(QIODevice::ReadWrite))
            return false;
        device = new GenericModbusDevice(&line, 1, &line);
        expectAnswers(true);
        // Unbuffered keeps QIODevice from reading ahead into a buffer of its own.
        return device->open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    }
    // A request that is answered may wait long, since a busy machine may
    // hold the slave off; one that is not waits the line's usual time.
    void expectAnswers(bool answered) { line.setReadTimeout(answered ? 5000 : 250); }
};

} // namespace

// Requests are bare PDUs, without slave address and CRC, and answerLength counts the same way.
// Three registers give function, byte count and 6 data bytes, so 8; ten coils fit in 2 data bytes,
// so 4. A write's answer holds function, address and value, so 5.
void TestModbusData::requestPdus_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("address");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("answerLength");
    QTest::newRow("read 3 holding")
        << false << 3 << 0x10 << QByteArray() << 3 << QByteArray::fromHex("0300100003") << 8;
    QTest::newRow("read 10 coils")
        << false << 1 << 0x07 << QByteArray() << 10 << QByteArray::fromHex("010007000a") << 4;
    // Write data is a row of 16-bit words, low byte first: 20 00 05 00 is register 0x0020, then
    // value 0x0005. The request carries each word high byte first.
    QTest::newRow("write register") << true << 6 << 0x20 << QByteArray::fromHex("20000500") << 2
                                    << QByteArray::fromHex("0600200005") << 5;
    QTest::newRow("write coil") << true << 5 << 0x07 << QByteArray::fromHex("070000ff") << 2
                                << QByteArray::fromHex("050007ff00") << 5;
    // Three bytes still count as two words; the lone ab becomes the low byte of 00ab.
    QTest::newRow("odd data byte") << true << 6 << 0x01 << QByteArray::fromHex("0100ab") << 2
                                   << QByteArray::fromHex("06000100ab") << 5;
}

void TestModbusData::requestPdus()
{
    QFETCH(bool, write);
    QFETCH(int, function);
    QFETCH(int, address);
    QFETCH(QByteArray, data);
    QFETCH(int, count);
    ModbusData r =
        write ? ModbusData(nullptr, quint8(function), quint16(address), data, 1, -1)
              : ModbusData(nullptr, quint8(function), quint16(address), quint16(count), 0, 1000);
    QCOMPARE(int(r.count()), count);
    QTEST(r.request(), "request");
    QTEST(r.expectedAnswerLength(), "answerLength");
}

// The result is the period less the time since the last poll, negative when overdue, and -1 for a
// request never polled. QTime has no date, so the sums must wrap at midnight: 23:59:50 to 0:00:05
// is 15 s, which leaves 45000 of 60000.
void TestModbusData::dueTimes_data()
{
    QTest::addColumn<int>("period");
    QTest::addColumn<QTime>("created");
    QTest::addColumn<QTime>("polled");
    QTest::addColumn<QTime>("now");
    QTest::addColumn<int>("msecs");
    const QTime none;
    QTest::newRow("new request is due") << 1000 << QTime(10, 0) << none << QTime(10, 0) << -1;
    QTest::newRow("new request after midnight")
        << 60000 << QTime(0, 0, 30) << none << QTime(0, 0, 30) << -1;
    QTest::newRow("polled before midnight")
        << 60000 << QTime(23, 0) << QTime(23, 59, 50) << QTime(0, 0, 5) << 45000;
    QTest::newRow("due again after midnight")
        << 60000 << QTime(23, 0) << QTime(23, 59, 50) << QTime(0, 0, 50) << 0;
    QTest::newRow("same day") << 3000 << QTime(8, 0) << QTime(8, 0, 1) << QTime(8, 0, 2) << 2000;
    QTest::newRow("overdue") << 3000 << QTime(8, 0) << QTime(8, 0, 1) << QTime(8, 0, 6) << -2000;
    // A last poll after now was yesterday's: overdue by nearly a day.
    QTest::newRow("clock set back an hour")
        << 1000 << QTime(2, 0) << QTime(2, 59, 59) << QTime(2, 0, 0, 500) << -82800500;
    // From 8:00:01 round to 8:00:00 is 86399000 ms, and 60000 less that is -86339000.
    QTest::newRow("clock set back a second")
        << 60000 << QTime(8, 0) << QTime(8, 0, 1) << QTime(8, 0) << -86339000;
    QTest::newRow("new request with a period longer than since midnight")
        << 36000000 << QTime(5, 0) << none << QTime(5, 0) << -1;
    // A period of 0 or less counts to the day's last millisecond, 23:59:59.999, which is 43199999
    // ms after noon.
    QTest::newRow("once a day at noon") << -1 << QTime(12, 0) << none << QTime(12, 0) << 43199999;
    QTest::newRow("period 0 before midnight")
        << 0 << QTime(12, 0) << none << QTime(23, 59, 59, 999) << 0;
}

void TestModbusData::dueTimes()
{
    QFETCH(int, period);
    QFETCH(QTime, created);
    QFETCH(QTime, polled);
    QFETCH(QTime, now);
    ModbusData::setClock(fakeClock);
    fakeNow = created;
    ModbusData r(nullptr, 3, 0, 1, 0, period);
    // An invalid time stands for "never polled": touch() is skipped and the request stays new.
    if (polled.isValid()) {
        fakeNow = polled;
        r.touch();
        QCOMPARE(r.lastPoll(), polled);
    }
    fakeNow = now;
    QTEST(r.msecsToNextPoll(), "msecs");
}

// Both requests are touched at 9:00, so the periods alone decide: 9:00:01 comes before 9:00:05.
// Periods of 0 and -1 both mean the end of the day, and with equal due times neither is before the
// other, as a strict ordering requires.
void TestModbusData::dueOrder_data()
{
    QTest::addColumn<int>("periodA");
    QTest::addColumn<int>("periodB");
    QTest::addColumn<bool>("aBeforeB");
    QTest::addColumn<bool>("bBeforeA");
    QTest::newRow("shorter first") << 1000 << 5000 << true << false;
    QTest::newRow("equal is not before") << 1000 << 1000 << false << false;
    QTest::newRow("daily never before") << -1 << 5000 << false << true;
    QTest::newRow("two daily") << 0 << -1 << false << false;
}

void TestModbusData::dueOrder()
{
    QFETCH(int, periodA);
    QFETCH(int, periodB);
    ModbusData::setClock(fakeClock);
    fakeNow = QTime(9, 0);
    ModbusData a(nullptr, 3, 0, 1, 0, periodA);
    ModbusData b(nullptr, 3, 0, 1, 0, periodB);
    a.touch();
    b.touch();
    QTEST(a.isDueBefore(b), "aBeforeB");
    QTEST(b.isDueBefore(a), "bBeforeA");
}

void TestModbusData::pollReportsChanges()
{
    Rig rig;
    rig.slave.setHoldingRegister(0x10, 1);
    rig.slave.setHoldingRegister(0x11, 2);
    rig.slave.setHoldingRegister(0x12, 3);
    QVERIFY(rig.open());
    ModbusData r(nullptr, 3, 0x10, 3, 0, 1000);
    QCOMPARE(r.registerValue(0x10), 0);
    QCOMPARE(r.poll(rig.device), (QList<quint16>{0x10, 0x11, 0x12}));
    QVERIFY(r.lastPollSucceeded());
    QCOMPARE(r.poll(rig.device), QList<quint16>());
    rig.slave.setHoldingRegister(0x11, 5);
    QCOMPARE(r.poll(rig.device), QList<quint16>{0x11});
    QCOMPARE(r.registerValue(0x10), 1);
    QCOMPARE(r.registerValue(0x11), 5);
    QCOMPARE(r.registerValue(0x12), 3);
    // Addresses just outside the three that were read give -1, which no 16-bit value can be
    // confused with.
    QCOMPARE(r.registerValue(0x13), -1);
    QCOMPARE(r.registerValue(0x0f), -1);
}

void TestModbusData::pollCoils()
{
    Rig rig;
    const bool pattern[10] = {1, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    for (int i = 0; i < 10; ++i)
        rig.slave.setCoil(quint16(i), pattern[i]);
    QVERIFY(rig.open());
    ModbusData r(nullptr, 1, 0, 10, 0, 1000);
    // The first poll reports all ten coils, although seven are 0: with no earlier answer to
    // compare with, everything counts as changed.
    QCOMPARE(r.poll(rig.device).size(), 10);
    // Log entry 1 is the answer, after the request at 0. Past the slave address come function 01,
    // byte count 02, then the coils, lowest bit first: 05 is coils 0 and 2, 02 is coil 9.
    QCOMPARE(rig.slave.log().value(1).bytes.mid(1, 4), QByteArray::fromHex("01020502"));
    for (int i = 0; i < 10; ++i)
        QCOMPARE(r.registerValue(quint16(i)), int(pattern[i]));
}

void TestModbusData::failedPollKeepsImages()
{
    Rig rig;
    rig.slave.setInputRegister(4, 77);
    QVERIFY(rig.open());
    ModbusData::setClock(fakeClock);
    fakeNow = QTime(10, 0);
    ModbusData r(nullptr, 4, 4, 1, 0, 1000);
    QCOMPARE(r.poll(rig.device), QList<quint16>{4});
    rig.slave.setInputRegister(4, 78);
    // The fault covers one request, so the poll after the failed one gets a good answer again.
    rig.slave.setFault(SimulatedModbusSlave::ExceptionAnswer, 1);
    fakeNow = QTime(10, 5);
    rig.expectAnswers(false); // the short exception answer leaves the read waiting
    QCOMPARE(r.poll(rig.device), QList<quint16>());
    QVERIFY(!r.lastPollSucceeded());
    QCOMPARE(r.lastError(), QString("Exception 04: slave device failure"));
    rig.expectAnswers(true);
    // The time of the attempt is kept even though it failed.
    QCOMPARE(r.lastPoll(), QTime(10, 5));
    QCOMPARE(r.registerValue(4), 77);
    // The next good answer is compared with the last good one.
    QCOMPARE(r.poll(rig.device), QList<quint16>{4});
    QCOMPARE(r.registerValue(4), 78);
}

void TestModbusData::singleWrite_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("frame");
    // The cell address holds the table above the low 16 bits: 0x30020 is holding register 0x20,
    // written with function 6. The frame is slave address, PDU and CRC; an empty frame, as for the
    // coil, is not compared.
    QTest::newRow("holding register")
        << 0x30020 << QByteArray::fromHex("0500") << QByteArray::fromHex("0106002000054803");
    QTest::newRow("coil") << 0x10007 << QByteArray::fromHex("01") << QByteArray();
}

void TestModbusData::singleWrite()
{
    QFETCH(int, address);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, frame);
    Rig rig;
    QVERIFY(rig.open());
    ModbusTransferUnit cell;
    cell.cellAddress = address;
    const int code = cell.writeFunctionCode();
    ModbusData w(nullptr, quint8(code), cell.registerAddress(), cell.writeRequestData(value, code),
                 ModbusData::WriteMode, -1);
    // A write returns an empty list whether it succeeds or fails, so only lastPollSucceeded()
    // tells the two apart. Nor does it keep the value written: registerValue() stays -1.
    QCOMPARE(w.poll(rig.device), QList<quint16>());
    QVERIFY(w.lastPollSucceeded());
    QCOMPARE(w.registerValue(cell.registerAddress()), -1);
    if (code == 6)
        QCOMPARE(rig.slave.holdingRegister(0x20), quint16(5));
    else
        QVERIFY(rig.slave.coil(7));
    if (!frame.isEmpty())
        QCOMPARE(rig.slave.requests().value(0), frame);
    // No answer: not confirmed.
    rig.slave.setFault(SimulatedModbusSlave::Silence, 1);
    rig.expectAnswers(false);
    QCOMPARE(w.poll(rig.device), QList<quint16>());
    QVERIFY(!w.lastPollSucceeded());
}

QTEST_GUILESS_MAIN(TestModbusData)
#include "tst_modbusdata.moc"
