/*
 * Drives the real window through its widgets, found by object name, and checks what it shows, what
 * reaches the simulated slave and what is left in "settings.ini". Settings are read when a window
 * is built and written when it closes, so several tests keep the window in an inner block and look
 * at the file after it. A run needs a fixed order: start the slave, put its port into
 * TERVANE_COM_PORTS, write and load a plan, click BeginTest; that button being enabled again marks
 * the end. A DialogAnswerer must exist before the step that raises a box, and keeps the texts it
 * saw.
 */
#include "gui/customdelegate.h"
#include "gui/editableparammodel.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/fulldisk.h"
#include "tests/support/screenshot.h"
#include "tests/support/simulatedmodbusslave.h"
#include "tests/support/stallmeter.h"
#include "tests/support/stdcapture.h"
#include "tests/support/testfiles.h"
#include "tests/support/textinputs.h"
#include "tests/support/timing.h"
#include "tests/support/widgetlookup.h"
#include "tests/vur/benchtestsupport.h"
#include "vur/openfiledialog.h"
#include "vur/testplan.h"
#include "vur/vur_mainwindow.h"
#include "vur/vurmain.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>

// The bench window, on a private X server: its form, "settings.ini", loading
// plans, and runs against the simulated slave through the window.
class TestVurWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void form();
    void paramTable();
    void writesDefaultSettings();
    void settingsRoundTrip();
    void keepsDefaultsForBrokenSettings_data();
    void keepsDefaultsForBrokenSettings();
    void storedTextOutsideTheList();
    void reportsUnwritableSettings();
    void refusedSettingsFile_data();
    void refusedSettingsFile();
    void fullDiskKeepsEarlierSettings();
    void loadsPlan();
    void refusesPlan_data();
    void refusesPlan();
    void runs();
    void reportsRunWithoutLine();
    void reportsLineGoneOnce();
    void closesDuringRun_data();
    void closesDuringRun();
    void closesAfterWriteBack_data();
    void closesAfterWriteBack();
    void reportsUnconfirmedWriteBack_data();
    void reportsUnconfirmedWriteBack();
    void holdsPlanAndLineDuringRun();
    void entryShowsWindowUntilClosed();
};

namespace {

QStringList comboTexts(QWidget *window)
{
    // The order is that of the texts in the settings file, so the result can be compared with the
    // list given to settingsBytes().
    QStringList out;
    for (const char *name : {"Port", "BaudRate", "Parity", "DataBits", "StopBits"})
        out << child<QComboBox>(window, name)->currentText();
    return out;
}

QByteArray settingsBytes(qint32 address, const QStringList &texts)
{
    // QDataStream writes the address as four bytes, high byte first, and each text as its length
    // in bytes followed by UTF-16. "None" is thus the length 8 and eight bytes.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << address;
    for (const QString &t : texts)
        out << t;
    return bytes;
}

// The first entry of each list in the form, in the order comboTexts() uses.
const QStringList defaults{"COM1", "1200", "None", "8", "1"};

void writePlan(const QString &name, const TestPlan &plan)
{
    // A copy is taken so that the function list can be brought up to date without the caller doing
    // it. The name comes without its extension, as openFile() takes it too.
    TestPlan p = plan;
    p.funcList = p.usedFunctions();
    QString error;
    // On a failure this leaves only the helper, not the test that called it; the failure is still
    // recorded.
    QVERIFY2(p.write(name + TestPlan::extension, &error), qPrintable(error));
}

} // namespace

void TestVurWindow::init()
{
    // QtTest calls init() before each test and each data row. What stands at "settings.ini" may be
    // a file, a FIFO, a link or a directory, and the two removals cover both kinds. "zero" is the
    // device node of refusedSettingsFile(), which mknod() could not create a second time.
    QFile::remove("settings.ini");
    QDir("settings.ini").removeRecursively();
    QFile::remove("zero");
}

