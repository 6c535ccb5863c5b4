/*
 * Turns a stream of bytes into Modbus RTU requests, answers them from four tables in memory and
 * logs the traffic, spoiling answers as the chosen faults ask. On the peer's thread onByte() and
 * onIdle() decide where a frame ends, and takeFrame() passes it to handleFrame(), which has
 * answerTo() build the answer and then sends or queues it. The test's thread may set cells and
 * faults and read the log meanwhile under m_lock; the frame coming in and the deaf time stay with
 * the peer's thread.
 */
#include "tests/support/simulatedmodbusslave.h"

#include "platform/termiosport.h"
#include "tests/support/rtuframe.h"

namespace {

void appendWord(QByteArray &out, quint16 v)
{
    out.append(char(v >> 8));
    out.append(char(v & 0xff));
}

quint16 word(const QByteArray &pdu, int at)
{
    return quint16(quint8(pdu[at]) << 8 | quint8(pdu[at + 1]));
}

QByteArray exception(int function, quint8 code)
{
    QByteArray out;
    out.append(char(function | 0x80));
    out.append(char(code));
    return out;
}

const long long msNs = 1000000LL;
// Bytes of an unknown function end where the line stays silent this long.
const long long frameGapNs = 5 * msNs;
// A known frame that stays incomplete this long is logged and thrown away.
const long long incompleteNs = 100 * msNs;

} // namespace

SimulatedModbusSlave::SimulatedModbusSlave(quint8 address) : m_address(address)
{
    // With 65536 cells in each table, every 16-bit address is a valid index.
    for (std::vector<quint16> &table : m_tables)
        table.assign(65536, 0);
}

SimulatedModbusSlave::~SimulatedModbusSlave()
{
    stop();
}

void SimulatedModbusSlave::setAddress(quint8 address)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_address = address;
}

void SimulatedModbusSlave::setFault(int fault, int count, int after)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_fault = fault;
    m_faultCount = count;
    m_faultAfter = after;
}

void SimulatedModbusSlave::setExceptionCode(quint8 code)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_exceptionCode = code;
}

void SimulatedModbusSlave::setLateMs(int ms)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_lateMs = ms;
}

void SimulatedModbusSlave::setTurnRoundMs(int ms)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_turnRoundMs = ms;
}

void SimulatedModbusSlave::setCell(Table table, quint16 address, quint16 value)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_tables[table][address] = value;
}

quint16 SimulatedModbusSlave::cell(Table table, quint16 address) const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_tables[table][address];
}

QList<SimulatedModbusSlave::Frame> SimulatedModbusSlave::log() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_log;
}

QList<QByteArray> SimulatedModbusSlave::requests() const
{
    QList<QByteArray> out;
    // log() takes the lock and returns a copy; holding m_lock here as well would deadlock, as
    // std::mutex is not recursive.
    for (const Frame &f : log())
        if (f.fromMaster)
            out << f.bytes;
    return out;
}

void SimulatedModbusSlave::clearLog()
{
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_log.clear();
    }
    clearReceived();
}

bool SimulatedModbusSlave::waitForRequests(int n, int timeoutMs) const
{
    std::unique_lock<std::mutex> g(m_lock);
    // The condition is tested before the first wait, so requests already logged count too.
    return m_logged.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] {
        int count = 0;
        for (const Frame &f : m_log)
            count += f.fromMaster;
        return count >= n;
    });
}

// Returns the whole length with CRC, -1 while too few bytes are here to tell, or 0 for a function
// whose length is unknown. A write of 2 registers has byte count 4, hence 9 + 4 = 13 bytes.
int SimulatedModbusSlave::frameLength(const QByteArray &rx) const
{
    if (rx.size() < 2)
        return -1;
    const int function = quint8(rx[1]);
    if (function >= 1 && function <= 6)
        return 8;
    if (function == 15 || function == 16)
        return rx.size() < 7 ? -1 : 9 + quint8(rx[6]);
    return 0;
}

