#ifndef BENCHTESTSUPPORT_H
#define BENCHTESTSUPPORT_H

#include <QStringList>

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
