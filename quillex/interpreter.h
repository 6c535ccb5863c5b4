#ifndef INTERPRETER_H
#define INTERPRETER_H

#include "quillex/scriptreader.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

class IOline;

// One entry of the return stack: where "ret" goes on.
struct ReturnEntry
{
    long offset;
    ReturnEntry *next;
};

// Runs one token-language script against up to four serial lines.
//
// Every command returns 1 or 0, which the dispatcher ignores: only `ok`
// carries a result from one command to the next.
class Interpreter
{
public:
    // Makes a new, closed line that leaves its error texts in the buffer.
    using LineFactory = std::function<IOline *(char *errorText)>;

    Interpreter();
    ~Interpreter();
    Interpreter(const Interpreter &) = delete;
    Interpreter &operator=(const Interpreter &) = delete;

    // Runs the script at path to its end; false when it could not be
    // opened, with the reason in why.
    bool run(const char *path, std::string *why = nullptr);
    // Runs an already open script stream (the interpreter closes it).
    void run(FILE *script);

    // What a run is given from outside; the defaults are the real serial
    // lines, a real sleep and the process's standard streams.
    void setLineFactory(LineFactory factory) { m_makeLine = std::move(factory); }
    void setSleep(std::function<void(int ms)> sleep) { m_sleep = std::move(sleep); }
    void setStreams(FILE *in, FILE *out, FILE *err);
    // How long a line may talk without falling silent before a drain ("wet")
    // or one port of a search ends anyway, in ms; and how long a wait for an
    // answer ("wait", "waithex") may last at most, unless its own silent
    // periods take longer.
    void setChatterLimitMs(long ms) { m_chatterLimitMs = ms; }
    static constexpr long defaultChatterLimitMs = 10000;
    // A line's read of one byte gives up after this long: one silent period.
    static constexpr long byteWaitMs = 100;
    // Calls that may wait for their "ret" at once; one more ends the script.
    static constexpr long maxCallDepth = 1000;
    // The longest option string a line is given.
    static constexpr size_t optionLimit = 127;
    // Ends the run after this many commands (0: no limit).
    void setCommandLimit(long limit) { m_commandLimit = limit; }
    // Ends the run at the next command or at the next wait; any thread.
    void requestStop() { m_stop = true; }
    bool stopRequested() const { return m_stop; }
    // True when the last run met a failure that no script can handle (a line
    // that went away, calls without end); its message went to the error
    // stream.
    bool failed() const { return m_failed; }

private:
    using Command = int (Interpreter::*)();
    struct CommandWord
    {
        const char *word;
        Command run;
    };
    static const CommandWord commandTable[33];
    // fopen for reading in binary mode, refusing a folder: one opens here
    // but reads as an empty file.
    static FILE *openForReading(const char *path);

    void dispatch();
    void closeAllLines();
    IOline *line() const { return io[curIo].get(); }
    // A new line in the current slot, which tells the run's streams what
    // its error-text file and its option strings could not give.
    IOline *newLine();
    // The line of the current slot, or the message that there is none.
    IOline *needLine();
    IOline *needOpenLine();
    // The line for a command that sends what its argument names, with ok
    // cleared; nullptr when there is no line (ok untouched) or the argument
    // could not be read.
    IOline *lineForSending(bool argumentRead);
    // A file a command sends, or nullptr after saying that there is none.
    FILE *openSource(const std::string &path);
    void sayOptionsTooLong();
    static std::string withoutLineEnd(std::string text);
    void reportLineError();
    void noteLostLine();
    void dropLine();
    void pause(int ms);

    bool jump(bool forward);
    // A jump when the condition holds; otherwise its label is passed over.
    int jumpIf(bool condition, bool forward);
    bool jumpForward(const std::string &name);
    bool jumpBackward(const std::string &name, long resume);
    int call(bool forward);
    bool readText(std::string *text, size_t max = 255);
    int readOneByte(char *byte);
    bool readHexList(std::string *bytes, bool lineEnds);
    bool waitFor(long misses, const std::string &expected, bool reportSteps);
    void drain(IOline *l);
    bool talkedTooLong(std::chrono::steady_clock::time_point since) const;
    static bool passed(std::chrono::steady_clock::time_point since, long ms);
    int setEcho(void (IOline::*set)(int mode));

    // The commands, in table order.
    int cmdIopatch();
    int cmdFindport();
    int cmdEcho();
    int cmdSend();
    int cmdGet();
    int cmdJmpForward();
    int cmdJmpBackward();
    int cmdCmp();
    int cmdJmpOkForward();
    int cmdJmpOkBackward();
    int cmdJmpBadForward();
    int cmdJmpBadBackward();
    int cmdPrint();
    int cmdRrb();
    int cmdNoFunc();
    int cmdSendecho();
    int cmdGetecho();
    int cmdComment();
    int cmdSendfile();
    int cmdWet();
    int cmdWt();
    int cmdWait();
    int cmdConfig();
    int cmdCallForward();
    int cmdCallBackward();
    int cmdRet();
    int cmdErrors();
    int cmdPprint();
    int cmdSendhex();
    int cmdUseio();
    int cmdWaithex();
    int cmdFlashx();

    ScriptReader script;
    std::unique_ptr<IOline> io[4];
    int curIo = 0;
    char errorText[256] = {};
    int ok = 1;
    ReturnEntry *retTop = nullptr;
    int errors = 1;
    char rx[256] = {};
    int trace = 0;

    LineFactory m_makeLine;
    std::function<void(int)> m_sleep;
    FILE *m_in = stdin;
    FILE *m_out = stdout;
    FILE *m_err = stderr;
    long m_commandLimit = 0;
    long m_chatterLimitMs = defaultChatterLimitMs;
    std::atomic<bool> m_stop{false};
    bool m_failed = false;
    bool m_ended = false;  // a failure ended the script
    long m_callDepth = 0;  // entries on the return stack
    const IOline *m_lostLine = nullptr; // the last lost line reported
};

#endif
