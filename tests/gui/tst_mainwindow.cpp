/*
 * Runs the main window against a settings directory of its own and checks what it shows, what it
 * saves and which programs it asks for. A settings test first puts files at the paths of the store
 * and the fall-back, then builds a MainWindow, whose constructor reads them, and closes it, which
 * saves; stored() reads back the result. A DialogAnswerer has to exist before a window that may
 * raise a dialog, even in its constructor. As closing leaves a store behind, init() clears both
 * files before each test function and data row. Child programs go to a RecordingLauncher, so none
 * is really started.
 */
#include "gui/addressspinbox.h"
#include "gui/childlauncher.h"
#include "gui/iodeviceform.h"
#include "gui/mainwindow.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/fulldisk.h"
#include "tests/support/guitestmain.h"
#include "tests/support/testfiles.h"
#include "tests/support/widgetlookup.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

// The main window offscreen: its menus and tool bars, the model list, the
// settings it keeps, and the child processes its menus start.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void menuTree_data();
    void menuTree();
    void toolBars();
    void modelList();
    void otherDevice_data();
    void otherDevice();
    void otherDeviceStoredOpensDialogFirst();
    void settings_data();
    void settings();
    void choosingPortClearsMissingPortWord_data();
    void choosingPortClearsMissingPortWord();
    void maximizedKeepsGeometry();
    void fullDiskKeepsEarlierSettings();
    void storeRefused_data();
    void storeRefused();
    void unreadFileNamedWithWhatWasTaken_data();
    void unreadFileNamedWithWhatWasTaken();
    void startupNoteOutlastsOtherMessages();
    void foreignEntriesKept_data();
    void foreignEntriesKept();
    void fallbackKeysStayTheirs();
    void toolBarDrivesFormOneWay();
    void addressBoxSkipsBroadcast_data();
    void addressBoxSkipsBroadcast();
    void launchers_data();
    void launchers();
    void flashScriptIsPrivateCopy();

private:
    // Serves as the user's configuration directory, and also takes the model file otherDevice()
    // writes. It is removed with the test object.
    QTemporaryDir m_dir;
};

namespace {

// Each window gets the address of a copy of this path and writes the chosen model into it, so a
// test reads the choice from its own variable.
const QString startModel = QStringLiteral(":/xml/device_models/valtor_dlv2.xml");

// Records the child processes a window would start.
class RecordingLauncher : public ChildLauncher
{
public:
    // One request to start a program, kept as it was passed in.
    struct Launch
    {
        QStringList arguments;
        bool console;
    };
    // The window owns the launcher, so the log is a list of the test's own that can be read
    // without reaching into the window. With starts false, launch() still records the request but
    // reports failure, as for a program that cannot be started.
    explicit RecordingLauncher(QList<Launch> *log, bool starts = true) : m_log(log), m_starts(starts) {}
    bool launch(const QStringList &arguments, bool console) override
    {
        m_log->append({arguments, console});
        return m_starts;
    }

private:
    QList<Launch> *m_log;
    bool m_starts;
};

// Goes depth first and lists an entry before its submenu, with the prefix growing on the way:
// "Utilites/Configure ZPT" comes before "Utilites/Configure ZPT/run flash Pivlo". Separators are
// left out.
void collectMenu(QMenu *menu, const QString &prefix, QStringList *out)
{
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            continue;
        *out << prefix + a->text();
        if (a->menu())
            collectMenu(a->menu(), prefix + a->text() + QLatin1Char('/'), out);
    }
}

// Every entry of the menu bar as its path of texts.
QStringList menuPaths(QMainWindow &window)
{
    QStringList out;
    for (QAction *a : window.menuBar()->actions()) {
        // An entry without a menu, such as "What's This?", is listed by its text alone.
        out << a->text();
        if (a->menu())
            collectMenu(a->menu(), a->text() + QLatin1Char('/'), &out);
    }
    return out;
}

// What a tool bar shows, left to right: action texts, widget texts or
// class names, "|" for separators.
QStringList toolBarContents(QToolBar *bar)
{
    QStringList out;
    for (QAction *a : bar->actions()) {
        QWidget *w = bar->widgetForAction(a);
        // Asked before the widget's type, because a separator in a tool bar can have a widget of
        // its own.
        if (a->isSeparator())
            out << QStringLiteral("|");
        else if (auto label = qobject_cast<QLabel *>(w))
            out << label->text();
        else if (auto button = qobject_cast<QPushButton *>(w))
            out << button->text();
        else if (qobject_cast<QToolButton *>(w))
            out << a->text();
        else if (w)
            out << QString::fromLatin1(w->metaObject()->className());
        else
            out << a->text();
    }
    return out;
}

// Index 0 is the port list and 1 the speed list, in the order they were added to the bar. An index
// past the end gives null.
QComboBox *toolBarBox(MainWindow &window, int nth)
{
    return window.findChild<QToolBar *>("SecondToolBar")->findChildren<QComboBox *>().value(nth);
}

QString storePath()
{
    // Reads the environment on each call, so the path follows when a test moves the configuration
    // directory.
    return QFile::decodeName(qgetenv("XDG_CONFIG_HOME")) + "/Valtor/Tervane.conf";
}

// The user's file of the organisation, the first of QSettings' fall-backs.
QString fallbackPath()
{
    return QFile::decodeName(qgetenv("XDG_CONFIG_HOME")) + "/Valtor.conf";
}

// A settings file as a test leaves it: "fifo" makes a FIFO, other text is
// the file's, none leaves no file.
bool place(const QString &path, const QString &contents)
{
    // Removed first because mkfifo() fails on a name that exists, and opening a leftover FIFO for
    // writing could block.
    QFile::remove(path);
    if (contents.isEmpty())
        return true;
    // The folder of the store is missing until something has been saved there.
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    if (contents == "fifo")
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    return writeFile(path, contents.toUtf8());
}

void store(const QMap<QString, QVariant> &values)
{
    // An empty map therefore leaves no file at all: QSettings writes nothing when no value was
    // set.
    QFile::remove(storePath());
    // The values reach the disk when this object is destroyed at the end of the function, so a
    // window built afterwards finds them.
    QSettings s(storePath(), QSettings::IniFormat);
    for (auto it = values.begin(); it != values.end(); ++it)
        s.setValue(it.key(), it.value());
}

