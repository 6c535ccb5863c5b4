#include "converter/qwtplotview.h"

#include "converter/historycurvedata.h"
#include "converter/historyloader.h"
#include "converter/historyplotcanvas.h"
#include "converter/historytime.h"
#include "converter/paramitemmodeldb.h"
#include "converter/plotscaling.h"
#include "converter/timeplotpicker.h"
#include "converter/timeplotzoomer.h"
#include "converter/timescaledraw.h"
#include "converter/valuescaledraw.h"
#include "platform/freememory.h"
#include "ui_qwtplotview.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTimer>
#include <qwt_picker_machine.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_panner.h>
#include <qwt_plot_scaleitem.h>
#include <qwt_scale_engine.h>
#include <qwt_scale_widget.h>

#include <algorithm>
#include <cmath>

namespace {

// How long a read goes on before the bar says so.
const int busyBarDelayMs = 500;

// The time axis's labels at most, and the plot's least width.
const int mostTimeLabels = 5;
const int leastPlotWidth = 400;

// The first start's size, as the communication window's: within a 1024x768
// screen.
const QSize firstSize(960, 640);

} // namespace

QwtPlotView::QwtPlotView(QWidget *parent)
    : QWidget(parent), ui(new Ui::QwtPlotView), boxTimer(new QTimer(this)),
      busyTimer(new QTimer(this)), loader(new HistoryLoader(this))
{
    ui->setupUi(this);
    resize(firstSize);
    ui->tableView->setVisible(true);
    ui->statusLabel->hide();
    ui->progressBar->hide();
    // The curve column grows upwards from the box "Check//Uncheck all".
    ui->curveLayout->setDirection(QBoxLayout::BottomToTop);
    buildPlot();

    connect(ui->horizontalScrollBar, SIGNAL(valueChanged(int)), this,
            SLOT(horizontalSliderChange(int)));
    connect(ui->verticalScrollBar, SIGNAL(valueChanged(int)), this,
            SLOT(verticalSliderChange(int)));
    connect(ui->zoomButton, SIGNAL(clicked(bool)), this, SLOT(zoomEnable(bool)));
    connect(ui->chbButton, SIGNAL(clicked(bool)), this, SLOT(showCbhs(bool)));
    connect(ui->openButton, SIGNAL(clicked()), this, SLOT(onOpenButtonClicked()));
    // A name is opened once it is complete, not at every keystroke, and
    // once: leaving the field after Return does not open it again.
    connect(ui->fileLineEdit, &QLineEdit::editingFinished, this, [this] {
        if (!ui->fileLineEdit->isModified())
            return;
        ui->fileLineEdit->setModified(false);
        setDB(ui->fileLineEdit->text());
    });
    connect(ui->okButton, SIGNAL(clicked()), this, SLOT(dateEdit()));
    connect(ui->endDateTimeEdit, SIGNAL(editingFinished()), this, SLOT(dateEdit()));
    connect(ui->thinningSpinBox, SIGNAL(editingFinished()), this, SLOT(dispEdited()));
    connect(ui->autoScaleCheckBox, SIGNAL(clicked(bool)), this, SLOT(updateDataAutoScale(bool)));
    connect(loader, &HistoryLoader::loaded, this, &QwtPlotView::modelLoaded);
    boxTimer->setObjectName(QStringLiteral("curveBoxTimer"));
    boxTimer->setSingleShot(true);
    connect(boxTimer, &QTimer::timeout, this, [this] {
        if (makeBoxes())
            boxTimer->start();
    });
    // The database driver cannot tell the number of rows ahead, so the bar
    // only says that a read is going on, once it has lasted: a bar shown
    // for a short read only flickers, and lays the window out twice.
    busyTimer->setObjectName(QStringLiteral("busyBarTimer"));
    busyTimer->setSingleShot(true);
    busyTimer->setInterval(busyBarDelayMs);
    connect(busyTimer, &QTimer::timeout, this, [this] {
        if (loader->isLoading())
            barStart(0);
    });
    connect(ui->tabWidget, &QTabWidget::currentChanged, this, [this] { showTable(); });
    ui->tabWidget->installEventFilter(this);

    // The dial's value is always the negated span times its scale.
    ui->dialX->setRange(-86400 * xDialScale, -60 * xDialScale);
    ui->dialX->setValue(-600);
    ui->dialY->setRange(-2000000, -10);
    ui->dialY->setValue(-10000);
    connect(ui->dialX, SIGNAL(valueChanged(int)), this, SLOT(dialXchange(int)));
    connect(ui->dialY, SIGNAL(valueChanged(int)), this, SLOT(dialYchange(int)));

    // The boxes of the curves scroll, so that any number of them leaves
    // the window within the screen; "Check//Uncheck all" stays in sight
    // below them.
    auto *all = new QCheckBox(tr("Check//Uncheck all"), this);
    ui->curveLayout->addStretch(0);
    ui->curvePanelLayout->setStretchFactor(ui->curveScrollArea, 1);
    ui->curvePanelLayout->addWidget(all);
    ui->curvePanelLayout->addStretch(0);
    fitCurveColumn();
    checkBoxes.append(all);
    connect(all, SIGNAL(clicked(bool)), this, SLOT(checkAll(bool)));

    setDbEnable(false);
    rebuild = true;
    thinning = ui->thinningSpinBox->value();
    ui->plot->setAutoReplot(false);
    connect(ui->updateCheckBox, SIGNAL(clicked(bool)), this, SLOT(enableUpdateChanged(bool)));
}

