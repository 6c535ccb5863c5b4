#ifndef DEVICEXML_H
#define DEVICEXML_H

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cstddef>

// Numbers in the elements of device model files. Each function reads the
// text of the element the reader stands on and leaves the reader on its end
// element. Unreadable text gives 0: a model file never fails over a number.
namespace DeviceXml {

// Base 16 when the element has type="hex" ("0x" accepted), else base 10.
qint32 readId(QXmlStreamReader &reader);
qint32 readDecimal(QXmlStreamReader &reader);
// Base 16 whatever the attributes say ("0x" accepted). Values up to
// 0xffffffff are taken as their 32-bit pattern, so that what the writers put
// out reads back the same.
qint32 readHex(QXmlStreamReader &reader);
// Two hexadecimal digits per byte, in the order of the bytes.
QByteArray readHexBytes(QXmlStreamReader &reader);

// One child element that an element reader knows: its name, and the
// function that reads it from its start element to its end element.
template <typename Read> struct Child
{
    const char *name;
    Read read;
};

// Reads the children of the element the reader stands on, in document
// order, each through the entry of its name (called as read(target...,
// reader)); children of other names are skipped. Leaves the reader on the
// element's end element.
template <typename Read, std::size_t N, typename... Target>
void readChildren(QXmlStreamReader &reader, const Child<Read> (&children)[N], Target &...target)
{
    while (reader.readNextStartElement()) {
        std::size_t i = 0;
        while (i < N && reader.name() != QLatin1String(children[i].name))
            ++i;
        if (i < N)
            children[i].read(target..., reader);
        else
            reader.skipCurrentElement();
    }
}

// Writes element text. A carriage return goes out as a character reference:
// written as it is, the next reading would turn it into a line feed.
void writeText(QXmlStreamWriter &writer, const QString &text);
void writeTextElement(QXmlStreamWriter &writer, const QString &name, const QString &text);
void writeNumber(QXmlStreamWriter &writer, const char *name, qint64 n);

} // namespace DeviceXml

#endif
