/*
 * Takes the reading of a script line apart into its steps and checks each one on its own: a raw
 * line is cleaned, split into a command word and its arguments, the arguments are cut into fields,
 * and a field is read as bytes or as a decimal number. Each _data() function fills a table, and
 * QtTest calls the function of the same name once for every row. No state is kept between rows, so
 * a row can be added or removed without touching the others.
 */
#include "scriptrunner/scriptsyntax.h"

#include <QtTest>

using namespace ScriptSyntax;

class TestScriptSyntax : public QObject
{
    Q_OBJECT
private slots:
    void cleanLine_data();
    void cleanLine();
    void splitCommand_data();
    void splitCommand();
    void fields_data();
    void fields();
    void parseBytes_data();
    void parseBytes();
    void decimal_data();
    void decimal();
};

void TestScriptSyntax::cleanLine_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QByteArray>("clean");
    QTest::newRow("plain") << QByteArray("-send \"AT\"\n") << QByteArray("-send \"AT\"");
    QTest::newRow("tabs indent and separate")
        << QByteArray("\t\t-send\t\"AT\"  \r\n") << QByteArray("-send \"AT\"");
    QTest::newRow("comment") << QByteArray("-sleep 100 // wait a bit\n")
                             << QByteArray("-sleep 100");
    // A // starts a comment even between quotes, so the line is cut after http: and loses its
    // closing quote as well.
    QTest::newRow("comment inside quotes")
        << QByteArray("-send \"http://host\"\n") << QByteArray("-send \"http:");
    QTest::newRow("only a comment") << QByteArray("   // nothing\n") << QByteArray();
    // The length 13 is given by hand, because the constructor would otherwise stop at the zero
    // byte itself and cleanLine() would never see it.
    QTest::newRow("zero byte cuts") << QByteArray("-print ab\0cd\n", 13) << QByteArray("-print ab");
    QTest::newRow("runs of blanks inside quotes")
        << QByteArray("-print \"a   b\"") << QByteArray("-print \"a b\"");
    QTest::newRow("empty") << QByteArray("\n") << QByteArray();
}

void TestScriptSyntax::cleanLine()
{
    QFETCH(QByteArray, raw);
    QFETCH(QByteArray, clean);
    // The qualified name is needed: inside the class the bare name finds this test method first,
    // which hides the function under test.
    QCOMPARE(ScriptSyntax::cleanLine(raw), clean);
}

void TestScriptSyntax::splitCommand_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("word");
    QTest::addColumn<QByteArray>("args");
    QTest::newRow("word only") << QByteArray("-rrb") << QByteArray("-rrb") << QByteArray();
    QTest::newRow("word and text")
        << QByteArray("-print [OK] Done.") << QByteArray("-print") << QByteArray("[OK] Done.");
    QTest::newRow("fields") << QByteArray("-request 3 *** 01 *** 02") << QByteArray("-request")
                            << QByteArray("3 *** 01 *** 02");
}

void TestScriptSyntax::splitCommand()
{
    QFETCH(QByteArray, line);
    QByteArray word, args;
    ScriptSyntax::splitCommand(line, &word, &args);
    QTEST(word, "word");
    QTEST(args, "args");
}

void TestScriptSyntax::fields_data()
{
    QTest::addColumn<QByteArray>("args");
    QTest::addColumn<QList<QByteArray>>("fields");
    QTest::newRow("one") << QByteArray("\"AT\"") << QList<QByteArray>{"\"AT\""};
    QTest::newRow("four") << QByteArray("COM *** -b=9600 *** \"?\" *** \">\"")
                          << QList<QByteArray>{"COM", "-b=9600", "\"?\"", "\">\""};
    QTest::newRow("no blanks") << QByteArray("3***01 02***03")
                               << QList<QByteArray>{"3", "01 02", "03"};
    // An empty field keeps its place, so the fields after it do not move up: x stays the third.
    QTest::newRow("empty field") << QByteArray("COM ***  *** x")
                                 << QList<QByteArray>{"COM", "", "x"};
    // The separator is matched from the left: the first three stars split, and the fourth opens
    // the next field.
    QTest::newRow("four stars") << QByteArray("a****b") << QList<QByteArray>{"a", "*b"};
}

void TestScriptSyntax::fields()
{
    QFETCH(QByteArray, args);
    QTEST(ScriptSyntax::fields(args), "fields");
}

void TestScriptSyntax::parseBytes_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("quoted") << QByteArray("\"AT+CREG?\"") << true << QByteArray("AT+CREG?");
    // The text runs from the first quote to the last one, so quotes in between need no escape.
    QTest::newRow("inner quotes") << QByteArray("\"AT+X=\"a\",1\"") << true
                                  << QByteArray("AT+X=\"a\",1");
    // The field holds a backslash and a letter for each control character; parsing turns each pair
    // into one byte, 0D and 0A.
    QTest::newRow("cr and lf") << QByteArray("\"AT\\r\\n\"") << true << QByteArray("AT\r\n");
    QTest::newRow("text after the last quote")
        << QByteArray("\"ab\" cd") << true << QByteArray("ab");
    // One quote is enough to count as a quoted field, so this is parsed and gives no bytes, where
    // a bare word is refused.
    QTest::newRow("one quote") << QByteArray("\"ab") << true << QByteArray();
    QTest::newRow("empty quotes") << QByteArray("\"\"") << true << QByteArray();
    QTest::newRow("hex list") << QByteArray("01 06 00 0A 12 34 A8 CD") << true
                              << QByteArray::fromHex("0106000a1234a8cd");
    QTest::newRow("0x fields") << QByteArray("0x01 0x10 0XFF") << true
                               << QByteArray::fromHex("0110ff");
    // A number wider than a byte is not refused but keeps its low byte: 1234 gives 34, fff gives
    // ff.
    QTest::newRow("low byte of a wide number")
        << QByteArray("01 1234 fff") << true << QByteArray::fromHex("0134ff");
    QTest::newRow("ends at the first bad field")
        << QByteArray("01 02 zz 03") << true << QByteArray::fromHex("0102");
    QTest::newRow("hex list not starting with 0") << QByteArray("55 AA") << false << QByteArray();
    QTest::newRow("word") << QByteArray("hello") << false << QByteArray();
    QTest::newRow("empty") << QByteArray() << false << QByteArray();
}

void TestScriptSyntax::parseBytes()
{
    QFETCH(QByteArray, field);
    // Starts out filled, so the rows that expect no bytes, the refused ones among them, prove that
    // parseBytes() clears the output itself.
    QByteArray bytes = "junk";
    QTEST(ScriptSyntax::parseBytes(field, &bytes), "parsed");
    QTEST(bytes, "bytes");
}

void TestScriptSyntax::decimal_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("number") << QByteArray("1000") << 1000;
    QTest::newRow("negative") << QByteArray("-1") << -1;
    // Text that is no number gives 0, so a caller cannot tell it from a real 0.
    QTest::newRow("word") << QByteArray("two") << 0;
    QTest::newRow("empty") << QByteArray() << 0;
}

void TestScriptSyntax::decimal()
{
    QFETCH(QByteArray, text);
    QTEST(ScriptSyntax::decimal(text), "value");
}

QTEST_GUILESS_MAIN(TestScriptSyntax)
#include "tst_scriptsyntax.moc"
