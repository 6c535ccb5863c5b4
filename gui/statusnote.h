#ifndef STATUSNOTE_H
#define STATUSNOTE_H

#include <QString>

class QLabel;
class QMainWindow;

// A note a window keeps in its status bar, such as what its start could not
// read: a label of its own, which a temporary message (a menu item's empty
// tip as the mouse passes, a passing failure) covers only while it shows;
// given as a message itself, the note was wiped. Plain text, so that a path
// is never taken for markup; a long line is cut at the window's edge rather
// than widening the window. GUI thread only.
namespace StatusNote {

// An empty note, hidden, in the window's status bar.
QLabel *add(QMainWindow *window, const QString &objectName);
// Shows text in the note, one line or more; empty hides it. A note shown
// while a temporary message is up waits for the status bar to bring it
// back when the message goes.
void set(QMainWindow *window, QLabel *note, const QString &text);

} // namespace StatusNote

#endif