void TestVurWindow::form()
{
    vur_MainWindow window;
    window.show();
    QCOMPARE(window.objectName(), QString("vur_MainWindow"));
    QCOMPARE(window.windowTitle(), QString("ZODE"));
    QCOMPARE(window.size(), QSize(850, 620));
    // The port names are fixed and do not depend on the machine; which device a name opens is
    // settled by TERVANE_COM_PORTS.
    QCOMPARE(comboItems(child<QComboBox>(&window, "Port")),
             QStringList({"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9"}));
    QCOMPARE(comboItems(child<QComboBox>(&window, "BaudRate")),
             QStringList({"1200", "2400", "4800", "9600", "19200", "28800", "57600", "115200"}));
    QCOMPARE(comboItems(child<QComboBox>(&window, "Parity")), QStringList({"None", "Even", "Odd"}));
    QCOMPARE(comboItems(child<QComboBox>(&window, "DataBits")), QStringList({"8", "7"}));
    QCOMPARE(comboItems(child<QComboBox>(&window, "StopBits")), QStringList({"1", "2"}));
    auto address = child<QSpinBox>(&window, "deviceID");
    QCOMPARE(address->minimum(), 1);
    QCOMPARE(address->maximum(), 247);
    QCOMPARE(address->value(), 1);
    auto count = child<QSpinBox>(&window, "reqNum");
    QCOMPARE(count->minimum(), 1);
    QCOMPARE(count->maximum(), 500);
    QCOMPARE(count->value(), 1);
    QVERIFY(child<QPlainTextEdit>(&window, "currPlanView")->isReadOnly());
    QCOMPARE(child<QGroupBox>(&window, "testBox")->title(), QString::fromUtf8("Параметры теста"));
    QCOMPARE(child<QGroupBox>(&window, "resultBox")->title(), QString::fromUtf8("Результаты теста"));
    QCOMPARE(child<QGroupBox>(&window, "responseBox")->title(), QString("GroupBox"));
    QVERIFY(child<QTableWidget>(&window, "tableWidget"));
    QCOMPARE(child<QPushButton>(&window, "openPlan")->text(), QString::fromUtf8("Загрузить план"));
    QCOMPARE(child<QPushButton>(&window, "BeginTest")->text(), QString::fromUtf8("Тест"));
    QCOMPARE(child<QMenu>(&window, "mainmenu")->title(), QString::fromUtf8("Файл"));
    QCOMPARE(child<QAction>(&window, "createplan")->text(), QString::fromUtf8("Создать план"));
    QCOMPARE(child<QAction>(&window, "exit")->text(), QString::fromUtf8("Выход"));

    // A language change applies the form's texts again.
    QEvent languageChange(QEvent::LanguageChange);
    // sendEvent() delivers the event before it returns, so the texts can be checked at once.
    QApplication::sendEvent(&window, &languageChange);
    QCOMPARE(window.windowTitle(), QString("ZODE"));
    QCOMPARE(child<QPushButton>(&window, "BeginTest")->text(), QString::fromUtf8("Тест"));

    // The plan dialog opens from the menu, modeless and owned by the window.
    child<QAction>(&window, "createplan")->trigger();
    // The dialog is looked for among the window's children and told apart by its title; finding it
    // there is also the proof that the window owns it.
    QWidget *planDialog = nullptr;
    for (QDialog *d : window.findChildren<QDialog *>())
        if (d->windowTitle() == QString::fromUtf8("Создание плана"))
            planDialog = d;
    QVERIFY(planDialog && planDialog->isVisible() && !planDialog->isModal());
    planDialog->close();
    // Leaving through the menu closes the window.
    child<QAction>(&window, "exit")->trigger();
    QVERIFY(!window.isVisible());
}

void TestVurWindow::paramTable()
{
    vur_MainWindow window;
    window.show();
    auto view = child<QTableView>(&window, "paramTable");
    auto model = qobject_cast<EditableParamModel *>(view->model());
    QVERIFY(model);
    // The tester follows the model for as long as the test lasts, the edit below included, and
    // reports a broken rule as a test failure.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(qobject_cast<CustomDelegate *>(view->itemDelegate()));
    // Below the empty table of the form, in the same box.
    auto box = child<QGroupBox>(&window, "responseBox");
    QCOMPARE(box->layout()->indexOf(child<QTableWidget>(&window, "tableWidget")), 0);
    QCOMPARE(box->layout()->indexOf(view), 1);

    // Eleven rows, parameter0 to parameter10; column 6 repeats the row's number.
    QCOMPARE(model->rowCount(), 11);
    QCOMPARE(model->columnCount(), 12);
    for (int n = 0; n <= 10; ++n) {
        QCOMPARE(model->index(n, 0).data().toString(), QString("parameter%1").arg(n));
        QCOMPARE(model->index(n, 6).data().toInt(), n);
        QCOMPARE(model->index(n, 7).data().toString(), QString("RW"));
    }

    // A name edited through the delegate reaches the parameter.
    const QModelIndex name = model->index(2, 0);
    view->setCurrentIndex(name);
    view->edit(name);
    // The editor is a child of the viewport and exists only while the cell is being edited, so it
    // is looked up after edit().
    auto editor = view->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    // Without the selection the typed letters would join the old name "parameter2" instead of
    // replacing it.
    editor->selectAll();
    QTest::keyClicks(editor, "pump");
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits on the event loop's next turn.
    QTRY_COMPARE(name.data().toString(), QString("pump"));
}

void TestVurWindow::writesDefaultSettings()
{
    {
        vur_MainWindow window;
        QCOMPARE(comboTexts(&window), defaults);
        QCOMPARE(child<QSpinBox>(&window, "deviceID")->value(), 1);
        window.close();
    }
    // Spelled out in hex and not built with settingsBytes(), so the format is held to fixed bytes
    // and not to a helper that could change along with it.
    QCOMPARE(readFile("settings.ini").toHex(),
             QByteArray("00000001"
                        "00000008"
                        "0043004f004d0031"
                        "00000008"
                        "0031003200300030"
                        "00000008"
                        "004e006f006e0065"
                        "00000002"
                        "0038"
                        "00000002"
                        "0031"));
}

