/*
 * Drives the converter window and its panel as a user would, then checks widgets, log text, output
 * files and the history database. The period tests build the panel alone and give it a fixed
 * clock; the others build the whole window and work on temporary folders. Conversions run in a
 * worker thread, so tests that let one finish wait for the start button to become enabled before
 * they read results. The closing test instead holds the worker inside a chosen stage and deletes
 * the window, then examines what was left on disk.
 */
#include "converter/converter.h"
#include "converter/text_converter_thread.h"
#include "converter/text_converter_widget.h"
#include "exportfixture.h"
#include "tests/support/widgetlookup.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeView>
#include <QtTest>

// The converter window offscreen: its form, the period table against an
// injected clock, a conversion started from it, and closing it mid-run.
class TestConverterWindow : public QObject
{
    Q_OBJECT
public slots:
    // Receives the file URLs that would otherwise open in the desktop's file manager. It has to be
    // a slot, since QDesktopServices finds it by name, and a public one, since QtTest would run a
    // private slot as a test.
    void openUrl(const QUrl &url) { m_opened << url; }

private slots:
    void startState();
    void brokenTexts_data();
    void brokenTexts();
    void periods_data();
    void periods();
    void customPeriodEnablesEdits();
    void startDisabledWhileRunning();
    void startAsOpenedWritesNothing();
    void closeDuringRun_data();
    void closeDuringRun();
    void spaceOpensFolder();
    void convertsFolderKeyboardMovedTo();

private:
    QList<QUrl> m_opened;
};

namespace {

// The time of day is deliberately not midnight: a period start that kept the clock's time instead
// of beginning at 00:00 would fail the comparison.
const QDateTime injectedNow(QDate(2026, 12, 17), QTime(14, 30, 15));

// Selects a period and calls the panel's slot directly. A change by setCurrentIndex() does not
// emit activated() as a user's choice does, and choosing the item that is already current emits no
// index change at all.
void choosePeriod(text_converter_widget *panel, int item)
{
    child<QComboBox>(panel, "time_period_combobox")->setCurrentIndex(item);
    panel->time_period_selectedSLOT(item);
}

// Runs a statement on the folder's history.sqlite and returns the first column of the first row as
// a number, with its text in *text if asked for. The result is -1 when the database does not open,
// the statement fails or there is no row, so a missing table is not mistaken for an empty one.
int countRows(const QString &folder, const QString &statement, QString *text = nullptr)
{
    int value = -1;
    {
        // The connection has its own name to stay apart from the default one. The block ends the
        // life of db and of the query before removeDatabase(), which warns and breaks the
        // connection if either is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "check");
        db.setDatabaseName(folder + "/history.sqlite");
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(statement) && query.next()) {
                value = query.value(0).toInt();
                if (text)
                    *text = query.value(0).toString();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("check");
    return value;
}

} // namespace

void TestConverterWindow::startState()
{
    converter window;
    QCOMPARE(window.objectName(), QString("converterClass"));
    QCOMPARE(window.windowTitle(), QString("Merkon-Data-converter v.0.95"));
    QCOMPARE(window.size(), QSize(653, 546));
    // The label and the panel must agree from the start: both show the home folder before anything
    // is chosen in the tree.
    QCOMPARE(child<QLabel>(&window, "folder_name")->text(), QDir::homePath());
    text_converter_widget *panel = window.panel();
    QCOMPARE(panel->objectName(), QString("to_text_widget"));
    QCOMPARE(panel->selectedFolder(), QDir::homePath());
    QCOMPARE(child<QComboBox>(panel, "time_period_combobox")->currentText(),
             QString("последние 10 дней"));
    QVERIFY(!child<QDateTimeEdit>(panel, "startTimeEdit")->isEnabled());
    QVERIFY(!child<QDateTimeEdit>(panel, "stopTimeEdit")->isEnabled());
    QVERIFY(child<QCheckBox>(panel, "stop_unbounded")->isChecked());
    QVERIFY(child<QRadioButton>(panel, "to_excel_text")->isChecked());
    QVERIFY(child<QRadioButton>(panel, "to_sva")->isEnabled());
    QVERIFY(!child<QRadioButton>(panel, "to_sva")->isChecked());
    QCOMPARE(child<QRadioButton>(panel, "to_sva")->toolTip(),
             QString("Конвертировать для просмотра графиков \nв программе коммуникации "
                     "Sorvat-pc v.9.25"));
    QCOMPARE(child<QComboBox>(panel, "separator_box")->currentIndex(), 1);
    QCOMPARE(child<QPushButton>(panel, "button_start")->text(), QString("Старт"));
    // The name is passed as the failure message, so a missing widget is named in the test's
    // output.
    for (const char *name : {"dirView", "to_human_text", "readInterval", "check_update_database",
                             "progress_bar", "progress"})
        QVERIFY2(window.findChild<QWidget *>(name), name);
}

// The panel's texts that run over two lines: the second line starts at the
// margin.
void TestConverterWindow::brokenTexts_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("text");
    QTest::newRow("interval label") << "label_2"
                                    << "text"
                                    << "Читать данные \nс интервалом:  ";
    QTest::newRow("interval tip")
        << "readInterval"
        << "toolTip"
        << "Значение 00:00:00 отключает прореживание данных.\nПрореживание работает только для "
           "преобразования в текст";
    QTest::newRow("period tip")
        << "time_period_combobox"
        << "toolTip"
        << "Интервал времени для обработки. \nДля  работы необходимо чтобы системное время ПК "
           "было установлено верно";
    QTest::newRow("spreadsheet tip")
        << "to_excel_text"
        << "toolTip"
        << "Создать текстовый файл, для открытия с помощью MsExcel. \nВ случае некорректного "
           "отображения информации в Excel, необходимо убедиться, \nчто в настройках Excel "
           "установлен разделитель целой и дробной части - символ точка";
    QTest::newRow("rebuild tip")
        << "check_update_database"
        << "toolTip"
        << "Установть для удаления старой базы даных, \nв случае возникновения ошибок закрыть "
           "программу \nи удалить файл history.sqlite из папки с историей";
    QTest::newRow("start tip") << "button_start"
                               << "toolTip"
                               << "Запуск конвертора. Преждевременная остановка \nконвертора "
                                  "возможна только закрытием программы";
}

