#ifndef SCREENSHOT_H
#define SCREENSHOT_H

#include <QString>

class QWidget;

// Saves a picture of a shown top-level window as <name>.png in the folder
// TERVANE_ARTEFACTS names (the test's working directory without it). Under a
// real X server (tests registered with XVFB) it grabs the screen, so the file
// shows what a user would see; offscreen it renders the widget. Returns the
// file's path, empty when it could not be written.
QString saveScreenshot(QWidget *window, const QString &name);
// The same, but of what the screen shows over the window's area, so that a
// menu or a box open above it is in the picture too (offscreen: the window
// alone).
QString saveScreenArea(QWidget *window, const QString &name);

#endif
