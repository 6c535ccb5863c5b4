/*
 * Builds a device's record and writes it as one XML element: the name, then the descriptors and
 * protocols in list order, each writing itself through the same writer.
 */
#include "engine/hwunit.h"

#include "engine/devicexml.h"
#include "engine/protocol.h"

#include <QXmlStreamWriter>

HWUnit::HWUnit(QObject *p, const QString &name) : unitName(name), parent(p) {}

QString HWUnit::name() const
{
    // Only a null name gets the placeholder; a name set to a non-null empty string comes back
    // empty.
    return unitName.isNull() ? QStringLiteral("Unknow device name!!!") : unitName;
}

void HWUnit::writeXml(QXmlStreamWriter &w) const
{
    w.writeStartElement(QStringLiteral("device"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    DeviceXml::writeTextElement(w, QStringLiteral("device_name"), name());
    w.writeStartElement(QStringLiteral("parameters"));
    for (const ParamDescriptor &d : descriptors)
        d.writeXml(w);
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("protocols"));
    for (const Protocol *p : protocols)
        p->writeProtocolElement(w);
    w.writeEndElement();
    w.writeEndElement();
}
