/*
 * Turns device model objects into plain text that tests can compare, and a unit into a complete
 * XML document. dumpUnit() walks the unit's descriptors and then its protocols, giving a line to
 * each through dumpDescriptor() and protocolKind(), and the cells of a Modbus watcher follow their
 * protocol through dumpCell(). Nothing here changes the unit, and no state is kept between calls.
 */
#include "devicemodeldump.h"

#include "engine/adcfilewatcher.h"
#include "engine/hwunit.h"
#include "engine/modbuswatcher.h"
#include "engine/paramdescriptor.h"
#include "engine/testwatcher.h"
#include "engine/transferunit.h"

#include <QBuffer>
#include <QStringList>
#include <QXmlStreamWriter>

namespace {

// Asks for the plain TransferUnitWatcher last, so a class derived from it that is named earlier
// keeps its own word. A null pointer fails every cast and gives "other".
QString protocolKind(const Protocol *p)
{
    if (dynamic_cast<const ModbusWatcher *>(p))
        return QStringLiteral("modbus");
    if (dynamic_cast<const TestWatcher *>(p))
        return QStringLiteral("test");
    if (dynamic_cast<const ADCFileWatcher *>(p))
        return QStringLiteral("adc");
    if (dynamic_cast<const TransferUnitWatcher *>(p))
        return QStringLiteral("plain");
    return QStringLiteral("other");
}

} // namespace

// The first five fields are printed in every case, the rest only when set, so an absent name and
// an empty one give the same text.
QString dumpDescriptor(const ParamDescriptor &d)
{
    QString s = QStringLiteral("id=%1 fmt=%2 digits=%3 scale=%4 access=%5")
                    .arg(d.paramId)
                    .arg(d.format())
                    .arg(d.digits)
                    .arg(d.scale)
                    .arg(d.accessText());
    if (d.isSigned())
        s += QStringLiteral(" signed");
    if (!d.name.isEmpty())
        s += QStringLiteral(" name='%1'").arg(d.name);
    if (!d.unit.isEmpty())
        s += QStringLiteral(" unit='%1'").arg(d.unit);
    if (!d.minValue.isEmpty())
        s += QStringLiteral(" min=") + QString::fromLatin1(d.minValue.toHex());
    if (!d.maxValue.isEmpty())
        s += QStringLiteral(" max=") + QString::fromLatin1(d.maxValue.toHex());
    if (!d.pairList.isEmpty()) {
        QStringList pairs;
        for (const ParamDescriptor::Pair &p : d.pairList)
            pairs << QString::fromLatin1(p.first.toHex()) + QLatin1Char(':') + p.second;
        s += QStringLiteral(" pairs=") + pairs.join(QLatin1Char(','));
    }
    return s;
}

QString dumpCell(const TransferUnit &u)
{
    // The unsigned cast prints a negative address as its 32-bit pattern: -0x10 becomes fffffff0.
    return QStringLiteral("addr=%1 id=%2 poff=%3 tuo=%4 bit=%5 ms=%6 data=%7")
        .arg(QString::number(quint32(u.cellAddress), 16))
        .arg(u.paramId)
        .arg(u.paramOffset)
        .arg(u.transferUnitOffset)
        .arg(u.offsetBit)
        .arg(u.updatingTimeMs)
        .arg(QString::fromLatin1(u.data.toHex()));
}

QString dumpUnit(const HWUnit &unit)
{
    QString s = QStringLiteral("name: ") + unit.name() + QLatin1Char('\n');
    for (const ParamDescriptor &d : unit.descriptors)
        s += QStringLiteral("param: ") + dumpDescriptor(d) + QLatin1Char('\n');
    for (Protocol *p : unit.protocols) {
        s += QStringLiteral("protocol %1 '%2' addr=%3%4\n")
                 .arg(protocolKind(p), p->protocolName())
                 .arg(p->hardwareAddress())
                 .arg(p->isCyclic() ? QStringLiteral(" cyclic") : QString());
        // Only a Modbus watcher lists cells; any other kind ends with its header line.
        if (auto *m = dynamic_cast<ModbusWatcher *>(p))
            for (const ModbusTransferUnit &c : m->allCells())
                s += QStringLiteral("  cell: ") + dumpCell(c) + QLatin1Char('\n');
    }
    return s;
}

QByteArray writeDocument(const HWUnit &unit)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter w(&buffer);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    unit.writeXml(w);
    w.writeEndDocument();
    // The bytes are taken after writeEndDocument(), which closes any element still open.
    return buffer.data();
}
