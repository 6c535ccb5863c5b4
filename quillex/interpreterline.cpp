// The commands that talk over the current line.
#include "quillex/interpreter.h"

#include "quillex/ioline.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

const long defaultMisses = 15;

int echoMode(const std::string &word)
{
    return word == "char" ? 1 : word == "hex" ? 2 : 0;
}

} // namespace

bool Interpreter::readText(std::string *text, size_t max)
{
    bool cut = false;
    if (!script.readQuoted(max, text, &cut))
        return false;
    if (cut) {
        std::fprintf(m_out, "Text longer than %zu characters\n", max);
        return false;
    }
    return true;
}

int Interpreter::readOneByte(char *byte)
{
    return line()->readBytes(byte, 1);
}

// A quoted list of hexadecimal byte values separated by white space. A blank
// before the closing quote ends the list like the quote itself; a field that
// is not a hexadecimal number makes the whole list unreadable.
bool Interpreter::readHexList(std::string *bytes, bool lineEnds)
{
    bytes->clear();
    if (!script.scanForward('"'))
        return false;
    for (;;) {
        script.skipBlanks();
        if (script.peek() == '"') {
            script.next();
            return true;
        }
        unsigned long value = 0;
        if (!script.readHexField(&value)) {
            std::fprintf(m_out, "Bad hexadecimal byte\n");
            script.scanForward('"');
            return false;
        }
        if (bytes->size() >= 255) {
            std::fprintf(m_out, "Text longer than 255 characters\n");
            script.scanForward('"');
            return false;
        }
        *bytes += static_cast<char>(value & 0xff);
        const int c = script.peek();
        if (c == ScriptReader::End)
            return false;
        if (c == '"' || (lineEnds && (c == '\r' || c == '\n'))) {
            script.next();
            return true;
        }
    }
}

// Matches the bytes as they arrive; a byte that breaks a partial match starts
// it again without being compared with the first byte. Silence counts towards
// the limit of misses: each byte that arrives clears it. A line that never
// falls silent for that long (one that talks without end, or sends another
// byte now and then) is left as the script runner leaves it: at the chatter
// limit counted from the wait's start, or after the wait's own silent
// periods when those take longer.
bool Interpreter::waitFor(long misses, const std::string &expected, bool reportSteps)
{
    if (misses < 1)
        misses = 1;
    const long silentMs = misses > LONG_MAX / byteWaitMs ? LONG_MAX : misses * byteWaitMs;
    const long limitMs = std::max(m_chatterLimitMs, silentMs);
    const auto since = std::chrono::steady_clock::now();
    size_t at = 0;
    long missed = 0;
    while (!m_stop) {
        if (at == expected.size())
            return true;
        if (passed(since, limitMs))
            return false;
        char byte = 0;
        if (readOneByte(&byte) == 1) {
            missed = 0;
            if (byte == expected[at]) {
                ++at;
                if (reportSteps && at < expected.size())
                    std::fprintf(m_out, "Get ok\r\n");
            } else {
                at = 0;
            }
        } else if (++missed >= misses) {
            return false;
        }
    }
    return false;
}

// Until the line falls silent; a line that never does (a device that
// streams without end) is left after the chatter limit.
void Interpreter::drain(IOline *l)
{
    const auto since = std::chrono::steady_clock::now();
    char byte;
    while (!m_stop && !talkedTooLong(since) && l->readBytes(&byte, 1) == 1) {
    }
}

bool Interpreter::talkedTooLong(std::chrono::steady_clock::time_point since) const
{
    return passed(since, m_chatterLimitMs);
}

bool Interpreter::passed(std::chrono::steady_clock::time_point since, long ms)
{
    return std::chrono::steady_clock::now() - since > std::chrono::milliseconds(ms);
}

int Interpreter::cmdSend()
{
    std::string text;
    const bool read = readText(&text);
    IOline *l = needLine();
    if (!l)
        return 0;
    if (!read) {
        ok = 0;
        return 0;
    }
    text.append("\r\0", 2);
    if (l->writeBytes(text.data(), static_cast<int>(text.size())) == 1) {
        ok = 1;
        return 1;
    }
    ok = 0;
    reportLineError();
    return 0;
}

int Interpreter::cmdGet()
{
    long n = 0;
    script.readNumber(&n);
    IOline *l = needLine();
    if (!l)
        return 0;
    if (n > static_cast<long>(sizeof rx)) {
        std::fprintf(m_out, "Count %ld too big, %zu bytes read\n", n, sizeof rx);
        n = sizeof rx;
    }
    std::memset(rx, 0xff, sizeof rx);
    if (n <= 0 || l->readBytes(rx, static_cast<int>(n)) == 1) {
        ok = 1;
        return 1;
    }
    ok = 0;
    reportLineError();
    return 0;
}

