// The "parameter" element of device model files.
#include "engine/devicexml.h"
#include "engine/paramdescriptor.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cstdlib>

namespace {

using Range = ParamDescriptor::SettingRange;
using Reader = void (*)(ParamDescriptor &, Range &, QXmlStreamReader &);

// Any format other than Bin and Hex counts as decimal. For those two, the number of the format
// itself serves as the bits per digit, in setDigits and in bitLength alike.
bool isDecimal(const ParamDescriptor &d)
{
    return d.format() != ParamDescriptor::Bin && d.format() != ParamDescriptor::Hex;
}

// Digits from a length in bytes or bits. The length is read with the format
// read before it; counts above 255 digits are ignored.
void setDigits(ParamDescriptor &d, QXmlStreamReader &r, quint32 decimalFactor, quint32 bitsPerUnit)
{
    // The factors are in 1/4096 digit, so the shift by 12 drops the fraction: a decimal bit_length
    // of 16 gives 16 * 1233 = 19728, and 19728 >> 12 is 4 digits. A byte_length of 2 gives the
    // same 2 * 9864 = 19728.
    const quint32 n = quint32(DeviceXml::readDecimal(r));
    const quint32 digits = isDecimal(d) ? (n * decimalFactor) >> 12 : n * bitsPerUnit / d.format();
    if (digits <= 255)
        d.digits = quint8(digits);
}

// The id is checked against the bounds known at this moment, so the range elements must come
// before param_id to count for it. Flags are only added here; an access_type element read later
// sets both anew.
void readParamId(ParamDescriptor &d, Range &range, QXmlStreamReader &r)
{
    d.paramId = DeviceXml::readId(r);
    if (d.paramId >= range.low && d.paramId <= range.high)
        d.flags |= ParamDescriptor::ReadFlag | ParamDescriptor::WriteFlag;
}

// A name in another language must still be consumed, so that the reader stands on the end element
// when the next child is looked for.
void readName(ParamDescriptor &d, Range &, QXmlStreamReader &r)
{
    if (r.attributes().value(QLatin1String("lang")) == QLatin1String("russian"))
        d.name = r.readElementText();
    else
        r.skipCurrentElement();
}

// Text other than DEC and BIN, even an empty one, selects Hex. The element has to precede the
// length elements, because setDigits works with the format set so far.
void readFormat(ParamDescriptor &d, Range &, QXmlStreamReader &r)
{
    const QString text = r.readElementText();
    d.setFormat(text == QLatin1String("DEC")   ? ParamDescriptor::Dec
                : text == QLatin1String("BIN") ? ParamDescriptor::Bin
                                               : ParamDescriptor::Hex);
}

void readByteLength(ParamDescriptor &d, Range &, QXmlStreamReader &r)
{
    // 9864 / 4096 is log10(256), the decimal digits of a byte.
    setDigits(d, r, 9864, 8);
}

void readBitLength(ParamDescriptor &d, Range &, QXmlStreamReader &r)
{
    // 1233 / 4096 is log10(2).
    setDigits(d, r, 1233, 1);
}

void readSigned(ParamDescriptor &d, Range &, QXmlStreamReader &r)
{
    d.setFlag(ParamDescriptor::SignedFlag, quint8(DeviceXml::readDecimal(r)) != 0);
}

// The file gives the divisor (1, 10, 1000, -1000); the descriptor keeps its
// decimal exponent.
void readScale(ParamDescriptor &d, Range &, QXmlStreamReader &r)
{
    // Divisors of a single digit, 0 and 1 among them, mean no scaling. Otherwise the exponent is
    // the digit count less one, taken without the sign so that the minus is not counted: 1000 has
    // 4 digits and gives 3, -1000 gives -3.
    const qint64 f = DeviceXml::readDecimal(r);
    if (f > -10 && f < 10) {
        d.scale = 0;
        return;
    }
    const int exponent = int(QString::number(std::llabs(f)).size()) - 1;
    d.scale = qint8(f < 0 ? -exponent : exponent);
}

void readUnit(ParamDescriptor &d, Range &, QXmlStreamReader &r)
{
    d.unit = r.readElementText();
}

// Each flag is cleared only by the text that names the other direction alone, so "RW", an empty
// text or an unknown one allows both reading and writing.
void readAccess(ParamDescriptor &d, Range &, QXmlStreamReader &r)
{
    const QString text = r.readElementText();
    d.setFlag(ParamDescriptor::ReadFlag, text != QLatin1String("W"));
    d.setFlag(ParamDescriptor::WriteFlag, text != QLatin1String("R"));
}

void readMax(ParamDescriptor &d, Range &, QXmlStreamReader &r)
{
    d.maxValue = DeviceXml::readHexBytes(r);
}

void readMin(ParamDescriptor &d, Range &, QXmlStreamReader &r)
{
    d.minValue = DeviceXml::readHexBytes(r);
}

const DeviceXml::Child<void (*)(ParamDescriptor::Pair &, QXmlStreamReader &)> pairChildren[] = {
    {"hex_string",
     [](ParamDescriptor::Pair &p, QXmlStreamReader &r) { p.first = DeviceXml::readHexBytes(r); }},
    {"string",
     [](ParamDescriptor::Pair &p, QXmlStreamReader &r) { p.second = r.readElementText(); }},
};

// Pairs keep the order of the file and duplicates are not merged. A pair lacking one of its two
// children is still added, with that half empty.
void readPair(ParamDescriptor &d, QXmlStreamReader &r)
{
    ParamDescriptor::Pair pair;
    DeviceXml::readChildren(r, pairChildren, pair);
    d.pairList.append(pair);
}

const DeviceXml::Child<void (*)(ParamDescriptor &, QXmlStreamReader &)> pairsChildren[] = {
    {"pair", readPair},
};

// The pairs are appended to those the descriptor already holds, so a second "pairs" element
// extends the list instead of replacing it.
void readPairs(ParamDescriptor &d, Range &, QXmlStreamReader &r)
{
    DeviceXml::readChildren(r, pairsChildren, d);
}

// The bounds go into the caller's range and not into the descriptor; they act only through a
// param_id read after them.
void readRangeLow(ParamDescriptor &, Range &range, QXmlStreamReader &r)
{
    range.low = DeviceXml::readId(r);
}

void readRangeHigh(ParamDescriptor &, Range &range, QXmlStreamReader &r)
{
    range.high = DeviceXml::readId(r);
}

// The element names are part of the file format and must stay as spelled, "hight" included. Both
// "frmt" and "format" are accepted on reading, while writeXml produces only "format".
const DeviceXml::Child<Reader> childReaders[] = {
    {"param_id", readParamId},
    {"name", readName},
    {"frmt", readFormat},
    {"format", readFormat},
    {"byte_length", readByteLength},
    {"bit_length", readBitLength},
    {"signed", readSigned},
    {"scale", readScale},
    {"unit", readUnit},
    {"access_type", readAccess},
    {"max", readMax},
    {"min", readMin},
    {"pairs", readPairs},
    {"is_setting_low_range", readRangeLow},
    {"is_setting_hight_range", readRangeHigh},
};

// The bit count that reads back to the same digits. 3.321928 is log2(10).
// The whole count is written, also past 255 bits, and one more bit where the
// reader's rounding would lose a digit (205 decimal digits).
int bitLength(const ParamDescriptor &d)
{
    if (!isDecimal(d))
        return d.format() * d.digits;
    // Rounding up makes up for the rounding down in setDigits: 4 digits give int(13.29) + 1 = 14
    // bits, and 14 * 1233 >> 12 is 4 again. No digits give 1 bit, which reads back as 0.
    int bits = int(d.digits * 3.321928) + 1;
    // For 205 digits the first guess is 681 bits, and 681 * 1233 = 839673 falls just short of 205
    // * 4096 = 839680, so it would read back as 204. With 682 bits it reads back as 205.
    if (((quint32(bits) * 1233) >> 12) < d.digits)
        ++bits;
    return bits;
}

} // namespace

