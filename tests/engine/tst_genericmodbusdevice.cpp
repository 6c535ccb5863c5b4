/*
 * Drives GenericModbusDevice against a simulated slave on a serial line, and once against a plain
 * QIODevice. A test hands transaction() a PDU, function code first; the device adds slave address
 * and CRC, and returns the length of the answer's PDU, or -1 with errorString() and lastFailure()
 * set. After a failed exchange settle() waits for the line to fall silent, so that a late answer
 * is not taken for the next one. Silence still owed and the turn to speak are shared by the
 * devices on one line, which two of the tests check with two devices. The CRC and the PDU helpers
 * are also tested alone.
 */
#include "engine/genericmodbusdevice.h"
#include "engine/modbuscrc.h"
#include "engine/modbuspdu.h"
#include "platform/serialline.h"
#include "platform/termiosport.h"
#include "tests/support/cannedline.h"
#include "tests/support/simulatedmodbusslave.h"

#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <thread>

class TestGenericModbusDevice : public QObject
{
    Q_OBJECT
private slots:
    void crc_data();
    void crc();
    void requestFrameOnTheWire();
    void answers_data();
    void answers();
    void settle_data();
    void settle();
    void owedSilenceIsOnlyTheRest();
    void settleGivesUpOnChatter();
    void validity_data();
    void validity();
    void decoding();
    void twoThreadsOnOneLine();
    void slowLineGetsItsWireTime();
    void answerTimeout_data();
    void answerTimeout();
    void anyQIODevice();
};

namespace {

// Slave 1 and the line that leads to it. The slave is started first, as the line needs its port
// path, and the baud rate is set before the line is opened.
struct Rig
{
    SimulatedModbusSlave slave{1};
    SerialLine line;
    bool open(int baud = 9600)
    {
        if (!slave.start())
            return false;
        line.setPortName(slave.portPath());
        line.setBaudRate(baud);
        return line.open(QIODevice::ReadWrite);
    }
};

// Makes the PDU only: function, start and count, the last two with the high byte first. Function
// 3, start 0x10 and count 2 give 03 00 10 00 02; address and CRC are added by the device.
QByteArray readRequest(int function, int start, int count)
{
    QByteArray pdu(5, '\0');
    pdu[0] = char(function);
    ModbusPdu::putBigEndianWord(pdu.data() + 1, quint16(start));
    ModbusPdu::putBigEndianWord(pdu.data() + 3, quint16(count));
    return pdu;
}

} // namespace

void TestGenericModbusDevice::crc_data()
{
    // No bytes at all leave the start value 0xFFFF. The CRC goes on the wire with its low byte
    // first, so 0xCDC5 is sent as c5 cd, and running over a frame together with its own CRC gives
    // 0. That makes a received frame easy to check.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("crc");
    QTest::newRow("check value") << QByteArray("123456789") << 0x4B37;
    QTest::newRow("empty") << QByteArray() << 0xFFFF;
    QTest::newRow("read request") << QByteArray::fromHex("01030000000a") << 0xCDC5;
    QTest::newRow("frame with its crc") << QByteArray::fromHex("01030000000ac5cd") << 0;
}

void TestGenericModbusDevice::crc()
{
    QFETCH(QByteArray, bytes);
    QTEST(int(modbusCrc16(bytes.constData(), bytes.size())), "crc");
}

