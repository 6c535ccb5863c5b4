#include "platform/lineinterrupter.h"
#include "tests/support/ptypair.h"

#include <QtTest>

#include <cerrno>
#include <sys/select.h>
#include <thread>
#include <unistd.h>

// Calls on a line that wait as libmodbus waits (select again after a
// signal, then read) ended from outside by their deadline or a stop, and
// the line in its place again afterwards.
class TestLineInterrupter : public QObject
{
    Q_OBJECT
private slots:
    void endsCall_data();
    void endsCall();
    void refusesCallsAfterStop();
};

namespace {

// What the library does for one byte: 1 when it came, 0 at end-of-file,
// -1 after its own time-out or an error.
int waitForByte(int fd, int timeoutMs)
{
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    timeval tv = {timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    int rc;
    while ((rc = select(fd + 1, &set, nullptr, nullptr, &tv)) == -1) {
        if (errno != EINTR)
            return -1;
        FD_ZERO(&set);
        FD_SET(fd, &set);
    }
    if (rc == 0)
        return -1;
    char c;
    return int(read(fd, &c, 1));
}

} // namespace

void TestLineInterrupter::endsCall_data()
{
    QTest::addColumn<int>("deadlineMs");
    QTest::addColumn<int>("stopAfterMs");
    QTest::addColumn<bool>("stoppable");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("result");
    QTest::newRow("deadline") << 100 << -1 << true << int(LineInterrupter::DeadlinePassed) << 0;
    QTest::newRow("stop") << 10000 << 50 << true << int(LineInterrupter::Stopped) << 0;
    QTest::newRow("stop during a call that is not stoppable")
        << 300 << 50 << false << int(LineInterrupter::DeadlinePassed) << 0;
    // The device answers at 50 ms: the call ends by itself.
    QTest::newRow("answer") << 10000 << -1 << true << int(LineInterrupter::Finished) << 1;
}

void TestLineInterrupter::endsCall()
{
    QFETCH(int, deadlineMs);
    QFETCH(int, stopAfterMs);
    QFETCH(bool, stoppable);
    QFETCH(int, outcome);
    QFETCH(int, result);
    PtyPair pty;
    QVERIFY(pty.isValid());
    const int fd = pty.slaveFd();
    LineInterrupter interrupter;
    std::string error;
    QVERIFY2(interrupter.attach(fd, &error), error.c_str());
    std::thread other([&] {
        QThread::msleep(50);
        if (stopAfterMs >= 0)
            interrupter.stop();
        else if (result == 1)
            pty.writeMaster("x");
    });
    QElapsedTimer timer;
    timer.start();
    QVERIFY(interrupter.begin(deadlineMs, stoppable));
    // The library's own time-out would be far later.
    const int got = waitForByte(fd, 20000);
    const int ended = int(interrupter.end());
    const qint64 ms = timer.elapsed();
    other.join();
    QCOMPARE(got, result);
    QCOMPARE(ended, outcome);
    QVERIFY2(ms < 5000, qPrintable(QString::number(ms)));
    if (outcome == LineInterrupter::DeadlinePassed)
        QVERIFY2(ms >= deadlineMs, qPrintable(QString::number(ms)));
    // The line is back in its place: a byte of the device reaches it.
    QVERIFY(pty.writeMaster("y"));
    QCOMPARE(waitForByte(fd, 2000), 1);
    interrupter.detach();
    QVERIFY(pty.writeMaster("z"));
    QCOMPARE(waitForByte(fd, 2000), 1);
}

void TestLineInterrupter::refusesCallsAfterStop()
{
    PtyPair pty;
    LineInterrupter interrupter;
    std::string error;
    QVERIFY2(interrupter.attach(pty.slaveFd(), &error), error.c_str());
    QVERIFY(!interrupter.stopRequested());
    interrupter.stop();
    QVERIFY(interrupter.stopRequested());
    QVERIFY(!interrupter.begin(1000));
    // What puts a device back as it was is still made.
    QVERIFY(interrupter.begin(1000, false));
    QCOMPARE(interrupter.end(), LineInterrupter::Finished);
}

QTEST_GUILESS_MAIN(TestLineInterrupter)
#include "tst_lineinterrupter.moc"
