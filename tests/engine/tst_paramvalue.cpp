/*
 * Checks how parameter values are stored as bytes and turned into text, by running ParamDescriptor
 * and ParamValue through Qt Test. A descriptor supplies format, digits, scale, unit, limits and
 * pairs; a value built on its address holds the raw bytes, lowest byte first, and the time of the
 * last change. Table slots ending in _data fill rows that the slot of the same base name fetches
 * once per row, so column names and types must agree between the two. The other slots follow one
 * object through a sequence of calls, where the order of the steps matters.
 */
#include "engine/paramvalue.h"
#include "engine/transferunit.h"

#include <QtTest>

class TestParamValue : public QObject
{
    Q_OBJECT
private slots:
    void byteLength_data();
    void byteLength();
    void texts_data();
    void texts();
    void pairsAndLimits_data();
    void pairsAndLimits();
    void setFromText_data();
    void setFromText();
    void setFromTransferUnitKeepsTime();
    void binaryValueIsMasked();
    void changedBefore_data();
    void changedBefore();
    void describeAndTestParameter();
    void narrowTextsRoundTrip();
};

namespace {

// Builds the descriptor shared by most tests. The formats used in the tables are 1 for binary, 2
// for decimal and 4 for hex. Digits and scale are narrowed to 8 bits, so rows must stay within 0
// to 255 and -128 to 127. The default unit "V" is why expected display texts end in " V".
ParamDescriptor descriptor(int format, int digits, int scale = 0, const QString &unit = "V")
{
    ParamDescriptor d;
    d.setFormat(format);
    d.digits = quint8(digits);
    d.scale = qint8(scale);
    d.unit = unit;
    return d;
}

} // namespace

void TestParamValue::byteLength_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("digits");
    QTest::addColumn<int>("bytes");
    // Decimal length is the fewest bytes that hold the largest number with that many digits: 9999
    // fits in 2 bytes, 99999 is above 65535 and needs 3, and 9999999999 is above 4294967295 and
    // needs 5.
    QTest::newRow("dec 4") << 2 << 4 << 2;
    QTest::newRow("dec 5") << 2 << 5 << 3;
    QTest::newRow("dec 9") << 2 << 9 << 4;
    QTest::newRow("dec 10") << 2 << 10 << 5;
    // Hex packs two digits into a byte and binary eight, with a part-filled byte counted whole, so
    // 14 binary digits take 2 bytes.
    QTest::newRow("hex 4") << 4 << 4 << 2;
    QTest::newRow("hex 6") << 4 << 6 << 3;
    QTest::newRow("bin 14") << 1 << 14 << 2;
    QTest::newRow("bin 1") << 1 << 1 << 1;
}

void TestParamValue::byteLength()
{
    QFETCH(int, format);
    QFETCH(int, digits);
    QFETCH(int, bytes);
    ParamDescriptor d = descriptor(format, digits);
    QCOMPARE(int(d.byteLength()), bytes);
    ParamValue v(&d);
    // A new value is already zero-filled to the descriptor's length, and its changedTime is -1
    // until a transfer unit is stored.
    QCOMPARE(v.value, QByteArray(bytes, '\0'));
    QCOMPARE(v.changedTime, -1);
}

void TestParamValue::texts_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("digits");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("display");
    // Empty bytes tell texts() to keep the value as constructed, so this row shows the text of two
    // zero bytes.
    QTest::newRow("new decimal") << 2 << 4 << 0 << QByteArray() << "0"
                                 << "0 V";
    // The bytes e2 04 are 0x04e2, or 1250. A positive scale places the decimal point, giving 12.50
    // with its trailing zero; the negative scale in the next row multiplies by 100 instead, giving
    // 125000.
    QTest::newRow("scale 2") << 2 << 4 << 2 << QByteArray::fromHex("e204") << "12.50"
                             << "12.50 V";
    QTest::newRow("scale -2") << 2 << 4 << -2 << QByteArray::fromHex("e204") << "125000"
                              << "125000 V";
    // 0xc5 is 11000101 in bits; only the low six are shown, with leading zeros kept.
    QTest::newRow("binary 6") << 1 << 6 << 0 << QByteArray::fromHex("c5") << "000101"
                              << "000101 V";
    QTest::newRow("binary 64 keeps all")
        << 1 << 64 << 0 << QByteArray::fromHex("0100000000000080")
        << "1000000000000000000000000000000000000000000000000000000000000001"
        << "1000000000000000000000000000000000000000000000000000000000000001 V";
    // The 0x prefix belongs to displayText() alone; text() returns bare lower-case digits without
    // leading zeros.
    QTest::newRow("hex") << 4 << 4 << 0 << QByteArray::fromHex("1a00") << "1a"
                         << "0x1a V";
    QTest::newRow("hex zero") << 4 << 4 << 0 << QByteArray::fromHex("0000") << "0"
                              << "0x0 V";
    // The ninth byte is ignored, and with scale 0 the first eight are read as unsigned, giving
    // 2^64 - 1. The next row has a scale of 1, so its eight bytes are read as signed: -10 divided
    // by 10 gives -1.0.
    QTest::newRow("9 bytes show the first 8")
        << 2 << 20 << 0 << QByteArray::fromHex("ffffffffffffffff01") << "18446744073709551615"
        << "18446744073709551615 V";
    QTest::newRow("8 bytes divided as signed")
        << 2 << 19 << 1 << QByteArray::fromHex("f6ffffffffffffff") << "-1.0"
        << "-1.0 V";
    QTest::newRow("other format like decimal") << 0 << 4 << 0 << QByteArray::fromHex("0a00") << "10"
                                               << "10 V";
}

