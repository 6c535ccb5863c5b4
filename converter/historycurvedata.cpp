/*
 * Turns a parameter's stored samples into plot points and paints them as a short polyline. On a
 * replot, drawSeries takes the visible times from the x map, indexRange finds the points there by
 * binary search, outline cuts them down to the places where the value changes, and the result is
 * mapped, clipped and painted. These steps share the rule that point i stands for row i ×
 * thinning. Values are divided by the factor only for drawing and for the bounding rectangle. The
 * search needs the model's times to ascend.
 */
#include "converter/historycurvedata.h"

#include "converter/paramitemmodeldb.h"

#include <QPainter>
#include <qwt_clipper.h>
#include <qwt_painter.h>
#include <qwt_point_mapper.h>
#include <qwt_scale_map.h>
#include <qwt_symbol.h>

#include <algorithm>
#include <cmath>

// A thinning of 0 or less counts as 1, which keeps the divisions by it below defined.
HistoryCurveData::HistoryCurveData(const ParamItemModelDB *model, int column, int thinning,
                                   double factor)
    : model(model), column(column), thinning(std::max(1, thinning)), factor(factor)
{
}

size_t HistoryCurveData::size() const
{
    // Rounds up, so that a last partial step still has its point: 10 rows at thinning 4 give 3
    // points, at rows 0, 4 and 8.
    const size_t rows = size_t(model->rowCount());
    return (rows + size_t(thinning) - 1) / size_t(thinning);
}

double HistoryCurveData::timeOfPoint(size_t i) const
{
    return model->timeValue(int(i * size_t(thinning)));
}

double HistoryCurveData::drawn(double value) const
{
    return std::isfinite(value) ? value / factor : 0.0;
}

QPointF HistoryCurveData::sample(size_t i) const
{
    const int row = int(i * size_t(thinning));
    return QPointF(model->timeValue(row), drawn(model->cellValue(row, column)));
}

QRectF HistoryCurveData::boundingRect() const
{
    double low = 0;
    double high = 0;
    finiteRange(&low, &high);
    const double first = timeOfPoint(0);
    const double last = timeOfPoint(size() - 1);
    // A negative factor turns the range over: 2 to 6 divided by -2 runs from -1 to -3, and
    // normalized() puts the smaller bound first again.
    return QRectF(QPointF(first, low / factor), QPointF(last, high / factor)).normalized();
}

// Leaves both outputs untouched when it returns false; boundingRect relies on that and presets
// them to 0.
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
        // Set after both comparisons, so that the first value taken becomes the low and the high
        // bound alike.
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
        // The column's range goes through take() rather than straight to the outputs, because the
        // 0 read before the first sample may already be in them.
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
        // Rounds start up to the next multiple of the thinning. At thinning 10 a sample at row 12
        // rounds to 20: it is plotted when the next sample is at row 25, but not when that is at
        // row 18.
        return (start + thinning - 1) / thinning * thinning < next;
    };
    samples.forEach([&](qint32 row, double value) {
        // A sample can be judged only once the next one's row is known, so each call settles the
        // sample before it.
        if (previousRow >= 0 && plotted(previousRow, row))
            take(previousValue);
        previousRow = row;
        previousValue = value;
    });
    // The last sample holds to the end of the table, so the row count stands in for the next
    // sample's row.
    if (previousRow >= 0 && plotted(previousRow, rows))
        take(previousValue);
    return found;
}

// With points at times 0, 10, 20, 30 and 40 and a window of 12 to 28, begin is 2 and end is 3, so
// the result is points 1 to 3. The outputs are written only when it returns true.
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
    // Only hi is reset: the first point after right cannot come before begin, so the second search
    // goes on from there.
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

