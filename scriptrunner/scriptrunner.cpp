#include "scriptrunner/scriptrunner.h"

#include "platform/textinput.h"
#include "scriptrunner/scriptserialport.h"
#include "scriptrunner/scriptsyntax.h"
#include "scriptrunner/stoppablesleep.h"

#include <QFile>

#include <cstdio>
#include <sys/stat.h>

using namespace ScriptSyntax;

// The words of the token language with a leading '-', in its order (the code
// of a word is its position), and the one word of the line language's own.
// Words without a function behave like unknown ones.
const ScriptRunner::CommandWord ScriptRunner::commandTable[34] = {
    {"-openport", &ScriptRunner::cmdOpenPort},
    {"-findport", &ScriptRunner::cmdFindPort},
    {"-echo", nullptr},
    {"-send", &ScriptRunner::cmdSend},
    {"-get", nullptr},
    {"-jmp>", &ScriptRunner::cmdJumpForward},
    {"-jmp<", &ScriptRunner::cmdJumpBack},
    {"-cmp", nullptr},
    {"-jmpok>", nullptr},
    {"-jmpok<", nullptr},
    {"-jmpbad>", &ScriptRunner::cmdJumpBadForward},
    {"-jmpbad<", &ScriptRunner::cmdJumpBadBack},
    {"-print", &ScriptRunner::cmdPrint},
    {"-rrb", &ScriptRunner::cmdReadUntilSilence},
    {"-NO_FUNC", nullptr},
    {"-sendecho", nullptr},
    {"-getecho", &ScriptRunner::cmdGetEcho},
    {"-comment", &ScriptRunner::cmdComment},
    {"-sendfile", nullptr},
    {"-wet", nullptr},
    {"-request", &ScriptRunner::cmdRequest},
    {"-wait", &ScriptRunner::cmdWait},
    {"-configure", &ScriptRunner::cmdConfigure},
    {"-call>", nullptr},
    {"-call<", nullptr},
    {"-ret", nullptr},
    {"-errors", nullptr},
    {"-NO_FUNC", nullptr},
    {"-pprint", nullptr},
    {"-sendhex", nullptr},
    {"-useio", &ScriptRunner::cmdUseIo},
    {"-waithex", nullptr},
    {"-flashx", &ScriptRunner::cmdFlash},
    {"-sleep", &ScriptRunner::cmdSleep},
};

ScriptRunner::ScriptRunner() = default;

ScriptRunner::~ScriptRunner()
{
    for (auto &port : m_ports)
        port->close();
}

// Resources are the program's own; a file from outside must be a plain one
// of a sane size, looked at before it is opened, since opening a FIFO waits
// for its writer.
int ScriptRunner::runFile(const QString &path)
{
    struct stat info;
    if (!path.startsWith(QLatin1Char(':')) &&
        ::stat(QFile::encodeName(path).constData(), &info) == 0 && !S_ISDIR(info.st_mode)) {
        const std::string refusal = textInputRefusal(info);
        if (!refusal.empty()) {
            m_error = QString::fromStdString(refusal);
            say("File Open Error\r\n");
            return -1;
        }
    }
    QFile file(path);
    return run(&file);
}

int ScriptRunner::run(QIODevice *source)
{
    m_error.clear();
    if (!source->isOpen() && !source->open(QIODevice::ReadOnly | QIODevice::Text)) {
        m_error = source->errorString();
        say("File Open Error\r\n");
        return -1;
    }
    m_stop = false;
    m_failure.clear();
    m_lastPrinted.clear();
    {
        std::lock_guard<std::mutex> lock(m_portsLock);
        for (auto &port : m_ports)
            port->port().clearInterrupt();
    }
    m_script = source->read(maxTextInputBytes + 1);
    if (m_script.size() > maxTextInputBytes) {
        m_script.clear();
        m_error = QString::fromStdString(textInputTooLarge());
        say("File Open Error\r\n");
        return -1;
    }
    m_buffer.close();
    m_buffer.setBuffer(&m_script);
    m_buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    while (!m_buffer.atEnd() && !stopped()) {
        const QByteArray line = cleanLine(m_buffer.readLine());
        if (line.isEmpty() || line.startsWith('@'))
            continue;
        QByteArray word, args;
        splitCommand(line, &word, &args);
        if (m_verbose)
            print("cmd: " + word + "\n");
        execute(word, args);
    }
    m_buffer.close();
    return 0;
}

// A port that went away fails the reads and writes of the commands at once,
// so the script goes on to its failure branches; the run has failed all the
// same.
void ScriptRunner::noteLostPort()
{
    if (!m_cur->gone() || !m_failure.isEmpty())
        return;
    m_failure = m_cur->errorString();
    say("\t" + m_failure.toLocal8Bit() + "\n");
}

void ScriptRunner::stop()
{
    m_stop = true;
    std::lock_guard<std::mutex> lock(m_portsLock);
    for (auto &port : m_ports)
        port->interrupt();
}

void ScriptRunner::execute(const QByteArray &word, const QByteArray &args)
{
    for (const CommandWord &command : commandTable) {
        if (word == command.word && command.run) {
            (this->*command.run)(args);
            return;
        }
    }
    say("\n'" + word + "' - No such command \n");
}

void ScriptRunner::print(const QByteArray &text)
{
    if (m_out) {
        m_out->write(text);
        return;
    }
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    std::fflush(stdout);
}

void ScriptRunner::say(const QByteArray &text)
{
    if (m_verbose)
        print(text);
}

// Labels are searched in the raw script, comments included; reading goes on
// at the label's '@', so the label line itself is skipped.
void ScriptRunner::jump(const QByteArray &name, bool forward)
{
    const QByteArray label = "@" + name + ":";
    const qint64 here = m_buffer.pos();
    const int at = forward ? m_script.indexOf(label, static_cast<int>(here))
                           : m_script.lastIndexOf(label, static_cast<int>(here));
    if (at < 0) {
        say("\tNo such label...\n");
        return;
    }
    m_buffer.seek(at);
}

void ScriptRunner::cmdJumpForward(const QByteArray &args)
{
    jump(args, true);
}

void ScriptRunner::cmdJumpBack(const QByteArray &args)
{
    jump(args, false);
}

void ScriptRunner::cmdJumpBadForward(const QByteArray &args)
{
    if (!m_ok)
        jump(args, true);
}

void ScriptRunner::cmdJumpBadBack(const QByteArray &args)
{
    if (!m_ok)
        jump(args, false);
}

void ScriptRunner::cmdPrint(const QByteArray &args)
{
    m_lastPrinted = QString::fromLocal8Bit(args);
    print(args + "\n");
}

void ScriptRunner::cmdGetEcho(const QByteArray &args)
{
    m_echo = args == "on";
}

void ScriptRunner::cmdComment(const QByteArray &args)
{
    m_verbose = args == "on";
}

void ScriptRunner::cmdUseIo(const QByteArray &args)
{
    const int n = decimal(args);
    if (n < 0 || n >= portSlots) {
        say("\tNo such IO...\n");
        return;
    }
    m_io[m_curIo] = m_cur;
    m_curIo = n;
    m_cur = m_io[n];
}

void ScriptRunner::cmdSleep(const QByteArray &args)
{
    stoppableSleep(decimal(args), [this] { return stopped(); });
}
