#ifndef TIMEPLOTZOOMER_H
#define TIMEPLOTZOOMER_H

#include <qwt_plot_zoomer.h>

// The history viewer's rectangle zoomer; its tracker text is the picker's
// (historyTrackerText in timeplotpicker.h). GUI thread.
class TimePlotZoomer : public QwtPlotZoomer
{
public:
    TimePlotZoomer(int xAxis, int yAxis, QWidget *canvas, bool doReplot = true);

    QwtText trackerText(const QPoint &position) const override;
    QwtText trackerTextF(const QPointF &position) const override;
};

#endif
