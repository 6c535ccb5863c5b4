#include "tests/support/linepeer.h"

LinePeer::LinePeer(int baud, Answer answer) : SimulatedPeer(baud), m_answer(std::move(answer)) {}

LinePeer::~LinePeer()
{
    stop();
}

QList<QByteArray> LinePeer::commands() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_commands;
}

QByteArray LinePeer::modemAnswer(const QByteArray &command)
{
    return command.toUpper().startsWith("AT") ? QByteArray("\r\nOK\r\n")
                                              : QByteArray("\r\nERROR\r\n");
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
