/*
 * Runs the device view against a simulated Modbus slave and checks both ends: what the widgets
 * show, and which requests and register values the slave has. Each test opens a device model with
 * OpenedDevice::open(), whose last argument picks the mode: 0 for one-time reads, 1 for polling, 2
 * for editing, 7 for a bare descriptor table. Polling and writing happen in a worker, so their
 * results are awaited with QTRY macros or waitForRequests(). Modal dialogs are answered by a
 * DialogAnswerer set up before the step that opens them, while non-modal boxes are read with
 * boxesShown().
 */
#include "engine/devicemodelreader.h"
#include "engine/modbuswatcher.h"
#include "engine/transferunitwatcher.h"
#include "gui/customdelegate.h"
#include "gui/editableparammodel.h"
#include "gui/inputdatadelegate.h"
#include "gui/paireditwidget.h"
#include "gui/testmodel.h"
#include "platform/serialline.h"
#include "tests/engine/devicemodeldump.h"
#include "tests/gui/devicefixture.h"
#include "tests/gui/editorprobe.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/dlv2slave.h"
#include "tests/support/fulldisk.h"
#include "tests/support/screenshot.h"
#include "tests/support/stallmeter.h"
#include "tests/support/testfiles.h"
#include "tests/support/timing.h"

#include <QApplication>
#include <QBuffer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QXmlStreamWriter>
#include <QtTest>

// The device's test and edit views on a simulated telemetry system: live
// values, the polling toggle, one-time reads, edits written to the device,
// the device model edited and saved.
class TestTestWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pollingView();
    void oneTimeTests_data();
    void oneTimeTests();
    void editReachesTheDevice();
    void silentDeviceRefusesEdits();
    void refusedEditShowsDeviceValue_data();
    void refusedEditShowsDeviceValue();
    void failureNotice_data();
    void failureNotice();
    void noPollingNoNotice_data();
    void noPollingNoNotice();
    void secondProtocolChosen();
    void editView();
    void editingWhileValuesArrive();
    void saveFailuresChangeNothing();
    void savedNameGetsExtension_data();
    void savedNameGetsExtension();
    void fullDiskKeepsEarlierModel_data();
    void fullDiskKeepsEarlierModel();
    void newDevice();
    void withoutProtocols();
    void descriptorTable();

private:
    // Owned here: made in init() and deleted in cleanup(). slave and line point into it and are
    // valid only between the two.
    Dlv2Device *device = nullptr;
    SimulatedModbusSlave *slave = nullptr;
    SerialLine *line = nullptr;
};

namespace {

const QString dlv2 = QStringLiteral(":/xml/device_models/valtor_dlv2.xml");
// Rows of the dlv2 model's parameters in its tables.
enum { RowPressure = 0, RowTemperature = 1, RowState = 11, RowAddress = 16, RowMinPressure = 18,
       RowMotorSetting = 19, RowArchive = 20, RowDelay = 22 };

QTableView *table(QWidget *view)
{
    return view->findChild<QTableView *>();
}

// A separator has no text, so it stands in the result as an empty string and its place in the menu
// is compared too.
QStringList menuTexts(QWidget *view)
{
    QStringList out;
    for (QAction *a : view->findChild<QMenu *>()->actions())
        out << a->text();
    return out;
}

// Only direct children are taken, so buttons nested deeper in the view stay out of the list.
QStringList buttonTexts(QWidget *view)
{
    QStringList out;
    for (QPushButton *b : view->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly))
        out << b->text();
    return out;
}

// Returns the first button with exactly this text, at any depth, or null. Callers click the result
// at once, so the text passed in must match the view's wording to the letter.
QPushButton *button(QWidget *view, const QString &text)
{
    for (QPushButton *b : view->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// "fc/start/count" of every read that reached the slave.
QStringList readsSeen(const SimulatedModbusSlave &slave)
{
    // Frames follow Modbus: byte 0 is the slave address, byte 1 the function, then start and
    // count, high byte first. Functions 1 to 4 are the reads, so writes drop out. The start is
    // printed in hexadecimal and the count in decimal: 03 01 04 00 01 after the address gives
    // "3/104/1".
    QStringList out;
    for (const QByteArray &f : slave.requests())
        if (quint8(f[1]) <= 4)
            out << QString("%1/%2/%3")
                       .arg(quint8(f[1]))
                       .arg(quint8(f[2]) << 8 | quint8(f[3]), 0, 16)
                       .arg(quint8(f[4]) << 8 | quint8(f[5]));
    return out;
}

// The non-modal message boxes that are up, by their texts.
QStringList boxesShown()
{
    // The informative text, if there is one, follows on a new line, so one string covers both. A
    // closed box can still be among the top-level widgets, hence the visibility check.
    QStringList out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w))
            if (box->isVisible())
                out << box->text() + (box->informativeText().isEmpty()
                                          ? QString()
                                          : "\n" + box->informativeText());
    return out;
}

void closeBoxes()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox *>(w))
            w->close();
}

} // namespace