// Read by QSettings from a copy under a new name: it keeps what it read of
// a file whose size and time (in milliseconds) stay the same.
QMap<QString, QVariant> stored()
{
    static int copies = 0;
    const QString copy = storePath() + QString::number(++copies);
    // Without a store the copy fails and the result is an empty map.
    QFile::copy(storePath(), copy);
    QMap<QString, QVariant> out;
    {
        // Opened by file name, QSettings has no fall-backs, so only keys of the store itself are
        // returned. The inner block ends the object before its file is removed.
        QSettings s(copy, QSettings::IniFormat);
        for (const QString &key : s.allKeys())
            out[key] = s.value(key);
    }
    QFile::remove(copy);
    return out;
}

} // namespace

void TestMainWindow::initTestCase()
{
    // Native dialogs are not Qt widgets; Qt's own can be found and answered from within the test.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QVERIFY(m_dir.isValid());
    // Keeps the store and the fall-back out of the real settings of whoever runs the tests.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path()));
    // Two ports the window offers whatever the machine has.
    qputenv("TERVANE_COM_PORTS", "/dev/tervane-test-a:/dev/tervane-test-b");
}

void TestMainWindow::init()
{
    // Also clears a FIFO or link that a failed row left at the path, since remove() acts on the
    // name and opens nothing.
    store({});
    QFile::remove(fallbackPath());
}

void TestMainWindow::menuTree_data()
{
    QTest::addColumn<bool>("russian");
    QTest::addColumn<QStringList>("tree");
    // "File" and "What's This?" read the same in both rows, as the Russian translation leaves them
    // alone.
    QTest::newRow("English") << false
                             << QStringList{"File",
                                            "File/Exit",
                                            "Utilites",
                                            "Utilites/This Program",
                                            "Utilites/run Merkon Data Converter",
                                            "Utilites/Configure ZPT",
                                            "Utilites/Configure ZPT/run flash Pivlo",
                                            "Utilites/Configure Merkon",
                                            "Utilites/Configure Merkon/VQ580",
                                            "Utilites/Configure Merkon/SiemensTC65T",
                                            "Utilites/Configure Merkon/KM-8AI",
                                            "Utilites/Configure Merkon/KM-16DI",
                                            "Utilites/Configure Merkon/ORX 5100",
                                            "Utilites/Configure Merkon/ORX 5100/Configure ORX5100",
                                            "Utilites/Configure Merkon/ORX 5100/Fan ON",
                                            "Utilites/Configure Merkon/ORX 5100/Fan OFF",
                                            "Utilites/Configure Merkon/ORX 5100/Warmer ON",
                                            "Utilites/Configure Merkon/ORX 5100/Warmer OFF",
                                            "Device",
                                            "Device/Open Device File",
                                            "Help",
                                            "Help/About program",
                                            "What's This?"};
    // Each prefix ends in a slash for the entries under it; chopped(1) drops that slash to give
    // the entry of the menu itself.
    const QString utilities = QString::fromUtf8("Дополнительные возможности/");
    const QString merkon = utilities + QString::fromUtf8("Регулировка Merkon/");
    const QString orx = merkon + QString::fromUtf8("Регулировка ORX5100/");
    QTest::newRow("Russian") << true
                             << QStringList{"File",
                                            "File/" + QString::fromUtf8("Выход"),
                                            utilities.chopped(1),
                                            utilities + QString::fromUtf8("Копия этой программы"),
                                            utilities + QString::fromUtf8("Конвертор архива Merkon"),
                                            utilities + QString::fromUtf8("Регулировка ZPT"),
                                            utilities + QString::fromUtf8("Регулировка ZPT/Программа прошивки ZPT"),
                                            merkon.chopped(1),
                                            merkon + QString::fromUtf8("Регулировка VQ580"),
                                            merkon + QString::fromUtf8("Регулировка SiemensTC65T"),
                                            merkon + QString::fromUtf8("Регулировка KM-8AI"),
                                            merkon + QString::fromUtf8("Регулировка KM-16DI"),
                                            orx.chopped(1),
                                            orx + QString::fromUtf8("Базовая настройка ORX5100"),
                                            orx + QString::fromUtf8("Включить вентилятор"),
                                            orx + QString::fromUtf8("Выключить вентилятор"),
                                            orx + QString::fromUtf8("Включить обогреватель"),
                                            orx + QString::fromUtf8("Выключить обогреватель"),
                                            QString::fromUtf8("Устройство"),
                                            QString::fromUtf8("Устройство/Открыть файл устройства"),
                                            QString::fromUtf8("Помошь"),
                                            QString::fromUtf8("Помошь/О программе"),
                                            "What's This?"};
}

void TestMainWindow::menuTree()
{
    QFETCH(bool, russian);
    QFETCH(QStringList, tree);
    QTranslator translator;
    // Installed before the window is built, so the texts are translated as they are first set. A
    // QTranslator leaves the application when it is destroyed, which ends the translation with the
    // row.
    if (russian) {
        QVERIFY(translator.load(":/locale/Tervane_ru_RU"));
        QCoreApplication::installTranslator(&translator);
    }
    QString model = startModel;
    MainWindow window(nullptr, {}, &model);
    QCOMPARE(menuPaths(window), tree);
    // The title the form gives is replaced by the program's own.
    QCOMPARE(window.windowTitle(), QString::fromUtf8("Программа коммуникации Valtor Tervane 1.00.8153"));
    // The form inside the window follows the language too, while the window's title is the same
    // Russian text in both rows.
    QCOMPARE(window.findChild<IODeviceForm *>("io_dev_form")->findChild<QLabel *>("label")->text(),
             russian ? QString::fromUtf8("Порт связи") : QString("Communication Device"));
}

