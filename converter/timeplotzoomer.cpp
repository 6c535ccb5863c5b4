/*
 * Gives the zoomer the picker's tracker text: pixels are converted to plot coordinates and passed
 * on with the current rubber band.
 */
#include "converter/timeplotzoomer.h"

#include "converter/timeplotpicker.h"

TimePlotZoomer::TimePlotZoomer(int xAxis, int yAxis, QWidget *canvas, bool doReplot)
    : QwtPlotZoomer(xAxis, yAxis, canvas, doReplot)
{
}

QwtText TimePlotZoomer::trackerText(const QPoint &position) const
{
    return trackerTextF(invTransform(position));
}

QwtText TimePlotZoomer::trackerTextF(const QPointF &position) const
{
    return historyTrackerText(position, rubberBand());
}