void TestTestWidget::initTestCase()
{
    // With native dialogs off, the file dialog is an ordinary Qt widget that can be found and
    // answered from inside the process.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

// Qt Test calls init() and cleanup() around each data row as well, so every run starts with a new
// slave and sees no registers, faults or request log of the run before.
void TestTestWidget::init()
{
    device = new Dlv2Device;
    QVERIFY(device->start());
    slave = &device->slave;
    line = &device->line;
}

// The test's OpenedDevice is a local and already gone here, so it is destroyed before the line it
// was given. Boxes still up are closed because boxesShown() looks at the whole application and
// would find them in the next test.
void TestTestWidget::cleanup()
{
    closeBoxes();
    delete device;
}

void TestTestWidget::pollingView()
{
    OpenedDevice d;
    QVERIFY(d.open(dlv2, line, 1));
    QTableView *view = table(d.view);
    QCOMPARE(view->model(), d.unit()->testModel);
    QVERIFY(qobject_cast<InputDataDelegate *>(view->itemDelegate()));
    QCOMPARE(view->selectionMode(), QAbstractItemView::MultiSelection);
    QCOMPARE(view->contextMenuPolicy(), Qt::CustomContextMenu);
    QCOMPARE(menuTexts(d.view), QStringList({"Тест выбранного по одному",
                                             "Тест выбранного группами", "", "Снять выделение"}));
    QList<int> hidden;
    for (int c = 0; c < TestModel::ColumnCount; ++c)
        if (view->isColumnHidden(c))
            hidden << c;
    QCOMPARE(hidden, QList<int>({5, 6, 7, 9, 10, 13}));

    // Every register of the slave shows in its row.
    for (int row = 0; row < int(sizeof dlv2Texts / sizeof dlv2Texts[0]); ++row)
        QTRY_COMPARE(view->model()->index(row, TestModel::ValueColumn).data().toString(),
                     QString::fromUtf8(dlv2Texts[row].text));
    PollingState s = pollingState(d.view);
    // Polling and one-time tests exclude each other: the tests are disabled while the toggle is
    // checked and enabled once it is released, as the second look at the state shows.
    QVERIFY(s.checked && s.enabled && !s.testsEnabled);
    QCOMPARE(s.text, QString("Остановить опрос устройства"));
    auto *toggle = d.view->findChild<QPushButton *>();
    QCOMPARE(toggle->palette().color(QPalette::Button), QColor(Qt::green));
    QVERIFY(d.protocol()->isCyclic() && !d.protocol()->isPaused());
    d.view->resize(1000, 420);
    QVERIFY(!saveScreenshot(d.view, "testwidget_polling").isEmpty());
    // The values that came after the columns were sized are not cut.
    const QAbstractItemView *base = view;
    // QTableView narrows sizeHintForColumn() to protected while QAbstractItemView has it public,
    // so it is called through the base class pointer.
    QVERIFY(view->columnWidth(TestModel::ValueColumn) >=
            base->sizeHintForColumn(TestModel::ValueColumn));

    // A live change shows; unchecking stops the traffic.
    slave->setInputRegister(0x0000, 2611);
    // A raw 2611 with one decimal place reads 261.1. Polling has to bring it in without any action
    // in the view.
    QTRY_COMPARE(view->model()->index(RowPressure, 1).data().toString(), QString("261.1 атм"));
    toggle->click();
    s = pollingState(d.view);
    QVERIFY(!s.checked && s.enabled && s.testsEnabled);
    QCOMPARE(s.text, QString("Начать опрос устройства"));
    QVERIFY(toggle->palette().color(QPalette::Button) != QColor(Qt::green));
    QVERIFY(d.protocol()->isPaused());
    // A request may still be under way when the toggle is released. The short wait lets it finish,
    // the log is then cleared, and 1.2 s without a new request shows that polling has stopped.
    QTest::qWait(100);
    slave->clearLog();
    QTest::qWait(1200);
    QCOMPARE(slave->requests().size(), 0);
    toggle->click();
    QVERIFY(slave->waitForRequests(1, 3000));
    QVERIFY(!d.protocol()->isPaused());
}

// Reads are written as readsSeen() gives them. Pressure and temperature are input registers 0 and
// 1, so grouping turns two reads of one register into a single read of two, "4/0/2". The archive
// setting is a holding register read with function 3, so it cannot share a request with function 4
// even when grouped.
void TestTestWidget::oneTimeTests_data()
{
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<bool>("grouped");
    QTest::addColumn<QStringList>("reads");
    QTest::newRow("one by one") << QList<int>{RowPressure, RowTemperature} << false
                                << QStringList{"4/0/1", "4/1/1"};
    QTest::newRow("grouped") << QList<int>{RowPressure, RowTemperature} << true
                             << QStringList{"4/0/2"};
    QTest::newRow("a setting and a measurement")
        << QList<int>{RowArchive, RowPressure} << true << QStringList{"3/104/1", "4/0/1"};
    QTest::newRow("nothing selected") << QList<int>() << false << QStringList();
}

// The view without polling reads what is selected, once, as asked.
void TestTestWidget::oneTimeTests()
{
    QFETCH(QList<int>, rows);
    QFETCH(bool, grouped);
    OpenedDevice d;
    QVERIFY(d.open(dlv2, line, 0));
    const PollingState s = pollingState(d.view);
    QVERIFY(!s.checked && s.enabled && s.testsEnabled);
    QVERIFY(!d.protocol()->isCyclic());
    // Opening the view in this mode must send nothing by itself; 100 ms gives a stray read time to
    // show up.
    QTest::qWait(100);
    QVERIFY(slave->requests().isEmpty());
    QTableView *view = table(d.view);
    for (int row : rows)
        view->selectionModel()->select(view->model()->index(row, 0), QItemSelectionModel::Select);
    const QString action = grouped ? "Тест выбранного группами" : "Тест выбранного по одному";
    for (QAction *a : d.view->findChild<QMenu *>()->actions())
        if (a->text() == action)
            a->trigger();
    QFETCH(QStringList, reads);
    if (!reads.isEmpty())
        QVERIFY(slave->waitForRequests(reads.size(), 3000));
    // waitForRequests() only waits until enough requests have come. The extra time lets a surplus
    // one arrive, so that the exact comparison catches it; with nothing selected this is the only
    // wait.
    QTest::qWait(100);
    QCOMPARE(readsSeen(*slave), reads);
    // That the slave has seen the request does not mean the answer is in the model yet, so this is
    // retried. changedTime is negative until a first value arrives.
    if (!rows.isEmpty())
        QTRY_VERIFY(d.unit()->testModel->values()[rows[0]]->changedTime >= 0);
}

// Through the value editor of the table, as a user edits: the new value
// reaches the slave as a single write.
void TestTestWidget::editReachesTheDevice()
{
    OpenedDevice d;
    QVERIFY(d.open(dlv2, line, 1));
    QTableView *view = table(d.view);
    const QModelIndex cell = view->model()->index(RowArchive, TestModel::ValueColumn);
    // The polled 600 is awaited first, so the editor opens on a known value and the later 900
    // comes from the edit.
    QTRY_COMPARE(cell.data().toString(), QString("600 с"));
    d.view->show();
    QVERIFY(QTest::qWaitForWindowExposed(d.view));
    view->setCurrentIndex(cell);
    view->edit(cell);
    // Item views make their editors children of the viewport, so the spin box is looked up there.
    // The Return key below commits the number.
    auto *editor = view->viewport()->findChild<QAbstractSpinBox *>();
    QVERIFY(editor);
    setEditorNumber(editor, 900);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(slave->holdingRegister(0x0104), quint16(900));
    QTRY_COMPARE(cell.data().toString(), QString("900 с"));
}

// Every write against a silent slave fails, the worker reports each in one
// box, and the GUI thread never waits for the slave meanwhile (a wait would
// hold it for an answer time-out, 250 ms, each time).
void TestTestWidget::silentDeviceRefusesEdits()
{
    OpenedDevice d;
    QVERIFY(d.open(dlv2, line, 1));
    TestModel *model = d.unit()->testModel;
    // The slave goes silent only after this row has had its first value, so polling is known to
    // work before the fault is set.
    QTRY_VERIFY(model->values()[RowDelay]->changedTime >= 0);
    d.view->resize(1000, 420);
    d.view->show();
    QVERIFY(QTest::qWaitForWindowExposed(d.view));
    slave->setFault(SimulatedModbusSlave::Silence);
    const QList<QPair<int, QVariant>> edits = {
        {RowMinPressure, 12.5}, {RowMotorSetting, 1100}, {RowArchive, 300}, {RowAddress, 5}};
    // Counts the rounds, because the box is not closed between them and keeps gathering lines:
    // four refused edits a round make 4 after the first, 8 after the second and 12 after a third.
    int tries = 0;
    const qint64 stall = bestOf(3, noLineWaitMs - 1, [&]() -> qint64 {
        ++tries;
        StallMeter meter;
        // A round gives -1 when the model turns an edit down or the refusals do not all arrive
        // within 10 s. The check after the rounds accepts only 0 or more, so -1 cannot pass for a
        // short stall.
        for (const auto &edit : edits)
            if (!model->setData(model->index(edit.first, TestModel::ValueColumn), edit.second))
                return -1;
        // value(0) gives an empty string while no box is up, so the condition can be asked from
        // the start.
        if (!QTest::qWaitFor([&] { return boxesShown().value(0).count("No answer") == 4 * tries; },
                             10000))
            return -1;
        qInfo("longest stall of the GUI thread: %lld ms", meter.longestMs());
        return meter.longestMs();
    });
    QVERIFY2(stall >= 0 && stall < noLineWaitMs, qPrintable(QString::number(stall)));
    QCOMPARE(boxesShown().size(), 1);
    const QString shown = boxesShown().first();
    QVERIFY2(shown.startsWith("Устройство не приняло значения:\n"
                              "Уставка минимального давления: No answer\n"),
             qPrintable(shown));
    // A one-byte setting is merged into its register, which is read first.
    QVERIFY(shown.contains("Адрес Modbus: Register not read before the write: No answer"));
    // The edit asked for 300; the register still holds 600, so the write had no effect on the
    // slave.
    QCOMPARE(slave->holdingRegister(0x0104), quint16(600));
    QVERIFY(!saveScreenArea(d.view, "testwidget_write_failure").isEmpty());
    // The device's own values come back once it answers again.
    slave->setFault(SimulatedModbusSlave::NoFault);
    // QTRY_COMPARE gives up after 5 s by default. Polling has to recover from the silence before
    // it reads this register again, so the limit is longer.
    QTRY_COMPARE_WITH_TIMEOUT(model->index(RowArchive, TestModel::ValueColumn).data().toString(),
                              QString("600 с"), 15000);
}

// Mode 1 polls, so there is a value last read to go back to. Mode 0 reads nothing by itself, so
// the cell must end up empty. Both are tried with a slave that answers with an exception and with
// a worker that has stopped.
void TestTestWidget::refusedEditShowsDeviceValue_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("lineGone");
    QTest::addColumn<QString>("shown");
    QTest::newRow("polled, the device refuses") << 1 << false << "600 с";
    QTest::newRow("polled, the line gone") << 1 << true << "600 с";
    QTest::newRow("never read, the device refuses") << 0 << false << "";
    QTest::newRow("never read, the line gone") << 0 << true << "";
}

