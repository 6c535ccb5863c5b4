/*
 * Opens devices in the widget, lets them poll or fail, and closes them again, checking the menu,
 * the message boxes, the views and what is left in memory. OpenedDevice bundles the widget with
 * its form and views, and DialogAnswerer records the boxes and presses their buttons; it has to
 * exist before the open call, because a box appears during that call. Slaves and lines are
 * declared before the OpenedDevice that uses them, so the device is gone before its port. Where a
 * test must show that something does not happen, it waits a fixed time and then looks at the
 * slave's log.
 */
#include "engine/modbussearcher.h"
#include "engine/transferunitwatcher.h"
#include "gui/paramitemmodel.h"
#include "gui/testmodel.h"
#include "platform/serialline.h"
#include "tests/gui/devicefixture.h"
#include "tests/support/timing.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/dlv2slave.h"
#include "tests/support/screenshot.h"

#include <QBuffer>
#include <QVBoxLayout>
#include <QElapsedTimer>
#include <QtTest>

#include <malloc.h>

// The device widget: the device's menu, the choice of the protocol, the
// failures it reports, and its lifetime: it owns the device and frees all of
// it, only after the threads ended, and quickly.
class TestHWUnitWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void menuOfAnOpenedDevice_data();
    void menuOfAnOpenedDevice();
    void choosesAmongProtocols_data();
    void choosesAmongProtocols();
    void fileThatDoesNotLoad();
    void portThatDoesNotOpen_data();
    void portThatDoesNotOpen();
    void menuStopsTheProtocol();
    void modelWithoutProtocols_data();
    void modelWithoutProtocols();
    void placeholderUnit();
    void languageChangeKeepsTheName();
    void viewOutlivesTheDevice();
    void destroyDuringPollOnSilentSlave();
    void openCloseCycles();
    void screenshot();
};

namespace {

const QString dlv2 = QStringLiteral(":/xml/device_models/valtor_dlv2.xml");
const QString norvel = QStringLiteral(":/xml/device_models/valtor_dlv2_norvel.xml");

// A negative changedTime marks a value that has never arrived. A unit without values counts as
// fully seen.
bool allValuesSeen(const HWUnit &unit)
{
    for (const ParamValue &v : unit.values)
        if (v.changedTime < 0)
            return false;
    return true;
}

} // namespace

void TestHWUnitWidget::initTestCase()
{
    // Keeps message boxes as ordinary Qt widgets, which code in this process can find and press; a
    // native dialog would be out of its reach. It runs before the first test, so no box is created
    // earlier.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void TestHWUnitWidget::menuOfAnOpenedDevice_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("view");
    QTest::newRow("test view") << 0 << "test";
    QTest::newRow("polling") << 1 << "test";
    QTest::newRow("editing") << 2 << "edit";
}

void TestHWUnitWidget::menuOfAnOpenedDevice()
{
    QFETCH(int, mode);
    Dlv2Device dev;
    QVERIFY(dev.start());
    SerialLine &line = dev.line;
    DialogAnswerer answerer;
    OpenedDevice d;
    QVERIFY(d.open(dlv2, &line, mode));
    // With a single protocol there is nothing to choose, so no box may appear.
    QVERIFY(answerer.seen.isEmpty());
    QCOMPARE(d.widget->unitName(), QString("Телеметрическая система ДЛВ-2"));
    QCOMPARE(d.widget->findChild<QPushButton *>()->text(), d.widget->unitName());
    QFETCH(QString, view);
    // Two entries come before the protocols. After them stand the window entries, one for the item
    // view, named after the protocol, and one for the view that belongs to the mode.
    QCOMPARE(d.menuTexts(),
             QStringList({"-", "-", "Modbus RTU", "Window--Modbus RTU", "Window--" + view}));
    // The tick follows the start of the protocol and can come after open has returned, so it is
    // awaited.
    QTRY_VERIFY(d.menuAction("Modbus RTU")->isChecked());
    QCOMPARE(d.widget->addedViews(),
             QList<QWidget *>({d.itemView, static_cast<QWidget *>(d.view)}));
    // The item view shows the values, is never shown, and its rows are 18 pixels.
    QCOMPARE(d.itemView->model(), d.unit()->itemModel);
    QVERIFY(!d.itemView->isVisible());
    // The first and the last row are both checked, to show that the height holds for the whole
    // table and not for one row.
    QCOMPARE(d.itemView->rowHeight(0), 18);
    QCOMPARE(d.itemView->rowHeight(d.unit()->values.size() - 1), 18);
    QVERIFY(line.isOpen());
    // Only polling reads every value without being asked; in the other modes this wait would run
    // into its time-out.
    if (mode == 1)
        QTRY_VERIFY_WITH_TIMEOUT(allValuesSeen(*d.unit()), 10000);
}

