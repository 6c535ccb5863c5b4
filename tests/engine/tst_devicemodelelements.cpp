/*
 * Checks how parameter and cell elements turn into ParamDescriptor and ModbusTransferUnit objects
 * and back into XML. A table row holds a fragment built with param() or cell(); readParameters()
 * or readCells() wraps it in a root element and reads it, and dumpAll() or write() turns the
 * result into text for comparison with the expected column. The round trips compare the objects
 * before writing with those read back. Some state crosses from one element to the next: the
 * setting range among parameters and the default updating time among cells.
 */
#include "devicemodeldump.h"
#include "engine/modbustransferunit.h"
#include "engine/paramdescriptor.h"

#include <QtTest>

// The parameter and cell elements of device model files, one rule per row.
class TestDeviceModelElements : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs slots by name: the one ending in _data fills a table, and the slot without the
    // suffix then runs once for each row. Renaming one of a pair means renaming the other.
    void readParameter_data();
    void readParameter();
    void writeParameter_data();
    void writeParameter();
    void parameterRoundTrip_data();
    void parameterRoundTrip();
    void readCell_data();
    void readCell();
    void writeCell_data();
    void writeCell();
    void cellRoundTrip_data();
    void cellRoundTrip();
    // Has no _data partner, so it runs once.
    void textWithChildElementFails();
};

namespace {

// Reads every "parameter" of a fragment with one setting range, as the
// parameters of one file.
QList<ParamDescriptor> readParameters(const QString &fragment, QString *error = nullptr)
{
    // A document may have only one root element, so the wrapper lets a fragment hold several
    // parameters side by side. The first readNextStartElement() enters that root, and the loop
    // below then visits its children.
    QXmlStreamReader r(QStringLiteral("<parameters>") + fragment + QStringLiteral("</parameters>"));
    r.readNextStartElement();
    // One range serves the whole call, so a parameter that moves it affects those read later. The
    // next call starts again from the default range.
    ParamDescriptor::SettingRange range;
    QList<ParamDescriptor> out;
    while (r.readNextStartElement()) {
        ParamDescriptor d;
        // The loop relies on readElement() consuming everything up to the parameter's own end tag.
        // If it stopped earlier, the next turn would take a child for another parameter.
        d.readElement(r, range);
        out << d;
    }
    // The loop ends in the same way at the root's end tag and at a parse error, so only this text
    // tells the two apart. It is empty when reading went well.
    if (error)
        *error = r.errorString();
    return out;
}

// Reads every "cell" of a fragment, as the cells of one file.
QList<ModbusTransferUnit> readCells(const QString &fragment)
{
    // The default updating time outlives a single cell and a single call. Without the reset, a row
    // that sets default_updating_time_ms would change the times expected by the rows after it.
    ModbusTransferUnit::resetDefaultUpdatingTime();
    QXmlStreamReader r(QStringLiteral("<protocol>") + fragment + QStringLiteral("</protocol>"));
    r.readNextStartElement();
    QList<ModbusTransferUnit> out;
    // Constructing a cell from the reader also moves the reader past that element, and this is
    // what carries the loop forward.
    while (r.readNextStartElement())
        out << ModbusTransferUnit(r);
    return out;
}

// Works for any type with a writeXml() taking a stream writer. No document start is written and
// auto formatting stays off, so the result is the bare element without a declaration or line
// breaks, as the expected strings have it.
template <typename T> QString write(const T &element)
{
    QString out;
    QXmlStreamWriter w(&out);
    element.writeXml(w);
    return out;
}

// Keeps the reading order with one line per parameter, so a row with several parameters expects
// their lines joined by a newline, with none at the end.
QString dumpAll(const QList<ParamDescriptor> &list)
{
    QStringList lines;
    for (const ParamDescriptor &d : list)
        lines << dumpDescriptor(d);
    return lines.join(QLatin1Char('\n'));
}

// The same layout for cells, which lets the round trip compare whole lists as one string.
QString dumpAll(const QList<ModbusTransferUnit> &list)
{
    QStringList lines;
    for (const ModbusTransferUnit &u : list)
        lines << dumpCell(u);
    return lines.join(QLatin1Char('\n'));
}

// The children go in as raw markup, so a row has to escape special characters itself, for example
// &lt; for a less-than sign.
QString param(const QString &children)
{
    return QStringLiteral("<parameter>") + children + QStringLiteral("</parameter>");
}

QString cell(const QString &children)
{
    return QStringLiteral("<cell>") + children + QStringLiteral("</cell>");
}

} // namespace