void TestMainWindow::toolBars()
{
    QString model = startModel;
    MainWindow window(nullptr, {}, &model);
    window.show();
    QCOMPARE(toolBarContents(window.findChild<QToolBar *>("mainToolBar")),
             QStringList({"Device", "QComboBox", QString::fromUtf8("Начать опрос"),
                          QString::fromUtf8("Открыть"), QString::fromUtf8("Редактирование"),
                          QString::fromUtf8("Закрыть")}));
    QCOMPARE(toolBarContents(window.findChild<QToolBar *>("SecondToolBar")),
             QStringList({QString::fromUtf8("Порт "), "QComboBox", "|",
                          QString::fromUtf8("Адрес устройства "), "AddressSpinBox", "|",
                          QString::fromUtf8("Скорость "), "QComboBox"}));
    // At the form's size nothing is pushed out of sight into a tool bar's
    // extension menu.
    window.resize(900, 600);
    // Visibility and the bars' final layout are settled only once the window is really shown.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Actions without a widget are passed over. A widget pushed into the extension menu would
    // count as not visible and name itself in the failure.
    for (QToolBar *bar : window.findChildren<QToolBar *>())
        for (QAction *a : bar->actions())
            if (QWidget *w = bar->widgetForAction(a))
                QVERIFY2(w->isVisible(), qPrintable(bar->objectName() + ": " + w->metaObject()->className()));
    // The tool bar has lists of its own, which must match the form's entry by entry, since choices
    // are passed on by index.
    QCOMPARE(comboItems(toolBarBox(window, 0)), window.deviceForm()->portNames());
    QVERIFY(window.deviceForm()->portNames().contains("/dev/tervane-test-b"));
    QCOMPARE(comboItems(toolBarBox(window, 1)),
             QStringList({"115200", "56000", "38400", "19200", "9600", "2400", "1200"}));
    QCOMPARE(comboItems(window.deviceForm()->speedList()), comboItems(toolBarBox(window, 1)));
    // The device form is driven from the tool bars; its dock stays hidden,
    // and the placeholder tab is gone.
    QVERIFY(!window.findChild<QDockWidget *>("dockWidget")->isVisible());
    auto tabs = window.findChild<QTabWidget *>("tabWidget");
    QCOMPARE(tabs->count(), 0);
    QVERIFY(tabs->isMovable());
    QVERIFY(tabs->tabsClosable());
    // The box exists from the start as a hidden child. The action only shows it and returns, so
    // the checks after trigger() run while it is open.
    auto about = window.findChild<QMessageBox *>();
    QVERIFY(about);
    QVERIFY(!about->isVisible());
    window.findChild<QAction *>("actionAbout_program")->trigger();
    QVERIFY(about->isVisible());
    QCOMPARE(about->windowTitle(), QString::fromUtf8("О программе"));
    QCOMPARE(about->text(), QString::fromUtf8("Программа коммуникации\nValtor Tervane 1.00.8153"));
}

void TestMainWindow::modelList()
{
    QString model = startModel;
    MainWindow window(nullptr, {}, &model);
    auto box = window.findChild<QComboBox *>("xml_files_box");
    QCOMPARE(box->parentWidget(), window.findChild<QToolBar *>("mainToolBar"));
    // The start-up model first, then the folder's models sorted by name,
    // case counting.
    const QStringList expected{"valtor_dlv2",  "ADCDevice",     "ferrin_geophysic", "norvel",
                               "sorvat1",      "sorvat2",       "su_kesta_scada",   "tamsel",
                               "valtor_dlv1",  "valtor_dlv2",   "valtor_dlv2_norvel",
                               "Other Device"};
    // Positions matter here because the Device setting stores an index: 3 is norvel and 11 is
    // "Other Device".
    QCOMPARE(comboItems(box), expected);
    QCOMPARE(box->currentIndex(), 0);
    // Leaves out index 0, the start-up model, and the last entry, which opens a file dialog.
    for (int i = 1; i < expected.size() - 1; ++i) {
        box->setCurrentIndex(i);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the user, so
        // the test emits it.
        emit box->activated(i);
        QCOMPARE(model, ":/xml/device_models/" + expected.at(i) + ".xml");
    }
    // valtor_dlv2 is listed twice, at 0 and 9; index 0 has to bring back the start-up path.
    emit box->activated(0);
    QCOMPARE(model, startModel);
    // No current item (a stored index the list lacks) changes nothing.
    window.xml_file_changed(-1);
    QCOMPARE(model, startModel);
}

void TestMainWindow::otherDevice_data()
{
    QTest::addColumn<QString>("answer");
    // An empty answer stands for a dialog that is cancelled.
    QTest::newRow("cancelled") << QString();
    QTest::newRow("chosen") << QString("mine.xml");
}

void TestMainWindow::otherDevice()
{
    QFETCH(QString, answer);
    QString model = startModel;
    MainWindow window(nullptr, {}, &model);
    auto box = window.findChild<QComboBox *>("xml_files_box");
    // "Other Device" is the last entry.
    const int other = box->count() - 1;
    const QString chosen = answer.isEmpty() ? QString() : m_dir.filePath(answer);
    if (!chosen.isEmpty())
        QVERIFY(writeFile(chosen, "<device version=\"1.0\"/>"));
    DialogAnswerer answerer(chosen);
    box->setCurrentIndex(other);
    emit box->activated(other);
    QCOMPARE(answerer.seen, QStringList("file dialog: Open Device File"));
    // Only an accepted dialog changes the path; after a cancel the start-up model is still in use.
    QCOMPARE(model, answer.isEmpty() ? startModel : chosen);
    // The box stays on this entry even after a cancel, when the path did not change.
    QCOMPARE(box->currentText(), QString("Other Device"));
}

void TestMainWindow::otherDeviceStoredOpensDialogFirst()
{
    // 11 is the position of "Other Device" in the list modelList() expects.
    store({{"Device", 11}});
    QString model = startModel;
    // Made before the window, because the dialog already opens in the window's constructor and
    // would wait there for an answer.
    DialogAnswerer answerer;
    MainWindow window(nullptr, {}, &model);
    QCOMPARE(answerer.seen, QStringList("file dialog: Open Device File"));
    // The dialog has been answered while the window itself was not shown yet.
    QVERIFY(!window.isVisible());
    QCOMPARE(window.findChild<QComboBox *>("xml_files_box")->currentText(), QString("Other Device"));
    QCOMPARE(model, startModel);
}

