/*
 * Runs Qt Test cases against the pair model, its delegate and the dialog that joins them, working
 * from raw key bytes up to a live window. A case fills a ParamDescriptor with key and text pairs,
 * passes it in through setDescriptor() or setPairs(), edits it, then reads it back through
 * descriptor() or pairs() and compares the bytes. Keys are little-endian raw integers, while the
 * scale affects only what is shown or typed. Reading the descriptor back also changes the model,
 * because it drops lines left blank, so the order of edits and reads matters.
 */
#include "engine/paramdescriptor.h"
#include "gui/paireditdelegate.h"
#include "gui/paireditmodel.h"
#include "gui/paireditwidget.h"
#include "tests/gui/editorprobe.h"
#include "tests/support/screenshot.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

// The pairs dialog: its lines and the descriptor copy, the value editor per
// format, scale and limits, and how closing the dialog hands the pairs back.
class TestPairEditor : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test finds cases through the private slots, and runs modelKeys() once for each row that
    // modelKeys_data() adds. The two names must stay matched apart from the _data suffix.
    void modelKeys_data();
    void modelKeys();
    void linesAndPruning();
    void valueEditor_data();
    void valueEditor();
    void textEditor();
    void dialogButtons();
    void closeAndEscape();
    void screenshot();
};

// A descriptor as a column of the tables of cases.
struct Desc
{
    ParamDescriptor d;
    // Lets a fetched table cell initialise a plain ParamDescriptor directly, as modelKeys() and
    // valueEditor() do.
    operator ParamDescriptor() const { return d; }
};
// addColumn and QFETCH carry the value through the meta-type system, which needs this declaration.
// It has to stay at global scope, so the type cannot move into the anonymous namespace below.
Q_DECLARE_METATYPE(Desc)

namespace {

// Empty min and max mean no limits, in which case the editor range follows the byte length of the
// key. The casts narrow silently, so digits must fit 0..255 and scale -128..127.
Desc param(int format, int digits, int scale, const QByteArray &min = {},
                      const QByteArray &max = {})
{
    ParamDescriptor d;
    d.setFormat(format);
    d.digits = quint8(digits);
    d.scale = qint8(scale);
    d.minValue = min;
    d.maxValue = max;
    return {d};
}

// fromHex skips characters that are not hex digits instead of failing, so a typo in a literal
// yields a different key without any error.
QByteArray hex(const char *h)
{
    return QByteArray::fromHex(h);
}

// Flattens the pairs in list order, for example "0100=one 0200=two", so that one comparison covers
// keys, texts and order. An empty list gives an empty string.
QString keysOf(const ParamDescriptor &d)
{
    QStringList out;
    for (const ParamDescriptor::Pair &p : d.pairList)
        out << QString::fromLatin1(p.first.toHex()) + '=' + p.second;
    return out.join(' ');
}

// Works because the model is in the dialog's QObject child tree; without such a child the result
// is null.
PairEditModel *modelOf(PairEditWidget &w)
{
    return w.findChild<PairEditModel *>();
}

} // namespace

void TestPairEditor::modelKeys_data()
{
    QTest::addColumn<Desc>("parameter");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("shown");
    const Desc dec4 = param(ParamDescriptor::Dec, 4, 0);
    QTest::newRow("300") << dec4 << QVariant(300) << hex("2c01") << "300";
    QTest::newRow("-1 in two's complement") << dec4 << QVariant(-1) << hex("ffff") << "65535";
    // The model takes the raw number, not the scaled one: 125 is stored as 7d00 and shown as 12.5.
    QTest::newRow("raw 125 of 12.5 at scale 1")
        << param(ParamDescriptor::Dec, 4, 1) << QVariant(125.0) << hex("7d00") << "12.5";
    QTest::newRow("floating point rounds") << dec4 << QVariant(12.7) << hex("0d00") << "13";
    QTest::newRow("text") << dec4 << QVariant("258") << hex("0201") << "258";
    // Only the low two bytes remain: 0x12345 becomes 0x2345, which is 9029 and is stored as 45 23.
    QTest::newRow("cut to the byte length") << dec4 << QVariant(0x12345) << hex("4523") << "9029";
    QTest::newRow("hex") << param(ParamDescriptor::Hex, 4, 0) << QVariant(0x1b) << hex("1b00")
                         << "1b";
    // 24 decimal digits need a 10-byte key, but the number written is 64 bits wide. So -1 fills
    // eight bytes with ff, the last two stay 0, and the text shown is 2^64 - 1.
    QTest::newRow("beyond 8 bytes stays 0")
        << param(ParamDescriptor::Dec, 24, 0) << QVariant(-1) << hex("ffffffffffffffff0000")
        << "18446744073709551615";
}

