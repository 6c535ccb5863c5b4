/*
 * Pins the binary form of a TestPlan from three sides: plans are written and compared as hex,
 * hand-made bytes are read back into plans, and both directions are given input they have to turn
 * down. The tables spell files as hex text, which words() and listOf() turn into bytes. The file
 * tests share the current directory, and those on "plan.tpl" write their own content first, so
 * rows do not lean on each other. A refused read must leave the plan it was called on as it was,
 * so the refusal tests start from examplePlan() and look for its values afterwards.
 */
#include "tests/support/testfiles.h"
#include "tests/support/textinputs.h"
#include "vur/testplan.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <memory>

// A data column holds its values as QVariant, which needs the type declared here; this also covers
// the QList<RegRange> columns of reads_data().
Q_DECLARE_METATYPE(RegRange)

// Test plans: the file's bytes, what reading makes of a file, and the files
// it refuses.
class TestTestPlan : public QObject
{
    Q_OBJECT
private slots:
    void regRangeStreams();
    void writesFileBytes_data();
    void writesFileBytes();
    void reads_data();
    void reads();
    void refuses_data();
    void refuses();
    void refusesMissingFile();
    void refusesUnreadableFiles_data();
    void refusesUnreadableFiles();
    void refusesUnwritablePath();
    void rangeLimits_data();
    void rangeLimits();
    void lines();
};

namespace {

QByteArray words(const char *hex)
{
    // The blanks only group the digits: "00000001 00000000" becomes eight bytes, 00 00 00 01 00 00
    // 00 00.
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

// The plan of the file format's example: count 5, registers 0-9 read with
// 03, register 32 written with 06.
TestPlan examplePlan()
{
    TestPlan plan;
    plan.requestCount = 5;
    plan.ranges03 << RegRange{0, 9};
    plan.regs06 << 32;
    // The function list is derived from the ranges and registers, so it is set after they are
    // filled; here it becomes 3, 6.
    plan.funcList = plan.usedFunctions();
    return plan;
}

// A list of n equal elements as a plan file holds it: the count, then the
// elements' bytes.
QByteArray listOf(int n, const QByteArray &element)
{
    // The added bit makes the hex number nine digits long, and mid(1) drops the leading 1 again,
    // which leaves eight digits with their zeros. For n = 65536, "100010000" becomes "00010000",
    // the bytes 00 01 00 00.
    QByteArray bytes = QByteArray::fromHex(QByteArray::number(n | 0x100000000LL, 16).mid(1));
    return bytes + element.repeated(n);
}

// In order: the count 5, two function codes 3 and 6, one range from 0 to 9 for 03, one address
// 0x20 (32) for 06.
const char exampleBytes[] = "00000005 00000002 00000003 00000006 00000001 00000000 00000009 "
                            "00000001 00000020";

} // namespace

void TestTestPlan::regRangeStreams()
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // 0x102 shows the byte order, high byte first, and -2 shows that the sign survives the 32-bit
    // field.
    out << RegRange{0x102, -2};
    QCOMPARE(bytes.toHex(), QByteArray("00000102fffffffe"));
    QDataStream in(bytes);
    RegRange back;
    in >> back;
    QCOMPARE(back.first, 0x102);
    QCOMPARE(back.last, -2);
}

void TestTestPlan::writesFileBytes_data()
{
    // The column only selects a plan that writesFileBytes() builds. Number 1 has no branch there
    // and stays a fresh TestPlan, so its row also fixes the default request count at 1.
    QTest::addColumn<int>("plan");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("the format's example") << 0 << words(exampleBytes);
    QTest::newRow("no entries: count and an empty function list") << 1 << words("00000001 00000000");
    // After the count 2 come four codes, then one section per code in the same order: 100-200 for
    // 03 (64 and c8 in hex), 0-0 and 5-7 for 04, address 0x304 for 06, 1-2 for 16.
    QTest::newRow("all four functions, in the order 3, 4, 6, 16")
        << 2
        << words("00000002 00000004 00000003 00000004 00000006 00000010"
                 " 00000001 00000064 000000c8"
                 " 00000002 00000000 00000000 00000005 00000007"
                 " 00000001 00000304"
                 " 00000001 00000001 00000002");
}

