/*
 * Shows a widget, waits until it is exposed and saves its picture as a PNG. Both public functions
 * share one helper; they differ in whether the window is raised and, under xcb, whether the window
 * or its rectangle of the screen is grabbed.
 */
#include "screenshot.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace {

QString save(QWidget *window, const QString &name, bool area)
{
    window->show();
    // A raise would put the window over the popups the picture is for.
    if (!area)
        window->raise();
    if (!QTest::qWaitForWindowExposed(window, 5000))
        return QString();
    QTest::qWait(100); // let late layout passes and repaints settle
    QPixmap shot;
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        shot = window->grab();
    } else if (area) {
        // Window 0 means the whole screen, so popups lying over this rectangle are in the picture.
        const QRect r = window->frameGeometry();
        shot = window->screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height());
    } else {
        shot = window->screen()->grabWindow(window->winId());
    }
    QString folder = qEnvironmentVariable("TERVANE_ARTEFACTS");
    if (folder.isEmpty())
        folder = QDir::currentPath();
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name + QLatin1String(".png"));
    return shot.save(path) ? path : QString();
}

} // namespace

QString saveScreenshot(QWidget *window, const QString &name)
{
    return save(window, name, false);
}

QString saveScreenArea(QWidget *window, const QString &name)
{
    return save(window, name, true);
}