void TestParamValue::texts()
{
    QFETCH(int, format);
    QFETCH(int, digits);
    QFETCH(int, scale);
    QFETCH(QByteArray, bytes);
    ParamDescriptor d = descriptor(format, digits, scale);
    ParamValue v(&d);
    if (!bytes.isEmpty())
        v.value = bytes;
    QTEST(v.text(), "text");
    QTEST(v.displayText(), "display");
}

void TestParamValue::pairsAndLimits_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("minValue");
    QTest::addColumn<QByteArray>("maxValue");
    QTest::addColumn<bool>("below");
    QTest::addColumn<bool>("above");
    QTest::addColumn<QString>("display");
    // An empty array stands for a limit that is not set, which neither belowMin() nor aboveMax()
    // may report as crossed.
    const QByteArray none;
    // Limits compare as numbers, not byte by byte: 00 01 is 256 and 14 00 00 00 is 20. A plain
    // byte comparison would see 00 before 14 and wrongly call the value too low. The lengths also
    // differ, so equal length cannot be assumed.
    QTest::newRow("256 vs min 20") << QByteArray::fromHex("0001") << QByteArray::fromHex("14000000")
                                   << none << false << false << "256 V";
    QTest::newRow("256 vs max 99") << QByteArray::fromHex("0001") << none
                                   << QByteArray::fromHex("6300") << false << true << "256 V";
    QTest::newRow("5 vs min 20") << QByteArray::fromHex("0500") << QByteArray::fromHex("14000000")
                                 << none << true << false << "5 V";
    QTest::newRow("no limits") << QByteArray::fromHex("ffff") << none << none << false << false
                               << "65535 V";
    // A matching pair replaces the whole display text, unit included. The key must match the
    // value's bytes exactly: in the next row 02 00 does not match the one-byte key 02, so the
    // number is shown.
    QTest::newRow("pair") << QByteArray::fromHex("0100") << none << none << false << false << "On";
    QTest::newRow("key of another length")
        << QByteArray::fromHex("0200") << none << none << false << false << "2 V";
}

void TestParamValue::pairsAndLimits()
{
    QFETCH(QByteArray, bytes);
    ParamDescriptor d = descriptor(2, 4);
    QFETCH(QByteArray, minValue);
    QFETCH(QByteArray, maxValue);
    d.minValue = minValue;
    d.maxValue = maxValue;
    ParamValue plain(&d);
    QCOMPARE(plain.pairText(), QString(""));
    // QCOMPARE treats null and empty strings as equal, so the null check has to be separate.
    // Without a matching pair the text is empty but not null, unlike maxText(), which is null when
    // no limit is set.
    QVERIFY(!plain.pairText().isNull());
    d.pairList << ParamDescriptor::Pair(QByteArray::fromHex("0100"), "On")
               << ParamDescriptor::Pair(QByteArray::fromHex("02"), "Two");
    ParamValue v(&d);
    v.value = bytes;
    QTEST(v.belowMin(), "below");
    QTEST(v.aboveMax(), "above");
    QTEST(v.displayText(), "display");
    QCOMPARE(d.minText(), minValue.isEmpty() ? QString() : d.valueToText(minValue));
    QCOMPARE(d.maxText().isNull(), maxValue.isEmpty());
}

