#ifndef BLOCKSENDER_H
#define BLOCKSENDER_H

#include <cstddef>
#include <functional>

// The flashing dialogue with a serial bootloader, the one both script
// languages speak: the image goes out in blocks of 64 bytes, and the
// bootloader confirms each full block with '.' before the next may go; a
// last, shorter block (or none) ends the image and is not confirmed.
//
// The caller's line does the reading and writing through the functions set
// here, in the caller's thread; the sender keeps no state between calls and
// takes no lock. The wait for each '.' is bounded as the caller's patience
// says, so a silent or babbling bootloader fails the transfer instead of
// holding it.
class BlockSender
{
public:
    static constexpr size_t blockSize = 64;

    // When a wait for the '.' gives up: after this many reads in a row that
    // brought nothing, after this many other bytes, or once this many
    // milliseconds have passed since the wait began (-1: no such bound).
    struct Patience
    {
        int silentReads = 1;
        long strayBytes = -1;
        long limitMs = -1;
    };

    enum Result { Done, ReadFailed, SendFailed, Unconfirmed };

    // Up to max bytes of the image: their number, fewer than max only at its
    // end, -1 when it cannot be read.
    std::function<long(char *buffer, size_t max)> readImage;
    // False when the block did not go out whole.
    std::function<bool(const char *block, size_t size)> sendBlock;
    // One byte from the bootloader; false when none came.
    std::function<bool(char *byte)> readByte;
    // True once the caller wants the transfer to end.
    std::function<bool()> stopped;

    // Sends the whole image: Done after its last block, or where it failed.
    Result send(const Patience &patience) const;

private:
    bool confirmed(const Patience &patience) const;
};

#endif
