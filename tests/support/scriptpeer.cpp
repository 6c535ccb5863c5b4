/*
 * Runs each received byte through the hang-up check, loopback, block acknowledgement and scripted
 * answers in turn, and sends what they yield as one reply. Chatter is sent from the idle call
 * instead.
 */
#include "tests/support/scriptpeer.h"

ScriptPeer::ScriptPeer(int baud) : SimulatedPeer(baud) {}

ScriptPeer::~ScriptPeer()
{
    stop();
}

void ScriptPeer::addAnswer(const QByteArray &request, const QByteArray &reply)
{
    m_answers.append(qMakePair(request, reply));
}

void ScriptPeer::setBootloader(int blockSize, char ack)
{
    m_blockSize = blockSize;
    m_ack = ack;
}

void ScriptPeer::onIdle(long long nowNs, long long)
{
    if (m_chatter.isEmpty() || nowNs - m_lastChatterNs < m_chatterIntervalNs)
        return;
    m_lastChatterNs = nowNs;
    send(m_chatter);
}

void ScriptPeer::onByte(char c)
{
    m_received += c;
    if (!m_hangUpAfter.isEmpty() && m_received.endsWith(m_hangUpAfter)) {
        hangUp();
        return;
    }
    QByteArray out;
    if (m_loopback)
        out += c;
    // With blocks of 4, bytes 4, 8 and 12 each bring one acknowledgement.
    if (m_blockSize > 0 && ++m_blockFill == m_blockSize) {
        m_blockFill = 0;
        out += m_ack;
    }
    m_sinceAnswer += c;
    for (const auto &answer : m_answers) {
        // The first match in the order added wins; clearing the buffer keeps answered bytes from
        // counting towards a later request.
        if (m_sinceAnswer.endsWith(answer.first)) {
            out += answer.second;
            m_sinceAnswer.clear();
            break;
        }
    }
    if (!out.isEmpty())
        send(out);
}
