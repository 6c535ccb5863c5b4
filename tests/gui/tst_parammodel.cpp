/*
 * Checks the table model that lists parameter descriptors and its editable variant, which has an
 * extra unit column at position 3 and so shifts the columns behind it by one. Models borrow a
 * descriptor list through the descriptors pointer, set after construction, and may be given a
 * watcher that holds the register cells of each parameter. Cells, headers and the format mask are
 * compared as text; edits, insertions and removals are checked in the list, the watcher and the
 * emitted signals. Most tests attach Qt's model tester once the list is set, so that it checks the
 * model's consistency during the changes too.
 */
#include "engine/modbussearcher.h"
#include "engine/modbuswatcher.h"
#include "gui/editableparammodel.h"
#include "tests/engine/modbuscell.h"
#include "tests/gui/modelfixture.h"
#include "tests/support/guitestmain.h"

#include <QSignalSpy>
#include <QtTest>

#include <climits>

class TestParamModel : public QObject
{
    Q_OBJECT
private slots:
    void cells_data();
    void cells();
    void headers();
    void formatMask_data();
    void formatMask();
    void registerTextAndCellMap();
    void withoutProtocol();
    void testRequests();
    void insertRows_data();
    void insertRows();
    void badRowArguments();
    void removeRowsRemovesCells();
    void editableIndexCarriesDescriptor();
    void editableFlags();
    void setData_data();
    void setData();
    void setDataRefusals();
};

namespace {

// Records the one-time requests the models ask for.
class RecordingWatcher : public TransferUnitWatcher
{
public:
    // Calls are kept in order, each as the list of identifiers and the mode it came with.
    QList<QPair<QList<int>, int>> requests;
    void requestUpdate(const QList<int> &ids, int mode) override { requests << qMakePair(ids, mode); }
};

// Four descriptors that between them reach every branch of the columns.
HWUnit *sampleUnit()
{
    // The caller owns the returned unit; cells() puts it into a unique_ptr.
    auto *unit = new HWUnit;
    ParamDescriptor dec = param(7, ParamDescriptor::Dec, 4, 2);
    dec.name = QStringLiteral("Напряжение фазы");
    dec.unit = QStringLiteral("В");
    dec.setFlag(ParamDescriptor::SignedFlag, true);
    dec.setFlag(ParamDescriptor::WriteFlag, true);
    // Limits are raw bytes, low byte first: 14 00 is 20 and 0f 27 is 0x270f, so 9999. With scale 2
    // they read as 0.20 and 99.99.
    dec.minValue = QByteArray::fromHex("1400");
    dec.maxValue = QByteArray::fromHex("0f27");
    // A value with a text of its own is what gives the name cell of the editable model its
    // gradient; the parameters without pairs have no background.
    dec.pairList << ParamDescriptor::Pair(QByteArray::fromHex("0000"), QStringLiteral("нет"));
    addParam(*unit, dec);
    addParam(*unit, param(3, ParamDescriptor::Hex, 4, 0));
    ParamDescriptor bin = param(12, ParamDescriptor::Bin, 14, 0);
    // The flags are replaced as a whole, since param() sets the read flag and this parameter has
    // to be write-only.
    bin.flags = quint8(ParamDescriptor::Bin | ParamDescriptor::WriteFlag);
    addParam(*unit, bin);
    // A negative identifier and a negative scale show that both columns keep the sign. The scale
    // of -2 also puts two zeros behind the three digits in the mask.
    ParamDescriptor odd = param(-4, 3, 3, -2);
    odd.flags = 3; // format code 3, no access bits
    addParam(*unit, odd);
    return unit;
}

// Short names keep the rows of the case table on one line.
const int display = Qt::DisplayRole, edit = Qt::EditRole, align = Qt::TextAlignmentRole;

} // namespace