void TestHWUnitWidget::choosesAmongProtocols_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("chosen");
    const QStringList two = {"Прямой", "Через телеметрию"};
    QTest::newRow("two Modbus, the second") << dataPath("two_modbus.xml") << two << 1;
    QTest::newRow("two Modbus, the first") << dataPath("two_modbus.xml") << two << 0;
    const QStringList three = {"Modbus через контроллер", "Канал телеметрии контроллера",
                               "Тестовый генератор"};
    // Each of the three protocols is chosen once, so a choice that only works for the first or the
    // last button is noticed.
    for (int i = 0; i < 3; ++i)
        QTest::newRow(qPrintable("three, " + three[i])) << norvel << three << i;
}

// The box names the device and offers one button per protocol; only the
// chosen one runs, and the tables and the menu's tick follow it.
void TestHWUnitWidget::choosesAmongProtocols()
{
    QFETCH(QString, model);
    QFETCH(QStringList, names);
    QFETCH(int, chosen);
    SimulatedModbusSlave slave(7);
    QVERIFY(slave.start());
    SerialLine line(slave.portPath());
    DialogAnswerer answerer;
    // The answer is set up in advance because the box holds up the open call until a button is
    // pressed.
    answerer.chooseButton(names[chosen]);
    OpenedDevice d;
    // The address 7 is that of the slave above.
    QVERIFY(d.open(model, &line, 1, 7));
    QCOMPARE(answerer.seen, QStringList({"box: " + d.widget->unitName() + ": "}));
    // The buttons stand in the order of the protocol list, which lets the checks below use the
    // position of a name as the protocol's index.
    QCOMPARE(answerer.buttonsSeen.value(0), names);
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(d.protocol(i)->isRunning(), i == chosen);
    QCOMPARE(static_cast<Protocol *>(d.unit()->testModel->protocol()), d.protocol(chosen));
    // Skips the two leading entries and one entry per protocol: with three protocols the window
    // entries start at position 5.
    QCOMPARE(d.menuTexts().mid(2 + names.size()),
             QStringList({"Window--" + names[chosen], "Window--test"}));
    // Once the chosen tick has arrived, the other entries can be checked without waiting.
    QTRY_VERIFY(d.menuAction(names[chosen])->isChecked());
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(d.menuAction(names[i])->isChecked(), i == chosen);
    QCOMPARE(pollingState(d.view).checked, true);
}

void TestHWUnitWidget::fileThatDoesNotLoad()
{
    QWidget form;
    QByteArray xml("<device version=\"2.0\"/>");
    QBuffer file(&xml);
    QVERIFY(file.open(QIODevice::ReadOnly));
    DialogAnswerer answerer;
    // The constructor reports the failure itself and still yields a usable widget, but one without
    // a record.
    auto *widget = new HWUnitWidget(&form, &file);
    QCOMPARE(answerer.seen, QStringList({"box: Device File: Parse error in file at line 1, "
                                         "column 23:\nThe file is not an device file version "
                                         "1.0 file."}));
    QVERIFY(!widget->record());
    QCOMPARE(widget->unitName(), QString("NO HW DEVICE TO GUI!!!"));
    QCOMPARE(widget->findChild<QPushButton *>()->text(), QString("Unknown device"));
    QVERIFY(!widget->findChild<QPushButton *>()->menu());
    SerialLine line("/dev/null");
    // Without a record both calls must decline, with a null view and with false, and must do so
    // before the port is opened.
    QVERIFY(!widget->makeTestWidget(&line, 1));
    QVERIFY(!widget->connectProtocol(&line, 1));
    QVERIFY(!line.isOpen());
    // Nothing of a device stays behind.
    QCOMPARE(widget->findChildren<Protocol *>().size(), 0);
    delete widget;
    // Deleting the empty widget must not bring up a second box.
    QCOMPARE(answerer.seen.size(), 1);
}

