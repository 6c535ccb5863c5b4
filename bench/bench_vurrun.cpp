// A test bench run of one 03 range of 10 registers sent 500 times, next to a
// bare libmodbus loop of the same requests on the same slave, each on
// libmodbus's own slave and on the simulated slave paced at 115200 baud:
// requests per second of both and their ratio. The loop runs in a thread of
// its own, as the run does, so that both meet the same scheduling. The two
// are measured in turn, several times; each figure is the median, since an
// unpaced pseudo-terminal served by three threads is at the mercy of the
// machine's other work, in both directions.
#include "bench/benchrounds.h"
#include "tests/support/libmodbusslave.h"
#include "tests/support/simulatedmodbusslave.h"
#include "vur/planrun.h"

#include <modbus/modbus.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

const int requests = 500;
const int baud = 115200;
const int slaveAddress = 1;
const RegRange range{0, 9};

std::atomic<int> debugLines{0};

// The run's debug lines are formatted as always, but counted instead of
// printed, so the terminal does not set the pace.
void countDebugLine(QtMsgType, const QMessageLogContext &, const QString &)
{
    ++debugLines;
}

double runRate(const QString &port)
{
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
    QElapsedTimer timer;
    timer.start();
    run.start();
    run.wait();
    const double seconds = timer.nsecsElapsed() / 1e9;
    return answered == requests ? requests / seconds : 0;
}

double bareLoopRate(const QString &port)
{
    modbus_t *ctx = modbus_new_rtu(port.toLocal8Bit().constData(), baud, 'N', 8, 1);
    if (!ctx)
        return 0;
    QElapsedTimer timer;
    timer.start();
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
    const double seconds = timer.nsecsElapsed() / 1e9;
    modbus_free(ctx);
    return answered == requests ? requests / seconds : 0;
}

double bareRate(const QString &port)
{
    double rate = 0;
    std::thread loop([&] { rate = bareLoopRate(port); });
    loop.join();
    return rate;
}

bool measure(const char *name, const QString &port, int rounds)
{
    std::vector<std::vector<double>> rates;
    // An unanswered request makes a rate of 0: the rounds stop there.
    const auto failedAsNegative = [](double rate) { return rate > 0 ? rate : -1; };
    if (!Bench::interleave(rounds,
                           {[&] { return failedAsNegative(runRate(port)); },
                            [&] { return failedAsNegative(bareRate(port)); }},
                           &rates)) {
        std::fprintf(stderr, "bench_vurrun: requests on the %s went unanswered\n", name);
        return false;
    }
    const std::string suffix = std::string("_") + name;
    Bench::print("vur_run" + suffix, rates[0], "requests/s", 0);
    Bench::print("libmodbus_loop" + suffix, rates[1], "requests/s", 0);
    Bench::print("vur_run_ratio" + suffix, Bench::ratios(rates[0], rates[1]), "", 3);
    return true;
}

const char usage[] = "usage: bench_vurrun\n"
                     "  runs a test plan against libmodbus's slave and the simulated slave, in\n"
                     "  rounds, beside a bare libmodbus loop of the same requests\n";

} // namespace

int main(int argc, char **argv)
{
    const Bench::Arguments arguments(argc, argv, usage);
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(countDebugLine);

    LibmodbusSlave libmodbusSlave(slaveAddress);
    if (!libmodbusSlave.start()) {
        std::fprintf(stderr, "bench_vurrun: %s\n", qPrintable(libmodbusSlave.errorString()));
        return 1;
    }
    const bool first = measure("libmodbusslave", libmodbusSlave.portPath(), 21);
    libmodbusSlave.stop();

    SimulatedModbusSlave simulated(slaveAddress);
    simulated.setBaudRate(baud);
    if (!simulated.start())
        return 1;
    const bool second = measure("simulatedslave_115200", simulated.portPath(), 5);
    return first && second ? 0 : 1;
}