void TestConverterWindow::brokenTexts()
{
    QFETCH(QString, object);
    QFETCH(QString, property);
    QFETCH(QString, text);
    text_converter_widget panel;
    // The temporary byte array lives until the end of the full statement, so the pointer is valid
    // during the lookup but must not be kept.
    const QWidget *widget = child<QWidget>(&panel, object.toLatin1().constData());
    QVERIFY(widget);
    // Reading by property name lets one test cover both label texts and tool tips.
    QCOMPARE(widget->property(property.toLatin1().constData()).toString(), text);
}

// Items are positions in the period box. A period of n days includes today: with the clock at 17
// December, 3 days start on the 15th (17 - 2), and 20 days go back 19 days, across the month's
// end, to 28 November.
void TestConverterWindow::periods_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("stop"); // invalid: no upper bound
    const QDateTime none;
    auto day = [](int d, int m = 12) { return QDateTime(QDate(2026, m, d), QTime(0, 0)); };
    QTest::newRow("today") << 0 << day(17) << none;
    // Yesterday is the one period here with an upper bound, and it runs to the last millisecond of
    // the day. The others leave the end open.
    QTest::newRow("yesterday") << 1 << day(16)
                               << QDateTime(QDate(2026, 12, 16), QTime(23, 59, 59, 999));
    QTest::newRow("2 days") << 2 << day(16) << none;
    QTest::newRow("3 days") << 3 << day(15) << none;
    QTest::newRow("5 days") << 4 << day(13) << none;
    QTest::newRow("7 days") << 5 << day(11) << none;
    QTest::newRow("10 days") << 6 << day(8) << none;
    QTest::newRow("15 days") << 7 << day(3) << none;
    QTest::newRow("20 days") << 8 << day(28, 11) << none;
    QTest::newRow("30 days") << 9 << day(18, 11) << none;
    QTest::newRow("all the time") << 10 << QDateTime(QDate(2000, 1, 1), QTime(0, 0)) << none;
}