void TestParamValue::setFromText_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("scale");
    // The column holds the QVariant itself, so the type inside it reaches setFromText(), which
    // chooses its conversion by that type.
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QByteArray>("bytes");
    // Must equal the bytes that setFromText() puts in the value first; a refused input has to
    // leave them untouched.
    const QByteArray before = QByteArray::fromHex("aa55");
    // Whole-number text is scaled: 12 with scale 1 becomes 120, or 0x78. Text with a fraction is
    // rounded without scaling, so 12.5 in the next row becomes 13, or 0x0d.
    QTest::newRow("text 12 scale 1")
        << 2 << 1 << QVariant("12") << true << QByteArray::fromHex("7800");
    QTest::newRow("text 12.5 rounds")
        << 2 << 1 << QVariant("12.5") << true << QByteArray::fromHex("0d00");
    QTest::newRow("double 125.0") << 2 << 1 << QVariant(125.0) << true
                                  << QByteArray::fromHex("7d00");
    // 0.29 * 100 is slightly less than 29 in floating point. Rounding stores 29, or 0x1d, where
    // truncation would store 28.
    QTest::newRow("double 0.29*100 rounds")
        << 2 << 2 << QVariant(0.29 * 100) << true << QByteArray::fromHex("1d00");
    // Integers are scaled as well: 3 with scale 2 becomes 300, or 0x012c. With scale -1 the
    // division drops the remainder, so 129 becomes 12.
    QTest::newRow("int scale 2") << 2 << 2 << QVariant(3) << true << QByteArray::fromHex("2c01");
    QTest::newRow("uint scale -1")
        << 2 << -1 << QVariant(129u) << true << QByteArray::fromHex("0c00");
    QTest::newRow("ulonglong") << 2 << 0 << QVariant(quint64(0x1234)) << true
                               << QByteArray::fromHex("3412");
    QTest::newRow("negative keeps low bytes")
        << 2 << 0 << QVariant(-2) << true << QByteArray::fromHex("feff");
    QTest::newRow("hex ff") << 4 << 0 << QVariant("ff") << true << QByteArray::fromHex("ff00");
    QTest::newRow("hex 0x prefix")
        << 4 << 0 << QVariant("0x1A2") << true << QByteArray::fromHex("a201");
    // For a hex parameter the integer's decimal digits are read as hex, so 10 is stored as 0x10.
    QTest::newRow("hex int read as hex")
        << 4 << 0 << QVariant(10) << true << QByteArray::fromHex("1000");
    QTest::newRow("hex xyz refused") << 4 << 0 << QVariant("xyz") << false << before;
    QTest::newRow("decimal xyz refused") << 2 << 0 << QVariant("xyz") << false << before;
    QTest::newRow("false is 0") << 2 << 0 << QVariant(false) << true << QByteArray::fromHex("0000");
    QTest::newRow("true refused") << 2 << 0 << QVariant(true) << false << before;
    // A byte array is taken as it is, even when its length differs from the descriptor's two
    // bytes.
    QTest::newRow("bytes replace") << 2 << 0 << QVariant(QByteArray::fromHex("010203")) << true
                                   << QByteArray::fromHex("010203");
    QTest::newRow("longlong refused") << 2 << 0 << QVariant(qint64(5)) << false << before;
    QTest::newRow("char refused") << 2 << 0 << QVariant(QChar('5')) << false << before;
    QTest::newRow("list refused") << 2 << 0 << QVariant(QVariantList{1}) << false << before;
    QTest::newRow("string list refused") << 2 << 0 << QVariant(QStringList{"1"}) << false << before;
    QTest::newRow("map refused") << 2 << 0 << QVariant(QVariantMap{{"a", 1}}) << false << before;
    QTest::newRow("invalid refused") << 2 << 0 << QVariant() << false << before;
    QTest::newRow("infinity refused") << 2 << 0 << QVariant(qInf()) << false << before;
}

void TestParamValue::setFromText()
{
    QFETCH(int, format);
    QFETCH(int, scale);
    QFETCH(QVariant, input);
    ParamDescriptor d = descriptor(format, 4, scale);
    ParamValue v(&d);
    v.value = QByteArray::fromHex("aa55");
    QTEST(v.setFromText(input), "stored");
    QTEST(v.value, "bytes");
    // Setting a value from input does not mark it as changed, whether the input was stored or
    // refused.
    QCOMPARE(v.changedTime, -1);
}

void TestParamValue::setFromTransferUnitKeepsTime()
{
    ParamDescriptor d = descriptor(2, 4);
    ParamValue v(&d);
    TransferUnit zero(QByteArray(2, '\0'), 0);
    // The first unit counts as a change although its bytes equal the initial zeros, because
    // changedTime is still -1. The same bytes at 2000 then return false and leave the time at
    // 1000.
    QVERIFY(v.setFromTransferUnit(zero, 1000));
    QCOMPARE(v.changedTime, 1000);
    QVERIFY(!v.setFromTransferUnit(zero, 2000));
    QCOMPARE(v.changedTime, 1000);
    QVERIFY(v.setFromTransferUnit(TransferUnit(QByteArray::fromHex("3412"), 0), 3000));
    QCOMPARE(v.value, QByteArray::fromHex("3412"));
    QCOMPARE(v.changedTime, 3000);
}

