/*
 * Checks how a transfer unit carries register bytes into a parameter's value and back. copyInto()
 * and setFromTransferUnit() go from register to value, writeRequestData() goes from value to write
 * request, and the cell address yields both the text key and the function codes. A test with a
 * _data slot runs once per row of it, and QTEST compares a result with the column it names. The
 * last test sends a unit from a worker thread to this one.
 */
#include "engine/modbustransferunit.h"
#include "engine/paramvalue.h"
#include "tests/engine/modbuscell.h"

#include <QtTest>

class TestTransferUnit : public QObject
{
    Q_OBJECT
private slots:
    void copyInto_data();
    void copyInto();
    void twoRegistersAssembleOneValue();
    void keys_data();
    void keys();
    void fromKey_data();
    void fromKey();
    void functionCodes_data();
    void functionCodes();
    void writeRequestData_data();
    void writeRequestData();
    void queuedSignalCarriesCopy();
};

// Register bytes come low byte first, so 3412 is 0x1234. A bit offset shifts that number right: by
// 4 it is 0x0123, stored as 2301. The parameter offset is the byte of the value where the result
// goes; what does not fit is dropped and the value keeps its size. The changed column tells
// whether the value became different, not whether bytes were copied.
void TestTransferUnit::copyInto_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("offsetBit");
    QTest::addColumn<int>("paramOffset");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<bool>("changed");
    const QByteArray zero2(2, '\0');
    QTest::newRow("plain") << QByteArray::fromHex("3412") << 0 << 0 << zero2
                           << QByteArray::fromHex("3412") << true;
    QTest::newRow("plain again") << QByteArray::fromHex("3412") << 0 << 0
                                 << QByteArray::fromHex("3412") << QByteArray::fromHex("3412")
                                 << false;
    QTest::newRow("bit offset 4") << QByteArray::fromHex("3412") << 4 << 0 << zero2
                                  << QByteArray::fromHex("2301") << true;
    QTest::newRow("bit offset 8") << QByteArray::fromHex("3412") << 8 << 0 << zero2
                                  << QByteArray::fromHex("1200") << true;
    QTest::newRow("bit offset 12")
        << QByteArray::fromHex("3412") << 12 << 0 << zero2 << QByteArray::fromHex("0100") << true;
    QTest::newRow("bit offset 16 empties")
        << QByteArray::fromHex("3412") << 16 << 0 << zero2 << zero2 << false;
    QTest::newRow("param offset 2 of 2 bytes")
        << QByteArray::fromHex("3412") << 0 << 2 << zero2 << zero2 << false;
    // 34 lands in byte 1; 12 would need byte 2, which a two-byte value lacks.
    QTest::newRow("param offset 1 cuts")
        << QByteArray::fromHex("3412") << 0 << 1 << zero2 << QByteArray::fromHex("0034") << true;
    QTest::newRow("into 1 byte") << QByteArray::fromHex("3412") << 0 << 0 << QByteArray(1, '\0')
                                 << QByteArray::fromHex("34") << true;
    QTest::newRow("longer value keeps tail")
        << QByteArray::fromHex("3412") << 0 << 1 << QByteArray::fromHex("aabbccdd")
        << QByteArray::fromHex("aa3412dd") << true;
    QTest::newRow("empty data") << QByteArray() << 0 << 0 << zero2 << zero2 << false;
}

void TestTransferUnit::copyInto()
{
    QFETCH(QByteArray, data);
    QFETCH(int, offsetBit);
    QFETCH(int, paramOffset);
    QFETCH(QByteArray, before);
    TransferUnit unit(data, 1);
    unit.offsetBit = quint8(offsetBit);
    unit.paramOffset = quint8(paramOffset);
    QByteArray value = before;
    QTEST(unit.copyInto(value), "changed");
    QTEST(value, "after");
}

