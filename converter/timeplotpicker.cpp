/*
 * Turns a cursor position into tracker text. Pixel positions are first converted to plot
 * coordinates, and the text then comes from historyTrackerText(), a free function so that the
 * zoomer can show the same format.
 */
#include "converter/timeplotpicker.h"

#include "converter/historytime.h"

TimePlotPicker::TimePlotPicker(int xAxis, int yAxis, RubberBand rubberBand,
                               DisplayMode trackerMode, QWidget *canvas)
    : QwtPlotPicker(xAxis, yAxis, rubberBand, trackerMode, canvas)
{
}

QwtText TimePlotPicker::trackerText(const QPoint &position) const
{
    return trackerTextF(invTransform(position));
}

QwtText TimePlotPicker::trackerTextF(const QPointF &position) const
{
    return historyTrackerText(position, rubberBand());
}

QwtText historyTrackerText(const QPointF &position, QwtPicker::RubberBand rubberBand)
{
    const QString time = historyDateTime(historyBaseTime(), position.x())
                             .toString(QStringLiteral("hh:mm:ss dd.MM.yyyy"));
    // The default number form keeps six significant digits, so 1234567 reads 1.23457e+06.
    const QString value = QStringLiteral("%1").arg(position.y());
    switch (rubberBand) {
    case QwtPicker::HLineRubberBand:
        return QwtText(value);
    case QwtPicker::VLineRubberBand:
        return QwtText(time);
    default:
        return QwtText(time + QLatin1String(", ") + value);
    }
}
