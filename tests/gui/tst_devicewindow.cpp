/*
 * Runs a real MainWindow against a SimulatedModbusSlave and checks both ends: what the tabs,
 * notices and boxes show, and which frames and register values reached the slave. initTestCase
 * sets the environment, starts the shared slave and installs the translation before the first
 * window is built, because the port list and the button texts depend on them. init then puts the
 * slave back to a known state, since the tests change its registers, address and fault. A test
 * builds its own window, picks port and speed on the tool bar and clicks a button. Tabs are
 * checked right after the click, while values from the device arrive later and are awaited with
 * QTRY macros.
 */
#include "engine/hwunit.h"
#include "engine/protocol.h"
#include "gui/hwunitwidget.h"
#include "gui/iodeviceform.h"
#include "gui/mainwindow.h"
#include "gui/testmodel.h"
#include "gui/testwidget.h"
#include "platform/serialline.h"
#include "tests/gui/devicefixture.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/dlv2slave.h"
#include "tests/support/guitestmain.h"
#include "tests/support/rtuframe.h"
#include "tests/support/screenshot.h"
#include "tests/support/stallmeter.h"
#include "tests/support/timing.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTranslator>
#include <QtTest>

#include <sys/stat.h>

#include <atomic>

// The main window with a device on a simulated slave, on a private X server,
// with the Russian texts a Russian desktop shows: opening, polling, an edit
// reaching the device, closing, and the tool bar's choices reaching the line.
class TestDeviceWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test calls this before each test function and before each row of a data-driven one, so a
    // row never starts with the registers or fault of the row before it.
    void init();
    void pollEditClose();
    void pollTwiceKeepsOneDevice();
    void openedShowsOnlyWhatWasRead();
    void firstStartShowsBothToolBars();
    void refusedStoreNamedInStatusBar();
    void addressReachesDevice_data();
    void addressReachesDevice();
    void openEditKeepsSharedRegister();
    void failuresShownOnTheTab_data();
    void failuresShownOnTheTab();
    void lineGoneStopsPolling();

private:
    // Shared by the whole run, so a settings file left by one test is still there for the next;
    // the tests that depend on the state of the store remove it first.
    QTemporaryDir m_dir;
    SimulatedModbusSlave m_slave{1};
    // A member because installTranslator keeps a pointer, so the object has to live as long as the
    // windows that are being translated.
    QTranslator m_translator;
};

namespace {

const QString dlv2 = QStringLiteral(":/xml/device_models/valtor_dlv2.xml");
const QString deviceName = QString::fromUtf8("Телеметрическая система ДЛВ-2");
// Rows of the model's test table.
enum { RowPressure = 0, RowArchive = 20, RowStartAttempts = 21 };

// Matches the shown text, which is the translated one, so the translator must be installed before
// the window is built. The first match wins; with none the text is logged and null returned.
QPushButton *button(MainWindow &window, const char *text)
{
    for (QPushButton *b : window.findChildren<QPushButton *>())
        if (b->text() == QString::fromUtf8(text))
            return b;
    qWarning("no button %s", text);
    return nullptr;
}

// nth counts the combo boxes in findChildren order: 0 is the port and 1 the speed. value() gives
// null for an index past the end.
QComboBox *toolBarBox(MainWindow &window, int nth)
{
    return window.findChild<QToolBar *>("SecondToolBar")->findChildren<QComboBox *>().value(nth);
}

// Looks at the first tab only and gives null when there is none or when it is not a TestWidget.
// Fetch the model again after another poll or open, because the old tab is deleted along with its
// table.
QAbstractItemModel *testTable(QTabWidget *tabs)
{
    auto view = qobject_cast<TestWidget *>(tabs->widget(0));
    return view ? view->findChild<QTableView *>()->model() : nullptr;
}

// The window as a user leaves it before pressing a button: the slave's port
// and a speed chosen on the tool bar.
void choosePort(MainWindow &window, const QString &port, const QString &speed)
{
    // Chosen by shown text. For a text that is not in the box findText gives -1, which leaves
    // nothing selected instead of keeping the earlier choice.
    QComboBox *ports = toolBarBox(window, 0);
    ports->setCurrentIndex(ports->findText(port));
    QComboBox *speeds = toolBarBox(window, 1);
    speeds->setCurrentIndex(speeds->findText(speed));
}

// The window on the screen, the port and the speed chosen, a button of the
// first tool bar pressed: its tab widget, null when the window never showed.
QTabWidget *pressOnScreen(MainWindow &window, const QString &port, const QString &speed,
                          const char *text)
{
    window.resize(1100, 700);
    window.show();
    // A null return lets the caller stop at its QVERIFY(tabs) instead of running on against a
    // window that never came up.
    if (!QTest::qWaitForWindowExposed(&window))
        return nullptr;
    choosePort(window, port, speed);
    // The click is handled before mouseClick returns, so callers can inspect the tabs at once and
    // need to wait only for what the device answers.
    QTest::mouseClick(button(window, text), Qt::LeftButton);
    return window.findChild<QTabWidget *>("tabWidget");
}

// The label is found while hidden too, so a non-null result says nothing about a failure; callers
// have to ask isVisible().
QLabel *failureNotice(QTabWidget *tabs)
{
    return tabs->widget(0) ? tabs->widget(0)->findChild<QLabel *>("failureNotice") : nullptr;
}

// The warning boxes that are up and do not block, by their texts.
QStringList warningsShown()
{
    // Title and text are joined with ": ", the form lineGoneStopsPolling compares against. Hidden
    // boxes are left out, so one that was closed but not yet deleted does not count.
    QStringList out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w))
            if (box->isVisible())
                out << box->windowTitle() + ": " + box->text();
    return out;
}

} // namespace

