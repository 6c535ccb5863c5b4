// A Modbus watcher polling 500 holding registers as fast as its cells allow,
// against the simulated slave paced at 115200 and at 9600 baud, in rounds:
// registers read per second beside the design limit (wire time of the
// engine's requests of 63 registers at most and their answers, and its 10 ms
// between frames) and the wire limit (requests of 125 registers, 3.5
// characters between frames), and the worker thread's CPU time per second
// of polling.
#include "bench/benchrounds.h"
#include "bench/linelimit.h"
#include "bench/threadcpu.h"
#include "engine/modbuspdu.h"
#include "engine/modbuswatcher.h"
#include "platform/serialline.h"
#include "platform/termiosport.h"
#include "platform/timezone.h"
#include "tests/support/simulatedmodbusslave.h"

#include <QCoreApplication>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

const int registers = 500;

struct Round
{
    std::vector<double> rate, gap, answer, cpu;
};

// One round of polling; false when the slave or the line would not start.
bool measure(int baud, int seconds, Round *round)
{
    SimulatedModbusSlave slave(1);
    slave.setBaudRate(baud);
    for (int a = 0; a < registers; ++a)
        slave.setHoldingRegister(quint16(a), quint16(a));
    if (!slave.start())
        return false;
    SerialLine line(slave.portPath());
    line.setBaudRate(baud);
    if (!line.open(QIODevice::ReadWrite)) {
        std::fprintf(stderr, "%s\n", qPrintable(line.errorString()));
        return false;
    }
    ModbusWatcher watcher;
    watcher.setIODevice(&line);
    watcher.setHardwareAddress(1);
    for (const ModbusTransferUnit &c : holdingCells(registers, 1))
        watcher.appendCell(c);
    std::atomic<long long> cpuStart{0}, cpuEnd{0}, wallStart{0}, wallEnd{0};
    QObject::connect(
        &watcher, &QThread::started, &watcher,
        [&] { cpuStart = threadCpuNs(), wallStart = monotonicNs(); }, Qt::DirectConnection);
    QObject::connect(
        &watcher, &QThread::finished, &watcher,
        [&] { cpuEnd = threadCpuNs(), wallEnd = monotonicNs(); }, Qt::DirectConnection);
    watcher.start();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    watcher.requestStop();
    watcher.wait();
    slave.stop();

    long long read = 0;
    const QList<SimulatedModbusSlave::Frame> log = slave.log();
    for (int i = 0; i + 1 < log.size(); ++i)
        if (log[i].fromMaster && !log[i + 1].fromMaster)
            read += ModbusPdu::bigEndianWord(log[i].bytes.constData() + 4);
    double gapSum = 0, slaveSum = 0;
    int n = 0;
    for (int i = 2; i + 1 < log.size(); i += 2) {
        gapSum += log[i].startNs - log[i - 1].endNs;
        slaveSum += log[i + 1].endNs - log[i].startNs;
        ++n;
    }
    const double wall = (wallEnd - wallStart) / 1e9;
    round->gap.push_back(gapSum / n / 1e6);
    round->answer.push_back(slaveSum / n / 1e6);
    round->rate.push_back(read / wall);
    round->cpu.push_back(100.0 * (cpuEnd - cpuStart) / 1e9 / wall);
    return true;
}

bool report(int baud, int seconds)
{
    Round round;
    for (int i = 0; i < Bench::defaultRounds; ++i)
        if (!measure(baud, seconds, &round))
            return false;
    const std::string name = "watcher_" + std::to_string(baud);
    const double design = lineLimit(baud, registers);
    const double wire = wireLimit(baud, registers);
    std::vector<double> ofDesign, ofWire;
    for (double rate : round.rate) {
        ofDesign.push_back(rate / design);
        ofWire.push_back(rate / wire);
    }
    Bench::print(name + "_gap_seen_by_slave", round.gap, "ms", 2);
    Bench::print(name + "_request_to_end_of_answer", round.answer, "ms", 2);
    Bench::print(name + "_registers_per_second", round.rate, "reg/s", 1);
    Bench::printValue(name + "_design_limit", design, "reg/s", 1);
    Bench::printValue(name + "_wire_limit", wire, "reg/s", 1);
    Bench::print(name + "_fraction_of_design_limit", ofDesign, "", 3);
    Bench::print(name + "_fraction_of_wire_limit", ofWire, "", 3);
    Bench::print(name + "_worker_cpu", round.cpu, "% of one core", 3);
    return true;
}

const char usage[] = "usage: bench_modbuswatcher\n"
                     "  polls 500 registers of the simulated slave at 115200 and 9600 baud, in\n"
                     "  rounds, beside what the line allows\n";

} // namespace

int main(int argc, char **argv)
{
    const Bench::Arguments arguments(argc, argv, usage);
    initLocalTimeZone();
    QCoreApplication app(argc, argv);
    Bench::printValue("rounds", Bench::defaultRounds, "", 0);
    return report(115200, 2) && report(9600, 4) ? 0 : 1;
}
