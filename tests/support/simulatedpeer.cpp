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

void SimulatedPeer::sleepUntil(long long ns)
{
    const timespec until = {static_cast<time_t>(ns / 1000000000LL),
                            static_cast<long>(ns % 1000000000LL)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

void SimulatedPeer::send(const QByteArray &bytes)
{
    for (char c : bytes) {
        if (m_charNs > 0) {
            // The byte is on the wire for one character time before the
            // program can see it.
            m_txClock = std::max(m_txClock, monotonicNs()) + m_charNs;
            sleepUntil(m_txClock);
        }
        m_pty.writeMaster(QByteArray(1, c));
    }
}

void SimulatedPeer::serve()
{
    while (m_running) {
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
        const long long arrived = monotonicNs();
        for (ssize_t i = 0; i < got && m_running; ++i) {
            if (m_charNs > 0) {
                m_rxClock = std::max(m_rxClock, arrived) + m_charNs;
                sleepUntil(m_rxClock);
            }
            m_lastByte = monotonicNs();
            onByte(buf[i]);
        }
    }
}
