#ifndef MODBUSCELL_H
#define MODBUSCELL_H

#include "engine/modbustransferunit.h"

// A cell as a device model file gives it to a watcher: the register or coil
// at `address` (0xTTRRRR) for parameter paramId, polled every periodMs,
// placed at byte paramOffset of the parameter.
inline ModbusTransferUnit modbusCell(int address, int paramId,
                                     int periodMs = ModbusTransferUnit::StandardUpdatingTimeMs,
                                     int paramOffset = 0)
{
    ModbusTransferUnit c;
    c.cellAddress = address;
    c.paramId = paramId;
    c.updatingTimeMs = periodMs;
    c.paramOffset = quint8(paramOffset);
    return c;
}

#endif
