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

// Days from 1970-01-01 to a valid date of the proleptic Gregorian calendar;
// a QDate's day number would double the cost of a frame's time word.
qint64 daysSince1970(int year, int month, int day)
{
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = y / 400; // years 2000 to 2063 only: never negative
    const int yearOfEra = y - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return qint64(era) * 146097 + dayOfEra - 719468;
}

} // namespace

QDateTime archiveTime(quint32 timeWord)
{
    return ArchiveClock().toDateTime(timeWord);
}

QDateTime ArchiveClock::toDateTime(quint32 timeWord)
{
    qint64 seconds;
    int offset;
    if (!toSeconds(timeWord, &seconds, &offset))
        return QDateTime();
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::OffsetFromUTC, offset);
}

bool ArchiveClock::toSeconds(quint32 timeWord, qint64 *seconds, int *offset)
{
    const ArchiveTimeFields f = archiveTimeFields(timeWord);
    const int year = 2000 + f.yearsSince2000;
    if (!QDate::isValid(year, f.month, f.day) || f.hour > 23 || f.minute > 59 || f.second > 59)
        return false;
    const qint64 local = daysSince1970(year, f.month, f.day) * 86400 + f.hour * 3600 +
                         f.minute * 60 + f.second;

    const quint32 hourWord = timeWord >> 12;
    if (hourWord != m_hour) {
        const QDate date(year, f.month, f.day);
        const int atStart = localOffset(date, QTime(f.hour, 0, 0));
        const int atEnd = localOffset(date, QTime(f.hour, 59, 59));
        if (atStart != atEnd) { // the zone changes inside this hour
            *offset = localOffset(date, QTime(f.hour, f.minute, f.second));
            *seconds = local - *offset;
            return true;
        }
        m_hour = hourWord;
        m_offset = atStart;
    }
    *offset = m_offset;
    *seconds = local - m_offset;
    return true;
}