void TestTestPlan::writesFileBytes()
{
    QFETCH(int, plan);
    QFETCH(QByteArray, bytes);
    TestPlan p;
    if (plan == 0) {
        p = examplePlan();
    } else if (plan == 2) {
        // Filled from 16 down to 03, against the order expected in the file, so the order cannot
        // come from the order of filling.
        p.requestCount = 2;
        p.ranges16 << RegRange{1, 2};
        p.regs06 << 0x304;
        p.ranges04 << RegRange{0, 0} << RegRange{5, 7};
        p.ranges03 << RegRange{100, 200};
        p.funcList = p.usedFunctions();
    }
    QString error;
    QVERIFY2(p.write("plan.tpl", &error), qPrintable(error));
    QCOMPARE(readFile("plan.tpl").toHex(), bytes.toHex());
    // Saving again without a change gives the same file.
    QVERIFY(p.write("plan.tpl", &error));
    QCOMPARE(readFile("plan.tpl").toHex(), bytes.toHex());

    // Reading into a fresh plan shows that each field comes from the file and not from the plan
    // that wrote it.
    TestPlan back;
    QVERIFY2(back.read("plan.tpl", &error), qPrintable(error));
    QCOMPARE(back.requestCount, p.requestCount);
    QCOMPARE(back.funcList, p.funcList);
    QCOMPARE(back.ranges03, p.ranges03);
    QCOMPARE(back.ranges04, p.ranges04);
    QCOMPARE(back.regs06, p.regs06);
    QCOMPARE(back.ranges16, p.ranges16);
}

void TestTestPlan::reads_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<RegRange>>("ranges03");
    QTest::addColumn<QList<int>>("regs06");

    // Code 3 is listed twice and has two sections, 0-9 and 16-17. The second replaces the first
    // instead of adding to it.
    QTest::newRow("a repeated code: the later section counts")
        << words("00000001 00000002 00000003 00000003"
                 " 00000001 00000000 00000009"
                 " 00000001 00000010 00000011")
        << QList<RegRange>{{16, 17}} << QList<int>{};
    // Codes 7 and 5 take no bytes after the function list, so the words 1 and 0x20 belong to code
    // 6 and give register 32.
    QTest::newRow("a code without section reads nothing")
        << words("00000001 00000003 00000007 00000006 00000005 00000001 00000020")
        << QList<RegRange>{} << QList<int>{32};
    // 0xff83 to 0xffff is 65411 to 65535, both ends included: exactly 125 registers.
    QTest::newRow("the highest address and the longest read")
        << words("00000001 00000002 00000003 00000006"
                 " 00000001 0000ff83 0000ffff 00000001 0000ffff")
        << QList<RegRange>{{0xff83, 0xffff}} << QList<int>{0xffff};
    // This is the accepted side of the limit; refuses_data() holds the other side with 65537. The
    // expected list goes through a vector for its fill().
    QTest::newRow("the most ranges a list holds")
        << words("00000001 00000001 00000003") + listOf(65536, words("00000000 00000000"))
        << QList<RegRange>().toVector().fill(RegRange{0, 0}, 65536).toList() << QList<int>{};
}

void TestTestPlan::reads()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<RegRange>, ranges03);
    QFETCH(QList<int>, regs06);
    QVERIFY(writeFile("plan.tpl", bytes));
    TestPlan plan;
    QString error;
    QVERIFY2(plan.read("plan.tpl", &error), qPrintable(error));
    QCOMPARE(plan.ranges03, ranges03);
    QCOMPARE(plan.regs06, regs06);
}

