#ifndef CURSORPLACEMENT_H
#define CURSORPLACEMENT_H

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where an editor that a view opens as a window of its own goes: at the mouse
// cursor, where the user just clicked, then moved just enough to lie whole on
// the available area of the screen under the cursor (what the panels leave
// free), so that no field or button opens past an edge. A window larger than
// that area keeps its top-left corner on it, with the title bar in reach.
// The size is the window's frame as far as it is known (before the first
// show, the window's own size). GUI thread only.
namespace CursorPlacement {

// The top-left corner of a window of `size` opened at `at` on a screen whose
// available area is `available`.
QPoint fitted(const QPoint &at, const QSize &size, const QRect &available);
// Moves a top-level window to the cursor by that rule.
void moveToCursor(QWidget *window);

} // namespace CursorPlacement

#endif
