#include "engine/modbuswatcher.h"

// The read requests of the polled cells: grouped for the periodic polls and
// the grouped one-time updates, one per cell for the single updates.

#include <algorithm>

namespace {

// A group spans at most 63 registers: a cell joins while the previous one
// lies at most 60 above the group's first.
const int maxGroupSpan = 60;
const int maxGroupStep = 2;

QList<ModbusTransferUnit> polledByAddress(const QList<ModbusTransferUnit> &cells)
{
    QList<ModbusTransferUnit> polled;
    for (const ModbusTransferUnit &cell : cells)
        if (cell.isPolled())
            polled << cell;
    std::stable_sort(polled.begin(), polled.end(),
                     [](const ModbusTransferUnit &a, const ModbusTransferUnit &b) {
                         return a.cellAddress < b.cellAddress;
                     });
    return polled;
}

// One read request over the polled cells [first, last] (sorted by address).
ModbusWatcher::PolledRequest readRequest(const QList<ModbusTransferUnit> &polled, int first,
                                         int last, int period)
{
    ModbusWatcher::PolledRequest request;
    request.data = std::make_unique<ModbusData>(
        nullptr, quint8(polled[first].requestFunctionCode()), polled[first].registerAddress(),
        quint16(polled[last].cellAddress - polled[first].cellAddress + 1),
        int(ModbusData::ReadMode), period);
    for (int i = first; i <= last; ++i)
        if (request.cellAddresses.isEmpty() ||
            request.cellAddresses.last() != polled[i].cellAddress)
            request.cellAddresses << polled[i].cellAddress;
    return request;
}

} // namespace

ModbusWatcher::Requests ModbusWatcher::groupRequests(const QList<ModbusTransferUnit> &cells)
{
    Requests requests;
    const QList<ModbusTransferUnit> polled = polledByAddress(cells);
    int first = 0;
    int period = onDemandPeriodMs;
    for (int i = 0; i < polled.size(); ++i) {
        if (i > first) {
            const int previous = polled[i - 1].cellAddress;
            // The last register of one type and the first of the next lie
            // side by side as addresses, but one request cannot read both.
            if (polled[i].cellAddress - previous > maxGroupStep ||
                previous - polled[first].cellAddress > maxGroupSpan ||
                polled[i].typeByte() != polled[first].typeByte()) {
                requests.push_back(readRequest(
                    polled, first, i - 1,
                    period == onDemandPeriodMs ? polled[i - 1].updatingTimeMs : period));
                first = i;
                period = onDemandPeriodMs;
            }
        }
        if (polled[i].updatingTimeMs > 0)
            period = qMin(period, polled[i].updatingTimeMs);
    }
    if (!polled.isEmpty())
        requests.push_back(
            readRequest(polled, first, polled.size() - 1,
                        period == onDemandPeriodMs ? polled.last().updatingTimeMs : period));
    return requests;
}

ModbusWatcher::Requests ModbusWatcher::singleRequests(const QList<ModbusTransferUnit> &cells)
{
    Requests requests;
    const QList<ModbusTransferUnit> polled = polledByAddress(cells);
    for (int i = 0; i < polled.size(); ++i)
        requests.push_back(readRequest(polled, i, i, onDemandPeriodMs));
    return requests;
}
