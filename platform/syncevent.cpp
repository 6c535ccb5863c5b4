/*
 * Keeps a flag under a mutex; waits test the flag and not the wake-up, so a set() made before the
 * wait begins still counts.
 */
#include "platform/syncevent.h"

#include <cerrno>
#include <chrono>
#include <ctime>

SyncEvent::SyncEvent(Mode mode, bool signalled) : m_mode(mode), m_signalled(signalled) {}

void SyncEvent::set()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_signalled = true;
    }
    if (m_mode == ManualReset)
        m_changed.notify_all();
    else
        m_changed.notify_one();
}

void SyncEvent::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_signalled = false;
}

bool SyncEvent::isSet() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_signalled;
}

bool SyncEvent::wait(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    auto signalled = [this] { return m_signalled; };
    if (timeoutMs < 0)
        m_changed.wait(lock, signalled);
    else if (!m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), signalled))
        return false;
    // Cleared under the lock that saw it set, so two waiters cannot both take one signal.
    if (m_mode == AutoReset)
        m_signalled = false;
    return true;
}

void sleepMs(int ms)
{
    if (ms <= 0)
        return;
    timespec left = {ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    // nanosleep stores the time left when a signal breaks it, so the sleep resumes instead of
    // starting over.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}