void TestMainWindow::settings_data()
{
    QTest::addColumn<QVariantMap>("before");
    // An index into the speed list and not a speed: 4 means 9600. The list ends at 6, so a stored
    // 7 gives -1.
    QTest::addColumn<int>("speed");
    // The port chosen, by name (none: no current item).
    QTest::addColumn<QString>("port");
    // An index into the model list, -1 when the stored one is not in it.
    QTest::addColumn<int>("device");
    QTest::addColumn<QString>("model");
    // The position after it was brought onto the screen: a stored 120, 80 is kept, but 0, -30
    // comes up as 10, 10.
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QSize>("size");
    // The name written beside the position (none: no key) and the status bar.
    QTest::addColumn<QString>("portName");
    QTest::addColumn<QString>("status");

    const QString b = QStringLiteral("/dev/tervane-test-b");
    // The first entry depends on the machine's own ports, so a temporary form is asked for it.
    const QString first = IODeviceForm().portNames().value(0);
    // Nothing stored: first speed, first port, start-up model and the default place and size.
    QTest::newRow("first start") << QVariantMap() << 0 << first << 0 << startModel
                                 << QPoint(10, 10) << QSize(960, 640) << first << "";
    // Everything stored and valid, so each value has to come back: index 4 is 9600 and device 3 is
    // norvel.
    QTest::newRow("stored") << QVariantMap{{"BaudRate", 4},       {"Port", 1},
                                           {"PortName", b},       {"Device", 3},
                                           {"WindowPosX", 120},   {"WindowPosY", 80},
                                           {"WindowHeight", 560}, {"WindowWidth", 940},
                                           {"WindowMaximized", false}}
                            << 4 << b << 3 << ":/xml/device_models/norvel.xml" << QPoint(120, 80)
                            << QSize(940, 560) << b << "";
    // A small size stored by an earlier start stays what it was.
    QTest::newRow("edge of the screen")
        << QVariantMap{{"WindowPosX", 0}, {"WindowPosY", -30}, {"WindowHeight", 300}, {"WindowWidth", 400}}
        << 0 << first << 0 << startModel << QPoint(10, 10) << QSize(400, 300) << first << "";
    // Indexes the lists do not have leave them without a current item; the
    // model stays the start-up model.
    QTest::newRow("indexes the lists lack")
        << QVariantMap{{"BaudRate", 7}, {"Port", 9}, {"Device", 40}} << -1 << "" << -1 << startModel
        << QPoint(10, 10) << QSize(960, 640) << "" << "";
    // The port is found by its name wherever the list now has it.
    QTest::newRow("port moved in the list")
        << QVariantMap{{"Port", 0}, {"PortName", b}} << 0 << b << 0 << startModel
        << QPoint(10, 10) << QSize(960, 640) << b << "";
    // A port that is not there is not replaced by the one at its position;
    // its name stays for the next start.
    QTest::newRow("port gone")
        << QVariantMap{{"Port", 1}, {"PortName", "/dev/ttyUSB7"}} << 0 << "" << 0 << startModel
        << QPoint(10, 10) << QSize(960, 640) << "/dev/ttyUSB7"
        << QString::fromUtf8("Порт /dev/ttyUSB7 не найден, выберите порт");
}

void TestMainWindow::settings()
{
    QFETCH(QVariantMap, before);
    QFETCH(int, speed);
    QFETCH(QString, port);
    QFETCH(int, device);
    QFETCH(QString, model);
    QFETCH(QPoint, position);
    QFETCH(QSize, size);
    QFETCH(QString, portName);
    // The store has to be complete before the window is built, as the constructor reads it.
    store(before);
    QString path = startModel;
    MainWindow window(nullptr, {}, &path);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.deviceForm()->speedList()->currentIndex(), speed);
    QCOMPARE(toolBarBox(window, 1)->currentIndex(), speed);
    // The rows name the port because its index varies with the machine's ports.
    const int portIndex = port.isEmpty() ? -1 : window.deviceForm()->portNames().indexOf(port);
    // Without this check a port missing from the list would give -1 and pass for the expected "no
    // current item".
    QVERIFY(port.isEmpty() || portIndex >= 0);
    QCOMPARE(window.deviceForm()->portList()->currentIndex(), portIndex);
    QCOMPARE(toolBarBox(window, 0)->currentIndex(), portIndex);
    QTEST(statusShown(window), "status");
    QCOMPARE(window.findChild<QComboBox *>("xml_files_box")->currentIndex(), device);
    QCOMPARE(path, model);
    QCOMPARE(window.geometry().topLeft(), position);
    const QSize shown = window.geometry().size();
    QCOMPARE(shown, size);
    QVERIFY(!window.isMaximized());

    // Closing is what saves the settings.
    QVERIFY(window.close());
    // What must be in the store afterwards. An index of -1 is written as well, so a list without a
    // current item is saved as such.
    QVariantMap after{{"BaudRate", speed},         {"Port", portIndex},
                      {"Device", device},          {"WindowPosX", position.x()},
                      {"WindowPosY", position.y()}, {"WindowHeight", shown.height()},
                      {"WindowWidth", shown.width()}, {"WindowMaximized", false}};
    // The name is expected even when the port is gone: Port is then -1, but PortName still holds
    // the old path.
    if (!portName.isEmpty())
        after["PortName"] = portName;
    const QVariantMap written = stored();
    // Comparing the key lists finds a key too many as well as one missing.
    QCOMPARE(written.keys(), after.keys());
    // Compared as text, since values read from an INI file come back as strings.
    for (const QString &key : after.keys())
        QCOMPARE(written.value(key).toString(), after.value(key).toString());
}

// Choosing a port answers the word that the saved one is missing; a file
// that was not read stays said.
void TestMainWindow::choosingPortClearsMissingPortWord_data()
{
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("left");
    QTest::newRow("port alone") << "" << "";
    // %F and %U stand for the paths of the fall-back and the store, filled in by the test.
    QTest::newRow("with a fall-back not read")
        << "fifo" << QString::fromUtf8("Настройки не прочитаны (%F: not a plain file),\nвзяты настройки из %U");
}

