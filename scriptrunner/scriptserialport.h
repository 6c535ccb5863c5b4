#ifndef SCRIPTSERIALPORT_H
#define SCRIPTSERIALPORT_H

#include "platform/serialline.h"

#include <QString>

// The script runner's serial port: a serial line that takes its settings
// from the compact option strings written in scripts ("-p=COM3 -b=115200
// -rt=250"), and that can slow its output down to one byte per given number
// of milliseconds for devices that cannot take a burst.
//
// Without "-rt" reads do not wait: they return what has arrived. Port names
// go through the one resolver of the platform layer when the port opens.
class ScriptSerialPort : public SerialLine
{
    Q_OBJECT
public:
    ScriptSerialPort();

    // Resets the time-outs to "reads do not wait" and applies every field of
    // the option string in order. Always true, as scripts expect; the fields
    // that were not understood are only skipped.
    bool configure(const QString &options);
    // One "key=value" field; false for an unknown key or an unknown speed.
    bool applyOption(const QString &field);
    // A speed of the fixed table; any other number leaves the speed as it was.
    bool setBaudRateValue(int baud);
    // Total time one read may wait for the bytes it asks for; 0 does not wait.
    void setReadTimeout(int ms);
    // Time a write may take per byte; 0 gives the default bound.
    void setWriteTimeoutMultiplier(int ms);
    void setCharDelay(int ms);
    int charDelay() const { return m_charDelay; }
    int writeTimeoutMultiplier() const { return m_writeMultiplier; }

    // A write with no per-byte time-out still must not wait for ever on a
    // line that takes nothing: it gets the bytes' time on the wire twice
    // over plus this much.
    static constexpr int defaultWriteSlackMs = 2000;

protected:
    qint64 writeData(const char *data, qint64 size) override;

private:
    int writeDeadline(qint64 bytes) const;
    qint64 writeSlowly(const char *data, qint64 size);

    int m_charDelay = 0;
    int m_writeMultiplier = 0;
};

#endif