void TestTransferUnit::twoRegistersAssembleOneValue()
{
    ParamDescriptor d;
    d.digits = 9;
    ParamValue v(&d);
    TransferUnit low(QByteArray::fromHex("3412"), 1);
    TransferUnit high(QByteArray::fromHex("0100"), 1);
    // Puts the second register above the first: its 01 becomes byte 2 and counts 65536, so the
    // text is 4660 + 65536 = 70196.
    high.paramOffset = 2;
    QVERIFY(v.setFromTransferUnit(low, 10));
    QVERIFY(v.setFromTransferUnit(high, 20));
    QCOMPARE(v.text(), QString::number(0x1234 + 65536 * 1));
}

// A key is the address in hex, then the bit offset after a colon and the parameter offset after a
// bar, each left out when zero. The bit offset counts modulo 16, so 17 gives :1 and 16 gives no
// bit part.
void TestTransferUnit::keys_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("offsetBit");
    QTest::addColumn<int>("paramOffset");
    QTest::addColumn<QString>("key");
    QTest::newRow("no offsets") << 0x40005 << 0 << 0 << "40005";
    QTest::newRow("both offsets") << 0x30010 << 4 << 2 << "30010:4|2";
    QTest::newRow("bit offset 16 wraps to 0") << 0x30010 << 16 << 0 << "30010";
    QTest::newRow("bit offset 17 within the cell") << 0x30010 << 17 << 0 << "30010:1";
    QTest::newRow("param offset only") << 0x10007 << 0 << 3 << "10007|3";
}

void TestTransferUnit::keys()
{
    QFETCH(int, address);
    QFETCH(int, offsetBit);
    QFETCH(int, paramOffset);
    ModbusTransferUnit unit;
    unit.cellAddress = address;
    unit.offsetBit = quint8(offsetBit);
    unit.paramOffset = quint8(paramOffset);
    QTEST(unit.toString(), "key");
}

// The byte offset is not written in the key but follows from a bit offset that is a multiple of 8:
// 8 gives 1, 16 gives 2, while 12 gives 0. Unlike toString(), setFromKey() keeps a bit offset of
// 16, so that key does not survive a round trip.
void TestTransferUnit::fromKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("cell");
    QTest::newRow("no offsets") << "40005"
                                << "address 40005, bit 0, byte 0, in the parameter 0";
    QTest::newRow("both offsets") << "30010:4|2"
                                  << "address 30010, bit 4, byte 0, in the parameter 2";
    QTest::newRow("high byte") << "30105:8" << "address 30105, bit 8, byte 1, in the parameter 0";
    QTest::newRow("high byte, later in the parameter")
        << "30105:8|3" << "address 30105, bit 8, byte 1, in the parameter 3";
    QTest::newRow("bit offset 12 is no whole byte")
        << "30105:12" << "address 30105, bit 12, byte 0, in the parameter 0";
    QTest::newRow("bit offset 16") << "30105:16"
                                   << "address 30105, bit 16, byte 2, in the parameter 0";
    QTest::newRow("further separators") << "40020|1|9"
                                        << "address 40020, bit 0, byte 0, in the parameter 1";
    // Parts that are not numbers become 0 instead of leaving the old field in place.
    QTest::newRow("unreadable numbers") << "zz:x|y"
                                        << "address 0, bit 0, byte 0, in the parameter 0";
}

// What a key says replaces every offset the unit had.
void TestTransferUnit::fromKey()
{
    QFETCH(QString, key);
    ModbusTransferUnit unit;
    // Each field starts out nonzero, so one that setFromKey() leaves alone shows up in the result.
    unit.cellAddress = 0x10001;
    unit.offsetBit = 3;
    unit.transferUnitOffset = 1;
    unit.paramOffset = 5;
    unit.setFromKey(key);
    QTEST(QString("address %1, bit %2, byte %3, in the parameter %4")
              .arg(unit.cellAddress, 0, 16)
              .arg(unit.offsetBit)
              .arg(unit.transferUnitOffset)
              .arg(unit.paramOffset),
          "cell");
}

