/*
 * Builds firmware images in memory or reads them from Qt resources, gives a pointer to a
 * pvb_master and checks the node tree, the messages and the bytes left in the image. The root
 * edits the caller's QByteArray in place, so tests keep an earlier copy to compare with, and the
 * image has to outlive the root's use. A block is a 32-byte header, a body and a 4-byte body CRC.
 * Nodes are numbered depth first from 0, and findBlock and replaceInBlock take those orders. After
 * a replacement, updateCrc comes before the image is checked or compared as a whole.
 */
#include "scriptrunner/crc32.h"
#include "scriptrunner/pvb_master.h"

#include <QFile>
#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>

// The block tree of firmware images: the resource layouts, damaged and
// hostile images, replacements and CRCs. Expected CRCs and the patched image
// come from zlib (tools/make_firmware_images.py), not from this code.
class TestPvb : public QObject
{
    Q_OBJECT
private slots:
    void crc_data();
    void crc();
    void crcRange();
    void layouts_data();
    void layouts();
    void updateCrcKeepsSoundImage_data();
    void updateCrcKeepsSoundImage();
    void messages_data();
    void messages();
    void replaceThenUpdateCrc();
    void replaceSuccessiveOccurrences();
    void patchedImageMatchesIndependentOne_data();
    void patchedImageMatchesIndependentOne();
    void damagedBodyIsRefused();
    void verboseTree();
    void deepAndLongImages();
};

namespace {

// Header words and CRCs are big-endian in the image: 0x0201DE00 becomes the bytes 02 01 DE 00
// whatever the byte order of the host.
QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian<quint32>(v, b.data());
    return b;
}

// A header with the given length and a valid header CRC, no body.
QByteArray header(quint32 mask, quint32 dev, quint32 mem, quint32 len)
{
    // Four words and 12 zero bytes make 28 bytes, and the CRC over them fills bytes 28 to 31. A
    // body therefore starts 32 bytes after the start of its header.
    QByteArray h = be32(mask) + be32(dev) + be32(mem) + be32(len) + QByteArray(12, '\0');
    return h + be32(crc32Ieee(h, 0, h.size()));
}

// The length word counts the body and its trailing CRC but not the header. "abc" gives length 7
// and a block of 32 + 3 + 4 = 39 bytes; an empty body gives 4, the smallest length the layouts
// accept.
QByteArray block(const QByteArray &body, quint32 mem = 0x01000000)
{
    return header(0xFFFFFFFF, 0x00800000, mem, quint32(body.size()) + 4) + body +
           be32(crc32Ieee(body, 0, body.size()));
}

