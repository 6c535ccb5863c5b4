#include "engine/modbuscrc.h"

#include <array>

namespace {

// The usual pair of 256-entry tables: the byte that goes into the register's
// low half and the one that becomes its high half, built at compile time.
struct CrcTables
{
    std::array<quint8, 256> low{};
    std::array<quint8, 256> high{};
};

constexpr CrcTables makeTables()
{
    CrcTables t;
    for (int i = 0; i < 256; ++i) {
        unsigned crc = unsigned(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001u : crc >> 1;
        t.low[i] = quint8(crc & 0xff);
        t.high[i] = quint8(crc >> 8);
    }
    return t;
}

constexpr CrcTables tables = makeTables();

} // namespace

quint16 modbusCrc16(const char *bytes, int length)
{
    quint8 low = 0xff;
    quint8 high = 0xff;
    for (int i = 0; i < length; ++i) {
        const quint8 index = low ^ quint8(bytes[i]);
        low = high ^ tables.low[index];
        high = tables.high[index];
    }
    return quint16(high << 8 | low);
}
