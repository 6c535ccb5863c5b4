#ifndef SCRIPTPEER_H
#define SCRIPTPEER_H

#include "tests/support/simulatedpeer.h"

#include <QByteArray>
#include <QList>
#include <QPair>

// A device for token-language scripts, set up before start():
// - answers: when the bytes received since the last answer end with a
//   request, the device sends that request's reply;
// - loopback: every received byte goes straight back;
// - bootloader: after every full block of received bytes the device sends
//   its acknowledgement byte.
// Without any of them it is a device that takes everything and never answers.
// It can also go away in the middle of a dialogue (setHangUpAfter), or talk
// without end (setChatter).
class ScriptPeer : public SimulatedPeer
{
public:
    explicit ScriptPeer(int baud = 0);
    ~ScriptPeer() override;

    void addAnswer(const QByteArray &request, const QByteArray &reply);
    void setLoopback(bool on) { m_loopback = on; }
    void setBootloader(int blockSize, char ack);
    // Goes away (see SimulatedPeer::hangUp) once it has received these bytes.
    void setHangUpAfter(const QByteArray &request) { m_hangUpAfter = request; }
    // Talks without end: sends these bytes again whenever it has nothing to
    // do, or, with an interval, once every intervalMs (a trickle).
    void setChatter(const QByteArray &bytes, int intervalMs = 0)
    {
        m_chatter = bytes;
        m_chatterIntervalNs = intervalMs * 1000000LL;
    }

protected:
    void onByte(char c) override;
    void onIdle(long long nowNs, long long lastByteNs) override;

private:
    QList<QPair<QByteArray, QByteArray>> m_answers;
    bool m_loopback = false;
    int m_blockSize = 0;
    char m_ack = '.';
    int m_blockFill = 0;
    QByteArray m_sinceAnswer;
    QByteArray m_hangUpAfter;
    QByteArray m_chatter;
    long long m_chatterIntervalNs = 0;
    long long m_lastChatterNs = 0;
    QByteArray m_received;
};

#endif