void TestDeviceWindow::initTestCase()
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QVERIFY(m_dir.isValid());
    // Puts the configuration under the temporary directory, away from the user's own; the tests
    // look for Valtor/Tervane.conf beneath it.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path()));
    loadDlv2Registers(m_slave);
    // Has to come before the next line, which publishes the port path of the running slave as the
    // list of ports on offer.
    QVERIFY(m_slave.start());
    qputenv("TERVANE_COM_PORTS", m_slave.portPath().toLocal8Bit());
    QVERIFY(m_translator.load(":/locale/Tervane_ru_RU"));
    QCoreApplication::installTranslator(&m_translator);
}

void TestDeviceWindow::cleanupTestCase()
{
    QCoreApplication::removeTranslator(&m_translator);
}

// Without the reload a test would inherit its predecessor's values: pollEditClose leaves the
// pressure at 2600, so the next wait for "253.4 атм" would meet "260.0 атм". The log is cleared
// last, so requests() holds this test's traffic alone, which addressReachesDevice needs when it
// checks every frame.
void TestDeviceWindow::init()
{
    m_slave.setAddress(1);
    m_slave.setFault(SimulatedModbusSlave::NoFault);
    loadDlv2Registers(m_slave);
    m_slave.clearLog();
}

void TestDeviceWindow::pollEditClose()
{
    DialogAnswerer answerer;
    // Declared before the window because the window is given its address; locals are destroyed in
    // reverse order, so the string outlives the window.
    QString model = dlv2;
    MainWindow window(nullptr, {}, &model);
    QTabWidget *tabs = pressOnScreen(window, m_slave.portPath(), "38400", "Начать опрос");
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(tabs->tabText(0), deviceName + QString::fromUtf8(" тест"));
    auto line = qobject_cast<SerialLine *>(window.deviceForm()->device());
    QVERIFY(line);
    QVERIFY(line->isOpen());
    // The port is asked, not the combo box, so this proves that the speed picked on the tool bar
    // got as far as the line.
    QCOMPARE(line->baudRate(), 38400);

    QAbstractItemModel *table = testTable(tabs);
    QVERIFY(table);
    const QModelIndex pressure = table->index(RowPressure, TestModel::ValueColumn);
    QTRY_COMPARE(pressure.data().toString(), QString::fromUtf8("253.4 атм"));
    // The register counts in tenths, so 2600 is shown as 260.0. The new value turns up without
    // another click, which shows that the polling repeats.
    m_slave.setInputRegister(0x0000, 2600);
    QTRY_COMPARE(pressure.data().toString(), QString::fromUtf8("260.0 атм"));

    // setData only accepts the edit; the write goes out later, so the slave's register is awaited
    // on the next line.
    QVERIFY(table->setData(table->index(RowArchive, TestModel::ValueColumn), 900));
    QTRY_COMPARE(m_slave.holdingRegister(0x0104), quint16(900));
    // The frame reads: slave 01, function 06 (write one register), register 0104, value 0384,
    // which is 900, then the CRC with its low byte first.
    QVERIFY(m_slave.requests().contains(QByteArray::fromHex("010601040384c964")));
    QTRY_COMPARE(table->index(RowArchive, TestModel::ValueColumn).data().toString(),
                 QString::fromUtf8("900 с"));
    QVERIFY(!saveScreenshot(&window, "mainwindow").isEmpty());

    // Closing ends the device's worker before the port closes under it.
    HWUnitWidget *unit = window.deviceForm()->deviceWidgets().last();
    // Atomic because the lambda below is connected without a context object and so runs in the
    // thread that emits finished, the ending worker, while the test reads the flag from the GUI
    // thread.
    std::atomic<bool> workerEnded{false};
    bool workerEndedFirst = false;
    connect(unit->record()->protocols.first(), &QThread::finished,
            [&workerEnded] { workerEnded = true; });
    // aboutToClose is emitted just before the device closes, so copying the flag here records the
    // order of the two events. workerEnded by itself would be true after the click in either
    // order.
    connect(line, &QIODevice::aboutToClose, [&] { workerEndedFirst = workerEnded; });
    // QPointer turns null when its widget is deleted, so the later check tells a deleted page from
    // one merely taken out of the tabs.
    QPointer<QWidget> view = tabs->widget(0);
    QTest::mouseClick(button(window, "Закрыть"), Qt::LeftButton);
    // Checked without a retry: the worker must have ended by the time the click returns, not some
    // time afterwards.
    QVERIFY(workerEnded);
    QVERIFY(workerEndedFirst);
    QCOMPARE(tabs->count(), 0);
    QVERIFY(view.isNull());
    QVERIFY(!window.deviceForm()->device());
    QVERIFY(window.deviceForm()->deviceWidgets().isEmpty());
    // Drops the polling traffic so far, so a single request logged from here on is enough to show
    // that something still polls.
    m_slave.clearLog();
    QVERIFY(!m_slave.waitForRequests(1, 600));
    // "Закрыть" again does nothing.
    QTest::mouseClick(button(window, "Закрыть"), Qt::LeftButton);
    QVERIFY(answerer.seen.isEmpty());
}

