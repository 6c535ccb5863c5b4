/*
 * Checks two table models over parameter values: one with a row per parameter, showing its present
 * value and time, and one that keeps a history with a row per time stamp, newest first. Tests feed
 * raw little-endian bytes and a time of day through ParamUpadate() or PackParamUpdate(), then
 * compare cells, marks and emitted signals. FakeClock supplies the current time, which decides how
 * fresh a value is and which date a stamp gets, so it is set before the model is built. ranges()
 * empties its spy while reading, so successive checks see just the signals since the last one.
 */
#include "gui/paramitemmodel.h"
#include "gui/paramitemmodelh.h"
#include "tests/gui/modelfixture.h"
#include "tests/support/guitestmain.h"

#include "tests/support/zoneguard.h"

#include <QSignalSpy>
#include <QtTest>

class TestParamItemModels : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls a slot with the _data suffix first; the rows it adds are what QFETCH reads in
    // the slot of the same name, which then runs once per row.
    void itemCells_data();
    void itemCells();
    void itemHeadersFlagsAndIndex();
    void itemEdit();
    void itemLiveRows();
    void historyStartsWithMidnightRow();
    void historyRows();
    void historyAcrossMidnight();
    void historyBatch();
    void historyQuietWhileNotEmitting();
    void historyTimeCountsFromLocal1970_data();
    void historyTimeCountsFromLocal1970();
    void historyKeepsNewestRows_data();
    void historyKeepsNewestRows();
    void historyRefreshRangesAreValid();
};

namespace {

// The expected texts and second counts are worked out for this date: 5 March 2024 is day 19787
// after 1970-01-01, and 19787 * 86400 gives 1709596800, the midnight count in the history tests.
const QDate day(2024, 3, 5);
const QDateTime ten(day, QTime(10, 0));

// Three parameters: 1 writable DEC with unit, 2 DEC without unit, 3 HEX.
void fill(HWUnit &unit)
{
    // With 4 digits and scale 1, raw 123 reads as 12.3. The history header breaks its lines at the
    // spaces of this name, and the write flag makes this the one editable row of the three.
    ParamDescriptor p1 = param(1, ParamDescriptor::Dec, 4, 1);
    p1.name = QStringLiteral("Давление на входе");
    p1.unit = QStringLiteral("атм");
    p1.setFlag(ParamDescriptor::WriteFlag, true);
    addParam(unit, p1);
    addParam(unit, param(2));
    addParam(unit, param(3, ParamDescriptor::Hex));
}

// The three parameters of fill() and one model over their values, checked
// by Qt's model tester.
template <typename Model> struct Rig
{
    // The order of these members matters: they are destroyed in reverse, so the tester goes before
    // the model it watches, and the model before the unit whose values it was given pointers to.
    HWUnit unit;
    std::unique_ptr<Model> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
    Rig()
    {
        fill(unit);
        // The unit has to be filled first, since the live model takes its row count from this list
        // and does not follow parameters added later.
        model = std::make_unique<Model>(unit.valuePointers());
        tester = std::make_unique<QAbstractItemModelTester>(
            model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
};

// The table as text: one line per row, the stamp's header first, "_" for an
// empty cell, "*" after a marked cell.
QStringList table(const ParamItemModelH &m)
{
    QStringList rows;
    for (int r = 0; r < m.rowCount(); ++r) {
        QStringList cells{m.headerData(r, Qt::Vertical).toString()};
        // Column 0 is left out because it holds the same stamp as the row header, as a count of
        // seconds.
        for (int c = 1; c < m.columnCount(); ++c) {
            const QModelIndex i = m.index(r, c);
            const QString text = i.data().toString();
            // A mark is recognised by a valid background, whatever its colour.
            cells << (text.isEmpty() ? "_" : text) + (i.data(Qt::BackgroundRole).isValid() ? "*" : "");
        }
        rows << cells.join(' ');
    }
    return rows;
}

} // namespace

void TestParamItemModels::itemCells_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("role");
    // The text is what shown() makes of a QVariant: type and value, a colour for a background, or
    // "-" for an invalid one.
    QTest::addColumn<QString>("expected");
    // The bytes 7b 00 are 0x007b, so 123, and scale 1 turns that into 12.3 before the unit is
    // added.
    QTest::newRow("value and unit") << 0 << 0 << int(Qt::DisplayRole) << "QString:12.3 атм";
    QTest::newRow("never read is empty") << 1 << 0 << int(Qt::DisplayRole) << "QString:";
    QTest::newRow("hex without prefix, empty unit keeps its blank")
        << 2 << 0 << int(Qt::DisplayRole) << "QString:1a ";
    QTest::newRow("time") << 0 << 1 << int(Qt::DisplayRole) << "QString:10:00:00.000";
    QTest::newRow("no time yet") << 1 << 1 << int(Qt::DisplayRole) << "QString:";
    // Row 0 was stamped 10:00:00 and the clock stands at 10:00:02, so it is 2 s old and coloured
    // in both columns. Row 2 is stamped 9:00, an hour back, and has lost its colour.
    QTest::newRow("fresh") << 0 << 0 << int(Qt::BackgroundRole) << "#00ffff";
    QTest::newRow("fresh time") << 0 << 1 << int(Qt::BackgroundRole) << "#00ffff";
    QTest::newRow("stale") << 2 << 1 << int(Qt::BackgroundRole) << "-";
    QTest::newRow("no edit data") << 0 << 0 << int(Qt::EditRole) << "-";
    QTest::newRow("what's this") << 1 << 1 << int(Qt::WhatsThisRole)
                                 << "QString:id#2\r\n разрядов-4\r\n без соответствий\r\n не знаковый";
    // The two cases outside the table get an invalid index from index(), and data() answers that
    // with an invalid QVariant.
    QTest::newRow("column 2") << 0 << 2 << int(Qt::DisplayRole) << "-";
    QTest::newRow("row 3") << 3 << 0 << int(Qt::DisplayRole) << "-";
}

void TestParamItemModels::itemCells()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, role);
    FakeClock clock(ten);
    Rig<ParamItemModel> rig;
    ParamItemModel &model = *rig.model;
    model.ParamUpadate(unitFor(1, QByteArray::fromHex("7b00")), QTime(10, 0));
    // The second parameter is deliberately left without an update, which gives the cases for an
    // empty value and an empty time.
    model.ParamUpadate(unitFor(3, QByteArray::fromHex("1a00")), QTime(9, 0));
    clock.advance(2000);
    QTEST(shown(model.data(model.index(row, column), role)), "expected");
}

