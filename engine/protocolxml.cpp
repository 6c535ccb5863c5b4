// The "protocol" element of device model files.
#include "engine/adcfilewatcher.h"
#include "engine/devicexml.h"
#include "engine/modbuswatcher.h"
#include "engine/protocol.h"
#include "engine/testwatcher.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// The "type" a protocol is written with; a plain transfer-unit watcher, and
// whatever else has no type of its own, is "2".
QString typeOf(const Protocol *p)
{
    if (dynamic_cast<const ModbusWatcher *>(p))
        return QStringLiteral("1");
    if (dynamic_cast<const TestWatcher *>(p))
        return QStringLiteral("3");
    if (dynamic_cast<const ADCFileWatcher *>(p))
        return QStringLiteral("4");
    return QStringLiteral("2");
}

} // namespace

bool Protocol::readElement(QXmlStreamReader &reader)
{
    if (reader.name() == QLatin1String("protocol_name")) {
        setProtocolName(reader.readElementText());
        return true;
    }
    if (reader.name() == QLatin1String("hardware_device_adress")) {
        setHardwareAddress(DeviceXml::readHex(reader));
        return true;
    }
    return false;
}

void Protocol::readElements(QXmlStreamReader &reader)
{
    // A loop with a depth count rather than recursion: a file nesting
    // unknown elements thousands deep must not exhaust the stack.
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            if (!readElement(reader))
                ++depth;
        } else if (reader.isEndElement()) {
            if (depth == 0)
                return;
            --depth;
        }
    }
}

void Protocol::writeXml(QXmlStreamWriter &w) const
{
    DeviceXml::writeTextElement(w, QStringLiteral("protocol_name"), protocolName());
    w.writeStartElement(QStringLiteral("hardware_device_adress"));
    w.writeAttribute(QStringLiteral("type"), QStringLiteral("hex"));
    w.writeCharacters(QStringLiteral("%1").arg(hardwareAddress() & 0xff, 2, 16, QLatin1Char('0')));
    w.writeEndElement();
}

void Protocol::writeProtocolElement(QXmlStreamWriter &w) const
{
    w.writeStartElement(QStringLiteral("protocol"));
    w.writeAttribute(QStringLiteral("type"), typeOf(this));
    writeXml(w);
    w.writeEndElement();
}

bool ModbusWatcher::readElement(QXmlStreamReader &reader)
{
    if (reader.name() != QLatin1String("cell"))
        return Protocol::readElement(reader);
    appendCell(ModbusTransferUnit(reader));
    return true;
}

void ModbusWatcher::writeXml(QXmlStreamWriter &w) const
{
    Protocol::writeXml(w);
    for (const ModbusTransferUnit &cell : allCells())
        cell.writeXml(w);
}
