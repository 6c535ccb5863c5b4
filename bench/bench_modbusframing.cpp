// CRC throughput next to a bit-by-bit reference, and the host time of one
// Modbus transaction over a pseudo-terminal against the simulated slave,
// next to libmodbus's own modbus_read_registers on the same slave, the two
// in turn for several rounds. Beside them, what one such transaction takes
// on a 115200-baud line: its frames with 3.5 characters of silence each
// (the wire limit), and with the engine's 10 ms between frames (the design
// limit).
#include "bench/benchrounds.h"
#include "bench/linelimit.h"
#include "bench/threadcpu.h"
#include "engine/genericmodbusdevice.h"
#include "engine/modbuscrc.h"
#include "engine/modbuspdu.h"
#include "platform/serialline.h"
#include "platform/termiosport.h"
#include "tests/support/rtuframe.h"
#include "tests/support/simulatedmodbusslave.h"

#include <QCoreApplication>

#include <modbus/modbus.h>

#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

namespace {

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

const char usage[] = "usage: bench_modbusframing\n"
                     "  the CRC beside a reference CRC, and one Modbus transaction over a\n"
                     "  pseudo-terminal beside libmodbus's, in rounds\n";

} // namespace

int main(int argc, char **argv)
{
    const Bench::Arguments arguments(argc, argv, usage);
    QCoreApplication app(argc, argv);
    std::vector<char> buf(1 << 20);
    for (size_t i = 0; i < buf.size(); ++i)
        buf[i] = char(i * 131 + 7);
    std::vector<std::vector<double>> crc;
    Bench::interleave(Bench::defaultRounds,
                      {[&] { return megabytesPerSecond(modbusCrc16, buf, 100); },
                       [&] { return megabytesPerSecond(RtuFrame::crc16, buf, 20); }},
                      &crc);
    Bench::printValue("rounds", Bench::defaultRounds, "", 0);
    Bench::print("crc16_tables", crc[0], "MB/s", 1);
    Bench::print("crc16_bitwise_reference", crc[1], "MB/s", 1);
    Bench::print("crc16_ratio", Bench::ratios(crc[0], crc[1]), "x", 2);

    SimulatedModbusSlave slave(1);
    for (int a = 0; a < 125; ++a)
        slave.setHoldingRegister(quint16(a), quint16(a * 3));
    if (!slave.start()) {
        std::fprintf(stderr, "cannot start the simulated slave\n");
        return 1;
    }
    const int calls = 60;
    const int baud = 115200;
    for (int count : {10, 125}) {
        SerialLine line(slave.portPath());
        line.setBaudRate(baud);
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
        modbus_t *ctx = modbus_new_rtu(slave.portPath().toLocal8Bit().constData(), baud, 'N', 8, 1);
        modbus_set_slave(ctx, 1);
        if (modbus_connect(ctx) != 0) {
            std::fprintf(stderr, "libmodbus: %s\n", modbus_strerror(errno));
            return 1;
        }
        uint16_t regs[125];
        Timing engine, reference;
        std::vector<double> engineCpu, referenceCpu;
        int failures[2] = {0, 0};
        std::vector<std::vector<double>> wall;
        Bench::interleave(
            Bench::defaultRounds,
            {[&] {
                 engine = timeCalls(
                     [&] {
                         return device.transaction(request.constData(), request.size(),
                                                   answer.data(), expected) == expected;
                     },
                     calls);
                 engineCpu.push_back(engine.cpuUs);
                 failures[0] += engine.failures;
                 return engine.wallUs;
             },
             [&] {
                 reference = timeCalls(
                     [&] { return modbus_read_registers(ctx, 0, count, regs) == count; }, calls);
                 referenceCpu.push_back(reference.cpuUs);
                 failures[1] += reference.failures;
                 return reference.wallUs;
             }},
            &wall);
        modbus_close(ctx);
        modbus_free(ctx);
        const std::string name = "transaction_" + std::to_string(count) + "_registers";
        Bench::print(name + "_engine", wall[0], "us", 1);
        Bench::print(name + "_libmodbus", wall[1], "us", 1);
        Bench::print(name + "_ratio", Bench::ratios(wall[0], wall[1]), "x", 2);
        Bench::print(name + "_cpu_engine", engineCpu, "us", 1);
        Bench::print(name + "_cpu_libmodbus", referenceCpu, "us", 1);
        std::printf("%s_failures: %d engine, %d libmodbus\n", name.c_str(), failures[0],
                    failures[1]);
        Bench::printValue(name + "_wire_limit_" + std::to_string(baud),
                          transactionSeconds(count, baud, 2 * 3.5 * 10.0 / baud) * 1e6, "us", 1);
        Bench::printValue(name + "_design_limit_" + std::to_string(baud),
                          transactionSeconds(count, baud, 0.010) * 1e6, "us", 1);
    }
    slave.stop();
    return 0;
}
