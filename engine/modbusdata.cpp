#include "engine/modbusdata.h"

#include "engine/genericmodbusdevice.h"
#include "engine/modbuspdu.h"

#include <atomic>

namespace {

const int msecsPerDay = 86400000;
// The slave address and the CRC around a PDU.
const int rtuFrameOverhead = 3;
const int lastMsecOfDay = msecsPerDay - 1;

QTime systemClock()
{
    return QTime::currentTime();
}

std::atomic<ModbusData::Clock> currentClock{systemClock};

int nowMs()
{
    return ModbusData::now().msecsSinceStartOfDay();
}

int wrapDay(long long ms)
{
    ms %= msecsPerDay;
    return int(ms < 0 ? ms + msecsPerDay : ms);
}

} // namespace

void ModbusData::setClock(Clock c)
{
    currentClock = c ? c : systemClock;
}

QTime ModbusData::now()
{
    return currentClock.load()();
}

ModbusData::ModbusData(QObject *parent, quint8 functionCode, quint16 startAddress, quint16 count,
                       int writeMode, int periodMs)
    : QObject(parent), m_functionCode(functionCode), m_startAddress(startAddress), m_count(count),
      m_periodMs(periodMs), m_newImage(count, 0), m_oldImage(count, 0),
      m_answer(ModbusPdu::expectedAnswerLength(functionCode, count), '\0'), m_writeMode(writeMode)
{
    m_request.resize(5);
    m_request[0] = char(functionCode);
    ModbusPdu::putBigEndianWord(m_request.data() + 1, startAddress);
    ModbusPdu::putBigEndianWord(m_request.data() + 3, count);
    m_lastPollMs = wrapDay(nowMs() - (long long)periodMs - 1);
}

ModbusData::ModbusData(QObject *parent, quint8 functionCode, quint16 registerAddress,
                       const QByteArray &data, int writeMode, int periodMs)
    : QObject(parent), m_functionCode(functionCode), m_startAddress(registerAddress),
      m_count(quint16((data.size() + 1) / 2)), m_periodMs(periodMs), m_writeMode(writeMode)
{
    m_answer = QByteArray(ModbusPdu::expectedAnswerLength(functionCode, m_count), '\0');
    m_request.resize(1 + 2 * m_count);
    m_request[0] = char(functionCode);
    for (int i = 0; i < m_count; ++i) {
        const quint8 lo = quint8(data[2 * i]);
        const quint8 hi = 2 * i + 1 < data.size() ? quint8(data[2 * i + 1]) : 0;
        ModbusPdu::putBigEndianWord(m_request.data() + 1 + 2 * i, quint16(hi << 8 | lo));
    }
    if (writeMode == ReadMode) {
        m_newImage.fill(0, m_count);
        m_oldImage.fill(0, m_count);
    }
    m_lastPollMs = wrapDay(nowMs() - (long long)periodMs - 1);
}

QList<quint16> ModbusData::poll(GenericModbusDevice *device)
{
    QList<quint16> changed;
    // The answer is checked before another request may go out: after a
    // failure the line must fall silent first, so that a late answer to this
    // request is never taken for the answer to the next.
    std::lock_guard<std::recursive_mutex> lineLock(device->lineLock());
    const int length = device->transaction(m_request.constData(), m_request.size(), m_answer.data(),
                                           m_answer.size());
    touch();
    m_lastError = answerFault(device, length);
    const int header = ModbusPdu::answerHeaderLength(m_functionCode);
    if (m_lastError.isEmpty() && m_writeMode != ReadMode) {
        for (int i = 0; i < m_count; ++i) {
            const quint16 sent = ModbusPdu::bigEndianWord(m_request.constData() + 1 + 2 * i);
            const quint16 echo = ModbusPdu::bigEndianWord(m_answer.constData() + header + 2 * i);
            if (sent != echo)
                changed << quint16(m_startAddress + i);
        }
        if (!changed.isEmpty())
            m_lastError = QStringLiteral("Wrong echo");
    }
    m_lastPollOk = m_lastError.isEmpty();
    // A request that a stop kept from going out has no answer to wait for.
    if (!m_lastPollOk && device->lastFailure() != GenericModbusDevice::StopRequested)
        settleAfterFailure(device);
    if (!m_lastPollOk || m_writeMode != ReadMode)
        return changed;
    ModbusPdu::decodeValues(m_functionCode, m_answer.constData() + header, m_count,
                            m_newImage.data());
    for (int i = 0; i < m_count; ++i)
        if (!m_hasOldImage || m_newImage[i] != m_oldImage[i])
            changed << quint16(m_startAddress + i);
    m_hasOldImage = true;
    m_newImage.swap(m_oldImage);
    return changed;
}

// Why the answer of `length` bytes (or the framing device's -1) is not the
// answer asked for; empty when it is.
QString ModbusData::answerFault(const GenericModbusDevice *device, int length) const
{
    if (length < 0)
        return device->errorString();
    const char *answer = m_answer.constData();
    if (ModbusPdu::isException(answer, length, m_functionCode)) {
        const int code = quint8(answer[1]);
        const char *name = ModbusPdu::exceptionName(code);
        return QStringLiteral("Exception %1").arg(code, 2, 16, QLatin1Char('0')) +
               (name ? QStringLiteral(": ") + QLatin1String(name) : QString());
    }
    if (length != m_answer.size() ||
        !ModbusPdu::isValidAnswer(answer, length, m_functionCode, m_count))
        return QStringLiteral("Invalid answer");
    return QString();
}

// The line falls silent before the next request; what came meanwhile may
// name the failure's real cause.
void ModbusData::settleAfterFailure(GenericModbusDevice *device)
{
    const bool nothingCame = device->lastFailure() == GenericModbusDevice::NoAnswer;
    switch (device->settle(m_answer.size() + rtuFrameOverhead)) {
    case GenericModbusDevice::LateBytes:
        if (nothingCame)
            m_lastError = QStringLiteral("Answer too late");
        break;
    case GenericModbusDevice::NeverSilent:
        m_lastError = QStringLiteral("The line does not fall silent");
        break;
    case GenericModbusDevice::LineGone:
        m_lastError = device->errorString();
        break;
    default:
        break;
    }
}

int ModbusData::registerValue(quint16 address) const
{
    const int index = int(address) - m_startAddress;
    if (m_writeMode != ReadMode || index < 0 || index >= m_count)
        return -1;
    return m_hasOldImage ? m_oldImage[index] : m_newImage[index];
}

void ModbusData::touch()
{
    m_lastPollMs = nowMs();
}

int ModbusData::msecsToNextPoll() const
{
    return msecsToNextPoll(nowMs());
}

int ModbusData::msecsToNextPoll(int now) const
{
    if (m_periodMs <= 0)
        return lastMsecOfDay - now;
    // The last poll always lies in the past: a time of day after now is
    // yesterday's. This also covers a clock set back (the end of summer
    // time, a corrected clock), after which the request is due at once
    // rather than an hour or more later, and a new request whose period is
    // longer than the time since midnight, which is due at once too.
    long long d = m_lastPollMs - now;
    if (d > 0)
        d -= msecsPerDay;
    return int(qBound<long long>(INT_MIN, d + m_periodMs, INT_MAX));
}

bool ModbusData::isDueBefore(const ModbusData &other) const
{
    return isDueBefore(other, nowMs());
}

bool ModbusData::isDueBefore(const ModbusData &other, int now) const
{
    if (m_periodMs <= 0)
        return false;
    if (other.m_periodMs <= 0)
        return true;
    return msecsToNextPoll(now) < other.msecsToNextPoll(now);
}