void TestParamModel::cells_data()
{
    QTest::addColumn<bool>("editable");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("expected");
    // Expected texts have the form shown() returns: the type, a colon and the value, or "-" for no
    // data. The type counts, so digits have to arrive as uint and byte counts as int.
    struct Case { const char *name; bool editable; int row, column, role; const char *expected; };
    // Alignments are Qt's numbers: 1 is left, 2 is right, and 132 is 4 + 128, centred both ways.
    // Cases starting with "e" run on the editable model, where the same field is found one column
    // further on from column 3.
    const Case cases[] = {
        {"name", false, 0, 0, display, "QString:Напряжение фазы"},
        {"name edit", false, 0, 0, edit, "QString:Напряжение фазы"},
        {"name left", false, 0, 0, align, "int:1"},
        {"min", false, 0, 1, display, "QString:0.20"},
        {"min right", false, 0, 1, align, "int:2"},
        {"no min", false, 1, 1, display, "QString:"},
        {"max", false, 0, 2, display, "QString:99.99"},
        {"digits unsigned", false, 2, 3, display, "uint:14"},
        {"bytes", false, 2, 4, display, "int:2"},
        {"id", false, 3, 5, edit, "int:-4"},
        {"access RW", false, 0, 6, display, "QString:RW"},
        {"access R", false, 1, 6, display, "QString:R"},
        {"access W", false, 2, 6, display, "QString:W"},
        {"access none reads RW", false, 3, 6, display, "QString:RW"},
        {"access centred", false, 0, 6, align, "int:132"},
        {"signed", false, 0, 7, display, "int:1"},
        {"unsigned", false, 1, 7, display, "int:0"},
        {"point", false, 3, 8, display, "int:-2"},
        {"format mask", false, 0, 9, display, "QString:-DD.DD"},
        {"format DEC", false, 0, 9, edit, "QString:DEC"},
        {"format HEX", false, 1, 9, edit, "QString:HEX"},
        {"format BIN", false, 2, 9, edit, "QString:BIN"},
        {"format code 3", false, 3, 9, edit, "QString:WRONG FORMAT"},
        {"format code 3 mask", false, 3, 9, display, "QString:SSS00"},
        {"format left", false, 3, 9, align, "int:1"},
        {"no registers", false, 0, 10, display, "QString:"},
        {"no registers edit", false, 0, 10, edit, "map:"},
        {"tool tip role", false, 0, 0, Qt::ToolTipRole, "-"},
        {"column 11", false, 0, 11, display, "-"},
        {"row 4", false, 4, 0, display, "-"},
        {"e name", true, 0, 0, display, "QString:Напряжение фазы"},
        {"e pairs gradient", true, 0, 0, Qt::BackgroundRole, "gradient"},
        {"e no pairs", true, 1, 0, Qt::BackgroundRole, "-"},
        {"e min", true, 0, 1, display, "QString:0.20"},
        {"e unit", true, 0, 3, display, "QString:В"},
        {"e unit edit", true, 0, 3, edit, "QString:В"},
        {"e unit no alignment", true, 0, 3, align, "-"},
        {"e digits", true, 2, 4, display, "uint:14"},
        {"e bytes", true, 2, 5, display, "int:2"},
        {"e id", true, 3, 6, display, "int:-4"},
        {"e access", true, 3, 7, display, "QString:RW"},
        {"e sign", true, 0, 8, display, "int:1"},
        {"e point", true, 0, 9, display, "int:2"},
        {"e mask", true, 1, 10, display, "QString:HHHH"},
        {"e format", true, 1, 10, edit, "QString:HEX"},
        {"e registers right", true, 1, 11, align, "int:2"},
        {"e what's this", true, 1, 5, Qt::WhatsThisRole,
         "QString:id#3\r\n разрядов-4\r\n без соответствий\r\n не знаковый"},
        {"e column 12", true, 0, 12, display, "-"},
    };
    // The expected texts contain Cyrillic letters as UTF-8, so they are converted explicitly.
    for (const Case &c : cases)
        QTest::newRow(c.name) << c.editable << c.row << c.column << c.role << QString::fromUtf8(c.expected);
}

void TestParamModel::cells()
{
    QFETCH(bool, editable);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, role);
    // The unit is declared before the model and so outlives it; the model keeps a bare pointer to
    // the unit's descriptors.
    std::unique_ptr<HWUnit> unit(sampleUnit());
    std::unique_ptr<ParamModel> model(editable ? new EditableParamModel : new ParamModel);
    model->descriptors = &unit->descriptors;
    // The tester comes after the descriptors are set, because it queries the model as soon as it
    // is constructed.
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Rows and columns outside the table give no index and so no data.
    const QVariant v = model->data(model->index(row, column), role);
    QTEST(shown(v), "expected");
}

