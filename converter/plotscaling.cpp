/*
 * Works out plot scale factors, row thinning and curve colours. The numeric functions answer
 * unusable input, NaN included, with a fixed fallback instead of passing it on.
 */
#include "converter/plotscaling.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

// Rounds the ratio of the peaks to 1, 2, 5 or 10 times a power of ten. Peaks 450 and 10 give 45,
// so r = 4.5 with exponent 1, k = 5 and the result 50.
double curveFactor(double peak, double firstPeak)
{
    const double ratio = peak / firstPeak;
    if (!(ratio > 0) || !std::isfinite(ratio))
        return 1.0;
    double r = ratio;
    int exponent = 0;
    while (r > 10) {
        r /= 10;
        ++exponent;
    }
    while (r < 1) {
        r *= 10;
        --exponent;
    }
    const double k = r < 2 ? 1 : r < 3 ? 2 : r < 7 ? 5 : 10;
    return k * std::pow(10.0, exponent);
}

int autoThinning(qint64 rows, double window, double first, double last)
{
    const double span = last - first;
    if (!(span > 0))
        return 1;
    // Rows inside the window, divided by 500: 100000 rows over a span of 1000 with a window of 100
    // give 10000 / 500 = 20.
    const double thinning = double(rows) * std::min(window, span) / span / 500;
    if (!(thinning >= 1))
        return 1;
    return sliderUnits(thinning);
}

int sliderUnits(double value)
{
    if (std::isnan(value))
        return 0;
    // Converting a double outside int's range is undefined, so the limits are tested before the
    // cast.
    if (value >= double(INT_MAX))
        return INT_MAX;
    if (value <= double(INT_MIN))
        return INT_MIN;
    return int(std::trunc(value));
}

namespace {

// rand() in glibc spans 0 ... RAND_MAX (2^31 - 1).
int randomChannel()
{
    // The 220.0 makes the product a double, which cannot overflow int; results run from 20 to 240.
    return int(220.0 * std::rand() / RAND_MAX + 20);
}

} // namespace

QVector<QColor> curveColours()
{
    QVector<QColor> colours = {Qt::white,    Qt::blue,     Qt::yellow,  Qt::red,
                               Qt::green,    Qt::cyan,     Qt::darkGreen, Qt::magenta,
                               Qt::darkGray, Qt::darkRed,  Qt::darkMagenta};
    while (colours.size() < 50) {
        // Separate statements fix the order of the draws, which constructor arguments would leave
        // open.
        const int blue = randomChannel();
        const int green = randomChannel();
        const int red = randomChannel();
        colours.append(QColor(red, green, blue));
    }
    return colours;
}
