// The models together, as the device glue uses them: fed by a polling
// watcher through queued connections, and sharing one device record whose
// descriptors the editable table removes.
#include "engine/modbuswatcher.h"
#include "gui/editableparammodel.h"
#include "gui/paramitemmodel.h"
#include "gui/paramitemmodelh.h"
#include "gui/testmodel.h"
#include "platform/serialline.h"
#include "tests/engine/modbuscell.h"
#include "tests/gui/modelfixture.h"
#include "tests/support/guitestmain.h"
#include "tests/support/screenshot.h"
#include "tests/support/simulatedmodbusslave.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

// The first test feeds the models by direct calls with no line open; the second lets a watcher
// poll a simulated slave and sends an edit back to it.
class TestLiveModels : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void removedRowsKeepValuesReadable();
    void pollEditAndWriteBack();
};

namespace {

QString text(const QAbstractItemModel &m, int row, int column)
{
    return m.index(row, column).data().toString();
}

} // namespace

void TestLiveModels::initTestCase()
{
    // Queued connections copy their arguments, and for that Qt must know the type under the name
    // used in the signatures; without it the values would not be delivered.
    qRegisterMetaType<TransferUnit>("TransferUnit");
}

void TestLiveModels::removedRowsKeepValuesReadable()
{
    HWUnit unit;
    for (int id = 0; id < 6; ++id) {
        // The last argument gives the decimals: 0 for ids 0 and 3, 1 for ids 1 and 4, 2 for ids 2
        // and 5.
        ParamDescriptor d = param(id, ParamDescriptor::Dec, 4, id % 3);
        // Bytes are little-endian, so the minimum is 1 and the pair below belongs to 2. The rounds
        // further down feed 2, 3 and 4.
        d.minValue = QByteArray::fromHex("0100");
        d.pairList << ParamDescriptor::Pair(QByteArray::fromHex("0200"), QStringLiteral("два"));
        d.setFlag(ParamDescriptor::WriteFlag, true);
        addParam(unit, d);
    }
    ModbusWatcher watcher;
    for (int id = 0; id < 6; ++id)
        watcher.appendCell(modbusCell(0x30000 + id, id, 100));
    EditableParamModel editable(nullptr, &watcher);
    // The editable model gets the address of the record's own list, so removing rows shortens
    // unit.descriptors itself.
    editable.descriptors = &unit.descriptors;
    TestModel test(nullptr, &watcher);
    test.setParameters(unit.valuePointers());
    test.setDescriptors(unit.descriptors);
    ParamItemModel items(unit.valuePointers());
    ParamItemModelH history(unit.valuePointers());
    // The testers follow each model's signals and report an inconsistent one as a test failure,
    // also during the removals and updates below.
    QAbstractItemModelTester t1(&editable, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester t2(&test, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester t3(&items, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester t4(&history, QAbstractItemModelTester::FailureReportingMode::QtTest);

    // Rows 1 to 3 of 0..5 go first and leave ids 0, 4 and 5; removing row 0 then leaves 4 and 5.
    QVERIFY(editable.removeRows(1, 3));
    QVERIFY(editable.removeRows(0, 1));
    QCOMPARE(unit.descriptors.size(), 2);
    // Id 2 went with the first removal, and its cell must leave the watcher with it.
    QVERIFY(watcher.cells(2).isEmpty());
    // Every table still reads every value through its descriptor.
    for (int second = 0; second < 3; ++second)
        for (int id = 0; id < 6; ++id) {
            const TransferUnit u = unitFor(id, QByteArray(1, char(second + 2)));
            test.ParamUpadate(u, QTime(10, 0, second));
            items.ParamUpadate(u, QTime(10, 0, second));
            history.ParamUpadate(u, QTime(10, 0, second));
        }
    // The last round fed 4, which two decimals turn into 0.04. The space before the unit stays
    // even when the unit is empty.
    QCOMPARE(text(test, 2, 1), QString("0.04 "));
    QCOMPARE(text(test, 0, 1), QString("4 "));
    QCOMPARE(text(items, 3, 0), QString("4 "));
    // The newest round is row 0, and id n stands in column n + 1. Row 2 is therefore the first
    // round, where id 2 held 2, shown as 0.02.
    QCOMPARE(text(history, 0, 2), QString("0.4"));
    QCOMPARE(text(history, 2, 3), QString("0.02"));
    // Nothing is compared here: reading each cell in several roles must simply work for values
    // whose descriptors were removed.
    for (QAbstractItemModel *m : std::initializer_list<QAbstractItemModel *>{&test, &items, &history})
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                for (int role : {Qt::DisplayRole, Qt::BackgroundRole, Qt::WhatsThisRole})
                    m->index(r, c).data(role);
    // Row 3 is id 3, removed from the record above, and its value can still be edited.
    QVERIFY(test.setData(test.index(3, 1), 7));
    QVERIFY(items.setData(items.index(3, 1), 7));
}

void TestLiveModels::pollEditAndWriteBack()
{
    SimulatedModbusSlave slave(1);
    slave.setHoldingRegister(0x20, 1234);
    slave.setInputRegister(0x10, 0x5678);
    slave.setInputRegister(0x11, 0x0001);
    slave.setCoil(7, true);
    QVERIFY(slave.start());
    SerialLine line(slave.portPath());
    // Writes run in this thread and wait for their answer; a busy machine may
    // hold the slave off for longer than the line's usual time-out.
    line.setReadTimeout(5000);
    QVERIFY2(line.open(QIODevice::ReadWrite), qPrintable(line.errorString()));

    HWUnit unit;
    ParamDescriptor setting = param(100, ParamDescriptor::Dec, 4);
    setting.name = QStringLiteral("Уставка частоты");
    setting.unit = QStringLiteral("Гц");
    setting.setFlag(ParamDescriptor::WriteFlag, true);
    addParam(unit, setting);
    ParamDescriptor counter = param(5, ParamDescriptor::Dec, 9);
    counter.name = QStringLiteral("Наработка");
    counter.unit = QStringLiteral("ч");
    counter.maxValue = QByteArray::fromHex("a0860100"); // 100000
    addParam(unit, counter);
    ParamDescriptor pump = param(6, ParamDescriptor::Bin, 1);
    pump.name = QStringLiteral("Насос");
    addParam(unit, pump);

    ModbusWatcher watcher;
    watcher.setIODevice(&line);
    watcher.setHardwareAddress(1);
    // The digit before the last four picks the table and the last four the address: 0x30020 is
    // holding register 0x20, 0x40010 input register 0x10, 0x10007 coil 7.
    watcher.appendCell(modbusCell(0x30020, 100, 100));
    // Two registers make up parameter 5, and the last argument is the byte offset in its value.
    // 0x5678 at 0 and 0x0001 at 2 give 0x00015678, which is 87672.
    watcher.appendCell(modbusCell(0x40010, 5, 100, 0));
    watcher.appendCell(modbusCell(0x40011, 5, 100, 2));
    watcher.appendCell(modbusCell(0x10007, 6, 100));

    TestModel test(nullptr, &watcher);
    test.setParameters(unit.valuePointers());
    test.setDescriptors(unit.descriptors);
    ParamItemModelH history(unit.valuePointers());
    QAbstractItemModelTester t1(&test, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester t2(&history, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Connections by signature text are checked only at run time and return false on a mismatch,
    // hence the QVERIFY. Being queued, the slots run from this thread's event loop.
    for (QObject *model : {static_cast<QObject *>(&test), static_cast<QObject *>(&history)})
        QVERIFY(QObject::connect(&watcher, SIGNAL(TransferUnitChanged(TransferUnit, QTime)), model,
                                 SLOT(ParamUpadate(TransferUnit, QTime)), Qt::QueuedConnection));
    QVERIFY(QObject::connect(&test, SIGNAL(ParamChanged(int, QByteArray)), &watcher,
                             SLOT(SetSettings(int, QByteArray)), Qt::QueuedConnection));
    QSignalSpy sent(&test, &TestModel::ParamChanged);

    watcher.start();
    // QTRY_COMPARE handles events while it waits, and that is what delivers the queued updates.
    QTRY_COMPARE(text(test, 0, 1), QString("1234 Гц"));
    QTRY_COMPARE(text(test, 1, 1), QString("87672 ч"));
    QTRY_COMPARE(text(test, 2, 1), QString("1 "));
    QVERIFY(test.index(0, 1).data(Qt::BackgroundRole).isValid());
    QCOMPARE(test.index(1, 4).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::green));
    // Compared as one list, so the newest row must hold all three values at the same time.
    QTRY_COMPARE(QStringList({text(history, 0, 1), text(history, 0, 2), text(history, 0, 3)}),
                 QStringList({"1234", "87672", "1"}));
    QVERIFY(history.rowCount() >= 2);

    QTableView view;
    view.setModel(&test);
    view.resize(1100, 220);
    view.resizeColumnsToContents();
    view.horizontalHeader()->setStretchLastSection(true);
    QVERIFY(!saveScreenshot(&view, "testmodel_live").isEmpty());

    // The log now starts just before the edit.
    slave.clearLog();
    // The edit only emits ParamChanged; the queued SetSettings call writes to the slave once
    // events are handled. The next poll then brings the 5 back to both models.
    QVERIFY(test.setData(test.index(0, 1), 5));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0][0].toInt(), 100);
    QCOMPARE(sent[0][1].toByteArray(), QByteArray::fromHex("0500"));
    QTRY_COMPARE(slave.holdingRegister(0x20), quint16(5));
    QTRY_COMPARE(text(test, 0, 1), QString("5 Гц"));
    QTRY_COMPARE(text(history, 0, 1), QString("5"));
    // Polling has to end before the log is read, so that no request is added during the count.
    watcher.stopAndWait();
    int writes = 0;
    // Byte 0 of a request is the slave address. The five after it are function 06, register 0x0020
    // and value 0x0005; the checksum is left out.
    for (const QByteArray &r : slave.requests())
        writes += r.mid(1, 5) == QByteArray::fromHex("0600200005");
    // Exactly one write: the 5 that polling reads back must not be taken for a new edit.
    QCOMPARE(writes, 1);
    QCOMPARE(sent.size(), 1);
}

TERVANE_GUITEST_MAIN(TestLiveModels)
#include "tst_livemodels.moc"