void TestVurWindow::settingsRoundTrip()
{
    // All five differ from the defaults, so a text that was not stored or not restored shows up.
    const QStringList chosen{"COM3", "28800", "Even", "7", "2"};
    {
        vur_MainWindow window;
        child<QSpinBox>(&window, "deviceID")->setValue(247);
        // Set to something other than 1, so the last check can tell a forgotten count from a
        // stored one.
        child<QSpinBox>(&window, "reqNum")->setValue(9);
        const char *names[] = {"Port", "BaudRate", "Parity", "DataBits", "StopBits"};
        for (int i = 0; i < 5; ++i)
            child<QComboBox>(&window, names[i])->setCurrentText(chosen[i]);
        window.close();
    }
    // Compared only after the window is gone, since closing is what writes the file.
    QCOMPARE(readFile("settings.ini"), settingsBytes(247, chosen));
    vur_MainWindow again;
    QCOMPARE(comboTexts(&again), chosen);
    QCOMPARE(child<QSpinBox>(&again, "deviceID")->value(), 247);
    // The request count is not kept.
    QCOMPARE(child<QSpinBox>(&again, "reqNum")->value(), 1);
}

void TestVurWindow::keepsDefaultsForBrokenSettings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("reported");
    // Each value differs from the defaults. In the cut row the address 5 and the first four texts
    // are still whole, yet none of them may reach the form: settings are taken completely or not
    // at all.
    const QByteArray whole = settingsBytes(5, {"COM2", "9600", "Odd", "7", "2"});
    // An empty file gives the defaults without a word, while the damaged ones below are reported.
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("cut in the last text") << whole.left(whole.size() - 1) << true;
    // Address 5, then a text length of fffffffe with a single character behind it. The length must
    // not be believed.
    QTest::newRow("a text of four thousand million bytes")
        << QByteArray::fromHex("00000005fffffffe0041") << true;
}

void TestVurWindow::keepsDefaultsForBrokenSettings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, reported);
    QVERIFY(writeFile("settings.ini", bytes));
    vur_MainWindow window;
    QCOMPARE(comboTexts(&window), defaults);
    QCOMPARE(child<QSpinBox>(&window, "deviceID")->value(), 1);
    // The status bar names the file exactly in the rows that are to be reported.
    QCOMPARE(statusShown(window).contains("settings.ini"), reported);
}

void TestVurWindow::storedTextOutsideTheList()
{
    // Texts are matched exactly; an address outside 1-247 is brought into it.
    QVERIFY(writeFile("settings.ini", settingsBytes(0, {"com2", "28800", "", "8", "1"})));
    vur_MainWindow window;
    // "com2" differs from "COM2" in case and "" is in no list, so these boxes end up with nothing
    // selected. They do not fall back to the defaults, and the texts that do match are still
    // applied.
    QCOMPARE(comboTexts(&window), QStringList({"", "28800", "", "8", "1"}));
    // The stored 0 is below the spin box's minimum and becomes 1.
    QCOMPARE(child<QSpinBox>(&window, "deviceID")->value(), 1);
}

void TestVurWindow::reportsUnwritableSettings()
{
    // A directory at the name makes saving fail.
    QVERIFY(QDir().mkdir("settings.ini"));
    DialogAnswerer answerer;
    {
        vur_MainWindow window;
        window.show();
        window.close();
        // Failing to save does not keep the window open.
        QVERIFY(!window.isVisible());
    }
    QCOMPARE(answerer.seen.size(), 1);
    // Only the start is compared, as the reason that follows is not part of what this test fixes.
    QVERIFY2(answerer.seen.first().startsWith(
                 QString::fromUtf8("box: ZODE: Настройки не сохранены в settings.ini: ")),
             qPrintable(answerer.seen.first()));
}

namespace {

// The data column is of type int, so the rows cast these values and the test switches on the
// number.
enum SettingsNode { Fifo, LinkToDevice, Oversized };

} // namespace

// What is not a plain file of at most 4 KiB is not read: the window comes
// up with the defaults and says why; a node it cannot replace stays, and
// the close says so.
void TestVurWindow::refusedSettingsFile_data()
{
    QTest::addColumn<int>("node");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a FIFO") << int(Fifo) << "not a plain file";
    QTest::newRow("a link to a device") << int(LinkToDevice) << "not a plain file";
    QTest::newRow("larger than its bound") << int(Oversized) << "larger than 4 KiB";
}

