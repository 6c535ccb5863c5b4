#ifndef HISTORYPLOTCANVAS_H
#define HISTORYPLOTCANVAS_H

#include <qwt_plot_canvas.h>

// The history plot's canvas. Its background is its palette's, which its
// style sheet sets (against the window's, which every child inherits):
// painted as a plain background, as here, it looks the same, while a canvas
// that paints its background as a styled one first fills a buffer of its
// size with its parent's background and draws that in, then paints its own
// background over it, at every replot.
//
// GUI thread.
class HistoryPlotCanvas : public QwtPlotCanvas
{
public:
    using QwtPlotCanvas::QwtPlotCanvas;

protected:
    bool event(QEvent *event) override;
};

#endif