void TestDeviceWindow::pollTwiceKeepsOneDevice()
{
    DialogAnswerer answerer;
    QString model = dlv2;
    MainWindow window(nullptr, {}, &model);
    window.show();
    choosePort(window, m_slave.portPath(), "115200");
    auto tabs = window.findChild<QTabWidget *>("tabWidget");
    QTest::mouseClick(button(window, "Начать опрос"), Qt::LeftButton);
    // Watches the first page and its unit: the second click has to delete both, not just put a new
    // tab in their place.
    QPointer<QWidget> first = tabs->widget(0);
    QPointer<HWUnitWidget> firstUnit = window.deviceForm()->deviceWidgets().last();
    // Makes sure the first worker is really polling when the second click comes. The zero wait
    // leaves the waiting to QTRY_VERIFY, which runs the event loop between tries.
    QTRY_VERIFY(m_slave.waitForRequests(1, 0));
    QTest::mouseClick(button(window, "Начать опрос"), Qt::LeftButton);
    QVERIFY(first.isNull());
    QVERIFY(firstUnit.isNull());
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(window.deviceForm()->deviceWidgets().size(), 1);
    QTRY_COMPARE(testTable(tabs)->index(RowPressure, TestModel::ValueColumn).data().toString(),
                 QString::fromUtf8("253.4 атм"));
    // The editor opens as a tab of its own kind.
    QTest::mouseClick(button(window, "Редактирование"), Qt::LeftButton);
    // Still one tab: the editor replaces the test page instead of joining it.
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(tabs->tabText(0), deviceName + QString::fromUtf8(" редактир."));
    QVERIFY(answerer.seen.isEmpty());
}

