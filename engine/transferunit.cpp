/*
 * Names a cell by a text key and merges its bytes into a parameter value. keyText and keyParts are
 * inverse to each other, and setFromKey applies the parsed parts to a unit.
 */
#include "engine/transferunit.h"

TransferUnit::TransferUnit(const QByteArray &d, int id) : data(d), paramId(id) {}

QString TransferUnit::toString() const
{
    return keyText(quint32(cellAddress), offsetBit & (8 * data.size() - 1), paramOffset);
}

QString TransferUnit::keyText(quint32 cellAddress, int bitOffset, int paramOffset)
{
    QString key = QString::number(cellAddress, 16);
    if (bitOffset != 0)
        key += QLatin1Char(':') + QString::number(bitOffset);
    if (paramOffset != 0)
        key += QLatin1Char('|') + QString::number(paramOffset);
    return key;
}

namespace {

// The number between the first separator and the next one (or the end); the
// text keeps what stands before the first. 0 without a separator.
int takeOffset(QString &key, QChar separator)
{
    const int at = key.indexOf(separator);
    if (at < 0)
        return 0;
    const int offset = key.mid(at + 1).section(separator, 0, 0).toInt();
    key.truncate(at);
    return offset;
}

} // namespace

// "|" first, then ":", as keyText puts them.
TransferUnit::KeyParts TransferUnit::keyParts(const QString &key)
{
    // Cutting at ":" first would take "4|2" out of "30010:4|2", which is no number and would give
    // 0 for both offsets.
    QString rest = key;
    KeyParts parts;
    parts.paramOffset = takeOffset(rest, QLatin1Char('|'));
    parts.bitOffset = takeOffset(rest, QLatin1Char(':'));
    parts.cellAddress = rest.toUInt(nullptr, 16);
    return parts;
}

void TransferUnit::setFromKey(const QString &key)
{
    const KeyParts parts = keyParts(key);
    paramOffset = quint8(parts.paramOffset);
    offsetBit = quint8(parts.bitOffset);
    // Bit offset 8 gives byte offset 1; an offset inside a byte, such as 4, gives 0.
    transferUnitOffset = offsetBit % 8 == 0 ? offsetBit / 8 : 0;
    cellAddress = qint32(parts.cellAddress);
}

int TransferUnit::writeFunctionCode() const
{
    // Indexed by read function less one: coils (1) are written with 5, discrete inputs (2) not at
    // all, holding registers (3) with 6.
    static const quint8 byReadCode[] = {5, 0, 6};
    const int code = requestFunctionCode();
    return code >= 1 && code <= 3 ? byReadCode[code - 1] : 0;
}

bool TransferUnit::copyInto(QByteArray &value) const
{
    // The cell's bytes without their low offsetBit bits.
    const int skip = offsetBit / 8;
    const int shift = offsetBit % 8;
    const int bits = 8 * data.size() - offsetBit;
    // An offset at or past the end of the data leaves nothing to merge; this also covers empty
    // data.
    if (bits <= 0)
        return false;
    const int pieceSize = (bits + 7) / 8;
    if (paramOffset >= value.size())
        return false;
    // What would run past the end of the value is dropped, so the value never grows.
    const int n = qMin(pieceSize, value.size() - paramOffset);
    const QByteArray before = value;
    // Each result byte joins the upper bits of one cell byte with the lower bits of the next. Data
    // f0 0a at bit offset 4 gives 0x0f | 0xa0 = 0xaf, then 0x00, as zeros follow the last byte.
    for (int i = 0; i < n; ++i) {
        const int lo = quint8(data[skip + i]);
        const int hi = skip + i + 1 < data.size() ? quint8(data[skip + i + 1]) : 0;
        value[paramOffset + i] = char(shift ? ((lo >> shift) | (hi << (8 - shift))) & 0xff : lo);
    }
    return value != before;
}