void TestHWUnitWidget::portThatDoesNotOpen_data()
{
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << false << "no such port";
    QTest::newRow("busy") << true << "the port is busy";
}

// The user learns why, and nothing pretends to poll.
void TestHWUnitWidget::portThatDoesNotOpen()
{
    QFETCH(bool, busy);
    SimulatedModbusSlave slave(1);
    QVERIFY(slave.start());
    SerialLine other(slave.portPath());
    // The other line keeps the port open for the whole test, so the second attempt to open the
    // same path fails as busy.
    if (busy)
        QVERIFY(other.open(QIODevice::ReadWrite));
    SerialLine line(busy ? slave.portPath() : QStringLiteral("/dev/tervane-no-such-port"));
    DialogAnswerer answerer;
    OpenedDevice d;
    // A port that fails is no failure of open: the widget and its view exist, and only the
    // communication is missing.
    QVERIFY(d.open(dlv2, &line, 1));
    QCOMPARE(answerer.seen.size(), 1);
    const QString box = answerer.seen[0];
    QVERIFY2(box.startsWith("box: Communication port: The port does not open:\ncannot open "),
             qPrintable(box));
    QFETCH(QString, reason);
    QVERIFY2(box.contains(reason), qPrintable(box));
    // The item view and its window entry belong to a started protocol, so both are absent here.
    QVERIFY(!d.itemView);
    QVERIFY(!d.protocol()->isRunning());
    QCOMPARE(d.menuTexts(), QStringList({"-", "-", "Modbus RTU", "Window--test"}));
    QVERIFY(!d.menuAction("Modbus RTU")->isChecked());
    const PollingState s = pollingState(d.view);
    QVERIFY(!s.checked && !s.enabled && !s.testsEnabled);
    QCOMPARE(s.text, QString("Начать опрос устройства"));
    // A request that never comes cannot be awaited, so the test gives a stray worker 100 ms to
    // betray itself.
    QTest::qWait(100);
    QVERIFY(slave.requests().isEmpty());
}

// The menu stops the protocol without waiting for its worker; the tick and
// the test view follow the thread's end, and nothing starts it again.
void TestHWUnitWidget::menuStopsTheProtocol()
{
    Dlv2Device dev;
    QVERIFY(dev.start());
    SimulatedModbusSlave &slave = dev.slave;
    SerialLine &line = dev.line;
    OpenedDevice d;
    QVERIFY(d.open(dlv2, &line, 1));
    QAction *action = d.menuAction("Modbus RTU");
    QTRY_VERIFY(action->isChecked());
    // The stop should meet a worker that is really talking to the slave, so the test waits for a
    // request before triggering the action.
    QVERIFY(slave.waitForRequests(1, 2000));
    action->trigger();
    QTRY_VERIFY(!d.protocol()->isRunning());
    QTRY_VERIFY(!action->isChecked());
    const PollingState s = pollingState(d.view);
    QVERIFY(!s.checked && !s.enabled && !s.testsEnabled);
    // With the log emptied, any request found at the end can only stem from the second trigger.
    slave.clearLog();
    action->trigger();
    // Triggering a checkable action flips its tick, so the widget has to take it back at once,
    // before trigger returns.
    QVERIFY(!action->isChecked());
    QTest::qWait(200);
    QVERIFY(!d.protocol()->isRunning());
    QVERIFY(slave.requests().isEmpty());
}

void TestHWUnitWidget::modelWithoutProtocols_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("view");
    QTest::newRow("test view") << 0 << "test";
    QTest::newRow("polling") << 1 << "test";
    QTest::newRow("editing") << 2 << "edit";
    // Mode 3 also opens the test view; it is tried here because it needs no protocol.
    QTest::newRow("descriptors") << 3 << "test";
}

// No protocol: nothing to choose, start or open, and every view works
// without one.
void TestHWUnitWidget::modelWithoutProtocols()
{
    QFETCH(int, mode);
    SerialLine line("/dev/null");
    DialogAnswerer answerer;
    OpenedDevice d;
    QVERIFY(d.open(dataPath("no_protocols.xml"), &line, mode));
    QVERIFY(answerer.seen.isEmpty());
    QVERIFY(!d.itemView);
    QVERIFY(!line.isOpen());
    QFETCH(QString, view);
    QCOMPARE(d.menuTexts(), QStringList({"-", "-", "Window--" + view}));
    QCOMPARE(d.view->findChild<QTableView *>()->model()->rowCount(), 2);
    if (mode == 0 || mode == 1) {
        const PollingState s = pollingState(d.view);
        QVERIFY(!s.checked && !s.enabled && !s.testsEnabled);
        // The slot is called directly, past the disabled button. It must put the button back to
        // unchecked, since nothing can run.
        d.view->testRunningBtnCheckedSlot(true);
        QVERIFY(!pollingState(d.view).checked);
        // These two must return without asking for a protocol that is not there.
        d.view->customSingleTestSlot();
        d.view->customSpanTestSlot();
    }
}

