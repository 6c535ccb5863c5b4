#ifndef SORVATRECORD_H
#define SORVATRECORD_H

#include <QtGlobal>

#include <array>

// One record of the other control station's daily archive file, 56 bytes:
// the moment in bytes 0-5 (day, month, two-digit year, hour, minute, second,
// each a plain number), seven 16-bit input words high byte first in bytes
// 32-45 (words 16 to 22 counted in 16-bit units), zeros elsewhere. An export
// zeroes its record once, and every field keeps its last value, so a moment
// that brings some inputs repeats the others as the earlier moments left them.
struct SorvatRecord
{
    static constexpr int size = 56;

    std::array<quint8, size> bytes{};

    // The record's word that carries a parameter of the frame table (by its
    // position there); -1 for a parameter the station has no input for.
    static int channelWord(int parameter);
    void setWord(int word, quint16 value);
    const char *data() const { return reinterpret_cast<const char *>(bytes.data()); }
};

#endif
