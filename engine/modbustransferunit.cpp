#include "engine/modbustransferunit.h"

ModbusTransferUnit::ModbusTransferUnit()
{
    data = QByteArray(2, '\0');
}

QByteArray ModbusTransferUnit::writeRequestData(const QByteArray &value, int writeCode) const
{
    QByteArray out(4, '\0');
    out[0] = char(cellAddress & 0xff);
    out[1] = char((cellAddress >> 8) & 0xff);
    if (writeCode == 5) {
        // Any non-zero value switches the coil on: a device refuses every
        // other value than 0xFF00 and 0x0000.
        const bool on = (value.size() > 0 && value[0]) || (value.size() > 1 && value[1]);
        out[3] = char(on ? 0xff : 0x00);
        return out;
    }
    out[2] = data.size() > 0 ? data[0] : '\0';
    out[3] = data.size() > 1 ? data[1] : '\0';
    for (int i = transferUnitOffset, j = paramOffset; i < 2 && j < value.size(); ++i, ++j)
        out[2 + i] = value[j];
    return out;
}
