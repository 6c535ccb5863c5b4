/*
 * Opens the delegate's editor on a one-parameter test model, hands its content back and compares
 * the bytes that the model announces through ParamChanged. Each value is handed back twice: once
 * untouched, which must send nothing, and once after a change, which must send exactly one write.
 * The signal stands in for the device, so no protocol or port is involved. The tables cover number
 * formats and named values, and the last test covers the columns that hold no value.
 */
#include "gui/inputdatadelegate.h"
#include "gui/testmodel.h"
#include "tests/gui/editorprobe.h"
#include "tests/gui/modelfixture.h"
#include "tests/support/guitestmain.h"

#include <QtTest>

// The test view's value editor over the test model: the editor per format,
// scale, limits and sign, that opening and leaving a cell writes nothing,
// and the bytes an edited value sends to the device.
class TestInputDataDelegate : public QObject
{
    Q_OBJECT
private slots:
    void values_data();
    void values();
    void pairs_data();
    void pairs();
    void otherColumns();
};

namespace {

// One writable parameter with its value, in a test model.
struct Rig
{
    // The model works on pointers into unit, so unit is declared first and destroyed last. The
    // tester comes after the model and is already watching when the constructor body fills it.
    HWUnit unit;
    TestModel model;
    InputDataDelegate delegate;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};
    explicit Rig(ParamDescriptor d, const QByteArray &value)
    {
        // The descriptor is passed by value, so setting the flag here leaves the caller's copy
        // alone.
        d.setFlag(ParamDescriptor::WriteFlag, true);
        addParam(unit, d).value = value;
        model.setParameters(unit.valuePointers());
        model.setDescriptors(unit.descriptors);
    }
    QModelIndex valueIndex() const { return model.index(0, TestModel::ValueColumn); }
};

} // namespace

