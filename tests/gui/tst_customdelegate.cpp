#include "engine/modbuswatcher.h"
#include "gui/customdelegate.h"
#include "gui/editableparammodel.h"
#include "gui/hexspinbox.h"
#include "gui/hybridwidget.h"
#include "tests/engine/modbuscell.h"
#include "tests/gui/editorprobe.h"
#include "tests/gui/modelfixture.h"
#include "tests/support/screenshot.h"

#include <QScreen>
#include <QTableView>
#include <QtTest>

// The descriptor table's editors: the editor per column and, for the
// limits, per format, byte length and scale; that opening and leaving a cell
// changes nothing; the raw values an edit stores; how the register window
// commits, and that it opens whole on the screen.
class TestCustomDelegate : public QObject
{
    Q_OBJECT
private slots:
    void limits_data();
    void limits();
    void columns_data();
    void columns();
    void registerWindow_data();
    void registerWindow();
    void registerWindowOnScreen_data();
    void registerWindowOnScreen();
};

namespace {

// Every stored field of a descriptor, to see that nothing changed.
QString fingerprint(const ParamDescriptor &d)
{
    QStringList pairs;
    for (const ParamDescriptor::Pair &p : d.pairList)
        pairs << QString::fromLatin1(p.first.toHex()) + '=' + p.second;
    return QString("%1|%2|%3|%4|%5|%6|%7|%8|%9")
        .arg(d.name, d.unit)
        .arg(d.digits)
        .arg(d.scale)
        .arg(d.flags)
        .arg(d.paramId)
        .arg(QString::fromLatin1(d.minValue.toHex()), QString::fromLatin1(d.maxValue.toHex()))
        .arg(pairs.join(','));
}

struct Rig
{
    HWUnit unit;
    ModbusWatcher watcher;
    EditableParamModel model{nullptr, &watcher};
    CustomDelegate delegate;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};
    explicit Rig(const ParamDescriptor &d)
    {
        unit.descriptors.append(d);
        model.descriptors = &unit.descriptors;
    }
    ParamDescriptor &descriptor() { return unit.descriptors[0]; }
    // Opens the cell's editor and leaves it unchanged, then types `typed`
    // and commits. Returns what the editor was, marked when leaving it
    // changed the descriptor.
    QString editCell(int column, double typed)
    {
        const QString before = fingerprint(descriptor());
        const QModelIndex index = model.index(0, column);
        std::unique_ptr<QWidget> editor(openEditor(delegate, index));
        const QString shown = describeEditor(editor.get());
        delegate.setModelData(editor.get(), &model, index);
        if (fingerprint(descriptor()) != before)
            return QStringLiteral("changed by leaving: ") + shown;
        setEditorNumber(editor.get(), typed);
        delegate.setModelData(editor.get(), &model, index);
        return shown;
    }
};

} // namespace

void TestCustomDelegate::limits_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("digits");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("column");
    QTest::addColumn<QByteArray>("limit");
    QTest::addColumn<QString>("editor");
    QTest::addColumn<double>("typed");
    QTest::addColumn<QByteArray>("stored");
    struct Case
    {
        const char *name;
        int format, digits, scale, column;
        const char *limit, *editor;
        double typed;
        const char *stored;
    };
    const int Dec = ParamDescriptor::Dec, Hex = ParamDescriptor::Hex, Bin = ParamDescriptor::Bin;
    const Case cases[] = {
        {"3-byte hex minimum", Hex, 6, 0, 1, "", "HexSpinBox 0..16777215 step 1 = 0", 0x1234,
         "341200"},
        {"4-byte hex maximum", Hex, 8, 0, 2, "10000000", "HexSpinBox 0..2147483647 step 1 = 16",
         0x20, "20000000"},
        {"4-byte hex limit above 2^31 kept", Hex, 8, 0, 2, "ffffffff",
         "HexSpinBox 0..2147483647 step 1 = 2147483647", 1, "01000000"},
        {"1-byte binary", Bin, 8, 0, 1, "05", "BinSpinBox 0..255 step 1 = 5", 6, "06"},
        {"scale 1", Dec, 4, 1, 2, "", "QDoubleSpinBox 0.0..6553.5 step 0.1 dec 1 = 0.0", 12.3,
         "7b00"},
        {"scale 2", Dec, 4, 2, 2, "0f27", "QDoubleSpinBox 0.00..655.35 step 0.01 dec 2 = 99.99",
         12.5, "e204"},
        {"negative scale", Dec, 3, -2, 1, "e204",
         "QDoubleSpinBox 0..6553500 step 100 dec 0 = 125000", 125100, "e304"},
        {"scale 0", Dec, 4, 0, 1, "0201", "QSpinBox 0..65535 step 1 = 258", 300, "2c01"},
        {"5-byte limit above 2^31", Dec, 10, 0, 2, "0000000001",
         "QDoubleSpinBox 0..1099511627775 step 1 dec 0 = 4294967296", 4294967297.0,
         "0100000001"},
        {"8-byte decimal: no shift by 64", Dec, 19, 0, 1, "",
         "QDoubleSpinBox 0..18446744073709551616 step 1 dec 0 = 0", 7, "0700000000000000"},
        {"8-byte hex", Hex, 16, 0, 1, "", "HexSpinBox 0..2147483647 step 1 = 0", 7,
         "0700000000000000"},
    };
    for (const Case &c : cases)
        QTest::newRow(c.name) << c.format << c.digits << c.scale << c.column
                              << QByteArray::fromHex(c.limit) << QString(c.editor) << c.typed
                              << QByteArray::fromHex(c.stored);
}

