// CRC throughput, and the host time of one Modbus transaction over a
// pseudo-terminal against the simulated slave, next to libmodbus's own
// modbus_read_registers on the same slave in the same run.
#include "bench/threadcpu.h"
#include "engine/genericmodbusdevice.h"
#include "engine/modbuscrc.h"
#include "engine/modbuspdu.h"
#include "platform/serialline.h"
#include "platform/termiosport.h"
#include "tests/support/simulatedmodbusslave.h"

#include <QCoreApplication>

#include <modbus/modbus.h>

#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

namespace {

quint16 bitwiseCrc(const char *p, int n)
{
    quint16 crc = 0xffff;
    for (int i = 0; i < n; ++i) {
        crc ^= quint8(p[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xa001 : crc >> 1;
    }
    return crc;
}

template <typename F> double megabytesPerSecond(F crc, const std::vector<char> &buf, int rounds)
{
    volatile quint16 sink = 0;
    const long long start = monotonicNs();
    for (int r = 0; r < rounds; ++r)
        sink = sink ^ crc(buf.data(), int(buf.size()));
    const double seconds = (monotonicNs() - start) / 1e9;
    return buf.size() * double(rounds) / seconds / 1e6;
}

struct Timing
{
    double wallUs = 0;
    double cpuUs = 0;
    int failures = 0;
};

// Each call starts after the 10 ms frame gap has passed, so both sides are
// timed on the transaction alone.
template <typename F> Timing timeCalls(F call, int rounds)
{
    Timing t;
    long long wall = 0, cpu = 0;
    for (int i = 0; i < rounds; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(11));
        const long long w0 = monotonicNs(), c0 = threadCpuNs();
        t.failures += !call();
        wall += monotonicNs() - w0;
        cpu += threadCpuNs() - c0;
    }
    t.wallUs = wall / 1e3 / rounds;
    t.cpuUs = cpu / 1e3 / rounds;
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<char> buf(1 << 20);
    for (size_t i = 0; i < buf.size(); ++i)
        buf[i] = char(i * 131 + 7);
    const double table = megabytesPerSecond(modbusCrc16, buf, 200);
    const double bitwise = megabytesPerSecond(bitwiseCrc, buf, 40);
    std::printf("crc16_tables: %.1f MB/s\n", table);
    std::printf("crc16_bitwise_reference: %.1f MB/s\n", bitwise);
    std::printf("crc16_ratio: %.2f x\n", table / bitwise);

    SimulatedModbusSlave slave(1);
    for (int a = 0; a < 125; ++a)
        slave.setHoldingRegister(quint16(a), quint16(a * 3));
    if (!slave.start()) {
        std::fprintf(stderr, "cannot start the simulated slave\n");
        return 1;
    }
    const int rounds = 200;
    const int counts[] = {10, 125};
    for (int count : counts) {
        Timing engine, reference;
        {
            SerialLine line(slave.portPath());
            line.setBaudRate(115200);
            if (!line.open(QIODevice::ReadWrite)) {
                std::fprintf(stderr, "%s\n", qPrintable(line.errorString()));
                return 1;
            }
            GenericModbusDevice device(&line, 1);
            device.open(QIODevice::ReadWrite | QIODevice::Unbuffered);
            QByteArray request(5, '\0');
            request[0] = 3;
            ModbusPdu::putBigEndianWord(request.data() + 3, quint16(count));
            std::vector<char> answer(256);
            const int expected = ModbusPdu::expectedAnswerLength(3, count);
            engine = timeCalls(
                [&] {
                    return device.transaction(request.constData(), request.size(), answer.data(),
                                              expected) == expected;
                },
                rounds);
        }
        {
            modbus_t *ctx =
                modbus_new_rtu(slave.portPath().toLocal8Bit().constData(), 115200, 'N', 8, 1);
            modbus_set_slave(ctx, 1);
            if (modbus_connect(ctx) != 0) {
                std::fprintf(stderr, "libmodbus: %s\n", modbus_strerror(errno));
                return 1;
            }
            uint16_t regs[125];
            reference = timeCalls(
                [&] { return modbus_read_registers(ctx, 0, count, regs) == count; }, rounds);
            modbus_close(ctx);
            modbus_free(ctx);
        }
        std::printf("transaction_%d_registers_engine: %.1f us\n", count, engine.wallUs);
        std::printf("transaction_%d_registers_libmodbus: %.1f us\n", count, reference.wallUs);
        std::printf("transaction_%d_registers_ratio: %.2f x\n", count,
                    engine.wallUs / reference.wallUs);
        std::printf("transaction_%d_registers_cpu_engine: %.1f us\n", count, engine.cpuUs);
        std::printf("transaction_%d_registers_cpu_libmodbus: %.1f us\n", count, reference.cpuUs);
        std::printf("transaction_%d_registers_failures: %d engine, %d libmodbus\n", count,
                    engine.failures, reference.failures);
    }
    slave.stop();
    return 0;
}
