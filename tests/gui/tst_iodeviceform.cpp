/*
 * Drives an IODeviceForm over a pseudo-terminal pair in place of a real serial port. The pair's
 * slave path and a path that does not exist go into the TERVANE_COM_PORTS environment variable
 * once, before the first form is built, and each test then builds a form of its own that lists
 * them. The tests that open a port select it by its index in portNames(), call one of the
 * create_device slots, and judge the outcome by the IODeviceCreated signal, device() and the boxes
 * a DialogAnswerer recorded. The model file comes from the global currentModelPath, so the tests
 * share that one piece of state.
 */
#include "gui/hwunitwidget.h"
#include "gui/iodeviceform.h"
#include "gui/modelpaths.h"
#include "platform/baudrate.h"
#include "platform/serialline.h"
#include "tests/support/guitestmain.h"
#include "tests/support/ptypair.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/textinputs.h"
#include "tests/support/widgetlookup.h"

#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTranslator>
#include <QMessageBox>
#include <QtTest>

#include <memory>

// The device form's port side: the port and speed lists, the port it opens
// and sets up, and what it refuses.
class TestIODeviceForm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void lists();
    void speedReachesLine_data();
    void speedReachesLine();
    void refusesPort_data();
    void refusesPort();
    void refusedModel_data();
    void refusedModel();
    void modelThatDoesNotLoad();
    void closeWithoutDevice();
    void retranslates();

private:
    // Made once and kept for all tests, because the environment names its slave path; its own
    // slave descriptor also lets a test read the line's speed back.
    std::unique_ptr<PtyPair> m_pty;
};

namespace {

// The form lists this path although nothing is there, because the variable names it; only opening
// it fails.
const char missingPort[] = "/dev/tervane-no-such-port";

} // namespace

void TestIODeviceForm::initTestCase()
{
    m_pty = std::make_unique<PtyPair>();
    // A failure in initTestCase() makes Qt Test skip the test functions, so none runs without a
    // working pair.
    QVERIFY(m_pty->isValid());
    qputenv("TERVANE_COM_PORTS", (m_pty->slavePath() + ":" + missingPort).toLocal8Bit());
}

void TestIODeviceForm::init()
{
    // Qt Test calls this before each test function and each data row. Two tests point the global
    // at files in temporary directories that are gone when they return, and the next test would
    // otherwise inherit such a path.
    currentModelPath = QStringLiteral(":/xml/device_models/valtor_dlv2.xml");
}

void TestIODeviceForm::lists()
{
    IODeviceForm form;
    // The order counts as well as the contents: speeds are chosen by position, so index 1 means
    // 56000 and index 6 means 1200.
    QCOMPARE(comboItems(form.speedList()), QStringList({"115200", "56000", "38400", "19200", "9600", "2400", "1200"}));
    QCOMPARE(form.speedList()->currentText(), QString("19200"));
    const QStringList ports = form.portNames();
    // Asks only that both paths are among the ports, since the machine may add ports of its own.
    QVERIFY(ports.contains(m_pty->slavePath()));
    QVERIFY(ports.contains(missingPort));
    QCOMPARE(form.portList()->count(), ports.size());
    // Text and item data both hold the path, in the order of portNames(). The other tests rely on
    // this when they use an index from portNames() in portList().
    for (int i = 0; i < ports.size(); ++i) {
        QCOMPARE(form.portList()->itemText(i), ports.at(i));
        QCOMPARE(form.portList()->itemData(i).toString(), ports.at(i));
    }
    QCOMPARE(form.findChild<QWidget *>("frame_2")->parentWidget(), &form);
    // The placeholder device, until the first device is closed.
    QCOMPARE(form.deviceWidgets().size(), 1);
    QCOMPARE(form.deviceWidgets().first()->unitName(), QString("Unknown device"));
}

void TestIODeviceForm::speedReachesLine_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("baud");
    QTest::newRow("115200") << 0 << 115200;
    QTest::newRow("56000, no B constant") << 1 << 56000;
    QTest::newRow("1200") << 6 << 1200;
    // No current item (a stored index the list lacks).
    QTest::newRow("none") << -1 << 19200;
}

