// The live tables of a device window fed as the device glue feeds them: a
// worker thread sends the changed cells of 500 parameters poll by poll (62
// registers a poll, every one changed), through queued connections to the
// test table, shown in an offscreen table view, and to the live history
// table. In turn with it, round after round, the same feed into a receiver
// that only counts: the queued connections' own ceiling. Prints, as the
// median and spread of the rounds, the units per second the GUI thread
// absorbs next to that ceiling and to what a 115200-baud line can deliver
// (every register read changing). Then the live history table alone, fed
// poll by poll on a simulated clock at the pace of that line for 1 and for
// 10 minutes, for 500 parameters and for a model of 26 (the start-up
// model's size): the memory it holds then, and its memory per row.
#include "bench/benchrounds.h"
#include "bench/linelimit.h"
#include "bench/threadcpu.h"
#include "engine/hwunit.h"
#include "engine/transferunitwatcher.h"
#include "gui/liveclock.h"
#include "gui/paramitemmodelh.h"
#include "gui/testmodel.h"
#include "platform/termiosport.h"
#include "platform/timezone.h"

#include <QApplication>
#include <QTableView>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <malloc.h>
#include <string>
#include <thread>
#include <vector>

namespace {

const int parameters = 500;
const int startupModelParameters = 26;
const int registersPerPoll = 62;
const int baud = 115200;
const int secondsPerRound = 3;
// Polls sent but not yet absorbed, at most: keeps the queue as short as a
// real line would.
const int pollsInFlight = 8;

// A register's two bytes, low first. (A braced pair of chars would pick
// QByteArray's size-and-fill constructor.)
QByteArray registerBytes(quint16 value)
{
    QByteArray bytes(2, '\0');
    bytes[0] = char(value & 0xff);
    bytes[1] = char(value >> 8);
    return bytes;
}

// Sends one poll's changed cells after another, as a Modbus watcher does.
class Feeder : public TransferUnitWatcher
{
public:
    std::atomic<long> absorbedPolls{0};
    QObject *counter = nullptr;

protected:
    void run() override
    {
        quint16 n = 0;
        QTime last;
        for (long poll = 0; !stopRequested(); ++poll) {
            while (poll - absorbedPolls > pollsInFlight && !stopRequested())
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            // Each poll its own stamp, as on a line (polls are 10 ms apart
            // there), so that each one makes a history row.
            QTime now = QTime::currentTime();
            if (last.isValid() && now <= last)
                now = last.addMSecs(1);
            last = now;
            for (int r = 0; r < registersPerPoll; ++r) {
                const int id = int((poll * registersPerPoll + r) % parameters);
                ++n;
                TransferUnit unit(registerBytes(n), id);
                unit.cellAddress = 0x30000 + id;
                emit TransferUnitChanged(unit, now);
            }
            // Queued behind the poll's units: runs once they are absorbed.
            QMetaObject::invokeMethod(
                counter, [this] { ++absorbedPolls; }, Qt::QueuedConnection);
        }
    }
};

class PaintCounter : public QObject
{
public:
    long paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        paints += e->type() == QEvent::Paint;
        return false;
    }
};

void fillUnit(HWUnit &unit, int count = parameters)
{
    for (int id = 0; id < count; ++id) {
        ParamDescriptor d;
        d.paramId = id;
        d.name = QStringLiteral("Параметр номер %1").arg(id);
        d.unit = QStringLiteral("В");
        d.scale = qint8(id % 3);
        d.maxValue = QByteArray::fromHex("1027");
        unit.values.append(ParamValue(&unit.descriptors.append(d)));
    }
}

struct Round
{
    double rate = 0, cpu = 0, paints = 0;
};

// One round: `seconds` of polls absorbed, from one second in. With models:
// into the test table, shown, and the history table, as a device window
// takes them; without: into a receiver that only counts them, the queued
// connections' own ceiling.
Round absorb(bool models, int seconds)
{
    HWUnit unit;
    fillUnit(unit);
    Feeder feeder;
    // The register column reads the cells of a watcher, as in a device window.
    ModbusWatcher cells;
    for (const ModbusTransferUnit &c : holdingCells(parameters, 1000))
        cells.appendCell(c);
    TestModel test(nullptr, &cells);
    test.setParameters(unit.valuePointers());
    test.setDescriptors(unit.descriptors);
    ParamItemModelH history(unit.valuePointers());
    QObject sink;
    long received = 0;
    if (models) {
        QObject::connect(&feeder, SIGNAL(TransferUnitChanged(TransferUnit, QTime)), &test,
                         SLOT(ParamUpadate(TransferUnit, QTime)), Qt::QueuedConnection);
        QObject::connect(&feeder, SIGNAL(TransferUnitChanged(TransferUnit, QTime)), &history,
                         SLOT(ParamUpadate(TransferUnit, QTime)), Qt::QueuedConnection);
    } else {
        QObject::connect(
            &feeder, &TransferUnitWatcher::TransferUnitChanged, &sink,
            [&received](const TransferUnit &, const QTime &) { ++received; },
            Qt::QueuedConnection);
    }
    QObject counter;
    feeder.counter = &counter;

    QTableView view;
    view.setModel(&test);
    view.resize(1200, 800);
    PaintCounter paints;
    view.viewport()->installEventFilter(&paints);
    if (models)
        view.show();

    long polls0 = 0, paints0 = 0;
    long long cpu0 = 0, wall0 = 0;
    // Measure from one second in, once the view has laid itself out.
    QTimer::singleShot(1000, [&] {
        polls0 = feeder.absorbedPolls, paints0 = paints.paints;
        cpu0 = threadCpuNs(), wall0 = monotonicNs();
    });
    QTimer::singleShot(1000 + seconds * 1000, qApp, &QCoreApplication::quit);
    feeder.start();
    qApp->exec();
    const long polls = feeder.absorbedPolls - polls0;
    const double wall = (monotonicNs() - wall0) / 1e9;
    const double cpu = (threadCpuNs() - cpu0) / 1e9;
    feeder.stopAndWait();

    return {polls * registersPerPoll / wall, 100.0 * cpu / wall, (paints.paints - paints0) / wall};
}