void TestPairEditor::modelKeys()
{
    QFETCH(Desc, parameter);
    ParamDescriptor d = parameter;
    QFETCH(QVariant, value);
    PairEditModel m;
    // The tester listens to the model's signals and reports broken model rules as test failures.
    // Declared after the model, it is destroyed first.
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m.setDescriptor(d);
    m.addPair(0);
    QVERIFY(m.setData(m.index(0, 0), value));
    QVERIFY(m.setData(m.index(0, 1), "name"));
    QFETCH(QByteArray, key);
    QCOMPARE(m.descriptor().pairList, (QList<ParamDescriptor::Pair>{{key, "name"}}));
    QTEST(m.data(m.index(0, 0)).toString(), "shown");
    // Both columns carry the same internal pointer, and it must point to a ParamDescriptor. The
    // static_cast below is unchecked, so storing anything else there would break it.
    QCOMPARE(m.index(0, 1).internalPointer(), m.index(0, 0).internalPointer());
    QCOMPARE(static_cast<ParamDescriptor *>(m.index(0, 0).internalPointer())->digits, d.digits);
}

void TestPairEditor::linesAndPruning()
{
    PairEditModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    ParamDescriptor d = param(ParamDescriptor::Dec, 4, 0);
    d.pairList = {{hex("0100"), "one"}, {hex("0200"), "two"}};
    m.setDescriptor(d);
    QCOMPARE(m.headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("Значение"));
    QCOMPARE(m.headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(),
             QString::fromUtf8("Строка"));
    QVERIFY(m.flags(m.index(0, 0)) & Qt::ItemIsEditable);
    QVERIFY(!m.setData(m.index(0, 0), 5, Qt::DisplayRole));
    // New lines: value 0 shown and held, no text.
    m.addPair(1);
    m.addPair(1);
    m.addPair(m.rowCount());
    QCOMPARE(m.data(m.index(1, 0)).toString(), QString("0"));
    QCOMPARE(m.data(m.index(1, 1)).toString(), QString());
    // A line whose text alone was typed keeps the value it shows.
    QVERIFY(m.setData(m.index(4, 1), "zero"));
    // Rows outside the list are ignored, so the count stays at five.
    m.removePair(7);
    m.removePair(-1);
    QCOMPARE(m.rowCount(), 5);
    // Two untouched lines next to each other are both dropped.
    QCOMPARE(keysOf(m.descriptor()), QString("0100=one 0200=two 0000=zero"));
    // The previous call to descriptor() removed the blank lines from the model itself, not just
    // from the returned copy. Row numbers taken before such a call may no longer hold.
    QCOMPARE(m.rowCount(), 3);
    m.removePair(0);
    QCOMPARE(keysOf(m.descriptor()), QString("0200=two 0000=zero"));
    // Two rows are left, so position 4 lies past the end and the insertion is refused.
    QVERIFY(!m.insertRows(4, 1));
}

