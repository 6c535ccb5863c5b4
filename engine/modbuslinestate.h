#ifndef MODBUSLINESTATE_H
#define MODBUSLINESTATE_H

#include <QIODevice>

#include <memory>
#include <mutex>

// What every Modbus framing device on one serial line shares: the lock that
// keeps transactions (drain, request, answer) from overlapping, and the
// monotonic time of the end of the last answer, from which the 10 ms gap
// between frames is measured. One state per line, made on first use and
// dropped when the line object is destroyed.
class ModbusLineState
{
public:
    static std::shared_ptr<ModbusLineState> forLine(QIODevice *line);

    std::recursive_mutex transactionLock;
    // CLOCK_MONOTONIC nanoseconds; 0 lets the first frame go out at once.
    long long lastTransferNs = 0;
};

#endif