void TestConverterWindow::periods()
{
    QFETCH(int, item);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, stop);
    text_converter_widget panel;
    // The clock must be in place before the period is chosen, because the expected dates are
    // counted from it.
    panel.setClock([] { return injectedNow; });
    choosePeriod(&panel, item);
    auto *startEdit = child<QDateTimeEdit>(&panel, "startTimeEdit");
    auto *stopEdit = child<QDateTimeEdit>(&panel, "stopTimeEdit");
    auto *unbounded = child<QCheckBox>(&panel, "stop_unbounded");
    QCOMPARE(startEdit->dateTime(), start);
    // An invalid stop in the table means that the unbounded box must be ticked; the stop edit's
    // own value is then not checked.
    QCOMPARE(unbounded->isChecked(), !stop.isValid());
    if (stop.isValid())
        QCOMPARE(stopEdit->dateTime(), stop);
    // For a fixed period the fields just display the range; the user cannot change them.
    QVERIFY(!startEdit->isEnabled());
    QVERIFY(!stopEdit->isEnabled());
    QVERIFY(!unbounded->isEnabled());
}

void TestConverterWindow::customPeriodEnablesEdits()
{
    text_converter_widget panel;
    panel.setClock([] { return injectedNow; });
    auto *startEdit = child<QDateTimeEdit>(&panel, "startTimeEdit");
    auto *stopEdit = child<QDateTimeEdit>(&panel, "stopTimeEdit");
    auto *unbounded = child<QCheckBox>(&panel, "stop_unbounded");
    // The 3-day period is chosen first to give the start edit a known value, 15 December, which
    // the custom period must then leave alone.
    choosePeriod(&panel, 3);
    choosePeriod(&panel, 11);
    // The start stays where the last period put it; the stop is now, which
    // the edit holds although it lies after 2025.
    QCOMPARE(startEdit->dateTime(), QDateTime(QDate(2026, 12, 15), QTime(0, 0)));
    QCOMPARE(stopEdit->dateTime(), injectedNow);
    QVERIFY(startEdit->isEnabled());
    QVERIFY(stopEdit->isEnabled());
    QVERIFY(unbounded->isEnabled());
    QVERIFY(!unbounded->isChecked());
    unbounded->setChecked(true);
    // Ticking the unbounded box disables the stop edit, but a value set by code must still be
    // taken. The far date shows that the edit's range does not cut it off.
    QVERIFY(!stopEdit->isEnabled());
    stopEdit->setDateTime(QDateTime(QDate(2063, 12, 31), QTime(23, 59)));
    QCOMPARE(stopEdit->dateTime(), QDateTime(QDate(2063, 12, 31), QTime(23, 59)));
    // Going back to a fixed period must lock all three fields again, including the box ticked
    // above.
    choosePeriod(&panel, 0);
    QVERIFY(!startEdit->isEnabled());
    QVERIFY(!stopEdit->isEnabled());
    QVERIFY(!unbounded->isEnabled());
}

void TestConverterWindow::startDisabledWhileRunning()
{
    QTemporaryDir dir;
    const QString error =
        generateArchive(dir.path(), {"--files", "2", "--frames", "600", "--start", "1773126000"});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    converter window;
    text_converter_widget *panel = window.panel();
    panel->selectedDir(dir.path());
    // Item 10 starts at 1 January 2000 and has no upper bound, so the result does not depend on
    // the day the test runs, though no clock is injected here.
    choosePeriod(panel, 10);
    auto *button = child<QPushButton>(panel, "button_start");
    QTest::mouseClick(button, Qt::LeftButton);
    // Checked right after the click, before control returns to the event loop: the thread must
    // already exist and the button be locked, so that a second press cannot start another run.
    QVERIFY(panel->conversionThread());
    QVERIFY(!button->isEnabled());
    // The macro keeps processing events while it waits, which the signals from the worker need in
    // order to reach the panel.
    QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 30000);
    QCOMPARE(button->text(), QString("Старт"));
    const QString log = child<QTextEdit>(panel, "progress")->toPlainText();
    QVERIFY2(log.endsWith("Готово"), qPrintable(log));
    // The listing must hold exactly this one file. Its name carries the first and last date of the
    // data and the reading interval, with dots in place of the colons.
    QCOMPARE(QDir(dir.path()).entryList({"История*"}),
             QStringList{"История c 10-03-2026 по 10-03-2026 (чтение через 00.05.00) для xls.txt"});
}

