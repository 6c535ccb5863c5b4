#ifndef WIDGETLOOKUP_H
#define WIDGETLOOKUP_H

#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QObject>
#include <QStatusBar>
#include <QStringList>

// Window tests reach the widgets of a form by their object names.

// A named child, with a warning when there is none.
template <class T> T *child(QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qWarning("no child %s", name);
    return found;
}

// The item texts of a combo box, in order.
inline QStringList comboItems(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// What a window's status bar shows: a temporary message while there is
// one, otherwise the texts of its labels, one a line.
inline QString statusShown(QMainWindow &window)
{
    if (!window.statusBar()->currentMessage().isEmpty())
        return window.statusBar()->currentMessage();
    QStringList lines;
    for (QLabel *label : window.statusBar()->findChildren<QLabel *>())
        if (label->isVisibleTo(&window) && !label->text().isEmpty())
            lines << label->text();
    return lines.join(QLatin1Char('\n'));
}

#endif
