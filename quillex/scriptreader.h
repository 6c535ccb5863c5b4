#ifndef SCRIPTREADER_H
#define SCRIPTREADER_H

#include <cstdio>
#include <string>

// The open script, read character by character: the read position is the
// interpreter's program counter, and labels, jumps and returns are positions
// in the file. The script is never loaded whole.
//
// A byte 0xFF ends the script wherever it is read going forward, as the end
// of the file does, and the end sticks: once seen, every further forward read
// reports the end, so no command can run on past it.
class ScriptReader
{
public:
    enum { End = -1 };

    ScriptReader() = default;
    ~ScriptReader();
    ScriptReader(const ScriptReader &) = delete;
    ScriptReader &operator=(const ScriptReader &) = delete;

    bool open(const char *path);
    // Reads an already open stream (the reader closes it).
    void attach(FILE *file);
    void close();
    bool isOpen() const { return m_file != nullptr; }

    long position() const;
    bool seek(long offset);
    bool atEnd() const { return m_ended; }

    // The next character (0..254), or End.
    int next();
    // The next character without taking it.
    int peek();

    // Reads up to and including c; false at the end of the script.
    bool scanForward(char c);
    // Steps back through the file until c is read; the position is then just
    // after it. False at the start of the file or at a byte 0xFF.
    bool scanBackward(char c);

    // Skips blanks, tabs, carriage returns and line feeds.
    void skipSpace();
    // Skips blanks and tabs only.
    void skipBlanks();

    // A word: everything up to the next white space, after any white space.
    // At most max characters are kept; the rest of a longer word is skipped
    // and *cut is set.
    std::string readWord(size_t max, bool *cut = nullptr);
    // A decimal number with an optional sign, after any white space. When
    // there is none the position is left before it and false returned.
    bool readNumber(long *value);
    // A hexadecimal field (optional 0x), after any white space; false and the
    // position left before it when no hexadecimal digit is there.
    bool readHexField(unsigned long *value);

    // Text up to the character end, which is taken: a backslash after the
    // first character is dropped and takes the character after it literally.
    // At most max characters are kept (*cut set for a longer text). False
    // when the script ended first.
    bool readUntil(char end, size_t max, std::string *text, bool *cut, bool escapes = true);
    // The next quoted text: scans forward to a double quote, then readUntil.
    bool readQuoted(size_t max, std::string *text, bool *cut);
    // The rest of the current line, its line end included when there is one.
    // A longer line is read to its end and cut to max characters (*cut set).
    void readLine(size_t max, std::string *text, bool *cut);

private:
    FILE *m_file = nullptr;
    bool m_ended = false;
};

#endif
