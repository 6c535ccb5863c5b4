#ifndef MODBUSWATCHER_H
#define MODBUSWATCHER_H

#include "engine/modbusdata.h"
#include "engine/modbustransferunit.h"
#include "engine/transferunitwatcher.h"

#include <QDateTime>

#include <memory>
#include <vector>

class GenericModbusDevice;

// The Modbus RTU protocol: keeps the device's cells, groups them into read
// requests, polls them in the worker thread and reports every cell whose
// register changed; serves one-time updates of the parameter models and
// writes edited values back with single writes.
//
// The writes are queued: SetSettings (GUI thread) only hands the value to
// the worker, which sends it between two polls, so that a silent device
// never holds the GUI thread for an answer time-out. A write that the
// device did not confirm, or that could not be sent because the worker was
// not running or stopped first, is reported with SetSettingsFailed (from
// the worker, or at once from the caller's thread).
//
// Every failed periodic poll is reported with pollFailures, and the first
// good one after failures too (one-time reads count for neither); when the
// line goes away the worker stops polling, fails the writes still queued
// with the line's reason and reports lineLost.
//
// Three locks: the cells (GUI thread and worker), the pending work (update
// and writes), and the worker's periodic requests. Transactions on the line
// are kept apart by the line's own lock (GenericModbusDevice); none of these
// locks is held while waiting for it.
class ModbusWatcher : public TransferUnitWatcher
{
    Q_OBJECT
public:
    // A read request with the full addresses (type byte included) of the cells
    // it reads: a type byte may carry bits beside the function code, so the
    // cells to report cannot be found from the function code again.
    struct PolledRequest
    {
        std::unique_ptr<ModbusData> data;
        QList<qint32> cellAddresses;
        ModbusData *operator->() const { return data.get(); }
    };
    using Requests = std::vector<PolledRequest>;
    enum { GroupedUpdate = 1, SingleUpdate = 2 };
    // The period of requests that are read on demand only.
    static const int onDemandPeriodMs = 0x3fffffff;

    explicit ModbusWatcher(QObject *parent = nullptr, bool cyclic = true);
    ~ModbusWatcher() override;

    void requestUpdate(const QList<int> &paramIds, int mode) override;
    QList<TransferUnit> cells(int paramId) const override;
    void setCells(int paramId, const QMap<QString, QVariant> &cells) override;
    void removeCells(int paramId) override;
    virtual QString description() const;

    // A "cell" becomes one more cell; the rest goes to Protocol.
    bool readElement(QXmlStreamReader &reader) override;
    // The name and address, then every cell in list order.
    void writeXml(QXmlStreamWriter &writer) const override;

    // The device model reader's way in, and the writer's way out.
    void appendCell(const ModbusTransferUnit &cell);
    QList<ModbusTransferUnit> allCells() const;

    // Adjacent polled cells (steps of at most 2, at most 63 registers) share
    // one read request.
    static Requests groupRequests(const QList<ModbusTransferUnit> &cells);
    // One read request per polled cell, in address order.
    static Requests singleRequests(const QList<ModbusTransferUnit> &cells);

public slots:
    // Queues the value for the worker: one single write per writable cell.
    // A value that fills only part of a register is merged into the
    // register as read just before the write; when that read fails, the
    // write is not sent and fails with the reason.
    void SetSettings(int paramId, QByteArray value);

signals:
    // A single write that the device did not confirm, or that was not sent;
    // the written cells are read again, so the tables show the device's value.
    void SetSettingsFailed(int paramId, QString reason);
    // From the worker: after each failed periodic poll, with the number of
    // periodic polls that failed in a row, the reason of this one and when
    // the device last answered (null before its first answer); once with 0
    // and an empty reason when a periodic poll is answered again.
    void pollFailures(int inARow, QString reason, QDateTime lastAnswer);

protected:
    void run() override;

private:
    struct PendingWrite
    {
        int paramId = 0;
        QByteArray value;
    };

    void pollLoop(GenericModbusDevice &device);
    bool updatePending() const;
    bool workPending() const;
    void serveWrites();
    QString writeValue(int paramId, const QByteArray &value);
    QString readRegister(GenericModbusDevice &device, ModbusTransferUnit &cell);
    void failWrites(const QList<PendingWrite> &writes, const QString &reason);
    void serveUpdate(GenericModbusDevice *device);
    void pollRequest(const PolledRequest &request, GenericModbusDevice *device, bool periodic);
    void noteOutcome(const ModbusData &request, bool periodic);
    void openOnLine(GenericModbusDevice &device);
    const PolledRequest *dueFirst() const;
    QList<ModbusTransferUnit> cellsOf(const QList<int> &paramIds) const;

    int m_pendingMode = 0;
    std::mutex m_requestsLock;
    Requests m_requests;
    mutable std::mutex m_pendingLock;
    QList<int> m_pendingIds;
    // Writes are taken from the start of the thread until its run ends.
    bool m_takesWrites = false;
    QList<PendingWrite> m_writes;
    mutable std::mutex m_cellsLock;
    QList<ModbusTransferUnit> m_cells;
    // The worker's own: how the device has been answering its polls.
    int m_failuresInARow = 0;
    QDateTime m_lastAnswer;
};

#endif