void TestVurWindow::refusedSettingsFile()
{
    QFETCH(int, node);
    QFETCH(QString, reason);
    // Well-formed settings whose second text has 2100 characters, 4200 bytes in UTF-16. That alone
    // passes 4096 bytes, so the size is the one reason to refuse them.
    const QByteArray oversized = settingsBytes(5, {"COM2", QString(2100, '9'), "Odd", "7", "2"});
    switch (node) {
    case Fifo:
        QVERIFY(::mkfifo("settings.ini", 0600) == 0);
        break;
    case LinkToDevice: // the test's own /dev/zero
        // Major 1 and minor 5 are the numbers of /dev/zero on Linux. Creating a device node needs
        // the rights for it, and without them the row fails here.
        QVERIFY(::mknod("zero", S_IFCHR | 0666, makedev(1, 5)) == 0);
        QVERIFY(QFile::link("zero", "settings.ini"));
        break;
    default:
        QVERIFY(oversized.size() > 4096 && writeFile("settings.ini", oversized));
    }
    // A window that waits on the FIFO fails instead of holding the test.
    std::unique_ptr<LateFifoWriter> writer(node == Fifo ? new LateFifoWriter("settings.ini") : nullptr);
    DialogAnswerer answerer;
    {
        vur_MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(comboTexts(&window), defaults);
        const QString note =
            QString::fromUtf8("settings.ini не прочитан, настройки по умолчанию: ") + reason;
        // The whole status text is compared, so the reason shown must be the one of this row.
        QCOMPARE(statusShown(window), note);
        if (node == Fifo)
            saveScreenshot(&window, "vur_mainwindow_settings_refused");
        // A menu item under the mouse puts its empty tip into the status
        // bar; the note is back once that has gone.
        QAction *exit = window.findChild<QAction *>("exit");
        // The tip has to be empty for this check: showing it clears the status bar, and the note
        // must survive that.
        QVERIFY(exit && exit->statusTip().isEmpty());
        exit->showStatusText(window.menuBar());
        QCOMPARE(statusShown(window), note);
        window.close();
    }
    struct stat info;
    // stat() follows a link, so for the link to a device it reports the device behind it.
    QVERIFY(::stat("settings.ini", &info) == 0);
    // A plain file that is too large can be replaced. Closing writes the defaults over it and
    // raises no box.
    if (node == Oversized) {
        QCOMPARE(answerer.seen, QStringList());
        QCOMPARE(readFile("settings.ini"), settingsBytes(1, defaults));
        return;
    }
    // One box and no more, naming the same reason that reading gave.
    QCOMPARE(answerer.seen,
             QStringList(QString::fromUtf8(
                 "box: ZODE: Настройки не сохранены в settings.ini: not a plain file")));
    QVERIFY(node == Fifo ? S_ISFIFO(info.st_mode) : S_ISCHR(info.st_mode));
}

// The settings fit in the file's write buffer: only a checked commit finds
// out that the disk took none of them.
void TestVurWindow::fullDiskKeepsEarlierSettings()
{
    // Needs a small disk of its own; where none can be mounted the test is skipped, not failed.
    FullDisk disk;
    QString why;
    if (!disk.mounted(&why))
        QSKIP(qPrintable(why));
    const QString previous = QDir::currentPath();
    // The window uses the relative name "settings.ini", so the current directory decides which
    // disk it writes to.
    QVERIFY(QDir::setCurrent(disk.path()));
    const QByteArray earlier = settingsBytes(5, {"COM2", "9600", "Odd", "7", "2"});
    // The order matters: the earlier settings need room, so they are written before the disk is
    // filled.
    QVERIFY(writeFile("settings.ini", earlier) && disk.fill());
    DialogAnswerer answerer;
    {
        vur_MainWindow window;
        QCOMPARE(child<QSpinBox>(&window, "deviceID")->value(), 5);
        // The new address has to differ from the stored 5, or a file that was replaced would look
        // like one that was kept.
        child<QSpinBox>(&window, "deviceID")->setValue(17);
        window.close();
    }
    // Read while the disk is still the current directory and compared only after going back, so a
    // failed comparison does not leave later tests on the full disk.
    const QByteArray after = readFile("settings.ini");
    QVERIFY(QDir::setCurrent(previous));
    QCOMPARE(answerer.seen, QStringList(QString::fromUtf8(
                                "box: ZODE: Настройки не сохранены в settings.ini: "
                                "No space left on device")));
    QCOMPARE(after, earlier);
}

void TestVurWindow::loadsPlan()
{
    TestPlan plan;
    plan.requestCount = 7;
    // 200 - 76 is 124, so the second range is 100-124, which the window shows in hex as 64-7c.
    plan.ranges03 << RegRange{0, 9} << RegRange{100, 200 - 76};
    plan.regs06 << 32;
    writePlan("loaded", plan);

    vur_MainWindow window;
    window.show();
    // Set up before the click, so the single line "opened" expected below covers the whole way
    // from button to loaded plan.
    DebugCapture debug;
    QTest::mouseClick(child<QPushButton>(&window, "openPlan"), Qt::LeftButton);
    // The click returns with the dialog still open, so the test can go on and fill it in.
    auto ask = window.findChild<OpenFileDialog *>();
    QVERIFY(ask && ask->isVisible());
    QCOMPARE(child<QLineEdit>(ask, "fileNameEdit")->text(), QDir::homePath() + "/");
    // Given without the extension; the file on disk is "loaded.tpl".
    child<QLineEdit>(ask, "fileNameEdit")->setText(QDir::currentPath() + "/loaded");
    // Confirms the dialog. The plan is in the window when the call returns, so the checks below do
    // not wait.
    ask->open();
    QCOMPARE(child<QSpinBox>(&window, "reqNum")->value(), 7);
    QCOMPARE(child<QPlainTextEdit>(&window, "currPlanView")->toPlainText(),
             QString("03 | 0-9 64-7c \n06 | 20 "));
    QCOMPARE(debug.lines(), QStringList{"opened"});
    saveScreenshot(&window, "vur_mainwindow_plan");
}

