#ifndef GENERICMODBUSDEVICE_H
#define GENERICMODBUSDEVICE_H

#include "engine/modbuslinestate.h"

#include <QIODevice>
#include <QLoggingCategory>

#include <functional>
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
// Answers carry no mark of the request they answer. After a failed request
// its answer may still be on its way, and must never pass for the answer to
// the next one: the caller that sees the failure settles the line (below)
// before it lets go of the line's lock.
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

    // Why the last transaction failed, beside errorString()'s text.
    enum Failure {
        NoFailure,
        NoAnswer,   // nothing came
        Unreadable, // bytes, but no frame of this slave in them
        CrcError,   // this slave's address, but the frame does not check
        OtherSlave,   // a whole frame from another slave address
        LineFailed,   // the line went away or refused the request
        StopRequested // stopped while the line owed its silence; nothing sent
    };

    // One request and its answer under the line's lock; the answer's PDU
    // length, or -1 (errorString() and lastFailure() tell why).
    int transaction(const char *request, int requestSize, char *answer, int answerSize);
    Failure lastFailure() const { return m_failure; }

    // The line's transaction lock. Recursive: a caller that checks an answer
    // holds it around transaction() and settle(), so that no other request
    // goes out in between.
    std::recursive_mutex &lineLock() const { return m_state->transactionLock; }

    // After a failed transaction: waits until the line has been silent for as
    // long as a request waits for an answer of answerBytes frame bytes,
    // throwing away whatever comes meanwhile; each byte that comes starts the
    // silence anew, so that a device that is always late has its answers
    // dropped, never taken for the next request's. A line that is no serial
    // port cannot wait: what it holds is thrown away.
    enum Silence {
        Silent,      // nothing came
        LateBytes,   // bytes came and were dropped
        NeverSilent, // bytes kept coming for longer than a line may chatter
        Stopped,     // the stop check held; the next transaction waits the rest
        LineGone     // the line went away (errorString() tells why)
    };
    Silence settle(int answerBytes);
    // Asked between short steps of a settle, and of a transaction's wait for
    // what a stopped settle left owed, so that a worker asked to stop is not
    // held by a line that is to fall silent.
    void setStopCheck(std::function<bool()> stopRequested);
    // Whether the line went away (a serial line hung up); no request can go
    // out on it any more.
    bool lineGone() const;
    // The line's own account of its last failure; it names the port.
    QString lineError() const;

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
    qint64 fail(Failure failure, const QString &reason);
    int readBefore(char *buffer, int size, long long deadlineNs);
    bool waitOwedSilence();
    Silence waitForSilence(long long quietNs, long long quietUntilNs);

    QIODevice *m_line;
    quint8 m_slaveAddress;
    std::shared_ptr<ModbusLineState> m_state;
    Failure m_failure = NoFailure;
    std::function<bool()> m_stopRequested;
};

#endif