void TestParamItemModels::itemHeadersFlagsAndIndex()
{
    Rig<ParamItemModel> rig;
    ParamItemModel &model = *rig.model;
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString("Значения"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QString("Время"));
    QVERIFY(!model.headerData(2, Qt::Horizontal).isValid());
    QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    QCOMPARE(model.headerData(0, Qt::Vertical).toString(), QString("Давление на входе"));
    QCOMPARE(model.headerData(2, Qt::Vertical).toString(), QString("p3"));
    // Editability depends on the parameter's write flag and not on the column: the time cell of a
    // writable row can be edited too, and a read-only row can still be selected.
    for (int c : {0, 1}) {
        QVERIFY(model.flags(model.index(0, c)).testFlag(Qt::ItemIsEditable));
        QVERIFY(!model.flags(model.index(1, c)).testFlag(Qt::ItemIsEditable));
        QVERIFY(model.flags(model.index(1, c)).testFlag(Qt::ItemIsSelectable));
    }
    // An index carries the address of the unit's own ParamValue, so this model works on the unit's
    // values directly, unlike the history model, which copies them.
    for (int r = 0; r < 3; ++r)
        QCOMPARE(static_cast<ParamValue *>(model.index(r, 1).internalPointer()), &rig.unit.values[r]);
    QVERIFY(!model.index(3, 0).isValid());
    QVERIFY(!model.index(0, 2).isValid());
    QVERIFY(!model.parent(model.index(0, 0)).isValid());
    // The row count stays what it was at construction.
    addParam(rig.unit, param(4));
    QCOMPARE(model.rowCount(), 3);
}

void TestParamItemModels::itemEdit()
{
    Rig<ParamItemModel> rig;
    ParamItemModel &model = *rig.model;
    // Two spies keep the two effects of an edit apart: ParamChanged carries the identifier and
    // bytes to send, dataChanged tells the views what to repaint.
    QSignalSpy sent(&model, &ParamItemModel::ParamChanged);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Both columns edit the value; 12 at scale 1 is 120.
    QVERIFY(model.setData(model.index(0, 1), "12"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0][0].toInt(), 1);
    // 120 is 0x78, stored low byte first, and 4 decimal digits take two bytes, hence 78 00.
    QCOMPARE(sent[0][1].toByteArray(), QByteArray::fromHex("7800"));
    QCOMPARE(ranges(changed), QStringList({"0,1-0,1"}));
    // A bool is refused although the role is right, and a number is refused when the role is not
    // EditRole. Neither may send anything or touch the bytes of the earlier edit, as the last two
    // checks confirm.
    QVERIFY(!model.setData(model.index(0, 0), QVariant(true)));
    QVERIFY(!model.setData(model.index(0, 0), 5, Qt::DisplayRole));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(rig.unit.values[0].value, QByteArray::fromHex("7800"));
}

