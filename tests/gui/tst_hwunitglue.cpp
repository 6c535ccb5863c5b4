/*
 * Takes a device record from its XML through its table models to a running protocol, and checks
 * each stage. A test that talks to a device loads a file into a Record, builds the models over the
 * loaded values and only then calls connectProtocol, which points the models at the chosen
 * protocol. Values then travel from the simulated slave through the protocol into the models, and
 * an edit in the test model travels back as a register write. The protocol works alongside the
 * test, so what it delivers is awaited with retrying checks rather than compared at once.
 */
#include "engine/hwunit.h"
#include "engine/modbuswatcher.h"
#include "gui/editableparammodel.h"
#include "gui/paramitemmodel.h"
#include "gui/paramitemmodelh.h"
#include "gui/testmodel.h"
#include "platform/serialline.h"
#include "tests/gui/devicefixture.h"
#include "tests/support/simulatedmodbusslave.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QtTest>

// The record as the GUI completes it: loading, the placeholder, the five
// models, and the protocol the user chose connected to them and started.
class TestHWUnitGlue : public QObject
{
    Q_OBJECT
private slots:
    void loadMessages_data();
    void loadMessages();
    void unknownDevice();
    void buildsModelsOverTheValues();
    void connectsTheChosenProtocol_data();
    void connectsTheChosenProtocol();
    void refusesIndexOutsideTheList();
    void protocolWithoutCells();
    void testParameters();
};

namespace {

// A record whose protocols and models are Qt children of `owner`, which goes
// first, so that the models never outlive the values.
struct Record
{
    // Members are destroyed in reverse order of declaration, so owner and the models under it go
    // before unit. Swapping the two lines would leave models pointing at freed values.
    std::unique_ptr<HWUnit> unit;
    QObject owner;
    // The unit is made in the body because owner is declared later: only here is owner fully
    // constructed and its address fit to hand on.
    Record() { unit = std::make_unique<HWUnit>(&owner); }
    ~Record()
    {
        // Members are destroyed after this body, so every protocol has ended while the line, the
        // values and the models it works with are still in place.
        for (Protocol *p : unit->protocols)
            p->stopAndWait();
    }
    bool load(const QString &path)
    {
        // A null string from HWUnit::load means success; any text is the error message. If the
        // file cannot be opened, the unit is not touched.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) && unit->load(&file).isNull();
    }
    void build()
    {
        unit->buildItemModels();
        unit->buildParamModels();
    }
};

} // namespace

void TestHWUnitGlue::loadMessages_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("descriptorsKept");
    QTest::newRow("device model") << QByteArray("<device version=\"1.0\"><parameters><parameter>"
                                                 "<param_id>1</param_id></parameter></parameters>"
                                                 "</device>")
                                  << QString() << 1;
    // The reported column is the end of the rejected element: <device version="2.0"/> is exactly
    // 23 characters long.
    QTest::newRow("other version")
        << QByteArray("<device version=\"2.0\"/>")
        << QString("Parse error in file at line 1, column 23:\n"
                   "The file is not an device file version 1.0 file.")
        << 0;
    QTest::newRow("broken after a parameter")
        << QByteArray("<device version=\"1.0\">\n<parameters><parameter><param_id>4</param_id>"
                      "</parameter>\n<parameter></device>")
        << QString("Parse error in file at line 3, column 20:\n"
                   "Opening and ending tag mismatch.")
        << 2;
    // Even without any XML the result is the version message, at column 0, and not an XML parser's
    // complaint.
    QTest::newRow("empty file") << QByteArray()
                                << QString("Parse error in file at line 1, column 0:\n"
                                           "The file is not an device file version 1.0 file.")
                                << 0;
}

void TestHWUnitGlue::loadMessages()
{
    QFETCH(QByteArray, xml);
    Record r;
    QBuffer file(&xml);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QTEST(r.unit->load(&file), "message");
    QTEST(r.unit->descriptors.size(), "descriptorsKept");
}

