#include "converter/historyplotcanvas.h"

#include <QEvent>

bool HistoryPlotCanvas::event(QEvent *event)
{
    const bool handled = QwtPlotCanvas::event(event);
    // Each polish by the style sheet marks the background as styled again.
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
        setAttribute(Qt::WA_StyledBackground, false);
    return handled;
}