// At thinning 1 and factor 1, a sample of 5 at row 0 and one of 7 at row 4 give, for points 0 to
// 9, the values 5 at 0, 5 at 3, 7 at 4 and 7 at 9.
QPolygonF HistoryCurveData::outline(int from, int to) const
{
    QPolygonF points;
    if (from > to)
        return points;
    const HistoryColumn &samples = model->columnSamples(column);
    int last = from;
    auto add = [&](int point, double value) {
        points.append(QPointF(timeOfPoint(size_t(point)), value));
        last = point;
    };
    // Before its first sample a parameter reads 0.
    const std::ptrdiff_t before = samples.sampleAtOrBefore(qint32(qint64(from) * thinning));
    double held = drawn(before < 0 ? 0.0 : samples.value(size_t(before)));
    add(from, held);
    auto change = [&](int point, double value) {
        // Compares values as drawn, so a change from 0 to NaN adds no point.
        if (value == held)
            return;
        // The old value's last point is left out when it is already the latest one added, as when
        // the value changes at two neighbouring points.
        if (point - 1 > last)
            add(point - 1, held);
        add(point, value);
        held = value;
    };
    // Point p shows the last sample at or before row p * thinning, so of
    // the samples that first show at one point only the last is drawn.
    int pending = -1;
    double pendingValue = 0;
    for (size_t i = size_t(before + 1); i < samples.size(); ++i) {
        // Rounds up to the first point that can show the sample: at thinning 10, rows 12 and 18
        // both go to point 2, and the later one replaces the earlier as pending.
        const qint64 point = (qint64(samples.row(i)) + thinning - 1) / thinning;
        if (point > to)
            break;
        if (point != pending && pending >= 0)
            change(pending, pendingValue);
        pending = int(point);
        pendingValue = drawn(samples.value(i));
    }
    // The loop leaves its last pending sample undrawn, whether it ran out of samples or stopped
    // beyond to.
    if (pending >= 0)
        change(pending, pendingValue);
    if (last < to)
        add(to, held);
    return points;
}

void HistoryCurve::drawSeries(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                              const QRectF &canvasRect, int from, int to) const
{
    const auto *history = dynamic_cast<const HistoryCurveData *>(data());
    if (history) {
        int first = 0;
        int last = 0;
        // An inverted axis has s1 above s2, while indexRange wants the smaller time first.
        if (!history->indexRange(std::min(xMap.s1(), xMap.s2()), std::max(xMap.s1(), xMap.s2()),
                                 &first, &last))
            return;
        from = std::max(from, first);
        // A negative to means up to the last point, as in Qwt's own drawSeries.
        to = to < 0 ? last : std::min(to, last);
        if (from > to)
            return;
    }
    // Symbols, a brush or curve fitting depend on points that the outline drops, so such curves
    // take Qwt's path, though still with the narrowed range.
    const bool plainLines = style() == Lines && !symbol() && brush().style() == Qt::NoBrush &&
                            !testCurveAttribute(Fitted);
    if (!history || !plainLines) {
        QwtPlotCurve::drawSeries(painter, xMap, yMap, canvasRect, from, to);
        return;
    }
    // What QwtPlotCurve does for lines, on the outline.
    const QwtPointSeriesData outline(history->outline(from, to));
    QwtPointMapper mapper;
    mapper.setFlag(QwtPointMapper::RoundPoints, QwtPainter::roundingAlignment(painter));
    mapper.setBoundingRect(canvasRect);
    QPolygonF line = mapper.toPolygonF(xMap, yMap, &outline, 0, int(outline.size()) - 1);
    painter->save();
    painter->setPen(pen());
    if (testPaintAttribute(ClipPolygons)) {
        // The clip rectangle grows by the pen's width, at least 1, so that the cut ends of the
        // line fall outside the canvas.
        const qreal width = std::max(qreal(1.0), painter->pen().widthF());
        line = QwtClipper::clipPolygonF(canvasRect.adjusted(-width, -width, width, width), line,
                                        false);
    }
    QwtPainter::drawPolyline(painter, line);
    painter->restore();
}
