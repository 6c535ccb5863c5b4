#ifndef TIMING_H
#define TIMING_H

#include <QtGlobal>

#include <functional>

// Timing checks on a machine shared with other work: the scheduler may hold
// any thread up for a while, which says nothing about the code under test.
// A check that measures a time runs up to `tries` times and keeps the
// smallest figure, stopping once one is within `enough`: the code's own
// waits show in every try, the machine's only in some.
inline qint64 bestOf(int tries, qint64 enough, const std::function<qint64()> &measure)
{
    qint64 best = -1;
    for (int i = 0; i < tries && (best < 0 || best > enough); ++i) {
        const qint64 figure = measure();
        if (best < 0 || figure < best)
            best = figure;
    }
    return best;
}

#endif