// "Открыть" reads nothing by itself: the table shows no value and no limit
// colour until a read brings one, and then only that one.
void TestDeviceWindow::openedShowsOnlyWhatWasRead()
{
    DialogAnswerer answerer;
    QString model = dlv2;
    MainWindow window(nullptr, {}, &model);
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    choosePort(window, m_slave.portPath(), "115200");
    QTest::mouseClick(button(window, "Открыть"), Qt::LeftButton);
    auto tabs = window.findChild<QTabWidget *>("tabWidget");
    QAbstractItemModel *table = testTable(tabs);
    QVERIFY(table);
    // Checks the model's consistency now and again on its signals until the test ends, so the
    // single read further down is covered as well; violations are reported as test failures.
    QAbstractItemModelTester tester(table, QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column : {int(TestModel::ValueColumn), int(TestModel::TimeColumn)})
            QCOMPARE(table->index(row, column).data().toString(), QString());
        // An invalid background means that no limit colour is set. A limit judged against a value
        // that was never read would show up here.
        for (int column : {int(TestModel::MinLimitColumn), int(TestModel::MaxLimitColumn)})
            QVERIFY(!table->index(row, column).data(Qt::BackgroundRole).isValid());
    }
    QVERIFY(!saveScreenshot(&window, "mainwindow_opened").isEmpty());

    auto view = qobject_cast<TestWidget *>(tabs->widget(0));
    QTableView *tableView = view->findChild<QTableView *>();
    tableView->selectionModel()->select(table->index(RowPressure, 0), QItemSelectionModel::Select);
    // Acts on the selected rows: the pressure row gets its value and limit colour, while the
    // archive row, not selected, has to stay empty.
    view->customSingleTestSlot();
    QTRY_COMPARE(table->index(RowPressure, TestModel::ValueColumn).data().toString(),
                 QString::fromUtf8("253.4 атм"));
    QVERIFY(table->index(RowPressure, TestModel::MinLimitColumn).data(Qt::BackgroundRole).isValid());
    QCOMPARE(table->index(RowArchive, TestModel::ValueColumn).data().toString(), QString());
    // Otherwise the selection highlight would be in the picture on top of the cell colours.
    tableView->clearSelection();
    QVERIFY(!saveScreenshot(&window, "mainwindow_opened_one_read").isEmpty());
    QVERIFY(answerer.seen.isEmpty());
}

// Without stored settings the window opens where both tool bars show whole,
// within a 1024x768 screen.
void TestDeviceWindow::firstStartShowsBothToolBars()
{
    // Earlier tests share the directory and may have left settings; remove() simply returns false
    // when there is no such file.
    QFile::remove(m_dir.filePath("Valtor/Tervane.conf"));
    QString model = dlv2;
    MainWindow window(nullptr, {}, &model);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // frameGeometry includes the title bar and borders, so position and size count together: a
    // frame 200 wide at x 900 would end at 1100 and fail.
    QVERIFY(QRect(0, 0, 1024, 768).contains(window.frameGeometry()));
    for (QToolBar *bar : window.findChildren<QToolBar *>()) {
        QVERIFY(bar->isVisible());
        // A bar that is too short hides the widgets that do not fit, hence the visibility check.
        // Widget geometry is relative to the bar, so it is compared with the bar's own rect().
        // Actions without a widget are skipped.
        for (QAction *a : bar->actions())
            if (QWidget *w = bar->widgetForAction(a))
                QVERIFY2(w->isVisible() && bar->rect().contains(w->geometry()),
                         qPrintable(bar->objectName() + ": " + w->metaObject()->className()));
    }
    QVERIFY(!saveScreenshot(&window, "mainwindow_first_start").isEmpty());
}

