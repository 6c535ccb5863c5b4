/*
 * Runs COM against a pseudo-terminal whose other end the test plays. A reader thread moves
 * incoming bytes into com.ring, and readBytes() takes them from there; calls return 1 or 0, and a
 * failure leaves a code in lasterror and a text in the buffer given to the constructor. The tests
 * check that code and text right after the failing call. The error file is looked up in the
 * current directory, so initTestCase() moves to a temporary one before init() writes a fresh file
 * for every test.
 */
#include "platform/lasterror.h"
#include "quillex/com.h"
#include "quillex/errortable.h"
#include "quillex/ringbuffer.h"
#include "tests/support/cputime.h"
#include "tests/support/ptypair.h"
#include "tests/support/stdcapture.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <thread>

namespace {

// Each record is a hexadecimal code followed by its text: fffffffe is -2 as a 32-bit number, and
// ce is 206. The blank after the code and the line end belong to the text, so code 2 gives " No
// such port\n".
const QByteArray errorFile = "fffffffe Timeout\nfffffffd Overflow\n2 No such port\n"
                             "5 Access denied\nce Name too long\n";

// An argument for more replaces the default altogether: with "-s 9" the string names no baud rate
// at all.
QByteArray options(const PtyPair &pty, const char *more = "-b 9600")
{
    return "-p " + pty.slavePath().toLocal8Bit() + " " + more;
}

} // namespace

// Reads give each byte 100 ms to arrive; before reading what the peer sent,
// the tests wait until the reader thread has it, since a busy machine may
// run that thread late.
class TestCom : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void bytesPassUnchanged();
    void shortReadKeepsBytes_data();
    void shortReadKeepsBytes();
    void closeWakesBlockedReader();
    void echo_data();
    void echo();
    void openFailures_data();
    void openFailures();
    void refusedSettings_data();
    void refusedSettings();
    void overflowIsReported();
    void writeAllowsForTheLine();
    void writeTimesOutWithCode();
    void reopenKeepsReading();
    void failureWithoutCodeIsFailure();
    void lineThatGoesAway();

private:
    void writeErrorFile(const QByteArray &content);
    QTemporaryDir m_dir;
    // Receives the error texts of the COM objects built on it. In openFailures() two objects share
    // it, so it shows the last text written by either.
    char m_text[256] = {};
};

void TestCom::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // From here on the relative name COMERRORS.txt means a file in the temporary directory.
    // Without this, the tests would remove and rewrite one in the directory they were started
    // from.
    QVERIFY(QDir::setCurrent(m_dir.path()));
}

void TestCom::init()
{
    writeErrorFile(errorFile);
    memset(m_text, 0, sizeof m_text);
}

// A null array stands for no file at all, while an empty one that is not null would leave an empty
// file. The old file goes first in both cases, because init() has already written one.
void TestCom::writeErrorFile(const QByteArray &content)
{
    QFile::remove("COMERRORS.txt");
    if (content.isNull())
        return;
    QFile f("COMERRORS.txt");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

void TestCom::bytesPassUnchanged()
{
    PtyPair pty;
    COM com(m_text);
    // The option string is a temporary that lives only until this statement ends, so the pointer
    // is good for the call and no longer.
    QCOMPARE(com.openLine(options(pty).constData()), 1);
    QCOMPARE(com.opened, 1);
    const QByteArray bytes = QByteArray::fromHex("000d0a1113ff");

    QVERIFY(pty.writeMaster(bytes));
    QTRY_COMPARE(com.ring->available(), bytes.size());
    char buf[6] = {};
    // The result 1 means that all six bytes came; it is not a count.
    QCOMPARE(com.readBytes(buf, 6), 1);
    QCOMPARE(QByteArray(buf, 6), bytes);

    QCOMPARE(com.writeBytes(bytes.constData(), bytes.size()), 1);
    QCOMPARE(pty.readMaster(6, 1000), bytes);
    com.closeLine();
    QCOMPARE(com.opened, 0);
    QCOMPARE(com.isOpen(), 0);
}

void TestCom::shortReadKeepsBytes_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("text");
    // All three rows expect the same text, though only the first has it in the file. In the other
    // two it has to come from the program itself.
    QTest::newRow("with time-out text") << errorFile << QByteArray(" Timeout\n");
    QTest::newRow("without error file") << QByteArray() << QByteArray(" Timeout\n");
    QTest::newRow("code not in file")
        << QByteArray("5 Access denied\n") << QByteArray(" Timeout\n");
}

