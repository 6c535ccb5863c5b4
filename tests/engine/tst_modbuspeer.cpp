/*
 * Checks the engine's reads and single writes against a slave built on libmodbus. One slave, line
 * and device are set up before the first test and shared by all of them, so a write made in one
 * test is seen by those after it. The slave's four tables are filled from pattern(), and reads()
 * computes the same pattern again to know what each poll must return.
 */
#include "engine/genericmodbusdevice.h"
#include "engine/modbusdata.h"
#include "engine/modbustransferunit.h"
#include "platform/serialline.h"
#include "tests/support/libmodbusslave.h"

#include <QtTest>

// The engine's master against libmodbus's slave: an independent reading of
// the same protocol.
class TestModbusPeer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void reads_data();
    void reads();
    // Must stay after reads(), since Qt Test runs slots in the order declared. It flips coils 7
    // and 8, which lie within the "16 coils" row, coils 3 to 18.
    void singleWrites();

private:
    LibmodbusSlave *peer = nullptr;
    SerialLine *line = nullptr;
    GenericModbusDevice *device = nullptr;
};

namespace {

// The function is part of the sum, so reading the wrong table shows: function 3, address 10 gives
// 1071047, cut to 16 bits 22471. Both factors are odd, so for coils and discrete inputs the lowest
// bit alternates with the address and differs between the two tables.
quint16 pattern(int function, int address)
{
    return quint16((function * 7919 + address * 104729) & 0xffff);
}

} // namespace

void TestModbusPeer::initTestCase()
{
    // The slave address 17 must match the one given to the device below.
    peer = new LibmodbusSlave(17);
    for (int a = 0; a < LibmodbusSlave::MapSize; ++a) {
        peer->setCoil(a, pattern(1, a) & 1);
        peer->setDiscreteInput(a, pattern(2, a) & 1);
        peer->setHoldingRegister(a, pattern(3, a));
        peer->setInputRegister(a, pattern(4, a));
    }
    QVERIFY2(peer->start(), qPrintable(peer->errorString()));
    line = new SerialLine(peer->portPath());
    line->setBaudRate(115200);
    // The slave serves from threads of its own that a busy machine may hold
    // off for a while; every request here is answered, so a long wait costs
    // nothing, and an answer taken for late would confuse the next request.
    line->setReadTimeout(5000);
    QVERIFY2(line->open(QIODevice::ReadWrite), qPrintable(line->errorString()));
    device = new GenericModbusDevice(line, 17, line);
    QVERIFY(device->open(QIODevice::ReadWrite | QIODevice::Unbuffered));
}

void TestModbusPeer::cleanupTestCase()
{
    // The line goes first, while the slave still holds the other end. After a failed setup either
    // pointer may be null, which delete accepts.
    delete line;
    delete peer;
}

void TestModbusPeer::reads_data()
{
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("count");
    QTest::newRow("1 register") << 3 << 10 << 1;
    QTest::newRow("10 registers") << 3 << 100 << 10;
    // 125 registers, 250 data bytes, is the most that Modbus allows in one read.
    QTest::newRow("125 registers") << 3 << 500 << 125;
    QTest::newRow("16 coils") << 1 << 3 << 16;
    // 13 bits leave the second data byte partly unused.
    QTest::newRow("13 discrete inputs") << 2 << 40 << 13;
    QTest::newRow("7 input registers") << 4 << 900 << 7;
}

void TestModbusPeer::reads()
{
    QFETCH(int, function);
    QFETCH(int, start);
    QFETCH(int, count);
    ModbusData r(nullptr, quint8(function), quint16(start), quint16(count), 0, 1000);
    // Every row polls a new request, and a first poll reports each address, so the size equals
    // count.
    QCOMPARE(r.poll(device).size(), count);
    QVERIFY(r.lastPollSucceeded());
    for (int i = 0; i < count; ++i) {
        const int expected =
            function <= 2 ? pattern(function, start + i) & 1 : pattern(function, start + i);
        QCOMPARE(r.registerValue(quint16(start + i)), expected);
    }
}

void TestModbusPeer::singleWrites()
{
    const struct
    {
        int address;
        QByteArray value;
    } writes[] = {{0x30020, QByteArray::fromHex("3412")},
                  {0x10007, QByteArray::fromHex("01")},
                  {0x10008, QByteArray::fromHex("00")}};
    for (const auto &w : writes) {
        ModbusTransferUnit cell;
        cell.cellAddress = w.address;
        const int code = cell.writeFunctionCode();
        ModbusData write(nullptr, quint8(code), cell.registerAddress(),
                         cell.writeRequestData(w.value, code), ModbusData::WriteMode, -1);
        QCOMPARE(write.poll(device), QList<quint16>());
        QVERIFY(write.lastPollSucceeded());
    }
    // The value bytes 34 12 are low byte first, hence 0x1234.
    QCOMPARE(peer->holdingRegister(0x20), quint16(0x1234));
    QVERIFY(peer->coil(7));
    QVERIFY(!peer->coil(8));
    // Read back through the engine as well.
    ModbusData r(nullptr, 3, 0x20, 1, 0, 1000);
    r.poll(device);
    QCOMPARE(r.registerValue(0x20), 0x1234);
}

QTEST_GUILESS_MAIN(TestModbusPeer)
#include "tst_modbuspeer.moc"
