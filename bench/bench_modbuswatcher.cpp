// A Modbus watcher polling 500 holding registers as fast as its cells allow,
// against the simulated slave paced at 115200 and at 9600 baud: registers
// read per second as a fraction of the line's limit (wire time of every
// request and answer plus the 10 ms gap between frames), and the worker
// thread's CPU time per second of polling.
#include "bench/threadcpu.h"
#include "bench/linelimit.h"
#include "engine/modbuspdu.h"
#include "engine/modbuswatcher.h"
#include "platform/serialline.h"
#include "platform/termiosport.h"
#include "platform/timezone.h"
#include "tests/support/simulatedmodbusslave.h"

#include <QCoreApplication>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

const int registers = 500;

bool measure(int baud, int seconds)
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
    std::printf("watcher_%d_gap_seen_by_slave: %.2f ms\n", baud, gapSum / n / 1e6);
    std::printf("watcher_%d_request_to_end_of_answer: %.2f ms\n", baud, slaveSum / n / 1e6);
    const double wall = (wallEnd - wallStart) / 1e9;
    const double rate = read / wall;
    const double limit = lineLimit(baud, registers);
    std::printf("watcher_%d_registers_per_second: %.1f reg/s\n", baud, rate);
    std::printf("watcher_%d_line_limit: %.1f reg/s\n", baud, limit);
    std::printf("watcher_%d_fraction_of_limit: %.3f\n", baud, rate / limit);
    std::printf("watcher_%d_worker_cpu: %.3f %% of one core\n", baud,
                100.0 * (cpuEnd - cpuStart) / 1e9 / wall);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    initLocalTimeZone();
    QCoreApplication app(argc, argv);
    return measure(115200, 5) && measure(9600, 10) ? 0 : 1;
}