void TestDeviceModelElements::readParameter_data()
{
    QTest::addColumn<QString>("fragment");
    QTest::addColumn<QString>("expected");
    // The dump of a parameter without children: id 0, decimal format (2), four digits, scale 0,
    // read only. Rows whose input must leave the defaults alone, or merely restate them, expect
    // exactly this text.
    const QString base = QStringLiteral("id=0 fmt=2 digits=4 scale=0 access=R");

    QTest::newRow("defaults") << param("") << base;
    QTest::newRow("id and byte length")
        << param("<param_id>5</param_id><byte_length>2</byte_length>")
        << "id=5 fmt=2 digits=4 scale=0 access=R";
    // A number is read as hexadecimal only with type="hex", and then the 0x prefix is optional:
    // 0x1A and 1a both give 26.
    QTest::newRow("hex id with 0x") << param("<param_id type=\"hex\">0x1A</param_id>")
                                    << "id=26 fmt=2 digits=4 scale=0 access=R";
    QTest::newRow("hex id without 0x")
        << param("<param_id type=\"hex\">1a</param_id>") << "id=26 fmt=2 digits=4 scale=0 access=R";
    // Without the type attribute the text is read as decimal, so 0x1A does not parse and the id
    // becomes 0.
    QTest::newRow("decimal id unreadable") << param("<param_id>0x1A</param_id>") << base;
    QTest::newRow("negative id") << param("<param_id>-3</param_id>")
                                 << "id=-3 fmt=2 digits=4 scale=0 access=R";
    // The default setting range covers 150, and reading such an id makes the parameter writable
    // without any access_type.
    QTest::newRow("id in setting range")
        << param("<param_id>150</param_id>") << "id=150 fmt=2 digits=4 scale=0 access=RW";
    QTest::newRow("access after a setting id")
        << param("<param_id>150</param_id><access_type>R</access_type>")
        << "id=150 fmt=2 digits=4 scale=0 access=R";
    // The order of the children matters: the id sets the access again when it is read, so an
    // earlier R is lost and the result is RW. In the row above R comes after the id and stays.
    QTest::newRow("access before a setting id")
        << param("<access_type>R</access_type><param_id>150</param_id>")
        << "id=150 fmt=2 digits=4 scale=0 access=RW";
    // The default range runs from 100 to 199 with both ends inside, so 99 and 200 stay read only.
    QTest::newRow("range bounds inclusive")
        << param("<param_id>99</param_id>") + param("<param_id>100</param_id>") +
               param("<param_id>199</param_id>") + param("<param_id>200</param_id>")
        << "id=99 fmt=2 digits=4 scale=0 access=R\nid=100 fmt=2 digits=4 scale=0 access=RW\n"
           "id=199 fmt=2 digits=4 scale=0 access=RW\nid=200 fmt=2 digits=4 scale=0 access=R";
    // The first parameter meets its id while the range is still 100 to 199, so it gets RW before
    // the range moves to 200 to 299. After that the same id 150 is read only and 250 is writable.
    QTest::newRow("range moves for what follows")
        << param("<param_id>150</param_id><is_setting_low_range>200</is_setting_low_range>"
                 "<is_setting_hight_range>299</is_setting_hight_range>") +
               param("<param_id>150</param_id>") + param("<param_id>250</param_id>")
        << "id=150 fmt=2 digits=4 scale=0 access=RW\nid=150 fmt=2 digits=4 scale=0 access=R\n"
           "id=250 fmt=2 digits=4 scale=0 access=RW";
    // Range bounds take the hex attribute just as ids do. They come before the id here, so 0x10ff,
    // which is 4351, is already judged by the new range and matches its upper bound.
    QTest::newRow("hex range before the id")
        << param("<is_setting_low_range type=\"hex\">0x1000</is_setting_low_range>"
                 "<is_setting_hight_range type=\"hex\">10ff</is_setting_hight_range>"
                 "<param_id type=\"hex\">0x10ff</param_id>")
        << "id=4351 fmt=2 digits=4 scale=0 access=RW";
    QTest::newRow("russian name") << param("<name lang=\"russian\">Давление</name>")
                                  << base + " name='Давление'";
    // Only a name with lang="russian" counts; another language or no attribute at all leaves the
    // name empty.
    QTest::newRow("other names skipped")
        << param("<name lang=\"english\">Pressure</name><name>P</name>") << base;
    QTest::newRow("last russian name wins")
        << param("<name lang=\"russian\">A</name><name lang=\"russian\">B</name>")
        << base + " name='B'";
    // The elements frmt and format are two spellings of the same setting.
    QTest::newRow("frmt DEC") << param("<frmt>DEC</frmt>") << base;
    // Changing the format alone does not recompute the digits, so the default four remain.
    QTest::newRow("format BIN") << param("<format>BIN</format>")
                                << "id=0 fmt=1 digits=4 scale=0 access=R";
    QTest::newRow("format HEX") << param("<format>HEX</format>")
                                << "id=0 fmt=4 digits=4 scale=0 access=R";
    // The match is case sensitive: lower-case dec is not DEC and falls to hexadecimal, format 4.
    QTest::newRow("unknown format is hex")
        << param("<frmt>dec</frmt>") << "id=0 fmt=4 digits=4 scale=0 access=R";
    // Decimal digits are those that fit fully in the given bits, bits times log10(2) rounded down:
    // 8 bits give 2.4, so 2; 24 give 7.2, so 7; 32 give 9.6, so 9.
    QTest::newRow("decimal bytes 1")
        << param("<byte_length>1</byte_length>") << "id=0 fmt=2 digits=2 scale=0 access=R";
    QTest::newRow("decimal bytes 3")
        << param("<byte_length>3</byte_length>") << "id=0 fmt=2 digits=7 scale=0 access=R";
    QTest::newRow("decimal bytes 4")
        << param("<byte_length>4</byte_length>") << "id=0 fmt=2 digits=9 scale=0 access=R";
    // Hexadecimal takes two digits per byte and binary eight, so 3 bytes give 6 and 2 bytes give
    // 16.
    QTest::newRow("hex bytes 3") << param("<format>HEX</format><byte_length>3</byte_length>")
                                 << "id=0 fmt=4 digits=6 scale=0 access=R";
    QTest::newRow("bin bytes 2") << param("<format>BIN</format><byte_length>2</byte_length>")
                                 << "id=0 fmt=1 digits=16 scale=0 access=R";
    // A length that does not parse counts as 0 and sets zero digits, unlike the lengths out of
    // range below, which leave the old count in place.
    QTest::newRow("bytes unreadable")
        << param("<byte_length>two</byte_length>") << "id=0 fmt=2 digits=0 scale=0 access=R";
    // 1000 bytes are 8000 bits, or 2408 decimal digits. The count may not exceed 255, so the
    // element has no effect and the default of four stays.
    QTest::newRow("bytes above 255 digits ignored")
        << param("<byte_length>1000</byte_length>") << base;
    QTest::newRow("negative bytes ignored") << param("<byte_length>-1</byte_length>") << base;
    QTest::newRow("decimal bits 16") << param("<bit_length>16</bit_length>") << base;
    // Digits are computed with the format known when the length is read. With HEX already set, 24
    // bits are 6 digits; in the next row the length is still taken as decimal, giving 7, and HEX
    // does not correct it afterwards.
    QTest::newRow("HEX then bits 24") << param("<format>HEX</format><bit_length>24</bit_length>")
                                      << "id=0 fmt=4 digits=6 scale=0 access=R";
    QTest::newRow("bits 24 then HEX") << param("<bit_length>24</bit_length><format>HEX</format>")
                                      << "id=0 fmt=4 digits=7 scale=0 access=R";
    QTest::newRow("bin bits 12") << param("<format>BIN</format><bit_length>12</bit_length>")
                                 << "id=0 fmt=1 digits=12 scale=0 access=R";
    // In binary one bit is one digit, so 256 is the first length that goes over the limit of 255.
    QTest::newRow("bits above 255 digits ignored")
        << param("<format>BIN</format><bit_length>256</bit_length>")
        << "id=0 fmt=1 digits=4 scale=0 access=R";
    // The file gives the scale as a factor and the descriptor keeps its power of ten. Factors from
    // -9 to 9 contain no full ten and give 0.
    QTest::newRow("scale 1") << param("<scale>1</scale>") << base;
    QTest::newRow("scale 9") << param("<scale>9</scale>") << base;
    QTest::newRow("scale -9") << param("<scale>-9</scale>") << base;
    QTest::newRow("scale 10") << param("<scale>10</scale>")
                              << "id=0 fmt=2 digits=4 scale=1 access=R";
    QTest::newRow("scale 1000") << param("<scale>1000</scale>")
                                << "id=0 fmt=2 digits=4 scale=3 access=R";
    // The power is rounded towards zero: 5021 lies between 1000 and 10000 and gives 3.
    QTest::newRow("scale 5021") << param("<scale>5021</scale>")
                                << "id=0 fmt=2 digits=4 scale=3 access=R";
    // A negative factor gives a negative power, so -10 becomes -1 and -1000 becomes -3.
    QTest::newRow("scale -10") << param("<scale>-10</scale>")
                               << "id=0 fmt=2 digits=4 scale=-1 access=R";
    QTest::newRow("scale -1000") << param("<scale>-1000</scale>")
                                 << "id=0 fmt=2 digits=4 scale=-3 access=R";
    QTest::newRow("scale unreadable") << param("<scale>1e3</scale>") << base;
    QTest::newRow("signed") << param("<signed>1</signed>") << base + " signed";
    // Only the low byte of the number decides: 256 is 0x100 with low byte 0, so unsigned, while
    // 257 is 0x101 with low byte 1, so signed.
    QTest::newRow("signed low byte zero") << param("<signed>256</signed>") << base;
    QTest::newRow("signed 257") << param("<signed>257</signed>") << base + " signed";
    // A later element can clear the flag again, so the last one wins.
    QTest::newRow("signed then unsigned") << param("<signed>1</signed><signed>0</signed>") << base;
    QTest::newRow("signed unreadable") << param("<signed>yes</signed>") << base;
    QTest::newRow("unit") << param("<unit>атм</unit>") << base + " unit='атм'";
    QTest::newRow("access W") << param("<access_type>W</access_type>")
                              << "id=0 fmt=2 digits=4 scale=0 access=W";
    QTest::newRow("access RW") << param("<access_type>RW</access_type>")
                               << "id=0 fmt=2 digits=4 scale=0 access=RW";
    // Any text other than R or W, including an empty one and a lower-case r, gives read and write
    // access.
    QTest::newRow("access empty") << param("<access_type></access_type>")
                                  << "id=0 fmt=2 digits=4 scale=0 access=RW";
    QTest::newRow("access other") << param("<access_type>r</access_type>")
                                  << "id=0 fmt=2 digits=4 scale=0 access=RW";
    // Limits are kept as bytes, so the upper-case digits of the file come out in lower case. The
    // dump prints min first whatever order the file uses.
    QTest::newRow("limits") << param("<max>0F270000</max><min>14000000</min>")
                            << base + " min=14000000 max=0f270000";
    QTest::newRow("pairs in order")
        << param("<pairs><pair><hex_string>0100</hex_string><string>Один</string></pair>"
                 "<pair><hex_string>0200</hex_string><string>Два</string></pair></pairs>")
        << base + " pairs=0100:Один,0200:Два";
    // A pair with one half missing is kept with that half empty, giving ":x" and "01:", while an
    // unknown element beside or inside a pair is skipped.
    QTest::newRow("pair children missing")
        << param("<pairs><pair><string>x</string></pair><note>n</note>"
                 "<pair><hex_string>01</hex_string><extra/></pair></pairs>")
        << base + " pairs=:x,01:";
    // An unknown element is skipped together with its contents. The id 9 nested in BCDformat must
    // not reach the parameter, which takes 7 from its own child.
    QTest::newRow("unknown children skipped")
        << param("<name_eng>P</name_eng><short_name>p</short_name><short_name1>p1</short_name1>"
                 "<unit_prefix>k</unit_prefix><unit_scale>1</unit_scale>"
                 "<BCDformat><param_id>9</param_id></BCDformat><param_id>7</param_id>")
        << "id=7 fmt=2 digits=4 scale=0 access=R";
}