void TestParamModel::headers()
{
    // The list stays empty throughout: headers have to be there without a single row.
    ParamDescriptorList list;
    ParamModel plain;
    EditableParamModel editable;
    plain.descriptors = editable.descriptors = &list;
    QAbstractItemModelTester t1(&plain, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester t2(&editable, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(plain.rowCount(), 0);
    QCOMPARE(plain.columnCount(), 11);
    QCOMPARE(editable.columnCount(), 12);

    auto texts = [](QAbstractItemModel &m, int role) {
        QStringList out;
        // The loop runs one section past the last column, which accounts for the empty text that
        // ends each expected list.
        for (int c = 0; c <= m.columnCount(); ++c)
            out << m.headerData(c, Qt::Horizontal, role).toString();
        return out;
    };
    QCOMPARE(texts(plain, Qt::DisplayRole),
             QStringList({"Наименование", "Минимум", "Максимум", "Разр.", "байт", "ID", "Реж.", "Зн.",
                          "Точка", "Формат", "Регис.", ""}));
    QCOMPARE(texts(plain, Qt::ToolTipRole),
             QStringList({"Назначение параметра", "Минимум", "Максимум", "Число разрядов",
                          "Число байт, занимаемых параметром в памяти", "Идентификатор параметра",
                          "Типа доступа чтение/запись", "Наличие знака", "Позиция точки",
                          "Формат значения параметра", "Регистры", ""}));
    QCOMPARE(texts(editable, Qt::DisplayRole),
             QStringList({"Наименование", "Минимум", "Максимум", "Ед. изм.", "Разр.", "байт", "ID", "Реж.",
                          "Зн.", "Точка", "Формат", "Регис.", ""}));
    QCOMPARE(editable.headerData(3, Qt::Horizontal, Qt::ToolTipRole).toString(), QString("Ед. изм."));
    QVERIFY(!plain.headerData(0, Qt::Horizontal, Qt::WhatsThisRole).isValid());
    for (QAbstractItemModel *m : {static_cast<QAbstractItemModel *>(&plain), static_cast<QAbstractItemModel *>(&editable)}) {
        // Vertical headers are built from the section number and don't depend on the list, which
        // has no rows at all here, not even for section 0.
        QCOMPARE(m->headerData(0, Qt::Vertical).toString(), QString("Параметр 0"));
        QCOMPARE(m->headerData(12, Qt::Vertical, Qt::ToolTipRole).toString(), QString("Параметр 12"));
    }
}

void TestParamModel::formatMask_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("digits");
    QTest::addColumn<int>("scale");
    QTest::addColumn<bool>("isSigned");
    QTest::addColumn<QString>("mask");
    // The scale counts digits from the right: with 4 digits and scale 2 the point stands before
    // the last two. A sign adds a leading minus.
    QTest::newRow("DD.DD") << 2 << 4 << 2 << false << "DD.DD";
    QTest::newRow("-DD.DD") << 2 << 4 << 2 << true << "-DD.DD";
    QTest::newRow("HHHH") << 4 << 4 << 0 << false << "HHHH";
    // A negative scale has no point and appends zeros instead, one for each power of ten.
    QTest::newRow("DDD00") << 2 << 3 << -2 << false << "DDD00";
    // When the scale equals the number of digits, the point comes before the first one.
    QTest::newRow("point first") << 2 << 3 << 3 << false << ".DDD";
    // A scale above the number of digits drops the point and fills up with leading zeros: 4 - 2 =
    // 2 of them here, and 3 - 1 = 2 in the signed case, where the minus still comes first.
    QTest::newRow("scale above digits") << 2 << 2 << 4 << false << "00DD";
    QTest::newRow("signed, scale above digits") << 2 << 1 << 3 << true << "-00D";
    QTest::newRow("binary") << 1 << 8 << 0 << false << "BBBBBBBB";
    QTest::newRow("no digits") << 2 << 0 << 0 << false << "";
    // The zeros here are not padding: with format code 0 each of the two digits is itself shown as
    // "0".
    QTest::newRow("code 0") << 0 << 2 << 0 << false << "00";
    // A code without a letter of its own falls back to D and is given a point like a decimal one.
    QTest::newRow("code 7 as decimal") << 7 << 2 << 1 << false << "D.D";
}

void TestParamModel::formatMask()
{
    QFETCH(int, format);
    QFETCH(int, digits);
    QFETCH(int, scale);
    QFETCH(bool, isSigned);
    QTEST(ParamModel::formatMask(param(1, format, digits, scale, isSigned)), "mask");
}

void TestParamModel::registerTextAndCellMap()
{
    HWUnit unit;
    addParam(unit, param(1));
    addParam(unit, param(2));
    ModbusWatcher watcher;
    // The cells are added in descending order, so the expected text shows that the model sorts
    // them by address.
    for (int address : {0x30002, 0x30001})
        watcher.appendCell(modbusCell(address, 1, address == 0x30001 ? 1000 : -1));
    ModbusTransferUnit shifted = modbusCell(0x40010, 1, 5000, 2);
    // This cell takes 2 bits from bit 4, which is written behind the register as ":4|2". Cells
    // that cover the whole register have no such suffix.
    shifted.offsetBit = 4;
    watcher.appendCell(shifted);
    ParamModel model(nullptr, &watcher);
    model.descriptors = &unit.descriptors;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.index(0, 10).data().toString(), QString("30001 30002 40010:4|2"));
    QCOMPARE(model.index(1, 10).data().toString(), QString());
    // The edit data maps the text of each cell to the third argument given to modbusCell(), so
    // 1000 and -1 come back unchanged.
    const QVariantMap map = model.index(0, 10).data(Qt::EditRole).toMap();
    QCOMPARE(map.keys(), QStringList({"30001", "30002", "40010:4|2"}));
    QCOMPARE(map.value("30001"), QVariant(1000));
    QCOMPARE(map.value("30002"), QVariant(-1));
    // cellMap() takes the parameter's identifier and not a row, and returns the same map as the
    // edit role.
    QCOMPARE(model.cellMap(1), map);
}

