/*
 * Cuts script text into a command word, argument fields and byte values. splitCommand looks for
 * one plain blank and so relies on the white space that cleanLine has reduced, while parseBytes,
 * decimal and firstWord tidy their own input and can take a field as it comes. The functions share
 * no state and print nothing; the caller decides what to say.
 */
#include "scriptrunner/scriptsyntax.h"

#include "platform/hexdigit.h"

namespace ScriptSyntax {

namespace {

// One field of a hexadecimal list; -1 when it is no hexadecimal number.
int lowByteOfHex(QByteArray field)
{
    if (field.startsWith("0x") || field.startsWith("0X"))
        field = field.mid(2);
    if (field.isEmpty())
        return -1;
    int value = 0;
    for (char c : field) {
        const int d = hexDigit(c);
        if (d < 0)
            return -1;
        // Masking after each digit keeps the last two digits of a number of any length without
        // overflow: 1234 passes through 0x01, 0x12 and 0x23 to 0x34.
        value = ((value << 4) | d) & 0xff;
    }
    return value;
}

} // namespace

QByteArray cleanLine(const QByteArray &raw)
{
    QByteArray line = raw;
    const int nul = line.indexOf('\0');
    if (nul >= 0)
        line.truncate(nul);
    const int comment = line.indexOf("//");
    if (comment >= 0)
        line.truncate(comment);
    return line.simplified();
}

void splitCommand(const QByteArray &line, QByteArray *word, QByteArray *args)
{
    const int blank = line.indexOf(' ');
    *word = blank < 0 ? line : line.left(blank);
    *args = blank < 0 ? QByteArray() : line.mid(blank + 1);
}

QList<QByteArray> fields(const QByteArray &args)
{
    QList<QByteArray> out;
    int start = 0;
    for (;;) {
        const int sep = args.indexOf("***", start);
        // The last field runs to the end of the text, so empty input still gives one empty field,
        // and a trailing separator adds one.
        out.append(args.mid(start, sep < 0 ? -1 : sep - start).trimmed());
        if (sep < 0)
            return out;
        start = sep + 3;
    }
}

bool parseBytes(const QByteArray &field, QByteArray *bytes)
{
    bytes->clear();
    const QByteArray text = field.simplified();
    if (text.startsWith('"')) {
        const int last = text.lastIndexOf('"');
        if (last > 0)
            *bytes = text.mid(1, last - 1);
        // Done after simplified(), which would turn real CR and LF bytes into blanks.
        bytes->replace("\\r", "\r");
        bytes->replace("\\n", "\n");
        return true;
    }
    if (text.startsWith('0')) {
        for (const QByteArray &item : text.split(' ')) {
            const int value = lowByteOfHex(item);
            // An unreadable item ends the list but not the call: "02 zz 03" gives the one byte
            // 0x02 and true.
            if (value < 0)
                break;
            bytes->append(static_cast<char>(value));
        }
        return true;
    }
    return false;
}

int decimal(const QByteArray &text)
{
    return text.trimmed().toInt();
}

QByteArray firstWord(const QByteArray &text)
{
    const QByteArray simple = text.simplified();
    const int blank = simple.indexOf(' ');
    return blank < 0 ? simple : simple.left(blank);
}

} // namespace ScriptSyntax
