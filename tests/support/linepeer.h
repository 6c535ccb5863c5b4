#ifndef LINEPEER_H
#define LINEPEER_H

#include "tests/support/simulatedpeer.h"

#include <QByteArray>
#include <QList>

#include <functional>

// A device that takes text commands ended by a carriage return and answers
// each: by default a modem that answers every AT command with "\r\nOK\r\n"
// (echo off; "AT+CREG?" reports registration in the home network first) and
// anything else with "\r\nERROR\r\n". Another answer function
// makes it another ASCII device; an empty answer means silence.
class LinePeer : public SimulatedPeer
{
public:
    using Answer = std::function<QByteArray(const QByteArray &command)>;

    explicit LinePeer(int baud = 0, Answer answer = modemAnswer);
    ~LinePeer() override;

    // Commands received so far, without their carriage returns; taken after
    // stop() or while the program is not talking.
    QList<QByteArray> commands() const;

    static QByteArray modemAnswer(const QByteArray &command);

protected:
    void onByte(char c) override;

private:
    Answer m_answer;
    QByteArray m_line;
    QList<QByteArray> m_commands;
    mutable std::mutex m_lock;
};

#endif