void TestParamModel::withoutProtocol()
{
    HWUnit unit;
    addParam(unit, param(1));
    // A protocol without cells, and one that is no cell watcher at all.
    ModbusSearcher searcher;
    // This watcher lives on the heap so that it can be deleted while a model still refers to it.
    // protocol() has to return null afterwards, not the old address.
    auto *gone = new ModbusWatcher;
    ParamModel none, searching(nullptr, &searcher), deleted(nullptr, gone);
    delete gone;
    EditableParamModel editable;
    for (ParamModel *m : {&none, &searching, &deleted, static_cast<ParamModel *>(&editable)}) {
        m->descriptors = &unit.descriptors;
        // The tester lives for one pass of the loop, so it is gone before the direct edits of the
        // last model below.
        QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(!m->protocol());
        QCOMPARE(m->cellMap(1), QVariantMap());
        // With no protocol to ask, both calls have to return without doing anything.
        m->startSingleTests({1});
        m->startGroupTests({1});
    }
    QCOMPARE(none.index(0, 10).data().toString(), QString());
    // The register column reports success even with no protocol to take the map, and a row can be
    // removed when there are no cells to remove with it.
    QVERIFY(editable.setData(editable.index(0, 11), QVariantMap{{"30001", 10}}));
    QVERIFY(editable.removeRows(0, 1));
    QCOMPARE(unit.descriptors.size(), 0);
}

void TestParamModel::testRequests()
{
    RecordingWatcher watcher;
    ParamDescriptorList list;
    ParamModel model(nullptr, &watcher);
    model.descriptors = &list;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Single tests are requested with mode 2 and group tests with mode 1. The identifiers are
    // passed on in the order given, without sorting.
    model.startSingleTests({3, 1});
    model.startGroupTests({2});
    // An empty list is still forwarded as a request, so it appears as the third entry.
    model.startGroupTests({});
    QCOMPARE(watcher.requests.size(), 3);
    QCOMPARE(watcher.requests[0], qMakePair(QList<int>{3, 1}, 2));
    QCOMPARE(watcher.requests[1], qMakePair(QList<int>{2}, 1));
    QCOMPARE(watcher.requests[2], qMakePair(QList<int>{}, 1));
}

