/*
 * Drives TestModel, the table model behind the device test view, with hand-made register bytes and
 * a settable clock, and checks what its cells, flags and signals say. Rig ties a small unit, a
 * watcher and the model together; a test then feeds bytes through ParamUpadate() or edits through
 * setData() and reads the result from data(), from signal spies or from rig.unit. The model works
 * on the unit's own value objects, so changes made through it show in rig.unit.values. Tests about
 * the age of a value create a FakeClock before the Rig and move it by hand; only the repaint
 * timer's test waits in real time.
 */
#include "engine/modbuswatcher.h"
#include "gui/testmodel.h"
#include "tests/engine/modbuscell.h"
#include "tests/gui/modelfixture.h"
#include "tests/support/guitestmain.h"

#include <QSignalSpy>
#include <QtTest>

class TestTestModel : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs a slot named X_data() with X(): the first fills a table, the second runs once
    // for each of its rows and reads them with QFETCH. The two names must change together, or the
    // test loses its table.
    void cells_data();
    void cells();
    void headersAndFlags();
    void indexCarriesValue();
    void receivingValues();
    void limitColoursFollowValue_data();
    void limitColoursFollowValue();
    void freshness_data();
    void freshness();
    void refreshSignalsFreshAndJustStaleRows();
    void timerRepaintsRowThatGoesStale();
    void editValue_data();
    void editValue();
    void editOtherColumns();
    void refusedWrite_data();
    void refusedWrite();
    void ownDescriptorsAndResults();
};

namespace {

const QDateTime ten(QDate(2024, 3, 5), QTime(10, 0));

// Rows: 0 a writable DEC value with limits and a unit, 1 a read-only HEX
// value without limits, 2 a BIN value.
struct Rig
{
    // Members are destroyed in reverse order: first the tester that watches the model, then the
    // model, and only then the watcher and the unit it refers to. Keep unit and watcher declared
    // ahead of model.
    HWUnit unit;
    ModbusWatcher watcher;
    TestModel model{nullptr, &watcher};
    std::unique_ptr<QAbstractItemModelTester> tester;

    Rig()
    {
        // Identifier 7, four digits, decimal point two places from the right: a raw 1250 reads
        // 12.50.
        ParamDescriptor dec = param(7, ParamDescriptor::Dec, 4, 2);
        dec.name = QStringLiteral("Ток");
        dec.unit = QStringLiteral("А");
        dec.setFlag(ParamDescriptor::WriteFlag, true);
        // Limits are raw bytes, low byte first, in the same scale as the value: 14 00 is 20, shown
        // as 0.20, and 0f 27 is 0x270f, which is 9999, shown as 99.99.
        dec.minValue = QByteArray::fromHex("1400");
        dec.maxValue = QByteArray::fromHex("0f27");
        addParam(unit, dec);
        addParam(unit, param(3, ParamDescriptor::Hex, 4));
        addParam(unit, param(12, ParamDescriptor::Bin, 6));
        // Ties a register to parameter 7 in the watcher. The register column of row 0 comes from
        // this cell, which is why cells_data() expects 30020 in column 12.
        watcher.appendCell(modbusCell(0x30020, 7, 1000));
        // All parameters are in the unit before the pointers are taken, since the model's indexes
        // lead straight to the elements of unit.values.
        model.setParameters(unit.valuePointers());
        model.setDescriptors(unit.descriptors);
        // The tester is attached once the model is filled. In QtTest mode a broken model rule
        // fails the running test, so every test that uses a Rig also checks the model's signals
        // and indexes.
        tester.reset(new QAbstractItemModelTester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest));
    }
};

const int display = Qt::DisplayRole, edit = Qt::EditRole, align = Qt::TextAlignmentRole,
          background = Qt::BackgroundRole;

} // namespace

