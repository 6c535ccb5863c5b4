#ifndef TESTWATCHER_H
#define TESTWATCHER_H

#include "engine/transferunitwatcher.h"

#include <atomic>

// A protocol without a device: sends a counter as parameter (counter mod 16)
// every 1500 ms, for trying the views.
class TestWatcher : public TransferUnitWatcher
{
public:
    explicit TestWatcher(QObject *parent = nullptr, bool cyclic = true);
    ~TestWatcher() override;
    // The interval between two values; tests shorten it.
    void setIntervalMs(int ms) { m_intervalMs = ms; }

protected:
    void run() override;

private:
    std::atomic<int> m_intervalMs{1500};
};

#endif
