#ifndef BLOCKINGCOM_H
#define BLOCKINGCOM_H

#include "platform/commport.h"
#include "quillex/comoptions.h"

#include <string>

// Tervane's port for console utilities: reads and writes block in the
// calling thread, a read ending after 500 ms plus 40000 / baud ms per byte,
// or 40000 / baud ms after a byte that no other follows. Options as the
// interpreter's port takes them, except that words it does not know are
// skipped silently (so other arguments of the command line do no harm).
class BlockingCOM
{
public:
    // Without overlapped, reads wait as the time-outs above say; with it,
    // a read gives up after 40000 / baud ms in total.
    explicit BlockingCOM(bool overlapped);
    BlockingCOM(const BlockingCOM &) = delete;
    BlockingCOM &operator=(const BlockingCOM &) = delete;

    int open(const char *options);
    // Opens with the words that follow argv[0], joined by blanks.
    int openArgs(char **argv, int count);
    void close();
    // Both return the number of bytes moved, 0 on failure (with a
    // last-error code).
    int read(char *buffer, int count);
    int write(const char *buffer, int count);
    // Reads until count bytes arrived or the deadline (monotonicNs()) passed;
    // the number read, 0 with a last-error code when none came.
    int readBefore(char *buffer, int count, long long deadlineNs);
    // The longest a read of count bytes waits: 500 ms plus 40000 / baud ms
    // per byte.
    int readWaitMs(int count) const { return 500 + perByteMs() * count; }
    int isOpen() { return port.isOpen() ? 1 : 0; }
    int parseOptions(const char *options);
    int applyState();
    // Throws away bytes that arrived before the next request.
    void clearInput() { port.purgeInput(); }
    const CommTimeouts &timeouts() const { return port.timeouts(); }
    // True once the line went away; every read and write fails from then on.
    bool gone() const { return port.gone(); }
    // Why open() failed.
    const std::string &errorString() const { return m_error; }

    const bool overlapped;
    ComSettings settings;

protected:
    CommPort port;

private:
    int perByteMs() const;
    std::string m_error;
};

#endif
