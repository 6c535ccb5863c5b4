#ifndef SERIALLINE_H
#define SERIALLINE_H

#include "platform/termiosport.h"

#include <QIODevice>

// A serial line as a sequential, unbuffered QIODevice.
//
// read(n) waits until n bytes arrived or the read time-out passed in total,
// and returns what came; drain() returns what is there without waiting.
// The object may be used from any thread as long as the caller serialises
// the calls with a lock of its own (the Modbus devices on one line share
// one), because it keeps no buffer of its own and emits no signals.
class SerialLine : public QIODevice
{
    Q_OBJECT
public:
    explicit SerialLine(const QString &portName = QString(), QObject *parent = nullptr);
    ~SerialLine() override;

    // "COMn", "comn" or a device path; resolved when the line opens.
    void setPortName(const QString &name);
    QString portName() const { return m_portName; }
    // The device path the name resolved to at the last open.
    QString devicePath() const;

    bool open(OpenMode mode) override;
    void close() override;
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    bool waitForReadyRead(int msecs) override;
    bool waitForBytesWritten(int msecs) override;

    bool setBaudRate(int baud);
    int baudRate() const;
    bool setFraming(int dataBits, TermiosPort::Parity parity, int stopBits);

    // Total deadline of one read or write call, in milliseconds (-1: no bound).
    void setReadTimeout(int ms) { m_readTimeout = ms; }
    int readTimeout() const { return m_readTimeout; }
    void setWriteTimeout(int ms) { m_writeTimeout = ms; }
    int writeTimeout() const { return m_writeTimeout; }

    // Everything that has arrived so far; never blocks.
    QByteArray drain();
    // Throws away what arrived and was not read.
    bool clearInput();
    // Wakes a read or write that waits in another thread.
    void interrupt() { m_port.interrupt(); }
    // True once the line went away; reads and writes fail from then on.
    bool gone() const { return m_port.gone(); }

    TermiosPort &port() { return m_port; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    TermiosPort m_port;
    QString m_portName;
    int m_baud = 9600;
    int m_readTimeout = 250;
    int m_writeTimeout = 1000;
};

#endif
