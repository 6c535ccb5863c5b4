#include "quillex/interpreter.h"

#include "platform/textinput.h"
#include "quillex/com.h"

#include <chrono>
#include <sys/stat.h>
#include <thread>

// The code of a word is its position in this table, from 1; scripts and the
// trace depend on the words exactly as they stand.
const Interpreter::CommandWord Interpreter::commandTable[33] = {
    {"iopatch", &Interpreter::cmdIopatch},
    {"findport", &Interpreter::cmdFindport},
    {"echo", &Interpreter::cmdEcho},
    {"send", &Interpreter::cmdSend},
    {"get", &Interpreter::cmdGet},
    {"jmp>", &Interpreter::cmdJmpForward},
    {"jmp<", &Interpreter::cmdJmpBackward},
    {"cmp", &Interpreter::cmdCmp},
    {"jmpok>", &Interpreter::cmdJmpOkForward},
    {"jmpok<", &Interpreter::cmdJmpOkBackward},
    {"jmpbad>", &Interpreter::cmdJmpBadForward},
    {"jmpbad<", &Interpreter::cmdJmpBadBackward},
    {"print", &Interpreter::cmdPrint},
    {"rrb", &Interpreter::cmdRrb},
    {"NO_FUNC", &Interpreter::cmdNoFunc},
    {"sendecho", &Interpreter::cmdSendecho},
    {"getecho", &Interpreter::cmdGetecho},
    {"comment", &Interpreter::cmdComment},
    {"sendfile", &Interpreter::cmdSendfile},
    {"wet", &Interpreter::cmdWet},
    {"wt", &Interpreter::cmdWt},
    {"wait", &Interpreter::cmdWait},
    {"config", &Interpreter::cmdConfig},
    {"call>", &Interpreter::cmdCallForward},
    {"call<", &Interpreter::cmdCallBackward},
    {"ret", &Interpreter::cmdRet},
    {"errors", &Interpreter::cmdErrors},
    {"NO_FUNC", &Interpreter::cmdNoFunc},
    {"pprint", &Interpreter::cmdPprint},
    {"sendhex", &Interpreter::cmdSendhex},
    {"useio", &Interpreter::cmdUseio},
    {"waithex", &Interpreter::cmdWaithex},
    {"flashx", &Interpreter::cmdFlashx},
};

namespace {

// Words longer than this are kept whole for messages and label names, and
// beyond it are cut: no command word or sensible label comes near it.
const size_t wordLimit = 255;

} // namespace

Interpreter::Interpreter() : m_makeLine([](char *text) -> IOline * { return new COM(text); }) {}

Interpreter::~Interpreter()
{
    closeAllLines();
    while (retTop) {
        ReturnEntry *below = retTop->next;
        delete retTop;
        retTop = below;
    }
}

void Interpreter::setStreams(FILE *in, FILE *out, FILE *err)
{
    m_in = in;
    m_out = out;
    m_err = err;
}

bool Interpreter::run(const char *path, std::string *why)
{
    std::string reason;
    FILE *file = openTextInput(path, &reason);
    if (!file) {
        if (why)
            *why = reason;
        return false;
    }
    run(file);
    return true;
}

FILE *Interpreter::openForReading(const char *path)
{
    FILE *file = std::fopen(path, "rb");
    struct stat info;
    if (file && (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode))) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

void Interpreter::run(FILE *file)
{
    m_failed = false;
    m_ended = false;
    m_lostLine = nullptr;
    script.attach(file);
    dispatch();
    script.close();
    closeAllLines();
}

void Interpreter::dispatch()
{
    long commands = 0;
    while (!m_stop && !m_ended) {
        if (!script.scanForward('-'))
            return;
        std::string word = script.readWord(wordLimit);
        if (word.empty())
            return; // a '-' at the very end
        if (m_commandLimit > 0 && ++commands > m_commandLimit)
            return;
        if (trace == 1)
            std::fprintf(m_out, "---( %s )---\n", word.c_str());
        const CommandWord *found = nullptr;
        for (const CommandWord &c : commandTable) {
            if (word == c.word) {
                found = &c;
                break;
            }
        }
        if (found)
            (this->*found->run)();
        else
            std::fprintf(m_err, "\n'%s' - No such command \n", word.c_str());
        noteLostLine();
    }
}

// Commands only touch the current slot's line, so looking at it after each
// one sees every line that goes away while a script uses it. The script goes
// on (its commands fail at once and its failure branches run), but the run
// counts as failed.
void Interpreter::noteLostLine()
{
    if (!line() || !line()->lost())
        return;
    if (line() != m_lostLine)
        std::fprintf(m_err, "\nIO%d: the port went away\n", curIo + 1);
    m_lostLine = line();
    m_failed = true;
}

void Interpreter::closeAllLines()
{
    for (std::unique_ptr<IOline> &slot : io) {
        if (slot)
            slot->closeLine();
        slot.reset();
    }
}

