#ifndef BENCHTESTSUPPORT_H
#define BENCHTESTSUPPORT_H

#include <QObject>
#include <QStringList>
#include <QTimer>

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

// Answers every message box that the GUI thread opens while it lives, and
// keeps the texts they showed.
class MessageBoxAnswerer : public QObject
{
    Q_OBJECT
public:
    MessageBoxAnswerer();
    QStringList texts() const { return m_texts; }

private:
    void answer();

    QTimer m_timer;
    QStringList m_texts;
};

#endif
