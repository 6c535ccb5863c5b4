/*
 * Reads a script through a C stream whose file offset is the one read position, so peeking,
 * seeking and scanning act on the same state. The word and number readers let peek() decide and
 * next() consume, so what ends a token stays unread. Only next() sets the sticky end; seek() does
 * not lift it, while close(), and through it open() and attach(), does.
 */
#include "quillex/scriptreader.h"

#include "platform/hexdigit.h"

namespace {

bool isSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

} // namespace

ScriptReader::~ScriptReader()
{
    close();
}

bool ScriptReader::open(const char *path)
{
    close();
    m_file = std::fopen(path, "rb");
    return m_file != nullptr;
}

void ScriptReader::attach(FILE *file)
{
    close();
    m_file = file;
}

void ScriptReader::close()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    m_ended = false;
}

long ScriptReader::position() const
{
    return m_file ? std::ftell(m_file) : -1;
}

bool ScriptReader::seek(long offset)
{
    return m_file && offset >= 0 && std::fseek(m_file, offset, SEEK_SET) == 0;
}

int ScriptReader::next()
{
    if (m_ended || !m_file)
        return End;
    int c = std::getc(m_file);
    if (c == EOF || c == 0xFF) {
        m_ended = true;
        return End;
    }
    return c;
}

int ScriptReader::peek()
{
    if (m_ended || !m_file)
        return End;
    int c = std::getc(m_file);
    if (c == EOF || c == 0xFF) {
        // Leave the byte where it is: the next forward read ends the script.
        if (c != EOF)
            std::ungetc(c, m_file);
        return End;
    }
    std::ungetc(c, m_file);
    return c;
}

bool ScriptReader::scanForward(char c)
{
    for (;;) {
        int got = next();
        if (got == End)
            return false;
        // getc() gives 0 to 255 while a plain char may be negative, so without the cast a
        // character above 127 would not match.
        if (got == static_cast<unsigned char>(c))
            return true;
    }
}

bool ScriptReader::scanBackward(char c)
{
    if (!m_file)
        return false;
    for (;;) {
        // Two back and one read make one step back: from offset 5 the byte at 3 is read and the
        // position becomes 4, so the byte just before the starting point is passed over. At offset
        // 0 or 1 the seek fails and ends the scan.
        if (std::fseek(m_file, -2, SEEK_CUR) != 0)
            return false;
        int got = std::getc(m_file);
        if (got == EOF || got == 0xFF)
            return false;
        if (got == static_cast<unsigned char>(c))
            return true;
    }
}

void ScriptReader::skipSpace()
{
    while (isSpace(peek()))
        next();
}

void ScriptReader::skipBlanks()
{
    for (int c = peek(); c == ' ' || c == '\t'; c = peek())
        next();
}

std::string ScriptReader::readWord(size_t max, bool *cut)
{
    skipSpace();
    std::string word;
    bool longer = false;
    // A word longer than max is still consumed whole, so its tail is not taken for the next word.
    for (int c = peek(); c != End && !isSpace(c); c = peek()) {
        next();
        if (word.size() < max)
            word += static_cast<char>(c);
        else
            longer = true;
    }
    if (cut)
        *cut = longer;
    return word;
}

bool ScriptReader::readNumber(long *value)
{
    skipSpace();
    // Taken after the white space, so a failed read puts back the sign but not the space before
    // it.
    const long start = position();
    bool negative = false;
    int c = peek();
    if (c == '-' || c == '+') {
        negative = c == '-';
        next();
    }
    long n = 0;
    bool any = false;
    // Digits past the limit are consumed without being added: 1234567890 gives 123456789, because
    // n is then no longer below 100000000. The largest result, 999999999, fits a 32-bit long.
    for (c = peek(); c >= '0' && c <= '9'; c = peek()) {
        next();
        any = true;
        // Saturate rather than overflow; every count in a script is small.
        if (n < 100000000L)
            n = n * 10 + (c - '0');
    }
    if (!any) {
        // Put back a sign too, so that "-get" followed by "-send" keeps the
        // '-' of the next command.
        seek(start);
        return false;
    }
    *value = negative ? -n : n;
    return true;
}

bool ScriptReader::readHexField(unsigned long *value)
{
    skipSpace();
    const long start = position();
    unsigned long n = 0;
    bool any = false;
    // A leading 0 counts as a digit until an x follows, after which another digit is needed. So
    // "0" gives 0, while "0x" with no digit after it fails and the position returns to the 0.
    if (peek() == '0') {
        next();
        any = true;
        if (peek() == 'x' || peek() == 'X') {
            next();
            any = false;
        }
    }
    for (int d = hexDigit(peek()); d >= 0; d = hexDigit(peek())) {
        next();
        any = true;
        // The mask keeps the last eight digits whatever the width of unsigned long: 123456789
        // gives 0x23456789.
        n = ((n << 4) | static_cast<unsigned long>(d)) & 0xffffffffUL;
    }
    if (!any) {
        seek(start);
        return false;
    }
    *value = n;
    return true;
}

bool ScriptReader::readUntil(char end, size_t max, std::string *text, bool *cut, bool escapes)
{
    text->clear();
    bool longer = false;
    bool first = true;
    for (;;) {
        int c = next();
        if (c == End)
            break;
        if (c == static_cast<unsigned char>(end)) {
            if (cut)
                *cut = longer;
            return true;
        }
        // The end character was tested above, so only a backslash before it makes it text. As the
        // first character a backslash is kept and escapes nothing: with a double quote as end, a
        // backslash and a quote give a text of one backslash.
        if (escapes && !first && c == '\\') {
            c = next();
            if (c == End)
                break;
        }
        first = false;
        if (text->size() < max)
            *text += static_cast<char>(c);
        else
            longer = true;
    }
    // What was gathered before the script ended stays in text, although the result is false.
    if (cut)
        *cut = longer;
    return false;
}

bool ScriptReader::readQuoted(size_t max, std::string *text, bool *cut)
{
    text->clear();
    if (cut)
        *cut = false;
    if (!scanForward('"'))
        return false;
    return readUntil('"', max, text, cut);
}

void ScriptReader::readLine(size_t max, std::string *text, bool *cut)
{
    text->clear();
    bool longer = false;
    // With max 3, "abcdef" and a line feed give "abc" and the line feed, so the text can be max +
    // 1 characters long.
    for (;;) {
        int c = next();
        if (c == End)
            break;
        // A cut line keeps its line end, so that what is printed still ends
        // the line.
        if (text->size() < max || c == '\n')
            *text += static_cast<char>(c);
        else
            longer = true;
        if (c == '\n')
            break;
    }
    if (cut)
        *cut = longer;
}
