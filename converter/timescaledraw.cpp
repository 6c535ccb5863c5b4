/*
 * Formats each axis value as a date and time counted from baseTime.
 */
#include "converter/timescaledraw.h"

#include "converter/historytime.h"

TimeScaleDraw::TimeScaleDraw(const QDateTime &base) : baseTime(base) {}

QwtText TimeScaleDraw::label(double value) const
{
    return historyDateTime(baseTime, value).toString(QStringLiteral("dd.MM.yy hh:mm:ss"));
}