void TestParamModel::insertRows_data()
{
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("after");
    // A new parameter takes the lowest free identifier above the smallest one in the list,
    // wherever it is inserted. An empty list starts at 0.
    QTest::newRow("empty list") << QList<int>{} << 0 << 1 << QList<int>{0};
    QTest::newRow("gap 2 then 4") << QList<int>{0, 1, 3} << 3 << 1 << QList<int>{0, 1, 3, 2};
    // New parameters are made one after another, each at the same row, so later ones push earlier
    // ones down: 2 is taken first, then 4, and the list reads 4, 2.
    QTest::newRow("gap 2 then 4, two at once") << QList<int>{0, 1, 3} << 3 << 2 << QList<int>{0, 1, 3, 4, 2};
    // The search starts at the smallest identifier, 5, so 0 to 4 stay unused although they are
    // free, and 7 is the first gap.
    QTest::newRow("never below the smallest") << QList<int>{5, 6} << 0 << 1 << QList<int>{7, 5, 6};
    QTest::newRow("unsorted") << QList<int>{9, 2, 3} << 1 << 1 << QList<int>{9, 4, 2, 3};
    QTest::newRow("duplicates") << QList<int>{1, 1, 2} << 3 << 1 << QList<int>{1, 1, 2, 3};
    // The identifiers 3, 4 and 5 are taken in that order, and each lands at row 1 in front of the
    // previous one, hence 5, 4, 3.
    QTest::newRow("three at r, last first") << QList<int>{0, 1, 2} << 1 << 3 << QList<int>{0, 5, 4, 3, 1, 2};
    QTest::newRow("negative identifiers") << QList<int>{-3, -1} << 2 << 1 << QList<int>{-3, -1, -2};
    // There is no number above INT_MAX, so the search can't go upwards from here. The new
    // identifier comes from below instead, and must not overflow.
    QTest::newRow("largest identifier taken") << QList<int>{INT_MAX} << 1 << 1 << QList<int>{INT_MAX, INT_MAX - 1};
}

void TestParamModel::insertRows()
{
    QFETCH(QList<int>, ids);
    QFETCH(int, row);
    QFETCH(int, count);
    ParamDescriptorList list;
    for (int id : ids)
        list.append(param(id, ParamDescriptor::Hex, 6, 1));
    EditableParamModel model;
    model.descriptors = &list;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QVERIFY(model.insertRows(row, count));
    // However many rows are asked for, one signal announces them together, with the first and last
    // row inclusive: 3 rows at row 1 are reported as 1 to 3.
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted[0][1].toInt(), row);
    QCOMPARE(inserted[0][2].toInt(), row + count - 1);
    QList<int> after;
    for (const ParamDescriptor &d : list)
        after << d.paramId;
    QTEST(after, "after");
    // New parameters carry the defaults: 4 decimal digits, read only.
    const ParamDescriptor &fresh = list[row];
    QCOMPARE(int(fresh.digits), 4);
    QCOMPARE(int(fresh.scale), 0);
    QCOMPARE(int(fresh.flags), ParamDescriptor::Dec | ParamDescriptor::ReadFlag);
    QCOMPARE(fresh.name, QString());
}

void TestParamModel::badRowArguments()
{
    ParamDescriptorList list;
    list.append(param(1));
    ParamModel model;
    // Without a list the call has to refuse instead of following a null pointer. The tester is
    // attached after this check, when there is a list.
    QVERIFY(!model.insertRows(0, 1)); // no list yet
    model.descriptors = &list;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The spies listen to the signals sent before a change, so they would also catch a refusal
    // that comes after the announcement.
    QSignalSpy announced(&model, &QAbstractItemModel::rowsAboutToBeInserted);
    QSignalSpy removing(&model, &QAbstractItemModel::rowsAboutToBeRemoved);
    QVERIFY(!model.insertRows(-1, 1));
    // With one row in the list, row 1 would still be valid for insertion, as the place behind the
    // last row; row 2 leaves a gap.
    QVERIFY(!model.insertRows(2, 1));
    QVERIFY(!model.insertRows(0, 0));
    // The table is flat, so a cell can't be the parent of new rows.
    QVERIFY(!model.insertRows(0, 1, model.index(0, 0)));
    QVERIFY(!model.removeRows(1, 1));
    // The range -1 to 0 would touch a real row, but a bad start is refused as a whole and not cut
    // to fit.
    QVERIFY(!model.removeRows(-1, 2));
    QVERIFY(!model.removeRows(0, 0));
    QCOMPARE(announced.size(), 0);
    QCOMPARE(removing.size(), 0);
    QCOMPARE(list.size(), 1);
    // A count beyond the end removes and announces what is there.
    QVERIFY(model.removeRows(0, 5));
    QCOMPARE(removing.size(), 1);
    // Five rows were asked for and one exists, so the announced last row is 0. Announcing 4 would
    // tell views about rows that were not there.
    QCOMPARE(removing[0][2].toInt(), 0);
    QCOMPARE(list.size(), 0);
}