// Each expected text is what shown() makes of the returned variant: type name and value, "#rrggbb"
// for a colour, "-" for no data. So "QString:" is a text that is present but empty, as for a value
// never read, while "-" means that the model returned nothing. Alignments are Qt's numbers: 1 is
// left, 2 is right, and 132 is centred both ways (4 + 128).
void TestTestModel::cells_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("expected");
    // The last cases use column 14 and row 3, just past the model's end, where index() gives an
    // invalid index and data() must return nothing.
    struct Case { const char *name; int row, column, role; const char *expected; };
    // Read at 10:00:03: row 0 holds 12.50, between its limits, received at
    // 10:00:00; row 1 holds 0x1a received at 09:00:00; row 2 never received
    // anything.
    const Case cases[] = {
        {"name", 0, 0, display, "QString:Ток"},
        {"name edit", 0, 0, edit, "QString:Ток"},
        {"name left", 0, 0, align, "int:1"},
        {"value", 0, 1, display, "QString:12.50 А"},
        {"hex value", 1, 1, display, "QString:0x1a "},
        {"value without edit data", 0, 1, edit, "-"},
        {"value without alignment", 0, 1, align, "-"},
        {"value fresh", 0, 1, background, "#00ffff"},
        {"value stale", 1, 1, background, "-"},
        {"never received is not fresh", 2, 1, background, "-"},
        {"value what's this", 1, 1, Qt::WhatsThisRole,
         "QString:id#3\r\n разрядов-4\r\n без соответствий\r\n не знаковый"},
        {"time", 0, 2, display, "QString:10:00:00.000"},
        {"time before first change", 2, 2, display, "QString:"},
        {"never read shows empty", 2, 1, display, "QString:"},
        {"never read has no minimum colour", 2, 3, background, "-"},
        {"never read has no maximum colour", 2, 4, background, "-"},
        {"time fresh", 0, 2, background, "#00ffff"},
        {"time what's this", 0, 2, Qt::WhatsThisRole,
         "QString:id#7\r\n разрядов-4\r\n без соответствий\r\n не знаковый"},
        {"min", 0, 3, display, "QString:0.20"},
        {"min right", 0, 3, align, "int:2"},
        {"min not passed", 0, 3, background, "#00ff00"},
        {"no min is green", 1, 3, background, "#00ff00"},
        {"max", 0, 4, edit, "QString:99.99"},
        {"no max is green", 1, 4, background, "#00ff00"},
        {"digits", 2, 5, display, "uint:6"},
        {"bytes", 0, 6, display, "int:2"},
        {"id", 0, 7, display, "int:7"},
        {"access", 1, 8, display, "QString:R"},
        {"access centred", 1, 8, align, "int:132"},
        {"sign", 0, 9, display, "int:0"},
        {"point", 0, 10, display, "int:2"},
        {"mask", 0, 11, display, "QString:DD.DD"},
        {"format", 2, 11, edit, "QString:BIN"},
        {"no background elsewhere", 0, 11, background, "-"},
        {"registers", 0, 12, display, "QString:30020"},
        {"register map", 0, 12, edit, "map:30020"},
        {"column 13 empty", 0, 13, display, "-"},
        {"column 13 right", 0, 13, align, "int:2"},
        {"column 14", 0, 14, display, "-"},
        {"row 3", 3, 0, display, "-"},
    };
    for (const Case &c : cases)
        QTest::newRow(c.name) << c.row << c.column << c.role << QString::fromUtf8(c.expected);
}

void TestTestModel::cells()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, role);
    // The clock is in place before the Rig exists, so the model starts out on the fake time. Bytes
    // e2 04 are 0x04e2, which is 1250, hence 12.50 in row 0.
    FakeClock clock(ten);
    Rig rig;
    rig.model.ParamUpadate(unitFor(7, QByteArray::fromHex("e204")), QTime(10, 0));
    rig.model.ParamUpadate(unitFor(3, QByteArray::fromHex("1a00")), QTime(9, 0));
    // Three seconds on, row 0 is still fresh and coloured, while row 1, stamped 09:00, is over an
    // hour old and has no colour.
    clock.advance(3000);
    QTEST(shown(rig.model.data(rig.model.index(row, column), role)), "expected");
}

