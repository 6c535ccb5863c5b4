#include "converter/historycurvedata.h"

#include "converter/paramitemmodeldb.h"

#include <qwt_scale_map.h>

#include <algorithm>
#include <cmath>

HistoryCurveData::HistoryCurveData(const ParamItemModelDB *model, int column, int thinning,
                                   double factor)
    : model(model), column(column), thinning(std::max(1, thinning)), factor(factor)
{
}

size_t HistoryCurveData::size() const
{
    const size_t rows = size_t(model->rowCount());
    return (rows + size_t(thinning) - 1) / size_t(thinning);
}

double HistoryCurveData::timeOfPoint(size_t i) const
{
    return model->timeValue(int(i * size_t(thinning)));
}

QPointF HistoryCurveData::sample(size_t i) const
{
    const int row = int(i * size_t(thinning));
    const double value = model->cellValue(row, column);
    return QPointF(model->timeValue(row), std::isfinite(value) ? value / factor : 0.0);
}

QRectF HistoryCurveData::boundingRect() const
{
    double low = 0;
    double high = 0;
    finiteRange(&low, &high);
    const double first = timeOfPoint(0);
    const double last = timeOfPoint(size() - 1);
    return QRectF(QPointF(first, low / factor), QPointF(last, high / factor)).normalized();
}

bool HistoryCurveData::finiteRange(double *low, double *high) const
{
    const HistoryColumn &samples = model->columnSamples(column);
    const qint64 rows = model->rowCount();
    bool found = false;
    auto take = [&](double v) {
        if (!std::isfinite(v))
            return;
        if (!found || v < *low)
            *low = v;
        if (!found || v > *high)
            *high = v;
        found = true;
    };
    // Before its first sample a parameter reads 0, and row 0 is always
    // plotted.
    if (samples.isEmpty() || samples.row(0) > 0)
        take(0.0);
    // Without thinning every sample is plotted.
    double columnLow = 0;
    double columnHigh = 0;
    if (thinning == 1) {
        if (samples.finiteRange(&columnLow, &columnHigh)) {
            take(columnLow);
            take(columnHigh);
        }
        return found;
    }
    // A sample is plotted when a multiple of the thinning falls between its
    // row and the next sample's.
    qint64 previousRow = -1;
    double previousValue = 0;
    auto plotted = [&](qint64 start, qint64 next) {
        return (start + thinning - 1) / thinning * thinning < next;
    };
    samples.forEach([&](qint32 row, double value) {
        if (previousRow >= 0 && plotted(previousRow, row))
            take(previousValue);
        previousRow = row;
        previousValue = value;
    });
    if (previousRow >= 0 && plotted(previousRow, rows))
        take(previousValue);
    return found;
}

bool HistoryCurveData::indexRange(double left, double right, int *from, int *to) const
{
    const size_t points = size();
    // First point at or after left, first point after right.
    size_t lo = 0;
    size_t hi = points;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (timeOfPoint(mid) < left)
            lo = mid + 1;
        else
            hi = mid;
    }
    const size_t begin = lo;
    hi = points;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (timeOfPoint(mid) <= right)
            lo = mid + 1;
        else
            hi = mid;
    }
    const size_t end = lo;
    // Every point left of the window, or every point right of it.
    if (begin == points || end == 0)
        return false;
    *from = int(begin > 0 ? begin - 1 : 0);
    *to = int(std::min(end, points - 1));
    return true;
}

void HistoryCurve::drawSeries(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                              const QRectF &canvasRect, int from, int to) const
{
    const auto *history = dynamic_cast<const HistoryCurveData *>(data());
    if (history) {
        int first = 0;
        int last = 0;
        if (!history->indexRange(std::min(xMap.s1(), xMap.s2()), std::max(xMap.s1(), xMap.s2()),
                                 &first, &last))
            return;
        from = std::max(from, first);
        to = to < 0 ? last : std::min(to, last);
        if (from > to)
            return;
    }
    QwtPlotCurve::drawSeries(painter, xMap, yMap, canvasRect, from, to);
}
