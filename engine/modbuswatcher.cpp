/*
 * Runs the Modbus worker: run() opens a framing device on the line and pollLoop() alternates
 * queued writes, one-time updates and periodic reads until a stop or a lost line. Other threads
 * leave update ids in the pending fields and wake the worker, which does the reading in its own
 * thread. pollRequest() copies changed registers into the shared cells and then signals them.
 * Cells and pending work have a lock each; where both are needed, the pending lock is taken first,
 * so code holding the cells lock must not ask for the pending one.
 */
#include "engine/modbuswatcher.h"

#include "engine/genericmodbusdevice.h"
#include "engine/rawnumber.h"

#include <algorithm>

namespace {

// Longest sleep while no request is due; the loop then looks at its state again even when nothing
// woke it.
const int idleStepMs = 500;
// Requests due within this many ms are polled at once.
const int dueSlackMs = 2;

// The caller holds m_cellsLock. The remaining cells keep their order.
void eraseCellsOf(QList<ModbusTransferUnit> &cells, int paramId)
{
    cells.erase(std::remove_if(cells.begin(), cells.end(),
                               [&](const ModbusTransferUnit &c) { return c.paramId == paramId; }),
                cells.end());
}

} // namespace

ModbusWatcher::ModbusWatcher(QObject *parent, bool cyclic) : TransferUnitWatcher(parent, cyclic)
{
    // start() reports the start before the thread runs: from then on a write
    // is queued for the worker, also before run() has begun.
    connect(
        this, &Protocol::changed_state, this,
        [this](bool running) {
            // The direct connection runs this in whichever thread emits, hence the lock. A queued
            // call would leave the flag behind the real state until an event loop ran.
            std::lock_guard<std::mutex> lock(m_pendingLock);
            m_takesWrites = running;
        },
        Qt::DirectConnection);
}

ModbusWatcher::~ModbusWatcher()
{
    // Has to happen here: run() uses members of this class, which are already destroyed when the
    // base destructor begins.
    stopAndWait();
}

void ModbusWatcher::requestUpdate(const QList<int> &paramIds, int mode)
{
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        m_pendingIds += paramIds;
        // Ids of requests not yet served add up, but the last mode holds for all of them: {5}
        // grouped followed by {7} single reads both singly. A mode other than 0 is what marks an
        // update as pending.
        m_pendingMode = mode == GroupedUpdate ? GroupedUpdate : SingleUpdate;
    }
    wake();
}

QList<ModbusTransferUnit> ModbusWatcher::cellsOf(const QList<int> &paramIds) const
{
    // Returns copies in list order, so a caller can go on to a slow transaction without holding
    // the lock. An id given twice does not repeat its cells.
    QList<ModbusTransferUnit> out;
    std::lock_guard<std::mutex> lock(m_cellsLock);
    for (const ModbusTransferUnit &cell : m_cells)
        if (paramIds.contains(cell.paramId))
            out << cell;
    return out;
}

QList<TransferUnit> ModbusWatcher::cells(int paramId) const
{
    QList<TransferUnit> out;
    for (const ModbusTransferUnit &cell : cellsOf({paramId}))
        out << cell;
    return out;
}

void ModbusWatcher::setCells(int paramId, const QMap<QString, QVariant> &cells)
{
    std::lock_guard<std::mutex> lock(m_cellsLock);
    QList<ModbusTransferUnit> before;
    for (const ModbusTransferUnit &cell : m_cells)
        if (cell.paramId == paramId)
            before << cell;
    // The old cells were copied first because the loop below looks its keys up among them. The
    // parameter's cells end up at the end of the list, in key order.
    eraseCellsOf(m_cells, paramId);
    for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
        // A key the parameter had keeps its cell: the key cannot say every
        // offset (a byte offset beside another bit offset), and a key handed
        // back unchanged must not move where a write lands.
        const auto kept = std::find_if(before.cbegin(), before.cend(), [&](const TransferUnit &c) {
            return c.toString() == it.key();
        });
        ModbusTransferUnit cell;
        if (kept != before.cend()) {
            cell = *kept;
        } else {
            cell.paramId = paramId;
            cell.setFromKey(it.key());
        }
        // The period comes from the map for kept cells too; a kept cell carries over everything
        // else, its last data included.
        cell.updatingTimeMs = it.value().toInt();
        m_cells << cell;
    }
}