QwtPlotView::~QwtPlotView()
{
    delete loader;
    clearCurves();
    clearScaleItems();
    delete model;
    delete ui;
}

// A layout request from a page makes the tab widget place its bar and
// pages again and paint itself whole. While its bar keeps its size, where
// they go does not change (its own resizes place them anew), and the page's
// widgets paint what changed; its size hint still goes to the window.
bool QwtPlotView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->plot && event->type() == QEvent::Resize && fitTimeLabels())
        ui->plot->replot();
    if (watched == ui->tabWidget && event->type() == QEvent::LayoutRequest) {
        const QTabBar *bar = ui->tabWidget->tabBar();
        if (bar->size() == bar->sizeHint()) {
            ui->tabWidget->updateGeometry();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QwtPlotView::buildPlot()
{
    QwtPlot *plot = ui->plot;
    plot->setCanvas(new HistoryPlotCanvas);
    plot->setAxisScale(QwtPlot::yLeft, 5, 20);
    plot->setAxisScale(QwtPlot::xBottom, 0, 20);
    plot->setAxisScaleDraw(QwtPlot::xBottom, new TimeScaleDraw(historyBaseTime()));
    // A date with its time is a wide label: as many of them as the plot's
    // width has room for (fitTimeLabels), and the plot's least width not
    // that of the labels of the scale shown, which would hold the window
    // wider than a small screen.
    plot->setAxisMaxMajor(QwtPlot::xBottom, mostTimeLabels);
    plot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
    plot->setMinimumWidth(leastPlotWidth);
    plot->installEventFilter(this);
    if (auto *canvas = qobject_cast<QwtPlotCanvas *>(plot->canvas())) {
        canvas->setFocusIndicator(QwtPlotCanvas::ItemFocusIndicator);
        // A replot is painted with the window's next paint, so that the
        // several replots of one change (and a resize after them) paint the
        // canvas once.
        canvas->setPaintAttribute(QwtPlotCanvas::ImmediatePaint, false);
    }
    plot->setCanvasBackground(QBrush(Qt::black, Qt::SolidPattern));
    // The window's style sheet would paint the canvas green as well.
    plot->canvas()->setStyleSheet(QStringLiteral("background-color: rgb(0, 0, 0);"));

    zoomer = new TimePlotZoomer(QwtPlot::xBottom, QwtPlot::yLeft, plot->canvas(), true);
    zoomer->setZoomBase(true);
    plot->canvas()->setMouseTracking(true);
    colours = curveColours();
    zoomer->setMousePattern(QwtEventPattern::MouseSelect2, Qt::RightButton, Qt::ControlModifier);
    zoomer->setMousePattern(QwtEventPattern::MouseSelect3, Qt::RightButton);
    zoomer->setRubberBandPen(QPen(Qt::yellow));
    zoomer->setTrackerPen(QPen(Qt::yellow));
    zoomer->setEnabled(false);
    connect(zoomer, SIGNAL(zoomed(QRectF)), this, SLOT(zoomed(QRectF)));

    panner = new QwtPlotPanner(plot->canvas());
    panner->setMouseButton(Qt::MiddleButton, Qt::NoModifier);
    connect(panner, &QwtPlotPanner::panned, this, [this] { viewMoved(); });

    picker = new TimePlotPicker(QwtPlot::xBottom, QwtPlot::yLeft, QwtPicker::CrossRubberBand,
                                QwtPicker::AlwaysOn, plot->canvas());
    picker->setStateMachine(new QwtPickerDragPointMachine());
    picker->setRubberBandPen(QPen(Qt::green));
    picker->setTrackerPen(QPen(Qt::white));
    connect(picker, SIGNAL(selected(QPolygon)), this, SLOT(selectPoly(QPolygon)));

    auto *grid = new QwtPlotGrid;
    grid->enableXMin(true);
    grid->setMajorPen(Qt::white, 0, Qt::DotLine);
    grid->setMinorPen(Qt::gray, 0, Qt::DotLine);
    grid->attach(plot);
}

// As many time labels as the plot's width and the span give room for: the
// most steps whose width, rounded up as the scale rounds it (to 1, 2 or 5
// times a power of ten), holds a label. True when that changed.
bool QwtPlotView::fitTimeLabels()
{
    QwtPlot *plot = ui->plot;
    const QFontMetrics metrics(plot->axisWidget(QwtPlot::xBottom)->font());
    const double label = metrics.horizontalAdvance(QStringLiteral("00.00.00 00:00:00  "));
    const double room = plot->width() - plot->axisWidget(QwtPlot::yLeft)->width();
    const QwtLinearScaleEngine engine;
    int steps = mostTimeLabels;
    for (; steps > 1; --steps) {
        const QList<double> ticks =
            engine.divideScale(0, xSpan, steps, 0).ticks(QwtScaleDiv::MajorTick);
        if (ticks.size() < 2 || (ticks[1] - ticks[0]) / xSpan * room >= label)
            break;
    }
    if (steps == plot->axisMaxMajor(QwtPlot::xBottom))
        return false;
    plot->setAxisMaxMajor(QwtPlot::xBottom, steps);
    return true;
}

void QwtPlotView::setDbEnable(bool on)
{
    const QList<QWidget *> databaseWidgets = {
        ui->fileLineEdit,      ui->openButton, ui->startLabel, ui->startDateTimeEdit,
        ui->endDateTimeEdit, ui->endLabel,   ui->okButton};
    for (QWidget *widget : databaseWidgets)
        widget->setVisible(on);
    dbEnabled = on;
    ui->updateCheckBox->setChecked(on);
    if (on) {
        xDialScale = 25;
        // Pulls the dial to 7 days, and dialXchange follows.
        ui->dialX->setMinimum(-365 * 86400 * xDialScale);
        ui->dialX->setMaximum(-7 * 86400 * xDialScale);
    }
}

void QwtPlotView::setADCfile()
{
    emit setFileADCname(QFileDialog::getOpenFileName(this));
}

void QwtPlotView::enableUpdateChanged(bool on)
{
    if (!model)
        return;
    if (on) {
        connect(model, SIGNAL(dataChanged(QModelIndex, QModelIndex)), this,
                SLOT(updateData(QModelIndex, QModelIndex)), Qt::UniqueConnection);
        updateAll();
    } else {
        disconnect(model, SIGNAL(dataChanged(QModelIndex, QModelIndex)), this,
                   SLOT(updateData(QModelIndex, QModelIndex)));
    }
}

void QwtPlotView::barStart(int maximum)
{
    ui->progressBar->setRange(0, maximum);
    ui->statusLabel->setText(ui->statusLabel->text().isEmpty() ? tr("Asking for DB:")
                                                               : tr("Asking for model:"));
    ui->statusLabel->show();
    ui->progressBar->show();
}

void QwtPlotView::barEnd(int value)
{
    // Hidden first: a shown bar repaints itself at once for a new value.
    ui->progressBar->hide();
    ui->statusLabel->hide();
    ui->progressBar->setValue(value);
    if (ui->statusLabel->text() == tr("Asking for model:"))
        ui->statusLabel->clear();
}

void QwtPlotView::dispEdited()
{
    if (!ui->thinningSpinBox->isEnabled())
        return;
    rebuild = true;
    thinning = ui->thinningSpinBox->value();
    updateAll();
}

void QwtPlotView::selectPoly(QPolygon) {}

void QwtPlotView::dateEdit()
{
    const QDateTime start = ui->startDateTimeEdit->dateTime();
    const QDateTime end = ui->endDateTimeEdit->dateTime();
    if (!(start < end)) {
        QMessageBox::critical(this, tr("Warning!"), tr("Invalid dates!"), QMessageBox::Ok);
        return;
    }
    const qint64 base = historyBaseSeconds();
    const double s1 = double(start.toSecsSinceEpoch() - base);
    const double s2 = double(end.toSecsSinceEpoch() - base);
    xSpan = s2 - s1;
    {
        const QSignalBlocker blocker(ui->dialX);
        ui->dialX->setValue(sliderUnits(-xSpan * xDialScale));
    }
    scalesRevis(placeTimeWindow(s2));
    ui->plot->replot();
    rebuild = false;
    updateAll();
}

void QwtPlotView::zoomed(QRectF rect)
{
    xSpan = rect.right() - rect.left();
    // The dial cannot show a span under its least one; moving it here would
    // throw the zoom away again.
    {
        const QSignalBlocker blocker(ui->dialX);
        ui->dialX->setValue(sliderUnits(-xSpan * xDialScale));
    }
    scalesRevis(placeTimeWindow(rect.right()));
    ui->plot->replot();
}

void QwtPlotView::scalesRevis(double right)
{
    const double step = xSpan / 16;
    double offset = 0;
    const int columns = std::max(checkBoxes.size(), curves.size() + 1);
    for (int i = 1; i < columns; ++i) {
        // A box still to come takes the state "Check//Uncheck all" gave.
        const bool shown = i < checkBoxes.size() ? checkBoxes[i]->isChecked() : newBoxesChecked;
        if (i - 1 < curves.size())
            curves[i - 1]->setVisible(shown);
        if (i < 2 || i - 2 >= scaleItems.size())
            continue;
        if (shown) {
            offset += step;
            scaleItems[i - 2]->setPosition(right - xSpan + offset);
        }
        scaleItems[i - 2]->setVisible(shown);
    }
}

void QwtPlotView::updateDataAutoScale(bool on)
{
    ui->thinningSpinBox->setEnabled(!on);
    updateAll();
}

void QwtPlotView::showCbhs(bool on)
{
    for (QCheckBox *box : checkBoxes)
        box->setVisible(on);
}

void QwtPlotView::horizontalSliderChange(int value)
{
    const double right = value / scrollFactor;
    setAxisRange(QwtPlot::xBottom, right - xSpan, right);
    scalesRevis(right);
    ui->plot->replot();
}

void QwtPlotView::verticalSliderChange(int value)
{
    const double top = -double(value) / yScrollScale;
    setAxisRange(QwtPlot::yLeft, top - ySpan, top);
    ui->plot->replot();
}

void QwtPlotView::zoomEnable(bool on)
{
    zoomOn = on;
    zoomer->setEnabled(on);
    // The base is what is shown now, in the orientation the zoomer uses
    // (lower bounds at the top left, positive extents).
    const QwtScaleDiv &x = ui->plot->axisScaleDiv(QwtPlot::xBottom);
    const QwtScaleDiv &y = ui->plot->axisScaleDiv(QwtPlot::yLeft);
    zoomer->setZoomBase(QRectF(x.lowerBound(), y.lowerBound(), x.upperBound() - x.lowerBound(),
                               y.upperBound() - y.lowerBound()));
    for (QCheckBox *box : checkBoxes)
        box->setEnabled(!on);
    ui->dialX->setEnabled(!on);
    ui->dialY->setEnabled(!on);
}

void QwtPlotView::dialXchange(int value)
{
    xSpan = -double(value) / xDialScale;
    ui->horizontalScrollBar->setSingleStep(sliderUnits(xSpan / 10));
    ui->horizontalScrollBar->setPageStep(sliderUnits(xSpan / 5));
    rebuild = ui->autoScaleCheckBox->isChecked();
    updateAll();
}

void QwtPlotView::dialYchange(int value)
{
    ySpan = -double(value) / yDialScale;
    ui->verticalScrollBar->setSingleStep(sliderUnits(ySpan / 20));
    ui->verticalScrollBar->setPageStep(sliderUnits(ySpan / 5));
    rebuild = false;
    updateAll();
}

void QwtPlotView::curvVisibleChanged(bool)
{
    showWhetherAllChecked();
    scalesRevis(ui->plot->axisScaleDiv(QwtPlot::xBottom).upperBound());
    ui->plot->replot();
}

void QwtPlotView::setListViewVisible() {}

void QwtPlotView::checkAll(bool on)
{
    for (int i = 1; i < checkBoxes.size(); ++i)
        checkBoxes[i]->setChecked(on);
    newBoxesChecked = on;
    showWhetherAllChecked();
    rebuild = false;
    updateAll();
}

void QwtPlotView::setDB(QString name)
{
    if (!dbEnabled || name.isEmpty())
        return;
    if (!QFileInfo::exists(name)) {
        QMessageBox::critical(this, tr("File not found"), tr("This file does not exist!"),
                              QMessageBox::Ok);
        return;
    }
    auto *next = new ParamItemModelDB;
    connect(next, SIGNAL(queryStart(int)), this, SLOT(barStart(int)));
    connect(next, SIGNAL(queryNext(int)), ui->progressBar, SLOT(setValue(int)));
    connect(next, SIGNAL(queryEnd(int)), this, SLOT(barEnd(int)));
    connect(next, &ParamItemModelDB::parametersRead, this, [this, next](int count) {
        // Only for the read the window waits for (never dereferenced: an
        // older read's model may be gone).
        if (loader->isReading(next))
            prepareCheckBoxes(count, next);
    });
    loader->load(next, name);
    busyTimer->start();
}

void QwtPlotView::modelLoaded(ParamItemModelDB *loaded)
{
    busyTimer->stop();
    barEnd(ui->progressBar->maximum());
    // A file that is no history leaves the one shown.
    if (!loaded->isRead()) {
        const QString reason = loaded->errorString();
        delete loaded;
        // Nor are the boxes made for its columns wanted.
        if (!loader->isReading(spareRead)) {
            spareTarget = 0;
            spareRead = nullptr;
            dropSpareCheckBoxes();
        }
        QMessageBox::warning(this, tr("Warning!"), reason, QMessageBox::Ok);
        return;
    }
    setModel(loaded);
    showPeriod();
    updateAll();
    layOutNow();
    if (!loaded->errorString().isEmpty())
        QMessageBox::warning(this, tr("Warning!"), loaded->errorString(), QMessageBox::Ok);
}

// The layouts that a change in the graphics page sets going reach the tab
// widget a level per turn of the event loop, and the tab widget then paints
// itself whole: done at once, the window is painted once, not once before
// and once after.
void QwtPlotView::layOutNow()
{
    for (int level = 0; level < 4; ++level)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// A new file is shown from its first sample on, and the period fields
// offer the whole file.
void QwtPlotView::showPeriod()
{
    const double first = model->timeValue(0);
    const double last = model->timeValue(model->rowCount() - 1);
    const QDateTime base = historyBaseTime();
    ui->startDateTimeEdit->setDateTime(historyDateTime(base, first));
    ui->endDateTimeEdit->setDateTime(historyDateTime(base, last));
    ui->plot->setAxisScale(QwtPlot::xBottom, first, first + xSpan);
    // The plot works its scales out at the next replot; the rebuild reads
    // this one before.
    ui->plot->updateAxes();
}

void QwtPlotView::onOpenButtonClicked()
{
    const QString name =
        QFileDialog::getOpenFileName(this, tr("Choose Data Base"), QString(), QString());
    ui->fileLineEdit->setText(name);
    if (!name.isEmpty())
        setDB(name);
}

void QwtPlotView::setModel(ParamItemModelDB *newModel)
{
    ui->zoomButton->setChecked(false);
    zoomEnable(false);
    clearCurves();
    clearScaleItems();
    if (model) {
        disconnect(model, SIGNAL(dataChanged(QModelIndex, QModelIndex)), this,
                   SLOT(updateData(QModelIndex, QModelIndex)));
        ui->tableView->setModel(nullptr);
        delete model;
        // Else the freed history stays resident until a later read reuses it.
        returnFreedMemory();
    }
    boxCount = 0;
    newBoxesChecked = false;
    if (checkBoxes.size() > 1 || growingColumn()) {
        // Hidden, and from the first: the column, its layout and the list
        // of children then find each box at once.
        ui->curveColumn->hide();
        dropCheckBoxes();
        ui->curveLayout->setEnabled(true);
        ui->curveColumn->show();
    }
    boxTarget = 0;
    // The new boxes come unticked.
    showWhetherAllChecked();
    model = newModel;
    showTable();
    if (model && ui->updateCheckBox->isChecked())
        connect(model, SIGNAL(dataChanged(QModelIndex, QModelIndex)), this,
                SLOT(updateData(QModelIndex, QModelIndex)));
}

// The table learns its model only when it is shown: for a history of
// millions of rows its row headers alone take 8 bytes a row.
void QwtPlotView::showTable()
{
    if (!model || ui->tableView->model() == model ||
        ui->tabWidget->currentWidget() != ui->tableTab)
        return;
    ui->tableView->setModel(model);
    scrollTable(ui->plot->axisScaleDiv(QwtPlot::xBottom).lowerBound());
}

void QwtPlotView::setAxisRange(int axis, double lower, double upper)
{
    ui->plot->setAxisScale(axis, lower, upper);
    if (axis == QwtPlot::xBottom)
        scrollTable(lower);
}

void QwtPlotView::scrollTable(double left)
{
    if (!model || ui->tableView->model() != model)
        return;
    // Rows ascend in time: the first one at or after the window's left edge.
    const double edge = std::trunc(left);
    int first = 0;
    int count = model->rowCount();
    while (count > 0) {
        const int half = count / 2;
        if (model->timeValue(first + half) < edge) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    if (first < model->rowCount())
        ui->tableView->scrollTo(model->index(first, 0), QAbstractItemView::PositionAtTop);
}

void QwtPlotView::clearCurves()
{
    for (QwtPlotCurve *curve : curves)
        delete curve;
    curves.clear();
}

void QwtPlotView::clearScaleItems()
{
    for (QwtPlotScaleItem *item : scaleItems)
        delete item;
    scaleItems.clear();
    valueDraws.clear();
}