void TestVurWindow::refusesPlan_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    // Empty bytes stand for "write no file"; refusesPlan() leaves "bad.tpl" out then.
    QTest::newRow("missing") << QByteArray() << QString("No such file");
    // The count 2 and a list of one function code, with the code itself missing.
    QTest::newRow("cut short") << QByteArray::fromHex("0000000200000001")
                               << QString::fromUtf8("файл короче");
    // A legal plan otherwise: 65537 ranges of register 0 for 03.
    QTest::newRow("too many ranges")
        << QByteArray::fromHex("00000001000000010000000300010001") +
               QByteArray(65537 * 8, '\0')
        << QString::fromUtf8("список из 65537 записей, в плане их не больше 65536");
}

void TestVurWindow::refusesPlan()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    // A good plan goes in first, with values that would show if the refused one disturbed them.
    TestPlan plan;
    plan.requestCount = 3;
    plan.ranges04 << RegRange{1, 2};
    writePlan("good", plan);
    // Another row may have left its file behind, and the row for a missing file must not find it.
    QFile::remove("bad.tpl");
    if (!bytes.isEmpty())
        QVERIFY(writeFile("bad.tpl", bytes));

    vur_MainWindow window;
    window.openFile("good");
    // Started after the good plan is loaded, so only output of the refused load counts, and there
    // must be none.
    DebugCapture debug;
    DialogAnswerer answerer;
    window.openFile("bad");
    QCOMPARE(answerer.seen.size(), 1);
    QVERIFY2(answerer.seen.first().startsWith(
                 QString::fromUtf8("box: ZODE: План bad.tpl не загружен: ")),
             qPrintable(answerer.seen.first()));
    QVERIFY2(answerer.seen.first().contains(reason), qPrintable(answerer.seen.first()));
    QCOMPARE(debug.lines(), QStringList());
    // The plan loaded before stays.
    QCOMPARE(child<QSpinBox>(&window, "reqNum")->value(), 3);
    QCOMPARE(child<QPlainTextEdit>(&window, "currPlanView")->toPlainText(), QString("04 | 1-2 "));
}

