#ifndef HISTORYCURVEDATA_H
#define HISTORYCURVEDATA_H

#include <qwt_plot_curve.h>
#include <qwt_series_data.h>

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

private:
    double timeOfPoint(size_t i) const;

    const ParamItemModelDB *model;
    int column;
    int thinning;
    double factor;
};

// A curve of HistoryCurveData that draws only the points of the visible
// time window: a long history would otherwise be mapped whole on every
// replot.
class HistoryCurve : public QwtPlotCurve
{
public:
    using QwtPlotCurve::QwtPlotCurve;

    void drawSeries(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                    const QRectF &canvasRect, int from, int to) const override;
};

#endif
