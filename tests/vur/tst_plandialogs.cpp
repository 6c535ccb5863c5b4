/*
 * Drives the plan dialog and the two file-name dialogs through their widgets, found by object name
 * or button text, and checks the signals, the texts shown and the bytes on disk. Each test builds
 * its own dialog, so no plan carries over from one to the next. Entries go in through addEntry(),
 * which picks the function, fills both registers and clicks the button; the plan, its view or the
 * boxes a DialogAnswerer saw are then compared. Saves go through the file-name dialog or straight
 * to saveFile(), with a DebugCapture set up beforehand where the debug line matters.
 */
#include "tests/support/dialoganswerer.h"
#include "tests/support/fulldisk.h"
#include "tests/support/screenshot.h"
#include "tests/support/testfiles.h"
#include "tests/support/widgetlookup.h"
#include "tests/vur/benchtestsupport.h"
#include "vur/createplandialog.h"
#include "vur/openfiledialog.h"
#include "vur/savefiledialog.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

// The plan dialog and the two file-name dialogs, offscreen: what the fields
// do, which entries are taken, and the file a save writes.
class TestPlanDialogs : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls a slot ending in _data first, then the slot without that ending once for each
    // row it made.
    void fileNameDialogs_data();
    void fileNameDialogs();
    void planDialogForm();
    void registerFields();
    void addsEntries();
    void refusesEntries_data();
    void refusesEntries();
    void savesThroughFileNameDialog();
    void savesTwiceAlike();
    void reportsFailedSave_data();
    void reportsFailedSave();
};

