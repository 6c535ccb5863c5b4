/*
 * Sleeps towards a fixed end time in steps of at most 20 ms, asking stopped() before each: 50 ms
 * becomes about 20, 20 and 10.
 */
#include "scriptrunner/stoppablesleep.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace {

constexpr long long stepNs = 20 * 1000000LL;

timespec toTimespec(long long ns)
{
    return {static_cast<time_t>(ns / 1000000000LL), static_cast<long>(ns % 1000000000LL)};
}

long long nowNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

} // namespace

bool stoppableSleep(int ms, const std::function<bool()> &stopped)
{
    const long long end = nowNs() + static_cast<long long>(std::max(ms, 0)) * 1000000LL;
    for (;;) {
        // Asked before the clock is read, so a stop request wins even when ms is 0.
        if (stopped && stopped())
            return false;
        const long long now = nowNs();
        if (now >= end)
            return true;
        const timespec until = toTimespec(std::min(end, now + stepNs));
        // The wake time is absolute, so repeating a sleep that a signal cut short does not
        // lengthen it.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
        }
    }
}