// Start pressed before any folder is chosen runs on the home folder, which
// holds no archive: one line, and nothing written there.
void TestConverterWindow::startAsOpenedWritesNothing()
{
    QTemporaryDir home;
    const QByteArray realHome = qgetenv("HOME");
    // The window takes its folder from the home path while it is being built, so HOME is changed
    // just around the constructor. It is restored at once, and the later run still uses the
    // temporary folder.
    qputenv("HOME", QFile::encodeName(home.path()));
    converter window;
    qputenv("HOME", realHome);
    text_converter_widget *panel = window.panel();
    auto *button = child<QPushButton>(panel, "button_start");
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 30000);
    QCOMPARE(child<QTextEdit>(panel, "progress")->toPlainText(),
             "[!!]В папке " + home.path() + " нет архивных файлов");
    // Hidden entries are listed too, so a leftover database or dot file would also fail the test.
    QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

// With an archive the run has files to import; without one the folder holds a ready database, and
// the run is stopped as it begins to write the text file.
void TestConverterWindow::closeDuringRun_data()
{
    QTest::addColumn<bool>("archive");
    QTest::newRow("in the import") << true;
    QTest::newRow("in the export") << false;
}

void TestConverterWindow::closeDuringRun()
{
    QFETCH(bool, archive);
    QTemporaryDir dir;
    const QString error =
        archive ? generateArchive(dir.path(),
                                  {"--files", "2", "--frames", "600", "--start", "1773126000"})
                : buildFixtureDatabase(dir.filePath("history.sqlite"), "many.sql");
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // An import that is cut off must leave no rows, while an export must leave the 200000 rows of
    // the fixture as they were.
    const int rowsBefore = archive ? 0 : 200000;

    auto *window = new converter;
    window->show();
    text_converter_widget *panel = window->panel();
    panel->selectedDir(dir.path());
    choosePeriod(panel, 10);
    // The worker holds at the start of the stage until the window has asked
    // it to stop, so that the close falls inside that stage.
    auto holdUntilStopped = [] {
        // In the GUI thread the function returns at once. Waiting there would block the very code
        // that closes the window and asks the worker to stop.
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            return;
        QElapsedTimer waited;
        waited.start();
        // The 10-second limit keeps the test from hanging if the request never comes. Once the
        // interruption is requested it stays set, so later signals pass through without a wait.
        while (!QThread::currentThread()->isInterruptionRequested() && waited.elapsed() < 10000)
            QThread::msleep(1);
    };
    // The thread object does not exist until Start is pressed, so the hold is attached when the
    // panel announces it.
    connect(panel, &text_converter_widget::conversionCreated, this,
            [archive, holdUntilStopped](text_converter_thread *thread) {
                if (archive)
                    connect(thread, &text_converter_thread::percent, thread, holdUntilStopped,
                            Qt::DirectConnection);
                else
                    connect(
                        thread, &text_converter_thread::log, thread,
                        [holdUntilStopped](const QString &text) {
                            // Of all log lines, just the one that announces the text file marks
                            // the start of the export.
                            if (text == "Генерация текстового файла")
                                holdUntilStopped();
                        },
                        Qt::DirectConnection);
            });
    child<QPushButton>(panel, "button_start")->click();
    // The guarded pointer turns null when the thread object is destroyed, which is how the test
    // sees, after the window is deleted, that no conversion is left.
    QPointer<text_converter_thread> thread = panel->conversionThread();
    QVERIFY(thread);
    window->close();
    delete window; // stops the conversion and waits for it; Qt aborts on a running thread
    QVERIFY(!thread);

    QString check;
    countRows(dir.path(), "pragma integrity_check", &check);
    QCOMPARE(check, QString("ok"));
    // In the import case a 0 also proves that the table exists, because countRows() would return
    // -1 without it.
    QCOMPARE(countRows(dir.path(), "select count(*) from data"), rowsBefore);
    // No partly written text file may stay behind, whichever stage was cut off.
    QCOMPARE(QDir(dir.path()).entryList({"История*"}), QStringList());
}

