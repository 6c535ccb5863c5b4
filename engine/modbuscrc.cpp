#include "engine/modbuscrc.h"

#include <array>

namespace {

// The usual pair of 256-entry tables: the byte that goes into the register's
// low half and the one that becomes its high half, built at compile time.
struct CrcTables
{
    std::array<uint8_t, 256> low{};
    std::array<uint8_t, 256> high{};
};

constexpr CrcTables makeTables()
{
    CrcTables t;
    for (int i = 0; i < 256; ++i) {
        unsigned crc = unsigned(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001u : crc >> 1;
        t.low[i] = uint8_t(crc & 0xff);
        t.high[i] = uint8_t(crc >> 8);
    }
    return t;
}

constexpr CrcTables tables = makeTables();

} // namespace

uint16_t modbusCrc16(const void *bytes, size_t length)
{
    const auto *p = static_cast<const uint8_t *>(bytes);
    uint8_t low = 0xff;
    uint8_t high = 0xff;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t index = low ^ p[i];
        low = high ^ tables.low[index];
        high = tables.high[index];
    }
    return uint16_t(high << 8 | low);
}

size_t putModbusCrc(void *frame, size_t length)
{
    auto *p = static_cast<uint8_t *>(frame);
    const uint16_t crc = modbusCrc16(p, length);
    p[length] = uint8_t(crc & 0xff);
    p[length + 1] = uint8_t(crc >> 8);
    return length + 2;
}

bool hasValidModbusCrc(const void *frame, size_t length)
{
    return length >= 2 && modbusCrc16(frame, length) == 0;
}
