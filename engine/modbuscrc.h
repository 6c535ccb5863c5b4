#ifndef MODBUSCRC_H
#define MODBUSCRC_H

#include <cstddef>
#include <cstdint>

// The framing of Modbus RTU: a frame is the slave address, the PDU and the
// CRC-16 (reflected polynomial 0xA001, initial 0xFFFF, no final inversion),
// sent low byte first. Plain C++, so that the history download, which runs
// without Qt, frames its requests with the same code as the engine.

uint16_t modbusCrc16(const void *bytes, size_t length);

// Puts the CRC of the first `length` bytes of `frame` behind them (the frame
// must have room for two more bytes); the frame's length with its CRC.
size_t putModbusCrc(void *frame, size_t length);

// Whether the frame's last two bytes are the CRC of the bytes before them:
// over such a frame, its CRC included, the CRC comes out 0.
bool hasValidModbusCrc(const void *frame, size_t length);

#endif