void TestParamItemModels::itemLiveRows()
{
    FakeClock clock(ten);
    Rig<ParamItemModel> rig;
    ParamItemModel &model = *rig.model;
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Of these four updates two are announced. The second brings the same bytes for parameter 2
    // and the third an identifier that the unit does not have, so neither emits a signal.
    model.ParamUpadate(unitFor(2, QByteArray::fromHex("0100")), QTime(10, 0));
    model.ParamUpadate(unitFor(2, QByteArray::fromHex("0100")), QTime(10, 0, 1));
    model.ParamUpadate(unitFor(9, QByteArray::fromHex("0100")), QTime(10, 0, 1));
    model.ParamUpadate(unitFor(3, QByteArray::fromHex("0100")), QTime(10, 0, 1));
    QCOMPARE(ranges(changed), QStringList({"1,0-1,1", "2,0-2,1"}));
    // Now 5 s old and 4 s old, rows 1 and 2 are both still fresh, and the check reports them as
    // one joined range. Row 0 was never read and stays out.
    clock.advance(5000);
    model.check_updating_time();
    QCOMPARE(ranges(changed), QStringList({"1,0-2,1"}));
    // The clock is at 10:00:08.5. Row 1 counts from 10:00:00 and is 8.5 s old, row 2 from 10:00:01
    // and is 7.5 s old. The repeated bytes at 10:00:01 did not renew row 1; otherwise it would be
    // fresh here too.
    clock.advance(3500);
    model.check_updating_time(); // row 1 went stale at 8 s, row 2 is fresh
    // Row 1 is announced once more although it is no longer fresh, because a view has to repaint
    // it to drop the colour.
    QCOMPARE(ranges(changed), QStringList({"1,0-2,1"}));
    QVERIFY(!model.index(1, 0).data(Qt::BackgroundRole).isValid());
    QVERIFY(model.index(2, 0).data(Qt::BackgroundRole).isValid());
    model.send_global_update();
    QCOMPARE(ranges(changed), QStringList({"0,0-2,1"}));
}

void TestParamItemModels::historyStartsWithMidnightRow()
{
    // The clock has to be in place before Rig builds the model: the first row is made at
    // construction and dated 00:00 of the clock's day.
    FakeClock clock(ten);
    Rig<ParamItemModelH> rig;
    ParamItemModelH &model = *rig.model;
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.columnCount(), 4);
    QCOMPARE(model.lastIndex, 0);
    QCOMPARE(model.parameterCount, 3);
    QVERIFY(model.emitChanges);
    // 2024-03-05 00:00 local time, counted from 1970-01-01 00:00 local time.
    QCOMPARE(model.index(0, 0).data().toString(), QString("1709596800"));
    QCOMPARE(model.headerData(0, Qt::Vertical).toString(), QString("05.03.24 00:00::00"));
    QVERIFY(!model.headerData(1, Qt::Vertical).isValid());
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString("Время"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QString("Давление\nна\nвходе"));
    QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QString("p3"));
    QVERIFY(!model.headerData(4, Qt::Horizontal).isValid());
    QVERIFY(!model.headerData(1, Qt::Horizontal, Qt::ToolTipRole).isValid());
    // Nothing read yet: no values.
    QCOMPARE(table(model), QStringList({"05.03.24 00:00::00 _ _ _"}));
    QVERIFY(!model.index(1, 0).isValid());
    QVERIFY(!model.index(0, 4).isValid());
    QVERIFY(!model.flags(model.index(0, 1)).testFlag(Qt::ItemIsEditable));
    // Its copies are its own.
    rig.unit.values[1].value = QByteArray::fromHex("0500");
    rig.unit.values[1].changedTime = 0;
    QCOMPARE(model.index(0, 2).data().toString(), QString());
    // history is indexed by parameter first and by row second. The bytes kept here are two zeros
    // while the cell shows nothing, so an unread value is not told by its bytes.
    QCOMPARE(model.history[1][0].value, QByteArray::fromHex("0000"));
}

