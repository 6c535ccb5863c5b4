// QwtPlotView's rebuild and rescale of the plot (updateData and its steps).
#include "converter/historycurvedata.h"
#include "converter/paramitemmodeldb.h"
#include "converter/plotscaling.h"
#include "converter/qwtplotview.h"
#include "converter/valuescaledraw.h"
#include "ui_qwtplotview.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QScrollBar>
#include <QSignalBlocker>
#include <qwt_plot_curve.h>
#include <qwt_plot_scaleitem.h>
#include <qwt_scale_widget.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The bar set, without a signal, as near to units as it can stand; the
// units it took.
int setBarNear(QScrollBar *bar, int units)
{
    const int at = std::clamp(units, bar->minimum(), bar->maximum());
    const QSignalBlocker blocker(bar);
    bar->setValue(at);
    return at;
}

} // namespace

void QwtPlotView::updateData(QModelIndex, QModelIndex)
{
    if (zoomOn) {
        rebuild = true;
        return;
    }
    if (!model) {
        ui->plot->replot();
        rebuild = true;
        return;
    }
    const int rows = model->rowCount();
    const int columns = model->columnCount();
    if (rebuild) {
        prepareRebuild(rows, columns);
        for (int column = 1; column < columns; ++column)
            addCurve(column);
        // A rebuild that found boxes made.
        if (checkBoxes.size() > 1)
            checkBoxes.last()->parentWidget()->layout()->setAlignment(checkBoxes.last(),
                                                                      Qt::AlignTop);
        // Nothing finite in the first column: the value window stays where
        // it is.
        if (!std::isfinite(yMin) || !std::isfinite(yMax))
            yMin = yMax = 0;
        growCurveColumn(columns - 1);
    }
    barEnd(ui->progressBar->maximum());
    placeWindow();
    rebuild = true;
}

void QwtPlotView::prepareRebuild(int rows, int columns)
{
    // Makes the next barStart say "Asking for model:".
    ui->statusLabel->setText(QStringLiteral("some"));
    // The rebuild ends before the window can paint the bar: only its range
    // and text change, and the page is not laid out for it and back.
    if (dbEnabled) {
        ui->progressBar->setRange(0, sliderUnits(double(rows) * columns));
        ui->statusLabel->setText(tr("Asking for model:"));
    }
    if (ui->autoScaleCheckBox->isChecked()) {
        thinning = autoThinning(rows, xSpan, model->timeValue(0), model->timeValue(rows - 1));
        ui->thinningSpinBox->setValue(thinning);
    } else {
        thinning = ui->thinningSpinBox->value();
    }
    // Infinite bounds: any finite value of the first column replaces them.
    yMin = std::numeric_limits<double>::infinity();
    yMax = -std::numeric_limits<double>::infinity();
    clearCurves();
}

void QwtPlotView::addCurve(int column)
{
    const QColor colour = colours[column % colours.size()];
    auto *data = new HistoryCurveData(model, column, thinning, 1.0);
    double low = 0;
    double high = 0;
    const bool finite = data->finiteRange(&low, &high);
    auto *curve = new HistoryCurve(QString());
    curve->setPen(QPen(colour));
    // The plot has no legend; an item that asks for one makes the plot go
    // through all its items at each change of the item.
    curve->setItemAttribute(QwtPlotItem::Legend, false);
    curves.append(curve);
    if (curves.size() == 1) {
        clearScaleItems();
        if (column == 1 && finite) {
            yMin = std::min(yMin, low);
            yMax = std::max(yMax, high);
        }
    } else {
        const double factor =
            curveFactor(finite ? high : std::numeric_limits<double>::quiet_NaN(), yMax);
        data->setFactor(factor);
        addScaleItem(colour, factor);
    }
    curve->setData(data);
    curve->attach(ui->plot);
}