void TestIODeviceForm::speedReachesLine()
{
    QFETCH(int, index);
    QFETCH(int, baud);
    DialogAnswerer answerer;
    IODeviceForm form;
    form.portList()->setCurrentIndex(form.portNames().indexOf(m_pty->slavePath()));
    form.speedList()->setCurrentIndex(index);
    // Set up, then closed until the device opens it for its protocol.
    struct
    {
        SerialLine *line = nullptr;
        // Starts as true, so the later check for a closed line can pass only on a value the
        // handler wrote.
        bool open = true;
        int baud = 0;
        int timeout = 0;
    } created;
    // The handler runs inside the emitting call and copies the state at once. When
    // create_device_asked() returns, the device has already opened the line, and isOpen() would
    // then tell nothing about the moment of the signal.
    connect(&form, &IODeviceForm::IODeviceCreated, [&created](QIODevice *device) {
        created.line = qobject_cast<SerialLine *>(device);
        created.open = device->isOpen();
        created.baud = created.line->baudRate();
        created.timeout = created.line->readTimeout();
    });
    form.create_device_asked();
    QVERIFY(created.line);
    QCOMPARE(form.device(), created.line);
    QVERIFY(!created.open);
    QCOMPARE(created.baud, baud);
    QCOMPARE(created.timeout, 250);
    // The device polls on it at that speed.
    QVERIFY(created.line->isOpen());
    QCOMPARE(created.line->baudRate(), baud);
    // Asks the terminal through the pair's own descriptor, so the speed is confirmed by the system
    // and not just by the SerialLine object.
    QCOMPARE(lineBaudRate(m_pty->slaveFd()), baud);
    QVERIFY(answerer.seen.isEmpty());
    form.CloseIODevice();
    QVERIFY(!form.device());
}

void TestIODeviceForm::refusesPort_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << QString(missingPort) << false << "no such port";
    // An empty port stands for the pair's slave path, which refusesPort() fills in and holds open
    // first.
    QTest::newRow("busy") << QString() << true << "busy";
}

void TestIODeviceForm::refusesPort()
{
    QFETCH(QString, port);
    QFETCH(bool, busy);
    QFETCH(QString, reason);
    const QString name = port.isEmpty() ? m_pty->slavePath() : port;
    // Lives to the end of the test, so in the busy row the port is still held while the form tries
    // to open it.
    SerialLine other(name);
    if (busy)
        QVERIFY(other.open(QIODevice::ReadWrite));
    DialogAnswerer answerer;
    IODeviceForm form;
    form.portList()->setCurrentIndex(form.portNames().indexOf(name));
    QSignalSpy created(&form, &IODeviceForm::IODeviceCreated);
    form.create_device_not_asked();
    // A refused port leaves neither signal nor device behind, unlike a refused model, which comes
    // after the port was set up.
    QCOMPARE(created.count(), 0);
    QVERIFY(!form.device());
    QCOMPARE(answerer.seen.size(), 1);
    QVERIFY2(answerer.seen.first().startsWith("box: Port: Cannot open port " + name + ":\n"),
             qPrintable(answerer.seen.first()));
    QVERIFY2(answerer.seen.first().contains(reason, Qt::CaseInsensitive),
             qPrintable(answerer.seen.first()));
}

void TestIODeviceForm::refusedModel_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "/nonexistent/model.xml" << "No such file or directory";
    // Each pair holds a file name and the reason expected for it; makeUnreadableInputs() creates
    // the files of those names.
    for (const auto &input : unreadableInputs())
        QTest::newRow(input.first.toLatin1().constData())
            << input.first << QString::fromLatin1(input.second);
}