void TestInputDataDelegate::values_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("digits");
    QTest::addColumn<int>("scale");
    QTest::addColumn<bool>("isSigned");
    QTest::addColumn<QByteArray>("limits");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("editor");
    QTest::addColumn<double>("typed");
    QTest::addColumn<QByteArray>("sent");
    struct Case
    {
        const char *name;
        // With scale n the raw number is divided by 10 to the power n for display: raw 1250 is
        // 12.50 at scale 2 and 125000 at scale -2.
        int format, digits, scale;
        // Decides how the same bytes are read: ffff is -1 when signed and would be 65535
        // otherwise.
        bool isSigned;
        // Limits 10 and 20 with a current value of 100 give the range 10..100, so that the editor
        // can show the value unchanged. A minimum of 20 with a maximum of 10 is ignored, and the
        // range comes from the byte length, as it does without limits.
        const char *limits; // minimum and maximum bytes, each half of the text
        // Bytes are written lowest first, so 1a00 is 26. The editor text gives the widget class,
        // range, step, any decimals and the current number.
        const char *value, *editor;
        // The number as the user sees it, before scaling back. At scale 1, -0.5 becomes raw -5,
        // sent as fbff. 0.29 at scale 2 must be rounded: in floating point 0.29 * 100 falls just
        // short of 29, and cutting it off would send 28 instead of 1d.
        double typed;
        const char *sent;
    };
    const int Dec = ParamDescriptor::Dec, Hex = ParamDescriptor::Hex, Bin = ParamDescriptor::Bin;
    // Types meet their edges here: four unsigned bytes are capped at 2147483647, the largest int,
    // while five bytes no longer fit an int spin box and use a double one up to 2 to the power 40
    // minus 1.
    const Case cases[] = {
        {"hex without limits: its text", Hex, 4, 0, false, "", "1a00",
         "HexSpinBox 0..65535 step 1 = 26", 0x1b, "1b00"},
        {"4-byte hex without limits: range of its bytes", Hex, 8, 0, false, "", "ffffff00",
         "HexSpinBox 0..2147483647 step 1 = 16777215", 1, "01000000"},
        {"hex with limits", Hex, 4, 0, false, "1000ff00", "2000",
         "HexSpinBox 16..255 step 1 = 32", 0xfe, "fe00"},
        {"binary 0101", Bin, 4, 0, false, "", "05", "BinSpinBox 0..255 step 1 = 5", 6, "06"},
        {"binary at scale 1 is not scaled", Bin, 4, 1, false, "", "05",
         "BinSpinBox 0..255 step 1 = 5", 6, "06"},
        {"scale 2 without limits", Dec, 4, 2, false, "", "0000",
         "QDoubleSpinBox 0.00..655.35 step 0.01 dec 2 = 0.00", 0.29, "1d00"},
        {"scale 2 with limits", Dec, 4, 2, false, "14000f27", "e204",
         "QDoubleSpinBox 0.20..99.99 step 0.01 dec 2 = 12.50", 0.29, "1d00"},
        {"negative scale", Dec, 3, -2, false, "", "e204",
         "QDoubleSpinBox 0..6553500 step 100 dec 0 = 125000", 125100, "e304"},
        {"scale 0", Dec, 4, 0, false, "", "2c01", "QSpinBox 0..65535 step 1 = 300", 301, "2d01"},
        {"signed", Dec, 4, 0, true, "", "ffff", "QSpinBox -32768..32767 step 1 = -1", -2, "feff"},
        {"signed at scale 1", Dec, 4, 1, true, "", "f6ff",
         "QDoubleSpinBox -3276.8..3276.7 step 0.1 dec 1 = -1.0", -0.5, "fbff"},
        {"a value outside its limits is shown as it is", Dec, 4, 0, false, "0a001400", "6400",
         "QSpinBox 10..100 step 1 = 100", 15, "0f00"},
        {"minimum not below maximum: byte length", Dec, 4, 0, false, "14000a00", "0000",
         "QSpinBox 0..65535 step 1 = 0", 7, "0700"},
        {"5 bytes beyond int", Dec, 10, 0, false, "", "0000000001",
         "QDoubleSpinBox 0..1099511627775 step 1 dec 0 = 4294967296", 4294967297.0,
         "0100000001"},
    };
    for (const Case &c : cases) {
        const QByteArray limits = QByteArray::fromHex(c.limits);
        QTest::newRow(c.name) << c.format << c.digits << c.scale << c.isSigned << limits
                              << QByteArray::fromHex(c.value) << QString(c.editor) << c.typed
                              << QByteArray::fromHex(c.sent);
    }
}

// For every row: opening and leaving the editor sends nothing and keeps the
// value; a typed value goes out as the parameter's raw bytes.
void TestInputDataDelegate::values()
{
    QFETCH(int, format);
    QFETCH(int, digits);
    QFETCH(int, scale);
    QFETCH(bool, isSigned);
    QFETCH(QByteArray, limits);
    QFETCH(QByteArray, value);
    ParamDescriptor d = param(5, format, digits, scale, isSigned);
    // The first half of the bytes is the minimum and the second the maximum: 1000ff00 gives 16 and
    // 255. An empty text leaves both empty, meaning no limits.
    d.minValue = limits.left(limits.size() / 2);
    d.maxValue = limits.mid(limits.size() / 2);
    Rig rig(d, value);
    QSignalSpy sent(&rig.model, &TestModel::ParamChanged);
    std::unique_ptr<QWidget> editor(openEditor(rig.delegate, rig.valueIndex()));
    QTEST(describeEditor(editor.get()), "editor");
    // Handing back an untouched editor is what happens when a user opens a cell and leaves it.
    rig.delegate.setModelData(editor.get(), &rig.model, rig.valueIndex());
    QCOMPARE(sent.count(), 0);
    QCOMPARE(rig.unit.values[0].value, value);
    QFETCH(double, typed);
    setEditorNumber(editor.get(), typed);
    rig.delegate.setModelData(editor.get(), &rig.model, rig.valueIndex());
    QCOMPARE(sent.count(), 1);
    // The signal carries the parameter id first and the raw bytes second.
    QCOMPARE(sent[0][0].toInt(), 5);
    QTEST(sent[0][1].toByteArray(), "sent");
}

