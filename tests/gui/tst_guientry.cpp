#include "gui/modelpaths.h"
#include "gui/startup.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <cstring>

// The communication GUI's entry, run as the program runs it: this test
// starts itself with "--entry" and a command line, which goes through the
// start-up as Tervane's own would; once the main window shows, the child
// prints what it shows and closes it.
class TestGuiEntry : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void opensWindow_data();
    void opensWindow();

private:
    QTemporaryDir m_dir;
};

namespace {

bool entryMode = false;

QByteArray windowReport(QMainWindow *window)
{
    QByteArray out = "title: " + window->windowTitle().toUtf8() + "\n";
    out += "model: " + currentModelPath.toUtf8() + "\n";
    QStringList menus;
    for (QAction *a : window->menuBar()->actions())
        menus << a->text();
    out += "menus: " + menus.join('|').toUtf8() + "\n";
    return out;
}

// Runs in the child once the start-up has built the application object:
// waits for the main window, reports it and closes it, which ends the
// entry's event loop as a user's close would.
void watchForWindow()
{
    if (!entryMode)
        return;
    auto *timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto window = qobject_cast<QMainWindow *>(w);
            if (window && window->isVisible() && window->inherits("MainWindow")) {
                const QByteArray report = windowReport(window);
                std::fwrite(report.constData(), 1, size_t(report.size()), stdout);
                std::fflush(stdout);
                window->close();
            }
        }
    });
    timer->start(20);
}
Q_COREAPP_STARTUP_FUNCTION(watchForWindow)

const char english[] = "menus: File|Utilites|Device|Help|What's This?\n";

} // namespace

void TestGuiEntry::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QFile script(m_dir.filePath("help.qlx"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("-print script ran\n");
    script.close();
    QVERIFY(QFile::copy(m_dir.filePath("help.qlx"), m_dir.filePath("DAviduv.qlx")));
}

void TestGuiEntry::opensWindow_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QByteArray>("before"); // printed before the window opens
    QTest::addColumn<QString>("model");
    QTest::addColumn<QByteArray>("menus");
    const QString dlv2 = ":/xml/device_models/valtor_dlv2.xml";
    const QString norvel = ":/xml/device_models/norvel.xml";
    const QString script = m_dir.filePath("help.qlx");
    QTest::newRow("Tervane") << QStringList{"Tervane"} << "C.UTF-8" << QByteArray() << dlv2
                             << QByteArray(english);
    QTest::newRow("Tervanes") << QStringList{"/opt/bin/Tervanes"} << "C.UTF-8" << QByteArray()
                              << norvel << QByteArray(english);
    QTest::newRow("DUzovudu") << QStringList{"DUzovudu"} << "C.UTF-8" << QByteArray() << dlv2
                              << QByteArray(english);
    QTest::newRow("launcher alone") << QStringList{"valtor_ware"} << "C.UTF-8" << QByteArray()
                                    << dlv2 << QByteArray(english);
    QTest::newRow("own name first") << QStringList{"Tervane", "Tervane", "x"} << "C.UTF-8"
                                    << QByteArray() << dlv2 << QByteArray(english);
    QTest::newRow("Russian") << QStringList{"Tervane"} << "ru_RU.UTF-8" << QByteArray() << dlv2
                             << QString::fromUtf8("menus: File|Дополнительные возможности|"
                                                  "Устройство|Помошь|What's This?\n")
                                    .toUtf8();
    // The script's name begins like a utility's: after the script the
    // window opens all the same.
    QTest::newRow("script then window") << QStringList{"Tervane", "Quillez", "-w", script}
                                        << "C.UTF-8" << QByteArray("script ran") << dlv2
                                        << QByteArray(english);
    QTest::newRow("script named like a console utility")
        << QStringList{"Quillez", m_dir.filePath("DAviduv.qlx")} << "C.UTF-8"
        << QByteArray("script ran") << dlv2 << QByteArray(english);
}

void TestGuiEntry::opensWindow()
{
    QFETCH(QStringList, command);
    QFETCH(QString, locale);
    QFETCH(QByteArray, before);
    QFETCH(QString, model);
    QFETCH(QByteArray, menus);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", locale);
    env.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), QStringList{"--entry"} + command);
    // A script run with "-w" waits for a key at its end.
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(20000));
    const QByteArray out = p.readAllStandardOutput();
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    const int window = out.indexOf("title: ");
    QVERIFY2(window >= 0, out.constData());
    QVERIFY2(!out.contains("This is the list of utilites"), out.constData());
    QCOMPARE(out.left(window).contains(before), true);
    const QByteArray report = out.mid(window);
    QVERIFY2(report.startsWith("title: " + QString::fromUtf8("Программа коммуникации Valtor "
                                                               "Tervane 1.00.8153\n")
                                              .toUtf8()),
             report.constData());
    QVERIFY2(report.contains("model: " + model.toUtf8() + "\n"), report.constData());
    QVERIFY2(report.contains(menus), report.constData());
    // The window wrote its settings when it closed.
    QVERIFY(QFile::exists(m_dir.filePath("config/Valtor/Tervane.conf")));
}

int main(int argc, char **argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--entry") == 0) {
        entryMode = true;
        return tervaneMain(argc - 2, argv + 2);
    }
    QCoreApplication app(argc, argv);
    TestGuiEntry test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_guientry.moc"
