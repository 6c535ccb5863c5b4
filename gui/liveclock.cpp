/*
 * Judges the age of values and dates their time stamps, with the current time taken through a
 * replaceable function pointer.
 */
#include "gui/liveclock.h"

#include "engine/paramvalue.h"

#include <atomic>

namespace {

const int msecsPerDay = 86400000;

QDateTime systemClock()
{
    return QDateTime::currentDateTime();
}

std::atomic<LiveClock::Clock> currentClock{systemClock};

} // namespace

QDateTime LiveClock::now()
{
    return currentClock.load()();
}

void LiveClock::setClock(Clock clock)
{
    currentClock = clock ? clock : systemClock;
}

bool LiveClock::isFresh(const ParamValue &value, int nowMsecs)
{
    return value.changedTime >= 0 && value.changedBefore(nowMsecs) < freshSeconds;
}

int LiveClock::msecsUntilStale(const ParamValue &value, int nowMsecs)
{
    // A value changed 7500 ms ago gives 500; one already stale at 9000 ms gives 1, never zero or
    // less.
    return qBound(1, freshSeconds * 1000 - value.msecsSinceChange(nowMsecs), freshSeconds * 1000);
}

QDateTime LiveClock::stampOf(const QTime &time, const QDateTime &now)
{
    QDateTime stamp(now.date(), time.isValid() ? time : QTime(0, 0));
    // At 00:00:05 a stamp of 23:59:58 lies almost 24 hours ahead, so it becomes yesterday's.
    if (stamp.time().msecsSinceStartOfDay() - now.time().msecsSinceStartOfDay() > msecsPerDay / 2)
        stamp = QDateTime(now.date().addDays(-1), stamp.time());
    return stamp;
}