void TestInputDataDelegate::pairs_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("editor");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("value 1 opens at its pair") << QByteArray::fromHex("0100")
                                               << "QComboBox zero,one,256 = 1" << 0
                                               << QByteArray::fromHex("0000");
    // The whole value has to be matched against the pairs. Comparing only the first byte would
    // take 00 01 for "zero".
    QTest::newRow("256, first byte 0, opens at its pair")
        << QByteArray::fromHex("0001") << "QComboBox zero,one,256 = 2" << 1
        << QByteArray::fromHex("0100");
    QTest::newRow("choosing 256 sends 00 01")
        << QByteArray::fromHex("0000") << "QComboBox zero,one,256 = 0" << 2
        << QByteArray::fromHex("0001");
    // The box has to show some entry, but showing "zero" for 7 must not overwrite the 7 when the
    // cell is left.
    QTest::newRow("a value without a pair opens at the first entry")
        << QByteArray::fromHex("0700") << "QComboBox zero,one,256 = 0" << 1
        << QByteArray::fromHex("0100");
}

void TestInputDataDelegate::pairs()
{
    ParamDescriptor d = param(9);
    d.pairList = {{QByteArray::fromHex("0000"), "zero"},
                  {QByteArray::fromHex("0100"), "one"},
                  {QByteArray::fromHex("0001"), "256"}};
    QFETCH(QByteArray, value);
    Rig rig(d, value);
    QSignalSpy sent(&rig.model, &TestModel::ParamChanged);
    std::unique_ptr<QWidget> editor(openEditor(rig.delegate, rig.valueIndex()));
    QTEST(describeEditor(editor.get()), "editor");
    rig.delegate.setModelData(editor.get(), &rig.model, rig.valueIndex());
    QCOMPARE(sent.count(), 0);
    QFETCH(int, chosen);
    // For a combo box the number is the position of the entry, not its value: position 2 sends 00
    // 01.
    setEditorNumber(editor.get(), chosen);
    rig.delegate.setModelData(editor.get(), &rig.model, rig.valueIndex());
    QCOMPARE(sent.count(), 1);
    QTEST(sent[0][1].toByteArray(), "sent");
    // No entry chosen: nothing is handed.
    setEditorNumber(editor.get(), -1);
    rig.delegate.setModelData(editor.get(), &rig.model, rig.valueIndex());
    QCOMPARE(sent.count(), 1);
}

void TestInputDataDelegate::otherColumns()
{
    Rig rig(param(5), QByteArray::fromHex("0700"));
    QSignalSpy sent(&rig.model, &TestModel::ParamChanged);
    QSignalSpy changed(&rig.model, &QAbstractItemModel::dataChanged);
    for (int column : {0, 2, 3, 12}) {
        const QModelIndex index = rig.model.index(0, column);
        std::unique_ptr<QWidget> editor(openEditor(rig.delegate, index));
        QCOMPARE(describeEditor(editor.get()), QString("QLineEdit = "));
        // The cast cannot fail here, since the check above has just established that the editor is
        // a QLineEdit.
        qobject_cast<QLineEdit *>(editor.get())->setText("9");
        rig.delegate.setModelData(editor.get(), &rig.model, index);
    }
    // The typed 9 must vanish without a trace: no write to the device, no change signal and the
    // old bytes still in place.
    QCOMPARE(sent.count(), 0);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(rig.unit.values[0].value, QByteArray::fromHex("0700"));
}

TERVANE_GUITEST_MAIN(TestInputDataDelegate)
#include "tst_inputdatadelegate.moc"