// A resource that cannot be opened comes back as an empty array, so a test that could pass on an
// empty image has to check for it.
QByteArray resource(const QString &name)
{
    QFile f(":/lib/lib/" + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The folder comes from the environment at run time. If the variable is unset or the data is
// missing the result is empty, which patchedImageMatchesIndependentOne rejects before it compares.
QByteArray testData(const QString &name)
{
    QFile f(qEnvironmentVariable("TERVANE_SOURCE_DIR") + "/tests/scriptrunner/data/" + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every node by order, as "kind@offset:depth", with the memory word of blocks.
QString layout(pvb &root)
{
    // Indexed by the node's kind, so the letters must keep the order of the enum: raw data, block,
    // error, and the leaf that stands for an empty region.
    static const char kinds[] = "RPEN";
    QStringList nodes;
    // findBlock gives null past the last order, which ends the walk; the bound limits the text for
    // a larger tree.
    for (int o = 0; o < 1000; ++o) {
        pvb *n = root.findBlock(o);
        if (!n)
            break;
        // The text takes the place of the layout, so a node that carries another number than the
        // one it was looked up by fails the caller's comparison.
        if (n->order != o)
            return "order mismatch";
        QString s = QString("%1@%2:%3").arg(kinds[n->kind]).arg(n->offset).arg(n->depth);
        if (n->kind == pvb::PVB_BLOCK)
            s += ":" + QString::number(n->mem, 16);
        nodes << s;
    }
    return nodes.join(' ');
}

} // namespace

// "123456789" is the customary check string for CRC-32, and the empty row fixes the result for no
// data at 0. The last two rows cover the 256 byte values once each and a run of set bits.
void TestPvb::crc_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<quint32>("crc");
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    QTest::newRow("empty") << QByteArray() << 0u;
    QTest::newRow("a") << QByteArray("a") << 0xE8B7BE43u;
    QTest::newRow("check") << QByteArray("123456789") << 0xCBF43926u;
    QTest::newRow("fox") << QByteArray("The quick brown fox jumps over the lazy dog")
                         << 0x414FA339u;
    QTest::newRow("0..255") << all << 0x29058C73u;
    QTest::newRow("32 x FF") << QByteArray(32, '\xFF') << 0xFF6CAB0Bu;
}

void TestPvb::crc()
{
    QFETCH(QByteArray, data);
    QFETCH(quint32, crc);
    QCOMPARE(crc32Ieee(data.constData(), data.size()), crc);
    // The same bytes two places into a longer array must give the same CRC, so the overload with
    // an offset may neither start at 0 nor read on into "yy".
    QCOMPARE(crc32Ieee("xx" + data + "yy", 2, data.size()), crc);
}

// A range that leaves the 9-byte array gives 0xFFFFFFFF. In the fourth case 5 plus the largest
// 64-bit length overflows, so adding offset and length is no way to test the bound. The empty
// range at offset 9 is still valid and has the CRC 0.
void TestPvb::crcRange()
{
    const QByteArray d("123456789");
    QCOMPARE(crc32Ieee(d, 0, 10), 0xFFFFFFFFu);
    QCOMPARE(crc32Ieee(d, 9, 1), 0xFFFFFFFFu);
    QCOMPARE(crc32Ieee(d, -1, 2), 0xFFFFFFFFu);
    QCOMPARE(crc32Ieee(d, 5, 0x7FFFFFFFFFFFFFFFLL), 0xFFFFFFFFu);
    QCOMPARE(crc32Ieee(d, 9, 0), 0u);
}

// Offsets in the expected text follow from the length words. In vq580.apvb the first body starts
// at 32 and the next block at 2084, so the first length is 2052: 2048 bytes of body and 4 of CRC.
void TestPvb::layouts_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("sound");

    QTest::newRow("vq580.apvb") << resource("vq580.apvb")
                                << "P@0:0:1000000 R@32:1 P@2084:0:201de00 R@2116:1 "
                                   "P@2376:0:3000000 R@2408:1"
                                << true;
    // The outer header moves the blocks inside by 32 bytes, one level and one order: the raw data
    // at 2116 with order 3 in vq580.apvb is found here at 2148 with order 4.
    QTest::newRow("vq580.tov.pvb") << resource("vq580.tov.pvb")
                                   << "P@0:0:10000000 P@32:1:1000000 R@64:2 P@2116:1:201de00 "
                                      "R@2148:2 P@2408:1:3000000 R@2440:2"
                                   << true;
    QTest::newRow("ZPT.apvb") << resource("ZPT.apvb")
                              << "P@0:0:1000000 R@32:1 P@1572:0:3000000 R@1604:1" << true;

    // One changed bit breaks the header CRC, so the block's length cannot be used to find what
    // follows. The tree ends with the error node at 2084.
    QByteArray flipped = resource("vq580.apvb");
    flipped[2084 + 5] = char(flipped[2084 + 5] ^ 0x01); // dev word of the second block
    QTest::newRow("changed header byte") << flipped << "P@0:0:1000000 R@32:1 E@2084:0" << false;

    QTest::newRow("empty") << QByteArray() << "N@0:0" << false;
    QTest::newRow("not 0xFF") << QByteArray("\x7F\xFF\xFF\xFF" + QByteArray(60, '\0'), 64)
                              << "R@0:0" << false;
    // Three 0xFF bytes are too few to count as a block and become raw data, while 20 bytes that
    // begin as a header and end before its 32 are an error. Neither image is sound.
    QTest::newRow("three bytes") << QByteArray("\xFF\xFF\xFF", 3) << "R@0:0" << false;
    QTest::newRow("header cut off") << header(0xFFFFFFFF, 0, 0, 8).left(20) << "E@0:0" << false;

    // Lengths that do not fit their region, each with a valid header CRC.
    const QByteArray room(64, '\x11');
    QTest::newRow("len 0") << header(0xFFFFFFFF, 0, 0, 0) + room << "E@0:0" << false;
    QTest::newRow("len 3") << header(0xFFFFFFFF, 0, 0, 3) + room << "E@0:0" << false;
    QTest::newRow("len 4, empty body") << block(QByteArray()) << "P@0:0:1000000 N@32:1" << true;
    // The room behind the header is 64 bytes, so 64 is the largest length that fits and 65 the
    // first that does not.
    QTest::newRow("len one byte too long")
        << header(0xFFFFFFFF, 0, 0, 65) + room << "E@0:0" << false;
    QTest::newRow("len huge") << header(0xFFFFFFFF, 0, 0, 0x7FFFFFFF) + room << "E@0:0" << false;
    QTest::newRow("len negative as int")
        << header(0xFFFFFFFF, 0, 0, 0x80000000) + room << "E@0:0" << false;
    // In 32 bits, 32 + 0xFFFFFFE0 is 0: the block would end at its own start, and a walk using
    // that end would not advance.
    QTest::newRow("len wraps to the start")
        << header(0xFFFFFFFF, 0, 0, 0xFFFFFFE0) + room << "E@0:0" << false;
    QTest::newRow("len all ones") << header(0xFFFFFFFF, 0, 0, 0xFFFFFFFF) + room << "E@0:0"
                                  << false;
    // In 32 bits, 39 + 32 + 0xFFFFFFFC comes to 67, an offset inside the 135-byte image. Testing
    // the wrapped end against the image size would let this length pass.
    QTest::newRow("second block wraps")
        << block("abc") + header(0xFFFFFFFF, 0, 0, 0xFFFFFFFC) + room
        << "P@0:0:1000000 R@32:1 E@39:0" << false;
    // Fits the image but not the body that holds it: its parent's CRC still
    // vouches for the bytes, so the image as a whole is sound.
    QTest::newRow("nested len past its body")
        << block(header(0xFFFFFFFF, 0, 0, 100) + "12345678") + QByteArray(200, '\0')
        << "P@0:0:1000000 E@32:1 R@76:0" << true;
    // No CRC covers these four bytes. They become a raw leaf beside the block, and the image still
    // counts as sound.
    QTest::newRow("trailing raw data")
        << block("abc") + QByteArray("tail") << "P@0:0:1000000 R@32:1 R@39:0" << true;
}

void TestPvb::layouts()
{
    QFETCH(QByteArray, image);
    QFETCH(QString, expected);
    QFETCH(bool, sound);
    // The copy shares its bytes with the image until the first write detaches them, so it keeps
    // the old content while the root edits the image.
    const QByteArray before = image;
    pvb_master root(&image);
    QCOMPARE(layout(root), expected);
    QString error;
    QCOMPARE(root.checkCrc(&error), sound);
    QCOMPARE(error.isEmpty(), sound);
    if (!sound)
        QVERIFY(error.startsWith("[!!] "));
    // Whatever the tree, recomputing the CRCs stays inside the image and
    // changes nothing here: every block found is intact.
    root.updateCrc();
    QCOMPARE(image, before);
}

void TestPvb::updateCrcKeepsSoundImage_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"vq580.apvb", "vq580.tov.pvb", "ZPT.apvb"})
        QTest::newRow(name) << name;
}