void TestDeviceModelElements::readParameter()
{
    QFETCH(QString, fragment);
    QFETCH(QString, expected);
    QString error;
    const QList<ParamDescriptor> list = readParameters(fragment, &error);
    // Checked first, since a failed comparison ends the row and a parse error explains more than a
    // wrong dump would.
    QCOMPARE(error, QString());
    QCOMPARE(dumpAll(list), expected);
}

void TestDeviceModelElements::writeParameter_data()
{
    QTest::addColumn<QString>("fragment");
    QTest::addColumn<QString>("expected");
    // The id, name, bit length and access are written even at their defaults, while decimal
    // format, scale 0 and empty fields are left out. Four decimal digits need 13.3 bits, rounded
    // up to 14, and reading 14 bits gives four digits again.
    QTest::newRow("defaults") << param("<param_id>5</param_id>")
                              << "<parameter><param_id>5</param_id><name lang=\"russian\"></name>"
                                 "<bit_length>14</bit_length><access_type>R</access_type>"
                                 "</parameter>";
    // Children come out in a fixed order whatever the input order. The 24 bits make three bytes,
    // and pair keys are padded with zeros or cut to that length: 02 becomes 020000 and 01020304
    // becomes 010203. The limits keep their own two bytes.
    QTest::newRow("every child")
        << param("<param_id>150</param_id><name lang=\"russian\">Давление</name>"
                 "<format>HEX</format><bit_length>24</bit_length><scale>1000</scale>"
                 "<unit>атм</unit><signed>1</signed><max>0F27</max><min>0100</min>"
                 "<pairs><pair><hex_string>0100</hex_string><string>Один</string></pair>"
                 "<pair><hex_string>02</hex_string><string>Два</string></pair>"
                 "<pair><hex_string>01020304</hex_string><string>Три</string></pair></pairs>")
        << "<parameter><param_id>150</param_id><name lang=\"russian\">Давление</name>"
           "<format>HEX</format><bit_length>24</bit_length><scale>1000</scale>"
           "<unit>атм</unit><signed>1</signed><access_type>RW</access_type><max>0f27</max>"
           "<min>0100</min><pairs>"
           "<pair><hex_string>010000</hex_string><string>Один</string></pair>"
           "<pair><hex_string>020000</hex_string><string>Два</string></pair>"
           "<pair><hex_string>010203</hex_string><string>Три</string></pair>"
           "</pairs></parameter>";
    QTest::newRow("negative scale, write only")
        << param("<scale>-100</scale><access_type>W</access_type>")
        << "<parameter><param_id>0</param_id><name lang=\"russian\"></name>"
           "<bit_length>14</bit_length><scale>-100</scale><access_type>W</access_type>"
           "</parameter>";
    QTest::newRow("binary")
        << param("<format>BIN</format><bit_length>12</bit_length>")
        << "<parameter><param_id>0</param_id><name lang=\"russian\"></name>"
           "<format>BIN</format><bit_length>12</bit_length><access_type>R</access_type>"
           "</parameter>";
    // Nine decimal digits need 29.9 bits, so 30 is written rather than the 32 that were read. Both
    // lengths give nine digits.
    QTest::newRow("decimal 4 bytes")
        << param("<byte_length>4</byte_length>")
        << "<parameter><param_id>0</param_id><name lang=\"russian\"></name>"
           "<bit_length>30</bit_length><access_type>R</access_type></parameter>";
    // 77 digits need 256 bits: the whole count is written, not its low byte.
    QTest::newRow("decimal 32 bytes")
        << param("<byte_length>32</byte_length>")
        << "<parameter><param_id>0</param_id><name lang=\"russian\"></name>"
           "<bit_length>256</bit_length><access_type>R</access_type></parameter>";
    // The carriage return has to be written as a character reference, because an XML parser turns
    // a bare one into a line feed.
    QTest::newRow("texts with markup and a carriage return")
        << param("<name lang=\"russian\">a&lt;b&amp;c&#13;d</name><unit>&quot;</unit>")
        << "<parameter><param_id>0</param_id><name lang=\"russian\">a&lt;b&amp;c&#13;d</name>"
           "<bit_length>14</bit_length><unit>&quot;</unit><access_type>R</access_type></parameter>";
}

