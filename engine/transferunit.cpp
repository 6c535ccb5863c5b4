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

void TransferUnit::setFromKey(const QString &key)
{
    QString rest = key;
    const int bar = rest.indexOf(QLatin1Char('|'));
    paramOffset = 0;
    if (bar >= 0) {
        paramOffset = quint8(rest.mid(bar + 1).section(QLatin1Char('|'), 0, 0).toInt());
        rest.truncate(bar);
    }
    const int colon = rest.indexOf(QLatin1Char(':'));
    offsetBit = 0;
    if (colon >= 0) {
        offsetBit = quint8(rest.mid(colon + 1).toInt());
        rest.truncate(colon);
    }
    transferUnitOffset = offsetBit % 8 == 0 ? offsetBit / 8 : 0;
    cellAddress = int(rest.toUInt(nullptr, 16));
}

int TransferUnit::writeFunctionCode() const
{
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
    if (bits <= 0)
        return false;
    const int pieceSize = (bits + 7) / 8;
    if (paramOffset >= value.size())
        return false;
    const int n = qMin(pieceSize, value.size() - paramOffset);
    const QByteArray before = value;
    for (int i = 0; i < n; ++i) {
        const int lo = quint8(data[skip + i]);
        const int hi = skip + i + 1 < data.size() ? quint8(data[skip + i + 1]) : 0;
        value[paramOffset + i] = char(shift ? ((lo >> shift) | (hi << (8 - shift))) & 0xff : lo);
    }
    return value != before;
}
