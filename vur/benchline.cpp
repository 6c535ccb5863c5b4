/*
 * Opens a Modbus RTU line, sends it checked register writes and clears stray bytes from it.
 * openBenchLine builds a library context in stages and undoes the finished ones when a later one
 * fails; closeBenchLine undoes them all. Failures inside a request travel in errno, which
 * isExceptionAnswer and libraryReason then interpret, so it has to be read before another call can
 * change it.
 */
#include "vur/benchline.h"

#include "platform/baudrate.h"
#include "platform/exclusiveline.h"
#include "platform/portnames.h"
#include "platform/termiosport.h"

#include <modbus/modbus.h>

#include <QDebug>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

int LineSettings::characterBits() const
{
    // With 8 data bits and 1 stop bit, 'N' gives 1 + 8 + 0 + 1 = 10 and 'E' gives 11.
    return 1 + dataBits + (parity == 'N' ? 0 : 1) + stopBits;
}

QString libraryReason(int err)
{
    return QString::fromLocal8Bit(modbus_strerror(err));
}

bool isExceptionAnswer(int err)
{
    // Both bounds are exclusive: the library's own codes, such as a bad CRC, start at
    // MODBUS_ENOBASE + MODBUS_EXCEPTION_MAX.
    return (err > MODBUS_ENOBASE && err < MODBUS_ENOBASE + MODBUS_EXCEPTION_MAX) ||
           err == EMBBADEXC;
}

int writeRegisterEchoed(modbus_t *ctx, int slave, int address, uint16_t value, QString *mismatch)
{
    // High bytes go first: value 300 (0x012c) is sent as 01 2c. The library appends the CRC
    // itself, but counts it in the length of the answer, hence crcBytes below.
    const uint8_t request[] = {uint8_t(slave), MODBUS_FC_WRITE_SINGLE_REGISTER,
                               uint8_t(address >> 8), uint8_t(address & 0xff),
                               uint8_t(value >> 8), uint8_t(value & 0xff)};
    const int crcBytes = 2;
    if (modbus_send_raw_request(ctx, request, sizeof request) == -1)
        return -1;
    uint8_t answer[MODBUS_RTU_MAX_ADU_LENGTH];
    const int got = modbus_receive_confirmation(ctx, answer);
    if (got == -1)
        return -1;
    // A full echo is 6 + 2 = 8 bytes; the CRC is left out of the comparison because the library
    // has already checked it.
    if (got == int(sizeof request) + crcBytes && std::memcmp(answer, request, sizeof request) == 0)
        return 1;
    const int exceptionBytes = 3 + crcBytes;
    if (got == exceptionBytes && answer[0] == request[0] && answer[1] == (request[1] | 0x80)) {
        // Exception code 2 becomes MODBUS_ENOBASE + 2; zero or a code beyond the known ones
        // becomes EMBBADEXC. isExceptionAnswer accepts both.
        errno = answer[2] > 0 && answer[2] < MODBUS_EXCEPTION_MAX ? MODBUS_ENOBASE + answer[2]
                                                                  : EMBBADEXC;
        return -1;
    }
    // The library hands over another device's answer as no bytes at all.
    *mismatch = got > 0 ? QStringLiteral("ответ %1 не подтверждает запись")
                              .arg(QString::fromLatin1(
                                  QByteArray(reinterpret_cast<const char *>(answer), got).toHex(' ')))
                        : QStringLiteral("ответило другое устройство");
    errno = EMBBADDATA;
    return -1;
}

long dropUntilQuiet(int fd, int quietMs, bool *quiet)
{
    const long long quietNs = quietMs * 1000000LL;
    long dropped = 0;
    long long lastNs = monotonicNs();
    char sink[256];
    for (;;) {
        // The wait counts from the last byte received, so steady traffic keeps extending it.
        const long long leftNs = lastNs + quietNs - monotonicNs();
        if (leftNs <= 0) {
            *quiet = true;
            return dropped;
        }
        pollfd p = {fd, POLLIN, 0};
        // Rounded up to whole milliseconds: 0.4 ms left waits 1 ms, where rounding down would give
        // 0 and a busy loop.
        const int ready = ::poll(&p, 1, int((leftNs + 999999) / 1000000));
        if (ready == 0)
            continue;
        // A failed poll is treated as a failed read, so one errno test below covers both; EINTR
        // and EAGAIN just go round again.
        const ssize_t got = ready > 0 ? ::read(fd, sink, sizeof sink) : -1;
        if (got > 0) {
            dropped += got;
            lastNs = monotonicNs();
        } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
            *quiet = false;
            return dropped;
        }
    }
}

modbus_t *openBenchLine(const LineSettings &line, int responseTimeoutMs, std::string *path,
                        QString *error)
{
    std::string why;
    *path = resolvePortName(line.port.toStdString(), &why);
    if (path->empty()) {
        *error = QString::fromStdString(why);
        return nullptr;
    }
    // This only allocates the context; until modbus_connect succeeds, modbus_free alone is enough
    // to clean up.
    modbus_t *ctx = modbus_new_rtu(path->c_str(), line.baudRate, line.parity, line.dataBits,
                                   line.stopBits);
    if (!ctx) {
        *error = QStringLiteral("библиотека не приняла параметры линии: ") + libraryReason(errno);
        return nullptr;
    }
    modbus_set_response_timeout(ctx, 0, responseTimeoutMs * 1000);
    if (modbus_set_slave(ctx, line.slave) != 0) {
        *error = QStringLiteral("библиотека не приняла адрес %1: %2")
                     .arg(line.slave)
                     .arg(libraryReason(errno));
        modbus_free(ctx);
        return nullptr;
    }
    const int connected = modbus_connect(ctx);
    // Saved at once, since the debug output may change errno.
    const int err = errno;
    qDebug() << "Errorcode: " << connected;
    if (connected != 0) {
        *error = QString::fromStdString(serialOpenErrorText(*path, err));
        modbus_free(ctx);
        return nullptr;
    }
    // The library opens the line without claiming it, and sets rates it has
    // no constant for (28800) to 9600 without a word: both are done here.
    const int fd = modbus_get_socket(ctx);
    // Claimed before the rate is touched, so a line in use by another process keeps its settings.
    // Without the claim there is nothing to unlock, so the context is closed directly.
    if (const int busy = lockLineExclusive(fd)) {
        *error = QString::fromStdString(serialOpenErrorText(*path, busy));
        modbus_close(ctx);
        modbus_free(ctx);
        return nullptr;
    }
    if (!setLineBaudRate(fd, line.baudRate)) {
        *error = QStringLiteral("cannot set %1 baud on %2: %3")
                     .arg(line.baudRate)
                     .arg(QString::fromStdString(*path), QString::fromLocal8Bit(std::strerror(errno)));
        closeBenchLine(ctx);
        return nullptr;
    }
    return ctx;
}

void closeBenchLine(modbus_t *ctx)
{
    // Unlocking needs the descriptor, which modbus_close gives up, so it comes first.
    unlockLine(modbus_get_socket(ctx));
    modbus_close(ctx);
    modbus_free(ctx);
}