void TestParamModel::removeRowsRemovesCells()
{
    HWUnit unit;
    for (int id : {1, 2, 3})
        addParam(unit, param(id));
    ModbusWatcher watcher;
    // Each parameter gets one cell, with the identifier as its last address digit, so cells lost
    // by the wrong parameter would show.
    for (int id : {1, 2, 3}) {
        ModbusTransferUnit c;
        c.cellAddress = 0x30000 + id;
        c.paramId = id;
        watcher.appendCell(c);
    }
    EditableParamModel model(nullptr, &watcher);
    model.descriptors = &unit.descriptors;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Row 1 holds identifier 2. Removing it has to take its cell out of the watcher too, or the
    // cell would go on pointing to a parameter that is no longer listed.
    QVERIFY(model.removeRows(1, 1));
    QCOMPARE(model.rowCount(), 2);
    // The third parameter has moved up to row 1 with its identifier unchanged.
    QCOMPARE(unit.descriptors[1].paramId, 3);
    QVERIFY(watcher.cells(2).isEmpty());
    QCOMPARE(watcher.cells(1).size(), 1);
    QCOMPARE(watcher.cells(3).size(), 1);
    // The removed descriptor stays readable through the value that names it.
    QCOMPARE(unit.values[1].descriptor->paramId, 2);
}

void TestParamModel::editableIndexCarriesDescriptor()
{
    HWUnit unit;
    EditableParamModel model;
    model.descriptors = &unit.descriptors;
    QVERIFY(!model.index(0, 0).isValid());
    // These two are added to the unit directly, without any row signals from the model, so the
    // tester is attached afterwards.
    addParam(unit, param(1));
    addParam(unit, param(2));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 12; ++column) {
            const QModelIndex i = model.index(row, column);
            QVERIFY(i.isValid());
            // The address in the index is that of the descriptor in the list itself, the same for
            // all twelve columns of a row.
            QCOMPARE(static_cast<ParamDescriptor *>(i.internalPointer()), &unit.descriptors[row]);
        }
    QVERIFY(!model.index(2, 0).isValid());
    QVERIFY(!model.index(0, 12).isValid());
    QVERIFY(!model.index(-1, 0).isValid());
    QVERIFY(!model.index(0, -1).isValid());
    QVERIFY(!model.index(0, 0, model.index(0, 0)).isValid());
    // Rows move, descriptors stay where they are.
    ParamDescriptor *second = &unit.descriptors[1];
    // One row in front moves the second descriptor from row 1 to row 2. Its address has to survive
    // the insertion, as indexes carry bare pointers to descriptors.
    QVERIFY(model.insertRows(0, 1));
    QCOMPARE(static_cast<ParamDescriptor *>(model.index(2, 3).internalPointer()), second);
}

void TestParamModel::editableFlags()
{
    ParamDescriptorList list;
    list.append(param(1));
    EditableParamModel model;
    model.descriptors = &list;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.flags(QModelIndex()), Qt::ItemFlags(Qt::NoItemFlags));
    QVERIFY(model.editable);
    for (int c = 0; c < 12; ++c) {
        const Qt::ItemFlags f = model.flags(model.index(0, c));
        QVERIFY(f.testFlag(Qt::ItemIsSelectable) && f.testFlag(Qt::ItemIsEnabled));
        // Column 6, the identifier, is the one column closed to editing in a view. The flag alone
        // does this: setData() accepts a new identifier for that column.
        QCOMPARE(f.testFlag(Qt::ItemIsEditable), c != 6);
    }
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setEditable(false);
    // The switch takes effect in flags() at once but sends no dataChanged, so a view is not told
    // of it by the model.
    QCOMPARE(changed.size(), 0);
    for (int c = 0; c < 12; ++c)
        QVERIFY(!model.flags(model.index(0, c)).testFlag(Qt::ItemIsEditable));
    ParamModel plain;
    plain.descriptors = &list;
    QVERIFY(!plain.flags(plain.index(0, 0)).testFlag(Qt::ItemIsEditable));
}

