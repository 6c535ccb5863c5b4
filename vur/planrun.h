#ifndef PLANRUN_H
#define PLANRUN_H

#include "vur/testplan.h"

#include <QString>
#include <QThread>

#include <atomic>

struct _modbus;

// The line a run talks on: port name as the user gives it ("COM3" or a
// device path), baud rate, parity letter 'N', 'E' or 'O', data and stop bits,
// and the Modbus slave address.
struct LineSettings
{
    QString port;
    int baudRate = 0;
    char parity = 0;
    int dataBits = 8;
    int stopBits = 1;
    int slave = 1;
};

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
// requestStop() may be called from any thread; the run ends after the
// request under way.
class PlanRun : public QThread
{
    Q_OBJECT
public:
    PlanRun(const TestPlan &plan, int requestCount, const LineSettings &line,
            QObject *parent = nullptr);

    void requestStop() { m_stop = true; }

signals:
    void paneLine(const QString &line);
    void failed(const QString &reason);

protected:
    void run() override;

private:
    _modbus *openLine(QString *error);
    void readRanges(int function);
    void writeSingles();
    void writeRanges();
    // A range no request can carry (plans read from files never hold one)
    // is reported and left out.
    bool usable(int function, const RegRange &range);
    void requestFailed(int function, int address, int err);
    bool stopped() const { return m_stop; }

    const TestPlan m_plan;
    const int m_count;
    const LineSettings m_line;
    _modbus *m_ctx = nullptr;
    std::atomic<bool> m_stop{false};
};

#endif