void TestVurWindow::runs()
{
    // The slave answers at address 5, which is why deviceID is set to 5 below.
    SimulatedModbusSlave slave(5);
    slave.setHoldingRegister(10, 4321);
    QVERIFY(slave.start());
    // The list is split at colons and matched to the port names in order: COM1 gets the path that
    // does not exist, COM2 the slave. A window that ignored the chosen port would fail to open its
    // line.
    qputenv("TERVANE_COM_PORTS", "/nonexistent/ttyTEST:" + slave.portPath().toLocal8Bit());
    TestPlan plan;
    plan.requestCount = 3;
    plan.ranges03 << RegRange{10, 12};
    plan.regs06 << 20;
    writePlan("run", plan);

    vur_MainWindow window;
    window.show();
    window.openFile("run");
    child<QComboBox>(&window, "Port")->setCurrentText("COM2");
    child<QComboBox>(&window, "BaudRate")->setCurrentText("115200");
    child<QSpinBox>(&window, "deviceID")->setValue(5);
    // The count edited after loading is the one the run takes.
    child<QSpinBox>(&window, "reqNum")->setValue(2);
    auto begin = child<QPushButton>(&window, "BeginTest");
    DebugCapture debug;
    QTest::mouseClick(begin, Qt::LeftButton);
    // The button is disabled before the click returns, so a second run cannot be started over the
    // first.
    QVERIFY(!begin->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(begin->isEnabled(), 10000);
    // One line for each read of 10-12, showing the value of register 10. Two lines and not three:
    // the edited count won over the plan's.
    QCOMPARE(child<QPlainTextEdit>(&window, "plainTextEdit")->toPlainText(), QString("4321\n4321"));
    // Per round, one read for the 03 range and three requests for the 06 register: read the old
    // value, write 1, write the old value back. Two rounds make 8.
    QCOMPARE(slave.requests().size(), 2 + 2 * 3);
    QCOMPARE(debug.lines().size(), 1 + 2 + 2);
    saveScreenshot(&window, "vur_mainwindow_run");
}

void TestVurWindow::reportsRunWithoutLine()
{
    // The one port listed does not exist, and COM1, the default choice, leads to it.
    qputenv("TERVANE_COM_PORTS", "/nonexistent/ttyTEST");
    vur_MainWindow window;
    window.show();
    DialogAnswerer answerer;
    auto begin = child<QPushButton>(&window, "BeginTest");
    QTest::mouseClick(begin, Qt::LeftButton);
    // The failure arrives through the event loop, so both the box and the button are waited for.
    QTRY_COMPARE(answerer.seen.size(), 1);
    QTRY_VERIFY(begin->isEnabled());
    QCOMPARE(answerer.seen.first(),
             QString::fromUtf8(
                 "box: ZODE: Тест не выполнен: cannot open /nonexistent/ttyTEST: no such port"));
}

// The device goes away in the middle of a long run: the run ends there,
// and the pane says so in one line.
void TestVurWindow::reportsLineGoneOnce()
{
    SimulatedModbusSlave slave(1);
    slave.setHoldingRegister(10, 4321);
    QVERIFY(slave.start());
    // With 2 as the last argument two requests are answered and the third meets the hang-up: two
    // values in the pane, three requests at the slave.
    slave.setFault(SimulatedModbusSlave::HangUp, -1, 2);
    qputenv("TERVANE_COM_PORTS", slave.portPath().toLocal8Bit());
    TestPlan plan;
    // Far more rounds than the three requests expected, so a run that went on without its line
    // would be noticed.
    plan.requestCount = 500;
    plan.ranges03 << RegRange{10, 12};
    writePlan("long", plan);
    vur_MainWindow window;
    window.show();
    window.openFile("long");
    auto begin = child<QPushButton>(&window, "BeginTest");
    DebugCapture quiet;
    DialogAnswerer answerer;
    QTest::mouseClick(begin, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(begin->isEnabled(), 10000);
    QCOMPARE(child<QPlainTextEdit>(&window, "plainTextEdit")->toPlainText(),
             QString::fromUtf8("4321\n4321\nТест прерван: связь с портом %1 потеряна")
                 .arg(slave.portPath()));
    // This plan only reads, so nothing is left changed in the device and the pane is enough.
    // reportsUnconfirmedWriteBack() has the case that needs a box.
    QCOMPARE(answerer.seen, QStringList());
    QCOMPARE(slave.requests().size(), 3);
    saveScreenshot(&window, "vur_mainwindow_line_gone");
}

void TestVurWindow::closesDuringRun_data()
{
    QTest::addColumn<int>("fault");
    // The last register of a range that starts at 0. With 124 the answer carries 125 registers,
    // 250 bytes, plus five for address, function, byte count and checksum: the 255 bytes mentioned
    // below.
    QTest::addColumn<int>("last");
    QTest::newRow("silent device") << int(SimulatedModbusSlave::Silence) << 0;
    // 255 bytes at 300 ms each would hold the request for over a minute.
    QTest::newRow("answer trickled a byte every 300 ms")
        << int(SimulatedModbusSlave::Trickle) << 124;
}

void TestVurWindow::closesDuringRun()
{
    QFETCH(int, fault);
    QFETCH(int, last);
    SimulatedModbusSlave slave(1);
    QVERIFY(slave.start());
    slave.setLateMs(300);
    // The fault is set before the run starts, so it already applies to the first request.
    slave.setFault(fault);
    qputenv("TERVANE_COM_PORTS", slave.portPath().toLocal8Bit());
    TestPlan plan;
    plan.requestCount = 500;
    plan.ranges03 << RegRange{0, last};
    writePlan("slow", plan);
    vur_MainWindow window;
    window.show();
    window.openFile("slow");
    DebugCapture quiet;
    QTest::mouseClick(child<QPushButton>(&window, "BeginTest"), Qt::LeftButton);
    // Closing has to hit a run that is under way, so the first request must have reached the
    // slave.
    QVERIFY(slave.waitForRequests(1, 5000));
    if (fault == SimulatedModbusSlave::Silence) {
        // The window shows what the run reports while the device keeps silent.
        QTRY_VERIFY_WITH_TIMEOUT(child<QPlainTextEdit>(&window, "plainTextEdit")
                                     ->toPlainText()
                                     .startsWith(QString::fromUtf8("Ошибка 03, адрес 0: ")),
                                 5000);
    } else {
        // Lets the slow answer get going, so the close falls in the middle of receiving it.
        QTest::qWait(300);
    }
    // Started before close(), so the limit also covers time spent inside close() itself, which the
    // timeout of the wait would not count.
    QElapsedTimer timer;
    timer.start();
    window.close();
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 3000);
    QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
    // The plan asks for 500, so a small number shows that the run was cut off and not finished.
    QVERIFY(slave.requests().size() < 10);
    // A close that had to wait for the run must still save the settings.
    QVERIFY(QFile::exists("settings.ini"));
}

void TestVurWindow::closesAfterWriteBack_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("after");
    // What register 32 holds at the end: 9 is the old value put back, 1 the value the test wrote.
    QTest::addColumn<quint16>("left");
    QTest::addColumn<int>("requests");
    // What is expected on standard error; nothing when the write-back was confirmed.
    QTest::addColumn<QString>("said");
    const QString notRestored = QString::fromUtf8(
        "vur: Ошибка 06, адрес 32: прежнее значение 9 не восстановлено: ");
    // PORT stands for the slave's port.
    const QString lost = QString::fromUtf8("связь с портом PORT потеряна\n");
    QTest::newRow("write-back heard") << int(SimulatedModbusSlave::NoFault) << 2 << quint16(9)
                                      << 3 << QString();
    // The first two requests, the read and "write 1", are answered. The third, the write-back, is
    // neither answered nor carried out, so 1 stays.
    QTest::newRow("write-back unanswered") << int(SimulatedModbusSlave::Silence) << 2
                                           << quint16(1) << 3
                                           << notRestored + "Connection timed out\n";
    // The device took "write 1" and went away before it answered.
    QTest::newRow("line lost before the write-back")
        << int(SimulatedModbusSlave::TakeThenHangUp) << 1 << quint16(1) << 2 << notRestored + lost;
    // The write-back reaches the slave as the third request but is not carried out. In the row
    // above the line is gone after the second, so the slave never sees a third.
    QTest::newRow("line lost as it goes out")
        << int(SimulatedModbusSlave::HangUp) << 2 << quint16(1) << 3 << notRestored + lost;
}

