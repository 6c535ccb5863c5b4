#ifndef SCRIPTRUNNER_H
#define SCRIPTRUNNER_H

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class QIODevice;
class ScriptSerialPort;

// The interpreter of the line language: one command per line, arguments
// separated by "***", against up to four serial ports. It works in the
// caller's thread and blocks it while it waits for devices.
//
// A runner can run several sources one after another; its ports and flags
// stay between runs, and the runner closes all its ports when destroyed.
// Messages go to standard output unless setOutput() names another device.
class ScriptRunner
{
public:
    ScriptRunner();
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner &) = delete;
    ScriptRunner &operator=(const ScriptRunner &) = delete;

    // Runs a whole source; 0, or -1 when the source cannot be opened or
    // holds more than a script may (16 MiB), with the reason in
    // errorString(). A file that is no plain file is not opened at all.
    int run(QIODevice *source);
    // The same for a script file or a resource path (":/scripts/scripts/...").
    int runFile(const QString &path);
    // Why the last run could not read its source.
    QString errorString() const { return m_error; }

    // Result of the last checking command; at the end of a script, whether
    // it went its way to the end or took a branch for a failure.
    bool ok() const { return m_ok; }
    // What the last "-print" of the last run wrote, without its line end:
    // the script's last word to its user. Empty when none printed.
    QString lastPrinted() const { return m_lastPrinted; }
    // Why the last run failed in a way no script can handle (a port that
    // went away under it); empty when it did not.
    QString failure() const { return m_failure; }
    bool verbose() const { return m_verbose; }
    bool echo() const { return m_echo; }
    ScriptSerialPort *currentPort() const { return m_cur; }
    int currentSlot() const { return m_curIo; }

    // Where messages and received bytes are written (nullptr: standard output).
    void setOutput(QIODevice *out) { m_out = out; }

    // Reads that wait for silence or for an expected byte give up when the
    // line goes on talking this long without either.
    void setChatterLimit(int ms) { m_chatterLimitMs = ms; }
    static constexpr int defaultChatterLimitMs = 10000;

    // Ends the running script at the next line and wakes its waits; callable
    // from any thread.
    void stop();

    static constexpr int portSlots = 4;

private:
    using Command = void (ScriptRunner::*)(const QByteArray &args);
    struct CommandWord
    {
        const char *word;
        Command run; // nullptr: in the table, but not carried out
    };
    static const CommandWord commandTable[34];

    void execute(const QByteArray &word, const QByteArray &args);
    void noteLostPort();
    void print(const QByteArray &text);
    void say(const QByteArray &text);
    bool stopped() const { return m_stop.load(); }
    bool portReady();
    ScriptSerialPort *newPort();
    void makeCurrent(ScriptSerialPort *port);
    bool openCurrent(const QString &options);
    bool readByte(char *c);
    bool sendBytes(const QByteArray &bytes);
    bool waitFor(const QByteArray &expected);
    void reportAnswer(bool matched, const char *found, const char *missed);
    // The bytes of the first argument field; empty, after saying so, when
    // they cannot be read.
    QByteArray bytesArgument(const QByteArray &args);
    void jump(const QByteArray &name, bool forward);

    void cmdOpenPort(const QByteArray &args);
    void cmdFindPort(const QByteArray &args);
    void cmdSend(const QByteArray &args);
    void cmdWait(const QByteArray &args);
    void cmdRequest(const QByteArray &args);
    void cmdJumpForward(const QByteArray &args);
    void cmdJumpBack(const QByteArray &args);
    void cmdJumpBadForward(const QByteArray &args);
    void cmdJumpBadBack(const QByteArray &args);
    void cmdPrint(const QByteArray &args);
    void cmdReadUntilSilence(const QByteArray &args);
    void cmdGetEcho(const QByteArray &args);
    void cmdComment(const QByteArray &args);
    void cmdConfigure(const QByteArray &args);
    void cmdUseIo(const QByteArray &args);
    void cmdFlash(const QByteArray &args);
    void cmdSleep(const QByteArray &args);

    QByteArray m_script;
    QBuffer m_buffer;
    ScriptSerialPort *m_cur = nullptr;
    ScriptSerialPort *m_io[portSlots] = {};
    int m_curIo = 0;
    bool m_ok = false;
    QString m_error;
    bool m_verbose = false;
    bool m_echo = false;
    std::vector<std::unique_ptr<ScriptSerialPort>> m_ports;
    QIODevice *m_out = nullptr;
    int m_chatterLimitMs = defaultChatterLimitMs;
    QString m_failure;
    QString m_lastPrinted;
    std::atomic<bool> m_stop{false};
    std::mutex m_portsLock; // stop() walks the ports from another thread
};

#endif