// Children missing from the element leave their fields as they were, so the descriptor's earlier
// values act as defaults.
void ParamDescriptor::readElement(QXmlStreamReader &reader, SettingRange &range)
{
    DeviceXml::readChildren(reader, childReaders, *this, range);
}

// The order of the elements matters to the readers above: format stands before bit_length, and
// access_type after param_id so that it has the last word on the flags. Optional elements are left
// out when they hold nothing to say.
void ParamDescriptor::writeXml(QXmlStreamWriter &w) const
{
    w.writeStartElement(QStringLiteral("parameter"));
    DeviceXml::writeNumber(w, "param_id", paramId);
    w.writeStartElement(QStringLiteral("name"));
    w.writeAttribute(QStringLiteral("lang"), QStringLiteral("russian"));
    DeviceXml::writeText(w, name);
    w.writeEndElement();
    const bool decimal = isDecimal(*this);
    // Decimal is the unwritten case: reading such an element back leaves the format the descriptor
    // already had.
    if (!decimal)
        w.writeTextElement(QStringLiteral("format"),
                           format() == Bin ? QStringLiteral("BIN") : QStringLiteral("HEX"));
    DeviceXml::writeNumber(w, "bit_length", bitLength(*this));
    // The inverse of readScale: an exponent of 3 becomes "1" and three zeros, "1000", and -3
    // becomes "-1000". An exponent of 0 needs no element.
    if (scale != 0) {
        QString divisor = QStringLiteral("1") + QString(std::abs(scale), QLatin1Char('0'));
        if (scale < 0)
            divisor.prepend(QLatin1Char('-'));
        w.writeTextElement(QStringLiteral("scale"), divisor);
    }
    if (!unit.isEmpty())
        DeviceXml::writeTextElement(w, QStringLiteral("unit"), unit);
    if (isSigned())
        w.writeTextElement(QStringLiteral("signed"), QStringLiteral("1"));
    w.writeTextElement(QStringLiteral("access_type"), accessText());
    if (!maxValue.isEmpty())
        w.writeTextElement(QStringLiteral("max"), QString::fromLatin1(maxValue.toHex()));
    if (!minValue.isEmpty())
        w.writeTextElement(QStringLiteral("min"), QString::fromLatin1(minValue.toHex()));
    if (!pairList.isEmpty()) {
        // Keys are written at the full byte length of the parameter, cut or filled up with zero
        // bytes. The zeros go to the end, the most significant side, so the number stays the same:
        // key 05 of a two-byte parameter is written as 0500.
        const int length = byteLength();
        w.writeStartElement(QStringLiteral("pairs"));
        for (const Pair &p : pairList) {
            QByteArray key = p.first.left(length);
            key.append(QByteArray(length - key.size(), '\0'));
            w.writeStartElement(QStringLiteral("pair"));
            w.writeTextElement(QStringLiteral("hex_string"), QString::fromLatin1(key.toHex()));
            DeviceXml::writeTextElement(w, QStringLiteral("string"), p.second);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
}
