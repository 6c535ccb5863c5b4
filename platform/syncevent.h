#ifndef SYNCEVENT_H
#define SYNCEVENT_H

#include <condition_variable>
#include <mutex>

// An event in the Windows sense, on a mutex and a condition variable: a
// manual-reset event stays signalled until reset, an auto-reset event lets
// one wait through and resets itself.
class SyncEvent
{
public:
    enum Mode { ManualReset, AutoReset };

    explicit SyncEvent(Mode mode = ManualReset, bool signalled = false);
    SyncEvent(const SyncEvent &) = delete;
    SyncEvent &operator=(const SyncEvent &) = delete;

    void set();
    void reset();
    bool isSet() const;
    // Waits at most timeoutMs (a negative time waits without bound); true when
    // the event was signalled.
    bool wait(int timeoutMs);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    const Mode m_mode;
    bool m_signalled;
};

// Sleeps the calling thread for ms milliseconds, precisely (not rounded to a
// scheduler tick).
void sleepMs(int ms);

#endif