void TestPvb::updateCrcKeepsSoundImage()
{
    QFETCH(QString, name);
    QByteArray image = resource(name);
    // updateCrc has nothing to change in an empty image, so a missing resource must be ruled out
    // first.
    QVERIFY(!image.isEmpty());
    const QByteArray before = image;
    pvb_master root(&image);
    QSignalSpy log(&root, &pvb::log);
    root.updateCrc();
    QCOMPARE(image, before);
    // One signal covers the whole tree: vq580.tov.pvb has four blocks and still gives a single
    // message.
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.at(0).at(0).toString(), QString("[OK] Up to date done"));
}

// In vq580.apvb the orders 0, 2 and 4 are blocks and 1, 3 and 5 the raw data inside them. The
// column "out" is the text added to the listing and "logText" the argument of the log signal; the
// two differ in some rows.
void TestPvb::messages_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<QByteArray>("find");
    QTest::addColumn<QByteArray>("replacement");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QString>("logText");

    QTest::newRow("found") << 5 << QByteArray("00666") << QByteArray("23456") << true
                           << QByteArray() << "[OK] Replacing done";
    // The order of a block stands for its body, so order 4 reaches the same bytes as order 5 in
    // the row above.
    QTest::newRow("in a block's body") << 4 << QByteArray("00666") << QByteArray("23456") << true
                                       << QByteArray() << "[OK] Replacing done";
    QTest::newRow("lengths differ")
        << 3 << QByteArray("000666") << QByteArray("12345") << false
        << QByteArray("[!!] UNABLE TO REPLACE...\r\n") << "[!!] UNABLE TO REPLACE...)";
    // "00666" stands only in order 5: the search must not run on into it.
    QTest::newRow("only in a later block")
        << 1 << QByteArray("00666") << QByteArray("23456") << false
        << QByteArray("[!!] UNABLE TO FIND...\r\n") << "[!!] UNABLE TO FIND...\r\n";
    // These four bytes are the memory word in the header of order 2. The search begins behind the
    // header and does not find them.
    QTest::newRow("not in a block's header")
        << 2 << be32(0x0201DE00) << QByteArray(4, 'x') << false
        << QByteArray("[!!] UNABLE TO FIND...\r\n") << "[!!] UNABLE TO FIND...\r\n";
    QTest::newRow("no such order") << 9 << QByteArray("00666") << QByteArray("23456") << false
                                   << QByteArray("[!!] NO 9 PVB_BLOCK\r\n") << "[!!] NO PVB_BLOCK";
}

