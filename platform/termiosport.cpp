/*
 * Drives a serial line through a non-blocking descriptor and leaves the waiting to poll(). read()
 * and write() try the line first and enter waitFor() only when it has nothing to give or take,
 * with one deadline for the whole call. An eventfd polled beside the line lets another thread end
 * the wait. fail(), failIo() and failGone() record the error number and text; a hang-up also sets
 * m_gone, which holds until close() or the next open().
 */
#include "platform/termiosport.h"

#include "platform/baudrate.h"
#include "platform/exclusiveline.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

// The monotonic clock does not jump when the system time is set, so deadlines built on it hold.
long long monotonicNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

namespace {

long long deadlineAfter(int timeoutMs)
{
    // -1 means no deadline. The cast comes before the multiplication because 3000 ms is already
    // 3000000000 ns, too large for a 32-bit int.
    return timeoutMs < 0 ? -1 : monotonicNs() + static_cast<long long>(timeoutMs) * 1000000LL;
}

} // namespace

TermiosPort::TermiosPort()
{
    // Lives as long as the object, not the open port, so interrupt() works across opens. If it
    // cannot be had it is -1, and waits watch the line alone.
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

TermiosPort::~TermiosPort()
{
    close();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

// Returns false so that callers can return its result directly. An err of 0 means no system error
// is behind it, and the text stands alone.
bool TermiosPort::fail(const std::string &what, int err)
{
    m_errno = err;
    m_error = err ? what + ": " + std::strerror(err) : what;
    return false;
}

bool TermiosPort::failIo(const std::string &what, int err)
{
    // A hang-up is looked for first, so that a vanished line is reported as such and not by the
    // error the call happened to give.
    return checkGone() ? false : fail(what, err);
}

bool TermiosPort::failGone()
{
    m_gone = true;
    m_errno = EIO;
    m_error = "the port " + m_path + " went away";
    return false;
}

// A line that went away reports hang-up and error together (with "data
// ready" as well), and a read then returns nothing: without this look every
// wait would be over at once and every loop over the line would spin.
bool TermiosPort::checkGone()
{
    if (m_gone)
        return true;
    if (m_fd < 0 || !lineHasGone(m_fd))
        return false;
    failGone();
    return true;
}

bool lineHasGone(int fd)
{
    // No events are asked for: poll reports hang-up, error and an invalid descriptor regardless,
    // and waiting input alone does not count. The zero time-out makes this a look, not a wait.
    pollfd p = {fd, 0, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

bool TermiosPort::open(const std::string &path)
{
    close();
    m_errno = 0;
    m_gone = false;
    m_error.clear();
    if (path.empty())
        return fail("cannot open an empty port name", ENOENT);
    // Without O_NOCTTY the line could become the controlling terminal; O_NONBLOCK keeps the open
    // from waiting for a carrier.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        m_errno = errno;
        m_error = serialOpenErrorText(path, m_errno);
        return false;
    }
    if (!isatty(fd)) {
        ::close(fd);
        m_errno = ENOTTY;
        m_error = "cannot open " + path + ": not a serial port";
        return false;
    }
    // Taken before any setting is changed, so that a line somebody else holds is left as it is.
    if (int err = lockLineExclusive(fd)) {
        m_errno = err;
        m_error = serialOpenErrorText(path, m_errno);
        ::close(fd);
        return false;
    }
    termios tio;
    if (tcgetattr(fd, &tio) != 0) {
        m_errno = errno;
        m_error = serialOpenErrorText(path, m_errno);
        ::close(fd);
        return false;
    }
    // Raw mode also sets 8 data bits without parity. CLOCAL then ignores the modem lines, and
    // CREAD turns the receiver on.
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(CRTSCTS | CSTOPB | PARENB);
    // With software flow control, the bytes 0x11 and 0x13 in binary data would be taken for start
    // and stop.
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With both at 0 a read returns at once, and returns 0 when nothing has arrived. That is why
    // read() answers a 0 by waiting and does not take it for the end of the file.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        m_errno = errno;
        m_error = serialOpenErrorText(path, m_errno);
        ::close(fd);
        return false;
    }
    // Set only after each step has succeeded, so an m_fd of 0 or more means a locked line in raw
    // mode.
    m_fd = fd;
    m_path = path;
    return true;
}

void TermiosPort::close()
{
    if (m_fd < 0)
        return;
    // The lock is released through the descriptor, so this comes before the close.
    unlockLine(m_fd);
    ::close(m_fd);
    m_fd = -1;
    m_gone = false;
}

bool TermiosPort::setBaudRate(int baud)
{
    if (m_fd < 0)
        return fail("the port is not open", EBADF);
    if (!setLineBaudRate(m_fd, baud))
        return fail("cannot set " + std::to_string(baud) + " baud on " + m_path, errno);
    return true;
}

int TermiosPort::baudRate() const
{
    return m_fd < 0 ? -1 : lineBaudRate(m_fd);
}

bool TermiosPort::setFraming(int dataBits, Parity parity, int stopBits)
{
    if (m_fd < 0)
        return fail("the port is not open", EBADF);
    static const struct
    {
        int bits;
        tcflag_t flag;
    } sizes[] = {{5, CS5}, {6, CS6}, {7, CS7}, {8, CS8}};
    tcflag_t size = 0;
    for (const auto &s : sizes)
        if (s.bits == dataBits)
            size = s.flag;
    if (!size || (stopBits != 1 && stopBits != 2))
        return fail("unsupported character format", EINVAL);
    termios tio;
    if (tcgetattr(m_fd, &tio) != 0)
        return fail("cannot read the line settings", errno);
    // The size is a field of several bits and must be cleared first: CS7 or-ed over CS8 would
    // still read as CS8.
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB);
    tio.c_cflag |= size;
    // PARENB alone means even parity; PARODD makes it odd.
    if (parity != NoParity)
        tio.c_cflag |= PARENB | (parity == OddParity ? PARODD : 0);
    if (stopBits == 2)
        tio.c_cflag |= CSTOPB;
    if (tcsetattr(m_fd, TCSANOW, &tio) != 0)
        return fail("cannot change the line settings", errno);
    return true;
}

// Waits until the line is ready for the events, the wake descriptor is signalled, the line fails
// or the deadline passes. A negative deadline waits without bound.
TermiosPort::WaitResult TermiosPort::waitFor(short events, long long deadlineNs)
{
    for (;;) {
        int timeout = -1;
        if (deadlineNs >= 0) {
            long long left = deadlineNs - monotonicNs();
            // A deadline already passed still gets one poll with time-out 0, so a call with no
            // time to spend sees what is ready.
            if (left <= 0)
                timeout = 0;
            else
                timeout = static_cast<int>((left + 999999) / 1000000);
        }
        pollfd fds[2] = {{m_fd, events, 0}, {m_wakeFd, POLLIN, 0}};
        int n = ::poll(fds, m_wakeFd >= 0 ? 2 : 1, timeout);
        if (n < 0) {
            // The time left is worked out again at the top, so signals do not lengthen the wait.
            if (errno == EINTR)
                continue;
            fail("waiting on " + m_path + " failed", errno);
            return Failed;
        }
        // The wake is not consumed here: later waits also end at once until clearInterrupt() is
        // called.
        if (m_wakeFd >= 0 && (fds[1].revents & POLLIN))
            return Interrupted;
        // Tested before readiness, because a line that hung up can report both.
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            failGone();
            return Failed;
        }
        if (fds[0].revents & events)
            return Ready;
        // The clock decides, not poll's return of 0; a wait that ended early goes round again.
        if (deadlineNs >= 0 && monotonicNs() >= deadlineNs)
            return TimedOut;
    }
}

