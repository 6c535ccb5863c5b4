#ifndef GENERICMODBUSDEVICE_H
#define GENERICMODBUSDEVICE_H

#include "engine/modbuslinestate.h"

#include <QIODevice>
#include <QLoggingCategory>

#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcModbus)

class SerialLine;

// A Modbus RTU master framing device over a serial line: a PDU written to it
// goes out as one frame (slave address, PDU, CRC-16 low byte first) to one
// slave; a read returns the PDU of the slave's checked answer. Every framing
// device on one line shares that line's transaction lock and the time of its
// last answer, so transactions from several threads never interleave on the
// wire and frames stay at least 10 ms apart.
//
// The device never opens, closes or configures the line; its owner opens it
// (and this device, read-write and unbuffered).
class GenericModbusDevice : public QIODevice
{
    Q_OBJECT
public:
    enum { MaxPdu = 253, FrameBufferSize = 256, FrameGapMs = 10 };
    // The addresses of single slaves; 0 is the broadcast, which every slave
    // obeys and none answers.
    enum { FirstSlaveAddress = 1, LastSlaveAddress = 247 };

    GenericModbusDevice(QIODevice *line, quint8 slaveAddress, QObject *parent = nullptr);

    bool isSequential() const override { return true; }
    QIODevice *line() const { return m_line; }
    quint8 slaveAddress() const { return m_slaveAddress; }

    // One request and its answer under the line's lock; the answer's PDU
    // length, or -1 (errorString() tells why).
    int transaction(const char *request, int requestSize, char *answer, int answerSize);

    // How long a read of an answer of `bytes` frame bytes may take: the line's
    // time-out plus the answer's time on the wire at the line's baud rate.
    int answerTimeoutMs(int bytes) const;

signals:
    void log_text(QString text);

protected:
    virtual int packFrame(char *frame, const char *pdu, int length, int headerLength);
    virtual int unpackFrame(char *pdu, const char *frame, int length, int headerLength);
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    int readAnswer(char *buffer, int size);
    int readSerialAnswer(SerialLine *serial, char *buffer, int size);
    void waitForFrameGap();
    void drainLine();

    QIODevice *m_line;
    quint8 m_slaveAddress;
    std::shared_ptr<ModbusLineState> m_state;
};

#endif
