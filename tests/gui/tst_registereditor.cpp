/*
 * Tests the register editor in widening steps: the key table model alone, then the whole widget
 * driven through its boxes and buttons, and at last the Modbus watcher that receives its map. A
 * key is text: the function in hex, the register as four hex digits, then optionally ":" with a
 * bit offset and "|" with a byte offset, both decimal. The map pairs each key with a period in
 * milliseconds. The widget tests wrap a HybridWidget in Fields, which looks up the child controls
 * once, so the widget has to exist first and outlive it.
 */
#include "engine/modbuswatcher.h"
#include "gui/hexspinbox.h"
#include "gui/hybridwidget.h"
#include "gui/regeditmodel.h"
#include "tests/support/screenshot.h"

#include <QAbstractItemModelTester>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

// The register editor: its key table, how it composes keys from its fields
// and reads them back, and the map it hands to a protocol's cells.
class TestRegisterEditor : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs the slots in this order. A slot ending in _data is no test itself but fills the
    // rows for the slot it is named after.
    void model();
    void compose_data();
    void compose();
    void copyToEdit_data();
    void copyToEdit();
    void addAndDelete();
    void reachesWatcherCells();
    void screenshot();
};

namespace {

// The editor's fields, found by what they show.
struct Fields
{
    explicit Fields(HybridWidget &w)
    {
        // Both hex boxes look alike to the lookup, so they are told apart by child order: function
        // first, register second. value() yields null for a missing one instead of asserting.
        const QList<HexSpinBox *> hex = w.findChildren<HexSpinBox *>();
        function = hex.value(0);
        reg = hex.value(1);
        for (QSpinBox *box : w.findChildren<QSpinBox *>()) {
            if (box->suffix() == QString::fromUtf8(" бит"))
                bit = box;
            if (box->suffix() == QString::fromUtf8(" байт"))
                byte = box;
        }
        // A button with any other text is taken for the delete button, so this relies on the
        // editor having just these two.
        for (QPushButton *b : w.findChildren<QPushButton *>())
            (b->text() == QString::fromUtf8("Добавить") ? add : del) = b;
        view = w.findChild<QTableView *>();
    }
    // A control that was not found stays null, and set() or state() would then crash. compose()
    // checks this first, so a changed suffix or caption shows up as a plain failure.
    bool complete() const { return function && reg && bit && byte && add && del && view; }
    // The boxes clamp what they are given, so state() may differ from the arguments: function 0x10
    // ends up as 5.
    void set(int f, int r, int b, int p)
    {
        function->setValue(f);
        reg->setValue(r);
        bit->setValue(b);
        byte->setValue(p);
    }
    // Function and register are in hex, the offsets in decimal, for example "3/1a/4/2".
    QString state() const
    {
        return QString("%1/%2/%3/%4")
            .arg(function->value(), 0, 16)
            .arg(reg->value(), 0, 16)
            .arg(bit->value())
            .arg(byte->value());
    }
    HexSpinBox *function = nullptr;
    HexSpinBox *reg = nullptr;
    QSpinBox *bit = nullptr;
    QSpinBox *byte = nullptr;
    QPushButton *add = nullptr;
    QPushButton *del = nullptr;
    QTableView *view = nullptr;
};

// The order of the list does not matter, as QMap sorts by key; a repeated key keeps its last
// period.
QMap<QString, QVariant> periods(std::initializer_list<std::pair<const char *, int>> list)
{
    QMap<QString, QVariant> map;
    for (const auto &p : list)
        map[p.first] = p.second;
    return map;
}

} // namespace