void TestPvb::messages()
{
    QFETCH(int, order);
    QFETCH(QByteArray, find);
    QFETCH(QByteArray, replacement);
    QFETCH(bool, result);
    QFETCH(QByteArray, out);
    QFETCH(QString, logText);
    QByteArray image = resource("vq580.apvb");
    const QByteArray before = image;
    pvb_master root(&image, true);
    root.takeListing(); // the tree the verbose root lists
    QSignalSpy log(&root, &pvb::log);
    const bool replaced = root.replaceInBlock(order, find, replacement);
    QCOMPARE(replaced, result);
    QCOMPARE(root.takeListing(), out);
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.at(0).at(0).toString(), logText);
    // A refused replacement leaves the image untouched. A successful one changes a single
    // occurrence, although order 5 holds the text more than once.
    if (!result)
        QCOMPARE(image, before);
    else
        QCOMPARE(image.count(replacement), 1);
}

void TestPvb::replaceThenUpdateCrc()
{
    QByteArray image = resource("vq580.apvb");
    const QByteArray before = image;
    pvb_master root(&image);
    // Order 5 starts at 2408. Searching from there matters because order 3 holds "000666", which
    // contains "00666" too.
    const int at = image.indexOf("00666", 2408);
    QVERIFY(root.replaceInBlock(5, "00666", "23456"));
    root.updateCrc();
    QList<int> changed;
    for (int i = 0; i < image.size(); ++i)
        if (image[i] != before[i])
            changed << i;
    // The replaced bytes and the body CRC of order 4; its header stays.
    QVERIFY(!changed.isEmpty());
    for (int i : changed)
        QVERIFY2((i >= at && i < at + 5) || i >= image.size() - 4, qPrintable(QString::number(i)));
    // The loop permits changes in the last four bytes but does not demand them; this shows that
    // updateCrc did rewrite the CRC.
    QVERIFY(changed.last() >= image.size() - 4);
    QVERIFY(root.checkCrc());
}

// Each call takes the first occurrence still left. The replacements must not contain the text
// searched for, or the next call would hit the same place again; after two calls nothing is left
// and the third is refused.
void TestPvb::replaceSuccessiveOccurrences()
{
    QByteArray image = resource("vq580.apvb");
    pvb_master root(&image);
    const int first = image.indexOf("00666", 2408);
    const int second = image.indexOf("00666", first + 5);
    QVERIFY(first > 0 && second > first);
    QVERIFY(root.replaceInBlock(5, "00666", "11111"));
    QCOMPARE(image.mid(first, 5), QByteArray("11111"));
    QCOMPARE(image.mid(second, 5), QByteArray("00666"));
    QVERIFY(root.replaceInBlock(5, "00666", "22222"));
    QCOMPARE(image.mid(second, 5), QByteArray("22222"));
    QVERIFY(!root.replaceInBlock(5, "00666", "33333"));
}

void TestPvb::patchedImageMatchesIndependentOne_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("settings");
    QTest::addColumn<int>("names");
    QTest::newRow("vq580.apvb") << resource("vq580.apvb") << testData("vq580_123456.apvb") << 3
                                << 5;
    // In the wrapped variant orders 3 and 5 are the blocks whose bodies hold
    // the placeholders.
    QTest::newRow("vq580.tov.pvb")
        << resource("vq580.tov.pvb") << testData("vq580_123456.tov.pvb") << 3 << 5;
}

// The settings get the six digits "123456" and the names the last five, "23456", in two calls
// because one call replaces one occurrence. In the wrapped image the outer body contains the inner
// CRCs, so the result matches only if the inner ones are renewed before the outer one.
void TestPvb::patchedImageMatchesIndependentOne()
{
    QFETCH(QByteArray, image);
    QFETCH(QByteArray, expected);
    QFETCH(int, settings);
    QFETCH(int, names);
    QVERIFY(!expected.isEmpty());
    pvb_master root(&image);
    QVERIFY(root.checkCrc());
    QVERIFY(root.replaceInBlock(settings, "000666", "123456"));
    QVERIFY(root.replaceInBlock(names, "00666", "23456"));
    QVERIFY(root.replaceInBlock(names, "00666", "23456"));
    root.updateCrc();
    QCOMPARE(image.toHex(), expected.toHex());
}

