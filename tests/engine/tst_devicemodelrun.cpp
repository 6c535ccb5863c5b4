#include "engine/devicemodelreader.h"
#include "engine/hwunit.h"
#include "engine/modbuswatcher.h"
#include "platform/serialline.h"
#include "tests/support/simulatedmodbusslave.h"

#include <QtTest>

// The default device model, loaded and polled on a simulated telemetry
// system: every parameter shows what the slave's registers hold, and writes
// land on the right byte of their register.
class TestDeviceModelRun : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void pollsEveryParameter();
    void cleanupTestCase();

private:
    void apply(const TransferUnit &unit, const QTime &time);

    SimulatedModbusSlave slave{1};
    SerialLine line;
    QObject owner;
    HWUnit unit{&owner};
    ModbusWatcher *watcher = nullptr;
};

namespace {

struct Register
{
    int table; // 1 coil, 2 discrete input, 3 holding, 4 input register
    quint16 address;
    quint16 value;
};

// What the telemetry system holds: intake pressure 253.4 atm, motor 85.3 °C,
// insulation 100000 kOhm over two registers, mode and alarm flags packed
// into one register, two settings sharing another.
const Register registers[] = {
    {4, 0x0000, 2534},   {4, 0x0001, 853},    {4, 0x0002, 712},    {4, 0x0003, 12},
    {4, 0x0004, 7},      {4, 0x0005, 130},    {4, 0x0006, 0x86a0}, {4, 0x0007, 0x0001},
    {4, 0x0008, 423},    {4, 0x0009, 419},    {4, 0x000a, 431},    {4, 0x000b, 402},
    {4, 0x0010, 2},      {4, 0x0011, 0x0502}, {4, 0x0020, 0xe240}, {4, 0x0021, 0x0001},
    {4, 0x0022, 0x0213}, {3, 0x0100, 1},      {3, 0x0101, 2},      {3, 0x0102, 150},
    {3, 0x0103, 1200},   {3, 0x0104, 600},    {3, 0x0105, 0x0a03}, {1, 0x0000, 0},
    {1, 0x0001, 1},      {2, 0x0000, 1},
};

const struct
{
    int id;
    const char *text;
} expectedTexts[] = {
    {1, "253.4 атм"},  {2, "85.3 °C"}, {3, "71.2 °C"},    {4, "0.12 g"},
    {5, "0.07 g"},     {6, "1.30 g"},  {7, "100000 кОм"}, {8, "42.3 А"},
    {9, "41.9 А"},     {10, "43.1 А"}, {11, "402 В"},     {12, "Низкое сопротивление изоляции"},
    {13, "00000101 "}, {14, "Работа"}, {15, "123456 "},   {16, "0x213 "},
    {100, "1 "},       {101, "38400"}, {102, "15.0 атм"}, {103, "120.0 °C"},
    {104, "600 с"},    {105, "3 "},    {106, "10 мин"},   {110, "0 "},
    {111, "Включён"},  {120, "1 "},
};

} // namespace

void TestDeviceModelRun::initTestCase()
{
    for (const Register &r : registers) {
        switch (r.table) {
        case 1:
            slave.setCoil(r.address, r.value);
            break;
        case 2:
            slave.setDiscreteInput(r.address, r.value);
            break;
        case 3:
            slave.setHoldingRegister(r.address, r.value);
            break;
        default:
            slave.setInputRegister(r.address, r.value);
        }
    }
    QVERIFY(slave.start());

    QFile file(QStringLiteral(":/xml/device_models/valtor_dlv2.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    DeviceModelReader reader(&owner);
    QVERIFY2(reader.read(&file, &unit), qPrintable(reader.errorString()));
    for (ParamDescriptor &d : unit.descriptors)
        unit.values.append(ParamValue(&d));
    QCOMPARE(unit.protocols.size(), 1);
    watcher = qobject_cast<ModbusWatcher *>(unit.protocols[0]);
    QVERIFY(watcher);
    QCOMPARE(watcher->hardwareAddress(), 1);

    line.setPortName(slave.portPath());
    QVERIFY2(line.open(QIODevice::ReadWrite | QIODevice::Unbuffered),
             qPrintable(line.errorString()));
    watcher->setIODevice(&line);
    connect(watcher, &TransferUnitWatcher::TransferUnitChanged, this, &TestDeviceModelRun::apply,
            Qt::QueuedConnection);
}

void TestDeviceModelRun::apply(const TransferUnit &u, const QTime &time)
{
    for (ParamValue &v : unit.values)
        if (v.descriptor->paramId == u.paramId)
            v.setFromTransferUnit(u, time.msecsSinceStartOfDay());
}

void TestDeviceModelRun::pollsEveryParameter()
{
    watcher->start();
    // A cyclic watcher reads every request once as it starts, also those
    // polled only once a day.
    auto allSeen = [this] {
        for (const ParamValue &v : unit.values)
            if (v.changedTime < 0)
                return false;
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(allSeen(), 10000);

    QCOMPARE(unit.values.size(), int(sizeof expectedTexts / sizeof expectedTexts[0]));
    for (int i = 0; i < unit.values.size(); ++i) {
        QCOMPARE(unit.values[i].descriptor->paramId, expectedTexts[i].id);
        QCOMPARE(unit.values[i].displayText(), QString::fromUtf8(expectedTexts[i].text));
    }

    // The restart delay lives in the high byte of its register: writing it
    // keeps the number of restarts in the low byte.
    watcher->SetSettings(106, QByteArray::fromHex("05"));
    QTRY_COMPARE(slave.holdingRegister(0x0105), quint16(0x0503));
    watcher->SetSettings(111, QByteArray::fromHex("00"));
    QTRY_VERIFY(!slave.coil(0x0001));
}

void TestDeviceModelRun::cleanupTestCase()
{
    if (watcher) {
        watcher->requestStop();
        QVERIFY(watcher->wait(5000));
    }
    line.close();
    slave.stop();
}

QTEST_GUILESS_MAIN(TestDeviceModelRun)
#include "tst_devicemodelrun.moc"
