/*
 * Gives a TermiosPort the interface of a QIODevice: the base class's read and write calls arrive
 * in readData() and writeData(), which pass them on with the stored time-outs. The name and baud
 * rate are kept here and take effect at open(), while the framing goes straight to the port. Port
 * errors are copied into the device's error string.
 */
#include "platform/serialline.h"

#include "platform/portnames.h"

SerialLine::SerialLine(const QString &portName, QObject *parent)
    : QIODevice(parent), m_portName(portName)
{
}

SerialLine::~SerialLine()
{
    close();
}

void SerialLine::setPortName(const QString &name)
{
    m_portName = name;
}

QString SerialLine::devicePath() const
{
    return QString::fromStdString(m_port.path());
}

bool SerialLine::open(OpenMode mode)
{
    if (isOpen()) {
        setErrorString(QStringLiteral("the port %1 is already open").arg(m_portName));
        return false;
    }
    std::string error;
    const std::string path = resolvePortName(m_portName.toStdString(), &error);
    if (path.empty()) {
        setErrorString(QString::fromStdString(error));
        return false;
    }
    // The rate may be refused after the port has opened, so the failure path closes the port to
    // release the device.
    if (!m_port.open(path) || !m_port.setBaudRate(m_baud)) {
        setErrorString(QString::fromStdString(m_port.errorString()));
        m_port.close();
        return false;
    }
    // Unbuffered keeps the base class from reading ahead; bytes held there would be missed by
    // drain() and clearInput(), which go to the port directly.
    return QIODevice::open(mode | Unbuffered);
}

void SerialLine::close()
{
    if (isOpen())
        QIODevice::close();
    m_port.close();
}

qint64 SerialLine::bytesAvailable() const
{
    long n = m_port.bytesAvailable();
    // A closed port reports -1, which counts as no bytes.
    return QIODevice::bytesAvailable() + (n > 0 ? n : 0);
}

bool SerialLine::waitForReadyRead(int msecs)
{
    return m_port.waitReadable(msecs);
}

bool SerialLine::waitForBytesWritten(int msecs)
{
    Q_UNUSED(msecs);
    return m_port.waitWritten();
}

bool SerialLine::setBaudRate(int baud)
{
    // Remembered also while the port is closed, for the next open() to apply.
    m_baud = baud;
    if (!m_port.isOpen())
        return true;
    if (!m_port.setBaudRate(baud)) {
        setErrorString(QString::fromStdString(m_port.errorString()));
        return false;
    }
    return true;
}

int SerialLine::baudRate() const
{
    return m_port.isOpen() ? m_port.baudRate() : m_baud;
}

// Needs an open port and is not remembered: each open starts again at 8 data bits, no parity and
// one stop bit.
bool SerialLine::setFraming(int dataBits, TermiosPort::Parity parity, int stopBits)
{
    if (!m_port.setFraming(dataBits, parity, stopBits)) {
        setErrorString(QString::fromStdString(m_port.errorString()));
        return false;
    }
    return true;
}

QByteArray SerialLine::drain()
{
    QByteArray out;
    char chunk[512];
    long n;
    // With 1200 bytes waiting the passes bring 512, 512 and 176, and the next brings 0 and ends
    // the loop.
    while ((n = m_port.readAvailable(chunk, sizeof chunk)) > 0)
        out.append(chunk, static_cast<int>(n));
    return out;
}

bool SerialLine::clearInput()
{
    return m_port.clearInput();
}

qint64 SerialLine::readData(char *data, qint64 maxSize)
{
    long n = m_port.read(data, static_cast<size_t>(maxSize), m_readTimeout);
    // A time-out is no error here: it gives a short count or 0.
    if (n < 0)
        setErrorString(QString::fromStdString(m_port.errorString()));
    return n;
}

qint64 SerialLine::writeData(const char *data, qint64 size)
{
    long n = m_port.write(data, static_cast<size_t>(size), m_writeTimeout);
    if (n < size)
        setErrorString(QString::fromStdString(m_port.errorString()));
    return n;
}
