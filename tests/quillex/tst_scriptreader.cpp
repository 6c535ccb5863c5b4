/*
 * Feeds short in-memory scripts to ScriptReader and checks how it splits them into quoted texts,
 * words, numbers, hexadecimal fields and lines. The table tests look at the result and then at the
 * next character, because a reader that consumes too much or too little would spoil the command
 * that follows. The last two tests cover the byte 0xFF, which ends a script wherever it stands,
 * and the backward search for a mark.
 */
#include "quillex/scriptreader.h"

#include <QtTest>

#include <cstdio>

class TestScriptReader : public QObject
{
    Q_OBJECT
private slots:
    void quotedTexts_data();
    void quotedTexts();
    void words_data();
    void words();
    void numbers_data();
    void numbers();
    void hexFields_data();
    void hexFields();
    void lines_data();
    void lines();
    void endByteSticks();
    void scanBackwardStopsAtStartAndEndByte();
};

namespace {

// A reader over the bytes; the buffer must outlive it.
void attach(ScriptReader &reader, QByteArray &bytes)
{
    // fmemopen() reads straight from the given array instead of copying it, so the array must be
    // neither freed nor resized while the reader is in use.
    reader.attach(fmemopen(bytes.data(), static_cast<size_t>(bytes.size()), "rb"));
}

} // namespace

void TestScriptReader::quotedTexts_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<int>("after"); // the next character, -1 at the end
    QTest::newRow("plain") << QByteArray(" \"abc\" x") << true << QByteArray("abc") << false
                           << int(' ');
    QTest::newRow("words before the quote are passed over")
        << QByteArray("skip me \"t\"") << true << QByteArray("t") << false << -1;
    QTest::newRow("escaped quote")
        << QByteArray("\"a\\\"b\"!") << true << QByteArray("a\"b") << false << int('!');
    QTest::newRow("escaped backslash")
        << QByteArray("\"a\\\\b\"") << true << QByteArray("a\\b") << false << -1;
    // The script has \ab between its quotes and the backslash stays in the text, unlike one before
    // a quote or before another backslash in the rows above.
    QTest::newRow("first backslash is literal")
        << QByteArray("\"\\ab\"") << true << QByteArray("\\ab") << false << -1;
    // An empty text still counts as found; only a missing closing or opening quote gives false.
    QTest::newRow("empty") << QByteArray("\"\"-") << true << QByteArray() << false << int('-');
    QTest::newRow("line end inside")
        << QByteArray("\"a\nb\"") << true << QByteArray("a\nb") << false << -1;
    QTest::newRow("unterminated") << QByteArray("\"abc") << false << QByteArray("abc") << false
                                  << -1;
    // The literal is split because c and d are hexadecimal digits and would otherwise be taken
    // into the \xff escape. What was read before the end byte is still handed out.
    QTest::newRow("end byte inside") << QByteArray("\"ab\xff"
                                                   "cd\"")
                                     << false << QByteArray("ab") << false << -1;
    QTest::newRow("no quote at all") << QByteArray("abc") << false << QByteArray() << false << -1;
    // The limit is 8, so 01234567 is kept. The 89 and the closing quote are consumed as well,
    // which leaves x as the next character.
    QTest::newRow("cut at the limit")
        << QByteArray("\"0123456789\"x") << true << QByteArray("01234567") << true << int('x');
}

void TestScriptReader::quotedTexts()
{
    QFETCH(QByteArray, script);
    ScriptReader reader;
    attach(reader, script);
    std::string text;
    bool cut = false;
    QTEST(reader.readQuoted(8, &text, &cut), "found");
    QTEST(QByteArray::fromStdString(text), "text");
    QTEST(cut, "cut");
    QTEST(reader.peek(), "after");
}

void TestScriptReader::words_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("max");
    QTest::addColumn<QByteArray>("word");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<int>("after");
    QTest::newRow("after white space")
        << QByteArray(" \t\r\n send \"x\"") << 29 << QByteArray("send") << false << int(' ');
    QTest::newRow("at the end") << QByteArray("ret") << 29 << QByteArray("ret") << false << -1;
    QTest::newRow("up to an end byte")
        << QByteArray("ret\xff-x") << 29 << QByteArray("ret") << false << -1;
    QTest::newRow("nothing left") << QByteArray("  \n") << 29 << QByteArray() << false << -1;
    // With a maximum of 4, abcd is returned and efghij is skipped, so the rest of a long word is
    // not taken for a new one.
    QTest::newRow("long word cut, rest skipped")
        << QByteArray("abcdefghij k") << 4 << QByteArray("abcd") << true << int(' ');
}

void TestScriptReader::words()
{
    QFETCH(QByteArray, script);
    ScriptReader reader;
    attach(reader, script);
    bool cut = false;
    QFETCH(int, max);
    QTEST(QByteArray::fromStdString(reader.readWord(static_cast<size_t>(max), &cut)), "word");
    QTEST(cut, "cut");
    QTEST(reader.peek(), "after");
}