void TestHWUnitGlue::unknownDevice()
{
    QObject form;
    std::unique_ptr<HWUnit> unit = HWUnit::makeUnknownDevice(&form);
    QCOMPARE(unit->name(), QString("Unknown device"));
    QCOMPARE(unit->parent, &form);
    QCOMPARE(unit->protocols.size(), 1);
    QCOMPARE(unit->protocols[0]->protocolName(), QString("Search Modbus Devices"));
    // The form is recorded as the unit's parent but not as the protocol's, so neither form nor
    // unit is relied on to free the protocol; the test deletes it at the end.
    QVERIFY(!unit->protocols[0]->parent());
    QVERIFY(unit->values.isEmpty() && unit->descriptors.isEmpty());
    QVERIFY(!unit->paramModel && !unit->testModel && !unit->itemModel && !unit->itemModelH);
    delete unit->protocols[0];
}

void TestHWUnitGlue::buildsModelsOverTheValues()
{
    Record r;
    QVERIFY(r.load(":/xml/device_models/valtor_dlv2.xml"));
    r.build();
    HWUnit &u = *r.unit;
    // Values and descriptors run in parallel, and value i holds the address of descriptor i
    // itself. Anything that moves the descriptors must therefore renew these pointers.
    QCOMPARE(u.values.size(), u.descriptors.size());
    for (int i = 0; i < u.values.size(); ++i)
        QCOMPARE(u.values[i].descriptor, &u.descriptors[i]);
    const QList<QAbstractItemModel *> models = {u.paramModel, u.editableParamModel, u.testModel,
                                                u.itemModel, u.itemModelH};
    for (QAbstractItemModel *m : models) {
        QVERIFY(m);
        QCOMPARE(m->parent(), &r.owner);
        // The tester checks the model's index, parent and count rules as soon as it is
        // constructed, so one pass of the loop is enough for each model.
        QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    QCOMPARE(u.paramModel->descriptors, &u.descriptors);
    QCOMPARE(u.editableParamModel->descriptors, &u.descriptors);
    QCOMPARE(u.testModel->rowCount(), u.descriptors.size());
    QCOMPARE(u.testModel->values().size(), u.values.size());
    QCOMPARE(u.itemModel->rowCount(), u.values.size());
    // Here the values are columns, with one column more than there are values, while itemModel
    // gives each value a row.
    QCOMPARE(u.itemModelH->columnCount(), u.values.size() + 1);
    // No protocol has been chosen yet, but the models already refer to the first one, which is why
    // the register column below has text before any connection.
    for (ParamModel *m : {u.paramModel, static_cast<ParamModel *>(u.testModel)})
        QCOMPARE(static_cast<Protocol *>(m->protocol()), u.protocols[0]);
    // The register column reads the cells of the protocol.
    QCOMPARE(u.paramModel->index(0, ParamModel::RegistersColumn).data().toString(),
             QString("40000"));
}

void TestHWUnitGlue::connectsTheChosenProtocol_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("address");
    QTest::addColumn<bool>("cyclic");
    // Address -1 leaves the protocol the address from the device model. The test expects 7 in
    // every row, so the second protocol must bring 7 itself, while the first gets it from the
    // form.
    QTest::newRow("second, polling") << 1 << 1 << -1 << true;
    QTest::newRow("second, test view") << 1 << 0 << -1 << false;
    QTest::newRow("second, editing") << 1 << 2 << -1 << false;
    QTest::newRow("first, address from the form") << 0 << 1 << 7 << true;
}