// A FIFO at the store, and a fall-back whose port is gone: the window opens
// with the fall-back's settings and its status bar says why, and that the
// port is missing, both whole.
void TestDeviceWindow::refusedStoreNamedInStatusBar()
{
    const QString store = m_dir.filePath("Valtor/Tervane.conf");
    const QString fallback = m_dir.filePath("Valtor.conf");
    QFile::remove(store);
    QVERIFY(QDir().mkpath(m_dir.filePath("Valtor")));
    // mkfifo fails when the path exists and does not create directories, so the old file is
    // removed and the directory made first. Opening a FIFO to read normally blocks until a writer
    // comes, so a window that just opened its store would hang here.
    QVERIFY(::mkfifo(QFile::encodeName(store).constData(), 0600) == 0);
    QFile file(fallback);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The port named here is not in TERVANE_COM_PORTS, which is what brings up the third line of
    // the note.
    file.write("[General]\nBaudRate=4\nPortName=/dev/ttyUSB7\n");
    file.close();
    DialogAnswerer answerer;
    {
        QString model = dlv2;
        MainWindow window(nullptr, {}, &model);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto note = window.statusBar()->findChild<QLabel *>("startupNote");
        QVERIFY(note && note->isVisible());
        const QStringList lines = note->text().split('\n');
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines.at(0).contains(store + ": not a plain file"), qPrintable(lines.at(0)));
        QVERIFY2(lines.at(1).endsWith(fallback), qPrintable(lines.at(1)));
        QVERIFY2(lines.at(2).contains("/dev/ttyUSB7"), qPrintable(lines.at(2)));
        // A line as wide as the label or wider would be cut, so each is measured in the label's
        // own font; the height and the status bar's rectangle are checked next for the same
        // reason.
        for (const QString &line : lines)
            QVERIFY(note->fontMetrics().horizontalAdvance(line) < note->width());
        QVERIFY(note->height() >= note->sizeHint().height());
        QVERIFY(window.statusBar()->rect().contains(note->geometry()));
        QVERIFY(!saveScreenshot(&window, "mainwindow_store_refused").isEmpty());
        QVERIFY(window.close());
    }
    // Counted after the window is gone, so a dialog that comes up while it closes is included.
    // Exactly one is expected here, where the other tests that look at the list expect none.
    QCOMPARE(answerer.seen.size(), 1);
    // The FIFO must not stay behind, or the next window in this directory would be refused its
    // store too.
    QFile::remove(store);
    QFile::remove(fallback);
}

void TestDeviceWindow::addressReachesDevice_data()
{
    QTest::addColumn<int>("box");
    QTest::addColumn<int>("slave");
    // With -1 in the box no address is chosen and the requests go to address 1; the second row
    // picks 0x2a, which is 42, on both sides.
    QTest::newRow("the model's own") << -1 << 1;
    QTest::newRow("chosen") << 0x2a << 0x2a;
}

void TestDeviceWindow::addressReachesDevice()
{
    QFETCH(int, box);
    QFETCH(int, slave);
    m_slave.setAddress(quint8(slave));
    DialogAnswerer answerer;
    QString model = dlv2;
    MainWindow window(nullptr, {}, &model);
    window.show();
    choosePort(window, m_slave.portPath(), "19200");
    window.findChild<QToolBar *>("SecondToolBar")->findChild<QSpinBox *>()->setValue(box);
    QTest::mouseClick(button(window, "Начать опрос"), Qt::LeftButton);
    auto tabs = window.findChild<QTabWidget *>("tabWidget");
    QCOMPARE(tabs->count(), 1);
    QTRY_COMPARE(testTable(tabs)->index(RowPressure, TestModel::ValueColumn).data().toString(),
                 QString::fromUtf8("253.4 атм"));
    // The first byte of an RTU frame is the slave address. The value awaited above guarantees that
    // the log is not empty here. The cast through quint8 keeps addresses above 0x7f from turning
    // negative where char is signed.
    for (const QByteArray &request : m_slave.requests())
        QCOMPARE(int(quint8(request.at(0))), slave);
    QVERIFY(answerer.seen.isEmpty());
}