void TestParamValue::binaryValueIsMasked()
{
    ParamDescriptor d = descriptor(1, 12);
    ParamValue v(&d);
    QVERIFY(v.setFromTransferUnit(TransferUnit(QByteArray::fromHex("fff0"), 0), 5));
    // With 12 digits only the low 12 bits are kept: ff f0 is 0xf0ff, which masks to 0x00ff.
    QCOMPARE(v.value, QByteArray::fromHex("ff00"));
    // The change is judged before the mask: same masked bytes still count.
    QVERIFY(v.setFromTransferUnit(TransferUnit(QByteArray::fromHex("fff1"), 0), 6));
    QCOMPARE(v.changedTime, 6);
}

void TestParamValue::changedBefore_data()
{
    QTest::addColumn<int>("changed");
    QTest::addColumn<QTime>("now");
    QTest::addColumn<int>("seconds");
    QTest::newRow("never changed counts from midnight") << -1 << QTime(0, 1, 0) << 60;
    // Times are milliseconds since midnight and the result is whole seconds, rounded down: 8900 -
    // 1000 is 7900, giving 7.
    QTest::newRow("7.9 s") << 1000 << QTime(0, 0, 8, 900) << 7;
    QTest::newRow("8 s") << 1000 << QTime(0, 0, 9) << 8;
    // A current time earlier than the change means that midnight has passed, so a day is added:
    // 2000 - 86399000 + 86400000 is 3000, giving 3 seconds.
    QTest::newRow("across midnight")
        << QTime(23, 59, 59).msecsSinceStartOfDay() << QTime(0, 0, 2) << 3;
}

void TestParamValue::changedBefore()
{
    QFETCH(int, changed);
    QFETCH(QTime, now);
    ParamDescriptor d;
    ParamValue v(&d);
    v.changedTime = changed;
    QTEST(v.changedBefore(now), "seconds");
}

void TestParamValue::describeAndTestParameter()
{
    ParamDescriptor d;
    d.paramId = 7;
    d.digits = 5;
    QCOMPARE(d.describe(), QString("id#7\r\n разрядов-5\r\n без соответствий\r\n не знаковый"));
    d.pairList << ParamDescriptor::Pair("\x01", "x");
    d.setFlag(ParamDescriptor::SignedFlag, true);
    QCOMPARE(d.describe(), QString("id#7\r\n разрядов-5\r\n имеет соответствия\r\n знаковый"));

    QCOMPARE(ParamDescriptor().accessText(), QString("R"));
    for (int n = 0; n < 50; ++n) {
        ParamDescriptor t;
        // Starting from Hex shows that makeTestParameter() sets the format to Dec itself rather
        // than relying on the default.
        t.setFormat(ParamDescriptor::Hex);
        t.makeTestParameter(n);
        QCOMPARE(t.paramId, n);
        QCOMPARE(t.name, QString("parameter%1").arg(n));
        // Digits and scale are checked as ranges, not exact values, so the generator may vary them
        // within these bounds.
        QVERIFY(t.digits >= 1 && t.digits <= 17);
        QVERIFY(t.scale == 0 || t.scale == 1);
        QCOMPARE(t.format(), int(ParamDescriptor::Dec));
        QCOMPARE(t.accessText(), QString("RW"));
    }
}

void TestParamValue::narrowTextsRoundTrip()
{
    ParamDescriptor d;
    const QByteArray cp1251 = "\xd2\xee\xea"; // "Ток" in Windows-1251
    // The narrow setters take a pointer and a length, and decode Windows-1251 bytes into Unicode;
    // narrowName() must give back the same bytes.
    d.setName(cp1251.constData(), cp1251.size());
    QCOMPARE(d.name, QString("Ток"));
    QCOMPARE(d.narrowName(), cp1251);
    d.setUnit("\xc0", 1);
    // The expected letter is the Cyrillic А, which is byte 0xc0 in Windows-1251, not the Latin A
    // it resembles.
    QCOMPARE(d.unit, QString("А"));
    ParamDescriptor copy = d;
    QCOMPARE(copy.narrowUnit(), QByteArray("\xc0"));
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestParamValue)
#include "tst_paramvalue.moc"