void TestHWUnitWidget::placeholderUnit()
{
    QWidget form;
    std::unique_ptr<HWUnit> unit = HWUnit::makeUnknownDevice(&form);
    // Taken before the unit is moved into the widget, because the local pointer is empty
    // afterwards.
    QPointer<Protocol> searcher = unit->protocols[0];
    auto *widget = new HWUnitWidget(&form, std::move(unit));
    QCOMPARE(widget->findChild<QPushButton *>()->text(), QString("Unknown device"));
    QCOMPARE(widget->unitName(), QString("Unknown device"));
    // Position 2 is the first protocol, after the two leading entries. value() gives null if the
    // menu is shorter, which the next check reports instead of crashing.
    QAction *action = widget->findChild<QPushButton *>()->menu()->actions().value(2);
    QVERIFY(action);
    QCOMPARE(action->text(), QString("Search Modbus Devices"));
    QVERIFY(action->isCheckable() && !action->isChecked());
    // The widget owns the record and what it lists.
    delete widget;
    QVERIFY(!searcher);
}

// The form's texts are set again; a device keeps its name on the button.
void TestHWUnitWidget::languageChangeKeepsTheName()
{
    SerialLine line("/dev/null");
    OpenedDevice d;
    QVERIFY(d.open(dataPath("no_protocols.xml"), &line, 0));
    // The dummy title makes the check meaningful: only a real retranslation can turn it back into
    // "Form".
    d.widget->setWindowTitle("x");
    QEvent change(QEvent::LanguageChange);
    // sendEvent delivers at once, so the results can be compared without an event loop.
    QApplication::sendEvent(d.widget, &change);
    QCOMPARE(d.widget->windowTitle(), QString("Form"));
    QCOMPARE(d.widget->findChild<QPushButton *>()->text(), QString("Блок без протокола"));
    QCOMPARE(d.widget->objectName(), QString("HWUnitWidget"));
}

// A view the host forgot to delete first loses its tables with the device
// and does nothing any more.
void TestHWUnitWidget::viewOutlivesTheDevice()
{
    Dlv2Device dev;
    QVERIFY(dev.start());
    SerialLine &line = dev.line;
    // Covers both kinds of view, the test view of mode 1 and the edit view of mode 2.
    for (int mode : {1, 2}) {
        OpenedDevice d;
        QVERIFY(d.open(dlv2, &line, mode));
        QPointer<TestWidget> view = d.view;
        // The test deletes view and widget itself, in the unusual order, so d must not keep
        // pointers to them.
        d.view = nullptr;
        delete d.widget;
        d.widget = nullptr;
        QVERIFY(!view->isEnabled());
        // Either outcome will do: the table has lost its model, or the model it still has is
        // empty.
        QVERIFY(!view->findChild<QTableView *>()->model() ||
                view->findChild<QTableView *>()->model()->rowCount() == 0);
        // Each slot would normally reach into the record, which is now freed, so every one of them
        // has to notice that and return.
        view->customSingleTestSlot();
        view->testRunningBtnCheckedSlot(true);
        view->addParameterSlot();
        view->newDevSlot();
        view->editPairsSlot();
        view->saveXmlDeviceSlot();
        delete view;
        // The line is shared by both turns, and the next one has to open the port anew.
        line.close();
    }
}

