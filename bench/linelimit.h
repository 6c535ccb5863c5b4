#ifndef LINELIMIT_H
#define LINELIMIT_H

#include "engine/modbuspdu.h"
#include "engine/modbuswatcher.h"
#include "tests/engine/modbuscell.h"

// One cell per holding register 0 .. registers - 1, the cell of register
// n for parameter n.
inline QList<ModbusTransferUnit> holdingCells(int registers, int periodMs)
{
    QList<ModbusTransferUnit> cells;
    for (int a = 0; a < registers; ++a)
        cells << modbusCell(0x30000 + a, a, periodMs);
    return cells;
}

// Seconds one read of `count` holding registers holds a line at `baud`: the
// request frame of 8 bytes, the answer frame (address, PDU, CRC), and
// `silence` between them and before the next request.
inline double transactionSeconds(int count, int baud, double silence)
{
    const int bytes = 8 + 1 + ModbusPdu::expectedAnswerLength(3, count) + 2;
    return bytes * 10.0 / baud + silence;
}

// The design limit: registers per second that a line at `baud` carries when
// a watcher reads `registers` adjacent holding registers back to back: the
// wire time of each request of its groups (63 registers at most) and its
// answer, and the 10 ms the engine keeps between frames.
inline double lineLimit(int baud, int registers)
{
    double cycleSeconds = 0;
    for (const auto &r : ModbusWatcher::groupRequests(holdingCells(registers, 1)))
        cycleSeconds += transactionSeconds(r->count(), baud, 0.010);
    return registers / cycleSeconds;
}

// The wire limit: the same registers read in requests of the most a read
// may carry (125 registers), with only the 3.5 characters of silence that
// end a frame before each request and each answer.
inline double wireLimit(int baud, int registers)
{
    const double silence = 2 * 3.5 * 10.0 / baud;
    double cycleSeconds = 0;
    for (int left = registers; left > 0; left -= 125)
        cycleSeconds += transactionSeconds(left < 125 ? left : 125, baud, silence);
    return registers / cycleSeconds;
}

#endif