IOline *Interpreter::needLine()
{
    if (!line())
        std::fprintf(m_out, "IO unknoun. Use -iopatch \n");
    return line();
}

IOline *Interpreter::needOpenLine()
{
    if (!line() || !line()->isOpen()) {
        std::fprintf(m_out, "IO unknoun. Use -iopatch \n");
        return nullptr;
    }
    return line();
}

void Interpreter::reportLineError()
{
    if (errors == 1)
        std::fprintf(m_out, "%s", errorText);
}

// Closes and destroys the line of the current slot, giving the port a moment
// before it is opened again.
void Interpreter::dropLine()
{
    if (!line())
        return;
    line()->closeLine();
    pause(100);
    io[curIo].reset();
}

void Interpreter::pause(int ms)
{
    if (ms <= 0)
        return;
    if (m_sleep) {
        m_sleep(ms);
        return;
    }
    // In slices, so that a stop request ends the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!m_stop) {
        auto left = end - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(20)));
    }
}

bool Interpreter::jumpForward(const std::string &name)
{
    for (;;) {
        if (!script.scanForward('@')) {
            std::fprintf(m_out, "No such label");
            return false;
        }
        if (script.readWord(wordLimit) == name)
            return true;
    }
}

// A label that is not found going backward is reported and the script goes on
// after the jump: carrying on from the start of the file would send and flash
// everything again, and could loop for ever.
bool Interpreter::jumpBackward(const std::string &name, long resume)
{
    for (;;) {
        if (!script.scanBackward('@')) {
            std::fprintf(m_out, "No such label");
            script.seek(resume);
            return false;
        }
        const long at = script.position();
        if (script.readWord(wordLimit) == name)
            return true;
        // From just after this '@', so that the next step starts before it.
        script.seek(at);
    }
}

bool Interpreter::jump(bool forward)
{
    const std::string name = script.readWord(wordLimit);
    return forward ? jumpForward(name) : jumpBackward(name, script.position());
}

// The return position is just after the command word; returning there, the
// dispatcher passes over the label name. A call whose label is missing pushes
// nothing, so that a later "ret" cannot run the code after the call twice.
// Calls that never return (a loop built of "call<") would fill the memory:
// past the limit the script ends.
int Interpreter::call(bool forward)
{
    const long back = script.position();
    if (m_callDepth >= maxCallDepth) {
        std::fprintf(m_err, "\nReturn stack full: %ld calls without -ret; the script ends\n",
                     maxCallDepth);
        m_failed = true;
        m_ended = true;
        return 0;
    }
    if (!jump(forward))
        return 0;
    retTop = new ReturnEntry{back, retTop};
    ++m_callDepth;
    return 1;
}

int Interpreter::cmdJmpForward()
{
    return jump(true);
}

int Interpreter::cmdJmpBackward()
{
    return jump(false);
}

int Interpreter::jumpIf(bool condition, bool forward)
{
    if (condition)
        return jump(forward);
    script.readWord(wordLimit);
    return 1;
}

int Interpreter::cmdJmpOkForward()
{
    return jumpIf(ok == 1, true);
}

int Interpreter::cmdJmpOkBackward()
{
    return jumpIf(ok == 1, false);
}

int Interpreter::cmdJmpBadForward()
{
    return jumpIf(ok == 0, true);
}

int Interpreter::cmdJmpBadBackward()
{
    return jumpIf(ok == 0, false);
}

int Interpreter::cmdCallForward()
{
    return call(true);
}

int Interpreter::cmdCallBackward()
{
    return call(false);
}

int Interpreter::cmdRet()
{
    if (!retTop) {
        std::fprintf(m_out, "Return stack is empity\n");
        return 0;
    }
    ReturnEntry *top = retTop;
    retTop = top->next;
    --m_callDepth;
    script.seek(top->offset);
    delete top;
    return 1;
}

int Interpreter::cmdPrint()
{
    script.next();
    std::string text;
    script.readLine(127, &text, nullptr);
    std::fwrite(text.data(), 1, text.size(), m_out);
    return 1;
}

int Interpreter::cmdNoFunc()
{
    return 1;
}

int Interpreter::cmdComment()
{
    trace = script.readWord(wordLimit) == "on" ? 1 : 0;
    return 1;
}

int Interpreter::cmdErrors()
{
    errors = script.readWord(wordLimit) == "on" ? 1 : 0;
    return 1;
}

int Interpreter::cmdUseio()
{
    static const char *const slots[4] = {"IO1", "IO2", "IO3", "IO4"};
    const std::string word = script.readWord(wordLimit);
    for (int i = 0; i < 4; ++i) {
        if (word == slots[i]) {
            curIo = i;
            return 1;
        }
    }
    std::fprintf(m_out, "Unknown IO\n");
    return 0;
}