// A write the device refused, or that could not be sent, leaves the cell
// with what the device holds as far as the window knows: the value last
// read, or nothing when none was read; the refusal is told in the box.
void TestTestWidget::refusedEditShowsDeviceValue()
{
    QFETCH(int, mode);
    QFETCH(bool, lineGone);
    QFETCH(QString, shown);
    OpenedDevice d;
    QVERIFY(d.open(dlv2, line, mode));
    TestModel *model = d.unit()->testModel;
    const QModelIndex cell = model->index(RowArchive, TestModel::ValueColumn);
    const QModelIndex pressure = model->index(RowPressure, TestModel::ValueColumn);
    if (mode == 1) {
        QTRY_COMPARE(cell.data().toString(), QString("600 с"));
    } else {
        // Nothing read yet: neither a value nor a limit colour.
        QCOMPARE(cell.data().toString(), QString());
        QCOMPARE(pressure.data().toString(), QString());
        QVERIFY(!model->index(RowPressure, TestModel::MinLimitColumn).data(Qt::BackgroundRole).isValid());
        QCOMPARE(model->index(RowState, TestModel::ValueColumn).data().toString(), QString());
    }
    if (lineGone) {
        d.protocol()->requestStop();
        // A stopped worker cannot send the write at all, which is a different way to fail than an
        // exception from the slave. wait() makes sure the thread has ended before the edit is
        // made.
        QVERIFY(d.protocol()->wait(5000));
    } else {
        slave->setFault(SimulatedModbusSlave::ExceptionAnswer);
    }
    QVERIFY(model->setData(cell, 300));
    // Read before the event loop runs again, the cell still shows the edit. The refusal is taken
    // in while the QTRY lines below wait.
    QCOMPARE(cell.data().toString(), QString("300 с"));
    QTRY_COMPARE(boxesShown().size(), 1);
    // Only the beginning is compared, because the reason that follows depends on how the write
    // failed.
    QVERIFY2(boxesShown().first().startsWith("Устройство не приняло значения:\nПериод записи в архив: "),
             qPrintable(boxesShown().first()));
    QTRY_COMPARE(cell.data().toString(), shown);
    QCOMPARE(slave->holdingRegister(0x0104), quint16(600));
}

