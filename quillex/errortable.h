#ifndef ERRORTABLE_H
#define ERRORTABLE_H

#include <string>
#include <vector>

// Error texts for last-error codes, from a text file of lines "code text"
// (the code in hexadecimal, the text kept as it stands, the blank before it
// and the line end included; read only when it is a plain file of a sane
// size), with built-in texts for the line layer's own codes behind it. Texts land in the caller's buffer, which must hold at
// least 100 bytes.
class ErrorTable
{
public:
    ErrorTable(const char *path, int capacity, char *textBuffer);

    // 0 when the file was read, -1 (and "No error file" in the buffer) when
    // it could not be opened.
    int load(const char *path);
    // The line that tells why a file that is there was not read (a link to a
    // device, a FIFO, a huge file), for its owner to print; empty when it was
    // read or is missing, as at most sites.
    const std::string &loadNote() const { return m_loadNote; }
    // 0 with the code's text in the buffer: the file's, else the built-in
    // one of a code the line layer sets; -1 with "Unknown error".
    int lookup(int code);
    void setTextBuffer(char *buffer) { m_textBuffer = buffer; }
    int count() const { return static_cast<int>(m_records.size()); }

private:
    struct Record
    {
        int code;
        char text[100];
    };
    void show(const char *text);

    char *m_textBuffer;
    std::vector<Record> m_records;
    int m_capacity;
    std::string m_loadNote;
};

#endif