long TermiosPort::read(char *buf, size_t n, int timeoutMs)
{
    if (m_fd < 0) {
        fail("the port is not open", EBADF);
        return -1;
    }
    m_errno = 0;
    const long long deadline = deadlineAfter(timeoutMs);
    size_t got = 0;
    while (got < n) {
        // Reads before waiting, so bytes already there are returned even with a time-out of 0 or
        // an interrupt pending.
        ssize_t r = ::read(m_fd, buf + got, n - got);
        if (r > 0) {
            got += static_cast<size_t>(r);
            continue;
        }
        if (r < 0 && errno != EAGAIN && errno != EINTR) {
            failIo("reading from " + m_path + " failed", errno);
            // Bytes already read are not lost to a failure: the caller gets the short count, and
            // the error stays recorded.
            return got ? static_cast<long>(got) : -1;
        }
        WaitResult w = waitFor(POLLIN, deadline);
        if (w == Failed)
            return got ? static_cast<long>(got) : -1;
        // A time-out and an interrupt both end in a short count with m_errno at 0: of 8 bytes
        // asked for with 5 arrived, 5 is returned, and with none arrived, 0 and not -1.
        if (w != Ready)
            break;
    }
    return static_cast<long>(got);
}

long TermiosPort::readAvailable(char *buf, size_t max)
{
    if (m_fd < 0) {
        fail("the port is not open", EBADF);
        return -1;
    }
    size_t got = 0;
    while (got < max) {
        ssize_t r = ::read(m_fd, buf + got, max - got);
        if (r > 0) {
            got += static_cast<size_t>(r);
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        // No data, a hang-up and an error all end the loop with what came so far; no error is
        // recorded here.
        break;
    }
    return static_cast<long>(got);
}

// Counts the bytes the driver accepted, which may not have left the line yet; waitWritten() waits
// for that. The deadline covers the whole buffer, not each piece.
long TermiosPort::write(const char *buf, size_t n, int timeoutMs)
{
    if (m_fd < 0) {
        fail("the port is not open", EBADF);
        return -1;
    }
    m_errno = 0;
    const long long deadline = deadlineAfter(timeoutMs);
    size_t done = 0;
    while (done < n) {
        ssize_t w = ::write(m_fd, buf + done, n - done);
        if (w > 0) {
            done += static_cast<size_t>(w);
            continue;
        }
        if (w < 0 && errno != EAGAIN && errno != EINTR) {
            failIo("writing to " + m_path + " failed", errno);
            return done ? static_cast<long>(done) : -1;
        }
        WaitResult r = waitFor(POLLOUT, deadline);
        if (r == Failed)
            return done ? static_cast<long>(done) : -1;
        if (r != Ready) {
            fail("writing to " + m_path + " timed out", 0);
            break;
        }
    }
    return static_cast<long>(done);
}

bool TermiosPort::waitWritten()
{
    if (m_fd < 0)
        return fail("the port is not open", EBADF);
    // tcdrain takes no time limit and does not watch the wake descriptor, so interrupt() does not
    // end this wait.
    return tcdrain(m_fd) == 0 || fail("waiting for the output of " + m_path, errno);
}

long TermiosPort::bytesAvailable() const
{
    int n = 0;
    if (m_fd < 0 || ioctl(m_fd, FIONREAD, &n) != 0)
        return -1;
    return n;
}

bool TermiosPort::clearInput()
{
    if (m_fd < 0)
        return fail("the port is not open", EBADF);
    if (tcflush(m_fd, TCIFLUSH) != 0)
        return failIo("cannot clear the input of " + m_path, errno);
    char sink[256];
    // Reads on until a pass brings nothing, which also removes bytes that came in after the flush.
    while (readAvailable(sink, sizeof sink) > 0) {
    }
    return true;
}

bool TermiosPort::waitReadable(int timeoutMs)
{
    if (m_fd < 0)
        return false;
    // Asked first, because waitFor() would report a pending interrupt ahead of bytes that are
    // already there.
    if (bytesAvailable() > 0)
        return true;
    return waitFor(POLLIN, deadlineAfter(timeoutMs)) == Ready;
}

void TermiosPort::interrupt()
{
    if (m_wakeFd >= 0) {
        // An eventfd takes exactly 8 bytes and adds them to its counter, so several interrupts
        // before a clear merge into one.
        uint64_t one = 1;
        ssize_t r = ::write(m_wakeFd, &one, sizeof one);
        (void)r;
    }
}

void TermiosPort::clearInterrupt()
{
    if (m_wakeFd >= 0) {
        uint64_t value;
        // Reading returns the counter and sets it to zero; with nothing pending the non-blocking
        // read fails at once.
        ssize_t r = ::read(m_wakeFd, &value, sizeof value);
        (void)r;
    }
}

bool TermiosPort::interrupted(int waitMs) const
{
    if (m_wakeFd < 0)
        return false;
    // Looks without consuming, so the interrupt still ends the next wait. With waitMs above 0 this
    // serves as a pause that an interrupt cuts short.
    pollfd p = {m_wakeFd, POLLIN, 0};
    return ::poll(&p, 1, waitMs) > 0;
}