void TestGenericModbusDevice::requestFrameOnTheWire()
{
    Rig rig;
    QVERIFY(rig.open());
    GenericModbusDevice device(&rig.line, 1);
    QVERIFY(device.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    char answer[64];
    const QByteArray request = readRequest(3, 0, 10);
    // Ten registers make an answer PDU of 22 bytes: function, byte count and 20 bytes of data. The
    // count is the 0x14 in the expected start, which also shows that the slave address is
    // stripped.
    QCOMPARE(device.transaction(request.constData(), request.size(), answer, 22), 22);
    QCOMPARE(rig.slave.requests().value(0), QByteArray::fromHex("01030000000ac5cd"));
    QCOMPARE(QByteArray(answer, 2), QByteArray::fromHex("0314"));
}

void TestGenericModbusDevice::answers_data()
{
    // The request asks for two registers, so a full answer is 6 bytes of PDU and 9 on the wire. A
    // result of -1 goes with an error text and a failure code; an exception from the slave is a
    // result of 2 bytes and no failure. Only CRC errors are logged.
    QTest::addColumn<int>("faults");
    QTest::addColumn<int>("firstRegister");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("pdu");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("failure");
    QTest::addColumn<int>("logTexts");
    const QByteArray good = QByteArray::fromHex("0304002a0007");
    QTest::newRow("good") << 0 << 42 << 6 << good << QString() << 0 << 0;
    // With a byte in front the answer is 10 bytes long, one more than the 9 expected, so the last
    // byte of its CRC is missing when it is checked.
    QTest::newRow("stray byte cuts the crc")
        << int(SimulatedModbusSlave::StrayByte) << 42 << -1 << QByteArray() << "CRC error"
        << int(GenericModbusDevice::CrcError) << 1;
    // An exception frame has 5 bytes. With the stray byte that makes 6, which still fits in the 9
    // expected, so the frame is found whole behind it. 0x83 is function 3 with the top bit set.
    QTest::newRow("exception behind a stray byte")
        << int(SimulatedModbusSlave::StrayByte | SimulatedModbusSlave::ExceptionAnswer) << 42 << 2
        << QByteArray::fromHex("8302") << QString() << 0 << 0;
    QTest::newRow("exception") << int(SimulatedModbusSlave::ExceptionAnswer) << 42 << 2
                               << QByteArray::fromHex("8302") << QString() << 0 << 0;
    QTest::newRow("wrong crc") << int(SimulatedModbusSlave::BadCrc) << 42 << -1 << QByteArray()
                               << "CRC error" << int(GenericModbusDevice::CrcError) << 1;
    QTest::newRow("other slave") << int(SimulatedModbusSlave::OtherAddress) << 42 << -1
                                 << QByteArray() << "Answer from another slave address (2)"
                                 << int(GenericModbusDevice::OtherSlave) << 0;
    // The byte 01 inside the other slave's data is no frame of slave 1.
    QTest::newRow("other slave, this slave's address in its data")
        << int(SimulatedModbusSlave::OtherAddress) << 1 << -1 << QByteArray()
        << "Answer from another slave address (2)" << int(GenericModbusDevice::OtherSlave) << 0;
    // The foreign address counts only when the CRC fits. Here it does not, so the address itself
    // may be wrong, and the error gives just the number of bytes.
    QTest::newRow("other slave, wrong crc")
        << int(SimulatedModbusSlave::OtherAddress | SimulatedModbusSlave::BadCrc) << 42 << -1
        << QByteArray() << "Unreadable answer (9 bytes)" << int(GenericModbusDevice::Unreadable)
        << 0;
    QTest::newRow("silence") << int(SimulatedModbusSlave::Silence) << 42 << -1 << QByteArray()
                             << "No answer" << int(GenericModbusDevice::NoAnswer) << 0;
    QTest::newRow("too late") << int(SimulatedModbusSlave::LateAnswer) << 42 << -1 << QByteArray()
                              << "No answer" << int(GenericModbusDevice::NoAnswer) << 0;
}

void TestGenericModbusDevice::answers()
{
    QFETCH(int, faults);
    QFETCH(int, firstRegister);
    QFETCH(int, result);
    Rig rig;
    rig.slave.setHoldingRegister(0x10, quint16(firstRegister));
    rig.slave.setHoldingRegister(0x11, 7);
    rig.slave.setExceptionCode(2);
    // Far beyond the first wait of about 260 ms, which is 250 ms of the line and 10 ms for 9 bytes
    // at 9600 baud. The late answer is then due some 340 ms after the failure, and the sleep of
    // 500 ms below lets it arrive before the next request.
    rig.slave.setLateMs(600);
    rig.slave.setFault(faults, 1);
    QVERIFY(rig.open());
    GenericModbusDevice device(&rig.line, 1);
    QVERIFY(device.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    QSignalSpy logs(&device, &GenericModbusDevice::log_text);
    char answer[64];
    const QByteArray request = readRequest(3, 0x10, 2);
    const int n = device.transaction(request.constData(), request.size(), answer, 6);
    QCOMPARE(n, result);
    // The pdu column holds for answered rows and the error column for the others, so each row is
    // checked against one of the two.
    if (n > 0)
        QTEST(QByteArray(answer, n), "pdu");
    else
        QTEST(device.errorString(), "error");
    QTEST(int(device.lastFailure()), "failure");
    QTEST(int(logs.count()), "logTexts");
    // Whatever was left of a bad answer is drained: the next one is good.
    if (faults & SimulatedModbusSlave::LateAnswer)
        QThread::msleep(500);
    // This one is answered: a busy machine may hold the slave off for longer
    // than the line's usual time-out.
    rig.line.setReadTimeout(5000);
    QCOMPARE(device.transaction(request.constData(), request.size(), answer, 6), 6);
    QCOMPARE(device.lastFailure(), GenericModbusDevice::NoFailure);
}

// A request whose answer comes late, then a request for other registers
// with the same function and length: the line falls silent first, and the
// second request gets its own answer, never the first one's.
void TestGenericModbusDevice::settle_data()
{
    QTest::addColumn<int>("faults");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<int>("silence");
    QTest::addColumn<QString>("error");
    QTest::newRow("late answer dropped") << int(SimulatedModbusSlave::LateAnswer) << false
                                         << int(GenericModbusDevice::LateBytes) << "No answer";
    QTest::newRow("stopped, the next request waits the rest")
        << int(SimulatedModbusSlave::LateAnswer) << true << int(GenericModbusDevice::Stopped)
        << "No answer";
    QTest::newRow("silent device") << int(SimulatedModbusSlave::Silence) << false
                                   << int(GenericModbusDevice::Silent) << "No answer";
    QTest::newRow("wrong crc, nothing after it") << int(SimulatedModbusSlave::BadCrc) << false
                                                 << int(GenericModbusDevice::Silent) << "CRC error";
}

void TestGenericModbusDevice::settle()
{
    QFETCH(int, faults);
    QFETCH(bool, stop);
    Rig rig;
    // The values tell the two answers apart. Both begin with 04 04, function and byte count, and
    // an answer does not name its start register, so a late first answer would pass as valid for
    // the second request.
    rig.slave.setInputRegister(0x000, 0x1111);
    rig.slave.setInputRegister(0x001, 0x2222);
    rig.slave.setInputRegister(0x100, 0x3333);
    rig.slave.setInputRegister(0x101, 0x4444);
    // The late answer comes after the 500 ms wait and, on a machine that
    // holds the slave up for less than 400 ms, within the silence after it.
    rig.slave.setLateMs(600);
    rig.slave.setFault(faults, 1);
    QVERIFY(rig.open());
    rig.line.setReadTimeout(500);
    GenericModbusDevice device(&rig.line, 1);
    QVERIFY(device.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    std::atomic<bool> stopping{stop};
    device.setStopCheck([&stopping] { return stopping.load(); });
    char answer[16];
    const QByteArray first = readRequest(4, 0x000, 2);
    // The first request goes out and runs into its time-out even while the stop check says true,
    // since no silence is owed yet. Its error is therefore the same in both late rows.
    QCOMPARE(device.transaction(first.constData(), first.size(), answer, 6), -1);
    QTEST(device.errorString(), "error");
    // Takes the length of the whole frame on the wire, here 9 bytes: address, 6 bytes of PDU and 2
    // of CRC.
    QTEST(int(device.settle(9)), "silence");
    const QByteArray second = readRequest(4, 0x100, 2);
    if (stop) {
        // While the stop holds, the silence still owed ends the request
        // before it goes out.
        QCOMPARE(device.transaction(second.constData(), second.size(), answer, 6), -1);
        // A stop has a failure code of its own, so a caller can tell it from a silent slave. The
        // slave has still seen just the first request.
        QCOMPARE(device.lastFailure(), GenericModbusDevice::StopRequested);
        QCOMPARE(rig.slave.requests().size(), 1);
        stopping = false;
    }
    // Answered: a busy machine may hold the slave off for long.
    rig.line.setReadTimeout(5000);
    QCOMPARE(device.transaction(second.constData(), second.size(), answer, 6), 6);
    QCOMPARE(QByteArray(answer, 6), QByteArray::fromHex("040433334444"));
}

// A settle stopped early leaves only the rest of its silence owed: the
// line's next user waits for that rest, not for a whole silence of its own,
// and sends nothing before it is over.
void TestGenericModbusDevice::owedSilenceIsOnlyTheRest()
{
    Rig rig;
    rig.slave.setInputRegister(0x000, 0x1111);
    QVERIFY(rig.open());
    rig.line.setReadTimeout(2500);
    GenericModbusDevice stopped(&rig.line, 1);
    QVERIFY(stopped.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    const long long msNs = 1000000;
    const long long settleStart = monotonicNs();
    // Taken from a moment before settle() begins, so the real end of the silence is never earlier
    // than this. With 2500 ms for the line and 10 ms for 9 bytes it lies 2510 ms ahead, and the
    // stop check ends the settle after about 50 ms.
    const long long owedUntil = settleStart + stopped.answerTimeoutMs(9) * msNs;
    stopped.setStopCheck([settleStart, msNs] { return monotonicNs() - settleStart > 50 * msNs; });
    QCOMPARE(stopped.settle(9), GenericModbusDevice::Stopped);
    // Most of the silence passes before the next user comes.
    QThread::usleep(qMax(0LL, owedUntil - 300 * msNs - monotonicNs()) / 1000);
    // A second device on the same line. It has never settled itself, so it can only wait for the
    // rest if the debt is kept with the line.
    GenericModbusDevice next(&rig.line, 1);
    QVERIFY(next.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    const long long asked = monotonicNs();
    char answer[16];
    const QByteArray request = readRequest(4, 0x000, 1);
    QCOMPARE(next.transaction(request.constData(), request.size(), answer, 4), 4);
    QCOMPARE(rig.slave.requests().size(), 1);
    const long long sent = rig.slave.log().first().startNs;
    QVERIFY2(sent >= owedUntil, "the request went out before the silence was over");
    // About 300 ms; a whole silence would be 2.5 s.
    QVERIFY2(sent - asked < 1200 * msNs, qPrintable(QString::number((sent - asked) / msNs)));
}

// Noise that never stops is left after a while: the poll loop goes on.
void TestGenericModbusDevice::settleGivesUpOnChatter()
{
    PtyPair pty;
    SerialLine line(pty.slavePath());
    QVERIFY(line.open(QIODevice::ReadWrite));
    std::atomic<bool> chatter{true};
    // A byte every 5 ms leaves no gap as long as an answer time-out, so silence never comes and
    // settle() has to end by a limit of its own.
    std::thread noise([&] {
        while (chatter) {
            pty.writeMaster(QByteArray(1, char(0x55)));
            QThread::msleep(5);
        }
    });
    GenericModbusDevice device(&line, 1);
    QVERIFY(device.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    const GenericModbusDevice::Silence silence = device.settle(9);
    // Stopped and joined before the result is compared: QCOMPARE returns from the function on
    // failure, and a std::thread destroyed while still joinable ends the whole program.
    chatter = false;
    noise.join();
    QCOMPARE(silence, GenericModbusDevice::NeverSilent);
}

void TestGenericModbusDevice::validity_data()
{
    // Lengths are those of the PDU. A read gives 2 bytes and the data: 3 registers make 8, and 10
    // coils need 2 data bytes and make 4. Other functions have 5, whatever the quantity. An
    // exception is no valid answer here, and the byte count is compared for registers but not for
    // coils.
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("expectedLength");
    QTest::addColumn<bool>("valid");
    QTest::newRow("3 registers") << 3 << 3 << QByteArray::fromHex("0306000100020003") << 8 << true;
    QTest::newRow("byte count 4") << 3 << 3 << QByteArray::fromHex("0304000100020003") << 8
                                  << false;
    QTest::newRow("other function")
        << 3 << 3 << QByteArray::fromHex("0406000100020003") << 8 << false;
    QTest::newRow("exception") << 3 << 3 << QByteArray::fromHex("8302") << 8 << false;
    QTest::newRow("10 coils") << 1 << 10 << QByteArray::fromHex("01020502") << 4 << true;
    QTest::newRow("coil byte count unchecked")
        << 1 << 10 << QByteArray::fromHex("01090502") << 4 << true;
    QTest::newRow("input registers") << 4 << 1 << QByteArray::fromHex("0402abcd") << 4 << true;
    QTest::newRow("single write") << 6 << 2 << QByteArray::fromHex("0600200005") << 5 << true;
    QTest::newRow("coil write") << 5 << 2 << QByteArray::fromHex("050007ff00") << 5 << true;
    QTest::newRow("unknown function") << 17 << 2 << QByteArray::fromHex("1100000000") << 5 << true;
}

void TestGenericModbusDevice::validity()
{
    QFETCH(int, function);
    QFETCH(int, quantity);
    QFETCH(QByteArray, answer);
    QTEST(ModbusPdu::expectedAnswerLength(function, quantity), "expectedLength");
    QTEST(ModbusPdu::isValidAnswer(answer.constData(), answer.size(), function, quantity), "valid");
}

void TestGenericModbusDevice::decoding()
{
    quint16 coils[10];
    // The data starts behind the function and the byte count. Coils come lowest bit first: 0x05
    // sets coils 0 and 2, and 0x02 in the second byte sets coil 8 + 1 = 9. The top 6 bits of that
    // byte are not used.
    ModbusPdu::decodeValues(1, "\x05\x02", 10, coils);
    const quint16 expectedCoils[10] = {1, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    QVERIFY(std::equal(coils, coils + 10, expectedCoils));
    quint16 regs[2];
    ModbusPdu::decodeValues(4, "\x12\x34\xab\xcd", 2, regs);
    QCOMPARE(regs[0], quint16(0x1234));
    QCOMPARE(regs[1], quint16(0xabcd));
}

void TestGenericModbusDevice::twoThreadsOnOneLine()
{
    Rig rig;
    QVERIFY(rig.open());
    // Every request is answered; a busy machine may hold the slave off.
    rig.line.setReadTimeout(5000);
    const int perThread = 15;
    // Each thread has its own device, so only the line they share can keep the exchanges apart.
    // Good answers are counted here and compared after both joins, on the test's own thread.
    auto worker = [&](int start) {
        GenericModbusDevice device(&rig.line, 1);
        device.open(QIODevice::ReadWrite | QIODevice::Unbuffered);
        const QByteArray request = readRequest(3, start, 4);
        char answer[16];
        int good = 0;
        for (int i = 0; i < perThread; ++i)
            good += device.transaction(request.constData(), request.size(), answer, 10) == 10;
        return good;
    };
    int goodA = 0, goodB = 0;
    std::thread a([&] { goodA = worker(0x100); });
    std::thread b([&] { goodB = worker(0x200); });
    a.join();
    b.join();
    QCOMPARE(goodA, perThread);
    QCOMPARE(goodB, perThread);
    const QList<SimulatedModbusSlave::Frame> log = rig.slave.log();
    // Two threads with 15 exchanges each, and a request and an answer for each exchange, make 60
    // frames.
    QCOMPARE(log.size(), 4 * perThread);
    for (int i = 0; i < log.size(); i += 2) {
        QVERIFY2(log[i].fromMaster && !log[i + 1].fromMaster, "request and answer alternate");
        QCOMPARE(log[i + 1].bytes.mid(1, 2), QByteArray::fromHex("0308"));
        if (i > 0) {
            // From the end of one answer to the start of the next request, whichever thread sends
            // it, the line must rest for at least 10 ms.
            const long long gap = log[i].startNs - log[i - 1].endNs;
            QVERIFY2(gap >= 10000000, qPrintable(QString("gap %1 ns").arg(gap)));
        }
    }
}

void TestGenericModbusDevice::slowLineGetsItsWireTime()
{
    // 63 registers at 2400 baud take over half a second on the wire, more than
    // the line's own 250 ms time-out.
    Rig rig;
    // The slave has to use the rate the line is opened with. The answer has 131 bytes on the wire,
    // which at 10 bits each take about 546 ms.
    rig.slave.setBaudRate(2400);
    rig.slave.setHoldingRegister(62, 0xbeef);
    QVERIFY(rig.open(2400));
    GenericModbusDevice device(&rig.line, 1);
    QVERIFY(device.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    const QByteArray request = readRequest(3, 0, 63);
    char answer[200];
    QCOMPARE(device.transaction(request.constData(), request.size(), answer, 128), 128);
    // Register 62 is the last of the 63. Its value sits at offset 126 of 128, so it is right only
    // if the answer was read to its end.
    QCOMPARE(ModbusPdu::bigEndianWord(answer + 2 + 2 * 62), quint16(0xbeef));
}

void TestGenericModbusDevice::answerTimeout_data()
{
    // The time-out is that of the line plus the time the bytes need at 10 bits each, rounded up to
    // whole milliseconds. 8 bytes at 9600 baud take 8.33 ms and give 259; 256 bytes at 115200 baud
    // take 22.2 ms and give 123. A line that waits without limit stays at -1.
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("lineTimeout");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("timeout");
    QTest::newRow("9600, 8 bytes") << 9600 << 250 << 8 << 259;
    QTest::newRow("1200, 131 bytes") << 1200 << 250 << 131 << 250 + 1092;
    QTest::newRow("115200, 256 bytes") << 115200 << 100 << 256 << 123;
    QTest::newRow("unbounded line") << 9600 << -1 << 8 << -1;
}

void TestGenericModbusDevice::answerTimeout()
{
    QFETCH(int, baud);
    QFETCH(int, lineTimeout);
    QFETCH(int, bytes);
    PtyPair pty;
    SerialLine line(pty.slavePath());
    line.setBaudRate(baud);
    QVERIFY(line.open(QIODevice::ReadWrite));
    line.setReadTimeout(lineTimeout);
    GenericModbusDevice device(&line, 1);
    QTEST(device.answerTimeoutMs(bytes), "timeout");
}

void TestGenericModbusDevice::anyQIODevice()
{
    CannedLine line;
    // One whole frame: address 01, the 6 bytes of PDU expected below, and the CRC 9a 39. It serves
    // a single read, so the second transaction finds nothing.
    line.answer = QByteArray::fromHex("010304002a00079a39");
    GenericModbusDevice device(&line, 1);
    QVERIFY(device.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    // A device that is no SerialLine has no baud rate to reckon with: the time-out is a flat 250
    // ms, without the 10 ms that 9 bytes would add at 9600 baud.
    QCOMPARE(device.answerTimeoutMs(9), 250);
    const QByteArray request = readRequest(3, 0x10, 2);
    char answer[16];
    QCOMPARE(device.transaction(request.constData(), request.size(), answer, 6), 6);
    QCOMPARE(line.written, QByteArray::fromHex("010300100002c5ce"));
    QCOMPARE(QByteArray(answer, 6), QByteArray::fromHex("0304002a0007"));
    // Nothing more comes: the read ends at once with "No answer".
    QCOMPARE(device.transaction(request.constData(), request.size(), answer, 6), -1);
    QCOMPARE(device.errorString(), QString("No answer"));
}

QTEST_GUILESS_MAIN(TestGenericModbusDevice)
#include "tst_genericmodbusdevice.moc"