// The device window's tables and the bare queue, in turn, round after round.
bool reportAbsorb()
{
    std::vector<double> cpu, paints;
    const auto withModels = [&] {
        const Round r = absorb(true, secondsPerRound);
        cpu.push_back(r.cpu);
        paints.push_back(r.paints);
        return r.rate;
    };
    const auto bare = [] { return absorb(false, secondsPerRound).rate; };
    std::vector<std::vector<double>> rates;
    if (!Bench::interleave(Bench::defaultRounds, {withModels, bare}, &rates))
        return false;
    const std::vector<double> &rate = rates[0];
    const double limit = lineLimit(baud, parameters);
    const double wire = wireLimit(baud, parameters);
    Bench::print("livemodels_units_per_second", rate, "units/s", 0);
    Bench::print("livemodels_bare_queue_units_per_second", rates[1], "units/s", 0);
    Bench::print("livemodels_ratio_to_bare_queue", Bench::ratios(rate, rates[1]), "", 2);
    Bench::printValue("livemodels_line_limit_115200", limit, "units/s", 0);
    Bench::print("livemodels_ratio_to_line_limit",
                 Bench::ratios(rate, std::vector<double>(rate.size(), limit)), "", 2);
    Bench::printValue("livemodels_wire_limit_115200", wire, "units/s", 0);
    Bench::print("livemodels_ratio_to_wire_limit",
                 Bench::ratios(rate, std::vector<double>(rate.size(), wire)), "", 2);
    Bench::print("livemodels_gui_thread_cpu", cpu, "% of one core", 1);
    Bench::print("livemodels_view_paints_per_second", paints, "paints/s", 1);
    return true;
}

QDateTime simulatedNow;

QDateTime simulatedClock()
{
    return simulatedNow;
}

// Heap in use: the arena's blocks and those large enough to be mapped alone.
size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

double heapMiB(size_t before)
{
    return double(heapInUse() - before) / (1024.0 * 1024.0);
}

// The live history table of `count` parameters fed poll by poll as a
// watcher polls them over a 115200-baud line, every register changing in
// every poll, each poll one stamp; the clock is simulated, so that minutes of
// polling take seconds. Prints the heap the table holds after 1 and 10
// minutes, the rows it keeps then and its heap per kept row.
void reportGrowth(int count)
{
    LiveClock::setClock(simulatedClock);
    const QDateTime start(QDate(2024, 3, 5), QTime(8, 0));
    simulatedNow = start;
    HWUnit unit;
    fillUnit(unit, count);
    const ModbusWatcher::Requests requests =
        ModbusWatcher::groupRequests(holdingCells(count, 1));
    malloc_trim(0);
    const size_t before = heapInUse();
    {
        ParamItemModelH history(unit.valuePointers());
        const std::string name = "paramitemmodelh_" + std::to_string(count) + "_parameters_";
        double elapsed = 0;
        quint16 n = 0;
        for (int minutes : {1, 10}) {
            while (elapsed < minutes * 60.0) {
                for (const auto &request : requests) {
                    elapsed += transactionSeconds(request->count(), baud, 0.010);
                    simulatedNow = start.addMSecs(qint64(elapsed * 1000));
                    const QTime stamp = simulatedNow.time();
                    for (qint32 address : request.cellAddresses) {
                        ++n;
                        history.ParamUpadate(TransferUnit(registerBytes(n), quint16(address)),
                                             stamp);
                    }
                }
            }
            const std::string after = name + "after_" + std::to_string(minutes) + "_min";
            const double mib = heapMiB(before);
            Bench::printValue(after, mib, "MiB", 2);
            Bench::printValue(after + "_rows", history.rowCount(), "rows", 0);
            Bench::printValue(after + "_per_row", mib * 1024 * 1024 / history.rowCount(), "bytes",
                              0);
        }
        Bench::printValue(name + "row_limit", history.rowLimit(), "rows", 0);
    }
    LiveClock::setClock(nullptr);
}

const char usage[] = "usage: bench_livemodels\n"
                     "  feeds the live tables of a device window of 500 parameters at the pace a\n"
                     "  worker can, in rounds, beside what a 115200-baud line delivers; then the\n"
                     "  live history table alone for 1 and 10 minutes of simulated polling\n";

} // namespace

int main(int argc, char **argv)
{
    const Bench::Arguments arguments(argc, argv, usage);
    initLocalTimeZone();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qRegisterMetaType<TransferUnit>("TransferUnit");
    Bench::printValue("rounds", Bench::defaultRounds, "", 0);
    if (!reportAbsorb())
        return 1;
    reportGrowth(parameters);
    reportGrowth(startupModelParameters);
    return 0;
}