// The window is closed while "write 1" of a 06 test waits for a half-duplex
// device (300 ms to turn round): the window stays, its thread free, until
// the value has gone back once the line fell silent, then closes; a
// write-back left unconfirmed, a line that went away included, is said on
// standard error.
void TestVurWindow::closesAfterWriteBack()
{
    QFETCH(int, fault);
    QFETCH(int, after);
    QFETCH(quint16, left);
    QFETCH(int, requests);
    QFETCH(QString, said);
    TestPlan plan;
    plan.requestCount = 500;
    plan.regs06 << 32;
    writePlan("write", plan);
    DebugCapture quiet;
    // A picture of the window that stays: only in a first try, since taking
    // it holds the window's thread too.
    bool pictured = fault != SimulatedModbusSlave::NoFault;
    // Each try has its own slave and window, so register 32 starts at 9 again and the requests are
    // counted from zero. What is measured is how long the window's thread was held at a stretch.
    const qint64 stall = bestOf(3, 99, [&](qint64 &figure) {
        SimulatedModbusSlave slave(1);
        slave.setHoldingRegister(32, 9);
        slave.setTurnRoundMs(300);
        QVERIFY(slave.start());
        slave.setFault(fault, 1, after);
        qputenv("TERVANE_COM_PORTS", slave.portPath().toLocal8Bit());
        vur_MainWindow window;
        window.show();
        window.openFile("write");
        QTest::mouseClick(child<QPushButton>(&window, "BeginTest"), Qt::LeftButton);
        // The second request is "write 1". From here until the write-back the device holds a value
        // that is not its own, and that is when the window is closed.
        QVERIFY(slave.waitForRequests(2, 5000));
        // The run's end reaches the window only through its events, so
        // even a line already gone is seen by a closing window.
        StallMeter meter;
        // Begins before close(), so that a message written at any point of closing is caught.
        StdCapture err;
        window.close();
        // Asked straight after close(), before events run again: a window still visible has put
        // its closing off.
        const bool stayed = window.isVisible();
        if (!pictured)
            pictured = !saveScreenshot(&window, "vur_mainwindow_stopping").isEmpty();
        // The wait runs the event loop, through which the end of the run arrives and lets the
        // window close.
        const bool closed = QTest::qWaitFor([&] { return !window.isVisible(); }, 10000);
        err.finish();
        QVERIFY(stayed && closed);
        // Taken before the comparisons, so their time does not enter the figure.
        figure = meter.longestMs();
        QCOMPARE(slave.holdingRegister(32), left);
        QCOMPARE(slave.requests().size(), requests);
        // replace() changes the text in place, so a copy is used: a further try has a new slave,
        // whose port may differ, and needs PORT still there.
        QCOMPARE(QString::fromLocal8Bit(err.err()), QString(said).replace("PORT", slave.portPath()));
        QVERIFY(QFile::exists("settings.ini"));
    });
    // The limit lies well below the 300 ms the device takes to turn round, so a window that waited
    // for it in its own thread could not pass.
    QVERIFY2(stall >= 0 && stall < 100, qPrintable(QString::number(stall)));
}

void TestVurWindow::reportsUnconfirmedWriteBack_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("after");
    // The pane and the box are separate columns because they differ when the line is lost: the
    // pane first says that the run was broken off, the box speaks only of the value not restored.
    QTest::addColumn<QString>("pane");
    QTest::addColumn<QString>("box");
    const QString notRestored = QString::fromUtf8(
        "Ошибка 06, адрес 32: прежнее значение 9 не восстановлено: ");
    // PORT stands for the slave's port.
    const QString gone = QString::fromUtf8("Тест прерван: связь с портом PORT потеряна\n");
    const QString lost = notRestored + QString::fromUtf8("связь с портом PORT потеряна");
    // An unanswered request does not break the run off, so here the pane has no line about a lost
    // connection.
    QTest::newRow("write-back unanswered")
        << int(SimulatedModbusSlave::Silence) << 2 << notRestored + "Connection timed out"
        << notRestored + "Connection timed out";
    QTest::newRow("line lost before the write-back")
        << int(SimulatedModbusSlave::TakeThenHangUp) << 1 << gone + lost << lost;
    QTest::newRow("line lost as it goes out")
        << int(SimulatedModbusSlave::HangUp) << 2 << gone + lost << lost;
}