void TestConverterWindow::spaceOpensFolder()
{
    QTemporaryDir dir;
    QDesktopServices::setUrlHandler("file", this, "openUrl");
    converter window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *tree = child<QTreeView>(&window, "dirView");
    auto *model = tree->model();
    QModelIndex index;
    // The file system model loads folders in the background, so the lookup is repeated until it
    // succeeds. The assignment inside the macro keeps the index found last.
    QTRY_VERIFY((index = static_cast<QFileSystemModel *>(model)->index(dir.path())).isValid());
    tree->setCurrentIndex(index);
    QCOMPARE(tree->actions().size(), 1);
    QCOMPARE(tree->actions().first()->shortcut(), QKeySequence(Qt::Key_Space));
    // The shortcut is compared separately and the action triggered directly, so the test does not
    // depend on the window having keyboard focus.
    tree->actions().first()->trigger();
    // The handler is removed before the comparison, which leaves the function on a mismatch and
    // would keep the handler registered on this object.
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(dir.path())});
}

// A folder clicked, then the next one reached with the arrow key: Start
// converts the one the tree now shows as current.
void TestConverterWindow::convertsFolderKeyboardMovedTo()
{
    QTemporaryDir dir;
    // The names sort in the order they are created, so row 0 is "first" and row 1 is "second"
    // below.
    for (const char *name : {"first", "second", "third"})
        QVERIFY(QDir(dir.path()).mkdir(name));
    converter window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *tree = child<QTreeView>(&window, "dirView");
    auto *model = static_cast<QFileSystemModel *>(tree->model());
    QModelIndex parent;
    QTRY_VERIFY((parent = model->index(dir.path())).isValid());
    tree->setCurrentIndex(parent);
    tree->expand(parent);
    // Children of an expanded folder arrive later, so the rows must be complete before indexes are
    // taken from them.
    QTRY_COMPARE(model->rowCount(parent), 3);
    const QModelIndex clicked = model->index(0, 0, parent);
    // The click goes to a position in the viewport, so the row has to be scrolled into view for
    // its rectangle to be reachable.
    tree->scrollTo(clicked);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(clicked).center());
    QCOMPARE(tree->currentIndex(), clicked);
    QCOMPARE(window.panel()->selectedFolder(), model->filePath(clicked));

    // The key moves the current item from row 0 to row 1 without a click. The tree, the panel's
    // folder and the label must all follow, since a panel that listened to clicks alone would keep
    // "first".
    QTest::keyClick(tree, Qt::Key_Down);
    const QString moved = model->filePath(model->index(1, 0, parent));
    QCOMPARE(model->filePath(tree->currentIndex()), moved);
    QCOMPARE(window.panel()->selectedFolder(), moved);
    QCOMPARE(child<QLabel>(&window, "folder_name")->text(), moved);
    auto *button = child<QPushButton>(window.panel(), "button_start");
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 30000);
    // The folder is empty, so the run ends with a single line that names it. That line proves
    // which folder the conversion really used.
    QCOMPARE(child<QTextEdit>(window.panel(), "progress")->toPlainText(),
             "[!!]В папке " + moved + " нет архивных файлов");
}

// The application object lives until the process ends, as in the program:
// Qt 5.15's offscreen platform does not free its screen when the object is
// destroyed, and the leak checker would report that.
int main(int argc, char **argv)
{
    static QApplication *app = new QApplication(argc, argv);
    app->setAttribute(Qt::AA_Use96Dpi, true);
    TestConverterWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_converterwindow.moc"