void TestParamItemModels::historyRows()
{
    FakeClock clock(ten);
    Rig<ParamItemModelH> rig;
    ParamItemModelH &model = *rig.model;
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.ParamUpadate(unitFor(1, QByteArray::fromHex("7b00")), QTime(10, 0));
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(reset.size(), 1);
    // A new row causes a model reset and then one dataChanged over the whole table, here two rows
    // of four columns.
    QCOMPARE(ranges(changed), QStringList({"0,0-1,3"}));
    // Same stamp, another parameter: in place, not marked.
    model.ParamUpadate(unitFor(2, QByteArray::fromHex("0900")), QTime(10, 0));
    // An earlier stamp updates the newest row too.
    model.ParamUpadate(unitFor(3, QByteArray::fromHex("ff00")), QTime(9, 0));
    // Bytes that change nothing: nothing at all.
    model.ParamUpadate(unitFor(3, QByteArray::fromHex("ff00")), QTime(10, 0, 5));
    model.ParamUpadate(unitFor(8, QByteArray::fromHex("0100")), QTime(10, 0, 6));
    // One reset came from the new row and one from each of the two updates in place; the unchanged
    // bytes and the unknown identifier 8 added none.
    QCOMPARE(reset.size(), 3);
    QCOMPARE(model.rowCount(), 2);
    // A later stamp with new bytes starts a row that takes over the other values from the row
    // below it, so 12.3 and ff appear again, unmarked, beside the changed 10.
    model.ParamUpadate(unitFor(2, QByteArray::fromHex("0a00")), QTime(10, 0, 7));
    QCOMPARE(table(model), QStringList({"05.03.24 10:00::07 12.3 10* ff",
                                        "05.03.24 10:00::00 12.3* 9 ff",
                                        "05.03.24 00:00::00 _ _ _"}));
    // A mark is keyed by the serial number of its row, counted from the midnight row as 0, and the
    // index of the parameter. Serials grow while table rows shift down, so {1, 0} still means the
    // 10:00:00 row after a newer one was put above it.
    QCOMPARE(model.changedCells, (QSet<QPair<qint64, int>>{{1, 0}, {2, 1}}));
}

void TestParamItemModels::historyAcrossMidnight()
{
    // Updates carry a time of day without a date, so the model has to derive the date from the
    // clock. This test moves the clock over midnight to reach both outcomes.
    FakeClock clock(QDateTime(day, QTime(23, 59, 58)));
    Rig<ParamItemModelH> rig;
    ParamItemModelH &model = *rig.model;
    model.ParamUpadate(unitFor(2, QByteArray::fromHex("0100")), QTime(23, 59, 58));
    // Stamped just before midnight, taken just after it: yesterday's.
    clock.set(QDateTime(day.addDays(1), QTime(0, 0, 0, 100)));
    // 23:59:59.900 lies ahead of the clock's 00:00:00.100, which can't be for a value already
    // read, so the stamp belongs to the day before.
    model.ParamUpadate(unitFor(2, QByteArray::fromHex("0200")), QTime(23, 59, 59, 900));
    // After midnight every later stamp makes its row.
    clock.set(QDateTime(day.addDays(1), QTime(0, 0, 2)));
    // By time of day alone 00:00:01 comes before 23:59:59 and would be written into the newest
    // row. With its date it is later and gets its own row.
    model.ParamUpadate(unitFor(2, QByteArray::fromHex("0300")), QTime(0, 0, 1));
    model.ParamUpadate(unitFor(2, QByteArray::fromHex("0400")), QTime(0, 0, 2));
    QCOMPARE(table(model), QStringList({"06.03.24 00:00::02 _ 4* _",
                                        "06.03.24 00:00::01 _ 3* _",
                                        "05.03.24 23:59::59 _ 2* _",
                                        "05.03.24 23:59::58 _ 1* _",
                                        "05.03.24 00:00::00 _ _ _"}));
    // 2024-03-06 00:00:01 local time.
    QCOMPARE(model.index(1, 0).data().toString(), QString("1709683201"));
}

