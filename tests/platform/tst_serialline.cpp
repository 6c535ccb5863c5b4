/*
 * Drives a SerialLine through one end of a pseudo-terminal while the test plays the device at the
 * other end through PtyPair. The tests that need a device build their own pair and line, so no
 * state passes from one to the next. Where a blocked read has to be fed or woken, a second thread
 * does it and is joined before the test ends. Bounds on elapsed time tell a prompt return from one
 * that sat out its time-out.
 */
#include "platform/serialline.h"
#include "tests/support/ptypair.h"
#include "tests/support/timing.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QtTest>

#include <thread>

class TestSerialLine : public QObject
{
    Q_OBJECT
private slots:
    void controlBytesPassUnchanged();
    void readWaitsForAllBytes();
    void readEndsAtDeadlineKeepingBytes();
    void drainDoesNotBlock();
    void secondOpenIsRefused();
    void nonStandardBaudRates_data();
    void nonStandardBaudRates();
    void lockedWritersNeverInterleave();
    void missingPortIsReported();
    void interruptWakesBlockedRead();
    void lineThatGoesAway();
};

namespace {

// The name has to be set before the open. The result goes back unchecked because one caller
// expects a refusal.
bool openLine(SerialLine &line, const PtyPair &pty)
{
    line.setPortName(pty.slavePath());
    return line.open(QIODevice::ReadWrite);
}

} // namespace

void TestSerialLine::controlBytesPassUnchanged()
{
    PtyPair pty;
    SerialLine line;
    QVERIFY(openLine(line, pty));
    // A terminal in its usual text mode may translate 0d and 0a and take 11 and 13 as flow
    // control, and 00 would end a C string; all must arrive as sent.
    const QByteArray bytes = QByteArray::fromHex("000d0a1113ff");
    QCOMPARE(line.write(bytes), qint64(bytes.size()));
    QCOMPARE(pty.readMaster(bytes.size(), 500), bytes);
    QVERIFY(pty.writeMaster(bytes));
    QCOMPARE(line.read(bytes.size()), bytes);
}

void TestSerialLine::readWaitsForAllBytes()
{
    PtyPair pty;
    SerialLine line;
    QVERIFY(openLine(line, pty));
    line.setReadTimeout(2000);
    // The six bytes come in two halves 50 ms apart, so a read that returned with the first data
    // would give only "abc".
    std::thread peer([&] {
        pty.writeMaster("abc");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pty.writeMaster("def");
    });
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(line.read(6), QByteArray("abcdef"));
    // The bound lies between the 50 ms gap and the 2000 ms time-out, so a read that had all its
    // bytes and still waited would fail.
    QVERIFY(timer.elapsed() < 1000);
    peer.join();
}

// The deadline is the line's, the scheduling noise the machine's: the best of
// a few tries shows the former.
void TestSerialLine::readEndsAtDeadlineKeepingBytes()
{
    PtyPair pty;
    SerialLine line;
    QVERIFY(openLine(line, pty));
    line.setReadTimeout(100);
    const qint64 best = bestOf(6, lateDeadlineMs(100), [&](qint64 &elapsed) {
        // Two bytes are sent and ten asked for, so only the deadline can end the read, and what
        // came before it must be returned.
        QVERIFY(pty.writeMaster("xy"));
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(line.read(10), QByteArray("xy"));
        elapsed = timer.elapsed();
        QVERIFY2(elapsed >= 99, qPrintable(QString::number(elapsed)));
    });
    QVERIFY2(best >= 0 && best <= lateDeadlineMs(100), qPrintable(QString::number(best)));
}

void TestSerialLine::drainDoesNotBlock()
{
    PtyPair pty;
    SerialLine line;
    QVERIFY(openLine(line, pty));
    // Far above the 1000 ms bound below, so that a drain that waited for the read time-out would
    // show.
    line.setReadTimeout(5000);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(line.drain(), QByteArray());
    QVERIFY(pty.writeMaster("late"));
    // drain() takes only what is already there, so the test must first see all four bytes arrive.
    QTRY_COMPARE(line.bytesAvailable(), qint64(4));
    QCOMPARE(line.drain(), QByteArray("late"));
    QVERIFY(timer.elapsed() < 1000);
}

