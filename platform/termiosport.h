#ifndef TERMIOSPORT_H
#define TERMIOSPORT_H

#include <cstddef>
#include <string>

// A serial line over a termios file descriptor, with no Qt in it, so that the
// standalone interpreter can use it as well as the Qt wrapper.
//
// The line is opened raw (no echo, no CR/LF or flow-control translation),
// exclusive (flock plus TIOCEXCL; TIOCEXCL alone does not stop root) and 8N1.
// Every wait goes through poll() with a total deadline, and can be woken from
// another thread with interrupt(), which is how a reader thread blocked on a
// line is released when the line closes. The class does no locking of its
// own: callers that share a line between threads hold their own lock.
class TermiosPort
{
public:
    enum Parity { NoParity, EvenParity, OddParity };

    TermiosPort();
    ~TermiosPort();
    TermiosPort(const TermiosPort &) = delete;
    TermiosPort &operator=(const TermiosPort &) = delete;

    // Opens a device path (resolve "COMn" names with resolvePortName first).
    bool open(const std::string &path);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    const std::string &path() const { return m_path; }
    int fd() const { return m_fd; }

    // Any baud rate; those without a Bxxx constant go through termios2/BOTHER.
    bool setBaudRate(int baud);
    // The rate the driver reports back, -1 on failure.
    int baudRate() const;
    bool setFraming(int dataBits, Parity parity, int stopBits);

    // Waits until n bytes arrived or timeoutMs passed in total; returns the
    // number of bytes read (possibly fewer than n), or -1 on an error.
    // A negative timeout waits without bound (until interrupt()).
    long read(char *buf, size_t n, int timeoutMs);
    // Returns what has arrived so far, at most max bytes; never blocks.
    long readAvailable(char *buf, size_t max);
    // Writes all n bytes, waiting at most timeoutMs in total for the driver
    // to take them; returns the number written, or -1 on an error.
    long write(const char *buf, size_t n, int timeoutMs);
    // Waits until everything written has left the driver (tcdrain).
    bool waitWritten();
    // Bytes waiting in the driver's input queue, -1 on an error.
    long bytesAvailable() const;
    // Throws away what arrived and was not read yet.
    bool clearInput();
    // Waits at most timeoutMs for input; true when some is there.
    bool waitReadable(int timeoutMs);

    // Waits at most until deadlineNs (monotonicNs(); -1: without bound) for
    // the poll events on the line. Failed leaves the reason, and marks the
    // line gone when it went away.
    enum WaitResult { Ready, TimedOut, Interrupted, Failed };
    WaitResult waitFor(short events, long long deadlineNs);

    // Wakes every wait in read()/write()/waitReadable()/waitFor() at once,
    // now and until clearInterrupt(); safe to call from any thread.
    void interrupt();
    void clearInterrupt();
    // True when interrupted, waiting at most waitMs for it.
    bool interrupted(int waitMs = 0) const;

    // True once the line has gone away (an adapter pulled out, the other end
    // of a pseudo-terminal closed): every read and write fails from then on,
    // until the next open.
    bool gone() const { return m_gone; }
    // Looks whether the line has gone away without waiting; true marks it gone.
    bool checkGone();

    // The reason of the last failure, for showing to the user.
    const std::string &errorString() const { return m_error; }
    // The errno of the last failure (0 after a time-out or success).
    int lastErrno() const { return m_errno; }

private:
    bool fail(const std::string &what, int err);
    // A failed call on the line: what and err (taken before the look at the
    // line), unless the line went away, which is then the reason.
    bool failIo(const std::string &what, int err);
    bool failGone();

    int m_fd = -1;
    int m_wakeFd = -1;
    std::string m_path;
    std::string m_error;
    int m_errno = 0;
    bool m_gone = false;
};

// Monotonic clock in nanoseconds, the clock every deadline here is taken on.
long long monotonicNs();

// True when the line behind fd has gone away (an adapter pulled out, the
// other end of a pseudo-terminal closed); looks without waiting, also at a
// line some other code opened.
bool lineHasGone(int fd);

#endif
