/*
 * Runs BlockSender against a simulated bootloader and checks the result and the sizes of the
 * blocks that went out. FakeLine::attach() puts its own functions in place of the image, the line
 * and the stop request, so a transfer needs no device and each row of send_data() scripts one
 * course of events. send() fills a FakeLine from the row, attaches it and then makes the transfer
 * with the row's three bounds.
 */
#include "platform/blocksender.h"
#include "platform/syncevent.h"

#include <QtTest>

#include <cstring>

class TestBlockSender : public QObject
{
    Q_OBJECT
private slots:
    void send_data();
    void send();
};

namespace {

// A bootloader on a script: each character is what one read brings, '_' a
// read that brings nothing; past the script every read brings nothing.
struct FakeLine
{
    QByteArray image;
    QByteArray answers;
    int readMs = 0;
    int failReadAt = -1; // the image read that fails
    int failSendAt = -1; // the block that does not go out
    int stopAfterReads = -1;

    QList<int> sent; // the size of each block that went out
    int imageReads = 0;
    int answerReads = 0;

    // The functions hold this, so the FakeLine must outlive the sender and stay at its address;
    // they read the fields when called, not when attached.
    void attach(BlockSender &s)
    {
        s.readImage = [this](char *buffer, size_t max) -> long {
            // The count before this read is compared, so failReadAt is zero-based: 1 lets the
            // first block through and fails the second read.
            if (imageReads++ == failReadAt)
                return -1;
            // Takes at most max bytes off the front; the last part may be short, and an exhausted
            // image gives 0, which is no error.
            const QByteArray part = image.left(static_cast<int>(max));
            image.remove(0, part.size());
            std::memcpy(buffer, part.constData(), static_cast<size_t>(part.size()));
            return part.size();
        };
        s.sendBlock = [this](const char *, size_t size) {
            // sent.size() is the index of the block about to go out, and a refused block is not
            // added: failSendAt 2 leaves two sizes in sent.
            if (sent.size() == failSendAt)
                return false;
            sent.append(static_cast<int>(size));
            return true;
        };
        s.readByte = [this](char *byte) {
            sleepMs(readMs);
            const char c = answerReads < answers.size() ? answers[answerReads] : '_';
            ++answerReads;
            *byte = c;
            return c != '_';
        };
        s.stopped = [this] { return stopAfterReads >= 0 && answerReads >= stopAfterReads; };
    }
};

} // namespace

void TestBlockSender::send_data()
{
    QTest::addColumn<int>("imageSize");
    QTest::addColumn<QByteArray>("answers");
    QTest::addColumn<int>("silentReads");
    QTest::addColumn<int>("strayBytes");
    QTest::addColumn<int>("limitMs");
    QTest::addColumn<int>("readMs");
    QTest::addColumn<int>("failReadAt");
    QTest::addColumn<int>("failSendAt");
    QTest::addColumn<int>("stopAfterReads");
    QTest::addColumn<int>("result");
    QTest::addColumn<QList<int>>("sent");

    // The result column holds int, and QTEST needs the compared value in the column's own type,
    // hence plain numbers for the enum.
    const int done = BlockSender::Done, unconfirmed = BlockSender::Unconfirmed;
    // The image ends with a block shorter than 64 bytes, an empty one when
    // its size is a multiple of 64; only full blocks wait for a '.'.
    QTest::newRow("empty image") << 0 << QByteArray() << 1 << -1 << -1 << 0 << -1 << -1 << -1
                                 << done << QList<int>{0};
    // The bound of one silent read proves that the tail is not waited for: with no answers, a wait
    // would end as Unconfirmed.
    QTest::newRow("one short block") << 10 << QByteArray() << 1 << -1 << -1 << 0 << -1 << -1 << -1
                                     << done << QList<int>{10};
    QTest::newRow("one full block") << 64 << QByteArray(".") << 1 << -1 << -1 << 0 << -1 << -1
                                    << -1 << done << QList<int>{64, 0};
    QTest::newRow("blocks and a tail") << 130 << QByteArray("..") << 1 << -1 << -1 << 0 << -1 << -1
                                       << -1 << done << QList<int>{64, 64, 2};
    // Patience: silence counts in a row, other bytes in all.
    QTest::newRow("silence within bound") << 64 << QByteArray("__.") << 3 << -1 << -1 << 0 << -1
                                          << -1 << -1 << done << QList<int>{64, 0};
    // The third silent read reaches the bound of 3, so the '.' behind it comes too late and the
    // second block stays unsent.
    QTest::newRow("silence past bound") << 128 << QByteArray("___.") << 3 << -1 << -1 << 0 << -1
                                        << -1 << -1 << unconfirmed << QList<int>{64};
    QTest::newRow("a byte breaks the silence") << 64 << QByteArray("__x__.") << 3 << -1 << -1 << 0
                                               << -1 << -1 << -1 << done << QList<int>{64, 0};
    QTest::newRow("other bytes within bound") << 64 << QByteArray("xx.") << 1 << 3 << -1 << 0 << -1
                                              << -1 << -1 << done << QList<int>{64, 0};
    QTest::newRow("other bytes past bound") << 64 << QByteArray("xxx.") << 1 << 3 << -1 << 0 << -1
                                            << -1 << -1 << unconfirmed << QList<int>{64};
    QTest::newRow("other bytes without bound")
        << 64 << QByteArray(500, 'x') + "." << 1 << -1 << -1 << 0 << -1 << -1 << -1 << done
        << QList<int>{64, 0};
    // The first read takes 2 ms against a limit of 0, so the time is up before the '.' is reached;
    // the -1 of other rows sets no limit.
    QTest::newRow("time past bound") << 64 << QByteArray("x.") << 1 << -1 << 0 << 2 << -1 << -1
                                     << -1 << unconfirmed << QList<int>{64};
    QTest::newRow("a stop ends the wait") << 64 << QByteArray("xx.") << 1 << -1 << -1 << 0 << -1
                                          << -1 << 1 << unconfirmed << QList<int>{64};
    // Failures end the transfer where they happen.
    QTest::newRow("image unreadable") << 200 << QByteArray("...") << 1 << -1 << -1 << 0 << 1 << -1
                                      << -1 << int(BlockSender::ReadFailed) << QList<int>{64};
    QTest::newRow("block not sent") << 200 << QByteArray("...") << 1 << -1 << -1 << 0 << -1 << 2
                                    << -1 << int(BlockSender::SendFailed) << QList<int>{64, 64};
}

void TestBlockSender::send()
{
    QFETCH(int, imageSize);
    QFETCH(int, silentReads);
    QFETCH(int, strayBytes);
    QFETCH(int, limitMs);

    FakeLine line;
    line.image = QByteArray(imageSize, 'i');
    QFETCH(QByteArray, answers);
    line.answers = answers;
    QFETCH(int, readMs);
    line.readMs = readMs;
    QFETCH(int, failReadAt);
    line.failReadAt = failReadAt;
    QFETCH(int, failSendAt);
    line.failSendAt = failSendAt;
    QFETCH(int, stopAfterReads);
    line.stopAfterReads = stopAfterReads;

    // Declared after line and so destroyed before it, as the functions it holds point into line.
    BlockSender sender;
    line.attach(sender);
    QTEST(int(sender.send({silentReads, strayBytes, limitMs})), "result");
    QTEST(line.sent, "sent");
}

QTEST_GUILESS_MAIN(TestBlockSender)
#include "tst_blocksender.moc"
