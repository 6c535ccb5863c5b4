#include "scriptrunner/scriptserialport.h"
#include "tests/support/ptypair.h"
#include "tests/support/timing.h"

#include <QElapsedTimer>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

class TestScriptSerialPort : public QObject
{
    Q_OBJECT
private slots:
    void applyOption_data();
    void applyOption();
    void configureSkipsRunsOfBlanks();
    void configureResetsTimeouts();
    void comNamesGoThroughThePortMap();
    void readWithoutTimeoutDoesNotWait();
    void readTimeoutOnSilentLine();
    void charDelaySlowsOutput();
    void failedSlowWriteIsReported();
    void writeTimeoutOnFullLine();
};

namespace {

const QIODevice::OpenMode portMode = QIODevice::ReadWrite | QIODevice::Unbuffered;

bool openOn(ScriptSerialPort &port, const PtyPair &pty, const QString &options)
{
    port.configure(QStringLiteral("-p=%1 ").arg(pty.slavePath()) + options);
    if (!port.open(portMode))
        return false;
    return port.configure(QStringLiteral("-p=%1 ").arg(pty.slavePath()) + options);
}

// Fills the pseudo-terminal towards the peer until it takes nothing more.
// The kernel moves bytes on behind the writer's back, so the line counts as
// full only when it has refused everything for a while: long enough for
// the kernel's worker to have had its turn on a busy machine too.
void fillLine(const PtyPair &pty)
{
    int fd = ::open(pty.slavePath().toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY);
    QVERIFY(fd >= 0);
    char chunk[4096] = {};
    QElapsedTimer refused;
    refused.start();
    while (refused.elapsed() < 300) {
        if (::write(fd, chunk, sizeof chunk) > 0)
            refused.restart();
        else
            QTest::qSleep(2);
    }
    ::close(fd);
}

} // namespace

void TestScriptSerialPort::applyOption_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("known");
    QTest::addColumn<int>("baud");
    QTest::addColumn<QString>("portName");
    QTest::addColumn<int>("readTimeout");
    QTest::addColumn<int>("writeMultiplier");
    QTest::addColumn<int>("charDelay");
    // Starting from 9600 baud, port "X", no time-outs, no delay.
    QTest::newRow("-b=300") << "-b=300" << true << 300 << "X" << 0 << 0 << 0;
    QTest::newRow("-b=115200") << "-b=115200" << true << 115200 << "X" << 0 << 0 << 0;
    QTest::newRow("-b=14400 not in the table") << "-b=14400" << false << 9600 << "X" << 0 << 0 << 0;
    QTest::newRow("-b=56000 not in the table") << "-b=56000" << false << 9600 << "X" << 0 << 0 << 0;
    QTest::newRow("-p") << "-p=COM3" << true << 9600 << "COM3" << 0 << 0 << 0;
    QTest::newRow("-p without =") << "-p" << true << 9600 << "" << 0 << 0 << 0;
    QTest::newRow("-p path") << "-p=/dev/ttyUSB0" << true << 9600 << "/dev/ttyUSB0" << 0 << 0 << 0;
    QTest::newRow("-rt") << "-rt=250" << true << 9600 << "X" << 250 << 0 << 0;
    QTest::newRow("-wt") << "-wt=100" << true << 9600 << "X" << 0 << 100 << 0;
    QTest::newRow("-cd") << "-cd=10" << true << 9600 << "X" << 0 << 0 << 10;
    QTest::newRow("bad number counts as 0") << "-cd=ten" << true << 9600 << "X" << 0 << 0 << 0;
    QTest::newRow("negative time-out is no wait") << "-rt=-5" << true << 9600 << "X" << 0 << 0 << 0;
    QTest::newRow("key in another case") << "-B=300" << false << 9600 << "X" << 0 << 0 << 0;
    QTest::newRow("unknown key") << "-t=1000" << false << 9600 << "X" << 0 << 0 << 0;
}

void TestScriptSerialPort::applyOption()
{
    QFETCH(QString, field);
    ScriptSerialPort port;
    port.configure(QStringLiteral("-p=X -b=9600"));
    QTEST(port.applyOption(field), "known");
    QTEST(port.baudRate(), "baud");
    QTEST(port.portName(), "portName");
    QTEST(port.readTimeout(), "readTimeout");
    QTEST(port.writeTimeoutMultiplier(), "writeMultiplier");
    QTEST(port.charDelay(), "charDelay");
}

void TestScriptSerialPort::configureSkipsRunsOfBlanks()
{
    ScriptSerialPort port;
    QVERIFY(port.configure(QStringLiteral("  -p=COM7   -b=300\t -rt=40  -bogus ")));
    QCOMPARE(port.portName(), QStringLiteral("COM7"));
    QCOMPARE(port.baudRate(), 300);
    QCOMPARE(port.readTimeout(), 40);
}