void TestDeviceModelElements::writeParameter()
{
    QFETCH(QString, fragment);
    QFETCH(QString, expected);
    // For an empty list value(0) gives a default parameter, so a fragment that yields nothing
    // fails the comparison instead of indexing out of range.
    QCOMPARE(write(readParameters(fragment).value(0)), expected);
}

void TestDeviceModelElements::parameterRoundTrip_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("BIN") << int(ParamDescriptor::Bin);
    QTest::newRow("DEC") << int(ParamDescriptor::Dec);
    QTest::newRow("HEX") << int(ParamDescriptor::Hex);
}

// Every digit count of every format survives writing and reading, together
// with the other fields.
void TestDeviceModelElements::parameterRoundTrip()
{
    QFETCH(int, format);
    // Covers the full range of the one-byte digit count, including zero. The first count that
    // fails ends the row.
    for (int digits = 0; digits <= 255; ++digits) {
        ParamDescriptor d;
        // Ids from 1000 to 1255 lie outside the default setting range, so the access read back has
        // to come from the written access_type.
        d.paramId = 1000 + digits;
        d.setFormat(format);
        d.digits = quint8(digits);
        // Cycles through the powers -9 to 9: 0 digits give -9, 9 give 0 and 18 give 9.
        d.scale = qint8(digits % 19 - 9);
        d.setFlag(ParamDescriptor::SignedFlag, digits & 1);
        // The remainder by three picks the access: 0 is read only, 1 is write only and 2 is both.
        // A parameter with neither is not tried.
        d.setFlag(ParamDescriptor::ReadFlag, digits % 3 != 1);
        d.setFlag(ParamDescriptor::WriteFlag, digits % 3 != 0);
        // The line break and the trailing space show whether text survives unchanged.
        d.name = QStringLiteral("Параметр\r\n %1 ").arg(digits);
        d.unit = digits % 2 ? QStringLiteral("°C") : QString();
        // Limit and pair key get exactly the parameter's byte length, since a key of another
        // length would be padded or cut when written and could not compare equal.
        d.maxValue = QByteArray(d.byteLength(), char(digits));
        d.pairList << ParamDescriptor::Pair(QByteArray(d.byteLength(), '\1'),
                                            QStringLiteral("один"));
        const QString written = write(d);
        const QList<ParamDescriptor> back = readParameters(written);
        QCOMPARE(back.size(), 1);
        QCOMPARE(dumpDescriptor(back[0]), dumpDescriptor(d));
        // Writing the parameter that was read back must give the same text, so saving repeatedly
        // does not drift.
        QCOMPARE(write(back[0]), written);
    }
}

