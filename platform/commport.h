#ifndef COMMPORT_H
#define COMMPORT_H

#include "platform/termiosport.h"

#include <cstddef>
#include <string>

// The communication settings a port takes, in the terms of the Windows
// device control block the line layer was written against.
struct CommState
{
    long baudRate = 9600;
    int byteSize = 8;
    int stopBits = 0;   // 0 one stop bit, 2 two
    int rtsControl = 0; // 0 RTS off, 1 on, 2 handshake (held on: the driver's buffer never fills)
    int dtrControl = 0; // 0 DTR off, 1 on
    // Kept for the callers' sake: Linux has no per-port abort on line errors.
    bool abortOnError = false;
};

// Read and write time-outs in milliseconds with the Windows meaning: a read
// of n bytes ends after readTotalTimeoutMultiplier * n +
// readTotalTimeoutConstant in total, or readIntervalTimeout after a byte when
// no further one follows; zeros mean "until all bytes are there".
struct CommTimeouts
{
    unsigned readIntervalTimeout = 0;
    unsigned readTotalTimeoutMultiplier = 0;
    unsigned readTotalTimeoutConstant = 0;
    unsigned writeTotalTimeoutMultiplier = 0;
    unsigned writeTotalTimeoutConstant = 0;
};

// A serial port with the operations of the Windows communication calls
// (exclusive open, settings, time-outs, reads and writes that can be
// cancelled from another thread), on the termios core. Every failure leaves a
// code in lasterror (the calling thread's). One thread may read while another
// writes; close only after every other thread left the port.
class CommPort
{
public:
    CommPort() = default;
    ~CommPort();
    CommPort(const CommPort &) = delete;
    CommPort &operator=(const CommPort &) = delete;

    // Opens a device path or a "COMn" name, exclusively.
    bool open(const std::string &name);
    void close();
    bool isOpen() const { return m_port.isOpen(); }
    const std::string &path() const { return m_port.path(); }
    // True once the line went away (see TermiosPort::gone()); its reads and
    // writes then fail with lasterror::DeviceRemoved.
    bool gone() const { return m_port.gone(); }
    // Why the last open() or setState() failed, or that the line went away,
    // for showing to the user.
    const std::string &errorString() const { return m_error; }

    bool setState(const CommState &state);
    const CommState &state() const { return m_state; }
    void setTimeouts(const CommTimeouts &timeouts) { m_timeouts = timeouts; }
    const CommTimeouts &timeouts() const { return m_timeouts; }

    // Reads at most n bytes, ended by the time-outs; *got tells how many came.
    // waitMs >= 0 limits the whole wait as an overlapped wait does: when it
    // runs out first the read fails with lasterror::Timeout (bytes already
    // taken stay in buf). Cancelling fails with lasterror::OperationAborted.
    bool read(char *buf, size_t n, size_t *got, int waitMs = -1);
    // Reads until n bytes arrived or the deadline (monotonicNs()) passed,
    // whatever the time-outs say; *got tells how many came. Fails only as
    // read() does when the line fails or the wait is cancelled.
    bool readUntil(char *buf, size_t n, size_t *got, long long deadlineNs);
    // Writes n bytes and waits until they have left the driver, at most
    // waitMs in total (negative: without bound). A write never starts while
    // an earlier one is still going out; running out of time fails with
    // lasterror::Timeout.
    bool write(const char *buf, size_t n, size_t *written, int waitMs);
    // Throws away received bytes not read yet.
    bool purgeInput();

    // Wakes every wait of read() and write() at once, now and until
    // resetCancel(); safe from any thread.
    void cancelIo();
    void resetCancel();

    // How long one character takes on the line with the current settings.
    long charTimeUs() const;

private:
    // Fails with the code for how a wait of the termios core ended: cancelled,
    // the line went away, or another failure.
    bool failWait(TermiosPort::WaitResult result);
    // Reads until n bytes, the deadline end, intervalNs after a byte with no
    // other after it, or the limit (which fails with a time-out); -1: none.
    bool readLoop(char *buf, size_t n, size_t *got, long long end, long long intervalNs,
                  long long limit);
    bool waitOutputDrained(long long deadlineNs);
    bool failWith(int code);
    // Fails with lasterror::DeviceRemoved when the line went away, else with
    // the code for err.
    bool failIo(int err);

    TermiosPort m_port;
    CommState m_state;
    CommTimeouts m_timeouts;
    std::string m_error;
};

#endif
