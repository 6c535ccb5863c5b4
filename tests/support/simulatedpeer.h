#ifndef SIMULATEDPEER_H
#define SIMULATEDPEER_H

#include "tests/support/ptypair.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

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
// The hooks and the protected calls belong to the peer's thread.
class SimulatedPeer
{
public:
    explicit SimulatedPeer(int baud = 0);
    virtual ~SimulatedPeer();
    SimulatedPeer(const SimulatedPeer &) = delete;
    SimulatedPeer &operator=(const SimulatedPeer &) = delete;

    bool isValid() const { return m_pty.isValid(); }
    QString portPath() const { return m_pty.slavePath(); }
    // A descriptor of the port the program under test opens, kept open by
    // the peer: its line settings (the baud rate, for one) are those the
    // program set. The master side has settings of its own.
    int portFd() const { return m_pty.slaveFd(); }
    int baud() const { return m_baud; }
    // 0: no pacing. From any thread; bytes from then on take the new rate.
    void setBaudRate(int baud);

    // False when the peer runs already or has no pseudo-terminal.
    bool start();
    void stop();

    // Everything the program sent to the peer so far (since clearReceived()).
    QByteArray received() const;
    void clearReceived();

protected:
    // Called for each byte, in order; the byte's time on the wire
    // (byteNs()) may lie a little ahead (see send()).
    virtual void onByte(char c) = 0;
    // Called whenever the line has been idle a while; nowNs and lastByteNs
    // are on the monotonic clock (0: nothing came yet).
    virtual void onIdle(long long nowNs, long long lastByteNs);
    // Called by send() just before the last byte goes out, with the time
    // the first went on the line: whatever a subclass notes here is noted
    // before the program can have the whole of `bytes`.
    virtual void beforeLastByte(const QByteArray &bytes, long long startNs, long long nowNs);

    // Sends bytes to the program, paced at the baud rate, not before
    // notBeforeNs; returns when the last is out.
    void send(const QByteArray &bytes, long long notBeforeNs = 0);
    // Queues a frame that reaches the program whole when its last byte
    // would have, the frame starting on the line once what went before it
    // is out and not before notBeforeNs. The peer goes on receiving
    // meanwhile; a thread that sent byte by byte could be held up in the
    // middle of a frame, which a line cannot. Returns when the frame's last
    // byte arrives.
    long long sendWhole(const QByteArray &frame, long long notBeforeNs);
    // When the byte handed to onByte() has arrived on the line.
    long long byteNs() const { return m_rxClock; }
    // The device goes away (its adapter pulled out); nothing queued goes out.
    void hangUp();
    long long characterNs() const { return m_charNs; }

private:
    void serve();
    void sendQueued();
    int pollTimeoutMs() const;

    PtyPair m_pty;
    std::atomic<int> m_baud;
    std::atomic<long long> m_charNs;
    long long m_rxClock = 0;
    long long m_txClock = 0;
    std::deque<std::pair<long long, QByteArray>> m_queued; // with the time each is due
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    mutable std::mutex m_logLock;
    QByteArray m_received;
};

#endif
