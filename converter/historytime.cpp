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

QDateTime historyDateTime(const QDateTime &base, double seconds)
{
    const double limit = 1e14;
    if (!(std::fabs(seconds) < limit))
        return QDateTime();
    return base.addSecs(qint64(std::trunc(seconds)));
}
