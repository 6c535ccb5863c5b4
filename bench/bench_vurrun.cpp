// A test bench run of one 03 range of 10 registers sent 500 times, next to a
// bare libmodbus loop of the same requests, against the simulated slave
// paced at 115200 baud: requests per second of both and their ratio, beside
// what the line itself allows (the bytes of both frames), and the CPU time
// each side's thread spends per request. A run lets the line keep silent for
// an answer wait before its first request, a loop does not: the rates count
// from each side's first request, and the time to it is printed apart. The loop runs in a thread of its
// own, as the run does, so that both meet the same scheduling; the two are
// measured in turn, round after round, and each figure is the median.
// Paced, both wait for the same bytes on the same simulated wire, so the
// ratio shows what the run adds to a request. Unpaced, a request is a few
// wake-ups of three threads and its time the machine's mood more than
// either side's work (a spread larger than the median), so it is not
// compared.
#include "bench/benchrounds.h"
#include "bench/linelimit.h"
#include "bench/threadcpu.h"
#include "platform/termiosport.h"
#include "tests/support/simulatedmodbusslave.h"
#include "vur/planrun.h"

#include <modbus/modbus.h>

#include <QCoreApplication>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

const int requests = 500;
const int baud = 115200;
const int slaveAddress = 1;
const RegRange range{0, 9};
const int rounds = 21;

std::atomic<int> debugLines{0};

// The run's debug lines are formatted as always, but counted instead of
// printed, so the terminal does not set the pace.
void countDebugLine(QtMsgType, const QMessageLogContext &, const QString &)
{
    ++debugLines;
}

// One side's round: requests per second from its first request on, its
// thread's CPU time per request in microseconds, and the milliseconds from
// its start to its first request; a rate of 0 when a request went
// unanswered.
struct Round
{
    double rate = 0;
    double cpuUs = 0;
    double firstRequestMs = 0;
};

// The rate and the time to the first request, from the slave's log of the
// round that began at startNs and ended at endNs.
void timeRound(Round &r, const SimulatedModbusSlave &slave, long long startNs, long long endNs,
               int answered)
{
    const QList<SimulatedModbusSlave::Frame> log = slave.log();
    if (log.isEmpty() || answered != requests)
        return;
    r.firstRequestMs = (log.first().startNs - startNs) / 1e6;
    r.rate = requests / ((endNs - log.first().startNs) / 1e9);
}

Round runRound(SimulatedModbusSlave &slave)
{
    slave.clearLog();
    const QString port = slave.portPath();
    TestPlan plan;
    plan.ranges03 << range;
    LineSettings line;
    line.port = port;
    line.baudRate = baud;
    line.parity = 'N';
    line.slave = slaveAddress;
    PlanRun run(plan, requests, line);
    int answered = 0;
    QObject::connect(&run, &PlanRun::paneLine, [&answered](const QString &text) {
        answered += !text.startsWith(QStringLiteral("Ошибка"));
    });
    // Emitted in the run's thread as its last work.
    long long cpuNs = 0;
    QObject::connect(&run, &QThread::finished, [&cpuNs] { cpuNs = threadCpuNs(); });
    const long long startNs = monotonicNs();
    run.start();
    run.wait();
    Round r;
    timeRound(r, slave, startNs, monotonicNs(), answered);
    r.cpuUs = cpuNs / 1e3 / requests;
    return r;
}

Round bareLoop(SimulatedModbusSlave &slave)
{
    Round r;
    slave.clearLog();
    modbus_t *ctx =
        modbus_new_rtu(slave.portPath().toLocal8Bit().constData(), baud, 'N', 8, 1);
    if (!ctx)
        return r;
    const long long startNs = monotonicNs();
    modbus_set_response_timeout(ctx, 0, 500000);
    modbus_set_slave(ctx, slaveAddress);
    int answered = 0;
    if (modbus_connect(ctx) == 0) {
        uint16_t values[10];
        for (int i = 0; i < requests; ++i)
            answered +=
                modbus_read_registers(ctx, range.first, range.count(), values) == range.count();
        modbus_close(ctx);
    }
    timeRound(r, slave, startNs, monotonicNs(), answered);
    modbus_free(ctx);
    r.cpuUs = threadCpuNs() / 1e3 / requests;
    return r;
}

Round bareRound(SimulatedModbusSlave &slave)
{
    Round r;
    std::thread loop([&] { r = bareLoop(slave); });
    loop.join();
    return r;
}

const char usage[] = "usage: bench_vurrun\n"
                     "  runs a test plan against the simulated slave paced at 115200 baud, in\n"
                     "  rounds, beside a bare libmodbus loop of the same requests\n";

} // namespace

int main(int argc, char **argv)
{
    const Bench::Arguments arguments(argc, argv, usage);
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(countDebugLine);

    SimulatedModbusSlave slave(slaveAddress);
    slave.setBaudRate(baud);
    if (!slave.start()) {
        std::fprintf(stderr, "bench_vurrun: cannot start the simulated slave\n");
        return 1;
    }
    std::vector<double> cpu[2];
    std::vector<double> firstRequestMs[2];
    // An unanswered request makes a rate of 0: the rounds stop there.
    const auto side = [&](int i, Round (*round)(SimulatedModbusSlave &)) {
        return [&cpu, &firstRequestMs, &slave, i, round] {
            const Round r = round(slave);
            cpu[i].push_back(r.cpuUs);
            firstRequestMs[i].push_back(r.firstRequestMs);
            return r.rate > 0 ? r.rate : -1;
        };
    };
    std::vector<std::vector<double>> rates;
    if (!Bench::interleave(rounds, {side(0, runRound), side(1, bareRound)}, &rates)) {
        std::fprintf(stderr, "bench_vurrun: requests went unanswered\n");
        return 1;
    }
    const std::string paced = "_" + std::to_string(baud);
    Bench::printValue("rounds", rounds, "", 0);
    Bench::print("vur_run" + paced, rates[0], "requests/s", 0);
    Bench::print("libmodbus_loop" + paced, rates[1], "requests/s", 0);
    Bench::print("vur_run_ratio" + paced, Bench::ratios(rates[0], rates[1]), "", 3);
    Bench::printValue("line_limit" + paced, 1 / transactionSeconds(range.count(), baud, 0),
                      "requests/s", 0);
    Bench::print("vur_run_cpu", cpu[0], "us/request", 1);
    Bench::print("libmodbus_loop_cpu", cpu[1], "us/request", 1);
    Bench::print("vur_run_first_request", firstRequestMs[0], "ms", 1);
    Bench::print("libmodbus_loop_first_request", firstRequestMs[1], "ms", 1);
    return 0;
}
