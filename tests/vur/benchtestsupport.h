#ifndef BENCHTESTSUPPORT_H
#define BENCHTESTSUPPORT_H

#include <QByteArray>
#include <QStringList>
#include <QWidget>

class QComboBox;

// The item texts of a combo box, in order.
QStringList comboItems(const QComboBox *box);

// A named child widget, with a warning when there is none.
template <class T> T *child(QWidget *parent, const char *name)
{
    T *w = parent->findChild<T *>(QLatin1String(name));
    if (!w)
        qWarning("no child %s", name);
    return w;
}

// Collects the debug lines of the process (from any thread) while it lives.
class DebugCapture
{
public:
    DebugCapture();
    ~DebugCapture();
    DebugCapture(const DebugCapture &) = delete;
    DebugCapture &operator=(const DebugCapture &) = delete;

    QStringList lines() const;
};

#endif
