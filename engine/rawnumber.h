#ifndef RAWNUMBER_H
#define RAWNUMBER_H

#include <QByteArray>

// Raw numbers of parameters and cells. Values, limits, pair keys and cell
// data are little-endian byte arrays (first byte least significant) of any
// length, of which the first 8 bytes carry the number; they are built and
// read through these functions. Plain functions, any thread.

// The first bytes, at most 8, of a little-endian value as an unsigned number.
quint64 littleEndianPrefix(const char *bytes, int length);
// `length` bytes of value, least significant first; bytes beyond the eighth
// are `beyond` (0, or 0xff to carry a negative number's sign).
QByteArray littleEndianBytes(quint64 value, int length, char beyond = '\0');
// A floating-point number as whole raw units, rounded to the nearest one:
// truncation would turn 0.29 at scale 2 (28.999...) into 28. False for what
// is not finite or does not fit 64 bits.
bool roundToRaw(double number, qint64 *raw);

#endif
