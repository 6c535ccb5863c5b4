/*
 * Gives a TermiosPort reads and writes that end on a deadline, on a cancel or when the line goes
 * away. read() turns the time-outs into monotonic deadlines, readUntil() takes one directly, and
 * both run readLoop(). write() lets the driver's queue drain before and after its own bytes.
 * Failures end in failWith(), which sets the lasterror code and returns false, so a caller can
 * return its result directly.
 */
#include "platform/commport.h"

#include "platform/lasterror.h"
#include "platform/portnames.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

const long long msNs = 1000000LL;

// Deadlines are monotonic nanoseconds; -1 is "none".
long long earlier(long long a, long long b)
{
    // A plain minimum would take -1, "none", for the earliest deadline.
    if (a < 0)
        return b;
    if (b < 0)
        return a;
    return std::min(a, b);
}

} // namespace

CommPort::~CommPort()
{
    close();
}

bool CommPort::failWith(int code)
{
    lasterror::set(code);
    return false;
}

bool CommPort::failIo(int err)
{
    // The line is checked first, so a vanished device is reported as DeviceRemoved whatever errno
    // the failed call left.
    if (!m_port.checkGone())
        return failWith(lasterror::fromErrno(err));
    m_error = m_port.errorString();
    return failWith(lasterror::DeviceRemoved);
}

bool CommPort::open(const std::string &name)
{
    // The earlier line is given up even when the new name turns out not to resolve.
    close();
    m_error.clear();
    const std::string path = resolvePortName(name, &m_error);
    if (path.empty()) {
        if (m_error.empty())
            m_error = "no port name";
        return failWith(lasterror::FileNotFound);
    }
    if (!m_port.open(path)) {
        m_error = m_port.errorString();
        return failWith(lasterror::fromErrno(m_port.lastErrno()));
    }
    // A cancel left over from before would otherwise end the new line's first wait at once.
    resetCancel();
    return true;
}

void CommPort::close()
{
    m_port.close();
}

bool CommPort::setState(const CommState &state)
{
    if (!isOpen())
        return failWith(lasterror::InvalidHandle);
    // A speed beyond an int would reach the driver as another speed.
    if (state.baudRate <= 0 || state.baudRate > INT_MAX || state.byteSize < 5 ||
        state.byteSize > 8 || (state.stopBits != 0 && state.stopBits != 2)) {
        m_error = "unsupported settings: " + std::to_string(state.baudRate) + " baud, " +
                  std::to_string(state.byteSize) + " data bits";
        return failWith(lasterror::InvalidParameter);
    }
    if (!m_port.setBaudRate(static_cast<int>(state.baudRate)) ||
        !m_port.setFraming(state.byteSize, TermiosPort::NoParity, state.stopBits == 2 ? 2 : 1)) {
        m_error = m_port.errorString();
        return failWith(lasterror::fromErrno(m_port.lastErrno()));
    }
    // Modem lines: a pseudo-terminal has none, so failures here are no error.
    int rts = TIOCM_RTS, dtr = TIOCM_DTR;
    ioctl(m_port.fd(), state.rtsControl ? TIOCMBIS : TIOCMBIC, &rts);
    ioctl(m_port.fd(), state.dtrControl ? TIOCMBIS : TIOCMBIC, &dtr);
    // Stored only once speed and framing were accepted, because charTimeUs() calculates from it.
    m_state = state;
    return true;
}

long CommPort::charTimeUs() const
{
    // Start bit, data bits and stop bits, with no parity: 8 data bits and one stop bit at 9600
    // baud make 10 * 1000000 / 9600 = 1041 microseconds.
    const long bits = 1 + m_state.byteSize + (m_state.stopBits == 2 ? 2 : 1);
    return m_state.baudRate > 0 ? bits * 1000000L / m_state.baudRate : 0;
}

bool CommPort::failWait(TermiosPort::WaitResult result)
{
    if (result == TermiosPort::Interrupted)
        return failWith(lasterror::OperationAborted);
    return failIo(m_port.lastErrno());
}

bool CommPort::read(char *buf, size_t n, size_t *got, int waitMs)
{
    *got = 0;
    if (!isOpen())
        return failWith(lasterror::InvalidHandle);
    const CommTimeouts &t = m_timeouts;
    const long long start = monotonicNs();
    // With a multiplier of 2 and a constant of 50, a read of 10 bytes ends 70 ms after start. With
    // both zero the total stays -1 and sets no end.
    long long total = -1;
    if (t.readTotalTimeoutMultiplier || t.readTotalTimeoutConstant)
        total = start + (static_cast<long long>(t.readTotalTimeoutMultiplier) * n +
                         t.readTotalTimeoutConstant) *
                            msNs;
    // In this mode the end is start itself, already past at the first wait, so readLoop() takes
    // what the driver holds and stops.
    const bool immediate =
        t.readIntervalTimeout == 0xFFFFFFFFu && total < 0; // "return what is there"
    const long long limit = waitMs >= 0 ? start + waitMs * msNs : -1;
    const long long interval = immediate ? 0 : t.readIntervalTimeout * msNs;
    return readLoop(buf, n, got, immediate ? start : total, interval, limit);
}

