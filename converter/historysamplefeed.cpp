/*
 * Passes samples from the adding thread to a taking thread in batches whose storage is reused. The
 * batch being filled belongs to the adding thread alone and needs no lock; while the taking thread
 * runs, the queue, the spare batches and both flags are shared under one mutex. Full batches go
 * through handOver(), the last partial one through finish().
 */
#include "converter/historysamplefeed.h"

#include <system_error>

HistorySampleFeed::HistorySampleFeed(Take take) : m_take(std::move(take))
{
    m_batch.reserve(batchSize);
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error &) {
        // No thread to be had: the reader takes its samples itself.
    }
}

HistorySampleFeed::~HistorySampleFeed()
{
    finish();
}

bool HistorySampleFeed::takeHere(qint64 time, qint64 parameterId, double value)
{
    if (!m_stopped && !m_take(time, parameterId, value))
        m_stopped = true;
    return !m_stopped;
}

bool HistorySampleFeed::handOver()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // With 4 batches queued the reader sleeps here; a stop must wake it too.
    m_room.wait(lock, [this] { return m_waiting.size() < waitingBatches || m_stopped; });
    if (m_stopped) {
        m_batch.clear();
        return false;
    }
    m_waiting.push_back(std::move(m_batch));
    if (m_spare.empty()) {
        m_batch = Batch();
        m_batch.reserve(batchSize);
    } else {
        m_batch = std::move(m_spare.back());
        m_spare.pop_back();
    }
    lock.unlock();
    m_work.notify_one();
    return true;
}

bool HistorySampleFeed::finish()
{
    // A repeated call, as from the destructor after finish(), finds the thread already joined and
    // only reports the outcome.
    if (!m_thread.joinable())
        return !m_stopped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_batch.empty() && !m_stopped)
            m_waiting.push_back(std::move(m_batch));
        m_batch = Batch();
        m_done = true;
    }
    m_work.notify_one();
    m_thread.join();
    return !m_stopped;
}

void HistorySampleFeed::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [this] { return !m_waiting.empty() || m_done; });
        // Being done is not enough to leave: batches still queued are taken first.
        if (m_waiting.empty())
            return;
        Batch batch = std::move(m_waiting.front());
        m_waiting.pop_front();
        // Unlocked while taking, so that the reader can queue more meanwhile.
        lock.unlock();
        bool taking = true;
        for (const Sample &sample : batch) {
            if (!m_take(sample.time, sample.parameterId, sample.value)) {
                taking = false;
                break;
            }
        }
        batch.clear();
        lock.lock();
        m_spare.push_back(std::move(batch));
        if (!taking) {
            m_stopped = true;
            m_waiting.clear();
        }
        m_room.notify_one();
    }
}
