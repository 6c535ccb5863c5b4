#include "engine/modbuswatcher.h"

#include "engine/genericmodbusdevice.h"
#include "engine/rawnumber.h"

// The single writes of edited values: queued by the GUI thread, sent by the
// worker between its polls.

void ModbusWatcher::SetSettings(int paramId, QByteArray value)
{
    QString refusal;
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        if (!line())
            refusal = QStringLiteral("No line");
        else if (!m_takesWrites)
            refusal = QStringLiteral("Protocol not running");
        else
            m_writes << PendingWrite{paramId, value};
    }
    if (refusal.isEmpty()) {
        wake();
        return;
    }
    qCWarning(lcModbus).noquote() << "writing parameter" << paramId << "refused:" << refusal;
    emit SetSettingsFailed(paramId, refusal);
}

void ModbusWatcher::serveWrites()
{
    while (!stopRequested()) {
        PendingWrite write;
        {
            std::lock_guard<std::mutex> lock(m_pendingLock);
            if (m_writes.isEmpty())
                return;
            write = m_writes.takeFirst();
        }
        const QString failure = writeValue(write.paramId, write.value);
        if (failure.isEmpty())
            continue;
        qCWarning(lcModbus).noquote() << "writing parameter" << write.paramId
                                      << "failed:" << failure;
        emit SetSettingsFailed(write.paramId, failure);
        requestUpdate({write.paramId}, SingleUpdate);
    }
}

// One single write per writable cell of the parameter, each on a framing
// device of its own with the address the protocol has now; the first
// failure's reason, empty when every write was confirmed.
QString ModbusWatcher::writeValue(int paramId, const QByteArray &value)
{
    QString failure;
    for (ModbusTransferUnit cell : cellsOf({paramId})) {
        const int code = cell.writeFunctionCode();
        if (code != 5 && code != 6)
            continue;
        GenericModbusDevice device(line(), quint8(hardwareAddress() & 0xff));
        openOnLine(device);
        // A value that fills part of a register is merged into what the
        // device holds now, read under the same hold of the line as the
        // write: the bytes of the last poll may be stale or missing (a
        // device opened without polling), and writing them would change
        // the register's other setting.
        std::lock_guard<std::recursive_mutex> lineLock(device.lineLock());
        QString reason =
            code == 6 && !cell.fillsRegister(value.size()) ? readRegister(device, cell) : QString();
        if (reason.isEmpty()) {
            const QByteArray data = cell.writeRequestData(value, code);
            qCDebug(lcModbus).noquote() << "writing" << ('"' + data.toHex() + '"') << "//";
            ModbusData write(nullptr, quint8(code), cell.registerAddress(), data,
                             ModbusData::WriteMode, -1);
            write.poll(&device);
            if (!write.lastPollSucceeded())
                reason = write.lastError();
        }
        if (failure.isEmpty())
            failure = reason;
        device.close();
    }
    return failure;
}

// The cell's register as the device holds it, into the cell's data; the
// reason when it cannot be read.
QString ModbusWatcher::readRegister(GenericModbusDevice &device, ModbusTransferUnit &cell)
{
    ModbusData read(nullptr, quint8(cell.requestFunctionCode()), cell.registerAddress(), 1,
                    ModbusData::ReadMode, onDemandPeriodMs);
    read.poll(&device);
    if (!read.lastPollSucceeded())
        return QStringLiteral("Register not read before the write: ") + read.lastError();
    cell.data = littleEndianBytes(quint64(read.registerValue(cell.registerAddress())), 2);
    return QString();
}

void ModbusWatcher::failWrites(const QList<PendingWrite> &writes, const QString &reason)
{
    for (const PendingWrite &write : writes) {
        qCWarning(lcModbus).noquote() << "writing parameter" << write.paramId
                                      << "not sent:" << reason;
        emit SetSettingsFailed(write.paramId, reason);
    }
}