// "Открыть" reads nothing; an edited setting that shares its register with
// another reaches the device merged into the register's other byte.
void TestDeviceWindow::openEditKeepsSharedRegister()
{
    DialogAnswerer answerer;
    QString model = dlv2;
    MainWindow window(nullptr, {}, &model);
    window.show();
    choosePort(window, m_slave.portPath(), "115200");
    QTest::mouseClick(button(window, "Открыть"), Qt::LeftButton);
    auto tabs = window.findChild<QTabWidget *>("tabWidget");
    QAbstractItemModel *table = testTable(tabs);
    QVERIFY(table);
    // Ties the row constant to the setting it is meant for, so a change in the model's row order
    // fails here and not as a puzzling register value.
    QCOMPARE(table->index(RowStartAttempts, 0).data().toString(),
             QString::fromUtf8("Число попыток пуска"));
    QVERIFY(table->setData(table->index(RowStartAttempts, TestModel::ValueColumn), 5));
    // The edited 5 goes into the low byte, while the high byte 0x0a belongs to the other setting
    // and has to survive although the table has not shown it yet.
    QTRY_COMPARE(m_slave.holdingRegister(0x0105), quint16(0x0a05));
    const QList<QByteArray> requests = m_slave.requests();
    QVERIFY(requests.contains(RtuFrame::withCrc(QByteArray::fromHex("010601050a05"))));
    // 0005 would have cleared the neighbour's byte. The log is searched because a later correct
    // write would hide such a frame from the register check.
    QVERIFY(!requests.contains(RtuFrame::withCrc(QByteArray::fromHex("010601050005"))));
    QVERIFY(answerer.seen.isEmpty());
}

void TestDeviceWindow::failuresShownOnTheTab_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("reason");
    // The reasons stay in English while the text around them in the notice is Russian; they are
    // looked for as part of it, not compared whole.
    QTest::newRow("late") << int(SimulatedModbusSlave::LateAnswer) << "Answer too late";
    QTest::newRow("another address")
        << int(SimulatedModbusSlave::OtherAddress) << "Answer from another slave address (2)";
    QTest::newRow("exception") << int(SimulatedModbusSlave::ExceptionAnswer)
                               << "Exception 04: slave device failure";
    QTest::newRow("silent") << int(SimulatedModbusSlave::Silence) << "No answer";
}

// A device that keeps failing: the tab says why and when it last answered,
// until it answers again; the GUI thread never waits for the line meanwhile.
void TestDeviceWindow::failuresShownOnTheTab()
{
    QFETCH(int, fault);
    QFETCH(QString, reason);
    // Gives the "exception" row its "Exception 04"; the code is set before the fault is switched
    // on.
    m_slave.setExceptionCode(4);
    DialogAnswerer answerer;
    QString model = dlv2;
    MainWindow window(nullptr, {}, &model);
    QTabWidget *tabs = pressOnScreen(window, m_slave.portPath(), "115200", "Начать опрос");
    QVERIFY(tabs);
    const QModelIndex pressure = testTable(tabs)->index(RowPressure, TestModel::ValueColumn);
    // One good answer has to arrive before the fault, since the notice is required to give the
    // time of the last one.
    QTRY_COMPARE(pressure.data().toString(), QString::fromUtf8("253.4 атм"));
    QLabel *notice = failureNotice(tabs);
    QVERIFY(notice);
    QVERIFY(!notice->isVisible());
    bool pictured = false;
    // One run is a full cycle, fault on, notice up, fault off, notice gone, so it can be repeated.
    // It returns the longest stall in milliseconds, or -1 when a step fails.
    const qint64 stall = bestOf(3, noLineWaitMs - 1, [&]() -> qint64 {
        StallMeter meter;
        m_slave.setFault(fault);
        // QVERIFY cannot be used in here: it leaves by a plain return, which a lambda returning
        // qint64 does not allow.
        if (!QTest::qWaitFor([&] { return notice->isVisible(); }, 20000))
            return -1;
        const QString text = notice->text();
        const QRegularExpression lastAnswer(
            QString::fromUtf8("Последний верный ответ: \\d\\d:\\d\\d:\\d\\d\\."));
        if (!text.contains(reason) || !lastAnswer.match(text).hasMatch()) {
            qWarning("%s", qPrintable(text));
            return -1;
        }
        // The row's name becomes part of a file name: "another address" gives
        // mainwindow_failing_another_address. One picture per row is enough, even when the cycle
        // runs again.
        const QString picture = QString(QTest::currentDataTag()).replace(' ', '_');
        if (!pictured)
            pictured = !saveScreenshot(&window, "mainwindow_failing_" + picture).isEmpty();
        m_slave.setFault(SimulatedModbusSlave::NoFault);
        if (!QTest::qWaitFor([&] { return !notice->isVisible(); }, 20000))
            return -1;
        qInfo("longest stall of the GUI thread: %lld ms", meter.longestMs());
        return meter.longestMs();
    });
    // The lower bound catches the -1 of a failed cycle, which would otherwise pass as a very short
    // stall.
    QVERIFY2(stall >= 0 && stall < noLineWaitMs, qPrintable(QString::number(stall)));
    QVERIFY(pictured);
    QCOMPARE(pressure.data().toString(), QString::fromUtf8("253.4 атм"));
    QVERIFY(answerer.seen.isEmpty());
    QVERIFY(warningsShown().isEmpty());
}

