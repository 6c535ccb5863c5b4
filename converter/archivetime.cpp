#include "converter/archivetime.h"

namespace {

int localOffset(const QDate &date, const QTime &time)
{
    const QDateTime local(date, time, Qt::LocalTime);
    if (local.isValid())
        return local.offsetFromUtc();
    // The zone skips this hour (clocks put forward), but the device clock did
    // write it: count it with the offset in force before the skip.
    const qint64 asUtc = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
    return QDateTime::fromSecsSinceEpoch(asUtc - 86400, Qt::LocalTime).offsetFromUtc();
}

} // namespace

QDateTime archiveTime(quint32 timeWord)
{
    return ArchiveClock().toDateTime(timeWord);
}

QDateTime ArchiveClock::toDateTime(quint32 timeWord)
{
    const int second = int(timeWord & 0x3f);
    const int minute = int((timeWord >> 6) & 0x3f);
    const int hour = int((timeWord >> 12) & 0x1f);
    const int day = int((timeWord >> 17) & 0x1f);
    const int month = int((timeWord >> 22) & 0x0f);
    const int year = 2000 + int(timeWord >> 26);
    if (!QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second))
        return QDateTime();
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);

    const quint32 hourWord = timeWord >> 12;
    if (hourWord != m_hour) {
        const int atStart = localOffset(date, QTime(hour, 0, 0));
        const int atEnd = localOffset(date, QTime(hour, 59, 59));
        if (atStart != atEnd) // the zone changes inside this hour
            return QDateTime(date, time, Qt::OffsetFromUTC, localOffset(date, time));
        m_hour = hourWord;
        m_offset = atStart;
    }
    return QDateTime(date, time, Qt::OffsetFromUTC, m_offset);
}
