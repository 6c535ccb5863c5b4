#include "engine/devicemodelreader.h"
#include "engine/hwunit.h"
#include "engine/modbuswatcher.h"
#include "platform/serialline.h"
#include "tests/support/dlv2slave.h"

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
    void cellsHandedBackKeepTheirByte();
    void cleanupTestCase();

private:
    void apply(const TransferUnit &unit, const QTime &time);

    SimulatedModbusSlave slave{1};
    SerialLine line;
    QObject owner;
    HWUnit unit{&owner};
    ModbusWatcher *watcher = nullptr;
};

void TestDeviceModelRun::initTestCase()
{
    loadDlv2Registers(slave);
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

    QCOMPARE(unit.values.size(), int(sizeof dlv2Texts / sizeof dlv2Texts[0]));
    for (int i = 0; i < unit.values.size(); ++i) {
        QCOMPARE(unit.values[i].descriptor->paramId, dlv2Texts[i].id);
        QCOMPARE(unit.values[i].displayText(), QString::fromUtf8(dlv2Texts[i].text));
    }

    // The restart delay lives in the high byte of its register: writing it
    // keeps the number of restarts in the low byte.
    watcher->SetSettings(106, QByteArray::fromHex("05"));
    QTRY_COMPARE(slave.holdingRegister(0x0105), quint16(0x0503));
    watcher->SetSettings(111, QByteArray::fromHex("00"));
    QTRY_VERIFY(!slave.coil(0x0001));
}

// The register editor hands a parameter's cells back by the keys they
// print ("30105:8" for the restart delay), and a key deleted and added again
// there makes a new cell: its writes still land in the high byte, and a save
// keeps the byte.
void TestDeviceModelRun::cellsHandedBackKeepTheirByte()
{
    QMap<QString, QVariant> keys;
    for (const TransferUnit &c : watcher->cells(106))
        keys[c.toString()] = c.updatingTimeMs;
    QCOMPARE(keys.keys(), QStringList{"30105:8"});
    watcher->setCells(106, {});
    watcher->setCells(106, keys);
    slave.setHoldingRegister(0x0105, 0x0a03);
    watcher->SetSettings(106, QByteArray::fromHex("0b"));
    QTRY_COMPARE(slave.holdingRegister(0x0105), quint16(0x0b03));

    QString saved;
    QXmlStreamWriter xml(&saved);
    for (const ModbusTransferUnit &c : watcher->allCells())
        if (c.paramId == 106)
            c.writeXml(xml);
    QCOMPARE(saved, QString("<cell><cell_address type=\"hex\">0x30105</cell_address>"
                            "<param_id>106</param_id>"
                            "<transfer_unit_offset>1</transfer_unit_offset>"
                            "<updating_time_ms>10000</updating_time_ms></cell>"));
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