bool CommPort::readUntil(char *buf, size_t n, size_t *got, long long deadlineNs)
{
    *got = 0;
    if (!isOpen())
        return failWith(lasterror::InvalidHandle);
    return readLoop(buf, n, got, deadlineNs, 0, -1);
}

bool CommPort::readLoop(char *buf, size_t n, size_t *got, long long end, long long intervalNs,
                        long long limit)
{
    long long lastByte = -1;
    while (*got < n) {
        // Reading comes before waiting, so bytes already received are delivered even when the
        // deadline has passed.
        const ssize_t r = ::read(m_port.fd(), buf + *got, n - *got);
        if (r > 0) {
            *got += static_cast<size_t>(r);
            lastByte = monotonicNs();
            continue;
        }
        if (r < 0 && errno != EAGAIN && errno != EINTR)
            return failIo(errno);
        long long until = end;
        // The interval counts only from a received byte; until the first one, just the total and
        // the limit apply.
        if (intervalNs && lastByte >= 0)
            until = earlier(until, lastByte + intervalNs);
        const TermiosPort::WaitResult w = m_port.waitFor(POLLIN, earlier(until, limit));
        if (w == TermiosPort::Interrupted || w == TermiosPort::Failed)
            return failWait(w);
        if (w == TermiosPort::TimedOut) {
            // Which deadline ran out decides the result. With a total of 70 ms, a limit of 50
            // fails with Timeout, while a limit of 100 lets the read succeed at 70 with whatever
            // came, even nothing. A tie counts as success.
            if (limit >= 0 && (until < 0 || limit < until))
                return failWith(lasterror::Timeout);
            break;
        }
    }
    return true;
}

bool CommPort::waitOutputDrained(long long deadlineNs)
{
    for (;;) {
        int queued = 0;
        // A line that cannot report its queue counts as drained, so it does not hold up a write.
        if (ioctl(m_port.fd(), TIOCOUTQ, &queued) != 0 || queued <= 0)
            return true;
        const long long now = monotonicNs();
        if (deadlineNs >= 0 && now >= deadlineNs)
            return failWith(lasterror::Timeout);
        // The pause follows the time the queue needs, kept between 1 and 10 ms: 20 characters of
        // 1041 microseconds would take about 21 ms, so the queue is looked at again after 10.
        long long pauseNs = std::max<long long>(msNs, queued * charTimeUs() * 1000LL);
        pauseNs = std::min(pauseNs, 10 * msNs);
        if (deadlineNs >= 0)
            pauseNs = std::min(pauseNs, deadlineNs - now);
        // Rounding up to whole milliseconds keeps a remainder below 1 ms from becoming a pause of
        // zero.
        if (m_port.interrupted(static_cast<int>((pauseNs + msNs - 1) / msNs)))
            return failWith(lasterror::OperationAborted);
    }
}

bool CommPort::write(const char *buf, size_t n, size_t *written, int waitMs)
{
    *written = 0;
    if (!isOpen())
        return failWith(lasterror::InvalidHandle);
    // One deadline covers both drains and the writing between them, so waitMs is not granted anew
    // for each step.
    const long long deadline = waitMs < 0 ? -1 : monotonicNs() + waitMs * msNs;
    if (!waitOutputDrained(deadline))
        return false;
    while (*written < n) {
        const ssize_t w = ::write(m_port.fd(), buf + *written, n - *written);
        if (w > 0) {
            *written += static_cast<size_t>(w);
            continue;
        }
        if (w < 0 && errno != EAGAIN && errno != EINTR)
            return failIo(errno);
        const TermiosPort::WaitResult r = m_port.waitFor(POLLOUT, deadline);
        if (r == TermiosPort::Interrupted || r == TermiosPort::Failed)
            return failWait(r);
        if (r == TermiosPort::TimedOut)
            return failWith(lasterror::Timeout);
    }
    // This can still fail after the driver took everything, so *written may equal n although the
    // result is false.
    return waitOutputDrained(deadline);
}

bool CommPort::purgeInput()
{
    if (!isOpen())
        return failWith(lasterror::InvalidHandle);
    return m_port.clearInput() || failIo(m_port.lastErrno());
}

void CommPort::cancelIo()
{
    m_port.interrupt();
}

void CommPort::resetCancel()
{
    m_port.clearInterrupt();
}
