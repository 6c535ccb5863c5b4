#ifndef BLOCKINGCOM_H
#define BLOCKINGCOM_H

#include "quillex/basic_com.h"

// Tervane's port for console utilities, a variant of the line layer's port:
// reads and writes block in the calling thread, a read ending after 500 ms
// plus 40000 / baud ms per byte, or 40000 / baud ms after a byte that no
// other follows. Options as the line layer's port takes them, except that
// words it does not know are skipped silently (so other arguments of the
// command line do no harm).
class BlockingCOM : protected Basic_COM
{
public:
    // Without overlapped, reads wait as the time-outs above say; with it,
    // a read gives up after 40000 / baud ms in total.
    explicit BlockingCOM(bool overlapped);

    using Basic_COM::applyState;
    using Basic_COM::close;
    using Basic_COM::errorString;
    using Basic_COM::isOpen;
    using Basic_COM::open;
    using Basic_COM::optionNotes;
    using Basic_COM::parseOptions;
    using Basic_COM::settings;

    // Opens with the words that follow argv[0], joined by blanks.
    int openArgs(char **argv, int count);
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
    // Throws away bytes that arrived before the next request.
    void clearInput() { port.purgeInput(); }
    const CommTimeouts &timeouts() const { return port.timeouts(); }
    // True once the line went away; every read and write fails from then on.
    bool gone() const { return port.gone(); }

    const bool overlapped;

protected:
    CommTimeouts openTimeouts() const override;

private:
    int perByteMs() const;
};

#endif
