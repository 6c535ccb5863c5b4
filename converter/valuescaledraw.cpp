/*
 * Multiplies ticks back: 2.5 with factor 10 reads "25".
 */
#include "converter/valuescaledraw.h"

ValueScaleDraw::ValueScaleDraw(double factor) : factor(factor) {}

QwtText ValueScaleDraw::label(double value) const
{
    return QStringLiteral("%1").arg(value * factor);
}