// A model file that is not there, or that is no plain file of a sane size
// (a FIFO without writer, /dev/zero behind a link, a huge file), is refused
// with its reason at once; the window never waits on it.
void TestIODeviceForm::refusedModel()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(makeUnreadableInputs(dir.path()));
    // An absolute name is taken as it stands; the others are files in this test's directory.
    currentModelPath = name.startsWith('/') ? name : dir.filePath(name);
    DialogAnswerer answerer;
    IODeviceForm form;
    form.portList()->setCurrentIndex(form.portNames().indexOf(m_pty->slavePath()));
    QSignalSpy created(&form, &IODeviceForm::IODeviceCreated);
    form.create_device_editing();
    // The signal comes although the model is refused, because the port is set up before the model
    // is read.
    QCOMPARE(created.count(), 1);
    QCOMPARE(answerer.seen, QStringList("box: Device File: Cannot read file " + currentModelPath +
                                        ":\n" + reason + "."));
    QCOMPARE(form.deviceWidgets().size(), 1);
    // The port stays set up and closed; the next opening or a close ends it.
    QVERIFY(form.device());
    QVERIFY(!form.device()->isOpen());
    // A second try while the first device is still held takes the same course: one more signal and
    // one more box.
    form.create_device_editing();
    QCOMPARE(created.count(), 2);
    QCOMPARE(answerer.seen.size(), 2);
}

void TestIODeviceForm::modelThatDoesNotLoad()
{
    QTemporaryDir dir;
    currentModelPath = dir.filePath("newer.xml");
    QFile model(currentModelPath);
    QVERIFY(model.open(QIODevice::WriteOnly));
    // This is well-formed XML, so the refusal comes from the loader's own demands on the contents
    // and not from broken syntax.
    model.write("<device version=\"2.0\"/>");
    // Writes out the buffered bytes; until then the form could find an empty file.
    model.close();
    DialogAnswerer answerer;
    QTabWidget tabs;
    tabs.addTab(new QWidget, "Tab 1");
    IODeviceForm form;
    form.attachTabs(&tabs);
    // Attaching removes the tab that was there, so the zero further down means that the failed
    // load added none.
    QCOMPARE(tabs.count(), 0);
    form.portList()->setCurrentIndex(form.portNames().indexOf(m_pty->slavePath()));
    form.create_device_asked();
    QCOMPARE(answerer.seen.size(), 1);
    QVERIFY2(answerer.seen.first().startsWith("box: Device File: Parse error in file at line 1"),
             qPrintable(answerer.seen.first()));
    QCOMPARE(tabs.count(), 0);
    QCOMPARE(form.deviceWidgets().size(), 1);
    // Searches the form's children as well as its list, so a half-built widget missing from
    // deviceWidgets() would still be noticed.
    QCOMPARE(form.findChildren<HWUnitWidget *>().size(), 1);
}

void TestIODeviceForm::closeWithoutDevice()
{
    DialogAnswerer answerer;
    IODeviceForm form;
    // Closing must be harmless on a form that never opened a device.
    form.CloseIODevice();
    QVERIFY(!form.device());
    // No current port: the open buttons do nothing, and say nothing.
    form.portList()->setCurrentIndex(-1);
    QSignalSpy created(&form, &IODeviceForm::IODeviceCreated);
    form.create_device_asked();
    QCOMPARE(created.count(), 0);
    QVERIFY(!form.device());
    QVERIFY(answerer.seen.isEmpty());
}

void TestIODeviceForm::retranslates()
{
    IODeviceForm form;
    QTranslator russian;
    QVERIFY(russian.load(":/locale/Tervane_ru_RU"));
    QCoreApplication::installTranslator(&russian);
    // Qt tells the windows of a new translator by posted events. No event loop runs here, so they
    // are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    // The texts are read while the translator is installed but compared after its removal: a
    // failed QCOMPARE returns at once and would skip the removal.
    const QStringList texts{form.windowTitle(), form.findChild<QLabel *>("label")->text(),
                            form.findChild<QLabel *>("label_2")->text()};
    QCoreApplication::removeTranslator(&russian);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QCOMPARE(texts, QStringList({QString::fromUtf8("Форма"), QString::fromUtf8("Порт связи"),
                                 QString::fromUtf8("Битовая скорость")}));
    QCOMPARE(form.findChild<QLabel *>("label")->text(), QString("Communication Device"));
}

TERVANE_GUITEST_MAIN(TestIODeviceForm)
#include "tst_iodeviceform.moc"