void TestMainWindow::choosingPortClearsMissingPortWord()
{
    QFETCH(QString, fallback);
    QFETCH(QString, left);
    // The saved port is not in the list, so the window starts with the word about it in the status
    // bar.
    store({{"PortName", "/dev/ttyUSB7"}});
    QVERIFY(place(fallbackPath(), fallback));
    QString path = startModel;
    MainWindow window(nullptr, {}, &path);
    QVERIFY(statusShown(window).contains(QString::fromUtf8("Порт /dev/ttyUSB7 не найден")));
    // A change of the tool bar's box is enough: it passes the port on to the form and takes back
    // the word about the missing one.
    toolBarBox(window, 0)->setCurrentIndex(1);
    QCOMPARE(window.deviceForm()->portList()->currentIndex(), 1);
    QCOMPARE(statusShown(window), QString(left).replace("%F", fallbackPath()).replace("%U", storePath()));
}

void TestMainWindow::maximizedKeepsGeometry()
{
    // Stored as the place and size to return to once the window is no longer maximized.
    store({{"WindowPosX", 100}, {"WindowPosY", 120}, {"WindowHeight", 500}, {"WindowWidth", 800},
           {"WindowMaximized", true}});
    QString path = startModel;
    MainWindow window(nullptr, {}, &path);
    window.show();
    QVERIFY(window.isMaximized());
    QVERIFY(window.close());
    const QVariantMap written = stored();
    // A maximized window's own geometry is that of the screen. Saving that would lose the normal
    // size, so the stored numbers have to come through unchanged.
    QCOMPARE(written.value("WindowPosX").toInt(), 100);
    QCOMPARE(written.value("WindowPosY").toInt(), 120);
    QCOMPARE(written.value("WindowHeight").toInt(), 500);
    QCOMPARE(written.value("WindowWidth").toInt(), 800);
    QCOMPARE(written.value("WindowMaximized").toBool(), true);
}

// The store fits in a write buffer: only a checked commit finds out that
// the disk took none of it. The failure is shown and the store stays.
void TestMainWindow::fullDiskKeepsEarlierSettings()
{
    FullDisk disk;
    QString why;
    // Mounting may not be possible on this machine; the test is then skipped with the reason and
    // does not fail.
    if (!disk.mounted(&why))
        QSKIP(qPrintable(why));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(disk.path()));
    // Written while the disk still has room; the disk is filled only after the store has been read
    // back.
    store({{"BaudRate", 4}, {"Port", 1}, {"WindowMaximized", false}});
    // Kept in a variable because storePath() changes again once the environment is put back,
    // before the messages are compared.
    const QString file = storePath();
    const QByteArray earlier = readFile(file);
    QVERIFY(disk.fill());
    DialogAnswerer answerer;
    {
        QString path = startModel;
        MainWindow window(nullptr, {}, &path);
        // Moves the speed from index 4 to 2, so a save that went through would show in the file.
        toolBarBox(window, 1)->setCurrentIndex(2);
        // The window closes even though its settings could not be saved.
        QVERIFY(window.close());
    }
    // Read while the full disk is still there, before release() gives it up.
    const QByteArray after = readFile(file);
    disk.release();
    // Put back before the comparisons, since a failed one returns at once and would leave later
    // tests with the wrong directory.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path()));
    QCOMPARE(answerer.seen.size(), 1);
    QVERIFY2(answerer.seen.first().endsWith(QString::fromUtf8("Настройки не сохранены в ") + file +
                                            ":\nNo space left on device"),
             qPrintable(answerer.seen.first()));
    QCOMPARE(after, earlier);
}

// A FIFO at the store held the window before it opened, /dev/zero filled
// its memory, a store of hundreds of megabytes took seconds and a gigabyte.
// The window opens with the defaults and says why; its close replaces none.
void TestMainWindow::storeRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("FIFO") << "fifo" << "not a plain file";
    QTest::newRow("link to /dev/zero") << "zero" << "not a plain file";
    // The file made for this row has 300 KiB, which is above the limit of 256 KiB.
    QTest::newRow("too large") << "large" << "larger than 256 KiB";
}

void TestMainWindow::storeRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    // The POSIX calls below take the path as encoded bytes.
    const QByteArray name = QFile::encodeName(storePath());
    QFile::remove(storePath());
    QVERIFY(QDir().mkpath(QFileInfo(storePath()).path()));
    // The large file is valid settings text, BaudRate=4 padded with semicolons to 307200 bytes, so
    // only its size can be the reason for refusing it.
    if (kind == "fifo")
        QVERIFY(::mkfifo(name.constData(), 0600) == 0);
    else if (kind == "zero")
        QVERIFY(::symlink("/dev/zero", name.constData()) == 0);
    else
        QVERIFY(writeFile(storePath(), QByteArray("[General]\nBaudRate=4\n").leftJustified(300 * 1024, ';')));
    // Only the large file can be read back: reading the FIFO would wait for a writer, and
    // /dev/zero never ends.
    const QByteArray before = kind == "large" ? readFile(storePath()) : QByteArray();
    DialogAnswerer answerer;
    {
        QString path = startModel;
        MainWindow window(nullptr, {}, &path);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(statusShown(window),
                 QString::fromUtf8("Настройки не прочитаны (%1: %2),\nвзяты настройки по умолчанию")
                     .arg(storePath(), reason));
        // Index 0 is the default; a 4 here would mean that the oversized file was read after all.
        QCOMPARE(window.deviceForm()->speedList()->currentIndex(), 0);
        QCOMPARE(window.geometry().size(), QSize(960, 640));
        QVERIFY(window.close());
    }
    // One box, from the close: the same reason that stopped the reading also stops the saving.
    QCOMPARE(answerer.seen.size(), 1);
    QVERIFY2(answerer.seen.first().endsWith(QString::fromUtf8("Настройки не сохранены в ") + storePath() +
                                            ":\n" + reason),
             qPrintable(answerer.seen.first()));
    struct stat info;
    // lstat() looks at the name itself, where stat() would follow the link and describe /dev/zero.
    QVERIFY(::lstat(name.constData(), &info) == 0);
    // Each of these lines tests its own kind and passes for the others: what was at the path
    // before must still be there.
    QVERIFY(kind != "fifo" || S_ISFIFO(info.st_mode));
    QVERIFY(kind != "zero" || S_ISLNK(info.st_mode));
    QVERIFY(kind != "large" || readFile(storePath()) == before);
    QFile::remove(storePath());
}

