#ifndef SIMULATEDPEER_H
#define SIMULATEDPEER_H

#include "tests/support/ptypair.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>

// A simulated serial device on the master side of a pseudo-terminal pair,
// served by a thread of its own. The program under test opens portPath().
//
// With a baud rate the peer behaves as if the bytes went over a real line
// (8N1, ten bits a character): the bytes the program wrote arrive one
// character time after each other, an answer starts only when the byte that
// caused it has arrived, and each byte sent reaches the program one character
// time after the one before. Without a baud rate, bytes go at once.
//
// Subclasses call stop() in their destructor, before their own members go.
class SimulatedPeer
{
public:
    explicit SimulatedPeer(int baud = 0);
    virtual ~SimulatedPeer();
    SimulatedPeer(const SimulatedPeer &) = delete;
    SimulatedPeer &operator=(const SimulatedPeer &) = delete;

    bool isValid() const { return m_pty.isValid(); }
    QString portPath() const { return m_pty.slavePath(); }
    int baud() const { return m_baud; }

    void start();
    void stop();

    // Everything the program sent to the peer so far.
    QByteArray received() const;

protected:
    // Called in the peer's thread for each byte, in order; the byte's time
    // on the wire may lie a little ahead (see send()).
    virtual void onByte(char c) = 0;
    // Called in the peer's thread whenever the line has been idle a while;
    // nowNs and lastByteNs are on the monotonic clock (0: nothing came yet).
    virtual void onIdle(long long nowNs, long long lastByteNs);
    // Sends bytes to the program, paced at the baud rate.
    void send(const QByteArray &bytes);
    // The device goes away (its adapter pulled out); from the peer's thread.
    void hangUp() { m_pty.hangUp(); }
    long long characterNs() const { return m_charNs; }

private:
    void serve();
    void sleepUntil(long long ns);

    PtyPair m_pty;
    const int m_baud;
    const long long m_charNs;
    long long m_rxClock = 0;
    long long m_txClock = 0;
    long long m_lastByte = 0;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    mutable std::mutex m_logLock;
    QByteArray m_received;
};

#endif
