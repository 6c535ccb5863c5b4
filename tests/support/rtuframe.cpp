/*
 * Computes, appends and checks the CRC that ends a Modbus RTU frame.
 */
#include "tests/support/rtuframe.h"

quint16 RtuFrame::crc16(const char *bytes, int length)
{
    quint16 crc = 0xffff;
    for (int i = 0; i < length; ++i) {
        crc ^= quint8(bytes[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xa001) : quint16(crc >> 1);
    }
    return crc;
}

QByteArray RtuFrame::withCrc(const QByteArray &frame)
{
    const quint16 crc = crc16(frame.constData(), frame.size());
    QByteArray out = frame;
    out.append(char(crc & 0xff));
    out.append(char(crc >> 8));
    return out;
}

bool RtuFrame::hasValidCrc(const QByteArray &frame)
{
    // Two bytes alone pass only as FF FF, the CRC of no bytes; the size check keeps left() from
    // getting a negative length.
    return frame.size() >= 2 && withCrc(frame.left(frame.size() - 2)) == frame;
}
