#include "vur/planrun.h"

#include "platform/baudrate.h"
#include "platform/exclusiveline.h"
#include "platform/portnames.h"

#include <modbus/modbus.h>

#include <QDebug>
#include <QElapsedTimer>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

const uint32_t responseTimeoutUs = 500000;

QString libraryReason(int err)
{
    return QString::fromLocal8Bit(modbus_strerror(err));
}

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

void closeLine(modbus_t *ctx)
{
    unlockLine(modbus_get_socket(ctx));
    modbus_close(ctx);
    modbus_free(ctx);
}

} // namespace

PlanRun::PlanRun(const TestPlan &plan, int requestCount, const LineSettings &line,
                 QObject *parent)
    : QThread(parent), m_plan(plan), m_count(requestCount), m_line(line)
{
}

modbus_t *PlanRun::openLine(QString *error)
{
    std::string why;
    const std::string path = resolvePortName(m_line.port.toStdString(), &why);
    if (path.empty()) {
        *error = QString::fromStdString(why);
        return nullptr;
    }
    modbus_t *ctx = modbus_new_rtu(path.c_str(), m_line.baudRate, m_line.parity, m_line.dataBits,
                                   m_line.stopBits);
    if (!ctx) {
        *error = QStringLiteral("библиотека не приняла параметры линии: ") + libraryReason(errno);
        return nullptr;
    }
    modbus_set_response_timeout(ctx, 0, responseTimeoutUs);
    if (modbus_set_slave(ctx, m_line.slave) != 0) {
        *error = QStringLiteral("библиотека не приняла адрес %1: %2")
                     .arg(m_line.slave)
                     .arg(libraryReason(errno));
        modbus_free(ctx);
        return nullptr;
    }
    const int connected = modbus_connect(ctx);
    const int err = errno;
    qDebug() << "Errorcode: " << connected;
    if (connected != 0) {
        *error = QString::fromStdString(serialOpenErrorText(path, err));
        modbus_free(ctx);
        return nullptr;
    }
    // The library opens the line without claiming it, and sets rates it has
    // no constant for (28800) to 9600 without a word: both are done here.
    const int fd = modbus_get_socket(ctx);
    if (const int busy = lockLineExclusive(fd)) {
        *error = QString::fromStdString(serialOpenErrorText(path, busy));
        modbus_close(ctx);
        modbus_free(ctx);
        return nullptr;
    }
    if (!setLineBaudRate(fd, m_line.baudRate)) {
        *error = QStringLiteral("cannot set %1 baud on %2: %3")
                     .arg(m_line.baudRate)
                     .arg(QString::fromStdString(path), QString::fromLocal8Bit(std::strerror(errno)));
        closeLine(ctx);
        return nullptr;
    }
    return ctx;
}

void PlanRun::run()
{
    QString error;
    m_ctx = openLine(&error);
    if (!m_ctx) {
        emit failed(error);
        return;
    }
    for (const ReadFunction &f : readFunctions)
        readRanges(f.code);
    writeSingles();
    writeRanges();
    closeLine(m_ctx);
    m_ctx = nullptr;
}

void PlanRun::requestFailed(int function, int address, int err)
{
    emit paneLine(QStringLiteral("Ошибка %1, адрес %2: %3")
                      .arg(functionName(function))
                      .arg(address)
                      .arg(libraryReason(err)));
    // An answer that comes after its time-out must not pass for the next one's.
    modbus_flush(m_ctx);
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
        if (!usable(function, range))
            continue;
        for (int i = 0; i < m_count && !stopped(); ++i) {
            std::vector<uint16_t> values(size_t(range.count()), 0);
            QElapsedTimer timer;
            timer.start();
            const int rc = f.read(m_ctx, range.first, range.count(), values.data());
            const int err = errno;
            const qint64 ms = timer.elapsed();
            qDebug() << f.debugTag << ms;
            if (rc == -1)
                requestFailed(function, range.first, err);
            else
                emit paneLine(valuesLine(values, f.showsAll));
        }
    }
}

void PlanRun::writeSingles()
{
    for (int address : m_plan.regs06) {
        const QString bad = addressError(address);
        if (!bad.isEmpty()) {
            emit paneLine(QStringLiteral("Ошибка: ") + bad);
            continue;
        }
        for (int i = 0; i < m_count && !stopped(); ++i) {
            uint16_t saved = 0;
            if (modbus_read_registers(m_ctx, address, 1, &saved) == -1) {
                requestFailed(3, address, errno);
                emit paneLine(QStringLiteral("06, адрес %1: запись пропущена, прежнее значение "
                                             "не прочитано")
                                  .arg(address));
                continue;
            }
            QElapsedTimer timer;
            timer.start();
            const int rc = modbus_write_register(m_ctx, address, 1);
            const int err = errno;
            const qint64 ms = timer.elapsed();
            qDebug() << rc << "6/" << ms;
            if (rc == -1)
                requestFailed(6, address, err);
            // Put the value back even when the write seemed to fail: its
            // answer may be what was lost.
            if (modbus_write_register(m_ctx, address, saved) == -1) {
                const QString reason = libraryReason(errno);
                emit paneLine(QStringLiteral("Ошибка 06, адрес %1: прежнее значение %2 не "
                                             "восстановлено: %3")
                                  .arg(address)
                                  .arg(saved)
                                  .arg(reason));
            }
        }
    }
}

void PlanRun::writeRanges()
{
    for (const RegRange &range : m_plan.ranges16) {
        if (!usable(16, range))
            continue;
        for (int i = 0; i < m_count && !stopped(); ++i) {
            std::vector<uint16_t> values(size_t(range.count()), 0);
            if (modbus_read_registers(m_ctx, range.first, range.count(), values.data()) == -1) {
                requestFailed(3, range.first, errno);
                emit paneLine(QStringLiteral("16, адрес %1: запись пропущена, значения не "
                                             "прочитаны")
                                  .arg(range.first));
                continue;
            }
            QElapsedTimer timer;
            timer.start();
            const int rc =
                modbus_write_registers(m_ctx, range.first, range.count(), values.data());
            const int err = errno;
            const qint64 ms = timer.elapsed();
            qDebug() << rc << " - " << values.front() << " 16/" << ms;
            if (rc == -1)
                requestFailed(16, range.first, err);
        }
    }
}