void TestTestPlan::refuses_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    const QString cut = QString::fromUtf8("файл короче");
    QTest::newRow("empty file") << QByteArray() << cut;
    QTest::newRow("request count cut short") << words("000000") << cut;
    QTest::newRow("no function list") << words("00000001") << cut;
    // The count says ffffffff while a single code follows. The complaint expected is the short
    // file, not the limit on entries.
    QTest::newRow("a function list of four thousand million codes")
        << words("00000001 ffffffff 00000003") << cut;
    QTest::newRow("a range list longer than the file")
        << words("00000001 00000001 00000003 00000002 00000000 00000009") << cut;
    QTest::newRow("a range cut in half")
        << words("00000001 00000001 00000003 00000001 00000000") << cut;
    QTest::newRow("an address list cut short")
        << words("00000001 00000001 00000006 00000002 00000020") << cut;
    // 0x00010000 is 65536, the first number that is no register address.
    QTest::newRow("an 06 address beyond 65535")
        << words("00000001 00000001 00000006 00000001 00010000")
        << QString::fromUtf8("адрес 65536 вне 0-65535");
    // The words are signed, so ffffffff arrives as -1.
    QTest::newRow("a negative first register")
        << words("00000001 00000001 00000004 00000001 ffffffff 00000001")
        << QString::fromUtf8("адрес -1 вне 0-65535");
    QTest::newRow("first register beyond the last")
        << words("00000001 00000001 00000003 00000001 00000009 00000008")
        << QString::fromUtf8("диапазон 9-8 функции 03: первый регистр больше последнего");
    // Both ends count: 0 to 0x7d is 0 to 125, which makes 126 registers.
    QTest::newRow("126 registers in one 03 read")
        << words("00000001 00000001 00000003 00000001 00000000 0000007d")
        << QString::fromUtf8("диапазон 0-125 функции 03: 126 регистров, в одном запросе не "
                             "больше 125");
    // Writing has the lower limit: 0 to 0x7b is 124 registers, which a 03 read could still ask
    // for.
    QTest::newRow("124 registers in one 16 write")
        << words("00000001 00000001 00000010 00000001 00000000 0000007b")
        << QString::fromUtf8("диапазон 0-123 функции 16: 124 регистров, в одном запросе не "
                             "больше 123");
    const QString tooLong = QString::fromUtf8("список из 65537 записей, в плане их не больше 65536");
    QTest::newRow("65537 ranges for 03")
        << words("00000001 00000001 00000003") + listOf(65537, words("00000000 00000000"))
        << tooLong;
    QTest::newRow("65537 addresses for 06")
        << words("00000001 00000001 00000006") + listOf(65537, words("00000020")) << tooLong;
    // Code 7 has no section, so the length of the function list is the one thing wrong with this
    // file.
    QTest::newRow("65537 function codes")
        << words("00000001") + listOf(65537, words("00000007")) << tooLong;
    QTest::newRow("a good section, then a bad one")
        << words("00000001 00000002 00000003 00000004"
                 " 00000001 00000000 00000009"
                 " 00000001 00000001 00000000")
        << QString::fromUtf8("диапазон 1-0 функции 04");
}

// Each row is read over a filled plan, and both the reason given and the plan left behind are
// checked.
void TestTestPlan::refuses()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QVERIFY(writeFile("plan.tpl", bytes));
    // A refused file leaves the plan that was there.
    TestPlan plan = examplePlan();
    QString error;
    QVERIFY(!plan.read("plan.tpl", &error));
    // The rows give only the telling part of a message, hence contains() and not a full
    // comparison.
    QVERIFY2(error.contains(reason), qPrintable(error));
    // In the row with a good section first, the file's range for 03 is 0-9 as well. The count, 5
    // here and 1 in the file, and address 32 show that nothing of it was taken over.
    QCOMPARE(plan.requestCount, 5);
    QCOMPARE(plan.ranges03, (QList<RegRange>{RegRange{0, 9}}));
    QCOMPARE(plan.regs06, QList<int>{32});
}

void TestTestPlan::refusesMissingFile()
{
    TestPlan plan = examplePlan();
    QString error;
    QVERIFY(!plan.read("no-such-plan.tpl", &error));
    QVERIFY2(error.contains("No such file"), qPrintable(error));
    QCOMPARE(plan.regs06, QList<int>{32});
}

