#ifndef QWTPLOTVIEW_H
#define QWTPLOTVIEW_H

#include <QColor>
#include <QModelIndex>
#include <QPolygon>
#include <QRectF>
#include <QVector>
#include <QWidget>

namespace Ui {
class QwtPlotView;
}
class HistoryLoader;
class ParamItemModelDB;
class QCheckBox;
class QTimer;
class QwtPlotCurve;
class QwtPlotPanner;
class QwtPlotScaleItem;
class TimePlotPicker;
class TimePlotZoomer;
class ValueScaleDraw;

// The history viewer's window: a history database as one curve per
// parameter over time (tab "Graphics") and as the table of samples (tab
// "Table"). Times on the plot are seconds since 01.01.1970 00:00:00 local
// time (historytime.h); the time window is xSpan seconds wide, the value
// window ySpan units high, and the scroll bars and dials count in those
// units times scrollFactor, yScrollScale, xDialScale and yDialScale.
//
// GUI thread. A database is read in a worker thread (HistoryLoader); the
// window takes the model when the read has ended and stays usable
// meanwhile. Curves read the model's storage directly (HistoryCurveData).
class QwtPlotView : public QWidget
{
    Q_OBJECT
public:
    explicit QwtPlotView(QWidget *parent = nullptr);
    ~QwtPlotView() override;

    // For observers such as tests and benchmarks.
    ParamItemModelDB *currentModel() const { return model; }
    bool isLoading() const;

signals:
    void setFileADCname(QString name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void setDbEnable(bool on);
    void setADCfile();
    void enableUpdateChanged(bool on);
    void barStart(int maximum);
    void barEnd(int value);
    void dispEdited();
    void selectPoly(QPolygon polygon);
    void dateEdit();
    void zoomed(QRectF rect);
    void scalesRevis(double right);
    void updateData(QModelIndex topLeft, QModelIndex bottomRight);
    void updateDataAutoScale(bool on);
    void showCbhs(bool on);
    void horizontalSliderChange(int value);
    void verticalSliderChange(int value);
    void zoomEnable(bool on);
    void dialXchange(int value);
    void dialYchange(int value);
    void curvVisibleChanged(bool on);
    void setListViewVisible();
    void checkAll(bool on);
    void setDB(QString name);
    void onOpenButtonClicked();

private:
    void buildPlot();
    bool fitTimeLabels();
    void setModel(ParamItemModelDB *newModel);
    void modelLoaded(ParamItemModelDB *loaded);
    void layOutNow();
    void showPeriod();
    void showTable();
    void setAxisRange(int axis, double lower, double upper);
    void scrollTable(double left);
    void clearCurves();
    void clearScaleItems();
    void prepareRebuild(int rows, int columns);
    void addCurve(int column);
    void addScaleItem(const QColor &colour, double factor);
    void growCurveColumn(int boxes);
    bool growingColumn() const;
    bool makeBoxes();
    void curveColumnGrown();
    void addCheckBox(int column);
    QCheckBox *makeCheckBox(int column);
    QWidget *boxGroup(int column);
    void dropCheckBoxes();
    void prepareCheckBoxes(int count, const ParamItemModelDB *reading);
    void dropSpareCheckBoxes();
    void showWhetherAllChecked();
    void fitCurveColumn();
    void placeWindow();
    double placeTimeWindow(double right);
    void placeValueWindow(double top);
    void viewMoved();
    void updateAll() { updateData(QModelIndex(), QModelIndex()); }

    Ui::QwtPlotView *ui;
    double scrollFactor = 0.05;
    int yScrollScale = 10;
    int xDialScale = 1;
    int yDialScale = 10;
    double xSpan = 600.0;
    double ySpan = 1000.0;
    bool rebuild = true;
    bool dbEnabled = false;
    double yMin = 10000000.0;
    double yMax = -10000000.0;
    bool zoomOn = false;
    TimePlotZoomer *zoomer = nullptr;
    QwtPlotPanner *panner = nullptr;
    TimePlotPicker *picker = nullptr;
    ParamItemModelDB *model = nullptr;
    QVector<QwtPlotCurve *> curves;
    QVector<QwtPlotScaleItem *> scaleItems;
    QVector<ValueScaleDraw *> valueDraws;
    QVector<QColor> colours;
    QVector<QCheckBox *> checkBoxes;
    // The widgets that hold the boxes of the curve column, a few dozen each.
    QVector<QWidget *> boxGroups;
    // Boxes made while a file is read, entry i for column i + 1, hidden
    // until a rebuild takes them; none are left after one, unless a newer
    // file is being read.
    QVector<QCheckBox *> spareBoxes;
    int spareTarget = 0;
    const ParamItemModelDB *spareRead = nullptr; // never dereferenced
    int boxCount = 0;
    // The boxes the current model's column is to have, and the state of
    // those still to come.
    int boxTarget = 0;
    bool newBoxesChecked = false;
    QTimer *boxTimer;
    // Shows the bar when a read lasts.
    QTimer *busyTimer;
    int thinning = 1;
    HistoryLoader *loader;
};

#endif
