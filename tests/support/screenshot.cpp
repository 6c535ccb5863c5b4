#include "screenshot.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

QString saveScreenshot(QWidget *window, const QString &name)
{
    window->show();
    window->raise();
    if (!QTest::qWaitForWindowExposed(window, 5000))
        return QString();
    QTest::qWait(100); // let late layout passes and repaints settle
    QPixmap shot;
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        shot = window->screen()->grabWindow(window->winId());
    else
        shot = window->grab();
    QString folder = qEnvironmentVariable("TERVANE_ARTEFACTS");
    if (folder.isEmpty())
        folder = QDir::currentPath();
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name + QLatin1String(".png"));
    return shot.save(path) ? path : QString();
}