int Interpreter::cmdCmp()
{
    std::string text;
    bool cut = false;
    ok = 0;
    if (!script.scanForward('"') || !script.readUntil('"', sizeof rx, &text, &cut, false))
        return 0;
    if (cut) {
        std::fprintf(m_out, "Text too long to compare, %zu bytes compared\n", sizeof rx);
        return 0;
    }
    if (std::memcmp(rx, text.data(), text.size()) != 0)
        return 0;
    ok = 1;
    return 1;
}

int Interpreter::cmdRrb()
{
    IOline *l = needLine();
    if (!l)
        return 0;
    l->clearInput();
    return 1;
}

int Interpreter::setEcho(void (IOline::*set)(int mode))
{
    const int mode = echoMode(script.readWord(255));
    IOline *l = needLine();
    if (!l)
        return 0;
    (l->*set)(mode);
    return 1;
}

int Interpreter::cmdSendecho()
{
    return setEcho(&IOline::setSendEcho);
}

int Interpreter::cmdGetecho()
{
    return setEcho(&IOline::setGetEcho);
}

int Interpreter::cmdWet()
{
    IOline *l = needLine();
    if (!l)
        return 0;
    drain(l);
    return 1;
}

int Interpreter::cmdWt()
{
    IOline *l = needOpenLine();
    if (!l)
        return 0;
    char byte;
    for (int i = 0; i < 11 && !m_stop; ++i) {
        if (l->readBytes(&byte, 1) == 1)
            return 1;
    }
    return 0;
}

int Interpreter::cmdWait()
{
    long misses = defaultMisses;
    script.readNumber(&misses);
    std::string text;
    const bool read = readText(&text);
    if (!needLine())
        return 0;
    ok = read && waitFor(misses, text, false) ? 1 : 0;
    return ok;
}

int Interpreter::cmdWaithex()
{
    long misses = defaultMisses;
    script.readNumber(&misses);
    std::string bytes;
    const bool read = readHexList(&bytes, false);
    if (!needLine())
        return 0;
    ok = read && waitFor(misses, bytes, true) ? 1 : 0;
    return ok;
}

// The whole list is read before anything is sent, so that a bad field never
// leaves half a frame on the line.
int Interpreter::cmdSendhex()
{
    std::string bytes;
    IOline *l = lineForSending(readHexList(&bytes, true));
    if (!l)
        return 0;
    if (!bytes.empty() && l->writeBytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        reportLineError();
        return 0;
    }
    ok = 1;
    return 1;
}

int Interpreter::cmdConfig()
{
    std::string options;
    bool cut = false;
    script.readLine(optionLimit, &options, &cut);
    IOline *l = needLine();
    ok = 0;
    if (!l)
        return 0;
    if (cut) {
        sayOptionsTooLong();
        return 0;
    }
    if (l->reconfigure(withoutLineEnd(options).c_str()) != 1) {
        std::fprintf(m_out, "%s", errorText);
        return 0;
    }
    ok = 1;
    return 1;
}

int Interpreter::cmdPprint()
{
    IOline *l = needLine();
    if (!l)
        return 0;
    std::fflush(m_out);
    std::string word;
    int c = std::getc(m_in);
    while (c == ' ' || c == '\t' || c == '\r' || c == '\n')
        c = std::getc(m_in);
    while (c != EOF && c != ' ' && c != '\t' && c != '\r' && c != '\n') {
        word += static_cast<char>(c);
        if (word.size() == 255)
            break;
        c = std::getc(m_in);
    }
    if (c != EOF && word.size() < 255)
        std::ungetc(c, m_in);
    if (word.empty())
        return 0;
    return l->writeBytes(word.data(), static_cast<int>(word.size()));
}

int Interpreter::cmdEcho()
{
    long n = 0;
    script.readNumber(&n);
    std::string text, expected;
    const bool read = readText(&text) && readText(&expected);
    IOline *l = needOpenLine();
    if (!l)
        return 0;
    if (!read) {
        ok = 0;
        return 0;
    }
    drain(l);
    l->clearInput();
    int mismatches = 0;
    for (long round = 0; round < n && mismatches < 10 && !m_stop; ++round) {
        char buffer[257] = {};
        l->clearInput();
        l->writeBytes(text.data(), static_cast<int>(text.size()));
        if (!expected.empty())
            l->readBytes(buffer, static_cast<int>(expected.size()));
        if (std::strcmp(buffer, expected.c_str()) != 0)
            ++mismatches;
    }
    ok = mismatches == 0 ? 1 : 0;
    return ok;
}