// The changed byte lies in the body that starts at 2116. The headers stay intact and the tree
// looks the same, so the body CRC alone reveals the damage; the message gives the offset of the
// block, 2084, not that of the byte.
void TestPvb::damagedBodyIsRefused()
{
    QByteArray image = resource("vq580.apvb");
    image[2116 + 40] = char(image[2116 + 40] ^ 0x80);
    pvb_master root(&image);
    QSignalSpy log(&root, &pvb::log);
    QString error;
    QVERIFY(!root.checkCrc(&error));
    QCOMPARE(error, QString("[!!] Damaged image: the body CRC of the block at 2084 (order 2) "
                            "does not match"));
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.at(0).at(0).toString(), error);
}

void TestPvb::verboseTree()
{
    QByteArray image = resource("vq580.apvb");
    // Byte 9 of the header belongs to the memory word 0x0201DE00 and was 0x01. The header CRC no
    // longer fits, so the listing stops with an error line.
    image[2084 + 9] = 0x02;
    pvb_master root(&image, true);
    QCOMPARE(root.takeListing(), QByteArray("PVB_BLOCK 0 Mask: ffffff00 Dev: 800000 Mem: 1000000 "
                                       "Order: 0\r\n"
                                       "\tRAW_BLOCK 32 Order: 1\r\n"
                                       "[!!] Error block found ERROR_BLOCK 2084 \r\n"));
    // The assignment swaps the bytes under the first root, which must not be used from here on.
    image = resource("vq580.tov.pvb");
    pvb_master wrapped(&image, true);
    wrapped.updateCrc();
    QCOMPARE(wrapped.takeListing(),
             QByteArray("PVB_BLOCK 0 Mask: ffffffff Dev: 800000 Mem: 10000000 Order: 0\r\n"
                        "\tPVB_BLOCK 32 Mask: ffffff00 Dev: 800000 Mem: 1000000 Order: 1\r\n"
                        "\t\tRAW_BLOCK 64 Order: 2\r\n"
                        "\tPVB_BLOCK 2116 Mask: ffffffff Dev: c00000 Mem: 201de00 Order: 3\r\n"
                        "\t\tRAW_BLOCK 2148 Order: 4\r\n"
                        "\tPVB_BLOCK 2408 Mask: ffffffff Dev: 200000 Mem: 3000000 Order: 5\r\n"
                        "\t\tRAW_BLOCK 2440 Order: 6\r\n"
                        "\n"));
}

void TestPvb::deepAndLongImages()
{
    // Blocks nested past the bound end in an ERROR leaf instead of the stack.
    QByteArray deep("x");
    // With one child per level the order of a node equals its depth, so findBlock(MaxDepth) gives
    // the deepest block that is still opened and the next order the error leaf below it.
    for (int i = 0; i < 100; ++i)
        deep = block(deep);
    pvb_master nested(&deep);
    QCOMPARE(nested.findBlock(pvb::MaxDepth)->kind, int(pvb::PVB_BLOCK));
    pvb *bottom = nested.findBlock(pvb::MaxDepth + 1);
    QVERIFY(bottom);
    QCOMPARE(bottom->kind, int(pvb::ERROR_BLOCK));
    QCOMPARE(bottom->depth, pvb::MaxDepth + 1);
    QVERIFY(nested.checkCrc());

    // A long chain of empty blocks is built, used and freed without recursion.
    const int count = 50000;
    // An empty block takes 36 bytes and gives two nodes, itself and an empty leaf. Block i has
    // order 2 * i, so the last of 50000 has order 99998 and offset 49999 * 36 = 1799964, and order
    // 100000 is the first without a node.
    const QByteArray one = block(QByteArray());
    QByteArray chain;
    chain.reserve(count * one.size());
    for (int i = 0; i < count; ++i)
        chain += one;
    const QByteArray before = chain;
    pvb_master root(&chain);
    pvb *last = root.findBlock(2 * count - 2);
    QVERIFY(last);
    QCOMPARE(last->offset, (count - 1) * one.size());
    QVERIFY(!root.findBlock(2 * count));
    QVERIFY(root.checkCrc());
    root.updateCrc();
    QCOMPARE(chain, before);
}

QTEST_GUILESS_MAIN(TestPvb)
#include "tst_pvb.moc"