void TestScriptReader::numbers_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("found");
    QTest::addColumn<long>("value");
    QTest::addColumn<int>("after");
    QTest::newRow("decimal") << QByteArray(" 42 \"x\"") << true << 42L << int(' ');
    QTest::newRow("negative") << QByteArray("-7") << true << -7L << -1;
    // A minus sign without a digit after it is not a number. It has to stay unread, or the next
    // command would lose its dash; only the white space before it is consumed.
    QTest::newRow("next command kept") << QByteArray("\n-send") << false << 0L << int('-');
    QTest::newRow("quote kept") << QByteArray(" \"OK\"") << false << 0L << int('"');
    // Twenty digits would overflow a long, so the value stops at 999999999 while the remaining
    // digits are still consumed.
    QTest::newRow("huge saturates")
        << QByteArray("99999999999999999999") << true << 999999999L << -1;
}

void TestScriptReader::numbers()
{
    QFETCH(QByteArray, script);
    ScriptReader reader;
    attach(reader, script);
    long value = 0;
    QTEST(reader.readNumber(&value), "found");
    QTEST(value, "value");
    QTEST(reader.peek(), "after");
}

void TestScriptReader::hexFields_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("found");
    QTest::addColumn<qulonglong>("value");
    QTest::addColumn<int>("after");
    QTest::newRow("two digits") << QByteArray(" ff ") << true << 0xffULL << int(' ');
    QTest::newRow("upper case") << QByteArray("C8\"") << true << 0xc8ULL << int('"');
    QTest::newRow("with 0x") << QByteArray("0x1F") << true << 0x1fULL << -1;
    QTest::newRow("zero") << QByteArray("0 ") << true << 0ULL << int(' ');
    // Ten digits make 40 bits, and the lower 32 remain: the leading 12 drops out and 3456789a is
    // left. This holds even where unsigned long has 64 bits.
    QTest::newRow("long field keeps its low bits")
        << QByteArray("123456789a") << true << 0x3456789aULL << -1;
    // The blank is passed over but the first z stays unread, so the caller can see what stopped
    // the field.
    QTest::newRow("not hexadecimal") << QByteArray(" zz") << false << 0ULL << int('z');
    QTest::newRow("quote") << QByteArray(" \"") << false << 0ULL << int('"');
}

void TestScriptReader::hexFields()
{
    QFETCH(QByteArray, script);
    ScriptReader reader;
    attach(reader, script);
    unsigned long value = 0;
    QTEST(reader.readHexField(&value), "found");
    // QTEST needs the same type as the table column, hence the conversion from unsigned long.
    QTEST(qulonglong(value), "value");
    QTEST(reader.peek(), "after");
}

void TestScriptReader::lines_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<int>("after");
    // Leading blanks and both bytes of the line end belong to the result.
    QTest::newRow("with its line end")
        << QByteArray(" -b 96\r\nx") << QByteArray(" -b 96\r\n") << false << int('x');
    QTest::newRow("last line") << QByteArray("abc") << QByteArray("abc") << false << -1;
    // Eight characters are kept, 89 is skipped and the line end is added on top of the limit, so
    // the result has nine bytes.
    QTest::newRow("cut keeps the line end")
        << QByteArray("0123456789\nx") << QByteArray("01234567\n") << true << int('x');
}

void TestScriptReader::lines()
{
    QFETCH(QByteArray, script);
    ScriptReader reader;
    attach(reader, script);
    std::string line;
    bool cut = false;
    reader.readLine(8, &line, &cut);
    QTEST(QByteArray::fromStdString(line), "line");
    QTEST(cut, "cut");
    QTEST(reader.peek(), "after");
}

void TestScriptReader::endByteSticks()
{
    QByteArray script("ab\xff-cd");
    ScriptReader reader;
    attach(reader, script);
    // The dash lies behind the end byte, so the search must fail there. Reading again does not
    // step past it either.
    QVERIFY(!reader.scanForward('-'));
    QVERIFY(reader.atEnd());
    QCOMPARE(reader.next(), int(ScriptReader::End));
    QCOMPARE(reader.peek(), int(ScriptReader::End));
}

void TestScriptReader::scanBackwardStopsAtStartAndEndByte()
{
    QByteArray script("@top x @mid y\xff z @late w");
    ScriptReader reader;
    attach(reader, script);
    // The marks stand at 0, 7 and 17 and the end byte at 13. Searching back from 13 finds the mark
    // at 7 and leaves the position just behind it, at 8, where the label's name begins.
    QVERIFY(reader.seek(13));
    QVERIFY(reader.scanBackward('@'));
    QCOMPARE(reader.position(), 8L);
    // Position 7 is the mark itself, and the search looks only before it, so it finds the one at
    // 0.
    QVERIFY(reader.seek(7));
    QVERIFY(reader.scanBackward('@'));
    QCOMPARE(reader.position(), 1L);
    // The mark just found is not found again, so repeated searches move on towards the start
    // instead of staying in place.
    QVERIFY(!reader.scanBackward('@'));
    // A byte 0xFF between the position and a label hides the label.
    QVERIFY(reader.seek(script.size()));
    QVERIFY(reader.scanBackward('@'));
    QCOMPARE(reader.position(), 18L);
    // From 18 the search meets the end byte at 13 before it could reach the mark at 7.
    QVERIFY(!reader.scanBackward('@'));
}

// No application object is needed, since nothing here uses an event loop.
QTEST_APPLESS_MAIN(TestScriptReader)
#include "tst_scriptreader.moc"