void TestTestModel::headersAndFlags()
{
    Rig rig;
    TestModel &m = rig.model;
    QCOMPARE(m.columnCount(), 14);
    QCOMPARE(m.rowCount(), 3);
    QStringList headers, tips;
    // Column 13 has no header, and toString() turns the invalid variant into the empty text that
    // ends the expected list. The isValid() check further down tells this apart from a header that
    // is an empty string.
    for (int c = 0; c < 14; ++c) {
        headers << m.headerData(c, Qt::Horizontal).toString();
        tips << m.headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString();
    }
    QCOMPARE(headers, QStringList({"Наименование", "Значение", "Время обнов.", "Минимум", "Максимум", "Разр.",
                                   "байт", "ID", "Реж.", "Зн.", "Точка", "Формат", "Регис.", ""}));
    QCOMPARE(tips[1], QString("Значение"));
    QCOMPARE(tips[6], QString("Число байт, занимаемых параметром в памяти"));
    QVERIFY(!m.headerData(13, Qt::Horizontal).isValid());
    QVERIFY(!m.headerData(1, Qt::Horizontal, Qt::WhatsThisRole).isValid());
    QCOMPARE(m.headerData(2, Qt::Vertical).toString(), QString("Параметр 2"));

    QCOMPARE(m.flags(QModelIndex()), Qt::ItemFlags(Qt::NoItemFlags));
    // Only the name cell can be selected, and the view's one-time tests pick their rows through
    // it. The value cell is editable only with WriteFlag, which row 0 carries and row 1 does not.
    QCOMPARE(m.flags(m.index(1, 0)), Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren);
    QCOMPARE(m.flags(m.index(0, 1)), Qt::ItemIsEnabled | Qt::ItemIsEditable);
    QCOMPARE(m.flags(m.index(1, 1)), Qt::ItemFlags(Qt::ItemIsEnabled)); // read only
    for (int c = 2; c < 14; ++c)
        QCOMPARE(m.flags(m.index(0, c)), Qt::ItemFlags(Qt::ItemIsEnabled));
}

void TestTestModel::indexCarriesValue()
{
    Rig rig;
    TestModel &m = rig.model;
    // The cast from void pointer holds only because the model puts a ParamValue pointer into its
    // indexes. Comparing addresses shows that it is the unit's own element and not a copy.
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 14; ++c)
            QCOMPARE(static_cast<ParamValue *>(m.index(row, c).internalPointer()), &rig.unit.values[row]);
    QVERIFY(!m.index(3, 0).isValid());
    QVERIFY(!m.index(0, 14).isValid());
    QVERIFY(!m.index(-1, 1).isValid());
    QVERIFY(!m.index(0, -1).isValid());
    // Rows without values: the index is there, the reference is not.
    TestModel bare;
    // Descriptors alone make the rows, so names can be read here although each index carries a
    // null value pointer. Reading the value cell must give no data and setting it must give false.
    bare.setDescriptors(rig.unit.descriptors);
    QAbstractItemModelTester tester(&bare, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(bare.index(0, 1).isValid());
    QVERIFY(!bare.index(0, 1).internalPointer());
    QCOMPARE(bare.index(0, 0).data().toString(), QString("Ток"));
    QVERIFY(!bare.index(0, 1).data().isValid());
    QVERIFY(!bare.setData(bare.index(0, 1), 5));
}

void TestTestModel::receivingValues()
{
    FakeClock clock(ten);
    Rig rig;
    QSignalSpy changed(&rig.model, &QAbstractItemModel::dataChanged);
    // No parameter has identifier 99, so this update matches no row and must not signal.
    rig.model.ParamUpadate(unitFor(99, QByteArray::fromHex("0100")), QTime(10, 0));
    QCOMPARE(changed.size(), 0);
    // The first unit counts even when the bytes stay zero.
    rig.model.ParamUpadate(unitFor(3, QByteArray::fromHex("0000")), QTime(10, 0));
    QCOMPARE(changed.size(), 1);
    // Value, time and the limit colours that follow the value.
    QCOMPARE(changed[0][0].toModelIndex(), rig.model.index(1, 1));
    QCOMPARE(changed[0][1].toModelIndex(), rig.model.index(1, 4));
    // changedTime counts milliseconds since midnight: 10 h x 3,600,000 = 36,000,000. The repeat a
    // second later carries the same bytes, so it neither signals nor moves the time.
    QCOMPARE(rig.unit.values[1].changedTime, 36000000);
    rig.model.ParamUpadate(unitFor(3, QByteArray::fromHex("0000")), QTime(10, 0, 1));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(rig.unit.values[1].changedTime, 36000000);
    // Two cells make one value; the second one's offset places its bytes.
    rig.model.ParamUpadate(unitFor(7, QByteArray::fromHex("e8"), 0), QTime(10, 0, 2));
    // e8 in byte 0 and 03 in byte 1 make 0x03e8, which is 1000, shown as 10.00.
    rig.model.ParamUpadate(unitFor(7, QByteArray::fromHex("03"), 1), QTime(10, 0, 2));
    QCOMPARE(rig.model.index(0, 1).data().toString(), QString("10.00 А"));
    rig.model.send_global_update();
    // The global update covers the value and time columns of all three rows in one range; unlike a
    // single update, it does not reach the limit columns.
    QCOMPARE(changed.last()[0].toModelIndex(), rig.model.index(0, 1));
    QCOMPARE(changed.last()[1].toModelIndex(), rig.model.index(2, 2));
}