void TestRegisterEditor::model()
{
    RegEditModel m;
    // Attached while the model is empty, so that it watches the rows come and go and fails the
    // test on wrong change signals.
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(m.rowCount(), 0);
    QCOMPARE(m.columnCount(), 2);
    QCOMPARE(m.headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("Регистр"));
    QCOMPARE(m.headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(),
             QString::fromUtf8("Обновление"));
    QVERIFY(!m.headerData(0, Qt::Vertical).isValid());

    m.setRegisterMap(periods({{"3001a", 3000}, {"100100", 500}}));
    // Text order: a key of function 0x10 before one of function 3.
    QCOMPARE(m.data(m.index(0, 0)).toString(), QString("100100"));
    QCOMPARE(m.data(m.index(1, 0)).toString(), QString("3001a"));
    QCOMPARE(m.data(m.index(1, 1)).toString(), QString::fromUtf8("3000 мсек"));
    // The edit role gives the bare number, without the unit shown to the user.
    QCOMPARE(m.data(m.index(1, 1), Qt::EditRole), QVariant(3000));
    QVERIFY(!m.data(m.index(1, 1), Qt::ToolTipRole).isValid());
    QVERIFY(!(m.flags(m.index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(m.flags(m.index(0, 1)) & Qt::ItemIsEditable);

    QVERIFY(m.setData(m.index(1, 1), "1000"));
    QCOMPARE(m.registerMap().value("3001a"), QVariant(1000));
    QVERIFY(!m.setData(m.index(1, 0), "30020"));
    QVERIFY(!m.setData(m.index(1, 1), 7, Qt::DisplayRole));
    // Comparing the whole map proves that the two refused writes changed nothing.
    QCOMPARE(m.registerMap(), periods({{"3001a", 1000}, {"100100", 500}}));

    // Adding a key that is already there makes no second row but puts its period back to 60000.
    m.addKey("3001a");
    QCOMPARE(m.rowCount(), 2);
    QCOMPARE(m.registerMap().value("3001a"), QVariant(60000));
    // "30000" sorts between "100100" and "3001a", so it becomes row 1 and not the last row.
    m.addKey("30000");
    QCOMPARE(m.data(m.index(1, 0)).toString(), QString("30000"));
    m.removeKeyAt(5);
    m.removeKeyAt(-1);
    QCOMPARE(m.rowCount(), 3);
    m.removeKeyAt(0);
    QCOMPARE(m.registerMap(), periods({{"3001a", 60000}, {"30000", 60000}}));
    // Rows outside the table are not announced.
    QVERIFY(!m.insertRows(5, 1));
    // Two rows are left, so rows 1 and 2 reach past the end and the whole request is refused; row
    // 1 is not removed on its own.
    QVERIFY(!m.removeRows(1, 2));
}

void TestRegisterEditor::compose_data()
{
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("bit");
    QTest::addColumn<int>("byte");
    QTest::addColumn<QString>("key");
    // The register is padded to four digits and a zero offset is left out: 3 and 0x1a give "3" +
    // "001a", and offsets 4 and 2 add ":4" and "|2".
    QTest::newRow("defaults") << 3 << 0x1a << 0 << 0 << "3001a";
    QTest::newRow("both offsets") << 3 << 0x1a << 4 << 2 << "3001a:4|2";
    QTest::newRow("function 0x10: only the functions a cell can have")
        << 0x10 << 0x100 << 4 << 2 << "50100:4|2";
    QTest::newRow("function 5, a coil never polled") << 5 << 0xa << 0 << 0 << "5000a";
    QTest::newRow("bit offset only") << 4 << 0xffff << 15 << 0 << "4ffff:15";
    QTest::newRow("byte offset only") << 1 << 0 << 0 << 65535 << "10000|65535";
    QTest::newRow("extra type bits: only the functions a cell can have")
        << 0x2b << 7 << 0 << 0 << "50007";
}

// Composing a key and clicking its row gives back the same fields.
void TestRegisterEditor::compose()
{
    QFETCH(int, function);
    QFETCH(int, reg);
    QFETCH(int, bit);
    QFETCH(int, byte);
    HybridWidget w;
    Fields f(w);
    QVERIFY(f.complete());
    f.set(function, reg, bit, byte);
    QTest::mousePress(f.add, Qt::LeftButton);
    QTest::mouseRelease(f.add, Qt::LeftButton);
    QFETCH(QString, key);
    QCOMPARE(w.value(), periods({{qPrintable(key), 60000}}));
    // Taken from the boxes and not from the row's inputs, because clamping may have changed them:
    // 0x10 is read back as 5.
    const QString fields = f.state();
    // No row composes from exactly these values, so a copyToEdit() that did nothing would fail the
    // comparison.
    f.set(1, 0, 0, 0);
    // The index is in the period column, so the key has to be found through the row, not in the
    // cell passed in.
    w.copyToEdit(f.view->model()->index(0, 1));
    QCOMPARE(f.state(), fields);
}

void TestRegisterEditor::copyToEdit_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("fields");
    // The keys after "Добавить" with those fields: a key the editor makes
    // itself is added once.
    QTest::addColumn<QString>("keys");
    QTest::newRow("no offsets: both boxes at their default") << "40005" << "4/5/0/0" << "40005";
    QTest::newRow("high byte") << "30105:8" << "3/105/8/0" << "30105:8";
    QTest::newRow("coil never polled") << "5000a" << "5/a/0/0" << "5000a";
    // As the watcher reads such a key: "2:4" is no byte offset.
    QTest::newRow("bit offset behind the byte offset")
        << "3001a|2:4" << "3/1a/0/0" << "3001a 3001a|2:4";
    // The first number after each kind of separator counts, giving 4 and 2. Adding then composes
    // "3001a:4|2", a different key, so both remain.
    QTest::newRow("further separators ignored")
        << "3001a:4:9|2|8" << "3/1a/4/2" << "3001a:4:9|2|8 3001a:4|2";
    QTest::newRow("unreadable gives 0, the function at least 1")
        << "zz" << "1/0/0/0" << "10000 zz";
    // The last four digits are the register, and the 0xff before them is clamped to 5.
    QTest::newRow("function beyond those a cell can have")
        << "ff0001" << "5/1/0/0" << "50001 ff0001";
}

void TestRegisterEditor::copyToEdit()
{
    QFETCH(QString, key);
    HybridWidget w;
    Fields f(w);
    // Both offsets start nonzero, so a key without offsets passes only if the click resets them.
    f.set(0x10, 0x100, 4, 2);
    w.setValue(periods({{qPrintable(key), 1}}));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // A real click on the period cell, as the user picks a row.
    const QRect cell = f.view->visualRect(f.view->model()->index(0, 1));
    // visualRect() is in viewport coordinates, so the click goes to the viewport and not to the
    // view. It needs the laid out window awaited above.
    QTest::mouseClick(f.view->viewport(), Qt::LeftButton, {}, cell.center());
    QTEST(f.state(), "fields");
    // The default caption must appear at 0 and at no other value.
    QCOMPARE(f.bit->text() == QString::fromUtf8("По умолч."), f.bit->value() == 0);
    QTest::mouseClick(f.add, Qt::LeftButton);
    QTEST(QStringList(w.value().keys()).join(' '), "keys");
}

void TestRegisterEditor::addAndDelete()
{
    HybridWidget w;
    Fields f(w);
    w.setValue(periods({{"3001a", 5000}, {"100100", 500}}));
    f.set(3, 0x1a, 0, 0);
    // A press without a release is enough: the button acts on the press. The key exists already,
    // so only its period changes, from 5000 to 60000.
    QTest::mousePress(f.add, Qt::LeftButton);
    QCOMPARE(w.value(), periods({{"3001a", 60000}, {"100100", 500}}));
    // Without a current row nothing is deleted.
    QTest::mousePress(f.del, Qt::LeftButton);
    QCOMPARE(w.value().size(), 2);
    // Row 0 is "100100", which sorts before "3001a" whatever the order in the list.
    f.view->setCurrentIndex(f.view->model()->index(0, 1));
    QTest::mousePress(f.del, Qt::LeftButton);
    QCOMPARE(w.value(), periods({{"3001a", 60000}}));
    QVERIFY(w.minimumWidth() >= 300 && w.minimumHeight() >= 250);
    QVERIFY(w.isWindow());
    QVERIFY(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(!(w.windowFlags() & Qt::WindowMinimizeButtonHint));
}

// The map the editor hands back is what the protocol's cells become: a
// cell it got keeps where its writes land (the high byte of a register),
// and a key of whole bytes added in it writes to that byte.
void TestRegisterEditor::reachesWatcherCells()
{
    HybridWidget w;
    Fields f(w);
    ModbusWatcher watcher;
    ModbusTransferUnit old;
    // The function sits above the 16 register bits: 0x30001 is function 3, register 1, and its key
    // is "30001".
    old.cellAddress = 0x30001;
    old.paramId = 7;
    watcher.appendCell(old);
    ModbusTransferUnit high;
    high.cellAddress = 0x30105;
    high.paramId = 7;
    high.transferUnitOffset = 1;
    high.offsetBit = 8;
    high.updatingTimeMs = 3000;
    watcher.appendCell(high);
    QMap<QString, QVariant> start;
    // The watcher's own key text seeds the editor, so the test also covers both sides agreeing on
    // the format.
    for (const TransferUnit &c : watcher.cells(7))
        start[c.toString()] = c.updatingTimeMs;
    w.setValue(start);
    f.set(4, 0x100, 4, 2);
    w.addRegister();
    f.set(3, 0x2, 0, 0);
    w.addRegister();
    f.set(3, 0x106, 8, 2);
    w.addRegister();
    f.set(5, 0x7, 0, 0);
    w.addRegister();
    // Row 0 is still "30001", as all the added keys sort after it, so the 250 goes to the old
    // cell.
    f.view->model()->setData(f.view->model()->index(0, 1), 250);
    watcher.setCells(7, w.value());
    QStringList cells;
    for (const TransferUnit &c : watcher.cells(7))
        cells << QString("%1 %2 bit %3 byte %4 in the parameter %5, %6 ms")
                     .arg(c.toString())
                     .arg(c.cellAddress, 0, 16)
                     .arg(c.offsetBit)
                     .arg(c.transferUnitOffset)
                     .arg(c.paramOffset)
                     .arg(c.updatingTimeMs);
    // The number after "|" arrives as the offset in the parameter, not as the byte within the
    // register. That byte follows from the bit offset: bit 8 gives byte 1, bit 4 gives byte 0.
    QCOMPARE(cells, QStringList({"30001 30001 bit 0 byte 0 in the parameter 0, 250 ms",
                                 "30002 30002 bit 0 byte 0 in the parameter 0, 60000 ms",
                                 "30105:8 30105 bit 8 byte 1 in the parameter 0, 3000 ms",
                                 "30106:8|2 30106 bit 8 byte 1 in the parameter 2, 60000 ms",
                                 "40100:4|2 40100 bit 4 byte 0 in the parameter 2, 60000 ms",
                                 "50007 50007 bit 0 byte 0 in the parameter 0, 60000 ms"}));
}

void TestRegisterEditor::screenshot()
{
    HybridWidget w;
    w.setWindowTitle(QString::fromUtf8("Регистры"));
    w.setValue(periods({{"3001a:4|2", 60000}, {"30105:8", 500}, {"40005", 3000}, {"5000a", -1}}));
    Fields f(w);
    f.set(5, 0xa, 0, 0);
    // At the smallest allowed size, cut off texts or columns would show first.
    w.resize(w.minimumSize());
    QVERIFY(!saveScreenshot(&w, "register_editor").isEmpty());
}

// Widgets need the QApplication this main creates. The moc include below is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestRegisterEditor)
#include "tst_registereditor.moc"
