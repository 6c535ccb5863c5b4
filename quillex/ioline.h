#ifndef IOLINE_H
#define IOLINE_H

#include <atomic>
#include <functional>
#include <string>

class ErrorTable;

// A line the interpreter talks through. The virtual operations are the
// line's own; the plain ones are what scripts call: they return 1 for
// success and 0 for failure, with the failure's text left in the error
// buffer given to the line.
class IOline
{
public:
    IOline() = default;
    virtual ~IOline();
    IOline(const IOline &) = delete;
    IOline &operator=(const IOline &) = delete;

    virtual int open(const char *options);
    virtual void close();
    virtual int read(char *buffer, int count);
    virtual int write(const char *buffer, int count);
    virtual int reopen(const char *options);
    virtual int isOpen();
    virtual void clearInput();
    virtual void setSendEcho(int mode);
    virtual void setGetEcho(int mode);
    // 1 once the line went away under the script (an adapter pulled out).
    virtual int lost();
    // How long one character takes on the line, in microseconds (0: unknown).
    virtual long charTimeUs();

    int openLine(const char *options);
    int reconfigure(const char *options);
    int writeBytes(const char *buffer, int count);
    int readBytes(char *buffer, int count);
    void closeLine();
    // Puts the text of the last failure into the error buffer; always 0.
    int fetchError();
    // A failure the caller found, with its code; its text as fetchError().
    int fail(int code);
    void setErrorBuffer(char *buffer);

    // Where a line tells, as it opens, what its option string held that it
    // could not use: the text for standard error, then the one for standard
    // output (see OptionNotes). The interpreter prints them; unset, they go
    // nowhere.
    std::function<void(const std::string &err, const std::string &out)> onOptionNotes;

    // Echo on standard output: 0 off, 1 as characters, 2 as hexadecimal.
    int sendEcho = 0;
    std::atomic<int> getEcho{0}; // read by the line's reader thread
    int opened = 0;
    ErrorTable *errorTable = nullptr;

private:
    // open() or reopen(), with the failure's text fetched.
    int openWith(int (IOline::*how)(const char *options), const char *options);
};

#endif
