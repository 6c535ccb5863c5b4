#include "scriptrunner/scriptserialport.h"

#include "scriptrunner/stoppablesleep.h"

#include <QStringList>

#include <algorithm>
#include <climits>

namespace {

const int speedTable[] = {110, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

// Numbers that cannot be read count as 0; negative ones too, since a
// negative time-out would make a read wait without bound.
int optionNumber(const QString &value)
{
    return std::max(0, value.toInt());
}

} // namespace

ScriptSerialPort::ScriptSerialPort()
{
    SerialLine::setReadTimeout(0);
}

bool ScriptSerialPort::configure(const QString &options)
{
    // Flow control is off on every line the platform layer opens.
    setReadTimeout(0);
    m_writeMultiplier = 0;
    const QStringList fields = options.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &field : fields)
        applyOption(field);
    return true;
}

bool ScriptSerialPort::applyOption(const QString &field)
{
    const int eq = field.indexOf(QLatin1Char('='));
    const QString key = eq < 0 ? field : field.left(eq);
    const QString value = eq < 0 ? QString() : field.mid(eq + 1);
    if (key == QLatin1String("-p")) {
        setPortName(value);
    } else if (key == QLatin1String("-b")) {
        return setBaudRateValue(value.toInt());
    } else if (key == QLatin1String("-wt")) {
        setWriteTimeoutMultiplier(optionNumber(value));
    } else if (key == QLatin1String("-rt")) {
        setReadTimeout(optionNumber(value));
    } else if (key == QLatin1String("-cd")) {
        setCharDelay(optionNumber(value));
    } else {
        return false;
    }
    return true;
}

bool ScriptSerialPort::setBaudRateValue(int baud)
{
    if (std::find(std::begin(speedTable), std::end(speedTable), baud) == std::end(speedTable))
        return false;
    return setBaudRate(baud);
}

void ScriptSerialPort::setReadTimeout(int ms)
{
    SerialLine::setReadTimeout(std::max(0, ms));
}

void ScriptSerialPort::setWriteTimeoutMultiplier(int ms)
{
    m_writeMultiplier = std::max(0, ms);
}

void ScriptSerialPort::setCharDelay(int ms)
{
    m_charDelay = std::max(0, ms);
}

int ScriptSerialPort::writeDeadline(qint64 bytes) const
{
    long long ms;
    if (m_writeMultiplier > 0) {
        ms = static_cast<long long>(m_writeMultiplier) * bytes;
    } else {
        const int baud = std::max(baudRate(), 50);
        ms = defaultWriteSlackMs + 2 * bytes * 10 * 1000 / baud;
    }
    return static_cast<int>(std::min<long long>(ms, INT_MAX));
}

qint64 ScriptSerialPort::writeData(const char *data, qint64 size)
{
    if (m_charDelay > 0)
        return writeSlowly(data, size);
    setWriteTimeout(writeDeadline(size));
    return SerialLine::writeData(data, size);
}

// One byte at a time with a pause after each, the last one included. A byte
// that does not go out ends the write: the caller learns how many did.
qint64 ScriptSerialPort::writeSlowly(const char *data, qint64 size)
{
    setWriteTimeout(writeDeadline(1));
    for (qint64 i = 0; i < size; ++i) {
        if (SerialLine::writeData(data + i, 1) != 1)
            return i > 0 ? i : -1;
        if (!stoppableSleep(m_charDelay, [this] { return port().interrupted(); }))
            return i + 1;
    }
    return size;
}
