// The "cell" element of device model files.
#include "engine/devicexml.h"
#include "engine/modbustransferunit.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

thread_local int defaultUpdatingTimeMs = ModbusTransferUnit::StandardUpdatingTimeMs;

using Reader = void (*)(ModbusTransferUnit &, QXmlStreamReader &);

int positiveOrNone(int ms)
{
    return ms > 0 ? ms : -1;
}

void readCellAddress(ModbusTransferUnit &u, QXmlStreamReader &r)
{
    u.cellAddress = DeviceXml::readHex(r);
}

void readParamId(ModbusTransferUnit &u, QXmlStreamReader &r)
{
    u.paramId = DeviceXml::readId(r);
}

void readParamOffset(ModbusTransferUnit &u, QXmlStreamReader &r)
{
    u.paramOffset = quint8(DeviceXml::readDecimal(r));
}

void readOffsetBit(ModbusTransferUnit &u, QXmlStreamReader &r)
{
    u.offsetBit = quint8(DeviceXml::readDecimal(r));
}

// A byte offset places the cell's bytes for writing and also drops that many
// bytes of the cell when reading.
void readByteOffset(ModbusTransferUnit &u, QXmlStreamReader &r)
{
    const int n = DeviceXml::readDecimal(r);
    u.transferUnitOffset = quint8(n);
    u.offsetBit = quint8(8 * n);
}

void readUpdatingTime(ModbusTransferUnit &u, QXmlStreamReader &r)
{
    u.updatingTimeMs = positiveOrNone(DeviceXml::readDecimal(r));
}

void readDefaultUpdatingTime(ModbusTransferUnit &, QXmlStreamReader &r)
{
    defaultUpdatingTimeMs = positiveOrNone(DeviceXml::readDecimal(r));
}

const DeviceXml::Child<Reader> childReaders[] = {
    {"cell_address", readCellAddress},
    {"param_id", readParamId},
    {"param_offset", readParamOffset},
    {"transfer_unit_offset_bit", readOffsetBit},
    {"transfer_unit_offset", readByteOffset},
    {"updating_time_ms", readUpdatingTime},
    {"default_updating_time_ms", readDefaultUpdatingTime},
};

} // namespace

ModbusTransferUnit::ModbusTransferUnit(QXmlStreamReader &reader) : ModbusTransferUnit()
{
    paramId = -1;
    updatingTimeMs = defaultUpdatingTimeMs;
    DeviceXml::readChildren(reader, childReaders, *this);
    // A cell that gives only a bit offset of whole bytes is written at that
    // byte, where it is read: earlier saves kept the high byte of a shared
    // register as bit offset 8 alone, and a write then landed in the low
    // byte, the neighbouring setting's.
    if (transferUnitOffset == 0 && offsetBit % 8 == 0)
        transferUnitOffset = quint8(offsetBit / 8);
    if ((typeByte() & 0x8f) == 0)
        cellAddress += 0x40000;
}

void ModbusTransferUnit::writeXml(QXmlStreamWriter &w) const
{
    w.writeStartElement(QStringLiteral("cell"));
    w.writeStartElement(QStringLiteral("cell_address"));
    w.writeAttribute(QStringLiteral("type"), QStringLiteral("hex"));
    w.writeCharacters(QStringLiteral("0x") + QString::number(quint32(cellAddress), 16));
    w.writeEndElement();
    DeviceXml::writeNumber(w, "param_id", paramId);
    if (paramOffset != 0)
        DeviceXml::writeNumber(w, "param_offset", paramOffset);
    // The byte offset decides where a write puts the parameter's bytes, so it
    // is kept. Reading it also sets the bit offset to 8 bits per byte; the
    // bit offset follows it only when it differs from that.
    if (transferUnitOffset != 0)
        DeviceXml::writeNumber(w, "transfer_unit_offset", transferUnitOffset);
    if (offsetBit != quint8(8 * transferUnitOffset))
        DeviceXml::writeNumber(w, "transfer_unit_offset_bit", offsetBit);
    if (updatingTimeMs != StandardUpdatingTimeMs)
        DeviceXml::writeNumber(w, "updating_time_ms", updatingTimeMs);
    w.writeEndElement();
}

void ModbusTransferUnit::resetDefaultUpdatingTime()
{
    defaultUpdatingTimeMs = StandardUpdatingTimeMs;
}

int ModbusTransferUnit::defaultUpdatingTime()
{
    return defaultUpdatingTimeMs;
}
