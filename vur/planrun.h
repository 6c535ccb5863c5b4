#ifndef PLANRUN_H
#define PLANRUN_H

#include "platform/lineinterrupter.h"
#include "vur/benchline.h"
#include "vur/testplan.h"

#include <QString>
#include <QStringList>
#include <QThread>

#include <cstdint>
#include <functional>
#include <string>

struct _modbus;

// One run of a test plan through libmodbus as an RTU master, in a thread of
// its own so that the window stays responsive while a silent device makes
// each request wait out its 500 ms.
//
// The entries run in the order 03, 04, 06, 16, each repeated requestCount
// times before the next starts. Each request's duration (QElapsedTimer,
// milliseconds) goes to the debug output ("3/ 20"); the values read and every
// failed request (function, address, the library's reason) come out as
// paneLine(), queued to the window. A 06 entry writes 1 and then the value it
// read before; a 16 entry writes back the values it read from its range; when
// that read fails nothing is written. A run that gets no line (parameters
// refused, no port, port busy) sends nothing and emits failed() with the
// reason. The line is opened, claimed exclusively and closed within run().
//
// The device has 500 ms to answer, counted from when its request has left
// the line: the library waits that long for the answer's first byte, plus
// the time the request takes on the line, since it starts the wait when the
// request is handed to the driver, not when it is sent (a 16 write of 123
// registers takes 2.1 s at 1200 baud); between the answer's bytes it waits
// its own 500 ms each. Every request also has a deadline: the device's
// 500 ms, the request's and its longest answer's time on the line and a
// little for the machine; a device that answers slower than that, byte by
// byte, fails the request when it passes. A line that goes away (an adapter
// pulled out) ends the run at once, with one pane line that says so.
//
// An answer names no request, so a late one would pass for the answer to the
// next. Before the run's first request, and after a request that failed
// (other than by an exception answer, which is its whole answer) or was cut
// short, the line must fall silent for a whole answer wait (the device's
// 500 ms and the answer's time on the line) before anything else is sent:
// what comes meanwhile is thrown away, never shown, and a pane line says how
// much was dropped. A line that goes on talking is left after three such
// waits.
//
// requestStop() may be called from any thread; the request under way, or
// the wait for silence, ends at once, between two bytes, except a 06 entry's
// write that puts the device's value back: it still waits for the line to
// fall silent and is made within its deadline, and only an answer that
// echoes the value written back confirms it. A write-back that is not
// confirmed, for whatever reason (an exception, silence, another answer, a
// line that went away before it could be sent or while it was), is said in
// the pane and kept for the run's owner.
class PlanRun : public QThread
{
    Q_OBJECT
public:
    PlanRun(const TestPlan &plan, int requestCount, const LineSettings &line,
            QObject *parent = nullptr);
    ~PlanRun() override;

    void requestStop();
    // The deadline of a request of requestBytes whose answer takes at most
    // answerBytes, on this run's line.
    int deadlineMs(int requestBytes, int answerBytes) const;
    // How long the library waits for the first byte of the answer to a
    // request of requestBytes, on this run's line.
    int answerWaitMs(int requestBytes) const;
    // The pane lines of the write-backs that were not confirmed; read once
    // the run has finished.
    QStringList unconfirmedWriteBacks() const { return m_unconfirmed; }

signals:
    void paneLine(const QString &line);
    void failed(const QString &reason);

protected:
    void run() override;

private:
    // What one library call came to. A call not made, or cut short by a
    // stop, is cancelled: nothing is said about it.
    struct Call
    {
        bool made = false;
        int rc = -1;
        int err = 0;
        LineInterrupter::Outcome outcome = LineInterrupter::Stopped;
        int deadlineMs = 0;
        int quietMs = 0; // the silence that lets a late answer pass
        bool cancelled() const { return rc == -1 && outcome == LineInterrupter::Stopped; }
    };

    // What a wait for silence came to.
    struct Silence
    {
        long dropped = 0;
        bool quiet = false; // false also when a stop or the line's loss ended it
        bool limitPassed = false;
    };

    Call call(int requestBytes, int answerBytes, const std::function<int()> &request,
              bool stoppable = true);
    // Drops what comes until the line has kept silent for quietMs, at most
    // three times that long.
    Silence waitForSilence(int quietMs, bool stoppable);
    // Before the first request: what an earlier run's request may still
    // bring is let pass. False when a stop ended the wait.
    bool settleLine();
    int longestAnswerBytes() const;
    void readRanges(int function);
    void writeSingles();
    bool restore(int address, uint16_t saved);
    // A pane line on a wait for silence that dropped bytes or ended
    // without it; what goes before it says whose wait it was.
    void saySilence(const QString &whose, const Silence &silence, int quietMs);
    void writeRanges();
    // A range no request can carry (plans read from files never hold one)
    // is reported and left out.
    bool usable(int function, const RegRange &range);
    QString reason(const Call &failed) const;
    // After a failed call: the wait for silence, and a pane line when
    // anything came meanwhile or the line went on talking.
    void letLateAnswerPass(int function, int address, const Call &failed);
    // The time bytes take on this run's line.
    int lineMs(int bytes) const;
    // Says why a request failed, unless a stop cut it short; false when the
    // run must end (stopped, or the line went away).
    bool requestFailed(int function, int address, const Call &failed);
    // The line has gone: the run ends, with one pane line that says so.
    void loseLine();
    QString lineLostText() const;
    // A write-back that did not come back as its own echo: said in the pane
    // and kept for the run's owner.
    void sayNotRestored(int address, uint16_t saved, const QString &why);
    bool stopped() const { return m_lineLost || m_interrupter.stopRequested(); }

    const TestPlan m_plan;
    const int m_count;
    const LineSettings m_line;
    std::string m_path;
    _modbus *m_ctx = nullptr;
    LineInterrupter m_interrupter;
    bool m_lineLost = false;
    // An answer may still be on its way (the line was just opened, or a
    // call failed or was cut short): the line must fall silent for
    // m_quietMs before the next request.
    bool m_mayTalk = true;
    int m_quietMs = 0;
    QStringList m_unconfirmed;
};

#endif
