/*
 * Keeps the raw bytes of a parameter and translates them to and from text by the rules of its
 * descriptor. Bytes arrive piecewise from cells through setFromTransferUnit, or as a whole from an
 * edit through setFromText, which does not touch the change time. The text and limit queries
 * compute their answer from the current bytes at each call. Without a descriptor the texts are
 * empty, the limits never report and the value is not writable.
 */
#include "engine/paramvalue.h"

#include "engine/rawnumber.h"
#include "engine/transferunit.h"

namespace {

const int msecsPerDay = 86400000;

// Compares two little-endian unsigned numbers of any length.
int compareLittleEndian(const QByteArray &a, const QByteArray &b)
{
    // Goes from the most significant byte down, so the first difference decides. Missing bytes
    // count as zero, which makes 05 and 05 00 equal.
    for (int i = qMax(a.size(), b.size()) - 1; i >= 0; --i) {
        const quint8 x = i < a.size() ? quint8(a[i]) : 0;
        const quint8 y = i < b.size() ? quint8(b[i]) : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// A floating-point edit in whole raw units, as the 64-bit pattern the bytes take.
bool rawUnits(double d, quint64 *out)
{
    // Going through a signed number gives negative edits their two's complement pattern: -1
    // becomes eight bytes of 0xff. On failure the output is left untouched.
    qint64 raw = 0;
    if (!roundToRaw(d, &raw))
        return false;
    *out = quint64(raw);
    return true;
}

} // namespace

// The size set here matters later: copyInto writes only inside the existing bytes, and numeric
// edits are cut to this length.
ParamValue::ParamValue(ParamDescriptor *d) : descriptor(d)
{
    if (descriptor)
        value = QByteArray(descriptor->byteLength(), '\0');
}

bool ParamValue::setFromTransferUnit(const TransferUnit &unit, int time)
{
    const bool changed = unit.copyInto(value);
    // A binary parameter may end inside a byte, and the cell can bring bits beyond its last digit.
    // With 12 digits the index is 1 and the mask 0x0f, so only bits 8 to 11 of the second byte
    // stay.
    if (descriptor && descriptor->format() == ParamDescriptor::Bin && descriptor->digits % 8) {
        const int index = descriptor->digits / 8;
        if (index < value.size())
            value[index] = char(quint8(value[index]) & ((1 << (descriptor->digits % 8)) - 1));
    }
    // The first unit is reported even if its bytes equal the initial zeros, because it turns an
    // unknown value into a known one. After that, unchanged bytes keep the old time.
    if (!changed && changedTime != -1)
        return false;
    changedTime = time;
    return true;
}

bool ParamValue::isWritable() const
{
    return descriptor && descriptor->isWritable();
}

int ParamValue::changedBefore(const QTime &t) const
{
    return changedBefore(t.msecsSinceStartOfDay());
}

int ParamValue::changedBefore(int msecs) const
{
    return msecsSinceChange(msecs) / 1000;
}

int ParamValue::msecsSinceChange(int msecs) const
{
    int diff = msecs - (changedTime < 0 ? 0 : changedTime);
    // A negative difference means midnight has passed: a change at 86399000 asked about at 1000
    // gives -86398000, and adding a day makes it 2000 ms.
    if (diff < 0)
        diff += msecsPerDay;
    return diff;
}

QString ParamValue::text() const
{
    return descriptor ? descriptor->valueToText(value) : QString();
}

QString ParamValue::pairText() const
{
    if (!descriptor || descriptor->pairList.isEmpty())
        return QStringLiteral("");
    return descriptor->pairText(value);
}

QList<ParamDescriptor::Pair> ParamValue::pairs() const
{
    return descriptor ? descriptor->pairList : QList<ParamDescriptor::Pair>();
}

QString ParamValue::unitText() const
{
    return descriptor ? descriptor->unit : QString();
}

QString ParamValue::displayText() const
{
    // The text of a pair takes precedence. A null one falls through to the number with its unit,
    // and only Hex gets a prefix there.
    const QString pair = pairText();
    if (!pair.isNull() && descriptor && !descriptor->pairList.isEmpty())
        return pair;
    if (descriptor && descriptor->format() == ParamDescriptor::Hex)
        return QStringLiteral("0x") + text() + QLatin1Char(' ') + unitText();
    return text() + QLatin1Char(' ') + unitText();
}

// An empty limit means there is none, here and in aboveMax; a value equal to the limit is within
// it.
bool ParamValue::belowMin() const
{
    return descriptor && !descriptor->minValue.isEmpty() &&
           compareLittleEndian(value, descriptor->minValue) < 0;
}

bool ParamValue::aboveMax() const
{
    return descriptor && !descriptor->maxValue.isEmpty() &&
           compareLittleEndian(value, descriptor->maxValue) > 0;
}

// Returns false for an edit that cannot be taken, and the value then keeps its old bytes.
bool ParamValue::setFromText(const QVariant &v)
{
    quint64 number = 0;
    // The cast to int allows the meta type ids as cases; Float has no enumerator in
    // QVariant::Type.
    switch (int(v.type())) {
    case QMetaType::QByteArray:
        value = v.toByteArray();
        return true;
    case QMetaType::Bool:
        if (v.toBool())
            return false;
        number = 0;
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        if (!rawUnits(v.toDouble(), &number))
            return false;
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::QString: {
        bool ok = false;
        if (descriptor && descriptor->format() == ParamDescriptor::Hex) {
            number = v.toString().trimmed().toULongLong(&ok, 16);
            if (!ok)
                return false;
            break;
        }
        const qint64 whole = v.toLongLong(&ok);
        if (ok) {
            // Unsigned arithmetic: an oversized edit wraps instead of overflowing.
            number = quint64(whole);
            // The raw number counts in units of the scale: 5 at scale 2 is stored as 500. A
            // negative scale divides and drops the remainder, so 4500 at scale -3 is stored as 4.
            const int scale = descriptor ? descriptor->scale : 0;
            for (int i = 0; i < scale; ++i)
                number *= 10;
            if (scale < 0) {
                qint64 s = whole;
                for (int i = 0; i < -scale; ++i)
                    s /= 10;
                number = quint64(s);
            }
            break;
        }
        const double d = v.toDouble(&ok);
        if (!ok || !rawUnits(d, &number))
            return false;
        break;
    }
    default:
        return false;
    }
    // The length stays as it was and higher bytes are dropped: 300 in a one-byte value leaves
    // 0x2c.
    value = littleEndianBytes(number, value.size());
    return true;
}
