/*
 * Passes received bytes from a writing thread to a reading one through a circular array under a
 * mutex, with a manual-reset event to wake the waiting reader. One slot stays free, so equal
 * indices mean empty. put() records a loss, and get() hands it out as -1 once the kept bytes are
 * taken, which also lets storing resume.
 */
#include "quillex/ringbuffer.h"

RingBuffer::RingBuffer(int size, int timeoutMs)
    : m_data(static_cast<size_t>(size > 1 ? size : 2)), m_size(size > 1 ? size : 2),
      m_dataEvent(SyncEvent::ManualReset, false), m_timeoutMs(timeoutMs)
{
    clear();
}

int RingBuffer::put(char byte)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const int next = (m_writeIndex + 1) % m_size;
    // Once a byte is lost nothing more is stored until the reader has been
    // told, so the gap stays one gap at the end of what is kept.
    if (next == m_readIndex || m_lossPending) {
        m_lossPending = true;
        ++m_lostBytes;
        m_dataEvent.set();
        return 0;
    }
    m_data[static_cast<size_t>(m_writeIndex)] = byte;
    m_writeIndex = next;
    m_dataEvent.set();
    return 1;
}

int RingBuffer::available() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return (m_writeIndex - m_readIndex + m_size) % m_size;
}

int RingBuffer::get(char *byte)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The event is reset only under the lock and with nothing left to report, so a put() that
        // slips in before the wait leaves it set and the wait returns at once.
        if (empty() && !m_lossPending)
            m_dataEvent.reset();
    }
    if (!m_dataEvent.wait(m_timeoutMs))
        return 0;
    std::lock_guard<std::mutex> lock(m_lock);
    if (empty()) {
        if (!m_lossPending)
            return 0; // cleared while waiting
        m_lossPending = false;
        m_dataEvent.reset();
        return -1;
    }
    *byte = m_data[static_cast<size_t>(m_readIndex)];
    m_readIndex = (m_readIndex + 1) % m_size;
    if (empty() && !m_lossPending)
        m_dataEvent.reset();
    return 1;
}

void RingBuffer::clear()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_dataEvent.reset();
    m_readIndex = m_writeIndex = 0;
    m_lossPending = false;
    m_lostBytes = 0;
}

long RingBuffer::lostBytes() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lostBytes;
}
