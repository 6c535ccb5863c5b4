#ifndef HISTORYTIME_H
#define HISTORYTIME_H

#include <QDateTime>
#include <QtGlobal>

// History time: the viewer, its model and its plot classes count a time as
// seconds since 01.01.1970 00:00:00 local time, as a double. The database
// stores seconds since 1970-01-01 00:00 UTC; the two differ by the zone's
// offset at 1970, a constant for a given zone. All arithmetic is 64-bit, so
// times past 2038 (packed archive times reach 2063) stay right.

// 01.01.1970 00:00:00 local time.
QDateTime historyBaseTime();
// The same moment in seconds since 1970-01-01 00:00 UTC.
qint64 historyBaseSeconds();
// Whether a stored time (seconds since 1970-01-01 00:00 UTC) lies within
// the years a history time can name, about three million years either side
// of 1970; the time arithmetic of the viewer is sound for those only.
bool historyTimeInRange(qint64 stored);
// The moment a history time names, its fraction cut off. Values beyond
// any calendar (non-finite, or further than about three million years)
// give an invalid QDateTime, which prints as an empty text.
QDateTime historyDateTime(const QDateTime &base, double seconds);

#endif
