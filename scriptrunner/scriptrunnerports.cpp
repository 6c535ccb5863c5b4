// The commands of the script runner that talk to serial ports.
#include "scriptrunner/scriptrunner.h"

#include "platform/blocksender.h"
#include "scriptrunner/scriptserialport.h"
#include "scriptrunner/scriptsyntax.h"

#include <QElapsedTimer>
#include <QFile>

using namespace ScriptSyntax;

namespace {

constexpr int scannedPorts = 12;
const QIODevice::OpenMode portMode = QIODevice::ReadWrite | QIODevice::Unbuffered;

} // namespace

bool ScriptRunner::portReady()
{
    if (m_cur)
        return true;
    say("\tDevice is not open");
    return false;
}

ScriptSerialPort *ScriptRunner::newPort()
{
    std::lock_guard<std::mutex> lock(m_portsLock);
    m_ports.push_back(std::make_unique<ScriptSerialPort>());
    return m_ports.back().get();
}

// Ports that a later command replaces are closed, but kept until the runner
// goes, since other slots may still name them.
void ScriptRunner::makeCurrent(ScriptSerialPort *port)
{
    if (m_cur)
        m_cur->close();
    m_cur = port;
}

// Name and speed take effect when the port opens, the time-outs need it open:
// hence the options are applied before and after.
bool ScriptRunner::openCurrent(const QString &options)
{
    m_cur->configure(options);
    if (!m_cur->open(portMode))
        return false;
    m_io[m_curIo] = m_cur;
    m_cur->configure(options);
    say("\tOpened...");
    return true;
}

// The current port may be one that failed to open: it reads nothing and
// takes nothing.
bool ScriptRunner::readByte(char *c)
{
    if (m_cur->isOpen() && m_cur->read(c, 1) == 1)
        return true;
    noteLostPort();
    return false;
}

bool ScriptRunner::sendBytes(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return true;
    if (!m_cur->isOpen()) {
        say("\tWrite error: the port is not open\n");
        return false;
    }
    if (m_cur->write(bytes) == bytes.size())
        return true;
    say("\tWrite error: " + m_cur->errorString().toLocal8Bit() + "\n");
    noteLostPort();
    return false;
}

// Says how a wait ended. The message of a match comes first, then the line
// end that closes the answer's echoed bytes.
void ScriptRunner::reportAnswer(bool matched, const char *found, const char *missed)
{
    say(matched ? found : missed);
    if (matched && m_echo)
        print("\n");
}

// A byte that breaks the match starts it again from the first expected byte
// without being compared with it. A line that keeps talking without a match
// ends the wait after the chatter limit, as silence would.
bool ScriptRunner::waitFor(const QByteArray &expected)
{
    QElapsedTimer talking;
    talking.start();
    int matched = 0;
    char c;
    while (readByte(&c)) {
        if (m_echo)
            print(QByteArray(1, c));
        if (expected.isEmpty() ? c != '\0' : c == expected.at(matched)) {
            if (expected.isEmpty() || ++matched == expected.size())
                return true;
        } else {
            matched = 0;
        }
        if (talking.elapsed() > m_chatterLimitMs || stopped())
            break;
    }
    return false;
}

void ScriptRunner::cmdOpenPort(const QByteArray &args)
{
    const QList<QByteArray> f = fields(args);
    if (firstWord(f.value(0)) != "COM") {
        m_ok = false;
        return;
    }
    makeCurrent(newPort());
    m_ok = openCurrent(QString::fromLatin1(f.value(1)));
    if (!m_ok)
        say("Unable to open port\n\t" + m_cur->errorString().toLocal8Bit() + "\n");
}