// The user's store and a fall-back, either of which may not be read: the
// note names each file not read and says what was taken in its place, and
// the missing port stays said beside it. It said "defaults" while a
// fall-back's speed was applied, and hid the missing port.
void TestMainWindow::unreadFileNamedWithWhatWasTaken_data()
{
    // Contents as place() takes them: "fifo" for a FIFO, an empty text for no file, anything else
    // as the file's text.
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<int>("speed");
    QTest::addColumn<QString>("note"); // %U the user's store, %F the fall-back

    const QString unread = QString::fromUtf8("Настройки не прочитаны (");
    const QString fromU = QString::fromUtf8("),\nвзяты настройки из %U");
    const QString fromF = QString::fromUtf8("),\nвзяты настройки из %F");
    const QString defaults = QString::fromUtf8("),\nвзяты настройки по умолчанию");
    const QString portGone = QString::fromUtf8("\nПорт /dev/ttyUSB7 не найден, выберите порт");
    // %1 takes the speed's index. The port named here does not exist, which adds the last line of
    // the note.
    const QString withPort = "[General]\nBaudRate=%1\nPortName=/dev/ttyUSB7\n";
    // The fall-back's speed is in use, so the note names the fall-back and does not speak of
    // defaults.
    QTest::newRow("store not read, the fall-back's taken")
        << "fifo" << "[General]\nBaudRate=4\n" << 4 << unread + "%U: not a plain file" + fromF;
    QTest::newRow("fall-back not read, the store's taken")
        << "[General]\nBaudRate=3\n" << "fifo" << 3 << unread + "%F: not a plain file" + fromU;
    // No store exists and the fall-back cannot be read, so nothing was taken from a file and the
    // note says defaults.
    QTest::newRow("fall-back not read, the store empty")
        << "" << "fifo" << 0 << unread + "%F: not a plain file" + defaults;
    // The key stands in a section the window does not read, so the speed stays at index 0 and not
    // 4.
    QTest::newRow("store not read, the fall-back without the window's keys")
        << "fifo" << "[Other]\nBaudRate=4\n" << 0 << unread + "%U: not a plain file" + defaults;
    // Both files share one note, the store first, with a semicolon between them.
    QTest::newRow("neither read")
        << "fifo" << "fifo" << 0 << unread + "%U: not a plain file;\n%F: not a plain file" + defaults;
    // The port's name came from the fall-back, and its absence is reported just as for a name from
    // the store.
    QTest::newRow("store not read, the fall-back's port gone")
        << "fifo" << withPort.arg(4) << 4 << unread + "%U: not a plain file" + fromF + portGone;
    QTest::newRow("fall-back not read, the store's port gone")
        << withPort.arg(3) << "fifo" << 3 << unread + "%F: not a plain file" + fromU + portGone;
}

void TestMainWindow::unreadFileNamedWithWhatWasTaken()
{
    QFETCH(QString, user);
    QFETCH(QString, fallback);
    QFETCH(int, speed);
    QFETCH(QString, note);
    // Replaces the empty state init() left; both files must be in place before the window is
    // built.
    QVERIFY(place(storePath(), user));
    QVERIFY(place(fallbackPath(), fallback));
    DialogAnswerer answerer; // a store that is a FIFO is not saved over
    {
        QString path = startModel;
        MainWindow window(nullptr, {}, &path);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.deviceForm()->speedList()->currentIndex(), speed);
        QCOMPARE(toolBarBox(window, 1)->currentIndex(), speed);
        QCOMPARE(statusShown(window), note.replace("%U", storePath()).replace("%F", fallbackPath()));
        QVERIFY(window.close());
    }
    // Only the user's own store is written, so a fall-back that is a FIFO does not hinder the save
    // and raises no box.
    QCOMPARE(answerer.seen.size(), user == "fifo" ? 1 : 0);
}

// The notes of start-up stay where a temporary message went: a menu's item
// under the mouse puts its (empty) tip into the status bar, and wiped them;
// a utility that does not start is said over them until that goes.
void TestMainWindow::startupNoteOutlastsOtherMessages()
{
    // Together with the FIFO below this gives both parts of the note: the file not read and the
    // missing port.
    store({{"BaudRate", 3}, {"PortName", "/dev/ttyUSB7"}});
    QVERIFY(place(fallbackPath(), "fifo"));
    QString path = startModel;
    MainWindow window(nullptr, {}, &path);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString note =
        QString::fromUtf8("Настройки не прочитаны (%1: not a plain file),\nвзяты настройки из %2\n"
                          "Порт /dev/ttyUSB7 не найден, выберите порт")
            .arg(fallbackPath(), storePath());
    QCOMPARE(statusShown(window), note);
    QAction *exit = window.findChild<QAction *>("actionExit");
    QVERIFY(exit->statusTip().isEmpty());
    // Sends the status tip as hovering over the item does. An empty tip clears a temporary
    // message, which the note must survive.
    exit->showStatusText(window.menuBar());
    QCOMPARE(statusShown(window), note);

    QList<RecordingLauncher::Launch> log;
    // This launcher reports failure, which brings up the message about the program that did not
    // start.
    window.setLauncher(std::make_unique<RecordingLauncher>(&log, false));
    window.findChild<QAction *>("actionKM_8AI")->trigger();
    QCOMPARE(statusShown(window),
             QString::fromUtf8("Не удалось запустить: Quillex -w :/scripts/scripts/KM-8AI.qlx"));
    // The empty tip now clears the failure message, and the note has to appear from under it.
    exit->showStatusText(window.menuBar());
    QCOMPARE(statusShown(window), note);
}

