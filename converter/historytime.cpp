#include "converter/historytime.h"

#include <cmath>

QDateTime historyBaseTime()
{
    return QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime);
}

qint64 historyBaseSeconds()
{
    return historyBaseTime().toSecsSinceEpoch();
}

namespace {

// History times as far as the calendar of historyDateTime reaches.
const double historyTimeLimit = 1e14;

} // namespace

bool historyTimeInRange(qint64 stored)
{
    // A day's margin covers any zone's offset from UTC.
    const qint64 limit = qint64(historyTimeLimit) - 86400;
    return stored > -limit && stored < limit;
}

QDateTime historyDateTime(const QDateTime &base, double seconds)
{
    if (!(std::fabs(seconds) < historyTimeLimit))
        return QDateTime();
    return base.addSecs(qint64(std::trunc(seconds)));
}
