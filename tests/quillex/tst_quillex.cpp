/*
 * Drives the script interpreter end to end as a child process. run() writes a script into a
 * temporary directory, starts the program there with its COM numbers mapped to pseudo-terminals by
 * an environment variable, and hands back both output streams and the exit code. The table in
 * scripts_data() feeds scripts(), which also checks the bytes that reached the device; the other
 * tests cover start-up errors, several lines at once, a vanishing device and commands that would
 * not end. initTestCase() must fill the directory first, because the scripts name its files. run()
 * overwrites one script file on each call, so calls must not overlap.
 */
#include "tests/support/ptypair.h"
#include "tests/support/scriptpeer.h"
#include "tests/support/textinputs.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Runs the Quillex program on scripts against simulated devices on
// pseudo-terminals, and compares what the device received and what the
// program printed on both streams.
class TestQuillex : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void scripts_data();
    void scripts();
    void withoutScript();
    void missingScript_data();
    void missingScript();
    void unreadableErrorFile();
    void fourSlots();
    void lineThatGoesAway();
    void commandsWithoutEnd_data();
    void commandsWithoutEnd();

private:
    struct Result
    {
        QByteArray out;
        QByteArray err;
        // Stays -1 when the script could not be written, the program ran past the time limit, or
        // it crashed. No test expects -1, so these cases cannot pass for a normal exit.
        int exitCode = -1;
    };
    // Entry 0 of portMap is the path behind COM1, entry 1 the one behind COM2, and so on. The
    // input goes to the program's standard input, which is then closed.
    Result run(const QByteArray &script, const QStringList &portMap,
               const QByteArray &input = QByteArray());

    // Also the working directory of the child in run(), so scripts can name files such as fw64.bin
    // without a path.
    QTemporaryDir m_dir;
};

namespace {

const QByteArray openCom1 = "-iopatch COM -p com1 -b 9600\n";

// Prints "ok" or "bad" after the command before it; n keeps the labels of
// several reports in one script apart.
QByteArray report(int n = 0)
{
    // For n = 1 the lines are -jmpbad> bad1, -print ok, -jmp> end1, @bad1, -print bad, @end1.
    // After a failed command the first jump skips to "bad"; otherwise "ok" is printed and the
    // second jump passes over the "bad" part. The leading line feed ends the command it is
    // appended to.
    const QByteArray s = QByteArray::number(n);
    return "\n-jmpbad> bad" + s + "\n-print ok\n-jmp> end" + s + "\n@bad" + s +
           "\n-print bad\n@end" + s + "\n";
}

QByteArray image(int size)
{
    // The factor 37 is odd, so the values repeat only after 256 bytes. Neighbouring 64-byte blocks
    // therefore differ (the first starts with 11, the second with 75), and a block that is sent
    // twice or out of order shows up in the comparison.
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes += static_cast<char>((i * 37 + 11) & 0xff);
    return bytes;
}

QByteArray nul(const char *text)
{
    // The terminator of a C string is not part of a QByteArray built from it, so the zero byte
    // that -send puts on the line has to be added as a byte of its own.
    return QByteArray(text) + QByteArray(1, '\0');
}

} // namespace

