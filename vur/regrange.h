#ifndef REGRANGE_H
#define REGRANGE_H

#include <QtGlobal>

class QDataStream;

// One entry of a test plan for functions 03, 04 and 16: registers first to
// last, both included. In a plan file it is two big-endian qint32, first
// then last.
struct RegRange
{
    qint32 first = 0;
    qint32 last = 0;

    // Number of registers; only meaningful when first <= last.
    int count() const { return last - first + 1; }
    bool operator==(const RegRange &other) const
    {
        return first == other.first && last == other.last;
    }
};

QDataStream &operator<<(QDataStream &out, const RegRange &range);
QDataStream &operator>>(QDataStream &in, RegRange &range);

#endif
