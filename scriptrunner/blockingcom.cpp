/*
 * Gives console utilities reads and writes on a serial port that block for a bounded time. The
 * baud rate sets the read time-outs through perByteMs(): openTimeouts() supplies the port's
 * limits, and the overlapped flag decides whether read() relies on them or passes its own. A read
 * that gets nothing without failing sets the Timeout code.
 */
#include "scriptrunner/blockingcom.h"

#include "platform/lasterror.h"

BlockingCOM::BlockingCOM(bool overlappedIo) : Basic_COM(OptionMode::Lenient), overlapped(overlappedIo)
{
}

int BlockingCOM::perByteMs() const
{
    // 9600 baud gives 4 ms (4.17 cut down) and rates above 40000 give 0; a rate not above zero
    // also gives 0, which avoids the division.
    return settings.baudRate > 0 ? static_cast<int>(40000.0 / settings.baudRate) : 0;
}

CommTimeouts BlockingCOM::openTimeouts() const
{
    CommTimeouts t;
    t.readIntervalTimeout = t.readTotalTimeoutMultiplier = static_cast<unsigned>(perByteMs());
    t.readTotalTimeoutConstant = static_cast<unsigned>(readWaitMs(0));
    return t;
}

int BlockingCOM::openArgs(char **argv, int count)
{
    std::string options;
    for (int i = 1; i < count; ++i) {
        if (argv[i] && argv[i][0]) {
            options += argv[i];
            options += ' ';
        }
    }
    return open(options.c_str());
}

int BlockingCOM::read(char *buffer, int count)
{
    if (count <= 0)
        return 0;
    size_t got = 0;
    if (!port.read(buffer, static_cast<size_t>(count), &got, overlapped ? perByteMs() : -1))
        return 0;
    if (got == 0)
        lasterror::set(lasterror::Timeout);
    return static_cast<int>(got);
}

int BlockingCOM::readBefore(char *buffer, int count, long long deadlineNs)
{
    if (count <= 0)
        return 0;
    size_t got = 0;
    // Bytes that came before a failure are still counted here, whereas read() returns 0 on
    // failure.
    if (!port.readUntil(buffer, static_cast<size_t>(count), &got, deadlineNs))
        return static_cast<int>(got);
    if (got == 0)
        lasterror::set(lasterror::Timeout);
    return static_cast<int>(got);
}

int BlockingCOM::write(const char *buffer, int count)
{
    if (count <= 0)
        return 0;
    // Blocking, but never without end: a line that takes nothing (a stopped
    // peer of a pseudo-terminal) must not hang the utility.
    const long lineMs = static_cast<long>(count) * port.charTimeUs() / 1000;
    size_t written = 0;
    // Twice the line time plus 500 ms: 960 bytes at 1042 us each take 1000 ms, which allows 2500
    // ms.
    port.write(buffer, static_cast<size_t>(count), &written, static_cast<int>(500 + 2 * lineMs));
    return static_cast<int>(written);
}