void TestQuillex::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Sizes around the 64-byte block that the bootloader rows use: nothing, one byte short,
    // exactly one block, one byte over, and two full blocks.
    for (int size : {0, 63, 64, 65, 128}) {
        QFile file(m_dir.filePath(QString("fw%1.bin").arg(size)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(image(size));
    }
    QFile text(m_dir.filePath("text.txt"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    // One line ends in LF and the other in CR LF, so the sendfile row would notice any conversion
    // of line ends.
    text.write("ab\ncd\r\n");
    QVERIFY(QDir(m_dir.path()).mkpath("folder"));
    // More than a pseudo-terminal holds for a peer that does not read.
    QFile big(m_dir.filePath("big.bin"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    big.write(image(300000));
    // missingScript() looks up the names from unreadableInputs() in this directory, so they have
    // to be made here, before the tests run.
    QVERIFY(makeUnreadableInputs(m_dir.path()));
}

TestQuillex::Result TestQuillex::run(const QByteArray &script, const QStringList &portMap,
                                     const QByteArray &input)
{
    QFile file(m_dir.filePath("case.qlx"));
    if (!file.open(QIODevice::WriteOnly))
        return Result();
    file.write(script);
    // Closing flushes the buffered script to disk before the child opens it.
    file.close();
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The position in the list gives the COM number and a colon separates the entries, so a path
    // must not contain a colon itself.
    env.insert("TERVANE_COM_PORTS", portMap.join(':'));
    process.setProcessEnvironment(env);
    process.start(TERVANE_QUILLEX, {"case.qlx"});
    process.waitForStarted();
    process.write(input);
    // The channel closes once the pending input is written, so a command that reads standard input
    // meets its end instead of waiting.
    process.closeWriteChannel();
    Result result;
    // Longer than the 20 s that commandsWithoutEnd() allows, so a run that is merely too slow
    // still returns its output and fails there with its measured time.
    if (!process.waitForFinished(30000)) {
        process.kill();
        // Waits for the killed child to be gone before the QProcess is destroyed. The result keeps
        // empty streams and -1.
        process.waitForFinished();
        return result;
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    // exitCode() is only meaningful after a normal exit, so a crash is turned into -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

void TestQuillex::scripts_data()
{
    QTest::addColumn<QByteArray>("script");
    // A flat list of pairs: scripts() takes entries 0 and 1 as the first request and its reply, 2
    // and 3 as the second.
    QTest::addColumn<QByteArrayList>("answers"); // request, reply, ...
    QTest::addColumn<QString>("device");         // "", "loopback", "bootloader"
    QTest::addColumn<int>("port");               // the device's COM number
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("line"); // what the device received
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

    const QByteArrayList none;
    const QByteArray empty;

    QTest::newRow("no command at all")
        << QByteArray("just a comment\n") << none << "" << 1 << empty << empty << empty << empty;
    QTest::newRow("send: text, carriage return, zero byte")
        << openCom1 + "-send \"abc\"" << none << "" << 1 << empty << nul("abc\r") << empty << empty;
    // The spelling in the expected text is the program's own and is compared byte for byte. The
    // script goes on after the message.
    QTest::newRow("send without a line")
        << QByteArray("-send \"abc\"\n-print next\n") << none << "" << 1 << empty << empty
        << QByteArray("IO unknoun. Use -iopatch \nnext\n") << empty;
    // The reply fills two bytes. Comparing "ab" succeeds, while "abc" fails because the third byte
    // is the 0xFF filling and not c.
    QTest::newRow("get and cmp, the rest filled with 0xFF")
        << openCom1 + "-send \"ping\"\n-get 2\n-cmp \"ab\"" + report(1) + "-cmp \"abc\"" + report(2)
        << QByteArrayList{nul("ping\r"), "ab"} << "" << 1 << empty << nul("ping\r")
        << QByteArray("ok\nbad\n") << empty;
    QTest::newRow("get count above 256 is clamped")
        << openCom1 + "-send \"x\"\n-get 300\n-cmp \"zzz\"" + report()
        << QByteArrayList{nul("x\r"), QByteArray(300, 'z')} << "" << 1 << empty << nul("x\r")
        << QByteArray("Count 300 too big, 256 bytes read\nok\n") << empty;
    QTest::newRow("get on a silent line reports the time-out")
        << openCom1 + "-get 2" + report() << none << "" << 1 << empty << empty
        << QByteArray(" Timeout\nbad\n") << empty;
    // Only the message is suppressed; the command still counts as failed, so -jmpbad> is taken.
    QTest::newRow("errors off") << openCom1 + "-errors off\n-get 2" + report() << none << "" << 1
                                << empty << empty << QByteArray("bad\n") << empty;
    QTest::newRow("cmp longer than the buffer")
        << "-cmp \"" + QByteArray(257, 'a') + "\"" + report() << none << "" << 1 << empty << empty
        << QByteArray("Text too long to compare, 256 bytes compared\nbad\n") << empty;
    QTest::newRow("wait with n = 1 on a silent line")
        << openCom1 + "-wait 1 \"OK\"" + report() << none << "" << 1 << empty << empty
        << QByteArray("bad\n") << empty;
    // Nothing has been received when -cmp runs, so it leaves the status bad, and the "ok" has to
    // come from -wait. Other rows begin with -cmp "zz" for the same reason.
    QTest::newRow("wait sees the text")
        << openCom1 + "-cmp \"zz\"\n-send \"go\"\n-wait \"OK\"" + report()
        << QByteArrayList{nul("go\r"), "xxOK"} << "" << 1 << empty << nul("go\r")
        << QByteArray("ok\n") << empty;
    // The first O matches, the second O breaks the match and is used up without being tried as a
    // new beginning, so the K finds no match and the wait fails.
    QTest::newRow("wait does not compare a breaking byte again")
        << openCom1 + "-send \"go\"\n-wait 2 \"OK\"" + report()
        << QByteArrayList{nul("go\r"), "OOK"} << "" << 1 << empty << nul("go\r")
        << QByteArray("bad\n") << empty;
    // Three expected bytes produce two "Get ok" lines, not three.
    QTest::newRow("waithex") << openCom1 + "-send \"h\"\n-waithex 2 \"01 02 03\"" + report()
                             << QByteArrayList{nul("h\r"), QByteArray::fromHex("010203")} << "" << 1
                             << empty << nul("h\r") << QByteArray("Get ok\r\nGet ok\r\nok\n")
                             << empty;
    QTest::newRow("waithex with a blank before the closing quote")
        << openCom1 + "-send \"h\"\n-waithex 2 \"01 02 03 \"" + report()
        << QByteArrayList{nul("h\r"), QByteArray::fromHex("010203")} << "" << 1 << empty
        << nul("h\r") << QByteArray("Get ok\r\nGet ok\r\nok\n") << empty;
    QTest::newRow("waithex with an unreadable field")
        << openCom1 + "-send \"h\"\n-waithex 2 \"01 zz\"" + report()
        << QByteArrayList{nul("h\r"), QByteArray::fromHex("01")} << "" << 1 << empty << nul("h\r")
        << QByteArray("Bad hexadecimal byte\nbad\n") << empty;
    QTest::newRow("waithex on a silent line")
        << openCom1 + "-waithex 2 \"01\"" + report() << none << "" << 1 << empty << empty
        << QByteArray("bad\n") << empty;
    // Unlike -send, no carriage return or zero byte is added: the 0d and 00 on the line come from
    // the script's own fields.
    QTest::newRow("sendhex") << openCom1 + "-cmp \"zz\"\n-sendhex \"01 0d ff 00 7F\"" + report()
                             << none << "" << 1 << empty << QByteArray::fromHex("010dff007f")
                             << QByteArray("ok\n") << empty;
    QTest::newRow("sendhex with a blank before the closing quote")
        << openCom1 + "-cmp \"zz\"\n-sendhex \"41 42 \"" + report() << none << "" << 1 << empty
        << QByteArray("AB") << QByteArray("ok\n") << empty;
    // The fields are all read before anything is written: 41 is valid, yet it does not reach the
    // device either.
    QTest::newRow("sendhex with a bad field sends nothing")
        << openCom1 + "-sendhex \"41 zz 42\"" + report() << none << "" << 1 << empty << empty
        << QByteArray("Bad hexadecimal byte\nbad\n") << empty;
    // The forward jump passes over "-print back" and finds @start in the middle of a comment. The
    // backward jump then lands on @back, "back" is printed, and the next jump leaves for @end.
    QTest::newRow("labels inside comments, both ways")
        << QByteArray("-jmp> start\n@back -print back\n-jmp> end\nskipped words @start here\n"
                      "-jmp< back\n-print never\n@end\n")
        << none << "" << 1 << empty << empty << QByteArray("back\n") << empty;
    QTest::newRow("missing label forward ends the script")
        << QByteArray("-jmp> nowhere\n-print after\n") << none << "" << 1 << empty << empty
        << QByteArray("No such label") << empty;
    // The message has no line end, so the output of the next -print follows it directly. A missing
    // label forward, as in the row above, ends the script instead.
    QTest::newRow("missing label backward goes on after the jump")
        << QByteArray("@top -print before\n-jmp< nowhere\n-print after\n") << none << "" << 1
        << empty << empty << QByteArray("before\nNo such labelafter\n") << empty;
    QTest::newRow("call and ret")
        << QByteArray("-call> sub\n-print back\n-jmp> end\n@sub\n-print in sub\n-ret\n@end\n")
        << none << "" << 1 << empty << empty << QByteArray("in sub\nback\n") << empty;
    QTest::newRow("nested backward calls")
        << QByteArray("-jmp> main\n@twice\n-print t\n-ret\n@main\n-call< twice\n-call< twice\n"
                      "-print done\n")
        << none << "" << 1 << empty << empty << QByteArray("t\nt\ndone\n") << empty;
    // The failed call leaves no return address behind, so the later -ret finds the stack empty
    // rather than jumping back.
    QTest::newRow("call to a missing label pushes nothing")
        << QByteArray("-call< nowhere\n-print after\n-ret\n-print end\n") << none << "" << 1
        << empty << empty << QByteArray("No such labelafter\nReturn stack is empity\nend\n")
        << empty;
    QTest::newRow("ret with an empty stack")
        << QByteArray("-ret\n-print next\n") << none << "" << 1 << empty << empty
        << QByteArray("Return stack is empity\nnext\n") << empty;
    QTest::newRow("byte 0xFF ends the script")
        << QByteArray("-print one\n\xff-print two\n") << none << "" << 1 << empty << empty
        << QByteArray("one\n") << empty;
    // Command names are case-sensitive, so -Print is unknown. These messages go to standard error,
    // and the words after an unknown command are passed over as comment.
    QTest::newRow("unknown words")
        << QByteArray("-foo\n-Print x\n-print next\n") << none << "" << 1 << empty << empty
        << QByteArray("next\n")
        << QByteArray("\n'foo' - No such command \n\n'Print' - No such command \n");
    // The trace line is printed before a command runs: "-comment on" is not traced because tracing
    // was still off, whereas "-comment off" is.
    QTest::newRow("trace") << QByteArray("-comment on\n-print x\n-comment off\n-print y\n") << none
                           << "" << 1 << empty << empty
                           << QByteArray("---( print )---\nx\n---( comment )---\ny\n") << empty;
    QTest::newRow("useio IO5") << QByteArray("-useio IO5\n-print x\n") << none << "" << 1 << empty
                               << empty << QByteArray("Unknown IO\nx\n") << empty;
    // scripts() gives COM3 a path that does not exist here, because the peer sits on COM1 and the
    // silent device on COM2.
    QTest::newRow("iopatch on a missing port")
        << QByteArray("-iopatch COM -p com3 -b 9600\n") + report() + "-send \"x\"" << none << ""
        << 1 << empty << empty << QByteArray(" No such port\nbad\nIO unknoun. Use -iopatch \n")
        << empty;
    // The earlier line is given up even though the new request fails, so the following -send has
    // nothing to write to.
    QTest::newRow("iopatch with another word drops the line")
        << openCom1 + "-iopatch USB" + report() + "-send \"x\"" << none << "" << 1 << empty << empty
        << QByteArray("bad\nIO unknoun. Use -iopatch \n") << empty;
    // Each byte sent is printed in hexadecimal without leading zeros: 41 for A, d for the carriage
    // return, 0 for the zero byte.
    QTest::newRow("send echo in hexadecimal")
        << openCom1 + "-sendecho hex\n-send \"A\"" << none << "" << 1 << empty << nul("A\r")
        << QByteArray("41\nd\n0\n\r\n\n") << empty;
    QTest::newRow("receive echo as characters")
        << openCom1 + "-getecho char\n-send \"q\"\n-wait \"hi\"\n"
        << QByteArrayList{nul("q\r"), "hi"} << "" << 1 << empty << nul("q\r") << QByteArray("hi")
        << empty;
    // The wait uses up only the a of "abc". The b and c are dropped by -wet, so the -get after it
    // times out.
    QTest::newRow("wet drops what arrives")
        << openCom1 + "-send \"q\"\n-wait 2 \"a\"\n-wet\n-get 1" + report()
        << QByteArrayList{nul("q\r"), "abc"} << "" << 1 << empty << nul("q\r")
        << QByteArray(" Timeout\nbad\n") << empty;
    // The complaint about the missing baud value arrives on standard error without a line end, yet
    // the port still opens and the command counts as good.
    QTest::newRow("option messages of the line pass through")
        << QByteArray("-iopatch COM -p com1 -b\n") + report() << none << "" << 1 << empty << empty
        << QByteArray("ok\n") << QByteArray("No baud");
    QTest::newRow("iopatch CLOSE")
        << openCom1 + "-iopatch CLOSE\n-send \"x\"\n"
        << none << "" << 1 << empty << empty << QByteArray("IO unknoun. Use -iopatch \n") << empty;
    // The search passes over missing ports and the silent one on COM2. The port that answers
    // becomes the current line, which is why the x reaches the same device.
    QTest::newRow("findport finds the device on com5")
        << QByteArray("-cmp \"zz\"\n-findport COM -b 9600: \"AT\" \"OK\"") + report() +
               "-send \"x\"\n"
        << QByteArrayList{nul("AT\r"), "OK"} << "" << 5 << empty << nul("AT\r") + nul("x\r")
        << QByteArray("ok\n") << empty;
    QTest::newRow("findport without an answer")
        << QByteArray("-findport COM -b 9600: \"AT\" \"OK\"") + report() << none << "" << 5 << empty
        << nul("AT\r") << QByteArray("bad\n") << empty;
    QTest::newRow("echo") << openCom1 + "-cmp \"zz\"\n-echo 3 \"ab\" \"ab\"" + report() << none
                          << "loopback" << 1 << empty << QByteArray("ababab") << QByteArray("ok\n")
                          << empty;
    // Both rounds are sent although the first already differs: the line carries abab, not just ab.
    QTest::newRow("echo mismatch")
        << openCom1 + "-echo 2 \"ab\" \"xy\"" + report() << none << "loopback" << 1 << empty
        << QByteArray("abab") << QByteArray("bad\n") << empty;
    QTest::newRow("echo 0 only drains")
        << openCom1 + "-cmp \"zz\"\n-echo 0 \"ab\" \"ab\"" + report() << none << "loopback" << 1
        << empty << empty << QByteArray("ok\n") << empty;
    // The device must receive exactly the bytes of the file, so a short last block, as with 63 or
    // 65 bytes, is not padded. An empty file sends nothing and still succeeds.
    for (int size : {0, 63, 64, 65, 128}) {
        QTest::addRow("flashx %d bytes", size)
            << openCom1 + QString("-cmp \"zz\"\n-flashx \"fw%1.bin\"").arg(size).toLatin1() +
                   report()
            << none << "bootloader" << 1 << empty << image(size) << QByteArray("ok\n") << empty;
    }
    // Only the first 64 of 128 bytes go out, since the next block waits for an acknowledgement
    // that does not come.
    QTest::newRow("flashx with a silent bootloader")
        << openCom1 + "-flashx \"fw128.bin\"" + report() << none << "" << 1 << empty << image(64)
        << QByteArray("No acknowledgement\nbad\n") << empty;
    QTest::newRow("flashx of a missing file")
        << openCom1 + "-flashx \"none.bin\"" + report() << none << "" << 1 << empty << empty
        << QByteArray("No file none.binbad\n") << empty;
    QTest::newRow("flashx of a folder")
        << openCom1 + "-flashx \"folder\"" + report() << none << "" << 1 << empty << empty
        << QByteArray("No file folderbad\n") << empty;
    QTest::newRow("sendfile of a folder")
        << openCom1 + "-sendfile \"folder\"\n-print after\n"
        << none << "" << 1 << empty << empty << QByteArray("No file folderafter\n") << empty;
    QTest::newRow("sendfile") << openCom1 + "-sendfile \"text.txt\" /cd 1 /ld 5\n"
                              << none << "" << 1 << empty << QByteArray("ab\ncd\r\n") << empty
                              << empty;
    // Each -pprint takes one word from standard input and sends it to the device without blanks,
    // line end or terminator. The two words therefore arrive joined, and nothing is printed.
    QTest::newRow("pprint") << openCom1 + "-pprint\n-pprint\n"
                            << none << "" << 1 << QByteArray("hello  world\n")
                            << QByteArray("helloworld") << empty << empty;
    // The settings change on the open line: the x sent afterwards still arrives without a new
    // -iopatch.
    QTest::newRow("config") << openCom1 + "-cmp \"zz\"\n-config -b 19200" + report() + "-send \"x\""
                            << none << "" << 1 << empty << nul("x\r") << QByteArray("ok\n")
                            << empty;
}

void TestQuillex::scripts()
{
    QFETCH(QByteArray, script);
    QFETCH(QByteArrayList, answers);
    QFETCH(QString, device);
    QFETCH(int, port);
    QFETCH(QByteArray, input);

    ScriptPeer peer, quiet;
    QVERIFY(peer.isValid() && quiet.isValid());
    for (int i = 0; i + 1 < answers.size(); i += 2)
        peer.addAnswer(answers[i], answers[i + 1]);
    peer.setLoopback(device == "loopback");
    if (device == "bootloader")
        peer.setBootloader(64, '.');

    // COM numbers without a device point at paths that do not exist; one
    // other port has a device that never answers.
    QStringList map;
    // The silent device takes COM2, or COM3 if the peer itself is on COM2. With the peer on COM5
    // the map holds the silent device at 2, the peer at 5 and missing paths elsewhere.
    for (int n = 1; n <= 8; ++n) {
        if (n == port)
            map << peer.portPath();
        else if (n == (port == 2 ? 3 : 2))
            map << quiet.portPath();
        else
            map << m_dir.filePath(QString("missing%1").arg(n));
    }
    peer.start();
    quiet.start();
    const Result result = run(script, map, input);
    // Gives the peer time to take in bytes that were still in the pseudo-terminal when the program
    // ended.
    QTest::qWait(50);
    peer.stop();
    quiet.stop();

    // Holds for each row of the table: a command that fails inside a script does not change the
    // exit code.
    QCOMPARE(result.exitCode, 0);
    QTEST(result.out, "out");
    QTEST(result.err, "err");
    QTEST(peer.received(), "line");
}

void TestQuillex::withoutScript()
{
    // Started directly because run() always passes a script name.
    QProcess process;
    process.start(TERVANE_QUILLEX, QStringList());
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 2);
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    // The macro has to be a string literal, since it is joined to its neighbours at compile time.
    // The program names itself by the path it was started with.
    QCOMPARE(process.readAllStandardError(), QByteArray("Usage: " TERVANE_QUILLEX " script\n"));
}

void TestQuillex::missingScript_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("no such file") << QString("no-such-script")
                                  << QByteArray("No such file or directory");
    // A folder opens on this system, but holds no script.
    QTest::newRow("a folder") << QString("folder") << QByteArray("Is a directory");
    // Each pair holds a file name in the test directory and the reason the program is expected to
    // give.
    for (const auto &input : unreadableInputs())
        QTest::newRow(qPrintable(input.first)) << input.first << input.second;
}

void TestQuillex::missingScript()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, reason);
    QProcess process;
    // The path is absolute because the child inherits the test's own working directory here,
    // unlike in run(). The program repeats the path as it was given.
    process.start(TERVANE_QUILLEX, {m_dir.filePath(path)});
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    QCOMPARE(process.readAllStandardError(),
             "File Open Error: " + QFile::encodeName(m_dir.filePath(path)) + ": " + reason + "\n");
}

// An error-text file that is there but may not be read is said on standard
// error for each line made, and the line layer's own texts serve instead.
void TestQuillex::unreadableErrorFile()
{
    ScriptPeer peer;
    QVERIFY(peer.isValid());
    const QString errors = m_dir.filePath("COMERRORS.txt");
    // The link opens without trouble but leads to a device that yields bytes without end, so
    // reading it to its end would not return.
    QVERIFY(QFile::link("/dev/zero", errors));
    peer.start();
    const Result result = run("-iopatch COM -p com1 -b 9600\n-iopatch COM -p com2 -b 9600\n",
                              {peer.portPath(), m_dir.filePath("missing2")});
    peer.stop();
    // Done before the comparisons, because a failing QCOMPARE leaves the function and the link
    // would then disturb later tests in the shared directory. Only the link is removed, not its
    // target.
    QFile::remove(errors);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QByteArray(" No such port\n"));
    QCOMPARE(result.err, QByteArray("COMERRORS.txt not read: not a plain file\n"
                                    "COMERRORS.txt not read: not a plain file\n"));
}

// Each slot keeps its own line; switching slots only changes which one the
// commands use.
void TestQuillex::fourSlots()
{
    ScriptPeer one, two;
    one.start();
    two.start();
    // The first -iopatch fills IO1 without naming it. The b goes out on IO2, the a on IO1 after
    // switching back, and the c nowhere, because IO3 has no line; that gives the single message.
    const QByteArray script = "-iopatch COM -p com1\n-useio IO2\n-iopatch COM -p com2\n"
                              "-send \"b\"\n-useio IO1\n-send \"a\"\n-useio IO3\n-send \"c\"\n";
    const Result result = run(script, {one.portPath(), two.portPath()});
    QTest::qWait(50);
    one.stop();
    two.stop();
    QCOMPARE(result.out, QByteArray("IO unknoun. Use -iopatch \n"));
    QCOMPARE(one.received(), nul("a\r"));
    QCOMPARE(two.received(), nul("b\r"));
}

// The device goes away in the middle of a wait that would last 10 s on a
// silent line: the wait ends at once, the script goes on without the line,
// and the program says what happened and fails.
void TestQuillex::lineThatGoesAway()
{
    ScriptPeer peer;
    // The zero byte is the last thing -send writes, so the device hangs up just after the whole
    // text has arrived, with the -wait still to come.
    peer.setHangUpAfter(nul("x\r"));
    peer.start();
    QElapsedTimer timer;
    timer.start();
    const Result result = run(openCom1 + "-errors off\n-send \"x\"\n-wait 100 \"never\"\n"
                                         "-print after\n-send \"y\"" +
                                  report(),
                              {peer.portPath()});
    // Taken before the peer is stopped, so that its shutdown does not count.
    const qint64 elapsed = timer.elapsed();
    peer.stop();
    QCOMPARE(result.exitCode, 1);
    // With -errors off the second -send prints no message; its failure shows only as "bad".
    QCOMPARE(result.out, QByteArray("after\nbad\n"));
    QCOMPARE(result.err, QByteArray("\nIO1: the port went away\n"));
    // Half of the 10 s the wait could last, so a wait that runs to its full length cannot pass.
    QVERIFY2(elapsed < 5000, qPrintable(QString::number(elapsed)));
}

// What would hold the program for hours or fill its memory ends it, or the
// command, within seconds, and says so.
void TestQuillex::commandsWithoutEnd_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("chatterMs"); // the device talks: at once, or a byte so often;
                                        // -1: it takes everything and says nothing
    // The chatter limit is 10 s.
    QTest::newRow("wait on a line that talks without end")
        << openCom1 + "-wait 3 \"OK\"" + report() << QByteArray("bad\n") << QByteArray() << 0
        << 0;
    // Each byte clears the misses before 15 silent periods pass.
    QTest::newRow("wait on a line that sends a byte every 0.9 s")
        << openCom1 + "-wait \"OK\"" + report() << QByteArray("bad\n") << QByteArray() << 0
        << 900;
    // The file is larger than the pseudo-terminal's buffer, so writing stalls with nobody reading
    // and -sendfile has to give up by itself.
    QTest::newRow("sendfile to a peer that stops reading")
        << openCom1 + "-errors off\n-sendfile \"big.bin\"" + report() << QByteArray("bad\n")
        << QByteArray() << 0 << -1;
    // Each call jumps back to @loop and leaves one more return address. The script opens no line,
    // so the device setting has no effect here.
    QTest::newRow("calls without ret")
        << QByteArray("-print start\n@loop\n-call< loop\n-print never\n") << QByteArray("start\n")
        << QByteArray("\nReturn stack full: 1000 calls without -ret; the script ends\n") << 1
        << -1;
}

void TestQuillex::commandsWithoutEnd()
{
    QFETCH(QByteArray, script);
    QFETCH(int, chatterMs);
    // Nothing reads from this pair, and holding it open here keeps the line from looking hung up.
    PtyPair deaf;
    ScriptPeer chatter;
    chatter.setChatter("x", chatterMs);
    if (chatterMs >= 0)
        chatter.start();
    QElapsedTimer timer;
    timer.start();
    const Result result = run(script, {chatterMs >= 0 ? chatter.portPath() : deaf.slavePath()});
    // Leaves room above the 10 s chatter limit, yet stays below the 30 s after which run() kills
    // the program.
    QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
    QTEST(result.out, "out");
    QTEST(result.err, "err");
    QTEST(result.exitCode, "exitCode");
}

// Provides a core application without a display, which is enough for QProcess and qWait(). The moc
// file is included below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestQuillex)
#include "tst_quillex.moc"
