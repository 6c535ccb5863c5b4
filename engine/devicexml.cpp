/*
 * Converts between element text and the numbers, bytes and strings of a device model. The readers
 * consume their whole element; the writers are built so that text survives being read again.
 */
#include "engine/devicexml.h"

#include <limits>

namespace DeviceXml {

qint32 readId(QXmlStreamReader &reader)
{
    const bool hex = reader.attributes().value(QLatin1String("type")) == QLatin1String("hex");
    // Values outside the signed 32-bit range give 0, so hexadecimal ffffffff is 0 here but -1 in
    // readHex().
    return reader.readElementText().toInt(nullptr, hex ? 16 : 10);
}

qint32 readDecimal(QXmlStreamReader &reader)
{
    return reader.readElementText().toInt(nullptr, 10);
}

qint32 readHex(QXmlStreamReader &reader)
{
    bool ok = false;
    // Parsed in 64 bits so that patterns above 7fffffff fit before they are narrowed: "ffffffff"
    // becomes -1.
    const qint64 v = reader.readElementText().toLongLong(&ok, 16);
    if (!ok || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<quint32>::max())
        return 0;
    return qint32(quint32(v));
}

QByteArray readHexBytes(QXmlStreamReader &reader)
{
    return QByteArray::fromHex(reader.readElementText().toLatin1());
}

void writeText(QXmlStreamWriter &writer, const QString &text)
{
    // Each gap between pieces stands for one carriage return: "a\rb" is written as a, the
    // reference, b.
    const QVector<QStringRef> pieces = text.splitRef(QLatin1Char('\r'));
    for (int i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            writer.writeEntityReference(QStringLiteral("#13"));
        writer.writeCharacters(pieces[i].toString());
    }
}

void writeTextElement(QXmlStreamWriter &writer, const QString &name, const QString &text)
{
    writer.writeStartElement(name);
    writeText(writer, text);
    writer.writeEndElement();
}

void writeNumber(QXmlStreamWriter &writer, const char *name, qint64 n)
{
    writer.writeTextElement(QLatin1String(name), QString::number(n));
}

} // namespace DeviceXml
