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

#endif