void TestDeviceModelElements::readCell_data()
{
    QTest::addColumn<QString>("fragment");
    QTest::addColumn<QString>("expected");
    // With no children the address is 0x40000, the parameter id -1 and the time 60000 ms, with two
    // zero bytes of data.
    QTest::newRow("no children") << cell("")
                                 << "addr=40000 id=-1 poff=0 tuo=0 bit=0 ms=60000 data=0000";
    // A type of 0 in the address is replaced by 4, so 0x000010 becomes 0x40010; other types, such
    // as 3 and 1 in the rows below, stay.
    QTest::newRow("type byte 0 is an input register")
        << cell("<cell_address type=\"hex\">0x000010</cell_address><param_id>5</param_id>")
        << "addr=40010 id=5 poff=0 tuo=0 bit=0 ms=60000 data=0000";
    QTest::newRow("holding register") << cell("<cell_address type=\"hex\">0x30010</cell_address>")
                                      << "addr=30010 id=-1 poff=0 tuo=0 bit=0 ms=60000 data=0000";
    QTest::newRow("address without 0x") << cell("<cell_address>30010</cell_address>")
                                        << "addr=30010 id=-1 poff=0 tuo=0 bit=0 ms=60000 data=0000";
    // Cell addresses are hexadecimal whatever the attribute says, so 10 marked as dec is still
    // 0x10.
    QTest::newRow("address type attribute ignored")
        << cell("<cell_address type=\"dec\">10</cell_address>")
        << "addr=40010 id=-1 poff=0 tuo=0 bit=0 ms=60000 data=0000";
    // Only the low four bits of the type byte decide whether a type is given. In 0x100010 they are
    // zero, so 4 is added and the byte becomes 0x14.
    QTest::newRow("bits 4-6 are no type")
        << cell("<cell_address>0x100010</cell_address>")
        << "addr=140010 id=-1 poff=0 tuo=0 bit=0 ms=60000 data=0000";
    QTest::newRow("coil") << cell("<cell_address>0x10007</cell_address>")
                          << "addr=10007 id=-1 poff=0 tuo=0 bit=0 ms=60000 data=0000";
    QTest::newRow("address unreadable") << cell("<cell_address>zz</cell_address>")
                                        << "addr=40000 id=-1 poff=0 tuo=0 bit=0 ms=60000 data=0000";
    QTest::newRow("hex param id") << cell("<param_id type=\"hex\">0x1f</param_id>")
                                  << "addr=40000 id=31 poff=0 tuo=0 bit=0 ms=60000 data=0000";
    // An unreadable id gives 0, whereas a missing one leaves -1.
    QTest::newRow("param id unreadable") << cell("<param_id>x</param_id>")
                                         << "addr=40000 id=0 poff=0 tuo=0 bit=0 ms=60000 data=0000";
    QTest::newRow("offsets") << cell("<param_offset>2</param_offset><transfer_unit_offset_bit>4</"
                                     "transfer_unit_offset_bit>")
                             << "addr=40000 id=-1 poff=2 tuo=0 bit=4 ms=60000 data=0000";
    // A byte offset also sets the bit offset to eight times its value, so 1 gives bit 8.
    QTest::newRow("byte offset") << cell("<transfer_unit_offset>1</transfer_unit_offset>")
                                 << "addr=40000 id=-1 poff=0 tuo=1 bit=8 ms=60000 data=0000";
    QTest::newRow("byte offset, then bit offset")
        << cell("<transfer_unit_offset>1</transfer_unit_offset>"
                "<transfer_unit_offset_bit>4</transfer_unit_offset_bit>")
        << "addr=40000 id=-1 poff=0 tuo=1 bit=4 ms=60000 data=0000";
    // Here the byte offset comes last and overwrites bit 4 with 8; in the row above the bit offset
    // comes last and stays.
    QTest::newRow("bit offset, then byte offset")
        << cell("<transfer_unit_offset_bit>4</transfer_unit_offset_bit>"
                "<transfer_unit_offset>1</transfer_unit_offset>")
        << "addr=40000 id=-1 poff=0 tuo=1 bit=8 ms=60000 data=0000";
    QTest::newRow("bit offset of whole bytes alone, as earlier saves kept a high byte")
        << cell("<transfer_unit_offset_bit>8</transfer_unit_offset_bit>")
        << "addr=40000 id=-1 poff=0 tuo=1 bit=8 ms=60000 data=0000";
    QTest::newRow("offsets unreadable")
        << cell("<param_offset>a</param_offset><transfer_unit_offset>b</transfer_unit_offset>")
        << "addr=40000 id=-1 poff=0 tuo=0 bit=0 ms=60000 data=0000";
    QTest::newRow("updating time") << cell("<updating_time_ms>500</updating_time_ms>")
                                   << "addr=40000 id=-1 poff=0 tuo=0 bit=0 ms=500 data=0000";
    // Zero, a negative number and unreadable text all become -1.
    QTest::newRow("updating time 0") << cell("<updating_time_ms>0</updating_time_ms>")
                                     << "addr=40000 id=-1 poff=0 tuo=0 bit=0 ms=-1 data=0000";
    QTest::newRow("updating time negative")
        << cell("<updating_time_ms>-5</updating_time_ms>")
        << "addr=40000 id=-1 poff=0 tuo=0 bit=0 ms=-1 data=0000";
    QTest::newRow("updating time unreadable")
        << cell("<updating_time_ms>1s</updating_time_ms>")
        << "addr=40000 id=-1 poff=0 tuo=0 bit=0 ms=-1 data=0000";
    // A default applies from the next cell on, because a cell takes its own time before its
    // children are read. Cell 1 therefore keeps 60000 and cell 2 gets 1000. Cell 4 still has 1000
    // although it sets the default to 0, and cell 5 then gets -1.
    QTest::newRow("default for the cells after it")
        << cell("<param_id>1</param_id><default_updating_time_ms>1000</default_updating_time_ms>") +
               cell("<param_id>2</param_id>") +
               cell("<param_id>3</param_id><updating_time_ms>250</updating_time_ms>") +
               cell(
                   "<default_updating_time_ms>0</default_updating_time_ms><param_id>4</param_id>") +
               cell("<param_id>5</param_id>")
        << "addr=40000 id=1 poff=0 tuo=0 bit=0 ms=60000 data=0000\n"
           "addr=40000 id=2 poff=0 tuo=0 bit=0 ms=1000 data=0000\n"
           "addr=40000 id=3 poff=0 tuo=0 bit=0 ms=250 data=0000\n"
           "addr=40000 id=4 poff=0 tuo=0 bit=0 ms=1000 data=0000\n"
           "addr=40000 id=5 poff=0 tuo=0 bit=0 ms=-1 data=0000";
    QTest::newRow("unknown children skipped")
        << cell("<comment><param_id>9</param_id></comment><param_id>3</param_id>")
        << "addr=40000 id=3 poff=0 tuo=0 bit=0 ms=60000 data=0000";
}

