#include "vur/planrun.h"

#include "platform/termiosport.h"

#include <modbus/modbus.h>

#include <QDebug>
#include <QElapsedTimer>
#include <QStringList>

#include <cerrno>
#include <vector>

namespace {

const int responseTimeoutMs = 500;
// What a deadline leaves a busy machine beyond the device's time and the
// line's: the bytes are there by then, the thread may not have read them.
const int schedulingMs = 100;

// Frame sizes on the wire (address, PDU, CRC): requests of one register or
// one value, the answers of a read of n registers and of a write.
const int shortRequestBytes = 8;
int readAnswerBytes(int registers)
{
    return 5 + 2 * registers;
}
int writeRequestBytes(int registers)
{
    return 9 + 2 * registers;
}
const int writeAnswerBytes = 8;

// The two read functions differ in the request, its debug tag and how much
// of the answer the pane shows: 03 its first register, 04 all of them.
struct ReadFunction
{
    int code;
    const char *debugTag;
    int (*read)(modbus_t *, int, int, uint16_t *);
    bool showsAll;
};
const ReadFunction readFunctions[] = {
    {3, "3/", modbus_read_registers, false},
    {4, "4/", modbus_read_input_registers, true},
};

QString valuesLine(const std::vector<uint16_t> &values, bool all)
{
    if (!all)
        return QString::number(values.front());
    QString line;
    for (uint16_t v : values)
        line += QString::number(v) + QLatin1Char(' ');
    return line;
}

} // namespace

PlanRun::PlanRun(const TestPlan &plan, int requestCount, const LineSettings &line,
                 QObject *parent)
    : QThread(parent), m_plan(plan), m_count(requestCount), m_line(line)
{
}

PlanRun::~PlanRun()
{
    requestStop();
    wait();
}

void PlanRun::requestStop()
{
    m_interrupter.stop();
}

int PlanRun::lineMs(int bytes) const
{
    if (m_line.baudRate <= 0)
        return 0;
    return int((qint64(bytes) * m_line.characterBits() * 1000 + m_line.baudRate - 1) /
               m_line.baudRate);
}

// The first byte has to have arrived, too, for the library to see it.
int PlanRun::answerWaitMs(int requestBytes) const
{
    return responseTimeoutMs + lineMs(requestBytes + 1);
}

int PlanRun::deadlineMs(int requestBytes, int answerBytes) const
{
    return responseTimeoutMs + lineMs(requestBytes + answerBytes) + schedulingMs;
}

// A 16 entry's own answer is an 8-byte echo, but it first reads its range
// with 03, whose answer is as long as a 03 entry's of that size; left to a
// next run of another range of that size, it would be written there.
int PlanRun::longestAnswerBytes() const
{
    int bytes = writeAnswerBytes;
    for (int function : {3, 4, 16})
        for (const RegRange &range : *m_plan.ranges(function))
            bytes = qMax(bytes, readAnswerBytes(qBound(1, range.count(), 125)));
    return bytes;
}

void PlanRun::run()
{
    if (m_interrupter.stopRequested())
        return;
    QString error;
    m_ctx = openBenchLine(m_line, responseTimeoutMs, &m_path, &error);
    if (!m_ctx) {
        emit failed(error);
        return;
    }
    std::string why;
    if (!m_interrupter.attach(modbus_get_socket(m_ctx), &why)) {
        emit failed(QString::fromStdString(why));
        closeBenchLine(m_ctx);
        m_ctx = nullptr;
        return;
    }
    if (settleLine()) {
        for (const ReadFunction &f : readFunctions)
            readRanges(f.code);
        writeSingles();
        writeRanges();
    }
    m_interrupter.detach();
    closeBenchLine(m_ctx);
    m_ctx = nullptr;
}

PlanRun::Call PlanRun::call(int requestBytes, int answerBytes,
                            const std::function<int()> &request, bool stoppable)
{
    Call c;
    c.deadlineMs = deadlineMs(requestBytes, answerBytes);
    c.quietMs = responseTimeoutMs + lineMs(answerBytes);
    const int waitMs = answerWaitMs(requestBytes);
    modbus_set_response_timeout(m_ctx, uint32_t(waitMs / 1000), uint32_t(waitMs % 1000 * 1000));
    if (m_lineLost)
        return c;
    if (m_mayTalk)
        waitForSilence(m_quietMs, stoppable);
    if (!m_interrupter.begin(c.deadlineMs, stoppable))
        return c;
    c.made = true;
    c.rc = request();
    c.err = errno;
    c.outcome = m_interrupter.end();
    m_mayTalk = c.rc == -1 && !(c.outcome == LineInterrupter::Finished && isExceptionAnswer(c.err));
    m_quietMs = c.quietMs;
    return c;
}