// Each list holds the failure counts reported in turn. One or two failures show nothing; from the
// third on the notice gives the count and the time of the last good answer. In the template the
// first arg() fills the count and the second the time. An answer from today is shown by its time
// alone, one from another day with its date.
void TestTestWidget::failureNotice_data()
{
    QTest::addColumn<QList<int>>("inARow");
    QTest::addColumn<QDateTime>("lastAnswer");
    QTest::addColumn<bool>("lineLost");
    QTest::addColumn<QString>("notice");
    const QDateTime today(QDate::currentDate(), QTime(10, 15, 30));
    const QDateTime before(QDate(2024, 3, 1), QTime(23, 59, 58));
    const QString failing = "Опрос не удаётся: No answer (неудачных запросов подряд: %1). "
                            "Последний верный ответ: %2.";
    QTest::newRow("two failures pass") << QList<int>{1, 2} << today << false << QString();
    QTest::newRow("the third tells why and when")
        << QList<int>{1, 2, 3} << today << false << failing.arg(3).arg("10:15:30");
    QTest::newRow("the count goes on")
        << QList<int>{1, 2, 3, 4} << today << false << failing.arg(4).arg("10:15:30");
    QTest::newRow("an answer of another day")
        << QList<int>{3} << before << false << failing.arg(3).arg("01.03.2024 23:59:58");
    QTest::newRow("never answered")
        << QList<int>{3} << QDateTime() << false << failing.arg(3).arg("ответов не было");
    QTest::newRow("an answer clears it") << QList<int>{1, 2, 3, 0} << today << false << QString();
    QTest::newRow("the line lost") << QList<int>{1} << today << true
                                   << "Опрос остановлен, связь потеряна: the port went away.";
}

// What the worker reports of its polls, as the test view shows it while
// polling.
void TestTestWidget::failureNotice()
{
    QFETCH(QList<int>, inARow);
    QFETCH(QDateTime, lastAnswer);
    QFETCH(bool, lineLost);
    OpenedDevice d;
    QVERIFY(d.open(dlv2, line, 1));
    d.view->resize(1000, 300);
    // isVisible() is false for the children of a window that is not shown, so without show() the
    // notice would read as absent in every case.
    d.view->show();
    auto *modbus = qobject_cast<ModbusWatcher *>(d.protocol());
    QVERIFY(modbus);
    // The test emits the worker's signals itself, from its own thread, and can read the label
    // right after without waiting. A count of 0 stands for a good answer and carries no reason.
    for (int n : inARow)
        emit modbus->pollFailures(n, n ? QString("No answer") : QString(), lastAnswer);
    if (lineLost)
        emit modbus->lineLost("the port went away");
    auto *label = d.view->findChild<QLabel *>("failureNotice");
    QVERIFY(label);
    QTEST(label->isVisible() ? label->text() : QString(), "notice");
}

