/*
 * Gathers incoming characters into a line, records each finished line as a command and sends back
 * what the answer function returns for it. The line is built on the peer's thread; the recorded
 * commands are shared with the test's thread under a lock.
 */
#include "tests/support/linepeer.h"

LinePeer::LinePeer(int baud, Answer answer) : SimulatedPeer(baud), m_answer(std::move(answer)) {}

LinePeer::~LinePeer()
{
    // The peer's thread calls onByte(), so it must end before these members are destroyed.
    stop();
}

QList<QByteArray> LinePeer::commands() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_commands;
}

// Registered in the home network, so scripts that wait for it go on.
QByteArray LinePeer::modemAnswer(const QByteArray &command)
{
    const QByteArray upper = command.toUpper();
    if (upper == "AT+CREG?")
        return "\r\n+CREG: 0,1\r\n\r\nOK\r\n";
    return upper.startsWith("AT") ? QByteArray("\r\nOK\r\n") : QByteArray("\r\nERROR\r\n");
}

void LinePeer::onByte(char c)
{
    if (c == '\n')
        return;
    if (c != '\r') {
        m_line.append(c);
        return;
    }
    const QByteArray command = m_line;
    m_line.clear();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_commands.append(command);
    }
    send(m_answer(command));
}
