// CRC throughput next to a table-driven reference (the one-table form of
// the same CRC), and one Modbus transaction over a pseudo-terminal against
// the simulated slave paced at 115200 baud, next to libmodbus's own
// modbus_read_registers on the same slave, the two in turn for several
// rounds. Paced, both wait for the same bytes on the same simulated wire,
// so their ratio shows what each side adds to the line's own time; beside
// them that line time with 3.5 characters of silence per frame (the wire
// limit) and with the engine's 10 ms between frames (the design limit).
// Unpaced, a transaction is a few wake-ups of three threads and its wall
// time is the machine's mood more than either side's work, so it is not
// compared; the CPU time each side spends per paced transaction is printed
// beside.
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

#include <array>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

namespace {

constexpr int baud = 115200;

// The reference: the one-table form that most Modbus code uses, one 16-bit
// entry per byte value, the register shifted by a byte per input byte.
std::array<quint16, 256> referenceTable()
{
    std::array<quint16, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001u : crc >> 1;
        table[i] = quint16(crc);
    }
    return table;
}

const std::array<quint16, 256> crcTable = referenceTable();

quint16 referenceCrc16(const char *bytes, int length)
{
    unsigned crc = 0xFFFF;
    for (int i = 0; i < length; ++i)
        crc = (crc >> 8) ^ crcTable[(crc ^ quint8(bytes[i])) & 0xFF];
    return quint16(crc);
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

const char usage[] = "usage: bench_modbusframing\n"
                     "  the CRC beside a table-driven reference, and one Modbus transaction\n"
                     "  over a pseudo-terminal paced at 115200 baud beside libmodbus's, in\n"
                     "  rounds\n";

} // namespace

int main(int argc, char **argv)
{
    const Bench::Arguments arguments(argc, argv, usage);
    QCoreApplication app(argc, argv);
    std::vector<char> buf(1 << 20);
    for (size_t i = 0; i < buf.size(); ++i)
        buf[i] = char(i * 131 + 7);
    // Fast and wrong would be no figure: all three CRCs must agree.
    const quint16 expected = RtuFrame::crc16(buf.data(), int(buf.size()));
    if (modbusCrc16(buf.data(), buf.size()) != expected ||
        referenceCrc16(buf.data(), int(buf.size())) != expected ||
        referenceCrc16("123456789", 9) != 0x4B37) {
        std::fputs("bench_modbusframing: the CRCs disagree\n", stderr);
        return 1;
    }
    std::vector<std::vector<double>> crc;
    Bench::interleave(Bench::defaultRounds,
                      {[&] { return megabytesPerSecond(modbusCrc16, buf, 100); },
                       [&] { return megabytesPerSecond(referenceCrc16, buf, 100); }},
                      &crc);
    Bench::printValue("rounds", Bench::defaultRounds, "", 0);
    Bench::print("crc16_tables", crc[0], "MB/s", 1);
    Bench::print("crc16_table_reference", crc[1], "MB/s", 1);
    Bench::print("crc16_ratio", Bench::ratios(crc[0], crc[1]), "x", 2);

    SimulatedModbusSlave slave(1);
    slave.setBaudRate(baud);
    for (int a = 0; a < 125; ++a)
        slave.setHoldingRegister(quint16(a), quint16(a * 3));
    if (!slave.start()) {
        std::fprintf(stderr, "cannot start the simulated slave\n");
        return 1;
    }
    const int calls = 60;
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
        const std::string paced = "_" + std::to_string(baud);
        Bench::print(name + "_engine" + paced, wall[0], "us", 1);
        Bench::print(name + "_libmodbus" + paced, wall[1], "us", 1);
        Bench::print(name + "_ratio" + paced, Bench::ratios(wall[0], wall[1]), "x", 2);
        Bench::print(name + "_cpu_engine", engineCpu, "us", 1);
        Bench::print(name + "_cpu_libmodbus", referenceCpu, "us", 1);
        std::printf("%s_failures: %d engine, %d libmodbus\n", name.c_str(), failures[0],
                    failures[1]);
        // What the simulated wire itself takes: the bytes of both frames.
        Bench::printValue(name + "_line_time" + paced, transactionSeconds(count, baud, 0) * 1e6,
                          "us", 1);
        Bench::printValue(name + "_wire_limit_" + std::to_string(baud),
                          transactionSeconds(count, baud, 2 * 3.5 * 10.0 / baud) * 1e6, "us", 1);
        Bench::printValue(name + "_design_limit_" + std::to_string(baud),
                          transactionSeconds(count, baud, 0.010) * 1e6, "us", 1);
    }
    slave.stop();
    return 0;
}
