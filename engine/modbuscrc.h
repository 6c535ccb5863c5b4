#ifndef MODBUSCRC_H
#define MODBUSCRC_H

#include <QtGlobal>

// The Modbus CRC-16 (reflected polynomial 0xA001, initial 0xFFFF, no final
// inversion), sent low byte first. Over a whole frame including its CRC the
// result is 0.
quint16 modbusCrc16(const char *bytes, int length);

#endif
