#ifndef LINELIMIT_H
#define LINELIMIT_H

#include "engine/modbuspdu.h"
#include "engine/modbuswatcher.h"

// One cell per holding register 0 .. registers - 1, the cell of register
// n for parameter n.
inline QList<ModbusTransferUnit> holdingCells(int registers, int periodMs)
{
    QList<ModbusTransferUnit> cells;
    for (int a = 0; a < registers; ++a) {
        ModbusTransferUnit c;
        c.cellAddress = 0x30000 + a;
        c.paramId = a;
        c.updatingTimeMs = periodMs;
        cells << c;
    }
    return cells;
}

// Registers per second that a line at `baud` carries when a watcher reads
// `registers` adjacent holding registers back to back: the wire time of each
// grouped request and its answer, and the 10 ms between frames.
inline double lineLimit(int baud, int registers)
{
    double cycleSeconds = 0;
    for (const auto &r : ModbusWatcher::groupRequests(holdingCells(registers, 1))) {
        // Request frame of 8 bytes; answer frame: address, PDU, CRC.
        const int bytes = 8 + 1 + ModbusPdu::expectedAnswerLength(3, r->count()) + 2;
        cycleSeconds += bytes * 10.0 / baud + 0.010;
    }
    return registers / cycleSeconds;
}

#endif