void TestDeviceModelElements::readCell()
{
    QFETCH(QString, fragment);
    QFETCH(QString, expected);
    QCOMPARE(dumpAll(readCells(fragment)), expected);
}

void TestDeviceModelElements::writeCell_data()
{
    QTest::addColumn<QString>("fragment");
    QTest::addColumn<QString>("expected");
    // The start shared by the rows built on the address below: 0x10 is written back with its type
    // as 0x40010. The offsets and the time follow only when they differ from what a reader would
    // assume.
    const QString head = QStringLiteral("<cell><cell_address type=\"hex\">0x40010</cell_address>"
                                        "<param_id>5</param_id>");
    const QString address =
        QStringLiteral("<cell_address>0x10</cell_address><param_id>5</param_id>");
    QTest::newRow("plain") << cell(address) << head + "</cell>";
    QTest::newRow("no parameter") << cell("")
                                  << "<cell><cell_address type=\"hex\">0x40000</cell_address>"
                                     "<param_id>-1</param_id></cell>";
    QTest::newRow("offsets and time")
        << cell(address + "<param_offset>2</param_offset>"
                          "<transfer_unit_offset_bit>4</transfer_unit_offset_bit>"
                          "<updating_time_ms>1000</updating_time_ms>")
        << head + "<param_offset>2</param_offset><transfer_unit_offset_bit>4</"
                  "transfer_unit_offset_bit>"
                  "<updating_time_ms>1000</updating_time_ms></cell>";
    // The time is written as the stored -1, not as the 0 that was read.
    QTest::newRow("no time") << cell(address + "<updating_time_ms>0</updating_time_ms>")
                             << head + "<updating_time_ms>-1</updating_time_ms></cell>";
    // Bit 8 follows from byte 1, so no bit offset is written. In the last row bit 0 differs from
    // it and has to be written too.
    QTest::newRow("byte offset keeps its place")
        << cell(address + "<transfer_unit_offset>1</transfer_unit_offset>")
        << head + "<transfer_unit_offset>1</transfer_unit_offset></cell>";
    QTest::newRow("high byte saved as a bit offset alone")
        << cell(address + "<transfer_unit_offset_bit>8</transfer_unit_offset_bit>")
        << head + "<transfer_unit_offset>1</transfer_unit_offset></cell>";
    QTest::newRow("byte offset with its own bit offset")
        << cell(address + "<transfer_unit_offset>1</transfer_unit_offset>"
                          "<transfer_unit_offset_bit>0</transfer_unit_offset_bit>")
        << head + "<transfer_unit_offset>1</transfer_unit_offset>"
                  "<transfer_unit_offset_bit>0</transfer_unit_offset_bit></cell>";
}

