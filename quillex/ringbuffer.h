#ifndef RINGBUFFER_H
#define RINGBUFFER_H

#include "platform/syncevent.h"

#include <mutex>
#include <vector>

// The receive buffer of a line: the reader thread puts, the interpreter gets.
// It holds size - 1 bytes. Bytes that arrive while it is full are lost; the
// loss is reported to the reader in place of the bytes, once, right after
// the bytes that were kept, so a script never mistakes a gap for a stream.
class RingBuffer
{
public:
    RingBuffer(int size, int timeoutMs);
    RingBuffer(const RingBuffer &) = delete;
    RingBuffer &operator=(const RingBuffer &) = delete;

    // 1 when stored, 0 when the buffer was full and the byte is lost.
    int put(char byte);
    // 1 with a byte, 0 when none came within the time-out, -1 when bytes were
    // lost at this point of the stream.
    int get(char *byte);
    void clear();
    // Bytes stored and not yet taken.
    int available() const;
    // Bytes lost since the buffer was made or last cleared.
    long lostBytes() const;

private:
    bool empty() const { return m_readIndex == m_writeIndex; }

    std::vector<char> m_data;
    int m_writeIndex = 0;
    int m_readIndex = 0;
    const int m_size;
    SyncEvent m_dataEvent;
    const int m_timeoutMs;
    mutable std::mutex m_lock;
    bool m_lossPending = false;
    long m_lostBytes = 0;
};

#endif
