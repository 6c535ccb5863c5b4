#include "quillex/errortable.h"

#include "platform/lasterror.h"
#include "platform/textinput.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Skips to the start of the next line; false at the end of the file.
bool skipLine(FILE *f)
{
    int c;
    while ((c = std::fgetc(f)) != EOF)
        if (c == '\n')
            return true;
    return false;
}

} // namespace

ErrorTable::ErrorTable(const char *path, int capacity, char *textBuffer)
    : m_textBuffer(textBuffer), m_capacity(capacity)
{
    load(path);
}

void ErrorTable::show(const char *text)
{
    if (!m_textBuffer)
        return;
    std::strncpy(m_textBuffer, text, sizeof(Record::text));
    m_textBuffer[sizeof(Record::text) - 1] = '\0';
}

int ErrorTable::load(const char *path)
{
    m_records.clear();
    m_loadNote.clear();
    std::string why;
    FILE *f = openTextInput(path, &why);
    if (!f) {
        // Most sites keep no file; one that is there but cannot be read is
        // said, as its texts are not used.
        if (access(path, F_OK) == 0)
            m_loadNote = std::string(path) + " not read: " + why + "\n";
        show("No error file");
        return -1;
    }
    while (static_cast<int>(m_records.size()) < m_capacity) {
        unsigned code = 0;
        const int fields = std::fscanf(f, "%x", &code);
        if (fields == EOF)
            break;
        if (fields != 1) {
            // A line that does not start with a code is no record.
            if (!skipLine(f))
                break;
            continue;
        }
        Record r;
        r.code = static_cast<int>(code);
        if (!std::fgets(r.text, sizeof r.text, f))
            r.text[0] = '\0';
        // Only the first 99 characters of a long text count; the rest of its
        // line must not be read as the next record.
        const size_t len = std::strlen(r.text);
        if (len == sizeof r.text - 1 && r.text[len - 1] != '\n')
            skipLine(f);
        m_records.push_back(r);
    }
    std::fclose(f);
    return 0;
}

int ErrorTable::lookup(int code)
{
    for (const Record &r : m_records) {
        if (r.code == code) {
            show(r.text);
            return 0;
        }
    }
    // Most sites keep no error file: the codes the line layer sets itself
    // still get a text that says what went wrong.
    if (const char *builtIn = lasterror::text(code)) {
        show(builtIn);
        return 0;
    }
    show("Unknown error");
    return -1;
}
