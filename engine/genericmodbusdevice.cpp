/*
 * Carries Modbus requests and answers over a line that several devices may share. transaction()
 * takes the line's lock, waits out any owed silence, drops stale bytes, then goes through
 * QIODevice's write() and read() into writeData() and readData(), which add and check the framing.
 * The time of the last read lives in the shared line state, so the gap before the next frame holds
 * across all devices on that line. Failures go through fail(), which records the kind and the text
 * together.
 */
#include "engine/genericmodbusdevice.h"

#include "engine/modbuscrc.h"
#include "platform/serialline.h"
#include "platform/termiosport.h"

#include <cerrno>
#include <cstring>
#include <ctime>

// Off unless asked for (QT_LOGGING_RULES="tervane.modbus.debug=true"): a poll
// loop would otherwise write a line per frame.
Q_LOGGING_CATEGORY(lcModbus, "tervane.modbus", QtInfoMsg)

namespace {

const int defaultReadTimeoutMs = 250;
const int bitsPerCharacter = 10; // start, 8 data bits, stop

} // namespace

GenericModbusDevice::GenericModbusDevice(QIODevice *line, quint8 slaveAddress, QObject *parent)
    : QIODevice(parent), m_line(line), m_slaveAddress(slaveAddress),
      m_state(ModbusLineState::forLine(line))
{
}

// Returns the offset of the PDU in the frame, not the frame's length; writeData() adds the PDU
// length itself.
int GenericModbusDevice::packFrame(char *frame, const char *pdu, int length, int headerLength)
{
    std::memcpy(frame + headerLength, pdu, size_t(length));
    return headerLength;
}

int GenericModbusDevice::unpackFrame(char *pdu, const char *frame, int length, int headerLength)
{
    std::memcpy(pdu, frame + headerLength, size_t(length));
    return length;
}

int GenericModbusDevice::answerTimeoutMs(int bytes) const
{
    auto *serial = qobject_cast<SerialLine *>(m_line);
    if (!serial)
        return defaultReadTimeoutMs;
    // A negative time-out means waiting without limit, so no wire time is added.
    if (serial->readTimeout() < 0)
        return -1;
    int baud = serial->baudRate();
    if (baud <= 0)
        baud = 9600;
    // Rounded up to whole milliseconds: 8 bytes at 9600 baud take 8.33 ms and count as 9.
    const long long wireMs = (1000LL * bitsPerCharacter * bytes + baud - 1) / baud;
    return serial->readTimeout() + int(wireMs);
}

