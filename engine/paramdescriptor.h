#ifndef PARAMDESCRIPTOR_H
#define PARAMDESCRIPTOR_H

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class QXmlStreamReader;
class QXmlStreamWriter;

// One device parameter as the device model file describes it. Raw values,
// limits and pair keys are little-endian byte arrays (first byte least
// significant); every text is computed from them here.
class ParamDescriptor
{
public:
    // Codes of the format field (flags bits 0-2); for BIN and HEX the code is
    // also the number of bits per digit.
    enum Format { Bin = 1, Dec = 2, Hex = 4 };
    enum Flag { FormatMask = 0x07, ReadFlag = 0x08, WriteFlag = 0x10, SignedFlag = 0x20 };
    using Pair = QPair<QByteArray, QString>;

    quint8 digits = 4;
    qint8 scale = 0;
    quint8 flags = Dec | ReadFlag;
    qint32 paramId = 0;
    // Kept as Unicode; the narrow-string forms go through Windows-1251.
    QString name;
    QString unit;
    QByteArray minValue;
    QByteArray maxValue;
    // The named values, in file order (the field the pairs() accessor copies).
    QList<Pair> pairList;

    int format() const { return flags & FormatMask; }
    void setFormat(int format) { flags = quint8((flags & ~FormatMask) | (format & FormatMask)); }
    bool isReadable() const { return flags & ReadFlag; }
    bool isWritable() const { return flags & WriteFlag; }
    bool isSigned() const { return flags & SignedFlag; }
    void setFlag(Flag flag, bool on) { flags = quint8(on ? flags | flag : flags & ~flag); }
    // "R", "W", "RW", or empty when neither access bit is set.
    QString accessText() const;

    quint8 byteLength() const;
    QString valueToText(const char *bytes, int length) const;
    QString valueToText(const QByteArray &bytes) const
    {
        return valueToText(bytes.constData(), bytes.size());
    }
    QString pairText(const QByteArray &value) const;
    QList<Pair> pairs() const { return pairList; }
    QString minText() const;
    QString maxText() const;
    QString describe() const;

    // Narrow (Windows-1251) texts, as the device model files and the tables
    // of the original program handed them over.
    void setName(const char *chars, int length);
    void setUnit(const char *chars, int length);
    QByteArray narrowName() const;
    QByteArray narrowUnit() const;

    void makeTestParameter(int n);

    // Identifiers in this range (inclusive) are settings, readable and
    // writable. A device model file may move it for the parameters that follow.
    struct SettingRange
    {
        qint32 low = 100;
        qint32 high = 199;
    };
    // Reads the children of the "parameter" element the reader stands on, in
    // document order, and leaves the reader on its end element.
    void readElement(QXmlStreamReader &reader, SettingRange &range);
    // Writes one "parameter" element.
    void writeXml(QXmlStreamWriter &writer) const;
};

#endif
