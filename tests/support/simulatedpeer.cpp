#include "tests/support/simulatedpeer.h"

#include "platform/termiosport.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <poll.h>
#include <unistd.h>

SimulatedPeer::SimulatedPeer(int baud)
    : m_baud(baud), m_charNs(baud > 0 ? 10LL * 1000000000LL / baud : 0)
{
}

SimulatedPeer::~SimulatedPeer()
{
    stop();
}

void SimulatedPeer::start()
{
    if (m_running || !m_pty.isValid())
        return;
    m_running = true;
    m_thread = std::thread([this] { serve(); });
}

void SimulatedPeer::stop()
{
    m_running = false;
    if (m_thread.joinable())
        m_thread.join();
}

QByteArray SimulatedPeer::received() const
{
    std::lock_guard<std::mutex> lock(m_logLock);
    return m_received;
}

void SimulatedPeer::onIdle(long long, long long) {}

// Sleeping overshoots by a few hundred microseconds on a busy machine, more
// than a character time at high speeds; the last stretch is therefore spun.
void SimulatedPeer::sleepUntil(long long ns)
{
    constexpr long long spinNs = 500000;
    if (ns - monotonicNs() > spinNs) {
        const long long wake = ns - spinNs;
        const timespec until = {static_cast<time_t>(wake / 1000000000LL),
                                static_cast<long>(wake % 1000000000LL)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
        }
    }
    while (monotonicNs() < ns) {
    }
}

// A byte goes on the wire once the line is free and the byte that caused it
// has fully arrived; the program sees it one character time later.
void SimulatedPeer::send(const QByteArray &bytes)
{
    for (char c : bytes) {
        if (m_charNs > 0) {
            m_txClock = std::max({m_txClock, m_rxClock, monotonicNs()}) + m_charNs;
            sleepUntil(m_txClock);
        }
        m_pty.writeMaster(QByteArray(1, c));
    }
}

void SimulatedPeer::serve()
{
    while (m_running) {
        // After a hang-up the poll has nothing to watch and only paces onIdle.
        pollfd p = {m_pty.masterFd(), POLLIN, 0};
        const int n = ::poll(&p, 1, 5);
        char buf[256];
        const ssize_t got = n > 0 ? ::read(m_pty.masterFd(), buf, sizeof buf) : 0;
        if (got <= 0) {
            onIdle(monotonicNs(), m_lastByte);
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(m_logLock);
            m_received.append(buf, static_cast<int>(got));
        }
        // Bytes follow each other on the wire; the peer does not sleep
        // through them, only its answers wait for their time (in send()), so
        // that the scheduler's wake-up latency does not add up per byte.
        const long long arrived = monotonicNs();
        for (ssize_t i = 0; i < got && m_running; ++i) {
            m_rxClock = std::max(m_rxClock, arrived) + m_charNs;
            m_lastByte = m_rxClock;
            onByte(buf[i]);
        }
    }
}