void TestTestWidget::noPollingNoNotice_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("one-time reads without polling") << 0;
    QTest::newRow("polling switched off, then one-time reads") << 1;
}

// A silent device: the notice speaks of polling only while polling is on;
// one-time reads that fail say nothing of it.
void TestTestWidget::noPollingNoNotice()
{
    QFETCH(int, mode);
    // The fault is set before open(), so the first polls already fail and there is no good answer
    // before them.
    slave->setFault(SimulatedModbusSlave::Silence);
    OpenedDevice d;
    QVERIFY(d.open(dlv2, line, mode));
    d.view->resize(1000, 300);
    d.view->show();
    auto *notice = d.view->findChild<QLabel *>("failureNotice");
    QVERIFY(notice);
    if (mode == 1) {
        // The notice appears only at the third failure in a row, and each failure takes an answer
        // time-out, so the limit is above the default 5 s.
        QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), 10000);
        d.view->findChild<QPushButton *>()->click();
        // The click alone has to hide the notice; this is checked before the event loop runs
        // again.
        QVERIFY(!notice->isVisible());
        // A poll that was under way ends failing after the switch.
        QTest::qWait(600);
        QVERIFY(!notice->isVisible());
    }
    QTableView *view = table(d.view);
    for (int row : {RowPressure, RowTemperature})
        view->selectionModel()->select(view->model()->index(row, 0), QItemSelectionModel::Select);
    // Two selected rows read twice make four failing reads, more than the three in a row that
    // bring up the notice while polling is on.
    for (int i = 1; i <= 2; ++i) {
        const int before = slave->requests().size();
        d.view->customSingleTestSlot();
        QVERIFY(slave->waitForRequests(before + 2, 5000));
    }
    // The requests have reached the slave, but their failures come only after the answer time-out.
    // The wait lets them be reported before the notice is checked.
    QTest::qWait(700);
    QVERIFY(!notice->isVisible());
    if (mode == 1)
        QVERIFY(!saveScreenshot(d.view, "testwidget_polling_off_after_failures").isEmpty());
}

// The toggle and the one-time reads act on the protocol the user chose.
void TestTestWidget::secondProtocolChosen()
{
    slave->setAddress(7);
    slave->setInputRegister(0x20, 487);
    // This model has two protocols and open() asks which one to use, so the answer has to be
    // queued beforehand.
    DialogAnswerer answerer;
    answerer.chooseButton("Через телеметрию");
    OpenedDevice d;
    QVERIFY(d.open(dataPath("two_modbus.xml"), line, 1));
    QCOMPARE(answerer.seen.size(), 1);
    // The raw 487 reads 48.7 with one decimal place. It can only arrive through a protocol that
    // talks to slave address 7, set above.
    QTRY_COMPARE(table(d.view)->model()->index(0, 1).data().toString(), QString("48.7 Гц"));
    QVERIFY(!d.protocol(0)->isRunning());
    auto *toggle = d.view->findChild<QPushButton *>();
    toggle->click();
    QVERIFY(d.protocol(1)->isPaused());
    QTest::qWait(150);
    slave->clearLog();
    QTest::qWait(300);
    QVERIFY(slave->requests().isEmpty());
    table(d.view)->selectionModel()->select(table(d.view)->model()->index(1, 0),
                                            QItemSelectionModel::Select);
    d.view->customSingleTestSlot();
    QVERIFY(slave->waitForRequests(1, 3000));
    // One read of one register, from the row selected: polling is still paused, so nothing else is
    // in the log.
    QCOMPARE(readsSeen(*slave), QStringList({"3/20/1"}));
}

// The edit view's parts, then a round of edits saved and read back.
void TestTestWidget::editView()
{
    OpenedDevice d;
    QVERIFY(d.open(dlv2, line, 2));
    QTableView *view = table(d.view);
    QCOMPARE(view->model(), d.unit()->editableParamModel);
    QVERIFY(qobject_cast<CustomDelegate *>(view->itemDelegate()));
    QCOMPARE(view->editTriggers(),
             QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked);
    QCOMPARE(buttonTexts(d.view), QStringList({"Добавить параметр", "Удалить параметр",
                                               "Сохранить в XML", "Новое устройство"}));
    QCOMPARE(menuTexts(d.view), QStringList({"Вставить параметр", "Редактировать соответствия", "",
                                             "Удалить"}));
    QStringList labels;
    for (QLabel *l : d.view->findChildren<QLabel *>())
        labels << l->text();
    QCOMPARE(labels, QStringList({"Название устройства", "Адрес устройства"}));
    auto *name = d.view->findChild<QLineEdit *>();
    auto *address = d.view->findChild<QSpinBox *>();
    QCOMPARE(name->text(), QString("Телеметрическая система ДЛВ-2"));
    QCOMPARE(address->value(), 1);
    // 1 to 247 are the addresses Modbus gives to single slaves; 0 is for broadcasts.
    QCOMPARE(address->minimum(), 1);
    QCOMPARE(address->maximum(), 247);
    // The edit view opens without cyclic polling, which is why editingWhileValuesArrive() switches
    // it on itself.
    QVERIFY(!d.protocol()->isCyclic());
    d.view->resize(1100, 460);
    QVERIFY(!saveScreenshot(d.view, "testwidget_edit").isEmpty());
}

