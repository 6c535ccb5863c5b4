#ifndef RTUFRAME_H
#define RTUFRAME_H

#include <QByteArray>

// Modbus RTU framing for the simulated peers and the benchmarks: the CRC-16
// (reflected polynomial 0xA001, initial 0xFFFF) bit by bit, written apart
// from the program's table-driven one, so that a fault in either shows as
// frames the other refuses.
namespace RtuFrame {

quint16 crc16(const char *bytes, int length);
// The frame with its CRC behind it, low byte first.
QByteArray withCrc(const QByteArray &frame);
// Whether the frame's last two bytes are the CRC of the bytes before them.
bool hasValidCrc(const QByteArray &frame);

} // namespace RtuFrame

#endif
