#ifndef HISTORYSAMPLEFEED_H
#define HISTORYSAMPLEFEED_H

#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Hands the samples of a history read, in batches, to a thread of its own
// that takes them one by one (into the table), so that stepping through the
// database and building the table go on side by side: the read then lasts
// about as long as the stepping alone.
//
// The reading thread calls add() and finish(); take runs in the feed's
// thread on every sample in the order they were added, and nowhere else;
// what take fills is the reader's again once finish() has returned. A take
// that returns false stops the feed: the samples after it are dropped and
// add() returns false from then on. At most a few batches wait at a time:
// a reader ahead of the taking waits for room. Where no thread can be
// started, add() takes each sample itself.
class HistorySampleFeed
{
public:
    using Take = std::function<bool(qint64 time, qint64 parameterId, double value)>;

    explicit HistorySampleFeed(Take take);
    ~HistorySampleFeed();
    HistorySampleFeed(const HistorySampleFeed &) = delete;
    HistorySampleFeed &operator=(const HistorySampleFeed &) = delete;

    bool add(qint64 time, qint64 parameterId, double value)
    {
        if (!m_thread.joinable())
            return takeHere(time, parameterId, value);
        m_batch.push_back({time, parameterId, value});
        return m_batch.size() < batchSize || handOver();
    }
    // Waits until every sample added has been taken; false when take
    // stopped the feed.
    bool finish();

private:
    struct Sample
    {
        qint64 time;
        qint64 parameterId;
        double value;
    };
    using Batch = std::vector<Sample>;
    static constexpr size_t batchSize = 4096;
    static constexpr size_t waitingBatches = 4;

    bool takeHere(qint64 time, qint64 parameterId, double value);
    bool handOver();
    void run();

    const Take m_take;
    Batch m_batch;
    std::mutex m_mutex;
    std::condition_variable m_work; // a batch waits, or the reader is done
    std::condition_variable m_room; // a batch was taken, or the feed stopped
    std::deque<Batch> m_waiting;
    std::vector<Batch> m_spare;
    bool m_done = false;
    bool m_stopped = false;
    std::thread m_thread;
};

#endif