namespace {

// The field that an edit of `field` changes, as text.
QString field(const ParamDescriptor &d, const QString &name)
{
    if (name == "name")
        return d.name;
    if (name == "unit")
        return d.unit;
    // Limits are given as hex in the order the bytes are stored, low byte first, so the result can
    // be compared with the bytes directly.
    if (name == "min")
        return QString::fromLatin1(d.minValue.toHex());
    if (name == "max")
        return QString::fromLatin1(d.maxValue.toHex());
    if (name == "digits")
        return QString::number(d.digits);
    if (name == "id")
        return QString::number(d.paramId);
    // Two digits, readable first: "10" is read only, "01" write only and "11" both.
    if (name == "access")
        return QString::number(d.isReadable()) + QString::number(d.isWritable());
    if (name == "signed")
        return QString::number(d.isSigned());
    if (name == "scale")
        return QString::number(d.scale);
    if (name == "format")
        return QString::number(d.format());
    return QString();
}

} // namespace

void TestParamModel::setData_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("digits");
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    // These are the descriptor's own format codes. The format column is edited with list positions
    // instead, see the cases for column 10.
    const int dec = 2, hex = 4, bin = 1;
    QTest::newRow("name") << dec << 4 << 0 << QVariant("Давление") << "name" << "Давление";
    QTest::newRow("min 258 -> 02 01") << dec << 4 << 1 << QVariant(258) << "min" << "0201";
    QTest::newRow("min -1") << dec << 4 << 1 << QVariant(-1) << "min" << "ffff";
    // Two hex digits take one byte, so the low byte 0x34 of 0x1234 stays and the rest is cut off.
    QTest::newRow("min cut to 1 byte") << hex << 2 << 1 << QVariant(0x1234) << "min" << "34";
    // The double is converted to the whole number 1250, which is 0x04e2.
    QTest::newRow("min raw double") << dec << 4 << 1 << QVariant(1250.0) << "min" << "e204";
    // Ten decimal digits need 5 bytes. The number does not fit a signed 32-bit integer, and its
    // top bit must not be read as a sign: the fifth byte stays 00.
    QTest::newRow("min above 2^31") << dec << 10 << 1 << QVariant(qulonglong(0x80000001ULL)) << "min"
                                    << "0100008000";
    QTest::newRow("min text") << dec << 4 << 1 << QVariant("12") << "min" << "0c00";
    // Text that is not a number counts as 0 and is still stored; setData() returns true for it.
    QTest::newRow("min not a number") << dec << 4 << 1 << QVariant("abc") << "min" << "0000";
    // 24 decimal digits take 10 bytes, two more than a 64-bit integer fills. The two extra ones
    // repeat the sign of a negative number and are 00 for the unsigned one in the next case.
    QTest::newRow("max beyond 8 bytes, negative") << dec << 24 << 2 << QVariant(-2) << "max"
                                                  << "feffffffffffffffffff";
    QTest::newRow("max beyond 8 bytes") << dec << 24 << 2 << QVariant(qulonglong(~0ULL)) << "max"
                                        << "ffffffffffffffff0000";
    QTest::newRow("unit") << dec << 4 << 3 << QVariant("об/мин") << "unit" << "об/мин";
    QTest::newRow("digits 12") << dec << 4 << 4 << QVariant(12) << "digits" << "12";
    // An ignored value leaves the field as it was, but setData() still returns true and announces
    // the row, as it does for the other cases named "ignored".
    QTest::newRow("digits 300 ignored") << dec << 4 << 4 << QVariant(300) << "digits" << "4";
    QTest::newRow("digits -1 ignored") << dec << 4 << 4 << QVariant(-1) << "digits" << "4";
    // Bytes are turned into the number of digits that surely fit. Two bytes reach 65535, which
    // covers 9999 but not 99999, so 4 decimal digits; four bytes give 9 in the same way.
    QTest::newRow("2 bytes dec") << dec << 9 << 5 << QVariant(2) << "digits" << "4";
    QTest::newRow("4 bytes dec") << dec << 4 << 5 << QVariant(4) << "digits" << "9";
    QTest::newRow("2 bytes hex") << hex << 9 << 5 << QVariant(2) << "digits" << "4";
    // A byte holds 8 binary digits, or 2 hexadecimal ones as in the case before.
    QTest::newRow("2 bytes bin") << bin << 9 << 5 << QVariant(2) << "digits" << "16";
    // 40 bytes would be 320 binary digits, more than the digits field accepts, so the old 9
    // remains.
    QTest::newRow("40 bytes bin ignored") << bin << 9 << 5 << QVariant(40) << "digits" << "9";
    QTest::newRow("-1 bytes ignored") << dec << 9 << 5 << QVariant(-1) << "digits" << "9";
    // Without a known format there is no rule for digits per byte, and the count stays at 9.
    QTest::newRow("bytes, format code 0") << 0 << 9 << 5 << QVariant(2) << "digits" << "9";
    QTest::newRow("id") << dec << 4 << 6 << QVariant(55) << "id" << "55";
    QTest::newRow("access R") << dec << 4 << 7 << QVariant(0) << "access" << "10";
    QTest::newRow("access W") << dec << 4 << 7 << QVariant(1) << "access" << "01";
    QTest::newRow("access RW") << dec << 4 << 7 << QVariant(2) << "access" << "11";
    // The value left in place is param()'s default, read only, and not the result of an earlier
    // case: each case starts with a new list.
    QTest::newRow("access 3 ignored") << dec << 4 << 7 << QVariant(3) << "access" << "10";
    QTest::newRow("signed") << dec << 4 << 8 << QVariant(true) << "signed" << "1";
    QTest::newRow("point") << dec << 4 << 9 << QVariant(3) << "scale" << "3";
    // The scale is kept in a signed byte, so 200 wraps to 200 - 256 = -56.
    QTest::newRow("point in 8 bits") << dec << 4 << 9 << QVariant(200) << "scale" << "-56";
    // The positions 0, 1 and 2 stand for BIN, HEX and DEC, which are stored as the codes 1, 4 and
    // 2.
    QTest::newRow("format BIN") << dec << 4 << 10 << QVariant(0) << "format" << "1";
    QTest::newRow("format HEX") << dec << 4 << 10 << QVariant(1) << "format" << "4";
    QTest::newRow("format DEC") << hex << 4 << 10 << QVariant(2) << "format" << "2";
    QTest::newRow("format 3 ignored") << dec << 4 << 10 << QVariant(3) << "format" << "2";
}

