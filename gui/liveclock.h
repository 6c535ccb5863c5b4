#ifndef LIVECLOCK_H
#define LIVECLOCK_H

#include <QDateTime>

class ParamValue;

// The wall clock of the live tables: which values are fresh, and the dates
// of history rows. Local time. Tests put in their own clock; it is read in
// the GUI thread only.
class LiveClock
{
public:
    using Clock = QDateTime (*)();

    static QDateTime now();
    // nullptr puts the system clock back.
    static void setClock(Clock clock);

    // A value is fresh while fewer than 8 whole seconds have passed since its
    // last change. A value that never changed is not fresh.
    static const int freshSeconds = 8;
    static bool isFresh(const ParamValue &value, int nowMsecs);
    // Milliseconds until a fresh value stops being fresh (1 to 8000).
    static int msecsUntilStale(const ParamValue &value, int nowMsecs);
    // The date and time of a time of day stamped a moment ago: today's,
    // unless it lies more than 12 hours ahead of the clock (a stamp made
    // just before midnight and taken just after it), then yesterday's.
    static QDateTime stampOf(const QTime &time, const QDateTime &now);
};

#endif