// Rows added, inserted and removed and pairs edited while the protocol
// polls and values arrive; the save writes the expected document, which
// reads back as the edited model.
void TestTestWidget::editingWhileValuesArrive()
{
    OpenedDevice d;
    QVERIFY(d.open(dlv2, line, 2));
    d.protocol()->setCyclic(true);
    QTRY_VERIFY(d.unit()->values[RowPressure].changedTime >= 0);
    QTableView *view = table(d.view);
    QAbstractItemModel *model = view->model();
    // Stays attached to the end of the test, so every row change below is checked for correct
    // signals while values keep arriving.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const int rows = model->rowCount();

    button(d.view, "Добавить параметр")->click();
    QCOMPARE(model->rowCount(), rows + 1);
    // The identifier is in column 6 of this model, not in column 7 as in TestModel.
    QCOMPARE(model->index(rows, 6).data().toInt(), 17); // the first free identifier
    view->setCurrentIndex(model->index(2, 0));
    d.view->insertParameterSlot();
    QCOMPARE(model->rowCount(), rows + 2);
    // The new row goes in at the current row 2 and pushes the rest down, so the former row 2 is
    // now row 3, the one removed next. Identifier 17 went to the row added before, so this one
    // gets 18.
    QCOMPARE(model->index(2, 6).data().toInt(), 18);
    view->setCurrentIndex(model->index(3, 0)); // the temperature at the intake
    button(d.view, "Удалить параметр")->click();
    QCOMPARE(model->rowCount(), rows + 1);
    QCOMPARE(model->index(3, 0).data().toString(), QString("Вибрация по оси X"));
    // After a removal the marked row and the current row must be the same, because the commands
    // act on the current one.
    QCOMPARE(view->selectionModel()->selectedRows().value(0).row(), view->currentIndex().row());
    // Without a current cell nothing is inserted, nor are pairs edited.
    view->setCurrentIndex(QModelIndex());
    d.view->insertParameterSlot();
    d.view->editPairsSlot();
    QCOMPARE(model->rowCount(), rows + 1);
    QVERIFY(!d.view->findChild<PairEditWidget *>());

    // One more state text for the system state, through the pairs dialog.
    view->setCurrentIndex(model->index(RowState, 0));
    // RowState still fits, because one row was inserted above it and one removed. The name check
    // guards this; with another balance of edits the constant would point at a neighbour.
    QCOMPARE(model->index(RowState, 0).data().toString(), QString("Состояние системы"));
    d.view->editPairsSlot();
    auto *pairs = d.view->findChild<PairEditWidget *>();
    // The dialog is modal, yet editPairsSlot() has already returned, so the test can work it
    // directly without an answerer.
    QVERIFY(pairs && pairs->isVisible() && pairs->isModal());
    pairs->addLine();
    QAbstractItemModel *pairModel = pairs->findChild<QTableView *>()->model();
    const int last = pairModel->rowCount() - 1;
    // The number 0x800 is stored as two bytes, low byte first: 00 08, as the comparison below
    // expects.
    QVERIFY(pairModel->setData(pairModel->index(last, 0), 0x800));
    QVERIFY(pairModel->setData(pairModel->index(last, 1), QString("Обрыв фазы")));
    pairs->close();
    const ParamDescriptor &state = d.unit()->descriptors[RowState];
    QCOMPARE(state.pairList.last(), ParamDescriptor::Pair(QByteArray::fromHex("0008"),
                                                          QString("Обрыв фазы")));
    // The dialog does not have to be gone as soon as close() returns; the retry runs the event
    // loop until it is.
    QTRY_VERIFY(!d.view->findChild<PairEditWidget *>());

    QTemporaryDir dir;
    const QString path = dir.filePath("dlv2_edited.xml");
    // Name and address are only typed into the fields here. They reach the unit and the protocol
    // with a successful save, which the checks after the click confirm.
    d.view->findChild<QLineEdit *>()->setText("ДЛВ-2 на скважине 14");
    d.view->findChild<QSpinBox *>()->setValue(0x0b);
    DialogAnswerer answerer;
    answerer.answerFile(path);
    button(d.view, "Сохранить в XML")->click();
    QCOMPARE(answerer.seen, QStringList({"file dialog: Save Device File"}));
    QCOMPARE(d.unit()->name(), QString("ДЛВ-2 на скважине 14"));
    QCOMPARE(d.protocol()->hardwareAddress(), 0x0b);
    const QByteArray saved = readFile(path);
    // The same bytes are held against three things: the stored expected document, writeDocument()
    // and the view's static writer. The save button therefore cannot drift away from the other
    // ways to write a unit.
    QCOMPARE(saved, readFile(dataPath("dlv2_edited.xml")));
    QCOMPARE(saved, writeDocument(*d.unit()));
    QBuffer out;
    QVERIFY(out.open(QIODevice::WriteOnly));
    QXmlStreamWriter writer(&out);
    TestWidget::writeDeviceXml(writer, d.unit());
    QCOMPARE(out.data(), saved);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Declared before the unit and the reader, which are both built on it, so that it is destroyed
    // after them.
    QObject owner;
    HWUnit back(&owner);
    DeviceModelReader reader(&owner);
    QVERIFY2(reader.read(&file, &back), qPrintable(reader.errorString()));
    // The cells' last polled bytes are no part of the file.
    const QRegularExpression polled(" data=[0-9a-f]*");
    QCOMPARE(dumpUnit(back).remove(polled), dumpUnit(*d.unit()).remove(polled));
}