void TestParamModel::setData()
{
    QFETCH(int, format);
    QFETCH(int, digits);
    QFETCH(int, column);
    QFETCH(QVariant, value);
    QFETCH(QString, field);
    ParamDescriptorList list;
    list.append(param(1));
    // The edited parameter is the second one, so an edit that went to the wrong row would be
    // caught by the checks on the first at the end.
    list.append(param(9, format, digits));
    EditableParamModel model;
    model.descriptors = &list;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QVERIFY(model.setData(model.index(1, column), value));
    // The leading :: is needed because QFETCH has declared a local QString named field, which
    // hides the function.
    QTEST(::field(list[1], field), "expected");
    // The edited row is repainted whole: its other cells read from the same fields.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0][0].toModelIndex(), model.index(1, 0));
    QCOMPARE(changed[0][1].toModelIndex(), model.index(1, 11));
    QCOMPARE(list[0].paramId, 1);
    QCOMPARE(int(list[0].digits), 4);
}

void TestParamModel::setDataRefusals()
{
    ParamDescriptorList list;
    list.append(param(1));
    ModbusWatcher watcher;
    EditableParamModel model(nullptr, &watcher);
    model.descriptors = &list;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(!model.setData(model.index(0, 0), "x", Qt::DisplayRole));
    QVERIFY(!model.setData(QModelIndex(), "x"));
    // Row 1 is past the end of the list, so index() already returns an invalid index, and the edit
    // is refused as with the empty one above.
    QVERIFY(!model.setData(model.index(1, 0), "x"));
    QCOMPARE(list[0].name, QString("p1"));
    // The register column hands the map to the protocol, in the form of its edit data.
    QVERIFY(model.setData(model.index(0, 11), QVariantMap{{"30020", 1000}, {"40001:4|2", 500}}));
    // The text is read back through the watcher's cells, which shows that the keys were parsed and
    // stored: "40001:4|2" returns with its bit offset and bit count, and each number with its own
    // register.
    QCOMPARE(model.index(0, 11).data().toString(), QString("30020 40001:4|2"));
    QCOMPARE(model.index(0, 11).data(Qt::EditRole).toMap(), (QVariantMap{{"30020", 1000}, {"40001:4|2", 500}}));
}

// As the test class is declared in this .cpp, its moc output is included here, where the class is
// complete.
TERVANE_GUITEST_MAIN(TestParamModel)
#include "tst_parammodel.moc"
