#ifndef HISTORYCURVEDATA_H
#define HISTORYCURVEDATA_H

#include <qwt_plot_curve.h>
#include <qwt_series_data.h>

#include <QPolygonF>

#include <cstddef>

class ParamItemModelDB;

// One parameter column of the history model as a curve's points, read from
// the model's own storage (no copy): point i is the time of row
// i × thinning and the value the table shows there, divided by the curve's
// factor. A value that is not finite is drawn as 0.
//
// The model must outlive the data and not change under it. GUI thread.
class HistoryCurveData : public QwtSeriesData<QPointF>
{
public:
    HistoryCurveData(const ParamItemModelDB *model, int column, int thinning, double factor);

    size_t size() const override;
    QPointF sample(size_t i) const override;
    QRectF boundingRect() const override;

    void setFactor(double newFactor) { factor = newFactor; }

    // The smallest and largest finite value at the plotted rows, before the
    // division; false when there is none.
    bool finiteRange(double *low, double *high) const;
    // The points to draw for a time window: those inside it and one more on
    // each side, so that lines leaving the window are drawn. False when
    // none is near it.
    bool indexRange(double left, double right, int *from, int *to) const;
    // The points from ... to that draw the same line as all of them: the
    // two ends, and where the drawn value changes, the last point of the
    // old value and the first of the new one. Between them a held value is
    // a horizontal line either way. Costs the parameter's samples in that
    // range, not its rows.
    QPolygonF outline(int from, int to) const;

private:
    double timeOfPoint(size_t i) const;
    double drawn(double value) const;

    const ParamItemModelDB *model;
    int column;
    int thinning;
    double factor;
};

// A curve of HistoryCurveData that draws only the outline of the points of
// the visible time window: a long history, or thousands of parameters that
// each change a few times, would otherwise be mapped point by point on
// every replot. Drawn as Qwt draws a curve of plain lines (no symbols,
// brush or fitting), which is how the viewer sets its curves; anything
// else is drawn by QwtPlotCurve as it is.
class HistoryCurve : public QwtPlotCurve
{
public:
    using QwtPlotCurve::QwtPlotCurve;

    void drawSeries(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                    const QRectF &canvasRect, int from, int to) const override;
};

#endif