// A name of blanks, a cancelled question and a file that cannot be written
// leave the device's name and address as they were.
void TestTestWidget::saveFailuresChangeNothing()
{
    OpenedDevice d;
    QVERIFY(d.open(dlv2, line, 2));
    auto *name = d.view->findChild<QLineEdit *>();
    auto *address = d.view->findChild<QSpinBox *>();
    d.view->show();
    QVERIFY(QTest::qWaitForWindowExposed(d.view));
    QTemporaryDir dir;
    DialogAnswerer answerer;

    // A widget has the focus only in the active window, so the window is activated first;
    // otherwise the check that an empty name sends the cursor to its field could not succeed.
    d.view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(d.view));
    name->setText("   ");
    button(d.view, "Сохранить в XML")->click();
    // This box does not block, so it is found with boxesShown(). The answerer has seen nothing,
    // which shows that the save stopped before asking for a file.
    QTRY_COMPARE(boxesShown(), QStringList({"Введите название устройства"}));
    QVERIFY(name->text().isEmpty());
    QTRY_VERIFY(name->hasFocus());
    QVERIFY(answerer.seen.isEmpty());
    closeBoxes();

    name->setText("Другое имя");
    address->setValue(9);
    // An empty path stands for a cancelled file dialog.
    answerer.answerFile(QString());
    button(d.view, "Сохранить в XML")->click();
    QCOMPARE(answerer.seen, QStringList({"file dialog: Save Device File"}));

    // An ordinary file stands where the path needs a folder, so opening the file fails whatever
    // the user's permissions are.
    QFile blocker(dir.filePath("not-a-folder"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    answerer.answerFile(dir.filePath("not-a-folder/device.xml"));
    button(d.view, "Сохранить в XML")->click();
    // The cancelled save brought one file dialog, the failing one a file dialog and a box. Only
    // the box's first line is compared, since the system's reason follows on the next.
    QCOMPARE(answerer.seen.size(), 3);
    QCOMPARE(answerer.seen[1], QString("file dialog: Save Device File"));
    QCOMPARE(answerer.seen[2].section('\n', 0, 0), "box: Save Device File: Файл " +
                                                      dir.filePath("not-a-folder/device.xml") +
                                                      " не сохранён:");
    QCOMPARE(d.unit()->name(), QString("Телеметрическая система ДЛВ-2"));
    QCOMPARE(d.protocol()->hardwareAddress(), 1);
    // The failed saves must leave no partial or temporary file behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"not-a-folder"}));
}

// A suffix that was typed is kept, even if it is not xml; only a name without one gets ".xml".
void TestTestWidget::savedNameGetsExtension_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    QTest::newRow("no extension") << "скважина 14" << "скважина 14.xml";
    QTest::newRow("xml") << "pump.xml" << "pump.xml";
    QTest::newRow("another extension") << "pump.model" << "pump.model";
}

// A name typed without an extension is saved with ".xml", so that the
// open dialog's filter shows it.
void TestTestWidget::savedNameGetsExtension()
{
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    OpenedDevice d;
    QVERIFY(d.open(dlv2, line, 2));
    QTemporaryDir dir;
    DialogAnswerer answerer;
    answerer.answerFile(dir.filePath(typed));
    button(d.view, "Сохранить в XML")->click();
    QCOMPARE(answerer.seen, QStringList({"file dialog: Save Device File"}));
    // Listing the whole folder also shows that no second file was written under the name as typed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({saved}));
    QCOMPARE(readFile(dir.filePath(saved)), writeDocument(*d.unit()));
}

void TestTestWidget::fullDiskKeepsEarlierModel_data()
{
    QTest::addColumn<bool>("earlier");
    QTest::newRow("over an earlier model") << true;
    QTest::newRow("a new model") << false;
}