void ScriptRunner::cmdFindPort(const QByteArray &args)
{
    const QList<QByteArray> f = fields(args);
    if (firstWord(f.value(0)) != "COM") {
        m_ok = false;
        return;
    }
    ScriptSerialPort *port = newPort();
    const QString options = QString::fromLatin1(f.value(1));
    QByteArray query, answer;
    if (!parseBytes(f.value(2), &query) || !parseBytes(f.value(3), &answer))
        say("Unable to parse parameters");
    for (int n = 1; n <= scannedPorts && !stopped(); ++n) {
        const QString tried = QStringLiteral("-p=COM%1 ").arg(n) + options;
        say("\tScanning: " + tried.toLatin1());
        makeCurrent(port);
        if (!openCurrent(tried)) {
            say("\n");
            continue;
        }
        const bool found = sendBytes(query) && waitFor(answer);
        reportAnswer(found, "\tFound...\n", "\tNot found...\n");
        if (found) {
            m_ok = true;
            return;
        }
    }
    say("Unable to find port\n");
    m_ok = false;
}

QByteArray ScriptRunner::bytesArgument(const QByteArray &args)
{
    QByteArray bytes;
    if (!parseBytes(fields(args).value(0), &bytes))
        say("Unable to parse parameters");
    return bytes;
}

void ScriptRunner::cmdSend(const QByteArray &args)
{
    if (portReady())
        sendBytes(bytesArgument(args));
}

void ScriptRunner::cmdWait(const QByteArray &args)
{
    if (!portReady())
        return;
    m_ok = waitFor(bytesArgument(args));
    reportAnswer(m_ok, "\tOK...\n", "\tNot answered...\n");
}

void ScriptRunner::cmdRequest(const QByteArray &args)
{
    m_ok = false;
    const QList<QByteArray> f = fields(args);
    const int tries = decimal(f.value(0));
    QByteArray query, answer;
    if (tries > 0 && (!parseBytes(f.value(1), &query) || !parseBytes(f.value(2), &answer)))
        say("Unable to parse parameters");
    for (int i = 0; i < tries && !m_ok && !stopped(); ++i) {
        if (!portReady())
            return;
        sendBytes(query);
        m_ok = waitFor(answer);
        reportAnswer(m_ok, "\tOK...\n", "\tNot answered...\n");
    }
}

// Reads until the line falls silent for one read time-out. A line that never
// does is left after the chatter limit, so that the script goes on.
void ScriptRunner::cmdReadUntilSilence(const QByteArray &)
{
    if (!portReady())
        return;
    QElapsedTimer talking;
    talking.start();
    char c;
    while (readByte(&c)) {
        if (talking.elapsed() > m_chatterLimitMs || stopped()) {
            say("\tLine does not fall silent...\n");
            return;
        }
    }
}

void ScriptRunner::cmdConfigure(const QByteArray &args)
{
    if (portReady())
        m_cur->configure(QString::fromLatin1(args));
}

// Each block goes out whole; the wait for its '.' ends at the first read
// that brings nothing, or after the chatter limit.
void ScriptRunner::cmdFlash(const QByteArray &args)
{
    if (!portReady())
        return;
    QFile file(QFile::decodeName(args));
    if (!file.open(QIODevice::ReadOnly)) {
        print("\tNo such file: " + args + "\n");
        m_ok = false;
        return;
    }
    m_ok = false;
    BlockSender sender;
    sender.readImage = [&](char *buffer, size_t max) {
        return static_cast<long>(file.read(buffer, static_cast<qint64>(max)));
    };
    sender.sendBlock = [&](const char *block, size_t size) {
        return sendBytes(QByteArray(block, static_cast<int>(size)));
    };
    sender.readByte = [&](char *c) {
        if (!readByte(c))
            return false;
        if (m_echo)
            print(QByteArray(1, *c));
        return true;
    };
    sender.stopped = [&] { return stopped(); };
    switch (sender.send({1, -1, m_chatterLimitMs})) {
    case BlockSender::ReadFailed:
        print("\tCannot read the file: " + args + "\n");
        return;
    case BlockSender::SendFailed:
        return;
    case BlockSender::Unconfirmed:
        say("\tNo confirmation...\n");
        return;
    case BlockSender::Done:
        break;
    }
    m_ok = true;
    if (m_echo)
        print("\r\n");
}
