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
    void endsEachCallAtItsDeadline_data();
    void endsEachCallAtItsDeadline();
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

// A pseudo-terminal whose program side, fd(), is watched by an interrupter.
struct WatchedLine
{
    PtyPair pty;
    LineInterrupter interrupter;
    std::string error;

    bool attach() { return pty.isValid() && interrupter.attach(pty.slaveFd(), &error); }
    int fd() const { return pty.slaveFd(); }
};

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
    WatchedLine line;
    QVERIFY2(line.attach(), line.error.c_str());
    PtyPair &pty = line.pty;
    LineInterrupter &interrupter = line.interrupter;
    const int fd = line.fd();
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
    WatchedLine line;
    QVERIFY2(line.attach(), line.error.c_str());
    LineInterrupter &interrupter = line.interrupter;
    QVERIFY(!interrupter.stopRequested());
    interrupter.stop();
    QVERIFY(interrupter.stopRequested());
    QVERIFY(!interrupter.begin(1000));
    // What puts a device back as it was is still made.
    QVERIFY(interrupter.begin(1000, false));
    QCOMPARE(interrupter.end(), LineInterrupter::Finished);
}

void TestLineInterrupter::endsEachCallAtItsDeadline_data()
{
    QTest::addColumn<int>("answeredMs");
    QTest::addColumn<int>("answeredCalls");
    QTest::addColumn<int>("silentMs");
    QTest::newRow("shorter after a longer one") << 10000 << 1 << 100;
    QTest::newRow("longer after a shorter one") << 100 << 1 << 300;
    QTest::newRow("after many answered at once") << 200 << 100 << 200;
}

// Calls answered at once with one deadline, then a call the device leaves
// unanswered with another: it ends at its own deadline, not the earlier
// calls'.
void TestLineInterrupter::endsEachCallAtItsDeadline()
{
    QFETCH(int, answeredMs);
    QFETCH(int, answeredCalls);
    QFETCH(int, silentMs);
    WatchedLine line;
    QVERIFY2(line.attach(), line.error.c_str());
    LineInterrupter &interrupter = line.interrupter;
    const int fd = line.fd();
    for (int i = 0; i < answeredCalls; ++i) {
        QVERIFY(line.pty.writeMaster("x"));
        QVERIFY(interrupter.begin(answeredMs));
        QCOMPARE(waitForByte(fd, 20000), 1);
        QCOMPARE(interrupter.end(), LineInterrupter::Finished);
    }
    QElapsedTimer timer;
    timer.start();
    QVERIFY(interrupter.begin(silentMs));
    QCOMPARE(waitForByte(fd, 20000), 0);
    QCOMPARE(interrupter.end(), LineInterrupter::DeadlinePassed);
    const qint64 ms = timer.elapsed();
    QVERIFY2(ms >= silentMs && ms < 5000, qPrintable(QString::number(ms)));
}

QTEST_GUILESS_MAIN(TestLineInterrupter)
#include "tst_lineinterrupter.moc"
