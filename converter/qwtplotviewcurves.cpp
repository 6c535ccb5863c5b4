// QwtPlotView's rebuild and rescale of the plot (updateData and its steps).
#include "converter/historycurvedata.h"
#include "converter/paramitemmodeldb.h"
#include "converter/plotscaling.h"
#include "converter/qwtplotview.h"
#include "converter/valuescaledraw.h"
#include "ui_qwtplotview.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <qwt_plot_curve.h>
#include <qwt_plot_scaleitem.h>
#include <qwt_scale_widget.h>

#include <algorithm>
#include <cmath>
#include <limits>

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
    const int boxes = checkBoxes.size();
    // The boxes of a new model come together: their column is laid out
    // once for all of them rather than once for each box shown, and is
    // hidden meanwhile, since each box shown on a shown column would look
    // through all the others.
    const bool newBoxes = rebuild && columns > boxes;
    if (newBoxes)
        ui->curveColumn->hide();
    ui->curveLayout->setEnabled(false);
    if (rebuild) {
        prepareRebuild(rows, columns);
        for (int column = 1; column < columns; ++column)
            addCurve(column);
        // A rebuild that found its boxes made.
        if (boxes > 1 && checkBoxes.size() == boxes)
            ui->curveLayout->setAlignment(checkBoxes.last(), Qt::AlignTop);
        // Nothing finite in the first column: the value window stays where
        // it is.
        if (!std::isfinite(yMin) || !std::isfinite(yMax))
            yMin = yMax = 0;
    }
    barEnd(ui->progressBar->maximum());
    ui->curveLayout->setEnabled(true);
    if (newBoxes)
        ui->curveColumn->show();
    if (checkBoxes.size() != boxes) {
        dropSpareCheckBoxes();
        fitCurveColumn();
    }
    placeWindow();
    rebuild = true;
}

void QwtPlotView::prepareRebuild(int rows, int columns)
{
    // Makes the next barStart say "Asking for model:".
    ui->statusLabel->setText(QStringLiteral("some"));
    if (dbEnabled)
        barStart(sliderUnits(double(rows) * columns));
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
    addCheckBox(column);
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

// Boxes live as long as the model: a rebuild finds them made already.
void QwtPlotView::addCheckBox(int column)
{
    if (boxCount < curves.size())
        ++boxCount;
    if (boxCount < checkBoxes.size())
        return;
    QCheckBox *box = nullptr;
    if (column - 1 < spareBoxes.size())
        std::swap(box, spareBoxes[column - 1]);
    if (!box)
        box = makeCheckBox(column);
    box->setText(
        model->headerData(column, Qt::Horizontal).toString().replace(QLatin1Char('\n'),
                                                                      QLatin1Char(' ')));
    box->setChecked(false);
    box->setEnabled(!zoomOn);
    ui->curveLayout->addWidget(box);
    box->show();
    checkBoxes.append(box);
    connect(box, SIGNAL(clicked(bool)), this, SLOT(curvVisibleChanged(bool)));
}

// A hidden box in the colour of a column, made in the curve column, its
// style worked out; the text comes with the model.
QCheckBox *QwtPlotView::makeCheckBox(int column)
{
    const QColor colour = colours[column % colours.size()];
    auto *box = new QCheckBox(ui->curveColumn);
    box->hide();
    QPalette palette = box->palette();
    palette.setColor(QPalette::WindowText, colour);
    box->setPalette(palette);
    box->setStyleSheet(QStringLiteral("color: rgba(%1,%2,%3,255);\nbackground-color:rgba(0,139,0,0)")
                           .arg(colour.red())
                           .arg(colour.green())
                           .arg(colour.blue()));
    box->ensurePolished();
    return box;
}

// While a file is read the window has nothing else to do: the boxes of the
// columns it announces are made then, not after the read.
void QwtPlotView::prepareCheckBoxes(int count)
{
    for (int column = spareBoxes.size() + 1; column <= count; ++column)
        spareBoxes.append(makeCheckBox(column));
}

void QwtPlotView::dropSpareCheckBoxes()
{
    for (QCheckBox *box : spareBoxes)
        delete box;
    spareBoxes.clear();
}

// The column is as wide as its widest box beside its scroll bar, and no
// taller than its boxes: "Check//Uncheck all" follows right below them.
void QwtPlotView::fitCurveColumn()
{
    ui->curveLayout->invalidate();
    const QSize boxes = ui->curveLayout->sizeHint();
    QScrollArea *area = ui->curveScrollArea;
    area->setMinimumWidth(boxes.width() + area->verticalScrollBar()->sizeHint().width());
    area->setMaximumHeight(boxes.height());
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
    setAxisRange(QwtPlot::xBottom, xUpper - xSpan, xUpper);
    const double yUpper = ui->plot->axisScaleDiv(QwtPlot::yLeft).upperBound();
    setAxisRange(QwtPlot::yLeft, yUpper - ySpan, yUpper);

    // The right edge goes from the first time to the last, or as far as a
    // window that starts at the first time when the data are shorter. The
    // window is in place already: the bar only follows it, in its steps.
    QScrollBar *horizontal = ui->horizontalScrollBar;
    {
        const QSignalBlocker blocker(horizontal);
        horizontal->setMinimum(sliderUnits(tMin * scrollFactor));
        horizontal->setMaximum(sliderUnits(std::max(tMax, tMin + xSpan) * scrollFactor));
        horizontal->setValue(sliderUnits(xUpper * scrollFactor));
    }

    QScrollBar *vertical = ui->verticalScrollBar;
    const int v = sliderUnits((-0.25 * ySpan - yMax) * yScrollScale);
    const int w = sliderUnits((-0.75 * ySpan - yMin) * yScrollScale);
    vertical->setMaximum(w);
    if (v > w) {
        vertical->setMinimum(w);
    } else {
        vertical->setMinimum(v);
        const int u = sliderUnits(-yUpper * yScrollScale);
        if (v < u && u < w)
            vertical->setValue(u);
    }
    scalesRevis(xUpper);
    ui->plot->replot();
}