void GenericModbusDevice::waitForFrameGap()
{
    // An absolute due time lets the sleep resume after a signal without growing longer, and
    // returns at once if the gap has already passed. It needs lastTransferNs to come from the
    // monotonic clock.
    const long long due = m_state->lastTransferNs + FrameGapMs * 1000000LL;
    timespec until = {time_t(due / 1000000000LL), long(due % 1000000000LL)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

qint64 GenericModbusDevice::writeData(const char *data, qint64 size)
{
    if (!m_line)
        return -1;
    std::lock_guard<std::recursive_mutex> guard(m_state->transactionLock);
    // With the address and two CRC bytes, the largest PDU of 253 bytes exactly fills the 256-byte
    // frame buffer.
    const int length = int(qMin<qint64>(size, MaxPdu));
    char frame[FrameBufferSize];
    frame[0] = char(m_slaveAddress);
    const int header = packFrame(frame, data, length, 1);
    const int frameSize = int(putModbusCrc(frame, size_t(header + length)));
    waitForFrameGap();
    const qint64 written = m_line->write(frame, frameSize);
    if (written < 3)
        return fail(LineFailed, lineError());
    // Address and CRC are taken off again, so that transaction() can compare the result with the
    // size of its request.
    return written - 3;
}

// Returns as soon as size bytes are there. A shorter answer is returned only when the deadline
// passes or the port fails; -1 means that it failed before any byte came.
int GenericModbusDevice::readSerialAnswer(SerialLine *serial, char *buffer, int size)
{
    // Once the answer has begun, the rest cannot be there before its wire
    // time has passed: sleeping that long instead of waking for every few
    // bytes keeps a polling worker's CPU time low.
    TermiosPort &port = serial->port();
    const int timeout = answerTimeoutMs(size);
    const long long deadline = timeout < 0 ? -1 : monotonicNs() + timeout * 1000000LL;
    int baud = serial->baudRate();
    const long long charNs = bitsPerCharacter * 1000000000LL / (baud > 0 ? baud : 9600);
    int got = 0;
    while (got < size) {
        const long r = port.readAvailable(buffer + got, size_t(size - got));
        if (r < 0)
            return got ? got : -1;
        got += int(r);
        if (got >= size)
            break;
        const long long now = monotonicNs();
        if (deadline >= 0 && now >= deadline)
            break;
        const long long left = deadline < 0 ? -1 : deadline - now;
        if (got == 0) {
            // Rounded up, so that a remainder below one millisecond does not become a zero wait
            // and a busy loop.
            if (!port.waitReadable(left < 0 ? -1 : int((left + 999999) / 1000000)))
                break;
            continue;
        }
        // Eight bytes still missing at 9600 baud give a pause of about 8.3 ms, cut to what is left
        // before the deadline.
        long long pause = (size - got) * charNs;
        if (left >= 0)
            pause = qMin(pause, left);
        const timespec ts = {time_t(pause / 1000000000LL), long(pause % 1000000000LL)};
        nanosleep(&ts, nullptr);
    }
    return got;
}

int GenericModbusDevice::readAnswer(char *buffer, int size)
{
    if (auto *serial = qobject_cast<SerialLine *>(m_line))
        return readSerialAnswer(serial, buffer, size);
    const int timeout = answerTimeoutMs(size);
    // Any other QIODevice: collect until the frame is complete or time is up.
    const long long deadline = monotonicNs() + timeout * 1000000LL;
    int got = 0;
    while (got < size) {
        const qint64 r = m_line->read(buffer + got, size - got);
        if (r < 0)
            return got ? got : -1;
        got += int(r);
        // Whole milliseconds only: less than one left counts as time up.
        const long long left = (deadline - monotonicNs()) / 1000000;
        if (got >= size || left <= 0 || !m_line->waitForReadyRead(int(left)))
            break;
    }
    return got;
}

qint64 GenericModbusDevice::readData(char *data, qint64 maxSize)
{
    if (!m_line)
        return -1;
    std::lock_guard<std::recursive_mutex> guard(m_state->transactionLock);
    const int max = int(qMin<qint64>(maxSize, MaxPdu));
    char frame[FrameBufferSize];
    // Three bytes more than the PDU: the address and the CRC.
    const int count = readAnswer(frame, max + 3);
    // Set even when nothing came, so the next frame's gap is counted from the end of this wait.
    m_state->lastTransferNs = monotonicNs();
    qCDebug(lcModbus).noquote() << "\n\r Read bytes" << count;
    // A vanished line is told apart from a silent slave first, since both can give no bytes.
    if (count <= 0 && lineGone())
        return fail(LineFailed, lineError());
    if (count <= 0)
        return fail(NoAnswer, QStringLiteral("No answer"));
    // Tries each offset as the frame's start, so noise before the answer is skipped. The candidate
    // always runs to the last byte received, and four bytes are the least: address, one PDU byte
    // and CRC.
    for (int pos = 0; count - pos >= 4; ++pos) {
        const quint8 address = quint8(frame[pos]);
        const bool checks = hasValidModbusCrc(frame + pos, size_t(count - pos));
        // A valid frame from elsewhere ends the search; without a valid CRC, a foreign address
        // byte is just noise to step over.
        if (checks && address != m_slaveAddress)
            return fail(OtherSlave,
                        QStringLiteral("Answer from another slave address (%1)").arg(address));
        if (address != m_slaveAddress)
            continue;
        qCDebug(lcModbus).noquote() << " Device address" << m_slaveAddress;
        if (checks) {
            const int length = unpackFrame(data, frame + pos, count - pos - 3, 1);
            qCDebug(lcModbus).noquote() << "Return to application" << length;
            return length;
        }
        // The first byte equal to the slave's address decides: if the frame from there does not
        // check, later offsets are not tried.
        emit log_text(QStringLiteral("CRC error"));
        qCDebug(lcModbus).noquote() << "CRC error";
        return fail(CrcError, QStringLiteral("CRC error"));
    }
    return fail(Unreadable, QStringLiteral("Unreadable answer (%1 bytes)").arg(count));
}

// Returns -1 so that a caller can record the failure and return in one statement.
qint64 GenericModbusDevice::fail(Failure failure, const QString &reason)
{
    m_failure = failure;
    setErrorString(reason);
    return -1;
}

bool GenericModbusDevice::lineGone() const
{
    auto *serial = qobject_cast<SerialLine *>(m_line);
    // A line that is not a SerialLine never counts as gone.
    return serial && serial->gone();
}

// The serial line's own words name the port and what happened to it.
QString GenericModbusDevice::lineError() const
{
    if (auto *serial = qobject_cast<SerialLine *>(m_line))
        return QString::fromStdString(serial->port().errorString());
    return m_line->errorString();
}

void GenericModbusDevice::drainLine()
{
    if (auto *serial = qobject_cast<SerialLine *>(m_line)) {
        serial->drain();
        return;
    }
    char sink[FrameBufferSize];
    // The read result is tested too, so a line that reports bytes but delivers none cannot hold
    // the loop.
    while (m_line->bytesAvailable() > 0 && m_line->read(sink, sizeof sink) > 0) {
    }
}

int GenericModbusDevice::transaction(const char *request, int requestSize, char *answer,
                                     int answerSize)
{
    if (!m_line) {
        setErrorString(QStringLiteral("No line"));
        return -1;
    }
    // Held from the drain to the answer. writeData() and readData() lock it again, which works
    // because the mutex is recursive.
    std::lock_guard<std::recursive_mutex> guard(m_state->transactionLock);
    m_failure = NoFailure;
    if (!waitOwedSilence())
        return -1;
    // Drained after the wait and just before the request, so that bytes left from earlier traffic
    // are not read as its answer.
    drainLine();
    if (write(request, requestSize) != requestSize) {
        // write() can fall short without writeData() having recorded a reason, for instance when
        // this device is not open; a reason already set is kept.
        if (m_failure == NoFailure)
            fail(LineFailed, lineError());
        return -1;
    }
    return int(read(answer, answerSize));
}
