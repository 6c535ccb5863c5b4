/*
 * Computes a CRC-32 byte by byte from a table built at compile time, where each entry is its index
 * after eight shift steps.
 */
#include "scriptrunner/crc32.h"

#include <array>

namespace {

constexpr std::array<quint32, 256> makeTable()
{
    std::array<quint32, 256> table{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<quint32, 256> crcTable = makeTable();

} // namespace

quint32 crc32Ieee(const char *data, qint64 size)
{
    quint32 crc = 0xFFFFFFFFu;
    for (qint64 i = 0; i < size; ++i)
        crc = crcTable[(crc ^ quint8(data[i])) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

quint32 crc32Ieee(const QByteArray &image, qint64 from, qint64 size)
{
    // The size is compared with what remains after from, because from + size could overflow. An
    // empty range within the image gives 0.
    if (from < 0 || size < 0 || from > image.size() || size > image.size() - from)
        return 0xFFFFFFFFu;
    return crc32Ieee(image.constData() + from, size);
}
