#ifndef PARAMVALUE_H
#define PARAMVALUE_H

#include "engine/paramdescriptor.h"

#include <QByteArray>
#include <QTime>
#include <QVariant>

class TransferUnit;

// The current raw bytes of one parameter (little-endian, as many as its
// descriptor's byte length) with the time of their last change. The
// descriptor is not owned and must outlive the value.
class ParamValue
{
public:
    explicit ParamValue(ParamDescriptor *descriptor = nullptr);

    QByteArray value;
    ParamDescriptor *descriptor = nullptr;
    // Milliseconds since midnight of the last change, -1 before the first.
    qint32 changedTime = -1;

    // time: milliseconds since midnight.
    bool setFromTransferUnit(const TransferUnit &unit, int time);
    bool isWritable() const;
    // Whole seconds from the last change to the time of day t, across midnight.
    int changedBefore(const QTime &t) const;
    int changedBefore(int msecsSinceMidnight) const;
    // The same in milliseconds; before the first change, from midnight.
    int msecsSinceChange(int msecsSinceMidnight) const;

    QString text() const;
    QString pairText() const;
    QList<ParamDescriptor::Pair> pairs() const;
    QString unitText() const;
    QString displayText() const;
    bool belowMin() const;
    bool aboveMax() const;
    bool setFromText(const QVariant &v);
};

#endif
