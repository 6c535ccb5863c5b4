/*
 * Converts between numbers and little-endian bytes, and rounds floating-point numbers into the
 * 64-bit range.
 */
#include "engine/rawnumber.h"

#include <cmath>

quint64 littleEndianPrefix(const char *bytes, int length)
{
    quint64 v = 0;
    for (int i = qMin(length, 8) - 1; i >= 0; --i)
        v = (v << 8) | quint8(bytes[i]);
    return v;
}

QByteArray littleEndianBytes(quint64 value, int length, char beyond)
{
    QByteArray bytes(qMax(length, 0), '\0');
    // Shifting a 64-bit number by 64 or more is undefined, hence the fixed filler from the ninth
    // byte on.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = i < 8 ? char((value >> (8 * i)) & 0xff) : beyond;
    return bytes;
}

bool roundToRaw(double number, qint64 *raw)
{
    // The bound lies just below 2^63, so llround cannot overflow.
    if (!std::isfinite(number) || std::fabs(number) >= 9.2e18)
        return false;
    *raw = std::llround(number);
    return true;
}
