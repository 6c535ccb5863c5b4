#ifndef PLOTSCALING_H
#define PLOTSCALING_H

#include <QColor>
#include <QVector>
#include <QtGlobal>

// The history viewer's arithmetic of scales, kept apart from its widgets.

// The factor by which a later curve is divided so that its peak lands
// near the first curve's: the ratio of the two peaks rounded down to 1, 2,
// 5 or 10 times a power of ten. 1 when there is no such ratio (a first peak
// of 0, a ratio of 0 or below, a peak that is not finite).
double curveFactor(double peak, double firstPeak);

// Every how many rows to plot so that about 500 points fall into a visible
// window of the given seconds, for rows spread evenly between the times
// first and last. A window wider than the data counts as the data's span.
// At least 1.
int autoThinning(qint64 rows, double window, double first, double last);

// A value in scroll-bar or dial units: cut to a whole number and held
// within int, whatever the value (infinite values included).
int sliderUnits(double value);

// The curve colours: Qt's 11 named colours, then opaque colours from the C
// library's generator (channels 20 ... 240) up to 50. Column c uses entry
// c modulo 50.
QVector<QColor> curveColours();

#endif