// The worker is in a transaction that the slave never answers: the widget
// waits for it, at most one answer time-out.
void TestHWUnitWidget::destroyDuringPollOnSilentSlave()
{
    SimulatedModbusSlave slave(1);
    // Set before the slave starts, so that not even the first request gets an answer.
    slave.setFault(SimulatedModbusSlave::Silence);
    QVERIFY(slave.start());
    // A run returns the milliseconds that closing took, or -1 if the device did not open or no
    // request came. The final check rejects a negative best, so failed runs cannot pass as fast
    // ones.
    const qint64 best = bestOf(3, lateDeadlineMs(250), [&]() -> qint64 {
        SerialLine line(slave.portPath());
        OpenedDevice d;
        if (!d.open(dlv2, &line, 1))
            return -1;
        slave.clearLog();
        if (!slave.waitForRequests(1, 2000))
            return -1;
        // Gives the worker time to get from sending the request to waiting for the answer, which
        // is the state in which closing takes longest.
        QTest::qWait(20);
        QElapsedTimer timer;
        timer.start();
        d.close();
        qInfo("closed in %lld ms", timer.elapsed());
        return timer.elapsed();
    });
    QVERIFY2(best >= 0 && best <= lateDeadlineMs(250), qPrintable(QString::number(best)));
}

// Open, poll, close, fifty times: the form keeps nothing of the devices, and
// the memory in use stays where it was after the first few.
void TestHWUnitWidget::openCloseCycles()
{
    SimulatedModbusSlave slave(1);
    loadDlv2Registers(slave);
    QVERIFY(slave.start());
    QWidget form;
    const int formChildren = form.children().size();
    qint64 settled = 0;
    qint64 opened = 0;
    QPointer<QObject> firstModel;
    for (int cycle = 0; cycle < 50; ++cycle) {
        SerialLine line(slave.portPath());
        QFile file(dlv2);
        QVERIFY(file.open(QIODevice::ReadOnly));
        auto *widget = new HWUnitWidget(&form, &file);
        QVERIFY(widget->connectProtocol(&line, 1));
        TestWidget *view = widget->makeTestWidget(&line, 1);
        // In spite of its name this follows the model of the current cycle: deleting the widget
        // clears the pointer, so each turn sets it again.
        if (!firstModel)
            firstModel = widget->record()->testModel;
        const TestModel *model = widget->record()->testModel;
        // Waiting for a first value makes sure that each cycle has really polled before it closes.
        QTRY_VERIFY(model->values()[0]->changedTime >= 0);
        // The tenth cycle is measured twice, here with the device open and below after closing.
        // The difference is what one open device costs.
        if (cycle == 9)
            opened = qint64(mallinfo2().uordblks);
        // The view goes first because it works on models that belong to the widget's record.
        delete view;
        delete widget;
        line.close();
        QCOMPARE(form.children().size(), formChildren);
        QVERIFY(!firstModel);
        // The slave's own log is no part of the program's memory.
        slave.clearLog();
        if (cycle == 9)
            settled = qint64(mallinfo2().uordblks);
    }
    const qint64 now = qint64(mallinfo2().uordblks);
    qInfo("memory in use after 10 cycles %lld, after 50 %lld; one open device %lld", settled, now,
          opened - settled);
    // Less than one device's worth over forty cycles: no device stays behind.
    // Allocators under the address checker keep their own books.
    if (settled > 0 && opened > settled)
        QVERIFY2(now < settled + (opened - settled), qPrintable(QString::number(now - settled)));
}

// The widget in a column as the device form holds it, its menu open.
void TestHWUnitWidget::screenshot()
{
    Dlv2Device dev;
    QVERIFY(dev.start());
    SerialLine &line = dev.line;
    OpenedDevice d;
    QVERIFY(d.open(dlv2, &line, 1));
    // The picture should show the ticked entry, so the menu waits until the protocol runs.
    QTRY_VERIFY(d.menuAction("Modbus RTU")->isChecked());
    auto *column = new QVBoxLayout(&d.form);
    column->addWidget(d.widget);
    column->addStretch();
    d.form.resize(360, 200);
    d.form.show();
    // The form must be on screen before the menu is placed, because mapToGlobal depends on the
    // window's final position.
    QVERIFY(QTest::qWaitForWindowExposed(&d.form));
    QMenu *menu = d.widget->findChild<QPushButton *>()->menu();
    // The point (0, height) is the widget's lower left corner, so the menu hangs directly below
    // it.
    menu->popup(d.widget->mapToGlobal(QPoint(0, d.widget->height())));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QVERIFY(!saveScreenArea(&d.form, "hwunitwidget_menu").isEmpty());
    menu->hide();
}

TERVANE_GUITEST_MAIN(TestHWUnitWidget)
#include "tst_hwunitwidget.moc"