void SimulatedModbusSlave::onByte(char c)
{
    // Bytes dropped here never reach m_rx or the frame log, but serve() has already put them into
    // received().
    if (byteNs() <= m_deafUntilNs)
        return;
    // A byte's time is that of its end, so the frame began one character time earlier.
    if (m_rx.isEmpty())
        m_rxStart = byteNs() - characterNs();
    m_rx.append(c);
    const int need = frameLength(m_rx);
    if (need > 0 && m_rx.size() >= need)
        takeFrame();
}

void SimulatedModbusSlave::onIdle(long long nowNs, long long lastByteNs)
{
    const long long silentNs = nowNs - lastByteNs;
    if (!m_rx.isEmpty() &&
        ((frameLength(m_rx) == 0 && silentNs >= frameGapNs) || silentNs >= incompleteNs))
        takeFrame();
}

void SimulatedModbusSlave::takeFrame()
{
    const QByteArray frame = m_rx;
    m_rx.clear();
    handleFrame(frame, m_rxStart, byteNs());
}

// Copies the settings under the lock and releases it before answering, because answerTo() and
// beforeLastByte(), which send() calls, take the same lock.
void SimulatedModbusSlave::handleFrame(const QByteArray &frame, long long startNs, long long endNs)
{
    int fault;
    quint8 address;
    int lateMs;
    int turnRoundMs;
    quint8 exceptionCode;
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_log << Frame{true, frame, startNs, endNs};
        m_logged.notify_all();
        address = m_address;
        // Such frames stay in the log but get no answer and use up neither m_faultAfter nor
        // m_faultCount. The size check also ensures that the PDU holds at least its function byte.
        if (frame.size() < 4 || !RtuFrame::hasValidCrc(frame) || quint8(frame[0]) != address)
            return;
        // After setFault(BadCrc, 2, 1) the first request is answered well, the next two get a bad
        // CRC and the fourth is answered well again. The last faulty one still has its fault,
        // since it is copied before m_fault is reset.
        if (m_faultAfter > 0) {
            --m_faultAfter;
            fault = NoFault;
        } else {
            fault = m_fault;
            if (m_faultCount > 0 && --m_faultCount == 0)
                m_fault = NoFault;
        }
        lateMs = m_lateMs;
        turnRoundMs = m_turnRoundMs;
        exceptionCode = m_exceptionCode;
    }
    // Drops the address and the two CRC bytes: an 8-byte read request leaves 5.
    const QByteArray pdu = frame.mid(1, frame.size() - 3);
    if (fault & (HangUp | TakeThenHangUp)) {
        if (fault & TakeThenHangUp)
            answerTo(pdu);
        hangUp();
        return;
    }
    // A silent slave did not hear the request: it changes nothing either.
    if (fault & Silence)
        return;
    QByteArray answerPdu =
        (fault & ExceptionAnswer) ? exception(quint8(pdu[0]), exceptionCode) : answerTo(pdu);
    // The CRC is computed over the changed address, so OtherAddress alone still gives a
    // well-formed frame.
    QByteArray out = RtuFrame::withCrc(char((fault & OtherAddress) ? address + 1 : address) +
                                       answerPdu);
    if (fault & BadCrc)
        out[out.size() - 1] = char(~quint8(out[out.size() - 1]));
    if (fault & StrayByte)
        out.prepend(char(0xff));
    if (fault & Trickle) {
        // With lateMs 400 the bytes are due about 400, 800 and 1200 ms from now, and so on;
        // queueing them returns at once.
        for (int i = 0; i < out.size(); ++i)
            sendWhole(out.mid(i, 1), monotonicNs() + (i + 1) * lateMs * msNs);
        return;
    }
    if (turnRoundMs > 0) {
        const int waitMs = (fault & LateAnswer) ? lateMs : turnRoundMs;
        // The returned time is when the last byte has left the line, which is also when the slave
        // hears again. Queued answers do not pass through beforeLastByte(), so this one is logged
        // here.
        m_deafUntilNs = sendWhole(out, byteNs() + waitMs * msNs);
        std::lock_guard<std::mutex> g(m_lock);
        m_log << Frame{false, out, m_deafUntilNs - out.size() * characterNs(), m_deafUntilNs};
        m_logged.notify_all();
        return;
    }
    // A paced request ends on the line after it has arrived here: a device's
    // time to answer counts from its last byte.
    send(out, (fault & LateAnswer) ? byteNs() + lateMs * msNs : 0);
}