// Entries the window does not own, as a person or another program leaves
// them, made every later save fail: the window's keys are saved, and the
// entries stay as they were.
void TestMainWindow::foreignEntriesKept_data()
{
    // Appended as raw text to a store that already has keys of the window, so some rows open the
    // [General] section a second time.
    QTest::addColumn<QByteArray>("entries");
    QTest::newRow("another section") << QByteArray("[Other]\nKey=1\n");
    QTest::newRow("a key in a group") << QByteArray("[General]\nGroup\\Key=1\n");
    QTest::newRow("a list") << QByteArray("[General]\nRecent=a, b\n");
    QTest::newRow("a byte array") << QByteArray("[General]\nBlob=@ByteArray(\\0\\xff)\n");
    QTest::newRow("a key not in ASCII") << QByteArray("[General]\n\xd0\x9f\xd0\xbe\xd1\x80\xd1\x82=1\n");
    // One line without an equals sign and one without a key name.
    QTest::newRow("junk lines") << QByteArray("[General]\njunk\n=no key\n");
}

void TestMainWindow::foreignEntriesKept()
{
    QFETCH(QByteArray, entries);
    QVERIFY(QDir().mkpath(QFileInfo(storePath()).path()));
    QVERIFY(writeFile(storePath(), "[General]\nBaudRate=4\nWindowMaximized=false\n\n" + entries));
    // What QSettings reads from the file before the window touches it. The speed is taken out
    // because the test changes it.
    QVariantMap before = stored();
    before.remove("BaudRate");
    DialogAnswerer answerer;
    {
        QString path = startModel;
        MainWindow window(nullptr, {}, &path);
        QCOMPARE(window.deviceForm()->speedList()->currentIndex(), 4);
        QVERIFY(statusShown(window).isEmpty());
        toolBarBox(window, 1)->setCurrentIndex(2);
        QVERIFY(window.close());
    }
    // No box came up, so the save did not fail on the foreign entries.
    QCOMPARE(answerer.seen, QStringList());
    const QVariantMap after = stored();
    QCOMPARE(after.value("BaudRate").toInt(), 2);
    // This key was not in the file before, so its presence shows that the window's own settings
    // were written.
    QVERIFY(after.contains("WindowWidth"));
    // Compares the values as QSettings reads them, not the bytes of the file. WindowMaximized is
    // among them and must still be false.
    for (auto it = before.begin(); it != before.end(); ++it)
        QCOMPARE(after.value(it.key()), it.value());
}

// The user's file of the organisation is one of QSettings' fall-backs: the
// window reads its keys as QSettings did, but copies none of its entries
// into its own store (some of which its save refused before).
void TestMainWindow::fallbackKeysStayTheirs()
{
    store({});
    const QString fallback = fallbackPath();
    // BaudRate is a key the window uses; Extra and the one in [Other] are not, and must not
    // spread.
    QVERIFY(writeFile(fallback, "[General]\nBaudRate=4\nExtra=@ByteArray(x)\n\n[Other]\nKey=1\n"));
    DialogAnswerer answerer;
    {
        QString path = startModel;
        MainWindow window(nullptr, {}, &path);
        QCOMPARE(window.deviceForm()->speedList()->currentIndex(), 4);
        QVERIFY(window.close());
    }
    // Gone before the store is read, so what is found below can only be in the store.
    QFile::remove(fallback);
    QCOMPARE(answerer.seen, QStringList());
    const QVariantMap written = stored();
    // The speed came from the fall-back and is saved as the window's own setting on close, while
    // the two foreign keys are not.
    QCOMPARE(written.value("BaudRate").toInt(), 4);
    QVERIFY(!written.contains("Extra"));
    QVERIFY(!written.contains("Other/Key"));
}

void TestMainWindow::toolBarDrivesFormOneWay()
{
    QString path = startModel;
    MainWindow window(nullptr, {}, &path);
    QComboBox *ports = toolBarBox(window, 0);
    QComboBox *speeds = toolBarBox(window, 1);
    IODeviceForm *form = window.deviceForm();
    // Index 1 exists on any machine, since the environment variable adds two ports.
    ports->setCurrentIndex(1);
    speeds->setCurrentIndex(5);
    QCOMPARE(form->portList()->currentIndex(), 1);
    QCOMPARE(form->speedList()->currentText(), QString("2400"));
    // Now the other way: a change in the form must leave the tool bar where it was, at port 1 and
    // speed index 5.
    form->portList()->setCurrentIndex(0);
    form->speedList()->setCurrentIndex(2);
    QCOMPARE(ports->currentIndex(), 1);
    QCOMPARE(speeds->currentIndex(), 5);
}

void TestMainWindow::addressBoxSkipsBroadcast_data()
{
    // -1 stands for the default address, shown as text. The others are shown in hexadecimal.
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("typed"); // typed and committed after the steps
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("default") << -1 << 0 << QString() << -1 << QString::fromUtf8("По умолчанию");
    // One step from -1 would land on 0, the Modbus broadcast address, so it goes on to 1.
    QTest::newRow("up from default") << -1 << 1 << QString() << 1 << "0x1";
    QTest::newRow("down to default") << 1 << -1 << QString() << -1 << QString::fromUtf8("По умолчанию");
    // 5 - 10 is -5, which is held at the minimum of -1.
    QTest::newRow("page down past 0") << 5 << -10 << QString() << -1 << QString::fromUtf8("По умолчанию");
    // 247 is 0xf7, the highest address a Modbus slave can have, and a step up stays there.
    QTest::newRow("top") << 247 << 1 << QString() << 247 << "0xf7";
    QTest::newRow("typed address") << -1 << 0 << "0x1f" << 31 << "0x1f";
    // A typed 0 is not accepted, and the earlier value 16 comes back as 0x10.
    QTest::newRow("typed broadcast") << 16 << 0 << "0x0" << 16 << "0x10";
    // 0xff is 255, which is brought down to the maximum of 247.
    QTest::newRow("typed above the range") << 1 << 0 << "0xff" << 247 << "0xf7";
}

