/*
 * Checks a byte buffer that one thread can fill while another reads with a time-out in
 * milliseconds. put() returns 1, or 0 for a lost byte; get() returns 1 for a byte, 0 when the time
 * is up, and -1 once at the place where bytes are missing.
 */
#include "quillex/ringbuffer.h"

#include <QElapsedTimer>
#include <QtTest>
#include <thread>

class TestRingBuffer : public QObject
{
    Q_OBJECT
private slots:
    void wrapsAround();
    void overflowIsReported();
    void getTimesOut();
    void clearDropsBytesAndLoss();
    void wakesWaitingReader();
};

void TestRingBuffer::wrapsAround()
{
    RingBuffer ring(8, 100);
    // Several laps, with the buffer kept nearly full, so every index wraps.
    int next = 0, expected = 0;
    // A buffer of 8 holds 7 bytes. Each lap refills it to 7 and takes 5, so 50 bytes are read
    // through 8 places.
    for (int lap = 0; lap < 10; ++lap) {
        while (next - expected < 7)
            QCOMPARE(ring.put(char(next++)), 1);
        QCOMPARE(ring.available(), 7);
        for (int i = 0; i < 5; ++i) {
            char c = 0;
            QCOMPARE(ring.get(&c), 1);
            QCOMPARE(c, char(expected++));
        }
    }
    QCOMPARE(ring.lostBytes(), 0L);
}

void TestRingBuffer::overflowIsReported()
{
    RingBuffer ring(1024, 20);
    for (int i = 0; i < 1023; ++i)
        QCOMPARE(ring.put(char(i)), 1);
    QCOMPARE(ring.put('x'), 0);
    QCOMPARE(ring.put('y'), 0);
    QCOMPARE(ring.lostBytes(), 2L);

    char c = 0;
    QCOMPARE(ring.get(&c), 1);
    QCOMPARE(c, char(0));
    // Space is free again, but what comes now lies behind the gap.
    QCOMPARE(ring.put('z'), 0);
    for (int i = 1; i < 1023; ++i) {
        QCOMPARE(ring.get(&c), 1);
        QCOMPARE(c, char(i));
    }
    QCOMPARE(ring.get(&c), -1);
    QCOMPARE(ring.get(&c), 0); // reported once
    QCOMPARE(ring.put('a'), 1);
    QCOMPARE(ring.get(&c), 1);
    QCOMPARE(c, 'a');
    // The x, the y and the refused z.
    QCOMPARE(ring.lostBytes(), 3L);
}

void TestRingBuffer::getTimesOut()
{
    RingBuffer ring(16, 100);
    char c = 'q';
    QElapsedTimer t;
    t.start();
    QCOMPARE(ring.get(&c), 0);
    // The 5 ms of slack allow for timer rounding.
    QVERIFY(t.elapsed() >= 95);
    QCOMPARE(c, 'q');
}

void TestRingBuffer::clearDropsBytesAndLoss()
{
    RingBuffer ring(4, 10);
    // Three bytes fit and two are lost, so clear() has both data and a pending gap to forget.
    for (int i = 0; i < 5; ++i)
        ring.put('b');
    ring.clear();
    char c;
    QCOMPARE(ring.get(&c), 0);
    QCOMPARE(ring.lostBytes(), 0L);
    QCOMPARE(ring.put('c'), 1);
    QCOMPARE(ring.get(&c), 1);
    QCOMPARE(c, 'c');
}

void TestRingBuffer::wakesWaitingReader()
{
    RingBuffer ring(16, 5000);
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ring.put('w');
    });
    char c = 0;
    QCOMPARE(ring.get(&c), 1);
    QCOMPARE(c, 'w');
    // The thread uses ring by reference and must end before ring is destroyed.
    writer.join();
}

QTEST_GUILESS_MAIN(TestRingBuffer)
#include "tst_ringbuffer.moc"
