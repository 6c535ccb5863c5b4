#ifndef MODBUSLINESTATE_H
#define MODBUSLINESTATE_H

#include <QIODevice>

#include <memory>
#include <mutex>

// What every Modbus framing device on one serial line shares: the lock that
// keeps transactions (drain, request, answer) from overlapping, the
// monotonic time of the end of the last answer, from which the 10 ms gap
// between frames is measured, and the silence a failed request still owes.
// One state per line, made on first use and dropped when the line object is
// destroyed. Its fields are guarded by the transaction lock.
class ModbusLineState
{
public:
    static std::shared_ptr<ModbusLineState> forLine(QIODevice *line);

    std::recursive_mutex transactionLock;
    // CLOCK_MONOTONIC nanoseconds; 0 lets the first frame go out at once.
    long long lastTransferNs = 0;
    // The silence a settle that was stopped still owes: the line must stay
    // quiet until owedUntilNs (monotonic; 0 when nothing is owed), and each
    // byte heard meanwhile starts owedQuietNs of silence anew. The next
    // transaction waits for the rest before its request goes out.
    long long owedUntilNs = 0;
    long long owedQuietNs = 0;
};

#endif
