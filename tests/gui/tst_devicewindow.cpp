#include "gui/iodeviceform.h"
#include "gui/mainwindow.h"
#include "tests/support/guitestmain.h"
#include "tests/support/screenshot.h"
#include "tests/support/simulatedmodbusslave.h"

#include <QComboBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTranslator>
#include <QtTest>

// The main window with a device on a simulated slave, on a private X server,
// with the Russian texts a Russian desktop shows.
class TestDeviceWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void screenshot();

private:
    QTemporaryDir m_dir;
    SimulatedModbusSlave m_slave{1};
    QTranslator m_translator;
};

void TestDeviceWindow::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    QVERIFY(m_slave.start());
    qputenv("TERVANE_COM_PORTS", m_slave.portPath().toLocal8Bit());
    QVERIFY(m_translator.load(":/locale/Tervane_ru_RU"));
    QCoreApplication::installTranslator(&m_translator);
}

void TestDeviceWindow::cleanupTestCase()
{
    QCoreApplication::removeTranslator(&m_translator);
}

void TestDeviceWindow::screenshot()
{
    QString model = QStringLiteral(":/xml/device_models/valtor_dlv2.xml");
    MainWindow window(nullptr, {}, &model);
    window.resize(1100, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!saveScreenshot(&window, "mainwindow").isEmpty());
}

TERVANE_GUITEST_MAIN(TestDeviceWindow)
#include "tst_devicewindow.moc"
