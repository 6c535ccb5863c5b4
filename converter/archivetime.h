#ifndef ARCHIVETIME_H
#define ARCHIVETIME_H

#include <QDateTime>
#include <QtGlobal>

// The fields of a frame's packed time word, from the top bit down: year
// since 2000 (6 bits), month (4), day of the month (5), hour (5), minute (6),
// second (6); as the device wrote them, none checked.
struct ArchiveTimeFields
{
    int yearsSince2000;
    int month;
    int day;
    int hour;
    int minute;
    int second;
};

inline ArchiveTimeFields archiveTimeFields(quint32 timeWord)
{
    return {int(timeWord >> 26),         int((timeWord >> 22) & 0x0f),
            int((timeWord >> 17) & 0x1f), int((timeWord >> 12) & 0x1f),
            int((timeWord >> 6) & 0x3f),  int(timeWord & 0x3f)};
}

// The local date and time of a frame's packed time word; invalid when a
// field is out of range (month 0, 31 February, hour 24 ...). The result
// carries the zone's offset from UTC at that time (Qt::OffsetFromUTC), so
// date() and time() are the device clock's reading and the instant costs no
// further zone lookup.
QDateTime archiveTime(quint32 timeWord);

// archiveTime for a run of frames: remembers the zone's offset for the last
// hour seen, since frames come in time order and a zone lookup costs more
// than the rest of a frame's decoding.
class ArchiveClock
{
public:
    QDateTime toDateTime(quint32 timeWord);
    // The instant of the time word in seconds since 1970 (UTC) and the
    // zone's offset from UTC then, computed without a QDateTime (which
    // allocates): what the reader does for every frame. False for an
    // invalid word.
    bool toSeconds(quint32 timeWord, qint64 *seconds, int *offset);

private:
    quint32 m_hour = 0; // time word without minute and second; 0 matches no valid word
    int m_offset = 0;
};

#endif