void TestCom::shortReadKeepsBytes()
{
    QFETCH(QByteArray, file);
    writeErrorFile(file);
    PtyPair pty;
    COM com(m_text);
    QCOMPARE(com.openLine(options(pty).constData()), 1);
    QVERIFY(pty.writeMaster("ab"));
    QTRY_COMPARE(com.ring->available(), 2);
    // The filler shows which places the read wrote: two bytes arrive, so the third must still be
    // 'x' afterwards.
    char buf[3] = {'x', 'x', 'x'};
    QElapsedTimer t;
    t.start();
    QCOMPARE(com.readBytes(buf, 3), 0);
    // The missing third byte is given its 100 ms before the read fails; 5 ms are left for
    // differences in timing.
    QVERIFY(t.elapsed() >= 95);
    QCOMPARE(QByteArray(buf, 3), QByteArray("abx"));
    QCOMPARE(lasterror::get(), int(lasterror::Timeout));
    QTEST(QByteArray(m_text), "text");
}

void TestCom::closeWakesBlockedReader()
{
    PtyPair pty;
    std::unique_ptr<IOline> line(new COM(m_text));
    QElapsedTimer t;
    t.start();
    // There is no reader to wake or wait for yet, so the close must return at once.
    line->closeLine(); // never opened
    QVERIFY(t.elapsed() < 50);

    QCOMPARE(line->openLine(options(pty).constData()), 1);
    QTest::qWait(50); // the reader is blocked on the silent line now
    t.restart();
    line->closeLine();
    QVERIFY2(t.elapsed() < 200, qPrintable(QString::number(t.elapsed())));

    // Opening the same object again needs a reader that can start anew after the earlier close.
    QCOMPARE(line->openLine(options(pty).constData()), 1);
    QTest::qWait(20);
    t.restart();
    line.reset(); // destruction through the base closes the line
    QVERIFY(t.elapsed() < 200);
}

void TestCom::echo_data()
{
    QTest::addColumn<bool>("sending");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("out");
    // Mode 2 echoes hexadecimal and mode 1 the characters themselves. Received bytes are printed
    // as two digits with nothing between them, so 05 c8 gives "05c8".
    QTest::newRow("receive hex") << false << 2 << QByteArray("\x05\xc8") << QByteArray("05c8");
    QTest::newRow("receive chars") << false << 1 << QByteArray("Ok") << QByteArray("Ok");
    QTest::newRow("receive off") << false << 0 << QByteArray("Ok") << QByteArray();
    // Sent bytes are printed without a leading zero and each on its own line, 5 and then c8, and
    // "\r\n\n" closes the block. The character mode ends with the same three characters.
    QTest::newRow("send hex") << true << 2 << QByteArray("\x05\xc8") << QByteArray("5\nc8\n\r\n\n");
    QTest::newRow("send chars") << true << 1 << QByteArray("AT") << QByteArray("AT\r\n\n");
    QTest::newRow("send off") << true << 0 << QByteArray("AT") << QByteArray();
}

void TestCom::echo()
{
    QFETCH(bool, sending);
    QFETCH(int, mode);
    QFETCH(QByteArray, bytes);

    PtyPair pty;
    COM com(m_text);
    QCOMPARE(com.openLine(options(pty).constData()), 1);
    char buf[16];
    // Starts after the open and is finished before the final comparisons, so that their output
    // does not mix with the echo.
    StdCapture capture;
    if (sending) {
        com.setSendEcho(mode);
        com.writeBytes(bytes.constData(), bytes.size());
    } else {
        com.setGetEcho(mode);
        pty.writeMaster(bytes);
        QTRY_COMPARE(com.ring->available(), bytes.size());
        com.readBytes(buf, bytes.size());
    }
    capture.finish();
    QTEST(capture.out(), "out");
    // Echo is only a copy: in every mode, off included, the bytes on the line or in the buffer
    // must be the ones given.
    if (sending)
        QCOMPARE(pty.readMaster(bytes.size(), 1000), bytes);
    else
        QCOMPARE(QByteArray(buf, bytes.size()), bytes);
}

// Without an error file, as most sites run: every reason a port does not
// open has a text of its own.
void TestCom::openFailures_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("no such port") << QByteArray("/dev/nonexistent-port") << 2
                                  << QByteArray(" No such port\n");
    // openFailures() maps a single port through the environment, so com9 has no entry.
    QTest::newRow("COM outside the map")
        << QByteArray("com9") << 2 << QByteArray(" No such port\n");
    // The name is a marker that openFailures() replaces with the path of a port it already holds
    // open.
    QTest::newRow("busy") << QByteArray("busy") << 5
                          << QByteArray(" Access denied: the port is in use, or the user may not "
                                        "open it (group dialout)\n");
    QTest::newRow("name too long")
        << QByteArray("/dev/" + QByteArray(300, 'x')) << 206 << QByteArray(" Port name too long\n");
    // /dev/null exists and can be opened but is no terminal, which is a different failure from a
    // missing port.
    QTest::newRow("not a port") << QByteArray("/dev/null") << 1
                                << QByteArray(" Not a serial port\n");
}