// A write-back the device did not confirm, in a run that ends by itself,
// is said in a box as well as in the pane, also when the line went away.
void TestVurWindow::reportsUnconfirmedWriteBack()
{
    QFETCH(int, fault);
    QFETCH(int, after);
    QFETCH(QString, pane);
    QFETCH(QString, box);
    SimulatedModbusSlave slave(1);
    slave.setHoldingRegister(32, 9);
    QVERIFY(slave.start());
    slave.setFault(fault, 1, after);
    qputenv("TERVANE_COM_PORTS", slave.portPath().toLocal8Bit());
    TestPlan plan;
    // A single round, so the run comes to its end without being closed or stopped.
    plan.requestCount = 1;
    plan.regs06 << 32;
    writePlan("write", plan);
    vur_MainWindow window;
    window.show();
    window.openFile("write");
    DebugCapture quiet;
    DialogAnswerer answerer;
    auto begin = child<QPushButton>(&window, "BeginTest");
    QTest::mouseClick(begin, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(begin->isEnabled(), 10000);
    // The path is known only once the slave runs. QFETCH made local copies, so the table keeps its
    // PORT.
    pane.replace("PORT", slave.portPath());
    box.replace("PORT", slave.portPath());
    QCOMPARE(child<QPlainTextEdit>(&window, "plainTextEdit")->toPlainText(), pane);
    // The box may come after the button is enabled, hence the wait. Comparing the whole list also
    // rules out a second box.
    QTRY_COMPARE(answerer.seen,
                 QStringList(QString::fromUtf8("box: ZODE: Устройство может хранить значения "
                                               "теста:\n") +
                             box));
    // The same in all three rows: "write 1" was carried out and the write-back was not, which is
    // just what the box warns of.
    QCOMPARE(slave.holdingRegister(32), quint16(1));
    if (fault == SimulatedModbusSlave::Silence)
        saveScreenshot(&window, "vur_mainwindow_not_restored");
}

// Nothing that changes the plan or the line can be used while a run goes
// on, a file dialog opened before it included; all of it comes back after.
void TestVurWindow::holdsPlanAndLineDuringRun()
{
    SimulatedModbusSlave slave(1);
    QVERIFY(slave.start());
    // Eight answers, each held back 200 ms, keep the run going for over a second and a half, long
    // enough to look at the locked window.
    slave.setLateMs(200);
    slave.setFault(SimulatedModbusSlave::LateAnswer);
    qputenv("TERVANE_COM_PORTS", slave.portPath().toLocal8Bit());
    TestPlan plan;
    plan.requestCount = 8;
    plan.ranges03 << RegRange{0, 9};
    writePlan("slow", plan);
    // Differs from the running plan in count, function and range, so a load that slipped through
    // would show in both widgets checked below.
    TestPlan other;
    other.requestCount = 3;
    other.ranges04 << RegRange{1, 2};
    writePlan("other", other);
    vur_MainWindow window;
    window.show();
    window.openFile("slow");
    // The dialog is opened and filled in before the run, as locking the openPlan button alone
    // would not reach it.
    QTest::mouseClick(child<QPushButton>(&window, "openPlan"), Qt::LeftButton);
    auto ask = window.findChild<OpenFileDialog *>();
    QVERIFY(ask && ask->isVisible());
    child<QLineEdit>(ask, "fileNameEdit")->setText(QDir::currentPath() + "/other");
    DebugCapture quiet;
    QTest::mouseClick(child<QPushButton>(&window, "BeginTest"), Qt::LeftButton);
    // The same list serves for the check during the run and the one after it, so whatever is
    // locked must also be released.
    const char *names[] = {"deviceID", "Port",   "BaudRate", "Parity",   "DataBits",
                           "StopBits", "reqNum", "openPlan", "BeginTest"};
    for (const char *name : names)
        QVERIFY2(!child<QWidget>(&window, name)->isEnabled(), name);
    QVERIFY(!ask->isEnabled());
    // The button is found by its text, among the dialog's own children.
    QPushButton *open = nullptr;
    for (QPushButton *b : ask->findChildren<QPushButton *>())
        if (b->text() == QString::fromUtf8("Открыть"))
            open = b;
    QVERIFY(open);
    // The click falls on a disabled dialog and must do nothing. The wait for the second request
    // then gives a load time to appear before the plan view is checked.
    QTest::mouseClick(open, Qt::LeftButton);
    QVERIFY(slave.waitForRequests(2, 5000));
    saveScreenshot(&window, "vur_mainwindow_running");
    QCOMPARE(child<QPlainTextEdit>(&window, "currPlanView")->toPlainText(), QString("03 | 0-9 "));
    QTRY_VERIFY_WITH_TIMEOUT(child<QWidget>(&window, "BeginTest")->isEnabled(), 20000);
    for (const char *name : names)
        QVERIFY2(child<QWidget>(&window, name)->isEnabled(), name);
    QVERIFY(ask->isEnabled());
    // Eight rounds of one range: the run kept its plan to the end, where the other plan would have
    // asked for three.
    QCOMPARE(slave.requests().size(), 8);
    QCOMPARE(child<QSpinBox>(&window, "reqNum")->value(), 8);
}

void TestVurWindow::entryShowsWindowUntilClosed()
{
    bool shown = false;
    // vur_main() returns only after its window has closed, so the closing is arranged beforehand
    // and happens in the event loop that call runs.
    QTimer::singleShot(0, [&shown] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto window = qobject_cast<vur_MainWindow *>(w)) {
                // The state is noted before closing, since the window is gone by the time the test
                // can check it. Having no parent means that it stands on its own.
                shown = window->isVisible() && !window->parent();
                window->close();
            }
        }
    });
    // A writable array and a closing null pointer, the form in which main() receives its
    // arguments.
    char name[] = "vur";
    char *argv[] = {name, nullptr};
    QCOMPARE(vur_main(1, argv), 0);
    QVERIFY(shown);
}

// Creates the QApplication that the widgets need, so unlike the plan tests these need a display.
QTEST_MAIN(TestVurWindow)
#include "tst_vurwindow.moc"
