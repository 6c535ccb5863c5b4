#ifndef MODELFIXTURE_H
#define MODELFIXTURE_H

#include "engine/hwunit.h"
#include "engine/paramdescriptor.h"
#include "engine/paramvalue.h"
#include "engine/transferunit.h"
#include "gui/liveclock.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QDateTime>
#include <QSignalSpy>
#include <QStringList>
#include <QVariant>

// Helpers shared by the model tests: descriptors, a device record filled as
// the glue fills it, a clock the test sets, and one text per variant.

inline ParamDescriptor param(int id, int format = ParamDescriptor::Dec, int digits = 4, int scale = 0,
                             bool isSigned = false)
{
    ParamDescriptor d;
    d.paramId = id;
    d.name = QStringLiteral("p%1").arg(id);
    d.setFormat(format);
    d.digits = quint8(digits);
    d.scale = qint8(scale);
    d.setFlag(ParamDescriptor::SignedFlag, isSigned);
    return d;
}

// Appends the descriptor and its value to the record.
inline ParamValue &addParam(HWUnit &unit, const ParamDescriptor &d)
{
    unit.values.append(ParamValue(&unit.descriptors.append(d)));
    return unit.values.last();
}

inline TransferUnit unitFor(int paramId, const QByteArray &bytes, int paramOffset = 0)
{
    TransferUnit u(bytes, paramId);
    u.paramOffset = quint8(paramOffset);
    return u;
}

// The live tables read this clock while the object lives.
class FakeClock
{
public:
    explicit FakeClock(const QDateTime &start)
    {
        current() = start;
        LiveClock::setClock(read);
    }
    ~FakeClock() { LiveClock::setClock(nullptr); }
    FakeClock(const FakeClock &) = delete;
    FakeClock &operator=(const FakeClock &) = delete;

    void set(const QDateTime &t) { current() = t; }
    void advance(int ms) { current() = current().addMSecs(ms); }
    QTime time() const { return current().time(); }

private:
    static QDateTime &current()
    {
        static QDateTime t;
        return t;
    }
    static QDateTime read() { return current(); }
};

// "type:value", so that 4 as uint and "4" as text differ in a table.
inline QString shown(const QVariant &v)
{
    if (!v.isValid())
        return QStringLiteral("-");
    if (v.type() == QVariant::Brush) {
        const QBrush b = v.value<QBrush>();
        return b.gradient() ? QStringLiteral("gradient") : b.color().name();
    }
    if (v.type() == QVariant::Map)
        return QStringLiteral("map:") + QStringList(v.toMap().keys()).join(',');
    return QString::fromLatin1(v.typeName()) + QLatin1Char(':') + v.toString();
}

// "row,column-row,column" of every dataChanged the spy caught; empties it.
inline QStringList ranges(QSignalSpy &dataChanged)
{
    QStringList out;
    for (const QList<QVariant> &s : dataChanged)
        out << QStringLiteral("%1,%2-%3,%4")
                   .arg(s[0].toModelIndex().row())
                   .arg(s[0].toModelIndex().column())
                   .arg(s[1].toModelIndex().row())
                   .arg(s[1].toModelIndex().column());
    dataChanged.clear();
    return out;
}

#endif