// The limits themselves belong to the allowed range. One step outside turns one colour red: 13 00
// is 19, below 20, and 10 27 is 0x2710, which is 10000, above 9999.
void TestTestModel::limitColoursFollowValue_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("min");
    QTest::addColumn<QString>("max");
    // Limits 20 and 9999 (0.20 and 99.99 at scale 2).
    QTest::newRow("below") << QByteArray::fromHex("1300") << "#ff0000" << "#00ff00";
    QTest::newRow("at the minimum") << QByteArray::fromHex("1400") << "#00ff00" << "#00ff00";
    QTest::newRow("at the maximum") << QByteArray::fromHex("0f27") << "#00ff00" << "#00ff00";
    QTest::newRow("above") << QByteArray::fromHex("1027") << "#00ff00" << "#ff0000";
}

void TestTestModel::limitColoursFollowValue()
{
    QFETCH(QByteArray, bytes);
    Rig rig;
    rig.model.ParamUpadate(unitFor(7, bytes), QTime(10, 0));
    QTEST(shown(rig.model.index(0, 3).data(Qt::BackgroundRole)), "min");
    QTEST(shown(rig.model.index(0, 4).data(Qt::BackgroundRole)), "max");
}

// A value counts as fresh for less than 8000 ms, so 7999 is the last fresh age and 8000 the first
// stale one.
void TestTestModel::freshness_data()
{
    QTest::addColumn<int>("ageMs");
    QTest::addColumn<bool>("fresh");
    QTest::newRow("0 s") << 0 << true;
    QTest::newRow("7.9 s") << 7900 << true;
    QTest::newRow("7.999 s") << 7999 << true;
    QTest::newRow("8.0 s") << 8000 << false;
    QTest::newRow("an hour") << 3600000 << false;
}

void TestTestModel::freshness()
{
    QFETCH(int, ageMs);
    QFETCH(bool, fresh);
    // Across midnight: the value changed 2 s before it.
    FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 58)));
    Rig rig;
    // At an age of 7.9 s the clock reads 00:00:05.9, a smaller time of day than the stored
    // 23:59:58. A plain subtraction would give a negative age, so the model has to count across
    // midnight.
    rig.model.ParamUpadate(unitFor(7, QByteArray::fromHex("0100")), clock.time());
    clock.advance(ageMs);
    for (int c : {1, 2})
        QCOMPARE(rig.model.index(0, c).data(Qt::BackgroundRole).isValid(), fresh);
}