// Read in the window's own thread, a plan is taken only from a plain file
// of at most 2 MiB: a FIFO would hold the window for ever, /dev/zero flood
// it.
void TestTestPlan::refusesUnreadableFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a link to /dev/zero") << "zero.txt" << "not a plain file";
    QTest::newRow("a FIFO") << "fifo.txt" << "not a plain file";
    QTest::newRow("larger than 2 MiB") << "huge.txt" << "larger than 2 MiB";
}

void TestTestPlan::refusesUnreadableFiles()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QVERIFY(makeUnreadableInputs(QDir::currentPath()));
    // A read that waits on the FIFO fails instead of holding the test.
    std::unique_ptr<LateFifoWriter> writer(name == "fifo.txt" ? new LateFifoWriter(name) : nullptr);
    TestPlan plan = examplePlan();
    QString error;
    QVERIFY(!plan.read(name, &error));
    // Here the whole message is compared: the fixed opening, then the reason of the row.
    QCOMPARE(error, QString::fromUtf8("не удалось открыть файл: ") + reason);
    QCOMPARE(plan.regs06, QList<int>{32});
}

void TestTestPlan::refusesUnwritablePath()
{
    // What stands at the name stays when the new file cannot be written.
    QVERIFY(QDir().mkpath("folder.tpl"));
    QString error;
    // Two ways to fail: a folder that does not exist, and below it a name where a directory
    // stands.
    QVERIFY(!examplePlan().write("no-such-folder/plan.tpl", &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!examplePlan().write("folder.tpl", &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(QFileInfo("folder.tpl").isDir());
    // Nor is a plan written that no reader would take.
    TestPlan tooLong = examplePlan();
    // The example already holds one address, so adding maxEntries more gives 65537, one too many.
    // Its function list names 06 already and needs no renewal.
    for (int i = 0; i < TestPlan::maxEntries; ++i)
        tooLong.regs06 << i;
    QVERIFY(!tooLong.write("long.tpl", &error));
    QCOMPARE(error, QString::fromUtf8("список из 65537 записей, в плане их не больше 65536"));
    QVERIFY(!QFile::exists("long.tpl"));
}

void TestTestPlan::rangeLimits_data()
{
    QTest::addColumn<int>("function");
    QTest::addColumn<RegRange>("range");
    QTest::addColumn<bool>("fits");
    // Both ends of a range count: 7-7 is one register, 0-124 is 125, 1-126 is 126, 10-132 is 123.
    QTest::newRow("03, one register") << 3 << RegRange{7, 7} << true;
    QTest::newRow("03, 125") << 3 << RegRange{0, 124} << true;
    QTest::newRow("04, 126") << 4 << RegRange{1, 126} << false;
    QTest::newRow("16, 123") << 16 << RegRange{10, 132} << true;
    QTest::newRow("16, 124") << 16 << RegRange{10, 133} << false;
    // Two registers are well within the limit for 03, so this row fails on the address 65536
    // alone.
    QTest::newRow("past the last address") << 3 << RegRange{65535, 65536} << false;
}

void TestTestPlan::rangeLimits()
{
    QFETCH(int, function);
    QFETCH(RegRange, range);
    QFETCH(bool, fits);
    // rangeError() answers with the reason as text; an empty text means that the range fits.
    QCOMPARE(rangeError(function, range).isEmpty(), fits);
}

void TestTestPlan::lines()
{
    TestPlan plan;
    QCOMPARE(plan.lines(), QStringList());
    // Filled out of order and without setting the function list: the lines still come as 03, 04,
    // 06, 16. Numbers are shown in hex without padding, so 100-200 reads 64-c8, and a blank
    // follows each entry.
    plan.ranges16 << RegRange{0x304, 0x305};
    plan.regs06 << 32 << 0xffff;
    plan.ranges03 << RegRange{0, 9} << RegRange{100, 200};
    plan.ranges04 << RegRange{10, 10};
    QCOMPARE(plan.lines(), QStringList({"03 | 0-9 64-c8 ", "04 | a-a ", "06 | 20 ffff ",
                                        "16 | 304-305 "}));
}

// Runs without a GUI application, so these tests need no display.
QTEST_GUILESS_MAIN(TestTestPlan)
#include "tst_testplan.moc"