// Whichever protocol the user chose runs, and the tables show its cells,
// receive its values and send their edits and test requests to it.
void TestHWUnitGlue::connectsTheChosenProtocol()
{
    QFETCH(int, index);
    QFETCH(int, mode);
    QFETCH(int, address);
    SimulatedModbusSlave slave(7);
    // Different numbers in the two register kinds show which one a row reads: row 0 must show the
    // input register, 487 as 48.7, and row 1 the holding register, 500 as 50.0.
    slave.setHoldingRegister(index ? 0x20 : 0x10, 500);
    slave.setInputRegister(index ? 0x20 : 0x10, 487);
    QVERIFY(slave.start());
    SerialLine line(slave.portPath());
    QVERIFY(line.open(QIODevice::ReadWrite));
    // Declared after the slave and the line, so it is destroyed first and stops its protocols
    // while the line still exists.
    Record r;
    QVERIFY(r.load(dataPath("two_modbus.xml")));
    r.build();
    HWUnit &u = *r.unit;
    QVERIFY(u.connectProtocol(index, &line, mode, address));
    Protocol *chosen = u.protocols[index];
    QVERIFY(chosen->isRunning());
    QVERIFY(!u.protocols[1 - index]->isRunning());
    QTEST(chosen->isCyclic(), "cyclic");
    QCOMPARE(chosen->hardwareAddress(), 7);
    for (ParamModel *m : {u.paramModel, static_cast<ParamModel *>(u.editableParamModel),
                          static_cast<ParamModel *>(u.testModel)})
        QCOMPARE(static_cast<Protocol *>(m->protocol()), chosen);
    // The last digits are the register address in hexadecimal: 0x20 appears as 30020 and 0x10 as
    // 30010.
    const QString reg = index ? "30020" : "30010";
    QCOMPARE(u.testModel->index(1, 12).data().toString(), reg);

    // Outside mode 1 the protocol is not cyclic and reads nothing unasked, so the test requests
    // the values itself.
    if (mode != 1)
        u.testModel->startSingleTests({1, 100});
    QTRY_COMPARE(u.testModel->index(0, TestModel::ValueColumn).data().toString(),
                 QString("48.7 Гц"));
    QTRY_COMPARE(u.testModel->index(1, TestModel::ValueColumn).data().toString(),
                 QString("50.0 Гц"));
    QTRY_VERIFY(u.itemModelH->rowCount() >= 2);
    QCOMPARE(u.itemModelH->values[0].displayText(), QString("48.7 Гц"));

    // The edit is given in displayed units. With one decimal place, 45 becomes raw 450, the
    // reverse of 500 being shown as 50.0.
    QVERIFY(u.testModel->setData(u.testModel->index(1, TestModel::ValueColumn), 45));
    QTRY_COMPARE(slave.holdingRegister(index ? 0x20 : 0x10), quint16(450));
}

void TestHWUnitGlue::refusesIndexOutsideTheList()
{
    Record r;
    QVERIFY(r.load(dataPath("two_modbus.xml")));
    r.build();
    SerialLine line;
    // The file has two protocols, so 2 is the first index past the end. A refused call must leave
    // both of them as they were: stopped and still cyclic.
    for (int index : {2, -1})
        QVERIFY(!r.unit->connectProtocol(index, &line, 1, -1));
    for (Protocol *p : r.unit->protocols) {
        QVERIFY(!p->isRunning());
        QVERIFY(p->isCyclic());
    }
}

// The test generator (type 3) keeps no cells and takes no writes: the value
// connections that it has stand.
void TestHWUnitGlue::protocolWithoutCells()
{
    Record r;
    QVERIFY(r.load(":/xml/device_models/valtor_dlv2_norvel.xml"));
    r.build();
    HWUnit &u = *r.unit;
    QCOMPARE(u.protocols.size(), 3);
    QBuffer line;
    QVERIFY(line.open(QIODevice::ReadWrite));
    QVERIFY(u.connectProtocol(2, &line, 1, -1));
    // The generator's first count goes to parameter 1.
    QTRY_VERIFY_WITH_TIMEOUT(u.testModel->values()[0]->changedTime >= 0, 5000);
    QVERIFY(u.itemModelH->rowCount() >= 2);
    QCOMPARE(static_cast<Protocol *>(u.testModel->protocol()), u.protocols[2]);
}

void TestHWUnitGlue::testParameters()
{
    Record r;
    QVERIFY(r.load(dataPath("two_modbus.xml")));
    r.build();
    // A QPointer turns null when its object is deleted, so it proves that the old test model was
    // freed and not just replaced.
    QPointer<TestModel> before = r.unit->testModel;
    r.unit->makeTestParameters();
    QVERIFY(!before);
    // The two parameters from the file stay in front, and ids 0 to 10 add eleven: 2 + 11 = 13. The
    // new ones therefore start at position 2.
    QCOMPARE(r.unit->descriptors.size(), 13);
    for (int n = 0; n <= 10; ++n) {
        const ParamDescriptor &d = r.unit->descriptors[2 + n];
        QCOMPARE(d.paramId, n);
        QCOMPARE(d.name, QString("parameter%1").arg(n));
        QVERIFY(d.isReadable() && d.isWritable());
    }
    QCOMPARE(r.unit->testModel->rowCount(), 13);
    QCOMPARE(r.unit->paramModel->rowCount(), 13);
}

TERVANE_GUITEST_MAIN(TestHWUnitGlue)
#include "tst_hwunitglue.moc"
