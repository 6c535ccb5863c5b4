#include "tests/support/simulatedpeer.h"

#include "platform/termiosport.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <poll.h>
#include <unistd.h>

namespace {

const long long msNs = 1000000LL;
// How long the peer waits for bytes before it calls onIdle().
const long long idlePollNs = 5 * msNs;

long long characterTime(int baud)
{
    return baud > 0 ? 10LL * 1000000000LL / baud : 0;
}

// Sleeping overshoots by a few hundred microseconds on a busy machine, more
// than a character time at high speeds; the last stretch is therefore spun.
void sleepUntil(long long ns)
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

} // namespace

SimulatedPeer::SimulatedPeer(int baud) : m_baud(baud), m_charNs(characterTime(baud)) {}

SimulatedPeer::~SimulatedPeer()
{
    stop();
}

void SimulatedPeer::setBaudRate(int baud)
{
    m_baud = baud;
    m_charNs = characterTime(baud);
}

bool SimulatedPeer::start()
{
    if (m_running || !m_pty.isValid())
        return false;
    m_running = true;
    m_thread = std::thread([this] { serve(); });
    return true;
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

void SimulatedPeer::clearReceived()
{
    std::lock_guard<std::mutex> lock(m_logLock);
    m_received.clear();
}

void SimulatedPeer::onIdle(long long, long long) {}

void SimulatedPeer::beforeLastByte(const QByteArray &, long long, long long) {}

void SimulatedPeer::hangUp()
{
    m_pty.hangUp();
    m_queued.clear();
}

// The first byte goes on the line once it is free and the byte that caused
// it has fully arrived; byte i reaches the program i + 1 character times
// later. Bytes that are due together go in one write, as a UART's driver
// hands them over.
void SimulatedPeer::send(const QByteArray &bytes, long long notBeforeNs)
{
    sleepUntil(notBeforeNs);
    const long long charNs = m_charNs;
    const long long startNs = std::max({m_txClock, m_rxClock, monotonicNs()});
    int sent = 0;
    while (sent < bytes.size()) {
        int due = bytes.size();
        if (charNs > 0) {
            sleepUntil(startNs + (sent + 1) * charNs);
            due = int(std::min<long long>(bytes.size(), (monotonicNs() - startNs) / charNs));
        }
        if (due == bytes.size())
            beforeLastByte(bytes, startNs, monotonicNs());
        m_pty.writeMaster(bytes.mid(sent, due - sent));
        sent = due;
    }
    m_txClock = startNs + bytes.size() * charNs;
}

long long SimulatedPeer::sendWhole(const QByteArray &frame, long long notBeforeNs)
{
    m_txClock = std::max(m_txClock, notBeforeNs) + frame.size() * m_charNs;
    m_queued.emplace_back(m_txClock, frame);
    return m_txClock;
}

// Frames due within a millisecond are waited for here; for later ones the
// poll in serve() wakes in time.
void SimulatedPeer::sendQueued()
{
    while (!m_queued.empty() && m_queued.front().first - monotonicNs() <= msNs) {
        sleepUntil(m_queued.front().first);
        m_pty.writeMaster(m_queued.front().second);
        m_queued.pop_front();
    }
}

int SimulatedPeer::pollTimeoutMs() const
{
    long long ns = idlePollNs;
    if (!m_queued.empty())
        ns = std::min(ns, m_queued.front().first - monotonicNs());
    return int(std::max(0LL, ns) / msNs);
}

void SimulatedPeer::serve()
{
    while (m_running) {
        sendQueued();
        // After a hang-up the poll has nothing to watch and only paces onIdle.
        pollfd p = {m_pty.masterFd(), POLLIN, 0};
        const int n = ::poll(&p, 1, pollTimeoutMs());
        char buf[256];
        const ssize_t got = n > 0 ? ::read(m_pty.masterFd(), buf, sizeof buf) : 0;
        if (got <= 0) {
            onIdle(monotonicNs(), m_rxClock);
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
        const long long charNs = m_charNs;
        for (ssize_t i = 0; i < got && m_running; ++i) {
            m_rxClock = std::max(m_rxClock, arrived) + charNs;
            onByte(buf[i]);
        }
    }
}