void TestDeviceModelElements::writeCell()
{
    QFETCH(QString, fragment);
    QFETCH(QString, expected);
    QCOMPARE(write(readCells(fragment).value(0)), expected);
}

void TestDeviceModelElements::cellRoundTrip_data()
{
    QTest::addColumn<QString>("fragment");
    QTest::newRow("input register")
        << cell("<cell_address>0x10</cell_address><param_id>5</param_id>");
    QTest::newRow("coil, once a day")
        << cell("<cell_address>0x10007</cell_address><updating_time_ms>-1</updating_time_ms>");
    QTest::newRow("high byte of a setting") << cell(
        "<cell_address>0x30105</cell_address><transfer_unit_offset>1</transfer_unit_offset>");
    QTest::newRow("byte and bit offset") << cell(
        "<transfer_unit_offset>3</transfer_unit_offset>"
        "<transfer_unit_offset_bit>12</transfer_unit_offset_bit><param_offset>7</param_offset>");
    // 40 bytes are 320 bits, more than the 255 one byte can hold, so this tries the derived bit
    // offset beyond that limit.
    QTest::newRow("byte offset wraps the bit offset")
        << cell("<transfer_unit_offset>40</transfer_unit_offset>");
    // This address and the negative one below need all 32 bits, so they show whether the sign bit
    // survives the hexadecimal text.
    QTest::newRow("top of the address range") << cell("<cell_address>0xffffffff</cell_address>");
    QTest::newRow("negative address") << cell("<cell_address>-0x10</cell_address>");
    // The second cell gets 5 ms from the first. Reading back starts from the reset default, so the
    // time must be written in the cell itself.
    QTest::newRow("default time") << cell(
                                         "<default_updating_time_ms>5</default_updating_time_ms>") +
                                         cell("<param_id>2</param_id>");
}

// What a file gives reads back to the same cells once written.
void TestDeviceModelElements::cellRoundTrip()
{
    QFETCH(QString, fragment);
    const QList<ModbusTransferUnit> first = readCells(fragment);
    QString written;
    for (const ModbusTransferUnit &u : first)
        written += write(u);
    // The cells are compared rather than the XML, since the written form may differ from the
    // fragment, for example in the address.
    QCOMPARE(dumpAll(readCells(written)), dumpAll(first));
}

void TestDeviceModelElements::textWithChildElementFails()
{
    QString error;
    // An element inside plain text must raise a reader error instead of quietly giving a shortened
    // or joined unit. Only the error matters here, so the returned list is ignored.
    readParameters(param("<unit>k<b/>m</unit>"), &error);
    QVERIFY(!error.isEmpty());
}

// Supplies a main() without a GUI application, as nothing here needs a display. The moc include
// after it is required because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestDeviceModelElements)
#include "tst_devicemodelelements.moc"
