#include "gui/childlauncher.h"
#include "gui/childlogwindow.h"
#include "tests/support/guitestmain.h"
#include "tests/support/screenshot.h"

#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

// How the main window's child processes start: window utilities detached,
// console utilities in a terminal emulator or, without one, in a log window
// that shows their output and hands them the key they wait for.
class TestChildLauncher : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void routes_data();
    void routes();
    void logWindowRunsScript();
    void closingLogWindowEndsChild();

private:
    QTemporaryDir m_dir;
};

namespace {

// Records where a launch would go instead of starting anything.
class RoutingProbe : public ChildLauncher
{
public:
    explicit RoutingProbe(const QString &terminal) : m_terminal(terminal) {}
    QString route;
    QString program;
    QStringList arguments;

protected:
    bool startDetached(const QString &p, const QStringList &a) override
    {
        route = "detached";
        program = p;
        arguments = a;
        return true;
    }
    QString terminalEmulator() const override { return m_terminal; }
    bool showInLogWindow(const QString &p, const QStringList &a) override
    {
        route = "log window";
        program = p;
        arguments = a;
        return true;
    }

private:
    QString m_terminal;
};

} // namespace

void TestChildLauncher::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestChildLauncher::routes_data()
{
    QTest::addColumn<bool>("console");
    QTest::addColumn<QString>("terminal");
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("viaTerminal");
    const QString terminal = "/usr/bin/x-terminal-emulator";
    QTest::newRow("window utility") << false << terminal << "detached" << false;
    QTest::newRow("console utility, terminal") << true << terminal << "detached" << true;
    QTest::newRow("console utility, no terminal") << true << QString() << "log window" << false;
}

void TestChildLauncher::routes()
{
    QFETCH(bool, console);
    QFETCH(QString, terminal);
    QFETCH(QString, route);
    QFETCH(bool, viaTerminal);
    RoutingProbe probe(terminal);
    const QStringList args{"Quillex", "-w", ":/scripts/scripts/orx.qlx"};
    QVERIFY(probe.launch(args, console));
    QCOMPARE(probe.route, route);
    const QString self = QCoreApplication::applicationFilePath();
    if (viaTerminal) {
        QCOMPARE(probe.program, terminal);
        QCOMPARE(probe.arguments, QStringList({"-e", self}) + args);
    } else {
        QCOMPARE(probe.program, self);
        QCOMPARE(probe.arguments, args);
    }
}

void TestChildLauncher::logWindowRunsScript()
{
    const QString script = m_dir.filePath("hello.qlx");
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("-print Настройка модуля\n-print [OK] done\n");
    file.close();
    QPointer<ChildLogWindow> window =
        new ChildLogWindow(TERVANE_BIN, {"Quillex", "-w", script});
    QSignalSpy finished(window.data(), &ChildLogWindow::childFinished);
    window->show();
    QVERIFY(window->start());
    QTRY_VERIFY(window->text().contains("[OK] done"));
    QVERIFY(window->text().contains(QString::fromUtf8("Настройка модуля")));
    // The script runner waits for a key at the end of a "-w" run.
    QVERIFY(!finished.wait(300));
    QVERIFY(window->isRunning());
    QVERIFY(!saveScreenshot(window, "childlogwindow").isEmpty());
    QTest::keyClick(window.data(), Qt::Key_Space);
    QVERIFY(finished.count() == 1 || finished.wait(5000));
    QCOMPARE(finished.first().first().toInt(), 0);
    QVERIFY(window->findChild<QLabel *>()->text().contains(QString::fromUtf8("код 0")));
    // The output stays for the user to read.
    QVERIFY(window->isVisible());
    window->close();
    QTRY_VERIFY(window.isNull());
}

void TestChildLauncher::closingLogWindowEndsChild()
{
    // The child adds a line to a file every 20 ms for as long as it lives.
    const QString beat = m_dir.filePath("beat");
    QPointer<ChildLogWindow> window = new ChildLogWindow(
        "/bin/sh", {"-c", "echo waiting; while :; do echo x >> '" + beat + "'; sleep 0.02; done"});
    window->show();
    QVERIFY(window->start());
    QTRY_VERIFY(window->text().contains("waiting"));
    window->close();
    QTRY_VERIFY(window.isNull());
    const qint64 size = QFileInfo(beat).size();
    QTest::qWait(200);
    QCOMPARE(QFileInfo(beat).size(), size);
}

TERVANE_GUITEST_MAIN(TestChildLauncher)
#include "tst_childlauncher.moc"