void TestCom::openFailures()
{
    QFETCH(QByteArray, name);
    writeErrorFile(QByteArray());
    PtyPair pty;
    qputenv("TERVANE_COM_PORTS", pty.slavePath().toLocal8Bit());
    // Declared outside the branch so that in the "busy" row it keeps the port until the test ends;
    // in the other rows it stays closed.
    COM holder(m_text);
    if (name == "busy") {
        QCOMPARE(holder.openLine(options(pty).constData()), 1);
        name = pty.slavePath().toLocal8Bit();
    }
    COM com(m_text);
    QCOMPARE(com.openLine(("-p " + name).constData()), 0);
    // Taken back before the checks below, since a failing one leaves the function and the map
    // would stay for later tests.
    qunsetenv("TERVANE_COM_PORTS");
    QTEST(lasterror::get(), "code");
    QTEST(QByteArray(m_text), "text");
    QCOMPARE(com.isOpen(), 0);
    QCOMPARE(com.opened, 0);
}

// Settings the line cannot take fail the open with a code, and never open
// the port with other settings than asked for.
void TestCom::refusedSettings_data()
{
    QTest::addColumn<QByteArray>("more");
    QTest::newRow("baud 0") << QByteArray("-b 0");
    QTest::newRow("negative baud") << QByteArray("-b -5");
    // Cut to 32 bits, 4294967296 becomes 0.
    QTest::newRow("baud 2^32") << QByteArray("-b 4294967296");
    // Cut to 32 bits, this becomes 99999999999 - 23 * 4294967296 = 1215752191, a positive number
    // that a plain check for zero or less would let pass.
    QTest::newRow("baud beyond an int") << QByteArray("-b 99999999999");
    QTest::newRow("nine data bits") << QByteArray("-s 9");
}

void TestCom::refusedSettings()
{
    QFETCH(QByteArray, more);
    PtyPair pty;
    COM com(m_text);
    QCOMPARE(com.openLine(options(pty, more.constData()).constData()), 0);
    QCOMPARE(lasterror::get(), int(lasterror::InvalidParameter));
    QCOMPARE(com.isOpen(), 0);
}

void TestCom::overflowIsReported()
{
    PtyPair pty;
    COM com(m_text);
    QCOMPARE(com.openLine(options(pty, "-b 115200").constData()), 1);
    // The pattern repeats every 251 bytes, which does not divide a power of two, so bytes
    // displaced by 256 or 1024 places would not match by chance.
    QByteArray flood(1500, 0);
    for (int i = 0; i < flood.size(); ++i)
        flood[i] = char(i % 251);
    QVERIFY(pty.writeMaster(flood));
    // The ring keeps 1023 bytes, so 1500 - 1023 = 477 must be counted as lost. Waiting for that
    // count also shows that the reader has taken in the whole flood.
    QTRY_VERIFY(com.ring->lostBytes() == flood.size() - 1023);

    QByteArray kept(1023, 0);
    QCOMPARE(com.readBytes(kept.data(), kept.size()), 1);
    // The oldest bytes survive and the late ones are dropped, so what is read has no gap in it.
    QCOMPARE(kept, flood.left(1023));
    char c;
    // The loss is reported where it happened in the stream, after the 1023 good bytes. Reporting
    // it once clears it, and the bytes sent next are read as usual.
    QCOMPARE(com.readBytes(&c, 1), 0);
    QCOMPARE(lasterror::get(), int(lasterror::Overflow));
    QCOMPARE(QByteArray(m_text), QByteArray(" Overflow\n"));
    QVERIFY(pty.writeMaster("next"));
    QTRY_COMPARE(com.ring->available(), 4);
    char buf[4];
    QCOMPARE(com.readBytes(buf, 4), 1);
    QCOMPARE(QByteArray(buf, 4), QByteArray("next"));
}

void TestCom::writeAllowsForTheLine()
{
    // A block longer than the terminal's buffer stays pending until the
    // peer takes bytes; at 9600 baud that is allowed to take its time.
    PtyPair pty;
    COM com(m_text);
    QCOMPARE(com.openLine(options(pty).constData()), 1);
    // At 9600 baud and ten bits a byte this block takes about 42 s on a real line, so the peer's
    // pause of 150 ms must not count as a time-out.
    const QByteArray block(40000, 'w');
    QByteArray received;
    std::thread peer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        received = pty.readMaster(block.size(), 5000);
    });
    QCOMPARE(com.writeBytes(block.constData(), block.size()), 1);
    // The peer thread fills received, so it may be looked at only after the join.
    peer.join();
    QCOMPARE(received.size(), block.size());
}

