/*
 * Sends an image through the caller's functions, with confirmed() waiting between full blocks. An
 * image of 128 bytes goes out as 64, 64 and an empty block, since only a short block ends the
 * loop.
 */
#include "platform/blocksender.h"

#include <chrono>

BlockSender::Result BlockSender::send(const Patience &patience) const
{
    char block[blockSize];
    for (;;) {
        const long n = readImage(block, blockSize);
        if (n < 0)
            return ReadFailed;
        if (!sendBlock(block, static_cast<size_t>(n)))
            return SendFailed;
        if (static_cast<size_t>(n) < blockSize)
            return Done;
        if (!confirmed(patience))
            return Unconfirmed;
    }
}

bool BlockSender::confirmed(const Patience &patience) const
{
    using namespace std::chrono;
    const steady_clock::time_point start = steady_clock::now();
    auto inTime = [&] {
        return patience.limitMs < 0 ||
               duration_cast<milliseconds>(steady_clock::now() - start).count() <= patience.limitMs;
    };
    int silent = 0;
    long stray = 0;
    // The bounds are tested between reads, so a readByte() that blocks can overrun limitMs.
    while (!stopped() && silent < patience.silentReads &&
           (patience.strayBytes < 0 || stray < patience.strayBytes) && inTime()) {
        char byte = 0;
        if (!readByte(&byte)) {
            ++silent;
        } else if (byte == '.') {
            return true;
        } else {
            // A stray byte breaks the run of silent reads, so silentReads alone does not end a
            // babbling line.
            silent = 0;
            ++stray;
        }
    }
    return false;
}
