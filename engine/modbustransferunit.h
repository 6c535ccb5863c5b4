#ifndef MODBUSTRANSFERUNIT_H
#define MODBUSTRANSFERUNIT_H

#include "engine/transferunit.h"

// A transfer unit for one Modbus register or coil: data always holds the
// 16-bit register value, low byte first (a coil's state in the low byte).
class ModbusTransferUnit : public TransferUnit
{
public:
    ModbusTransferUnit();

    // The 4 data bytes of a single-write request for writeCode 5 or 6:
    // register address, then value, each low byte first.
    QByteArray writeRequestData(const QByteArray &value, int writeCode) const;
};

#endif
