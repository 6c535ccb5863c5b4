#ifndef TIMEPLOTPICKER_H
#define TIMEPLOTPICKER_H

#include <qwt_plot_picker.h>

// The history viewer's cross-hair tracker: the text beside the cursor gives
// the time under it as "hh:mm:ss dd.MM.yyyy" (history time, see
// historytime.h) and the value, as the rubber band asks: a horizontal line
// the value alone, a vertical line the time alone, anything else both,
// separated by ", ". GUI thread.
class TimePlotPicker : public QwtPlotPicker
{
public:
    TimePlotPicker(int xAxis, int yAxis, RubberBand rubberBand, DisplayMode trackerMode,
                   QWidget *canvas);

    QwtText trackerText(const QPoint &position) const override;
    QwtText trackerTextF(const QPointF &position) const override;
};

// The tracker text of a plot point for a rubber band; the zoomer shares it.
QwtText historyTrackerText(const QPointF &position, QwtPicker::RubberBand rubberBand);

#endif
