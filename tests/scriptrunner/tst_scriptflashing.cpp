/*
 * Runs flashing scripts through a ScriptFixture against a simulated bootloader or a bare
 * pseudo-terminal and checks the printed text, the runner's ok state and the bytes that arrived.
 * The port searches are steered by the TERVANE_COM_PORTS variable, which has to be set before the
 * script runs and is removed again after each test. The transfers first write an image into the
 * shared temporary directory, then name its path in the script. What the peer collected is
 * compared after boot.stop().
 */
#include "scriptrunner/scriptserialport.h"
#include "tests/scriptrunner/scriptfixture.h"
#include "tests/support/bootloaderpeer.h"
#include "tests/support/ptypair.h"

#include <QTemporaryDir>
#include <QtTest>

// The port search and the bootloader transfer against the simulated
// bootloader.
class TestScriptFlashing : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void findPortWalksThePortMap();
    void findPortWithoutDevice();
    void findPortNeedsCom();
    void flashWholeImage_data();
    void flashWholeImage();
    void confirmationsStopAtBlock();
    void missingImageFile();

private:
    // Returns the bytes written, or an empty array when the file could not be written in full.
    QByteArray writeImage(int size);
    QTemporaryDir m_dir;
};

namespace {

// The fields between the stars are the port kind, the port options, the query of 50 question marks
// and the awaited answer. With -rt=250 a silent port holds up the search for a short time only.
const QByteArray findBootloader =
    "-findport COM *** -b=115200 -rt=250 *** \"" + QByteArray(50, '?') + "\" *** \">\"\n";

} // namespace

void TestScriptFlashing::init()
{
    QVERIFY(m_dir.isValid());
}

void TestScriptFlashing::cleanup()
{
    // Qt Test calls this even when a check has ended the test early, so a port map cannot leak
    // into the next test.
    qunsetenv("TERVANE_COM_PORTS");
}

QByteArray TestScriptFlashing::writeImage(int size)
{
    const QByteArray image = generatedImage(size);
    // The name is the same for each call. Opening with WriteOnly truncates, so a shorter image
    // leaves no tail of a longer one, and leaving the function closes the file before a script
    // reads it.
    QFile file(m_dir.filePath(QStringLiteral("image.apvb")));
    if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size())
        return QByteArray();
    return image;
}

void TestScriptFlashing::findPortWalksThePortMap()
{
    PtyPair silent;
    BootloaderPeer boot;
    boot.start();
    // Entries are separated by colons and counted from 1: COM1 and COM3 do not exist, COM2 is the
    // silent line and COM4 the bootloader.
    qputenv("TERVANE_COM_PORTS", QStringLiteral("/nonexistent/1:%1:/nonexistent/3:%2")
                                     .arg(silent.slavePath(), boot.portPath())
                                     .toLocal8Bit());
    ScriptFixture f;
    const QByteArray out = f.run("-comment on\n" + findBootloader);
    QVERIFY2(f.runner.ok(), out.constData());
    QCOMPARE(f.runner.currentPort()->devicePath(), boot.portPath());
    // COM1 cannot be opened, so its line ends right after the options, without "Opened...".
    QVERIFY(out.contains("\tScanning: -p=COM1 -b=115200 -rt=250\n"));
    QVERIFY(out.contains("\tScanning: -p=COM2 -b=115200 -rt=250\tOpened...\tNot found...\n"));
    // Matching the end of the output shows that the search stops at the first port that answers.
    QVERIFY(out.endsWith("\tScanning: -p=COM4 -b=115200 -rt=250\tOpened...\tFound...\n"));
    // The silent port got the query too.
    QCOMPARE(silent.drainMaster(), QByteArray(50, '?'));
}

void TestScriptFlashing::findPortWithoutDevice()
{
    PtyPair silent;
    // The map holds COM1 alone, yet the names up to COM12 are tried before the search gives up.
    qputenv("TERVANE_COM_PORTS", silent.slavePath().toLocal8Bit());
    ScriptFixture f;
    const QByteArray out = f.run("-comment on\n" + findBootloader);
    QVERIFY(!f.runner.ok());
    QVERIFY(out.endsWith("\tScanning: -p=COM12 -b=115200 -rt=250\nUnable to find port\n"));
    // A search that found nothing still leaves a port object current.
    QVERIFY(f.runner.currentPort());
}