void TestParamItemModels::historyBatch()
{
    FakeClock clock(ten);
    Rig<ParamItemModelH> rig;
    ParamItemModelH &model = *rig.model;
    TransferUnit units[] = {unitFor(1, QByteArray::fromHex("0100")), unitFor(7, QByteArray::fromHex("0100")),
                            unitFor(2, QByteArray::fromHex("0100"))};
    // The table expected next holds just the unit before the unknown identifier 7: the unit for
    // parameter 2 behind it leaves neither a row nor a value. Batch changes are also not marked,
    // so 0.1 has no asterisk.
    model.PackParamUpdate(units, {QTime(10, 0), QTime(10, 0, 1), QTime(10, 0, 2)});
    QCOMPARE(table(model), QStringList({"05.03.24 10:00::00 0.1 _ _", "05.03.24 00:00::00 _ _ _"}));
    // Only as many units as times; no pointer, nothing.
    model.PackParamUpdate(units + 2, {QTime(10, 0, 3)});
    model.PackParamUpdate(nullptr, {QTime(10, 0, 4)});
    QCOMPARE(model.rowCount(), 3);
    QVERIFY(model.changedCells.isEmpty());
}

void TestParamItemModels::historyQuietWhileNotEmitting()
{
    FakeClock clock(ten);
    Rig<ParamItemModelH> rig;
    ParamItemModelH &model = *rig.model;
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setEmitChanges(false);
    for (int s = 1; s <= 5; ++s)
        model.ParamUpadate(unitFor(2, QByteArray(1, char(s))), QTime(10, 0, s));
    QCOMPARE(reset.size() + changed.size(), 0);
    QCOMPARE(model.rowCount(), 6);
    model.setEmitChanges(true);
    // Switching signals back on does not announce the rows gathered meanwhile; the next update
    // does, with a single reset for the whole table.
    QCOMPARE(reset.size(), 0);
    model.ParamUpadate(unitFor(2, QByteArray(1, char(6))), QTime(10, 0, 6));
    QCOMPARE(reset.size(), 1);
    QCOMPARE(model.rowCount(), 7);
}

void TestParamItemModels::historyTimeCountsFromLocal1970_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDateTime>("stamp");
    QTest::addColumn<QString>("midnight");
    QTest::addColumn<QString>("seconds");
    // Seconds that passed since 1970-01-01 00:00 on the zone's own clock; in
    // summer New York's clock is an hour ahead of its 1970 offset.
    QTest::newRow("Moscow") << QByteArray("Europe/Moscow") << QDateTime(day, QTime(10, 0, 7))
                            << "1709596800" << "1709632807";
    QTest::newRow("New York, winter") << QByteArray("America/New_York")
                                      << QDateTime(day, QTime(10, 0, 7)) << "1709596800"
                                      << "1709632807";
    // Midnight of 5 July counted without a clock change would be 19909 * 86400 = 1720137600.
    // Summer time takes one hour of elapsed time away, which leaves 1720134000.
    QTest::newRow("New York, summer") << QByteArray("America/New_York")
                                      << QDateTime(QDate(2024, 7, 5), QTime(10, 0, 7))
                                      << "1720134000" << "1720170007";
}

// The time column counts as the history viewer does, from 1970-01-01
// 00:00:00 local time, in whatever zone the program runs.
void TestParamItemModels::historyTimeCountsFromLocal1970()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDateTime, stamp);
    // The zone has to be switched before the local QDateTime is made and the clock set. The
    // stamp's date and time are then read anew in that zone, since the data row was built before
    // the switch.
    ZoneGuard guard(zone.constData());
    const QDateTime local(stamp.date(), stamp.time(), Qt::LocalTime);
    FakeClock clock(local);
    Rig<ParamItemModelH> rig;
    ParamItemModelH &model = *rig.model;
    // Row 0 is still the midnight row here. The update puts its own row on top, so the same text
    // is expected in row 1 afterwards.
    QTEST(model.index(0, 0).data().toString(), "midnight");
    model.ParamUpadate(unitFor(2, QByteArray::fromHex("0100")), local.time());
    QTEST(model.index(0, 0).data().toString(), "seconds");
    QTEST(model.index(1, 0).data().toString(), "midnight");
}

void TestParamItemModels::historyKeepsNewestRows_data()
{
    QTest::addColumn<int>("parameters");
    QTest::addColumn<int>("limit");
    // The limit falls as parameters are added: 500 parameters at 200 rows are 100000 cells, while
    // three parameters stop at 10000 rows, which are 30000 cells.
    QTest::newRow("3 parameters: 10000 rows") << 3 << 10000;
    QTest::newRow("500 parameters: 200 rows") << 500 << 200;
}