void TestPairEditor::valueEditor_data()
{
    QTest::addColumn<Desc>("parameter");
    QTest::addColumn<QByteArray>("key");
    // The expected text comes from describeEditor(): widget class, range, step, decimals for a
    // double spin box, then the current value.
    QTest::addColumn<QString>("editor");
    QTest::addColumn<double>("typed");
    QTest::addColumn<QByteArray>("stored");
    const int Dec = ParamDescriptor::Dec, Hex = ParamDescriptor::Hex, Bin = ParamDescriptor::Bin;
    QTest::newRow("decimal, no limits")
        << param(Dec, 4, 0) << hex("0000") << "QSpinBox 0..65535 step 1 = 0" << 300.0
        << hex("2c01");
    QTest::newRow("scale 1")
        << param(Dec, 4, 1) << hex("0000") << "QDoubleSpinBox 0.0..6553.5 step 0.1 dec 1 = 0.0"
        << 12.5 << hex("7d00");
    // Raw 0x04e2 is 1250, shown as 125000 with a step of 100. Typing 125100 gives raw 1251, which
    // is e3 04.
    QTest::newRow("scale -2 keeps raw units")
        << param(Dec, 3, -2) << hex("e204") << "QDoubleSpinBox 0..6553500 step 100 dec 0 = 125000"
        << 125100.0 << hex("e304");
    QTest::newRow("hex with a scale is not scaled")
        << param(Hex, 4, 2) << hex("1a00") << "HexSpinBox 0..65535 step 1 = 26" << 27.0
        << hex("1b00");
    QTest::newRow("binary") << param(Bin, 8, 0) << hex("05") << "BinSpinBox 0..255 step 1 = 5"
                            << 6.0 << hex("06");
    QTest::newRow("limits") << param(Dec, 4, 0, hex("0a00"), hex("1400")) << hex("0c00")
                            << "QSpinBox 10..20 step 1 = 12" << 20.0 << hex("1400");
    // 0.29 * 100 comes out slightly below 29 in binary floating point, so the conversion must
    // round; truncating would store 28 instead of 1d.
    QTest::newRow("limits at scale 2")
        << param(Dec, 4, 2, hex("0a00"), hex("e803"))
        << hex("6400") << "QDoubleSpinBox 0.10..10.00 step 0.01 dec 2 = 1.00" << 0.29 << hex("1d00");
    QTest::newRow("minimum not below maximum: byte length")
        << param(Dec, 4, 0, hex("1400"), hex("0a00")) << hex("0000")
        << "QSpinBox 0..65535 step 1 = 0" << 1.0 << hex("0100");
    // The maximum widens from 20 to 100 to hold the existing key. Otherwise the spin box would
    // clamp it, and merely opening and committing would change the data.
    QTest::newRow("a key outside the limits is shown as it is")
        << param(Dec, 4, 0, hex("0a00"), hex("1400")) << hex("6400")
        << "QSpinBox 10..100 step 1 = 100" << 15.0 << hex("0f00");
    // Five bytes reach 2^40 - 1, more than an int spin box can hold, so a double spin box without
    // decimals takes over.
    QTest::newRow("5 bytes beyond int")
        << param(Dec, 10, 0) << hex("00e40b5402")
        << "QDoubleSpinBox 0..1099511627775 step 1 dec 0 = 10000000000" << 4294967296.0
        << hex("0000000001");
    QTest::newRow("8-byte hex: no shift by 64")
        << param(Hex, 16, 0) << hex("0100000000000000") << "HexSpinBox 0..2147483647 step 1 = 1"
        << 2.0 << hex("0200000000000000");
    QTest::newRow("8-byte decimal")
        << param(Dec, 19, 0) << hex("0000000000000000")
        << "QDoubleSpinBox 0..18446744073709551616 step 1 dec 0 = 0" << 7.0
        << hex("0700000000000000");
}

// For every row: opening and committing leaves the key as it was; a typed
// value reaches the key in raw units.
void TestPairEditor::valueEditor()
{
    QFETCH(Desc, parameter);
    ParamDescriptor d = parameter;
    QFETCH(QByteArray, key);
    // The text keeps this line from being dropped as blank when descriptor() is read below, so
    // index stays valid for the second commit.
    d.pairList = {{key, "x"}};
    PairEditModel m;
    m.setDescriptor(d);
    PairEditDelegate delegate;
    const QModelIndex index = m.index(0, 0);
    std::unique_ptr<QWidget> editor(openEditor(delegate, index));
    QTEST(describeEditor(editor.get()), "editor");
    delegate.setModelData(editor.get(), &m, index);
    QCOMPARE(m.descriptor().pairList.first().first, key);
    QFETCH(double, typed);
    setEditorNumber(editor.get(), typed);
    delegate.setModelData(editor.get(), &m, index);
    QTEST(m.descriptor().pairList.first().first, "stored");
}

void TestPairEditor::textEditor()
{
    PairEditModel m;
    ParamDescriptor d = param(ParamDescriptor::Dec, 4, 0);
    d.pairList = {{hex("0100"), QString::fromUtf8("Пуск")}};
    m.setDescriptor(d);
    PairEditDelegate delegate;
    std::unique_ptr<QWidget> editor(openEditor(delegate, m.index(0, 1)));
    auto line = qobject_cast<QLineEdit *>(editor.get());
    QVERIFY(line);
    QCOMPARE(line->text(), QString::fromUtf8("Пуск"));
    line->setText(QString::fromUtf8("Стоп"));
    delegate.setModelData(line, &m, m.index(0, 1));
    QCOMPARE(keysOf(m.descriptor()), QString::fromUtf8("0100=Стоп"));
}