PlanRun::Silence PlanRun::waitForSilence(int quietMs, bool stoppable)
{
    Silence s;
    if (m_lineLost || !m_interrupter.begin(3 * quietMs, stoppable))
        return s;
    s.dropped = dropUntilQuiet(modbus_get_socket(m_ctx), quietMs, &s.quiet);
    s.limitPassed = m_interrupter.end() == LineInterrupter::DeadlinePassed;
    modbus_flush(m_ctx);
    // Only a wait that a stop cut short is still owed; a line that goes on
    // talking is not waited for again.
    m_mayTalk = !s.quiet && !s.limitPassed;
    return s;
}

bool PlanRun::settleLine()
{
    m_quietMs = responseTimeoutMs + lineMs(longestAnswerBytes());
    const Silence s = waitForSilence(m_quietMs, true);
    if (stopped())
        return false;
    saySilence(QStringLiteral("Перед тестом"), s, m_quietMs);
    return true;
}

void PlanRun::saySilence(const QString &whose, const Silence &silence, int quietMs)
{
    QStringList said;
    if (silence.dropped > 0)
        said << QStringLiteral("отброшено опоздавших байт: %1").arg(silence.dropped);
    if (silence.limitPassed && !stopped() && !lineHasGone(modbus_get_socket(m_ctx)))
        said << QStringLiteral("линия не умолкла за %1 мс").arg(3 * quietMs);
    if (!said.isEmpty())
        emit paneLine(whose + QStringLiteral(": ") + said.join(QStringLiteral("; ")));
}

QString PlanRun::reason(const Call &failed) const
{
    if (failed.outcome == LineInterrupter::DeadlinePassed)
        return QStringLiteral("нет полного ответа за %1 мс").arg(failed.deadlineMs);
    return libraryReason(failed.err);
}

QString PlanRun::lineLostText() const
{
    return QStringLiteral("связь с портом %1 потеряна").arg(QString::fromStdString(m_path));
}

void PlanRun::loseLine()
{
    m_lineLost = true;
    emit paneLine(QStringLiteral("Тест прерван: ") + lineLostText());
}

bool PlanRun::requestFailed(int function, int address, const Call &failed)
{
    if (failed.cancelled())
        return false;
    if (lineHasGone(modbus_get_socket(m_ctx))) {
        loseLine();
        return false;
    }
    emit paneLine(QStringLiteral("Ошибка %1, адрес %2: %3")
                      .arg(functionName(function))
                      .arg(address)
                      .arg(reason(failed)));
    letLateAnswerPass(function, address, failed);
    return true;
}

void PlanRun::letLateAnswerPass(int function, int address, const Call &failed)
{
    if (!m_mayTalk)
        return;
    saySilence(QStringLiteral("Ошибка %1, адрес %2").arg(functionName(function)).arg(address),
               waitForSilence(failed.quietMs, true), failed.quietMs);
}

bool PlanRun::usable(int function, const RegRange &range)
{
    const QString error = rangeError(function, range);
    if (!error.isEmpty())
        emit paneLine(QStringLiteral("Ошибка: ") + error);
    return error.isEmpty();
}

void PlanRun::readRanges(int function)
{
    const ReadFunction &f = readFunctions[function == 3 ? 0 : 1];
    for (const RegRange &range : *m_plan.ranges(function)) {
        if (stopped())
            return;
        if (!usable(function, range))
            continue;
        for (int i = 0; i < m_count && !stopped(); ++i) {
            std::vector<uint16_t> values(size_t(range.count()), 0);
            QElapsedTimer timer;
            timer.start();
            const Call c = call(shortRequestBytes, readAnswerBytes(range.count()), [&] {
                return f.read(m_ctx, range.first, range.count(), values.data());
            });
            if (c.cancelled())
                return;
            qDebug() << f.debugTag << timer.elapsed();
            if (c.rc != -1)
                emit paneLine(valuesLine(values, f.showsAll));
            else if (!requestFailed(function, range.first, c))
                return;
        }
    }
}