void ModbusWatcher::removeCells(int paramId)
{
    std::lock_guard<std::mutex> lock(m_cellsLock);
    eraseCellsOf(m_cells, paramId);
}

QString ModbusWatcher::description() const
{
    return protocolName() + QStringLiteral(" 0x") + QString::number(hardwareAddress(), 16);
}

void ModbusWatcher::appendCell(const ModbusTransferUnit &cell)
{
    std::lock_guard<std::mutex> lock(m_cellsLock);
    m_cells << cell;
}

QList<ModbusTransferUnit> ModbusWatcher::allCells() const
{
    std::lock_guard<std::mutex> lock(m_cellsLock);
    return m_cells;
}

bool ModbusWatcher::updatePending() const
{
    std::lock_guard<std::mutex> lock(m_pendingLock);
    return m_pendingMode != 0;
}

bool ModbusWatcher::workPending() const
{
    std::lock_guard<std::mutex> lock(m_pendingLock);
    // Counts writes as well as updates, so that either ends a sleep; updatePending() alone decides
    // whether serveUpdate() has something to do.
    return m_pendingMode != 0 || !m_writes.isEmpty();
}

void ModbusWatcher::pollRequest(const PolledRequest &request, GenericModbusDevice *device,
                                bool periodic)
{
    const QList<quint16> changed = request->poll(device);
    // Noted before the early return: a failed poll, or an answer without changes, still counts for
    // the failure run and the last answer.
    noteOutcome(*request.data, periodic);
    if (changed.isEmpty())
        return;
    const QTime when = request->lastPoll();
    QList<TransferUnit> units;
    {
        std::lock_guard<std::mutex> lock(m_cellsLock);
        for (quint16 address : changed) {
            const int value = request->registerValue(address);
            for (qint32 key : request.cellAddresses) {
                // The poll reports plain 16-bit registers, while cells are keyed with the type
                // byte above them. Register 0x0010 matches key 0x40010, and a cell at 0x30010
                // stays untouched because its key is not in this request. Several cells may share
                // a key, and each of them is updated and reported.
                if (quint16(key) != address)
                    continue;
                for (ModbusTransferUnit &cell : m_cells) {
                    if (cell.cellAddress != key)
                        continue;
                    cell.data = littleEndianBytes(quint64(value), 2);
                    units << TransferUnit(cell);
                }
            }
            qCDebug(lcModbus).noquote() << address << "- " << value;
        }
    }
    // Sent outside the lock: a receiver connected directly may ask for cells.
    for (const TransferUnit &unit : units)
        emit TransferUnitChanged(unit, when);
}

// Only the periodic polls count: the notice speaks of polling, and a
// one-time read fails also where nothing polls. A failure while stopping
// may be the stop's own doing.
void ModbusWatcher::noteOutcome(const ModbusData &request, bool periodic)
{
    if (request.lastPollSucceeded()) {
        // A one-time read also moves this time, but leaves the count of failures as it is.
        m_lastAnswer = QDateTime::currentDateTime();
        if (periodic && m_failuresInARow > 0) {
            m_failuresInARow = 0;
            emit pollFailures(0, QString(), m_lastAnswer);
        }
        return;
    }
    if (!periodic || stopRequested())
        return;
    ++m_failuresInARow;
    emit pollFailures(m_failuresInARow, request.lastError(), m_lastAnswer);
}

void ModbusWatcher::serveUpdate(GenericModbusDevice *device)
{
    QList<ModbusTransferUnit> cells;
    int mode;
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        mode = m_pendingMode;
        // Cleared before the polls, so a request arriving meanwhile sets it again and gets a round
        // of its own. It is cleared for an empty id list too, or pollLoop() would come back here
        // without end.
        m_pendingMode = 0;
        if (m_pendingIds.isEmpty())
            return;
        cells = cellsOf(m_pendingIds);
        m_pendingIds.clear();
    }
    const Requests requests = mode == GroupedUpdate ? groupRequests(cells) : singleRequests(cells);
    for (const auto &request : requests) {
        if (stopRequested() || device->lineGone())
            break;
        pollRequest(request, device, false);
        qCDebug(lcModbus) << "update in update_mb_cells2";
    }
}