void QwtPlotView::addScaleItem(const QColor &colour, double factor)
{
    auto *item = new QwtPlotScaleItem(QwtScaleDraw::LeftScale, 0.0);
    item->setFont(ui->plot->axisWidget(QwtPlot::yLeft)->font());
    item->setScaleDivFromAxis(true);
    QPalette palette = item->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::ButtonText, colour);
    item->setPalette(palette);
    auto *draw = new ValueScaleDraw(factor);
    draw->setAlignment(QwtScaleDraw::LeftScale);
    item->setScaleDraw(draw);
    item->attach(ui->plot);
    scaleItems.append(item);
    valueDraws.append(draw);
}

// Puts the time and value windows and the scroll bars around the data.
void QwtPlotView::placeWindow()
{
    const int rows = model->rowCount();
    const double first = model->timeValue(0);
    const double last = model->timeValue((rows - 1) / thinning * thinning);
    const double tMin = std::min(first, last);
    const double tMax = std::max(first, last);
    const double xUpper = ui->plot->axisScaleDiv(QwtPlot::xBottom).upperBound();
    // The value window only shrinks to fit the first column, never below 1.
    if ((yMax - yMin) * 20 < ySpan) {
        ySpan = std::max(2 * (yMax - yMin), 1.0);
        const QSignalBlocker blocker(ui->dialY);
        ui->dialY->setValue(sliderUnits(-yDialScale * ySpan));
    }
    const double yUpper = ui->plot->axisScaleDiv(QwtPlot::yLeft).upperBound();

    // The right edge goes from the first time to the last, or as far as a
    // window that starts at the first time when the data are shorter; the
    // top edge from a quarter window above the first column's largest value
    // to three quarters above its smallest. The windows stay where they
    // are, unless the bars cannot go there.
    QScrollBar *horizontal = ui->horizontalScrollBar;
    {
        const QSignalBlocker blocker(horizontal);
        horizontal->setMinimum(sliderUnits(tMin * scrollFactor));
        horizontal->setMaximum(sliderUnits(std::max(tMax, tMin + xSpan) * scrollFactor));
    }
    QScrollBar *vertical = ui->verticalScrollBar;
    {
        const QSignalBlocker blocker(vertical);
        const int v = sliderUnits((-0.25 * ySpan - yMax) * yScrollScale);
        const int w = sliderUnits((-0.75 * ySpan - yMin) * yScrollScale);
        vertical->setRange(std::min(v, w), w);
    }
    const double right = placeTimeWindow(xUpper);
    placeValueWindow(yUpper);
    scalesRevis(right);
    ui->plot->replot();
}

// The time window with its right edge where the bar can stand nearest to
// right, and the bar there; the edge it took.
double QwtPlotView::placeTimeWindow(double right)
{
    fitTimeLabels();
    const int units = sliderUnits(right * scrollFactor);
    const int at = setBarNear(ui->horizontalScrollBar, units);
    if (at != units)
        right = at / scrollFactor;
    setAxisRange(QwtPlot::xBottom, right - xSpan, right);
    return right;
}

// The value window with its top edge where the bar can stand nearest to
// top, and the bar there (it counts the top negated).
void QwtPlotView::placeValueWindow(double top)
{
    const int units = sliderUnits(-top * yScrollScale);
    const int at = setBarNear(ui->verticalScrollBar, units);
    if (at != units)
        top = -double(at) / yScrollScale;
    setAxisRange(QwtPlot::yLeft, top - ySpan, top);
}

// After a pan: the bars follow the view, or it comes back to where they
// can stand. A zoomed value window is no window of the value bar, which
// only follows the spans of the dial.
void QwtPlotView::viewMoved()
{
    const QwtPlot *plot = ui->plot;
    const double right = placeTimeWindow(plot->axisScaleDiv(QwtPlot::xBottom).upperBound());
    if (!zoomOn)
        placeValueWindow(plot->axisScaleDiv(QwtPlot::yLeft).upperBound());
    scalesRevis(right);
    ui->plot->replot();
}