void TestTestModel::refreshSignalsFreshAndJustStaleRows()
{
    FakeClock clock(ten);
    Rig rig;
    // Row 0 is stamped 10:00:00 and row 2 10:00:05. Row 1 is an hour back, so it is stale from the
    // start and appears in no range until it gets new bytes.
    rig.model.ParamUpadate(unitFor(7, QByteArray::fromHex("0100")), QTime(10, 0));
    rig.model.ParamUpadate(unitFor(3, QByteArray::fromHex("0100")), QTime(9, 0));
    rig.model.ParamUpadate(unitFor(12, QByteArray::fromHex("01")), QTime(10, 0, 5));
    QSignalSpy changed(&rig.model, &QAbstractItemModel::dataChanged);
    clock.set(ten.addMSecs(6000));
    rig.model.check_updating_time();
    // ranges() also empties the spy, so each comparison sees only the signals since the one
    // before. At 10:00:06 rows 0 and 2 are 6 s and 1 s old; the stale row 1 between them splits
    // the repaint in two.
    QCOMPARE(ranges(changed), QStringList({"0,1-0,2", "2,1-2,2"}));
    // Row 0 went stale: repainted once more, without its cyan.
    clock.set(ten.addMSecs(8500));
    rig.model.check_updating_time();
    QCOMPARE(ranges(changed), QStringList({"0,1-0,2", "2,1-2,2"}));
    QVERIFY(!rig.model.index(0, 1).data(Qt::BackgroundRole).isValid());
    clock.set(ten.addMSecs(13500));
    rig.model.check_updating_time();
    // At 10:00:13.5 row 2 is 8.5 s old and gets its one last repaint. Row 0 had its own at
    // 10:00:08.5 and is left out.
    QCOMPARE(ranges(changed), QStringList({"2,1-2,2"}));
    QVERIFY(!rig.model.index(2, 2).data(Qt::BackgroundRole).isValid());
    clock.set(ten.addMSecs(20000));
    rig.model.check_updating_time();
    QCOMPARE(ranges(changed), QStringList());
    // Neighbouring fresh rows form one run.
    rig.model.ParamUpadate(unitFor(7, QByteArray::fromHex("0200")), QTime(10, 0, 19));
    rig.model.ParamUpadate(unitFor(3, QByteArray::fromHex("0200")), QTime(10, 0, 19));
    ranges(changed);
    // At 10:00:20 both rows are 1 s old and adjacent, so one signal spans them. The ranges() call
    // before this threw away the signals of the two updates themselves.
    rig.model.check_updating_time();
    QCOMPARE(ranges(changed), QStringList({"0,1-1,2"}));
}

void TestTestModel::timerRepaintsRowThatGoesStale()
{
    FakeClock clock(ten);
    Rig rig;
    rig.model.ParamUpadate(unitFor(7, QByteArray::fromHex("0100")), QTime(10, 0));
    clock.advance(7950);
    // A look now finds the row fresh and comes back 50 ms of the row's time
    // plus the margin later; by then the row has gone stale.
    rig.model.check_updating_time();
    // The spy starts after the first check, whose own repaint would otherwise be counted. The fake
    // clock is moved to 8050 ms by hand, but the timer runs in real time, so wait() has to spin
    // the event loop.
    QSignalSpy changed(&rig.model, &QAbstractItemModel::dataChanged);
    clock.advance(100);
    QVERIFY(changed.wait(3000));
    QCOMPARE(changed[0][0].toModelIndex(), rig.model.index(0, 1));
    QVERIFY(!rig.model.index(0, 1).data(Qt::BackgroundRole).isValid());
    // Nothing fresh is left, so nothing more is asked for.
    QVERIFY(!changed.wait(1200));
}

void TestTestModel::editValue_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("paramId");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("integer scaled") << 0 << QVariant(12) << true << 7 << QByteArray::fromHex("b004");
    QTest::newRow("text") << 0 << QVariant("3") << true << 7 << QByteArray::fromHex("2c01");
    QTest::newRow("raw double") << 0 << QVariant(1250.0) << true << 7 << QByteArray::fromHex("e204");
    QTest::newRow("raw bytes") << 0 << QVariant(QByteArray::fromHex("0102")) << true << 7
                               << QByteArray::fromHex("0102");
    QTest::newRow("hex text") << 1 << QVariant("ff") << true << 3 << QByteArray::fromHex("ff00");
    QTest::newRow("hex refused") << 1 << QVariant("xyz") << false << 0 << QByteArray();
    QTest::newRow("true refused") << 0 << QVariant(true) << false << 0 << QByteArray();
    QTest::newRow("list refused") << 0 << QVariant(QStringList{"1"}) << false << 0 << QByteArray();
}

void TestTestModel::editValue()
{
    QFETCH(int, row);
    QFETCH(QVariant, value);
    QFETCH(bool, accepted);
    Rig rig;
    const QByteArray before = rig.unit.values[row].value;
    QSignalSpy changed(&rig.model, &QAbstractItemModel::dataChanged);
    QSignalSpy sent(&rig.model, &TestModel::ParamChanged);
    QCOMPARE(rig.model.setData(rig.model.index(row, 1), value), accepted);
    if (!accepted) {
        QCOMPARE(rig.unit.values[row].value, before);
        QCOMPARE(changed.size() + sent.size(), 0);
        return;
    }
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0][0].toModelIndex(), rig.model.index(row, 1));
    QCOMPARE(sent.size(), 1);
    QTEST(sent[0][0].toInt(), "paramId");
    QTEST(sent[0][1].toByteArray(), "bytes");
    // The edit is not a change from the device: the time stays.
    QCOMPARE(rig.unit.values[row].changedTime, -1);
}

