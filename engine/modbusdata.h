#ifndef MODBUSDATA_H
#define MODBUSDATA_H

#include <QByteArray>
#include <QObject>
#include <QTime>
#include <QVector>

class GenericModbusDevice;

// One Modbus request that is sent again and again: a read of a run of
// registers or coils with its polling period, or a single write. It keeps
// the last two images of what it reads and tells which addresses changed.
// Times are times of day; the watcher polls around midnight too.
class ModbusData : public QObject
{
    Q_OBJECT
public:
    enum { ReadMode = 0, WriteMode = 1 };
    using Clock = QTime (*)();

    ModbusData(QObject *parent, quint8 functionCode, quint16 startAddress, quint16 count,
               int writeMode, int periodMs);
    // data: the request's data bytes as 16-bit little-endian words, each sent
    // big-endian (writeRequestData of a cell gives register and value).
    ModbusData(QObject *parent, quint8 functionCode, quint16 registerAddress,
               const QByteArray &data, int writeMode, int periodMs);

    quint8 functionCode() const { return m_functionCode; }
    quint16 startAddress() const { return m_startAddress; }
    quint16 count() const { return m_count; }
    int periodMs() const { return m_periodMs; }
    int writeMode() const { return m_writeMode; }
    QTime lastPoll() const { return QTime::fromMSecsSinceStartOfDay(m_lastPollMs); }
    const QByteArray &request() const { return m_request; }
    int expectedAnswerLength() const { return m_answer.size(); }

    // Changed register addresses, ascending; empty on failure.
    QList<quint16> poll(GenericModbusDevice *device);
    // Whether the last poll got a valid answer (for a write: and its echo).
    bool lastPollSucceeded() const { return m_lastPollOk; }
    // Why the last poll failed: the framing device's reason ("No answer",
    // "CRC error", another slave's answer, the line gone), an exception with
    // its code, "Answer too late" when the answer came after the wait,
    // "Invalid answer" or, for a write, "Wrong echo".
    QString lastError() const { return m_lastError; }
    int registerValue(quint16 address) const;
    void touch();
    int msecsToNextPoll() const;
    bool isDueBefore(const ModbusData &other) const;
    // The same against one reading of the clock (ms since midnight), so
    // that a choice among many requests reads it once.
    int msecsToNextPoll(int nowMsecs) const;
    bool isDueBefore(const ModbusData &other, int nowMsecs) const;

    // The time of day every request reads; tests put in their own.
    static void setClock(Clock clock);
    static QTime now();

signals:
    void value_changed(quint16, quint16, quint16);
    void log_text(QString);

private:
    QString answerFault(const GenericModbusDevice *device, int length) const;
    void settleAfterFailure(GenericModbusDevice *device);

    quint8 m_functionCode;
    quint16 m_startAddress;
    quint16 m_count;
    int m_periodMs;
    int m_lastPollMs = 0;
    QVector<quint16> m_newImage;
    QVector<quint16> m_oldImage;
    bool m_hasOldImage = false;
    QByteArray m_request;
    QByteArray m_answer;
    int m_writeMode;
    bool m_lastPollOk = false;
    QString m_lastError;
};

#endif
