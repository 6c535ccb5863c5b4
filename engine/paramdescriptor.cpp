/*
 * Computes the texts and sizes of a parameter from its raw little-endian bytes. The format bits
 * choose the number base, digits sets the width and scale moves the decimal point. Names and units
 * are held as Unicode and pass through one shared Windows-1251 codec in both directions.
 */
#include "engine/paramdescriptor.h"

#include "engine/rawnumber.h"

#include <QTextCodec>

#include <cmath>
#include <cstdlib>

namespace {

QTextCodec *narrowCodec()
{
    static QTextCodec *codec = QTextCodec::codecForName("Windows-1251");
    return codec;
}

} // namespace

QString ParamDescriptor::accessText() const
{
    static const char *const texts[] = {"", "R", "W", "RW"};
    // Read adds 1 and write adds 2 to the index, so both together pick entry 3, "RW".
    return QString::fromLatin1(texts[(isReadable() ? 1 : 0) | (isWritable() ? 2 : 0)]);
}

quint8 ParamDescriptor::byteLength() const
{
    // 106/256 approximates the 0.415 bytes a decimal digit takes, and adding 255 rounds up: 5
    // digits give 785 >> 8 = 3 bytes, enough for 99999.
    if (format() == Dec)
        return quint8((digits * 106 + 255) >> 8);
    // The format code is the number of bits per digit: 4 hex digits give 23 >> 3 = 2 bytes.
    return quint8((format() * digits + 7) >> 3);
}

QString ParamDescriptor::valueToText(const char *bytes, int length) const
{
    const quint64 v = littleEndianPrefix(bytes, length);
    if (format() == Hex)
        return QString::number(v, 16);
    if (format() == Bin) {
        // Shifting by 64 or more is undefined, hence the test. With 4 digits, 0x35 keeps 0x5 and
        // shows "0101".
        const quint64 kept = digits >= 64 ? v : v & ((quint64(1) << digits) - 1);
        return QString::number(kept, 2).rightJustified(digits, QLatin1Char('0'));
    }
    if (length <= 0)
        return QString();
    if (scale > 0) {
        // An 8-byte value is divided as signed, as the device sends it.
        const double number = length >= 8 ? double(qint64(v)) : double(v);
        // Scale 2 shows 1234 as "12.34"; below, scale -2 shows 5 as "500".
        return QString::number(number / std::pow(10.0, scale), 'f', scale);
    }
    if (scale < 0)
        return QString::number(v) + QString(-scale, QLatin1Char('0'));
    return QString::number(v);
}

QString ParamDescriptor::pairText(const QByteArray &value) const
{
    for (const Pair &p : pairList)
        if (p.first == value)
            return p.second;
    return QString();
}

QString ParamDescriptor::minText() const
{
    // An empty limit means none is set and must not reach valueToText(), which returns an empty
    // text for no bytes only in the decimal case.
    return minValue.isEmpty() ? QString() : valueToText(minValue);
}

QString ParamDescriptor::maxText() const
{
    return maxValue.isEmpty() ? QString() : valueToText(maxValue);
}

QString ParamDescriptor::describe() const
{
    return QStringLiteral("id#%1\r\n разрядов-%2\r\n %3\r\n %4")
        .arg(paramId)
        .arg(digits)
        .arg(pairList.isEmpty() ? QStringLiteral("без соответствий")
                                : QStringLiteral("имеет соответствия"))
        .arg(isSigned() ? QStringLiteral("знаковый") : QStringLiteral("не знаковый"));
}

void ParamDescriptor::setName(const char *chars, int length)
{
    name = narrowCodec()->toUnicode(chars, length);
}

void ParamDescriptor::setUnit(const char *chars, int length)
{
    unit = narrowCodec()->toUnicode(chars, length);
}

QByteArray ParamDescriptor::narrowName() const
{
    return narrowCodec()->fromUnicode(name);
}

QByteArray ParamDescriptor::narrowUnit() const
{
    return narrowCodec()->fromUnicode(unit);
}

void ParamDescriptor::makeTestParameter(int n)
{
    paramId = n;
    name = QStringLiteral("parameter") + QString::number(n);
    // Gives 1 to 17 digits.
    digits = quint8(std::rand() % 17 + 1);
    flags |= ReadFlag | WriteFlag;
    scale = qint8(std::rand() & 1);
    setFormat(Dec);
}