// The line goes away while polling: polling stops, the toggle and the menu
// tick show it, and one warning names the port and the reason.
void TestDeviceWindow::lineGoneStopsPolling()
{
    // A slave of its own: it is gone afterwards.
    SimulatedModbusSlave slave(1);
    loadDlv2Registers(slave);
    QVERIFY(slave.start());
    const QByteArray ports = qgetenv("TERVANE_COM_PORTS");
    // Paths in the list are separated by colons. The window takes the list while it is
    // constructed, so the old value can be put back right after that and later windows are not
    // offered this port.
    qputenv("TERVANE_COM_PORTS", ports + ':' + slave.portPath().toLocal8Bit());
    DialogAnswerer answerer;
    QString model = dlv2;
    MainWindow window(nullptr, {}, &model);
    qputenv("TERVANE_COM_PORTS", ports);
    QTabWidget *tabs = pressOnScreen(window, slave.portPath(), "115200", "Начать опрос");
    QVERIFY(tabs);
    auto view = qobject_cast<TestWidget *>(tabs->widget(0));
    QVERIFY(view);
    QTRY_COMPARE(testTable(tabs)->index(RowPressure, TestModel::ValueColumn).data().toString(),
                 QString::fromUtf8("253.4 атм"));
    HWUnitWidget *unit = window.deviceForm()->deviceWidgets().last();
    Protocol *protocol = unit->record()->protocols.first();
    QAction *tick = nullptr;
    // The protocol's tick is found by its text in the menu of the unit's button; with no match
    // tick stays null and the check below fails.
    for (QAction *a : unit->findChild<QPushButton *>()->menu()->actions())
        if (a->text() == protocol->protocolName())
            tick = a;
    QVERIFY(tick && tick->isChecked());
    QVERIFY(pollingState(view).checked);

    StallMeter meter;
    slave.setFault(SimulatedModbusSlave::HangUp);
    QTRY_VERIFY_WITH_TIMEOUT(!warningsShown().isEmpty(), 10000);
    // Read at once, so that the screenshot and the waits further down do not count as stalls.
    const qint64 stall = meter.longestMs();
    QTRY_VERIFY(!protocol->isRunning());
    const PollingState state = pollingState(view);
    QVERIFY(!state.checked && !state.enabled);
    QCOMPARE(state.text, QString::fromUtf8("Начать опрос устройства"));
    QVERIFY(!tick->isChecked());
    const QString reason = QString("the port %1 went away").arg(slave.portPath());
    // Both placeholders are filled by one arg() call, so a percent sign in the port path is not
    // taken for a placeholder. Comparing with a list of one also proves that there is no second
    // box.
    QCOMPARE(warningsShown(), QStringList(QString::fromUtf8("Порт связи: Связь через порт %1 "
                                                            "потеряна:\n%2\nОпрос устройства "
                                                            "остановлен.")
                                              .arg(slave.portPath(), reason)));
    QLabel *notice = failureNotice(tabs);
    QVERIFY(notice->isVisible());
    QVERIFY(notice->text().contains(reason));
    QVERIFY(!saveScreenArea(&window, "mainwindow_line_lost").isEmpty());
    // Runs the event loop a little longer, so that a second warning for the same loss would have
    // time to appear.
    QTest::qWait(300);
    QCOMPARE(warningsShown().size(), 1);
    QVERIFY(answerer.seen.isEmpty());
    qInfo("longest stall of the GUI thread: %lld ms", stall);
    QVERIFY2(stall < noLineWaitMs, qPrintable(QString::number(stall)));
    // The warning does not block and nobody has answered it; left open it would still be counted
    // by warningsShown().
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox *>(w))
            w->close();
}

TERVANE_GUITEST_MAIN(TestDeviceWindow)
#include "tst_devicewindow.moc"
