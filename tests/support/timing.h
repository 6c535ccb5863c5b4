#ifndef TIMING_H
#define TIMING_H

#include <QTest>
#include <QtGlobal>

#include <functional>

// Timing checks on a machine shared with other work: the scheduler may hold
// any thread up for a while, which says nothing about the code under test.
// A check that measures a time runs up to `tries` times and keeps the
// smallest figure, stopping once one is within `enough`: the code's own
// waits show in every try, the machine's only in some. A try that returns -1
// has failed and is tried again; a check (QVERIFY, QCOMPARE) that fails in a
// try ends the tries, and the result is -1.
inline qint64 bestOf(int tries, qint64 enough, const std::function<qint64()> &measure)
{
    qint64 best = -1;
    for (int i = 0; i < tries && (best < 0 || best > enough); ++i) {
        const qint64 figure = measure();
        if (QTest::currentTestFailed())
            return -1;
        if (best < 0 || figure < best)
            best = figure;
    }
    return best;
}

// The same for a try that checks as it goes: QVERIFY and QCOMPARE return
// from a function without a value, so the try hands its figure back in
// `figure`.
inline qint64 bestOf(int tries, qint64 enough, const std::function<void(qint64 &figure)> &measure)
{
    return bestOf(tries, enough, [&] {
        qint64 figure = -1;
        measure(figure);
        return figure;
    });
}

// Bounds on the times that tests check. The whole suite runs at once on a
// busy machine, under the sanitizers too: each bound lies well between what
// such a machine takes and what the fault it guards would take.

// The longest that a thread which must never wait for a serial line (the GUI
// thread, a caller that only queues a write) may be held. A wait for one
// answer time-out of a line (250 ms) passes it; the GUI thread of a loaded
// machine under the sanitizers is held up to about 95 ms by its own work.
constexpr qint64 noLineWaitMs = 150;

// How late a wait for `timeoutMs` may end: a loaded machine ends it a few ms
// late, while a wait that lasts a second time-out (a deadline begun again, a
// settle or a request more) passes this.
constexpr qint64 lateDeadlineMs(qint64 timeoutMs)
{
    return timeoutMs * 3 / 2;
}

#endif