void TestSerialLine::secondOpenIsRefused()
{
    PtyPair pty;
    SerialLine first, second;
    QVERIFY(openLine(first, pty));
    QVERIFY(!openLine(second, pty));
    QVERIFY2(second.errorString().contains("busy"), qPrintable(second.errorString()));
    first.close();
    // The same object that was refused can open the port once the first has closed it, so a
    // refusal leaves nothing behind that blocks a later try.
    QVERIFY(openLine(second, pty));
}

void TestSerialLine::nonStandardBaudRates_data()
{
    QTest::addColumn<int>("baud");
    // 56000 and 28800 have no constant of their own in termios, while 115200 and 1200 do.
    QTest::newRow("56000") << 56000;
    QTest::newRow("28800") << 28800;
    QTest::newRow("115200") << 115200;
    QTest::newRow("1200") << 1200;
}

void TestSerialLine::nonStandardBaudRates()
{
    QFETCH(int, baud);
    PtyPair pty;
    SerialLine line;
    QVERIFY(openLine(line, pty));
    QVERIFY(line.setBaudRate(baud));
    QCOMPARE(line.baudRate(), baud);
}

void TestSerialLine::lockedWritersNeverInterleave()
{
    PtyPair pty;
    SerialLine line;
    QVERIFY(openLine(line, pty));
    QMutex lock;
    const int frames = 200;
    auto writer = [&](char c) {
        const QByteArray frame(16, c);
        for (int i = 0; i < frames; ++i) {
            // Held for one write and released at the end of each pass, so the threads can
            // alternate between frames but not inside one.
            QMutexLocker locker(&lock);
            line.write(frame);
        }
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    QByteArray seen;
    // Reading goes on while the writers run, before the joins: 2 * 200 * 16 = 6400 bytes may be
    // more than the terminal holds, and a blocked writer would never finish. An empty chunk after
    // 2 s ends the loop, and the size check then fails.
    while (seen.size() < 2 * frames * 16) {
        QByteArray chunk = pty.readMaster(2 * frames * 16 - seen.size(), 2000);
        if (chunk.isEmpty())
            break;
        seen += chunk;
    }
    a.join();
    b.join();
    QCOMPARE(seen.size(), 2 * frames * 16);
    // Each slice of 16 must repeat its own first byte; the order of the frames does not matter.
    for (int i = 0; i < seen.size(); i += 16)
        QCOMPARE(seen.mid(i, 16), QByteArray(16, seen[i]));
}

void TestSerialLine::missingPortIsReported()
{
    SerialLine line(QStringLiteral("/dev/ttyNoSuchPort7"));
    QVERIFY(!line.open(QIODevice::ReadWrite));
    QCOMPARE(line.errorString(), QStringLiteral("cannot open /dev/ttyNoSuchPort7: no such port"));
}

void TestSerialLine::interruptWakesBlockedRead()
{
    PtyPair pty;
    SerialLine line;
    QVERIFY(openLine(line, pty));
    // With -1 the read has no deadline, and nothing is sent, so only interrupt() can end it.
    line.setReadTimeout(-1);
    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        line.interrupt();
    });
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(line.read(4), QByteArray());
    QVERIFY(timer.elapsed() < 1000);
    waker.join();
}

// A line that goes away (its adapter pulled out) fails every read and wait
// at once with its reason, even those that would wait without bound, and
// every write after them.
void TestSerialLine::lineThatGoesAway()
{
    PtyPair pty;
    SerialLine line;
    QVERIFY(openLine(line, pty));
    line.setReadTimeout(-1);
    QVERIFY(pty.writeMaster("ab"));
    QCOMPARE(line.read(2), QByteArray("ab"));
    QVERIFY(!line.gone());
    pty.hangUp();
    const QString reason = "the port " + pty.slavePath() + " went away";
    QElapsedTimer timer;
    timer.start();
    char c;
    // This overload returns -1 on failure, which the one returning a QByteArray cannot tell from
    // having no data.
    QCOMPARE(line.read(&c, 1), qint64(-1));
    QVERIFY(line.gone());
    QCOMPARE(line.errorString(), reason);
    QVERIFY(!line.waitForReadyRead(-1));
    QCOMPARE(line.write("x", 1), qint64(-1));
    QCOMPARE(line.errorString(), reason);
    QVERIFY(!line.clearInput());
    // One clock covers the read, the wait, the write and clearInput(), so together they must stay
    // under a second.
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
}

QTEST_GUILESS_MAIN(TestSerialLine)
#include "tst_serialline.moc"