namespace {

// Looks through all descendants, nested dialogs included, for the exact text, and returns null
// when none has it. The parent given must therefore be the dialog meant, not one that holds
// several with the same button.
QPushButton *buttonWithText(QWidget *parent, const QString &text)
{
    for (QPushButton *b : parent->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Chooses a function as the user does, so that the activation signal goes out.
void chooseFunction(CreatePlanDialog &dialog, const QString &text)
{
    auto box = child<QComboBox>(&dialog, "setFunc");
    box->setCurrentText(text);
    // setCurrentText() does not emit textActivated(), which Qt keeps for a choice the user makes,
    // so the signal is sent by hand.
    emit box->textActivated(text);
}

// The order matters: the function decides whether the second field follows the first, and the
// first sets the minimum of the second. After an entry 0x304 to 0x305 that minimum is 772; for 0
// to 9 the first field must go to 0 before the second can take 9. With "06" `last` has no effect
// on the entry.
void addEntry(CreatePlanDialog &dialog, const QString &function, int first, int last = 0)
{
    chooseFunction(dialog, function);
    child<QSpinBox>(&dialog, "setReg")->setValue(first);
    child<QSpinBox>(&dialog, "setReg_2")->setValue(last);
    QTest::mouseClick(child<QPushButton>(&dialog, "addReg"), Qt::LeftButton);
}

} // namespace

void TestPlanDialogs::fileNameDialogs_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("accept");
    QTest::newRow("save") << true << QString::fromUtf8("Сохранить план")
                          << QString::fromUtf8("Сохранить");
    QTest::newRow("open") << false << QString::fromUtf8("Загрузить план")
                          << QString::fromUtf8("Открыть");
}

void TestPlanDialogs::fileNameDialogs()
{
    QFETCH(bool, save);
    QFETCH(QString, title);
    QFETCH(QString, accept);
    QWidget parent;
    // The cast gives both branches a common type; pointers to two sibling classes would not
    // convert to each other.
    QDialog *dialog = save ? static_cast<QDialog *>(new SaveFileDialog(&parent))
                           : new OpenFileDialog(&parent);
    // The two signals have different names and classes, so the string form lets one spy serve both
    // rows.
    QSignalSpy spy(dialog, save ? SIGNAL(saveFile(QString)) : SIGNAL(openFile(QString)));
    dialog->show();
    QCOMPARE(dialog->windowTitle(), title);
    QCOMPARE(dialog->size(), QSize(220, 90));
    QVERIFY(dialog->findChild<QLabel *>()->text() == QString::fromUtf8("Полное имя файла"));
    auto edit = child<QLineEdit>(dialog, "fileNameEdit");
    QCOMPARE(edit->text(), QDir::homePath() + "/");
    QCOMPARE(edit->width(), 200);
    saveScreenshot(dialog, save ? "savefiledialog" : "openfiledialog");

    // Cancelling hides the dialog and hands nothing on.
    QTest::mouseClick(buttonWithText(dialog, QString::fromUtf8("Отмена")), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(spy.count(), 0);

    dialog->show();
    edit->setText("/tmp/plans/first");
    QTest::mouseClick(buttonWithText(dialog, accept), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toString(), QString("/tmp/plans/first"));
    QVERIFY(!dialog->isVisible());
    // Accepting only hides the dialog: it is still a child of `parent`, which deletes it at the
    // end of the test.
    QCOMPARE(dialog->parent(), &parent);
}

void TestPlanDialogs::planDialogForm()
{
    CreatePlanDialog dialog(nullptr);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QString::fromUtf8("Создание плана"));
    QCOMPARE(dialog.size(), QSize(300, 300));
    QCOMPARE(comboItems(child<QComboBox>(&dialog, "setFunc")),
             QStringList({"03", "04", "06", "16"}));
    for (const char *name : {"setReg", "setReg_2"}) {
        auto box = child<QSpinBox>(&dialog, name);
        QCOMPARE(box->minimum(), 0);
        QCOMPARE(box->maximum(), 4000);
        QVERIFY(box->isEnabled());
    }
    auto count = child<QSpinBox>(&dialog, "planReqNum");
    QCOMPARE(count->minimum(), 1);
    QCOMPARE(count->maximum(), 400);
    QCOMPARE(count->value(), 1);
    // The text before any change has four digits; once a value is set the label shows hex without
    // padding, such as 0x3e8 for 1000.
    QCOMPARE(child<QLabel>(&dialog, "regHex")->text(), QString("0x0000"));
    QCOMPARE(child<QPushButton>(&dialog, "addReg")->text(), QString::fromUtf8("Добавить"));
    QCOMPARE(child<QPushButton>(&dialog, "savePlan")->text(), QString::fromUtf8("Сохранить план"));
    QVERIFY(child<QPlainTextEdit>(&dialog, "planView")->isReadOnly());
    // Entries change the fields, so they are added only after the starting values have been
    // checked, to give the screenshot some content.
    addEntry(dialog, "03", 100, 200);
    addEntry(dialog, "06", 32);
    saveScreenshot(&dialog, "createplandialog");
}

void TestPlanDialogs::registerFields()
{
    CreatePlanDialog dialog(nullptr);
    auto first = child<QSpinBox>(&dialog, "setReg");
    auto second = child<QSpinBox>(&dialog, "setReg_2");
    first->setValue(1000);
    QCOMPARE(child<QLabel>(&dialog, "regHex")->text(), QString("0x3e8"));
    // The second register is raised to the first, and shows it.
    QCOMPARE(second->minimum(), 1000);
    QCOMPARE(second->value(), 1000);
    QCOMPARE(child<QLabel>(&dialog, "reg2Hex")->text(), QString("0x3e8"));
    second->setValue(4000);
    QCOMPARE(child<QLabel>(&dialog, "reg2Hex")->text(), QString("0xfa0"));

    chooseFunction(dialog, "06");
    QVERIFY(!second->isEnabled());
    first->setValue(5);
    // While "06" is chosen the second field does not follow the first: its minimum stays 1000
    // although the first is now 5. Choosing "03" again brings it up to date.
    QCOMPARE(second->minimum(), 1000);
    chooseFunction(dialog, "03");
    QVERIFY(second->isEnabled());
    QCOMPARE(second->minimum(), 5);
}

void TestPlanDialogs::addsEntries()
{
    CreatePlanDialog dialog(nullptr);
    addEntry(dialog, "16", 0x304, 0x305);
    addEntry(dialog, "03", 0, 9);
    // A single register: what stands in the disabled second field is ignored.
    addEntry(dialog, "06", 32, 40);
    addEntry(dialog, "03", 100, 200);
    addEntry(dialog, "04", 10, 10);
    // Only 32 is kept; the 40 put in the second field leaves no trace.
    QCOMPARE(dialog.plan().regs06, QList<int>{32});
    // The view groups entries by function in rising order, not in the order they were added, and
    // shows registers in hex without a prefix: 100-200 appears as 64-c8, and register 32 as 20.
    QCOMPARE(child<QPlainTextEdit>(&dialog, "planView")->toPlainText(),
             QString("03 | 0-9 64-c8 \n04 | a-a \n06 | 20 \n16 | 304-305 "));
}

void TestPlanDialogs::refusesEntries_data()
{
    QTest::addColumn<QString>("function");
    // Entries start at register 0, so a range holds last + 1 registers: 125 makes 126, one more
    // than a read allows, and 122 makes 123, just within the limit for "16".
    QTest::addColumn<int>("last");
    QTest::addColumn<QString>("message");
    QTest::newRow("126 registers read with 03")
        << "03" << 125 << QString::fromUtf8("126 регистров, в одном запросе не больше 125");
    QTest::newRow("124 registers written with 16")
        << "16" << 123 << QString::fromUtf8("124 регистров, в одном запросе не больше 123");
    QTest::newRow("123 registers written with 16") << "16" << 122 << QString();
}

void TestPlanDialogs::refusesEntries()
{
    QFETCH(QString, function);
    QFETCH(int, last);
    QFETCH(QString, message);
    CreatePlanDialog dialog(nullptr);
    // Set up before the entry is added, so that it is there when a refusal brings up its box.
    DialogAnswerer answerer;
    addEntry(dialog, function, 0, last);
    // toInt() reads base 10, so "03" gives 3 and "16" gives 16, the numbers ranges() is asked for.
    const int entries = dialog.plan().ranges(function.toInt())->count();
    // The row at the limit expects no message: the entry is taken and no box appears.
    if (message.isEmpty()) {
        QCOMPARE(answerer.seen, QStringList());
        QCOMPARE(entries, 1);
        return;
    }
    QCOMPARE(answerer.seen.size(), 1);
    QVERIFY2(answerer.seen.first().contains(message), qPrintable(answerer.seen.first()));
    QCOMPARE(entries, 0);
    QVERIFY(child<QPlainTextEdit>(&dialog, "planView")->toPlainText().isEmpty());
}

void TestPlanDialogs::savesThroughFileNameDialog()
{
    CreatePlanDialog dialog(nullptr);
    child<QSpinBox>(&dialog, "planReqNum")->setValue(5);
    addEntry(dialog, "06", 32);
    addEntry(dialog, "03", 0, 9);
    DebugCapture debug;
    // Every click asks again in a dialog of its own.
    QTest::mouseClick(child<QPushButton>(&dialog, "savePlan"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(&dialog, "savePlan"), Qt::LeftButton);
    // Both dialogs are children of the plan dialog, listed in the order they were made, so last()
    // is the one from the second click.
    const QList<SaveFileDialog *> asks = dialog.findChildren<SaveFileDialog *>();
    QCOMPARE(asks.size(), 2);
    QVERIFY(asks.last()->isVisible());
    // A name typed with its extension gets it twice.
    child<QLineEdit>(asks.last(), "fileNameEdit")->setText(QDir::currentPath() + "/example.tpl");
    // The search starts at that one dialog, because the plan dialog holds two buttons with this
    // text.
    QTest::mouseClick(buttonWithText(asks.last(), QString::fromUtf8("Сохранить")), Qt::LeftButton);
    QVERIFY(!QFile::exists("example.tpl"));
    // The file is a row of big-endian 32-bit numbers: the request count 5, the number of functions
    // 2, their codes 3 and 6, then for each function its number of entries and the entries, here 1
    // with 0 and 9, and 1 with 0x20 (32). Function 03 comes first although 06 was added before it.
    QCOMPARE(readFile("example.tpl.tpl").toHex(),
             QByteArray("000000050000000200000003000000060000000100000000000000090000000100000020"));
    // One line for one save: the first file-name dialog was never accepted.
    QCOMPARE(debug.lines(), QStringList{"savedcpd"});
}

void TestPlanDialogs::savesTwiceAlike()
{
    CreatePlanDialog dialog(nullptr);
    // A file left by an earlier run could otherwise pass for the one saved here.
    QFile::remove("empty.tpl");
    dialog.saveFile("empty");
    // An empty plan is just the request count, 1 by default, and zero functions.
    QCOMPARE(readFile("empty.tpl").toHex(), QByteArray("0000000100000000"));
    addEntry(dialog, "04", 1, 3);
    dialog.saveFile("first");
    dialog.saveFile("second");
    // Six numbers of four bytes: count 1, one function, code 4, one range, 1 and 3. The second
    // save must give the same bytes, so saving may not alter the plan.
    QCOMPARE(readFile("first.tpl").size(), 24);
    QCOMPARE(readFile("second.tpl"), readFile("first.tpl"));
}

void TestPlanDialogs::reportsFailedSave_data()
{
    QTest::addColumn<bool>("fullDisk"); // else a folder that does not exist
    QTest::addColumn<QString>("reason");
    QTest::newRow("no such folder") << false << "";
    QTest::newRow("a full disk") << true << "No space left on device";
}

// A plan that could not be saved is said so; "savedcpd" is not written and
// an earlier plan of that name stays as it was.
void TestPlanDialogs::reportsFailedSave()
{
    QFETCH(bool, fullDisk);
    QFETCH(QString, reason);
    FullDisk disk;
    QString why;
    if (fullDisk && !disk.mounted(&why))
        QSKIP(qPrintable(why));
    const QString name = fullDisk ? disk.filePath("plan") : QString("no-such-folder/plan");
    // These are the bytes of an empty plan, unlike those of the plan saved below, so an overwrite
    // would show.
    const QByteArray earlier = QByteArray::fromHex("0000000100000000");
    // The earlier plan is written while there is still room; only then is the disk filled.
    if (fullDisk)
        QVERIFY(writeFile(name + ".tpl", earlier) && disk.fill());
    CreatePlanDialog dialog(nullptr);
    addEntry(dialog, "03", 0, 9);
    DebugCapture debug;
    DialogAnswerer answerer;
    dialog.saveFile(name);
    QCOMPARE(answerer.seen.size(), 1);
    // The box names the file with the .tpl that saveFile() adds, while `name` is without it.
    QVERIFY2(answerer.seen.first().startsWith(QString::fromUtf8(
                 "box: Создание плана: План %1.tpl не сохранён: ").arg(name)),
             qPrintable(answerer.seen.first()));
    QVERIFY2(answerer.seen.first().endsWith(reason), qPrintable(answerer.seen.first()));
    QCOMPARE(debug.lines(), QStringList());
    if (fullDisk)
        QCOMPARE(readFile(name + ".tpl"), earlier);
}

// Widgets need the QApplication that QTEST_MAIN creates. The .moc file is included because the
// Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestPlanDialogs)
#include "tst_plandialogs.moc"