// For every row: opening and committing keeps every stored byte; a typed
// limit is stored in raw units.
void TestCustomDelegate::limits()
{
    QFETCH(int, format);
    QFETCH(int, digits);
    QFETCH(int, scale);
    QFETCH(int, column);
    QFETCH(QByteArray, limit);
    ParamDescriptor d = param(4, format, digits, scale);
    (column == 1 ? d.minValue : d.maxValue) = limit;
    Rig rig(d);
    QFETCH(double, typed);
    QTEST(rig.editCell(column, typed), "editor");
    const ParamDescriptor &after = rig.descriptor();
    QTEST(column == 1 ? after.minValue : after.maxValue, "stored");
}

void TestCustomDelegate::columns_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("editor");
    QTest::addColumn<double>("typed");
    QTest::addColumn<QString>("stored");
    // The row: "Ток" in "А", 5 decimal digits (3 bytes), scale 1, read only,
    // unsigned; the last row has format code 3, which the model names no format.
    struct Case
    {
        const char *name;
        int format, column;
        const char *editor;
        double typed;
        const char *stored;
    };
    const Case cases[] = {
        {"name", 2, 0, "QLineEdit = Ток", 7, "7|А|5|1|10|4|||"},
        {"unit", 2, 3, "QLineEdit = А", 7, "Ток|7|5|1|10|4|||"},
        {"digits", 2, 4, "QSpinBox 0..100 step 1 = 5", 9, "Ток|А|9|1|10|4|||"},
        {"bytes", 2, 5, "QSpinBox 0..100 step 1 = 3", 2, "Ток|А|4|1|10|4|||"},
        {"identifier", 2, 6, "QSpinBox 0..99999 step 1 = 4", 8, "Ток|А|5|1|10|8|||"},
        {"access", 2, 7, "QComboBox R,W,RW = 0", 2, "Ток|А|5|1|26|4|||"},
        {"sign", 2, 8, "QCheckBox = 0", 1, "Ток|А|5|1|42|4|||"},
        {"point", 2, 9, "QSpinBox -99..99 step 1 = 1", -2, "Ток|А|5|-2|10|4|||"},
        {"format", 2, 10, "QComboBox BIN,HEX,DEC = 2", 0, "Ток|А|5|1|9|4|||"},
        {"format of no name opens at DEC", 3, 10, "QComboBox BIN,HEX,DEC = 2", 1,
         "Ток|А|5|1|12|4|||"},
    };
    for (const Case &c : cases)
        QTest::newRow(c.name) << c.format << c.column << QString::fromUtf8(c.editor) << c.typed
                              << QString::fromUtf8(c.stored);
}

// For every column: leaving the editor unchanged keeps the descriptor; a
// changed editor stores its value.
void TestCustomDelegate::columns()
{
    QFETCH(int, format);
    ParamDescriptor d = param(4, format, 5, 1);
    d.name = QString::fromUtf8("Ток");
    d.unit = QString::fromUtf8("А");
    Rig rig(d);
    QFETCH(int, column);
    QFETCH(double, typed);
    QTEST(rig.editCell(column, typed), "editor");
    QTEST(fingerprint(rig.descriptor()), "stored");
}

void TestCustomDelegate::registerWindow_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<bool>("handedBack");
    // The cell the window got keeps its byte offset when handed back.
    const QStringList edited = {"30010 1000 1", "40005 60000 0"};
    const QStringList kept = {"30010 1000 1"};
    QTest::newRow("Enter in a field commits") << "enter" << true << edited << true;
    QTest::newRow("the close button commits") << "close" << true << edited << true;
    QTest::newRow("turning to another window commits") << "leave" << true << edited << true;
    QTest::newRow("... also from a field") << "leave field" << true << edited << true;
    QTest::newRow("Escape does not") << "escape" << true << kept << false;
    QTest::newRow("an unchanged list is not handed back") << "enter" << false << kept << false;
}