void TestPairEditor::dialogButtons()
{
    PairEditWidget w;
    ParamDescriptor d = param(ParamDescriptor::Dec, 4, 0);
    d.pairList = {{hex("0100"), "a"}, {hex("0200"), "b"}};
    w.setPairs(d);
    QPushButton *add = nullptr, *ins = nullptr, *del = nullptr;
    // Buttons are found by their visible labels, so changing a label in the dialog leaves a
    // pointer null and fails the check after the loop.
    for (QPushButton *b : w.findChildren<QPushButton *>()) {
        if (b->text() == QString::fromUtf8("Добавить"))
            add = b;
        if (b->text() == QString::fromUtf8("Вставить"))
            ins = b;
        if (b->text() == QString::fromUtf8("Удалить"))
            del = b;
    }
    QVERIFY(add && ins && del);
    QTableView *view = w.findChild<QTableView *>();
    PairEditModel *m = modelOf(w);
    // Only a press is sent, with no release, so the dialog has to act on the press; a handler on
    // clicked() would not run here.
    QTest::mousePress(add, Qt::LeftButton);
    QCOMPARE(m->rowCount(), 3);
    m->setData(m->index(2, 1), "c");
    // Insertion goes before the current line and deletion removes the current line, so the current
    // index is set before each press.
    view->setCurrentIndex(m->index(1, 0));
    QTest::mousePress(ins, Qt::LeftButton);
    m->setData(m->index(1, 1), "new");
    QCOMPARE(keysOf(w.pairs()), QString("0100=a 0000=new 0200=b 0000=c"));
    view->setCurrentIndex(m->index(0, 1));
    QTest::mousePress(del, Qt::LeftButton);
    QCOMPARE(keysOf(w.pairs()), QString("0000=new 0200=b 0000=c"));
    // The delegate is the dialog's own.
    QVERIFY(qobject_cast<PairEditDelegate *>(view->itemDelegate()));
}

// The close button hands the pairs back, with the text still being typed;
// Escape dismisses the dialog without them.
void TestPairEditor::closeAndEscape()
{
    QWidget parent;
    parent.show();
    ParamDescriptor d = param(ParamDescriptor::Dec, 4, 0);
    d.pairList = {{hex("0100"), "a"}};
    for (bool escape : {false, true}) {
        PairEditWidget w(&parent);
        w.setModal(true);
        w.setPairs(d);
        // The spy must exist before the dialog is closed, since it counts only signals emitted
        // after its creation.
        QSignalSpy save(&w, SIGNAL(saveRequested()));
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTableView *view = w.findChild<QTableView *>();
        const QModelIndex text = view->model()->index(0, 1);
        view->setCurrentIndex(text);
        view->edit(text);
        QLineEdit *line = view->findChild<QLineEdit *>();
        QVERIFY(line);
        // The text sits only in the open editor at this point, not yet in the model, so closing
        // has to commit it before the pairs are read.
        line->setText("typed");
        if (escape) {
            QTest::keyClick(&w, Qt::Key_Escape);
            QTest::keyClick(&w, Qt::Key_Escape);
        } else {
            w.close();
        }
        QTRY_VERIFY(!w.isVisible());
        QCOMPARE(save.count(), escape ? 0 : 1);
        if (!escape)
            QCOMPARE(keysOf(w.pairs()), QString("0100=typed"));
    }
}

void TestPairEditor::screenshot()
{
    PairEditWidget w;
    w.setWindowTitle(QString::fromUtf8("Соответствия"));
    ParamDescriptor d = param(ParamDescriptor::Dec, 4, 1);
    // At scale 1 these keys appear as 0.0, 12.5 and 6553.5.
    d.pairList = {{hex("0000"), QString::fromUtf8("Выключено")},
                  {hex("7d00"), QString::fromUtf8("Номинальный режим")},
                  {hex("ffff"), QString::fromUtf8("Нет связи с датчиком")}};
    w.setPairs(d);
    w.resize(360, 220);
    QVERIFY(!saveScreenshot(&w, "pair_editor").isEmpty());
}

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestPairEditor)
#include "tst_paireditor.moc"