void TestScriptSerialPort::configureResetsTimeouts()
{
    ScriptSerialPort port;
    port.configure(QStringLiteral("-p=COM1 -b=300 -rt=3000 -wt=100 -cd=5"));
    port.configure(QStringLiteral("-rt=5000"));
    QCOMPARE(port.readTimeout(), 5000);
    QCOMPARE(port.writeTimeoutMultiplier(), 0);
    // Name, speed and delay are settings of the port, not time-outs.
    QCOMPARE(port.portName(), QStringLiteral("COM1"));
    QCOMPARE(port.baudRate(), 300);
    QCOMPARE(port.charDelay(), 5);
    port.configure(QString());
    QCOMPARE(port.readTimeout(), 0);
}

void TestScriptSerialPort::comNamesGoThroughThePortMap()
{
    PtyPair pty;
    qputenv("TERVANE_COM_PORTS", ("/nonexistent/a:" + pty.slavePath()).toLocal8Bit());
    ScriptSerialPort port;
    port.configure(QStringLiteral("-p=COM2 -b=115200"));
    QVERIFY2(port.open(portMode), qPrintable(port.errorString()));
    QCOMPARE(port.devicePath(), pty.slavePath());
    QCOMPARE(port.baudRate(), 115200);
    port.close();
    port.configure(QStringLiteral("-p=COM1"));
    QVERIFY(!port.open(portMode));
    QVERIFY(port.errorString().contains(QLatin1String("no such port")));
    qunsetenv("TERVANE_COM_PORTS");
}

void TestScriptSerialPort::readWithoutTimeoutDoesNotWait()
{
    PtyPair pty;
    ScriptSerialPort port;
    QVERIFY(openOn(port, pty, QString()));
    // The best of a few tries, so that the scheduler's noise is not taken
    // for a wait.
    char c;
    const qint64 best = bestOf(3, noLineWaitMs - 1, [&](qint64 &elapsed) {
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(port.read(&c, 1), qint64(0));
        elapsed = timer.elapsed();
    });
    QVERIFY2(best >= 0 && best < noLineWaitMs, qPrintable(QString::number(best)));
    QVERIFY(pty.writeMaster("k"));
    qint64 got = 0;
    for (int i = 0; i < 100 && got == 0; ++i) {
        QTest::qWait(5);
        got = port.read(&c, 1);
    }
    QCOMPARE(got, qint64(1));
    QCOMPARE(c, 'k');
}

// A read never ends before its time-out; how late it ends is the machine's
// scheduling noise as well, so the best of a few tries judges that.
void TestScriptSerialPort::readTimeoutOnSilentLine()
{
    PtyPair pty;
    ScriptSerialPort port;
    QVERIFY(openOn(port, pty, QStringLiteral("-rt=250")));
    const qint64 best = bestOf(6, lateDeadlineMs(250), [&](qint64 &elapsed) {
        QElapsedTimer timer;
        timer.start();
        char c;
        QCOMPARE(port.read(&c, 1), qint64(0));
        elapsed = timer.elapsed();
        QVERIFY2(elapsed >= 220, qPrintable(QString::number(elapsed)));
    });
    QVERIFY2(best >= 0 && best <= lateDeadlineMs(250), qPrintable(QString::number(best)));
}

void TestScriptSerialPort::charDelaySlowsOutput()
{
    PtyPair pty;
    ScriptSerialPort port;
    QVERIFY(openOn(port, pty, QStringLiteral("-cd=10")));
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(port.write("12345678"), qint64(8));
    QVERIFY2(timer.elapsed() >= 80, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(pty.readMaster(8, 500), QByteArray("12345678"));
}

// A byte that cannot go out must not be reported as written.
void TestScriptSerialPort::failedSlowWriteIsReported()
{
    PtyPair pty;
    ScriptSerialPort port;
    QVERIFY(openOn(port, pty, QStringLiteral("-cd=1 -wt=20")));
    fillLine(pty);
    QCOMPARE(port.write("12345678"), qint64(-1));
    QVERIFY(!port.errorString().isEmpty());
}

// The line stays full: each try ends at its time-out of 40 ms, far below the
// default bound of two seconds; the best of a few tries judges how late.
void TestScriptSerialPort::writeTimeoutOnFullLine()
{
    PtyPair pty;
    ScriptSerialPort port;
    QVERIFY(openOn(port, pty, QStringLiteral("-wt=5")));
    fillLine(pty);
    const qint64 best = bestOf(6, 199, [&](qint64 &elapsed) {
        QElapsedTimer timer;
        timer.start();
        QVERIFY(port.write("12345678") < 8);
        elapsed = timer.elapsed();
    });
    QVERIFY2(best >= 0 && best < 200, qPrintable(QString::number(best)));
}

QTEST_GUILESS_MAIN(TestScriptSerialPort)
#include "tst_scriptserialport.moc"
