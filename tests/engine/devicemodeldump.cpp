#include "devicemodeldump.h"

#include "engine/paramdescriptor.h"
#include "engine/transferunit.h"

#include <QStringList>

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
    return QStringLiteral("addr=%1 id=%2 poff=%3 tuo=%4 bit=%5 ms=%6 data=%7")
        .arg(QString::number(quint32(u.cellAddress), 16))
        .arg(u.paramId)
        .arg(u.paramOffset)
        .arg(u.transferUnitOffset)
        .arg(u.offsetBit)
        .arg(u.updatingTimeMs)
        .arg(QString::fromLatin1(u.data.toHex()));
}
