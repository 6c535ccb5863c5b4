#ifndef LINEINTERRUPTER_H
#define LINEINTERRUPTER_H

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>

// Ends a library's blocking call on a serial line from outside. libmodbus
// waits anew for every byte of an answer and goes back to waiting when a
// signal breaks the wait, so neither its time-outs nor a signal alone bound
// a call: a device that trickles a byte now and then holds it for minutes.
//
// Each call on the line runs between begin() and end(), with a deadline.
// When the deadline passes, or stop() is called, a watcher thread puts a
// descriptor that reads end-of-file at once in the line's place (same
// number, dup2) and sends the calling thread a signal that breaks the wait
// under way; the library's next look at the line fails and the call returns
// at once. end() puts the line back. So a stop is seen between any two
// bytes, and no call outlasts its deadline.
//
// attach(), begin(), end() and detach() belong to the one thread that calls
// the library; stop() and stopRequested() may be called from any thread.
class LineInterrupter
{
public:
    enum Outcome { Finished, DeadlinePassed, Stopped };

    LineInterrupter() = default;
    ~LineInterrupter();
    LineInterrupter(const LineInterrupter &) = delete;
    LineInterrupter &operator=(const LineInterrupter &) = delete;

    // Watches the calls on fd, the descriptor the library uses. False, with
    // the reason, when the descriptors or the thread it needs cannot be had.
    bool attach(int fd, std::string *error);
    // Leaves the line in place, as the library opened it, for the library
    // to close.
    void detach();

    // Before a call; false, and no call may be made, once a stop was asked
    // for. A call that is not stoppable (one that puts back what an earlier
    // call changed on the device) ends only at its deadline.
    bool begin(int timeoutMs, bool stoppable = true);
    // After the call: what ended it, when not the call itself.
    Outcome end();

    void stop();
    bool stopRequested() const;

private:
    using Clock = std::chrono::steady_clock;

    void watch();
    void cut(Outcome why);

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    int m_fd = -1;   // the library's descriptor
    int m_line = -1; // the line itself, to put back
    int m_dead = -1; // reads end-of-file at once
    pthread_t m_caller{};
    bool m_inCall = false;
    bool m_stoppable = true;
    Clock::time_point m_deadline;
    // When the watcher wakes by itself next (max: only when told).
    Clock::time_point m_watcherWakes = Clock::time_point::max();
    Outcome m_cut = Finished;
    bool m_stop = false;
    bool m_quit = false;
    std::thread m_watcher;
};

#endif
