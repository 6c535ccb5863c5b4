/*
 * Streams a range field by field; both operators must keep the same order.
 */
#include "vur/regrange.h"

#include <QDataStream>

QDataStream &operator<<(QDataStream &out, const RegRange &range)
{
    return out << range.first << range.last;
}

QDataStream &operator>>(QDataStream &in, RegRange &range)
{
    return in >> range.first >> range.last;
}