// The model fits in the file's write buffer: only a checked commit finds
// out that the disk took none of it. The failure is shown; the earlier file,
// the device's name and its address stay as they were.
void TestTestWidget::fullDiskKeepsEarlierModel()
{
    QFETCH(bool, earlier);
    FullDisk disk;
    QString why;
    // Without the mounted disk the failure cannot be produced, so the test is skipped with the
    // reason instead of failing.
    if (!disk.mounted(&why))
        QSKIP(qPrintable(why));
    const QString path = disk.filePath("dlv2.xml");
    const QByteArray earlierBytes = "<an earlier model/>\n";
    if (earlier)
        QVERIFY(writeFile(path, earlierBytes));
    // The earlier file has to be written before this; once the disk is full there is no room for
    // it.
    QVERIFY(disk.fill());
    OpenedDevice d;
    QVERIFY(d.open(dlv2, line, 2));
    d.view->findChild<QLineEdit *>()->setText("Другое имя");
    d.view->findChild<QSpinBox *>()->setValue(9);
    DialogAnswerer answerer;
    answerer.answerFile(path);
    button(d.view, "Сохранить в XML")->click();
    // Saving over an existing file brings one more dialog than saving a new one. In both cases the
    // failure box comes last.
    QVERIFY2(answerer.seen.size() == (earlier ? 3 : 2), qPrintable(answerer.seen.join(" | ")));
    QCOMPARE(answerer.seen.last(), "box: Save Device File: Файл " + path +
                                       " не сохранён:\nNo space left on device");
    QCOMPARE(d.unit()->name(), QString("Телеметрическая система ДЛВ-2"));
    QCOMPARE(d.protocol()->hardwareAddress(), 1);
    // Comparing the bytes shows that the failed save neither cut the earlier file short nor
    // replaced it.
    if (earlier)
        QCOMPARE(readFile(path), earlierBytes);
    disk.release();
    // With an earlier model only that file is there, and without one the folder is empty: neither
    // a temporary nor an empty new file may remain.
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files),
             earlier ? QStringList{"dlv2.xml"} : QStringList());
}

void TestTestWidget::newDevice()
{
    OpenedDevice d;
    QVERIFY(d.open(dlv2, line, 2));
    auto *address = d.view->findChild<QSpinBox *>();
    // Moved away from 1 so that the return to 1 after the click can be seen.
    address->setValue(0x20);
    button(d.view, "Новое устройство")->click();
    QCOMPARE(table(d.view)->model()->rowCount(), 0);
    QVERIFY(d.view->findChild<QLineEdit *>()->text().isEmpty());
    QCOMPARE(address->value(), 1);
    QVERIFY(d.unit()->descriptors.isEmpty());
    // Deleting in an empty table, and a new device twice, are harmless.
    button(d.view, "Удалить параметр")->click();
    button(d.view, "Новое устройство")->click();
    QCOMPARE(table(d.view)->model()->rowCount(), 0);
}

// A model without protocols: the edit view has no address to show or save,
// and saves the rest.
void TestTestWidget::withoutProtocols()
{
    OpenedDevice d;
    QVERIFY(d.open(dataPath("no_protocols.xml"), line, 2));
    auto *address = d.view->findChild<QSpinBox *>();
    QVERIFY(!address->isEnabled());
    QTemporaryDir dir;
    const QString path = dir.filePath("device.xml");
    d.view->findChild<QLineEdit *>()->setText("Блок");
    DialogAnswerer answerer;
    answerer.answerFile(path);
    button(d.view, "Сохранить в XML")->click();
    QCOMPARE(answerer.seen, QStringList({"file dialog: Save Device File"}));
    QCOMPARE(d.unit()->name(), QString("Блок"));
    const QByteArray saved = readFile(path);
    QVERIFY(saved.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<device version=\"1.0\">\n"
                             "    <device_name>Блок</device_name>\n"));
    // The element is written even when the list is empty.
    QVERIFY(saved.contains("    <protocols/>\n"));
}

// Any other mode shows the descriptors and nothing to act with.
void TestTestWidget::descriptorTable()
{
    OpenedDevice d;
    QVERIFY(d.open(dlv2, line, 7));
    QCOMPARE(table(d.view)->model(), d.unit()->paramModel);
    QVERIFY(!qobject_cast<CustomDelegate *>(table(d.view)->itemDelegate()));
    QVERIFY(!qobject_cast<InputDataDelegate *>(table(d.view)->itemDelegate()));
    QCOMPARE(table(d.view)->contextMenuPolicy(), Qt::DefaultContextMenu);
    QVERIFY(buttonTexts(d.view).isEmpty());
    QVERIFY(!d.view->findChild<QLineEdit *>());
    d.view->defaultTestSlot();
    QCOMPARE(boxesShown(), QStringList({"Connected"}));

    // Connections name the slots by signature; the view has no signals.
    const QMetaObject *meta = d.view->metaObject();
    QStringList signatures;
    // methodOffset() skips what the base classes declare, so the loop sees only the view's own
    // methods, in the order moc lists them. Adding, renaming or reordering a slot there means
    // changing the list below.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        QCOMPARE(meta->method(i).methodType(), QMetaMethod::Slot);
        signatures << meta->method(i).methodSignature();
    }
    QCOMPARE(signatures, QStringList({"customSingleTestSlot()", "customSpanTestSlot()",
                                 "defaultTestSlot()", "saveXmlDeviceSlot()", "addParameterSlot()",
                                 "insertParameterSlot()", "delParameterSlot()", "editPairsSlot()",
                                 "getPairsSlot()", "testRunningBtnCheckedSlot(bool)", "newDevSlot()",
                                 "popupTest(QPoint)"}));
}

// As Q_OBJECT is used in this .cpp, the moc output is included right after and must stay below the
// class.
TERVANE_GUITEST_MAIN(TestTestWidget)
#include "tst_testwidget.moc"
