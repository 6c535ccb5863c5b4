// How soon a test bench run ends when it is asked to stop (as closing the
// window asks) or when its line goes away, against the simulated slave:
// - a device that trickles its answer a byte every 300 ms (a 125-register
//   read, 255 bytes: over a minute per request), at 115200 baud;
// - a silent device at 1200 baud, where a 125-register read's deadline is
//   almost 5 s;
// - a device that goes away (its adapter pulled out) at the fourth request:
//   from the hang-up to the end of the run, and the requests sent after it.
// The stop is asked 200 ms into a request. Beside each stop time, the
// deadline of the request it cut short (computed) and the ratio.
#include "bench/benchrounds.h"
#include "platform/termiosport.h"
#include "tests/support/simulatedmodbusslave.h"
#include "vur/planrun.h"

#include <QCoreApplication>

#include <cstdio>
#include <thread>
#include <vector>

namespace {

const int slaveAddress = 1;
const RegRange longRead{0, 124};

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

LineSettings lineTo(const SimulatedModbusSlave &slave, int baud)
{
    LineSettings line;
    line.port = slave.portPath();
    line.baudRate = baud;
    line.parity = 'N';
    line.slave = slaveAddress;
    return line;
}

TestPlan longReads()
{
    TestPlan plan;
    plan.ranges03 << longRead;
    return plan;
}

// Milliseconds from the stop request to the end of the run; -1 when the
// device heard nothing.
double stopMs(int fault, int baud)
{
    SimulatedModbusSlave slave(slaveAddress);
    if (!slave.start())
        return -1;
    slave.setLateMs(300);
    slave.setFault(fault);
    PlanRun run(longReads(), 500, lineTo(slave, baud));
    run.start();
    if (!slave.waitForRequests(1, 5000))
        return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const long long asked = monotonicNs();
    run.requestStop();
    run.wait();
    return (monotonicNs() - asked) / 1e6;
}

struct LineLoss
{
    double endMs = -1;
    int requestsAfter = -1;
};

LineLoss lineLoss()
{
    SimulatedModbusSlave slave(slaveAddress);
    LineLoss result;
    if (!slave.start())
        return result;
    slave.setFault(SimulatedModbusSlave::HangUp, -1, 3);
    TestPlan plan;
    plan.ranges03 << RegRange{0, 9};
    PlanRun run(plan, 500, lineTo(slave, 115200));
    run.start();
    run.wait();
    const long long ended = monotonicNs();
    const QList<SimulatedModbusSlave::Frame> log = slave.log();
    if (log.isEmpty())
        return result;
    // The slave hangs up as soon as the fourth request is in, its last frame.
    result.endMs = (ended - log.last().endNs) / 1e6;
    result.requestsAfter = slave.requests().size() - 4;
    return result;
}

// Each round's stop time as a share of the deadline it cut short.
std::vector<double> shares(const std::vector<double> &ms, double deadlineMs)
{
    std::vector<double> out;
    for (double v : ms)
        out.push_back(v / deadlineMs);
    return out;
}

const char usage[] = "usage: bench_vurstop\n"
                     "  stops test bench runs against a trickling and a silent simulated slave,\n"
                     "  and lets one's line go away, in rounds: how soon each run ends\n";

} // namespace

int main(int argc, char **argv)
{
    const Bench::Arguments arguments(argc, argv, usage);
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    std::vector<std::vector<double>> ms;
    std::vector<double> sentAfter;
    const bool measured = Bench::interleave(
        Bench::defaultRounds,
        {[] { return stopMs(SimulatedModbusSlave::Trickle, 115200); },
         [] { return stopMs(SimulatedModbusSlave::Silence, 1200); },
         [&] {
             const LineLoss loss = lineLoss();
             sentAfter.push_back(loss.requestsAfter);
             return loss.endMs;
         }},
        &ms);
    if (!measured) {
        std::fprintf(stderr, "bench_vurstop: the slave heard nothing\n");
        return 1;
    }
    PlanRun fast(longReads(), 1, LineSettings{"", 115200, 'N', 8, 1, slaveAddress});
    PlanRun slow(longReads(), 1, LineSettings{"", 1200, 'N', 8, 1, slaveAddress});
    const double fastDeadline = fast.deadlineMs(8, 255);
    const double slowDeadline = slow.deadlineMs(8, 255);
    Bench::print("vur_stop_trickled_answer", ms[0], "ms", 1);
    Bench::printValue("request_deadline_115200", fastDeadline, "ms", 0);
    Bench::print("vur_stop_trickled_answer_ratio", shares(ms[0], fastDeadline), "", 4);
    Bench::print("vur_stop_silent_1200", ms[1], "ms", 1);
    Bench::printValue("request_deadline_1200", slowDeadline, "ms", 0);
    Bench::print("vur_stop_silent_1200_ratio", shares(ms[1], slowDeadline), "", 4);
    Bench::print("vur_end_after_hangup", ms[2], "ms", 1);
    Bench::print("vur_requests_after_hangup", sentAfter, "", 0);
    return 0;
}