// However long the device is polled, the table keeps its newest rows only,
// and its marks only for those.
void TestParamItemModels::historyKeepsNewestRows()
{
    QFETCH(int, parameters);
    QFETCH(int, limit);
    // At 23:00 the stamps used below all lie earlier on the same day, so none of them is taken for
    // yesterday's.
    FakeClock clock(QDateTime(day, QTime(23, 0)));
    HWUnit unit;
    for (int id = 0; id < parameters; ++id)
        addParam(unit, param(id));
    ParamItemModelH model(unit.valuePointers());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowLimit(), limit);
    // Without this, each of the thousands of updates would reset the model and set the tester to
    // work.
    model.setEmitChanges(false);
    // Every row changes parameter 0; the midnight row and three more go.
    const int made = limit + 3;
    for (int r = 1; r <= made; ++r)
        model.ParamUpadate(unitFor(0, QByteArray(1, char(r % 2))), QTime(0, 0).addSecs(r));
    model.setEmitChanges(true);
    // For a limit of 10000 the loop stamps seconds 1 to 10003, and this update takes second 10004.
    // The oldest row kept is then 10004 - 10000 + 1 = 5.
    const int newest = made + 1;
    model.ParamUpadate(unitFor(1, QByteArray::fromHex("0700")), QTime(0, 0).addSecs(newest));
    QCOMPARE(model.rowCount(), limit);
    // The storage behind the table is limited as well, for the stamps and for the values of a
    // parameter.
    QCOMPARE(model.times.size(), limit);
    QCOMPARE(model.history[0].size(), limit);
    // Newest first; the oldest kept is the row made limit - 1 rows before
    // the newest.
    const auto stampText = [](int r) {
        return QDateTime(day, QTime(0, 0).addSecs(r)).toString("dd.MM.yy hh:mm::ss");
    };
    QCOMPARE(model.headerData(0, Qt::Vertical).toString(), stampText(newest));
    QCOMPARE(model.headerData(limit - 1, Qt::Vertical).toString(), stampText(newest - limit + 1));
    QCOMPARE(model.index(0, 2).data().toString(), QString("7"));
    QVERIFY(model.index(0, 2).data(Qt::BackgroundRole).isValid());
    QCOMPARE(model.index(1, 1).data().toString(), QString::number(made % 2));
    // The oldest row kept still has the mark of its own change, so dropping rows must take away
    // exactly the marks of the dropped ones.
    QVERIFY(model.index(limit - 1, 1).data(Qt::BackgroundRole).isValid());
    // One mark per kept row; those of the rows gone went with them.
    QCOMPARE(model.changedCells.size(), limit);
    // The newest row, wherever it lies in the ring, takes the next change
    // of its stamp in place.
    model.ParamUpadate(unitFor(2, QByteArray::fromHex("0900")), QTime(0, 0).addSecs(newest));
    QCOMPARE(model.rowCount(), limit);
    QCOMPARE(model.index(0, 3).data().toString(), QString("9"));
    QCOMPARE(model.headerData(1, Qt::Vertical).toString(), stampText(newest - 1));
    // Parameter 1 was first read in the newest row, so the row below stays blank in its column.
    QCOMPARE(model.index(1, 2).data().toString(), QString());
}

void TestParamItemModels::historyRefreshRangesAreValid()
{
    FakeClock clock(ten);
    Rig<ParamItemModelH> rig;
    ParamItemModelH &model = *rig.model;
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.send_global_update();
    QCOMPARE(ranges(changed), QStringList({"0,0-0,3"}));
    model.ParamUpadate(unitFor(2, QByteArray::fromHex("0100")), QTime(10, 0));
    model.ParamUpadate(unitFor(3, QByteArray::fromHex("0100")), QTime(10, 0));
    // The 9:00 stamp goes into the 10:00 row without a new one, so there are two rows, and
    // parameter 1 keeps an age of an hour. That is why the check below leaves out column 1.
    model.ParamUpadate(unitFor(1, QByteArray::fromHex("0100")), QTime(9, 0));
    changed.clear();
    clock.advance(1000);
    // Parameters 2 and 3 are fresh: their cells in the newest row.
    model.check_updating_time();
    QCOMPARE(ranges(changed), QStringList({"0,2-0,3"}));
    model.send_global_update();
    QCOMPARE(ranges(changed), QStringList({"0,0-1,3"}));
}

// The test class is declared in a .cpp file, so the moc output for its Q_OBJECT has to be included
// here, after the class.
TERVANE_GUITEST_MAIN(TestParamItemModels)
#include "tst_paramitemmodels.moc"