void TestMainWindow::addressBoxSkipsBroadcast()
{
    QFETCH(int, start);
    QFETCH(int, steps);
    QFETCH(QString, typed);
    QFETCH(int, value);
    QFETCH(QString, text);
    QString path = startModel;
    MainWindow window(nullptr, {}, &path);
    window.show();
    auto box = window.findChild<AddressSpinBox *>();
    QCOMPARE(box->minimum(), -1);
    QCOMPARE(box->maximum(), 247);
    box->setValue(start);
    // Set up after the start value, so only the changes made by steps and typing are recorded.
    // QOverload picks the int form of the signal.
    QSignalSpy changes(box, QOverload<int>::of(&QSpinBox::valueChanged));
    box->stepBy(steps);
    if (!typed.isEmpty()) {
        box->setFocus();
        // Selects the old text so that the typed one replaces it as a whole.
        box->selectAll();
        QTest::keyClicks(box, typed);
        // Return commits the typed text; the value is compared only after that.
        QTest::keyClick(box, Qt::Key_Return);
    }
    QCOMPARE(box->value(), value);
    QCOMPARE(box->text(), text);
    // Looks at each value on the way and not just the last: a 0 passed on even briefly would be
    // the broadcast address.
    for (const QList<QVariant> &change : changes)
        QVERIFY(change.first().toInt() != 0);
}

void TestMainWindow::launchers_data()
{
    QTest::addColumn<QString>("action"); // empty: the slot has no action
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("console");
    const QString s = QStringLiteral(":/scripts/scripts/");
    const struct
    {
        const char *action;
        const char *slot;
        QStringList arguments;
        bool console;
    } rows[] = {
        {"actionRun_This_Program", "run_himself_Tervane", {}, false},
        {"actionRun_Merkon_Data_Converter", "run_himself_Merkon_Data_Converter", {"Merkoncnv"}, false},
        {"actionVQ580_load_serial_number", "run_himself_VQ_Serial_Number", {"VQSN", ":/lib/vq580.apvb"}, false},
        {"", "run_himself_DAVIDUV", {"DAviduv"}, true},
        {"actionSiemensTC65T", "run_himself_Configure_TC65T", {"Quillex", "-w", s + "TC65T_OTAP.qlx"}, true},
        {"actionKM_16DI", "run_himself_Configure_KM16DI", {"Quillex", "-w", s + "KM-16DI.qlx"}, true},
        {"actionKM_8AI", "run_himself_Configure_KM8AI", {"Quillex", "-w", s + "KM-8AI.qlx"}, true},
        {"actionConfigure_ORX5100", "run_himself_Configure_ORX5100", {"Quillex", "-w", s + "orx.qlx"}, true},
        {"actionFan_ON", "run_himself_Configure_ORX5100_fan_on", {"Quillex", "-w", s + "orx_fan_on.qlx"}, true},
        {"actionFan_OFF", "run_himself_Configure_ORX5100_fan_off", {"Quillex", "-w", s + "orx_fan_off.qlx"}, true},
        {"actionTEN_ON", "run_himself_Configure_ORX5100_warmer_on", {"Quillex", "-w", s + "orx_warmer_on.qlx"}, true},
        {"actionTEN_OFF", "run_himself_Configure_ORX5100_warmer_off", {"Quillex", "-w", s + "orx_warmer_off.qlx"}, true},
        // Actions that lead nowhere.
        {"actionDevice", "", {}, false},
        {"actionMerkon_Flash_configuration_creator", "", {}, false},
    };
    // A row is named after its slot, or after its action when it has no slot.
    for (const auto &r : rows)
        QTest::newRow(*r.slot ? r.slot : r.action)
            << QString(r.action) << QString(r.slot) << r.arguments << r.console;
}

void TestMainWindow::launchers()
{
    QFETCH(QString, action);
    QFETCH(QString, slot);
    QFETCH(QStringList, arguments);
    QFETCH(bool, console);
    QString path = startModel;
    MainWindow window(nullptr, {}, &path);
    QList<RecordingLauncher::Launch> log;
    window.setLauncher(std::make_unique<RecordingLauncher>(&log));
    // Calls a slot without an action by its name, and invokeMethod() returns false if there is
    // none. The other rows go through the action, so the window's own connection is tested too.
    if (action.isEmpty())
        QVERIFY(QMetaObject::invokeMethod(&window, slot.toLatin1()));
    else
        window.findChild<QAction *>(action)->trigger();
    // Such an action must start nothing and leave the model alone.
    if (slot.isEmpty()) {
        QVERIFY(log.isEmpty());
        QCOMPARE(path, startModel);
        return;
    }
    // One trigger makes one start; an action connected twice would show here.
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.first().arguments, arguments);
    QCOMPARE(log.first().console, console);
}

void TestMainWindow::flashScriptIsPrivateCopy()
{
    QString path = startModel;
    MainWindow window(nullptr, {}, &path);
    QList<RecordingLauncher::Launch> log;
    window.setLauncher(std::make_unique<RecordingLauncher>(&log));
    window.findChild<QAction *>("actionRun_flash_Pivlo")->trigger();
    // Triggered twice to see that the second start does not reuse the file of the first.
    window.findChild<QAction *>("actionRun_flash_Pivlo")->trigger();
    QCOMPARE(log.size(), 2);
    const QStringList first = log.at(0).arguments;
    QCOMPARE(first.mid(0, 2), QStringList({"Quillex", "-w"}));
    // The third argument is the path of the script's copy, which the checks below open.
    QCOMPARE(first.size(), 3);
    QVERIFY(log.at(0).console);
    // A file of its own for every start, with the resource's bytes, for the
    // user alone.
    const QString copy = first.at(2);
    QVERIFY(copy != log.at(1).arguments.at(2));
    QVERIFY(copy.startsWith(QDir::tempPath() + "/"));
    QCOMPARE(readFile(copy), readFile(":/scripts/scripts/zpt.qlx"));
    // Two files that cannot be read would also compare as equal, so the copy must have contents.
    QVERIFY(!readFile(copy).isEmpty());
    // Masks out the bits that would let others in and expects none of them to be set.
    QCOMPARE(QFile::permissions(copy) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
    // The copies are left on the disk for the started program to read, so the test removes both
    // itself.
    QFile::remove(copy);
    QFile::remove(log.at(1).arguments.at(2));
}

TERVANE_GUITEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