// The address bits from 16 up give the read function: 0x30010 gives 3. Bits 4 to 6 of that number
// are cleared, so 0x73 becomes 3 and 0x10 becomes 0, while 0x83 stays. Coils (1) are written with
// function 5 and holding registers (3) with 6; the other types expect 0. Just 1 to 4, the Modbus
// read functions, are polled.
void TestTransferUnit::functionCodes_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("readCode");
    QTest::addColumn<int>("writeCode");
    QTest::addColumn<bool>("polled");
    QTest::newRow("coil") << 0x10000 << 1 << 5 << true;
    QTest::newRow("discrete input") << 0x20000 << 2 << 0 << true;
    QTest::newRow("holding register") << 0x30010 << 3 << 6 << true;
    QTest::newRow("input register") << 0x40010 << 4 << 0 << true;
    QTest::newRow("type 5") << 0x50001 << 5 << 0 << false;
    QTest::newRow("bits 4-6 cleared") << 0x730001 << 3 << 6 << true;
    QTest::newRow("bit 7 kept, no read function") << 0x830001 << 0x83 << 0 << false;
    QTest::newRow("write function 6") << 0x60001 << 6 << 0 << false;
    QTest::newRow("function 0, as the register editor's keys may give")
        << 0x0001 << 0 << 0 << false;
    QTest::newRow("function 16") << 0x100001 << 0 << 0 << false;
}

void TestTransferUnit::functionCodes()
{
    QFETCH(int, address);
    TransferUnit unit;
    unit.cellAddress = address;
    QTEST(unit.requestFunctionCode(), "readCode");
    QTEST(unit.writeFunctionCode(), "writeCode");
    QTEST(unit.isPolled(), "polled");
}

// A request is two words, low byte first: the register number without its type, then the new
// content. So 0x30120 with 0500 gives 2001 0500. The parameter offset is where reading starts in
// the value, the unit offset where writing starts in the register; register bytes that the value
// does not reach are taken from unitData.
void TestTransferUnit::writeRequestData_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<QByteArray>("unitData");
    QTest::addColumn<int>("paramOffset");
    QTest::addColumn<int>("unitOffset");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("writeCode");
    QTest::addColumn<QByteArray>("request");
    // Whether the value fills the whole register, so that nothing of the
    // register needs to be read before the write.
    QTest::addColumn<bool>("fills");
    const QByteArray zero2(2, '\0');
    // Modbus switches a coil on with 0xFF00, here 00ff, and off with 0. A nonzero bit in either
    // byte of the value means on.
    QTest::newRow("coil on") << 0x10010 << zero2 << 0 << 0 << QByteArray::fromHex("01") << 5
                             << QByteArray::fromHex("100000ff") << false;
    QTest::newRow("coil off") << 0x10010 << zero2 << 0 << 0 << QByteArray::fromHex("0000") << 5
                              << QByteArray::fromHex("10000000") << true;
    QTest::newRow("coil value 2 is on") << 0x10010 << zero2 << 0 << 0 << QByteArray::fromHex("0200")
                                        << 5 << QByteArray::fromHex("100000ff") << true;
    QTest::newRow("coil high byte only is on")
        << 0x10010 << zero2 << 0 << 0 << QByteArray::fromHex("0001") << 5
        << QByteArray::fromHex("100000ff") << true;
    QTest::newRow("register") << 0x30120 << zero2 << 0 << 0 << QByteArray::fromHex("0500") << 6
                              << QByteArray::fromHex("20010500") << true;
    QTest::newRow("high word of a long")
        << 0x30021 << zero2 << 2 << 0 << QByteArray::fromHex("11223344") << 6
        << QByteArray::fromHex("21003344") << true;
    // aa is kept from unitData and 77 replaces bb, so the register's content must be known before
    // the write.
    QTest::newRow("into the high byte")
        << 0x30021 << QByteArray::fromHex("aabb") << 0 << 1 << QByteArray::fromHex("77") << 6
        << QByteArray::fromHex("2100aa77") << false;
    QTest::newRow("unit offset 2 keeps data")
        << 0x30021 << QByteArray::fromHex("aabb") << 0 << 2 << QByteArray::fromHex("7788") << 6
        << QByteArray::fromHex("2100aabb") << false;
    QTest::newRow("short value") << 0x30021 << QByteArray::fromHex("aabb") << 0 << 0
                                 << QByteArray::fromHex("77") << 6
                                 << QByteArray::fromHex("210077bb") << false;
    // 77 goes to byte 1; 88 would fall outside the register and is dropped.
    QTest::newRow("two bytes into the high byte")
        << 0x30021 << QByteArray::fromHex("aabb") << 0 << 1 << QByteArray::fromHex("7788") << 6
        << QByteArray::fromHex("2100aa77") << false;
    QTest::newRow("last byte of a long")
        << 0x30021 << QByteArray::fromHex("aabb") << 3 << 0 << QByteArray::fromHex("11223344")
        << 6 << QByteArray::fromHex("210044bb") << false;
}

