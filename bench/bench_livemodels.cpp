// The live tables of a device window fed as the device glue feeds them: a
// worker thread sends the changed cells of 500 parameters poll by poll (62
// registers a poll, every one changed), through queued connections to the
// test table, shown in an offscreen table view, and to the live history
// table. Prints the units per second the GUI thread absorbs next to what a
// 115200-baud line can deliver (every register read changing), and the
// history table's memory per row.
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
#include <thread>

namespace {

const int parameters = 500;
const int registersPerPoll = 62;
// Polls sent but not yet absorbed, at most: keeps the queue as short as a
// real line would.
const int pollsInFlight = 8;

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
                TransferUnit unit(QByteArray{char(n & 0xff), char(n >> 8)}, id);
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

void fillUnit(HWUnit &unit)
{
    for (int id = 0; id < parameters; ++id) {
        ParamDescriptor d;
        d.paramId = id;
        d.name = QStringLiteral("Параметр номер %1").arg(id);
        d.unit = QStringLiteral("В");
        d.scale = qint8(id % 3);
        d.maxValue = QByteArray::fromHex("1027");
        unit.values.append(ParamValue(&unit.descriptors.append(d)));
    }
}

void absorb(int seconds)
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
    QObject::connect(&feeder, SIGNAL(TransferUnitChanged(TransferUnit, QTime)), &test,
                     SLOT(ParamUpadate(TransferUnit, QTime)), Qt::QueuedConnection);
    QObject::connect(&feeder, SIGNAL(TransferUnitChanged(TransferUnit, QTime)), &history,
                     SLOT(ParamUpadate(TransferUnit, QTime)), Qt::QueuedConnection);
    QObject counter;
    feeder.counter = &counter;

    QTableView view;
    view.setModel(&test);
    view.resize(1200, 800);
    PaintCounter paints;
    view.viewport()->installEventFilter(&paints);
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

    const double rate = polls * registersPerPoll / wall;
    const double limit = lineLimit(115200, parameters);
    std::printf("livemodels_units_per_second: %.0f units/s\n", rate);
    std::printf("livemodels_line_limit_115200: %.0f units/s\n", limit);
    std::printf("livemodels_ratio_to_line_limit: %.2f\n", rate / limit);
    const double wire = wireLimit(115200, parameters);
    std::printf("livemodels_wire_limit_115200: %.0f units/s\n", wire);
    std::printf("livemodels_ratio_to_wire_limit: %.2f\n", rate / wire);
    std::printf("livemodels_gui_thread_cpu: %.1f %% of one core\n", 100.0 * cpu / wall);
    std::printf("livemodels_view_paints_per_second: %.1f paints/s\n",
                (paints.paints - paints0) / wall);
    std::printf("livemodels_history_rows: %d rows\n", history.rowCount());
}

QDateTime noon()
{
    return QDateTime(QDate(2024, 3, 5), QTime(12, 0));
}

// Bytes the history table takes per row, with `changed` of the 500
// parameters changing between rows; the room its vectors keep for growing
// counts too.
void bytesPerRow(int changed)
{
    LiveClock::setClock(noon);
    HWUnit unit;
    fillUnit(unit);
    const int rows = 10000;
    {
        malloc_trim(0);
        const size_t before = mallinfo2().uordblks;
        ParamItemModelH history(unit.valuePointers());
        quint16 n = 0;
        for (int r = 0; r < rows; ++r) {
            const QTime t = QTime(11, 0).addMSecs(r + 1);
            for (int i = 0; i < changed; ++i, ++n)
                history.ParamUpadate(
                    TransferUnit(QByteArray{char(n & 0xff), char(n >> 8)}, n % parameters), t);
        }
        const size_t after = mallinfo2().uordblks;
        std::printf("paramitemmodelh_bytes_per_history_row_%d_of_%d_changed: %.0f bytes\n", changed,
                    parameters, double(after - before) / history.rowCount());
    }
    LiveClock::setClock(nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    initLocalTimeZone();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qRegisterMetaType<TransferUnit>("TransferUnit");
    absorb(5);
    bytesPerRow(1);
    bytesPerRow(parameters);
    return 0;
}
