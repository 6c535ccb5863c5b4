#include "gui/cursorplacement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QPoint CursorPlacement::fitted(const QPoint &at, const QSize &size, const QRect &available)
{
    // Back from the far edges first, then onto the near ones: a window too
    // large for the area ends with its top-left corner on it.
    const int x =
        qMax(qMin(at.x(), available.x() + available.width() - size.width()), available.x());
    const int y =
        qMax(qMin(at.y(), available.y() + available.height() - size.height()), available.y());
    return QPoint(x, y);
}

void CursorPlacement::moveToCursor(QWidget *window)
{
    const QPoint at = QCursor::pos();
    // A cursor between the screens of an uneven desktop is on none of them.
    QScreen *screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        window->move(at);
        return;
    }
    // Before its first show a window's frame is unknown, and Qt then gives a
    // frame a pixel smaller than the window itself.
    const QSize size = window->frameGeometry().size().expandedTo(window->size());
    window->move(fitted(at, size, screen->availableGeometry()));
}