const ModbusWatcher::PolledRequest *ModbusWatcher::dueFirst() const
{
    const PolledRequest *first = nullptr;
    // One clock reading serves all comparisons, so the requests are ranked against the same
    // moment. The result points into m_requests and is valid only until that list changes; it is
    // null when the list is empty.
    const int now = ModbusData::now().msecsSinceStartOfDay();
    for (const PolledRequest &request : m_requests)
        if (!first || request->isDueBefore(*first->data, now))
            first = &request;
    return first;
}

void ModbusWatcher::run()
{
    // A restarted worker counts afresh, and the null time says that the device has not answered in
    // this run.
    m_failuresInARow = 0;
    m_lastAnswer = QDateTime();
    QString lineReason;
    if (!line()) {
        qCWarning(lcModbus) << "Modbus watcher started without a line";
    } else {
        GenericModbusDevice device(line(), quint8(hardwareAddress() & 0xff));
        openOnLine(device);
        pollLoop(device);
        // The reason is copied out while the device still exists; it is gone before the queued
        // writes are failed.
        if (device.lineGone())
            lineReason = device.lineError();
    }
    QList<PendingWrite> unsent;
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        // Refusing new writes and taking the queued ones happen under one lock, so a concurrent
        // SetSettings() either gets its write into this list or is refused at once. No write stays
        // behind unreported.
        m_takesWrites = false;
        unsent.swap(m_writes);
    }
    failWrites(unsent, lineReason.isEmpty() ? QStringLiteral("Protocol stopped") : lineReason);
    if (!lineReason.isEmpty()) {
        qCWarning(lcModbus).noquote() << "polling stopped:" << lineReason;
        emit lineLost(lineReason);
    }
}

// Every framing device of the worker gives up a settle of the line when a
// stop is asked for.
void ModbusWatcher::openOnLine(GenericModbusDevice &device)
{
    device.setStopCheck([this] { return stopRequested(); });
    device.open(QIODevice::ReadWrite | QIODevice::Unbuffered);
}

void ModbusWatcher::pollLoop(GenericModbusDevice &device)
{
    // A line that went away takes no more requests.
    const auto goOn = [this, &device] { return !stopRequested() && !device.lineGone(); };
    // Held for the whole loop, since the pointer from dueFirst() is used across sleeps and polls.
    std::lock_guard<std::mutex> requestsLock(m_requestsLock);
    // Grouped once per run: cells added later join the periodic polls at the next start, while
    // one-time updates look the cells up anew.
    m_requests = groupRequests(allCells());
    // The first pass reads every request once, whatever its period, and sends waiting writes in
    // between so that they need not wait for the whole pass.
    if (isCyclic())
        for (const auto &request : m_requests) {
            if (!goOn())
                break;
            serveWrites();
            pollRequest(request, &device, true);
        }
    const auto somethingToDo = [this] { return workPending() || !isPaused(); };
    const auto pollingChanged = [this] { return workPending() || isPaused() || !isCyclic(); };
    while (goOn() && device.isOpen()) {
        serveWrites();
        if (!goOn())
            break;
        // A pause holds back only the periodic polls; writes were served above and a pending
        // update is served below.
        if (isPaused() && !updatePending()) {
            sleepUnless(idleStepMs, somethingToDo);
            continue;
        }
        if (updatePending()) {
            serveUpdate(&device);
            continue;
        }
        if (!isCyclic()) {
            sleepUnless(idleStepMs, [this] { return workPending() || isCyclic(); });
            continue;
        }
        // Without periodic requests the loop still serves updates and pause.
        const PolledRequest *next = dueFirst();
        if (!next) {
            sleepUnless(idleStepMs, pollingChanged);
            continue;
        }
        // An update or a pause ends the wait for the next due request.
        const int ms = next->data->msecsToNextPoll();
        // With 1 ms left the poll goes out at once. With 300 ms left the worker sleeps, and a
        // write arriving meanwhile sends it back to the top, where the write is served and the
        // next due request is chosen again.
        if (ms >= dueSlackMs && sleepUnless(ms, pollingChanged))
            continue;
        // A stop may have come during the wait, and no new transaction should begin after it.
        if (!stopRequested())
            pollRequest(*next, &device, true);
    }
    m_requests.clear();
}