void TestScriptFlashing::findPortNeedsCom()
{
    BootloaderPeer boot;
    boot.start();
    ScriptFixture f;
    f.run(QStringLiteral("-openport COM *** -p=%1\n").arg(boot.portPath()).toLocal8Bit());
    QVERIFY(f.runner.ok());
    ScriptSerialPort *before = f.runner.currentPort();
    // The first field is not COM, so the command fails before it touches the current port: the
    // same object stays current and open.
    f.run("-findport PORT *** -b=115200 *** \"?\" *** \">\"\n");
    QVERIFY(!f.runner.ok());
    QCOMPARE(f.runner.currentPort(), before);
    QVERIFY(before->isOpen());
}

void TestScriptFlashing::flashWholeImage_data()
{
    QTest::addColumn<int>("size");
    // 337 bytes: five whole blocks of 64 and a rest of 17.
    QTest::newRow("blocks and a short one") << 64 * 5 + 17;
    QTest::newRow("whole blocks") << 64 * 4;
    QTest::newRow("shorter than a block") << 10;
    QTest::newRow("empty") << 0;
}

void TestScriptFlashing::flashWholeImage()
{
    QFETCH(int, size);
    const QByteArray image = writeImage(size);
    BootloaderPeer boot;
    boot.setImageSize(size);
    boot.start();
    ScriptFixture f;
    // The -rrb swallows what the peer answered to the three commands, so that none of it is left
    // in the line when the transfer starts. The read time-out is raised from 250 to 3000 ms for
    // the transfer.
    const QByteArray out =
        f.run(QStringLiteral("-getecho on\n"
                             "-openport COM *** -p=%1 -b=115200 -rt=250\n"
                             "-send \"?\"\n-wait \">\"\n"
                             "-send \"d\"\n-send \"r\"\n-send \"v\"\n-rrb\n"
                             "-configure -rt=3000\n"
                             "-flashx %2\n")
                  .arg(boot.portPath(), m_dir.filePath(QStringLiteral("image.apvb")))
                  .toLocal8Bit());
    QVERIFY2(f.runner.ok(), out.constData());
    // The ">" is the echo of the -wait. After it comes one dot for each whole block: 337 / 64
    // gives 5, and the rest of 17 bytes adds none. Images of 10 and 0 bytes print just the line
    // end.
    QCOMPARE(out, ">\n" + QByteArray(size / 64, '.') + "\r\n");
    // After an image with content the peer still sends "OK" and "!". Waiting for both lets it
    // finish before it is stopped; the empty image skips this step.
    if (size > 0) {
        f.run("-configure -rt=2000\n-wait \"OK\"\n-wait \"!\"\n");
        QVERIFY(f.runner.ok());
    }
    boot.stop();
    QCOMPARE(boot.commands(), QByteArray("drv"));
    QCOMPARE(boot.image(), image);
}

void TestScriptFlashing::confirmationsStopAtBlock()
{
    writeImage(64 * 6);
    BootloaderPeer boot;
    // Two blocks are confirmed and print a dot each. The third is sent but not confirmed, so 3 *
    // 64 = 192 of the 384 bytes reach the peer.
    boot.setAckStopBlock(2);
    boot.setImageSize(64 * 6);
    boot.start();
    ScriptFixture f;
    const QByteArray out =
        f.run(QStringLiteral("-getecho on\n-comment on\n"
                             "-openport COM *** -p=%1 -rt=200\n"
                             "-send \"?dv\"\n-rrb\n"
                             "-flashx %2\n")
                  .arg(boot.portPath(), m_dir.filePath(QStringLiteral("image.apvb")))
                  .toLocal8Bit());
    QVERIFY(!f.runner.ok());
    QVERIFY2(out.endsWith("cmd: -flashx\n..\tNo confirmation...\n"), out.constData());
    boot.stop();
    // The transfer stopped after the block that was not confirmed.
    QCOMPARE(boot.image().size(), 64 * 3);
}

void TestScriptFlashing::missingImageFile()
{
    // The port has to be open, because without a current port -flashx stops at that and leaves ok
    // true.
    PtyPair pty;
    ScriptFixture f;
    const QByteArray out = f.run(QStringLiteral("-openport COM *** -p=%1\n"
                                                "-flashx /nonexistent/ZPT.apvb\n")
                                     .arg(pty.slavePath())
                                     .toLocal8Bit());
    QVERIFY(!f.runner.ok());
    QCOMPARE(out, QByteArray("\tNo such file: /nonexistent/ZPT.apvb\n"));
}

QTEST_GUILESS_MAIN(TestScriptFlashing)
#include "tst_scriptflashing.moc"