void PlanRun::writeSingles()
{
    for (int address : m_plan.regs06) {
        if (stopped())
            return;
        const QString bad = addressError(address);
        if (!bad.isEmpty()) {
            emit paneLine(QStringLiteral("Ошибка: ") + bad);
            continue;
        }
        for (int i = 0; i < m_count && !stopped(); ++i) {
            uint16_t saved = 0;
            const Call read = call(shortRequestBytes, readAnswerBytes(1), [&] {
                return modbus_read_registers(m_ctx, address, 1, &saved);
            });
            if (read.rc == -1) {
                if (!requestFailed(3, address, read))
                    return;
                emit paneLine(QStringLiteral("06, адрес %1: запись пропущена, прежнее значение "
                                             "не прочитано")
                                  .arg(address));
                continue;
            }
            QElapsedTimer timer;
            timer.start();
            const Call write = call(shortRequestBytes, writeAnswerBytes,
                                    [&] { return modbus_write_register(m_ctx, address, 1); });
            if (!write.made)
                return;
            if (!write.cancelled())
                qDebug() << write.rc << "6/" << timer.elapsed();
            const bool goOn = write.rc != -1 || requestFailed(6, address, write);
            if (!restore(address, saved) || !goOn)
                return;
        }
    }
}

// The value goes back even when the write seemed to fail (its answer may be
// what was lost) and when a stop cut the write short: the device must not
// keep the test's value. The write's answer may then still be coming, and a
// half-duplex device hears nothing while it turns round to send it, so the
// line must fall silent first, stop or no stop; and since that answer
// echoes the same register, only an echo of the value written back
// confirms it. Only the deadline ends this write. Every other end, a line
// that went away before or during it included, leaves the device perhaps
// holding the test's value, and is said alike.
bool PlanRun::restore(int address, uint16_t saved)
{
    if (!m_lineLost) {
        QString mismatch;
        const Call c = call(shortRequestBytes, writeAnswerBytes, [&] {
            return writeRegisterEchoed(m_ctx, m_line.slave, address, saved, &mismatch);
        }, false);
        if (c.rc != -1)
            return true;
        if (!lineHasGone(modbus_get_socket(m_ctx))) {
            sayNotRestored(address, saved, mismatch.isEmpty() ? reason(c) : mismatch);
            letLateAnswerPass(6, address, c);
            return true;
        }
        loseLine();
    }
    sayNotRestored(address, saved, lineLostText());
    return false;
}

void PlanRun::sayNotRestored(int address, uint16_t saved, const QString &why)
{
    const QString line =
        QStringLiteral("Ошибка 06, адрес %1: прежнее значение %2 не восстановлено: %3")
            .arg(address)
            .arg(saved)
            .arg(why);
    m_unconfirmed << line;
    emit paneLine(line);
}

void PlanRun::writeRanges()
{
    for (const RegRange &range : m_plan.ranges16) {
        if (stopped())
            return;
        if (!usable(16, range))
            continue;
        for (int i = 0; i < m_count && !stopped(); ++i) {
            std::vector<uint16_t> values(size_t(range.count()), 0);
            const Call read = call(shortRequestBytes, readAnswerBytes(range.count()), [&] {
                return modbus_read_registers(m_ctx, range.first, range.count(), values.data());
            });
            if (read.rc == -1) {
                if (!requestFailed(3, range.first, read))
                    return;
                emit paneLine(QStringLiteral("16, адрес %1: запись пропущена, значения не "
                                             "прочитаны")
                                  .arg(range.first));
                continue;
            }
            QElapsedTimer timer;
            timer.start();
            const Call write = call(writeRequestBytes(range.count()), writeAnswerBytes, [&] {
                return modbus_write_registers(m_ctx, range.first, range.count(), values.data());
            });
            if (write.cancelled())
                return;
            qDebug() << write.rc << " - " << values.front() << " 16/" << timer.elapsed();
            if (write.rc == -1 && !requestFailed(16, range.first, write))
                return;
        }
    }
}