void TestTransferUnit::writeRequestData()
{
    QFETCH(int, address);
    QFETCH(QByteArray, unitData);
    QFETCH(int, paramOffset);
    QFETCH(int, unitOffset);
    QFETCH(QByteArray, value);
    QFETCH(int, writeCode);
    ModbusTransferUnit unit;
    unit.cellAddress = address;
    unit.data = unitData;
    unit.paramOffset = quint8(paramOffset);
    unit.transferUnitOffset = quint8(unitOffset);
    unit.offsetBit = 4; // plays no part in writing
    QTEST(unit.writeRequestData(value, writeCode), "request");
    // True when the unit offset is 0 and at least two bytes remain after the parameter offset: of
    // four bytes, offset 2 leaves two, offset 3 only one.
    QTEST(unit.fillsRegister(value.size()), "fills");
}

class UnitSender : public QObject
{
    Q_OBJECT
signals:
    void changed(TransferUnit unit, QTime time);
};

class UnitReceiver : public QObject
{
    Q_OBJECT
public:
    TransferUnit last;
    // Null until take() has run, which is what the test waits for. It is set after last, so the
    // unit is there by then.
    QThread *thread = nullptr;
public slots:
    void take(TransferUnit unit, QTime)
    {
        last = unit;
        thread = QThread::currentThread();
    }
};

void TestTransferUnit::queuedSignalCarriesCopy()
{
    // A queued connection copies its arguments into an event, which needs the type to be known by
    // this name.
    qRegisterMetaType<TransferUnit>("TransferUnit");
    UnitSender sender;
    UnitReceiver receiver;
    connect(&sender, SIGNAL(changed(TransferUnit, QTime)), &receiver,
            SLOT(take(TransferUnit, QTime)), Qt::QueuedConnection);
    ModbusTransferUnit cell = modbusCell(0x30010, 9, 500, 2);
    cell.offsetBit = 4;
    cell.data = QByteArray::fromHex("0102");
    QThread worker;
    worker.start();
    QObject context;
    // Code invoked on context now runs in the worker's event loop, so the signal is emitted from
    // that thread. An object with a parent could not be moved.
    context.moveToThread(&worker);
    QMetaObject::invokeMethod(&context, [&] { emit sender.changed(cell, QTime(1, 2, 3)); });
    // Spins this thread's event loop, without which the queued slot would not run.
    QTRY_VERIFY(receiver.thread != nullptr);
    // A QThread must not be destroyed while it runs, and the lambda above refers to locals of this
    // function.
    worker.quit();
    worker.wait();
    QCOMPARE(receiver.thread, QThread::currentThread());
    QCOMPARE(receiver.last.toString(), QString("30010:4|2"));
    QCOMPARE(receiver.last.paramId, 9);
    QCOMPARE(receiver.last.updatingTimeMs, 500);
    QCOMPARE(receiver.last.data, QByteArray::fromHex("0102"));
}

QTEST_GUILESS_MAIN(TestTransferUnit)
#include "tst_transferunit.moc"