void TestCom::writeTimesOutWithCode()
{
    PtyPair pty;
    COM com(m_text);
    // At this speed 60000 bytes need only about 0.15 s, so the allowance is short. Nobody reads
    // the other end, and the write cannot finish.
    QCOMPARE(com.openLine(options(pty, "-b 4000000").constData()), 1);
    const QByteArray block(60000, 'w');
    QElapsedTimer t;
    t.start();
    QCOMPARE(com.writeBytes(block.constData(), block.size()), 0);
    QCOMPARE(lasterror::get(), int(lasterror::Timeout));
    QCOMPARE(QByteArray(m_text), QByteArray(" Timeout\n"));
    QVERIFY(t.elapsed() < 2000);
}

void TestCom::reopenKeepsReading()
{
    PtyPair pty;
    COM com(m_text);
    QCOMPARE(com.openLine(options(pty).constData()), 1);
    // No port is named, so the line has to stay on the one it had; the read that follows shows
    // that a reader is running on it again.
    QCOMPARE(com.reconfigure("-b 19200"), 1);
    QCOMPARE(com.settings.baudRate, 19200L);
    QVERIFY(pty.writeMaster("re"));
    QTRY_COMPARE(com.ring->available(), 2);
    char buf[2];
    QCOMPARE(com.readBytes(buf, 2), 1);
    QCOMPARE(QByteArray(buf, 2), QByteArray("re"));

    QCOMPARE(com.reconfigure("-p /dev/nonexistent-port"), 0);
    QCOMPARE(QByteArray(m_text), QByteArray(" No such port\n"));
    // A failed change of port does not fall back to the old one: the line ends up closed.
    QCOMPARE(com.isOpen(), 0);
}

void TestCom::failureWithoutCodeIsFailure()
{
    // The plain line fails everything without setting a code of its own.
    struct PlainLine : IOline
    {
    } line;
    // The starting text makes it visible that the failure really wrote to the buffer.
    char text[256] = "untouched";
    ErrorTable table("COMERRORS.txt", 5, text);
    line.errorTable = &table;
    char buf[1];
    QCOMPARE(line.readBytes(buf, 1), 0);
    QCOMPARE(QByteArray(text), QByteArray(" The port failed\n"));
    QCOMPARE(line.openLine("-p com1"), 0);
    QCOMPARE(line.opened, 0);
    // The table is declared after the line and so destroyed before it; the pointer must not
    // outlive the table.
    line.errorTable = nullptr;
}

// A line that goes away ends the reader thread without a spin; the bytes that
// came before are still read, then every read and write fails at once.
void TestCom::lineThatGoesAway()
{
    PtyPair pty;
    COM com(m_text);
    QCOMPARE(com.openLine(options(pty).constData()), 1);
    QVERIFY(pty.writeMaster("ab"));
    QTRY_COMPARE(com.ring->available(), 2);
    QCOMPARE(com.lost(), 0);
    pty.hangUp();
    // The reader has to end by itself here, before anyone calls closeLine().
    QVERIFY(com.threadDone.wait(2000));
    QCOMPARE(com.lost(), 1);
    const long long cpu = processCpuUs();
    QTest::qWait(300);
    // A thread spinning on the dead line would use close to the whole 300 ms of processor time;
    // the limit is 100 ms.
    QVERIFY2(processCpuUs() - cpu < 100000, "a thread works on the dead line");

    char buf[2];
    QCOMPARE(com.readBytes(buf, 2), 1);
    QCOMPARE(QByteArray(buf, 2), QByteArray("ab"));
    QElapsedTimer t;
    t.start();
    QCOMPARE(com.readBytes(buf, 1), 0);
    QCOMPARE(lasterror::get(), int(lasterror::DeviceRemoved));
    QCOMPARE(com.writeBytes("x", 1), 0);
    QCOMPARE(lasterror::get(), int(lasterror::DeviceRemoved));
    // Both failures together take less than the 100 ms a read gives one byte, so neither has
    // waited for data.
    QVERIFY2(t.elapsed() < 50, qPrintable(QString::number(t.elapsed())));
    t.restart();
    // The reader has already ended, and closing must not wait for it to answer.
    com.closeLine();
    QVERIFY(t.elapsed() < 200);
}

QTEST_GUILESS_MAIN(TestCom)
#include "tst_com.moc"