void TestTestModel::refusedWrite_data()
{
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("min");
    // Limits 0.20 and 99.99; the edit of 0.10 passes the minimum.
    QTest::newRow("back to the value read") << QByteArray::fromHex("e204") << "12.50 А" << "#00ff00";
    QTest::newRow("never read: empty again") << QByteArray() << "" << "-";
}

// An edit shows at once; the device's refusal puts back what it holds as
// far as the model knows, and nothing when it knows nothing.
void TestTestModel::refusedWrite()
{
    QFETCH(QByteArray, read);
    FakeClock clock(ten);
    Rig rig;
    const QModelIndex value = rig.model.index(0, TestModel::ValueColumn);
    if (!read.isEmpty())
        rig.model.ParamUpadate(unitFor(7, read), QTime(10, 0));
    // The product is a double, so it is taken as the raw number 10 and shown as 0.10. That is
    // below the raw minimum of 20, which turns the minimum red.
    QVERIFY(rig.model.setData(value, 0.1 * 100));
    QCOMPARE(value.data().toString(), QString("0.10 А"));
    QCOMPARE(shown(rig.model.index(0, 3).data(Qt::BackgroundRole)), QString("#ff0000"));
    QSignalSpy changed(&rig.model, &QAbstractItemModel::dataChanged);
    rig.model.writeRefused(99, "No answer");
    QCOMPARE(changed.size(), 0);
    rig.model.writeRefused(7, "No answer");
    // One signal reaches from the value to the maximum column, because both limit colours depend
    // on the value that was put back.
    QCOMPARE(ranges(changed), QStringList({"0,1-0,4"}));
    QTEST(value.data().toString(), "shown");
    QTEST(shown(rig.model.index(0, 3).data(Qt::BackgroundRole)), "min");
}

void TestTestModel::editOtherColumns()
{
    Rig rig;
    QSignalSpy changed(&rig.model, &QAbstractItemModel::dataChanged);
    QSignalSpy sent(&rig.model, &TestModel::ParamChanged);
    QVERIFY(!rig.model.setData(rig.model.index(0, 1), 5, Qt::DisplayRole));
    // Column 11 stores the text in results, under the row's identifier. Column 7 also answers true
    // and signals, yet the identifier stays 3. Neither edit is meant for the device, so
    // ParamChanged stays silent.
    QVERIFY(rig.model.setData(rig.model.index(1, 11), "passed"));
    QCOMPARE(rig.model.results[1], qMakePair(3, QString("passed")));
    QVERIFY(rig.model.setData(rig.model.index(1, 7), 77));
    QCOMPARE(rig.model.index(1, 7).data().toInt(), 3);
    QCOMPARE(changed.size(), 2);
    QCOMPARE(sent.size(), 0);
}

void TestTestModel::ownDescriptorsAndResults()
{
    Rig rig;
    QCOMPARE(rig.model.results.size(), 3);
    QCOMPARE(rig.model.results[2], qMakePair(12, QString("not checked")));
    // Later edits of the device's list stay out of these columns.
    rig.unit.descriptors[0].name = "changed";
    rig.unit.descriptors.append(param(40));
    // The unit's list now has a new name and a fourth entry, but the model goes on with the
    // descriptors it was given until setDescriptors() is called again.
    QCOMPARE(rig.model.index(0, 0).data().toString(), QString("Ток"));
    QCOMPARE(rig.model.rowCount(), 3);
    QSignalSpy reset(&rig.model, &QAbstractItemModel::modelReset);
    rig.model.setDescriptors(rig.unit.descriptors);
    QCOMPARE(reset.size(), 1);
    QCOMPARE(rig.model.rowCount(), 4);
    // setDescriptors() adds its results behind those already there: 3 + 4 = 7, so parameter 40,
    // the last of the four, ends at index 6.
    QCOMPARE(rig.model.results.size(), 7);
    QCOMPARE(rig.model.results[6], qMakePair(40, QString("not checked")));
}

// The Q_OBJECT class lives in this .cpp, so moc's output has to be included here, after the class;
// without it the meta-object would be undefined at link time.
TERVANE_GUITEST_MAIN(TestTestModel)
#include "tst_testmodel.moc"