QByteArray SimulatedModbusSlave::answerTo(const QByteArray &pdu)
{
    const int function = quint8(pdu[0]);
    // Must come before the lock below, which writeRegisters() takes itself.
    if (function == 16)
        return writeRegisters(pdu);
    if (function < 1 || function > 6 || pdu.size() != 5)
        return exception(function, 1);
    const quint16 first = word(pdu, 1);
    const quint16 second = word(pdu, 3);
    std::lock_guard<std::mutex> g(m_lock);
    QByteArray out;
    out.append(char(function));
    if (function == 5 || function == 6) {
        if (function == 5 && second != 0xff00 && second != 0x0000)
            return exception(function, 3);
        if (function == 5)
            m_tables[Coils][first] = second == 0xff00;
        else
            m_tables[Holding][first] = second;
        return pdu;
    }
    // Functions 1 to 4 map onto the table order: function 3 reads m_tables[2], the holding
    // registers.
    const std::vector<quint16> &table = m_tables[function - 1];
    const bool bits = function <= 2;
    // Both limits come to 250 data bytes, so the count fits the answer's single length byte.
    if (second < 1 || second > (bits ? 2000 : 125))
        return exception(function, 3);
    // The sum is an int and cannot wrap: first 65535 with 1 cell passes, with 2 it is refused.
    if (first + second > 65536)
        return exception(function, 2);
    if (bits) {
        // Ten coils take (10 + 7) / 8 = 2 bytes; the tenth is bit 1 of the second byte, and the
        // unused bits stay 0.
        QByteArray data((second + 7) / 8, '\0');
        for (int i = 0; i < second; ++i)
            if (table[first + i])
                data[i / 8] = char(quint8(data[i / 8]) | (1 << (i % 8)));
        out.append(char(data.size()));
        return out + data;
    }
    out.append(char(2 * second));
    for (int i = 0; i < second; ++i)
        appendWord(out, table[first + i]);
    return out;
}

QByteArray SimulatedModbusSlave::writeRegisters(const QByteArray &pdu)
{
    const int function = quint8(pdu[0]);
    if (pdu.size() < 6)
        return exception(function, 3);
    const quint16 first = word(pdu, 1);
    const quint16 count = word(pdu, 3);
    const int bytes = quint8(pdu[5]);
    // For 2 registers the byte count must be 4 and the PDU 10 bytes long. All checks precede the
    // first write, so a refused request changes nothing.
    if (count < 1 || count > 123 || bytes != 2 * count || pdu.size() != 6 + bytes)
        return exception(function, 3);
    if (first + count > 65536)
        return exception(function, 2);
    std::lock_guard<std::mutex> g(m_lock);
    for (int i = 0; i < count; ++i)
        m_tables[Holding][first + i] = word(pdu, 6 + 2 * i);
    // The answer repeats function, first address and count, without the data.
    return pdu.left(5);
}

// The answer is logged, with its end, just before its last byte goes out:
// the master cannot have read it before then, so gaps measured from the end
// are never too long, and a master that has its answer finds it logged.
void SimulatedModbusSlave::beforeLastByte(const QByteArray &bytes, long long startNs,
                                          long long nowNs)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_log << Frame{false, bytes, startNs, nowNs};
    m_logged.notify_all();
}