namespace {

// Clicks the register cell at index of a shown view with the mouse cursor at
// cursor (on the screen); the window that opens, or null.
HybridWidget *openRegisterWindow(QTableView &view, const QModelIndex &index, const QPoint &cursor)
{
    QCursor::setPos(cursor);
    view.setCurrentIndex(index);
    view.edit(index);
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto h = qobject_cast<HybridWidget *>(w))
            return h;
    return nullptr;
}

} // namespace

// The register column opens a window of its own at the cursor; how it ends
// decides whether the edited list reaches the protocol's cells.
void TestCustomDelegate::registerWindow()
{
    QFETCH(QString, action);
    QFETCH(bool, edit);
    Rig rig(param(4));
    ModbusTransferUnit cell = modbusCell(0x30010, 4, 1000);
    cell.transferUnitOffset = 1; // from a file
    rig.watcher.appendCell(cell);
    QSignalSpy handed(&rig.model, &QAbstractItemModel::dataChanged);
    QTableView view;
    view.setModel(&rig.model);
    view.setItemDelegate(&rig.delegate);
    view.resize(900, 200);
    view.show();
    // No window manager on the test's X server: windows are activated by hand.
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    HybridWidget *window =
        openRegisterWindow(view, rig.model.index(0, 11), view.mapToGlobal(QPoint(200, 60)));
    QVERIFY(window);
    QVERIFY(!window->parent());
    QCOMPARE(window->value().keys(), QStringList({"30010"}));
    QCOMPARE(window->pos(), view.mapToGlobal(QPoint(200, 60)));
    QVERIFY(window->width() >= 300 && window->height() >= 250);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    if (edit) {
        const QList<HexSpinBox *> boxes = window->findChildren<HexSpinBox *>();
        boxes[0]->setValue(4);
        boxes[1]->setValue(5);
        window->addRegister();
    }
    if (action == "enter" || action == "escape") {
        QWidget *field = window->findChildren<HexSpinBox *>().value(1);
        field->setFocus();
        QTest::keyClick(field, action == "enter" ? Qt::Key_Enter : Qt::Key_Escape);
    } else if (action == "close") {
        window->close();
    } else {
        if (action == "leave field") {
            window->findChildren<HexSpinBox *>().value(1)->setFocus();
            QTRY_VERIFY(window->focusWidget() != window);
        }
        view.activateWindow();
    }
    // The view closes the editor it opened, which frees the window.
    QPointer<HybridWidget> open(window);
    QTRY_VERIFY(!open);
    QStringList cells;
    for (const TransferUnit &c : rig.watcher.cells(4))
        cells << QString("%1 %2 %3").arg(c.toString()).arg(c.updatingTimeMs).arg(c.transferUnitOffset);
    QTEST(cells, "cells");
    QTEST(!handed.isEmpty(), "handedBack");
}

void TestCustomDelegate::registerWindowOnScreen_data()
{
    // Where the cursor is on the test's screen of 1024 by 768, and whether
    // the window has to move back from the right and the bottom edge.
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<bool>("fromRight");
    QTest::addColumn<bool>("fromBottom");
    QTest::newRow("in the middle: at the cursor") << QPoint(300, 300) << false << false;
    QTest::newRow("near the right edge") << QPoint(1000, 300) << true << false;
    QTest::newRow("near the bottom edge") << QPoint(300, 740) << false << true;
    QTest::newRow("in the bottom right corner") << QPoint(1020, 760) << true << true;
}

// The register window opens at the cursor, moved only as far as it takes to
// show it whole: a click near an edge of a small screen left most of its
// fields and buttons past it.
void TestCustomDelegate::registerWindowOnScreen()
{
    QFETCH(QPoint, cursor);
    QFETCH(bool, fromRight);
    QFETCH(bool, fromBottom);
    QScreen *screen = QGuiApplication::primaryScreen();
    QCOMPARE(screen->geometry(), QRect(0, 0, 1024, 768));
    const QRect available = screen->availableGeometry();
    Rig rig(param(4));
    rig.watcher.appendCell(modbusCell(0x30010, 4, 1000));
    QTableView view;
    view.setModel(&rig.model);
    view.setItemDelegate(&rig.delegate);
    view.setGeometry(available);
    view.show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    HybridWidget *window = openRegisterWindow(view, rig.model.index(0, 11), cursor);
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QRect frame = window->frameGeometry();
    QVERIFY2(frame.width() < available.width() / 2 && frame.height() < available.height() / 2,
             "the window is small enough to lie whole wherever it opens");
    const QPoint expected(fromRight ? available.right() + 1 - frame.width() : cursor.x(),
                          fromBottom ? available.bottom() + 1 - frame.height() : cursor.y());
    QCOMPARE(frame.topLeft(), expected);
    QVERIFY(available.contains(frame));
    if (fromRight && fromBottom)
        QVERIFY(!saveScreenArea(&view, "register_editor_in_corner").isEmpty());
}

QTEST_MAIN(TestCustomDelegate)
#include "tst_customdelegate.moc"
