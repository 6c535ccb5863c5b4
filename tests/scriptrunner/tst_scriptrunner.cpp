/*
 * Feeds short scripts to the runner and compares its output, its ok state and the bytes on the
 * line with fixed expectations. Functions ending in _data supply the rows that Qt Test passes one
 * by one to the function of the same name. The runner keeps its ports, switches and ok state from
 * one f.run() to the next within a fixture, so many tests set up in a first run and check the
 * output of a second. Pseudo-terminals and simulated peers stand in for the device, and their
 * paths are put into the script text.
 */
#include "scriptrunner/scriptserialport.h"
#include "tests/scriptrunner/scriptfixture.h"
#include "tests/support/modbusechopeer.h"
#include "tests/support/ptypair.h"
#include "tests/support/scriptpeer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <atomic>
#include <thread>

// The line language word by word: scripts against pseudo-terminals, with
// what the runner prints and sends compared byte for byte.
class TestScriptRunner : public QObject
{
    Q_OBJECT
private slots:
    void lines_data();
    void lines();
    void wordsNotCarriedOut();
    void portCommandsNeedAPort_data();
    void portCommandsNeedAPort();
    void send_data();
    void send();
    void wait_data();
    void wait();
    void request_data();
    void request();
    void readUntilSilence();
    void endlessTalkEndsReads();
    void configureChangesTimeouts();
    void useIoSwitchesPorts();
    void openPortFailure();
    void sleepAndStop();
    void unreadableSource();
    void portThatGoesAway();
};

namespace {

// Takes the script by value because replace() changes the array in place. A script without the
// placeholder comes back unchanged, so lines() can pass each row through here.
QByteArray withPort(QByteArray script, const PtyPair &pty)
{
    return script.replace("%PTY%", pty.slavePath().toLocal8Bit());
}

} // namespace

void TestScriptRunner::lines_data()
{
    // Each row runs in a fresh fixture and lists the complete output. After "-comment on" the
    // runner prints "cmd: " and the word ahead of each command; the line that switches this on is
    // not itself announced.
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QByteArray>("out");
    QTest::newRow("print") << QByteArray("-print [OK] Done.\n") << QByteArray("[OK] Done.\n");
    // The stars separate fields for other commands, but -print takes them as text. The last line
    // needs no line end to be carried out.
    QTest::newRow("print keeps the stars")
        << QByteArray("-print a *** b") << QByteArray("a *** b\n");
    // Tabs count as blanks: leading and trailing ones are dropped and a run between words becomes
    // one space.
    QTest::newRow("tabs") << QByteArray("\t\t-print\tx\t\ty \n") << QByteArray("x y\n");
    // The comment is cut off before quotes are considered, which leaves the opening quote in the
    // text.
    QTest::newRow("comment inside quotes")
        << QByteArray("-print \"a//b\"\n") << QByteArray("\"a\n");
    QTest::newRow("CR LF lines") << QByteArray("-print a\r\n-print b\r\n") << QByteArray("a\nb\n");
    QTest::newRow("quiet unknown word") << QByteArray("-bogus 1\n-print x") << QByteArray("x\n");
    QTest::newRow("verbose unknown word")
        << QByteArray("-comment on\n-bogus 1\n")
        << QByteArray("cmd: -bogus\n\n'-bogus' - No such command \n");
    // The word does not jump, so "a" is printed as well. The label line itself produces no "cmd:"
    // output.
    QTest::newRow("-jmpok> acts as unknown")
        << QByteArray("-comment on\n-jmpok> L\n-print a\n@L:\n-print b\n")
        << QByteArray("cmd: -jmpok>\n\n'-jmpok>' - No such command \n"
                      "cmd: -print\na\ncmd: -print\nb\n");
    // The -comment off line is still announced, since the switch is on when the line is reached;
    // the unknown word after it is passed over silently.
    QTest::newRow("comment off") << QByteArray("-comment on\n-comment off\n-bogus\n")
                                 << QByteArray("cmd: -comment\n");
    QTest::newRow("jump forward") << QByteArray("-jmp> L\n-print a\n@L:\n-print b\n")
                                  << QByteArray("b\n");
    // The first jump skips to START, the backward one returns to BACK and prints "back", and the
    // jump to END passes over "never".
    QTest::newRow("jump back") << QByteArray(
                                      "-jmp> START\n@BACK:\n-print back\n-jmp> END\n"
                                      "@START:\n-jmp< BACK\n-print never\n@END:\n-print end\n")
                               << QByteArray("back\nend\n");
    // Labels are searched in the raw line, comments included. Execution goes on with the line
    // after the label, so "b" is skipped along with "a".
    QTest::newRow("label in a comment")
        << QByteArray("-jmp> L\n-print a\n-print b // @L: here\n-print c\n") << QByteArray("c\n");
    // A jump without a target does not end the script: the next line runs as usual.
    QTest::newRow("label needs its colon")
        << QByteArray("-comment on\n-jmp> L\n@L\n-print a\n")
        << QByteArray("cmd: -jmp>\n\tNo such label...\ncmd: -print\na\n");
    QTest::newRow("jump back does not look ahead")
        << QByteArray("-comment on\n-jmp< L\n-print a\n@L:\n")
        << QByteArray("cmd: -jmp<\n\tNo such label...\ncmd: -print\na\n");
    // "-openport X" lacks the COM field and fails, which is a short way to get ok false without a
    // device.
    QTest::newRow("jmpbad> with ok false")
        << QByteArray("-openport X\n-jmpbad> L\n-print a\n@L:\n-print b\n") << QByteArray("b\n");
    // Opening the port sets ok to true, so the jump is not taken and both lines print.
    QTest::newRow("jmpbad> with ok true")
        << QByteArray("-openport COM *** -p=%PTY%\n-jmpbad> L\n-print a\n@L:\n-print b\n")
        << QByteArray("a\nb\n");
    // The path is S, back to B, which prints "back", then forward to E and "end".
    QTest::newRow("jmpbad< with ok false")
        << QByteArray("-openport X\n-jmp> S\n@B:\n-print back\n-jmp> E\n"
                      "@S:\n-jmpbad< B\n@E:\n-print end\n")
        << QByteArray("back\nend\n");
    // With ok true the backward jump falls through, so "back" never shows.
    QTest::newRow("jmpbad< with ok true")
        << QByteArray("-openport COM *** -p=%PTY%\n-jmp> S\n@B:\n-print back\n"
                      "@S:\n-jmpbad< B\n-print end\n")
        << QByteArray("end\n");
    QTest::newRow("useio 4") << QByteArray("-comment on\n-useio 4\n")
                             << QByteArray("cmd: -useio\n\tNo such IO...\n");
    QTest::newRow("useio -1") << QByteArray("-comment on\n-useio -1\n")
                              << QByteArray("cmd: -useio\n\tNo such IO...\n");
    // The message has no line end. In the rows where comments are off, a successful open prints
    // nothing.
    QTest::newRow("opened") << QByteArray("-comment on\n-openport COM *** -p=%PTY%\n")
                            << QByteArray("cmd: -openport\n\tOpened...");
    QTest::newRow("unparsable bytes")
        << QByteArray("-openport COM *** -p=%PTY%\n-comment on\n-send 55 AA\n")
        << QByteArray("cmd: -send\nUnable to parse parameters");
    // Unlike the message for an unknown word, this one appears with comments off too.
    QTest::newRow("no such file, quiet")
        << QByteArray("-openport COM *** -p=%PTY%\n-flashx none.bin\n")
        << QByteArray("\tNo such file: none.bin\n");
}

void TestScriptRunner::lines()
{
    QFETCH(QByteArray, script);
    // Declared before the fixture, so the terminal outlives the runner that has it open.
    PtyPair pty;
    ScriptFixture f;
    QTEST(f.run(withPort(script, pty)), "out");
}

void TestScriptRunner::wordsNotCarriedOut()
{
    // The script gives each word the argument L and a label L. A word that did jump or act would
    // not produce the "No such command" text expected here.
    const char *words[] = {"-echo",     "-get",      "-cmp",     "-jmpok>",  "-jmpok<", "-NO_FUNC",
                           "-sendecho", "-sendfile", "-wet",     "-call>",   "-call<",  "-ret",
                           "-errors",   "-pprint",   "-sendhex", "-waithex", "iopatch"};
    for (const char *word : words) {
        ScriptFixture f;
        const QByteArray w = word;
        QCOMPARE(f.run("-comment on\n" + w + " L\n@L:\n"),
                 "cmd: " + w + "\n\n'" + w + "' - No such command \n");
    }
}

void TestScriptRunner::portCommandsNeedAPort_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("-send") << QByteArray("-send \"x\"");
    QTest::newRow("-wait") << QByteArray("-wait \"x\"");
    QTest::newRow("-rrb") << QByteArray("-rrb");
    QTest::newRow("-configure") << QByteArray("-configure -rt=10");
    QTest::newRow("-flashx") << QByteArray("-flashx image.bin");
}

// Without a current port these leave ok as it was.
void TestScriptRunner::portCommandsNeedAPort()
{
    QFETCH(QByteArray, line);
    PtyPair pty;
    ScriptFixture f;
    // Opening a port in the starting slot makes ok true; moving to slot 1, where nothing was
    // opened, then leaves no current port. Starting from true is what lets the last check notice a
    // command that clears ok.
    f.run(withPort("-openport COM *** -p=%PTY%\n-useio 1\n", pty));
    QVERIFY(f.runner.ok());
    QCOMPARE(f.runner.currentPort(), nullptr);
    const QByteArray word = line.split(' ').first();
    QCOMPARE(f.run("-comment on\n" + line + "\n"), "cmd: " + word + "\n\tDevice is not open");
    QVERIFY(f.runner.ok());
}

void TestScriptRunner::send_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("text, no CR added") << QByteArray("-send \"AT\"") << QByteArray("AT");
    // The doubled backslashes put a backslash and a letter into the script; the runner turns them
    // into the CR and LF bytes.
    QTest::newRow("escapes") << QByteArray("-send \"AT\\r\\n\"") << QByteArray("AT\r\n");
    // The text runs from the first quote to the last, and quotes between them are sent as they
    // are.
    QTest::newRow("inner quotes") << QByteArray("-send \"AT^SJNET=\"gprs\",\"\"\"")
                                  << QByteArray("AT^SJNET=\"gprs\",\"\"");
    QTest::newRow("hex list") << QByteArray("-send 01 06 00 01 00 03 98 0B")
                              << QByteArray::fromHex("010600010003980b");
    QTest::newRow("only the first field") << QByteArray("-send \"a\" *** \"b\"") << QByteArray("a");
    // Text without quotes is not taken as text, and nothing goes out in its place.
    QTest::newRow("unparsable sends nothing") << QByteArray("-send AT") << QByteArray();
}

void TestScriptRunner::send()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, sent);
    PtyPair pty;
    ScriptFixture f;
    f.run(withPort("-openport COM *** -p=%PTY%\n" + line + "\n", pty));
    // Asking for one byte more than expected makes a surplus byte, such as an added CR, fail the
    // comparison. In the row that sends nothing, one byte is asked for and none may come.
    QCOMPARE(pty.readMaster(sent.size() + 1, 100), sent);
}

void TestScriptRunner::wait_data()
{
    QTest::addColumn<QByteArray>("incoming");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("ok");
    // The output after the "cmd: -wait" line, which wait() puts in front.
    QTest::addColumn<QByteArray>("out");
    QTest::newRow("exact") << QByteArray("OK") << QByteArray("\"OK\"") << true
                           << QByteArray("OK\tOK...\n\n");
    // The echo ends with the byte that completes the match, so the CR LF after "OK" is not
    // printed.
    QTest::newRow("amid other bytes") << QByteArray("\r\nOK\r\n") << QByteArray("\"OK\"") << true
                                      << QByteArray("\r\nOK\tOK...\n\n");
    // The second "a" breaks the match begun by the first and is not tried as a new start. The "b"
    // is then compared with "a", fails too, and the wait runs into its time-out.
    QTest::newRow("no recheck of the breaking byte")
        << QByteArray("aab") << QByteArray("\"ab\"") << false
        << QByteArray("aab\tNot answered...\n");
    QTest::newRow("hex") << QByteArray::fromHex("0103") << QByteArray("01 03") << true
                         << QByteArray("\x01\x03\tOK...\n\n");
    // The lengths are given because a plain literal would end at the first zero byte: 3 bytes of
    // echo and 8 of message make 11.
    QTest::newRow("empty text takes the first byte that is not zero")
        << QByteArray("\0\0z", 3) << QByteArray("\"\"") << true
        << QByteArray("\0\0z\tOK...\n\n", 11);
    QTest::newRow("silence") << QByteArray() << QByteArray("\"OK\"") << false
                             << QByteArray("\tNot answered...\n");
}

void TestScriptRunner::wait()
{
    QFETCH(QByteArray, incoming);
    QFETCH(QByteArray, expected);
    PtyPair pty;
    ScriptFixture f;
    // The set-up runs apart, so its output stays out of the comparison. The incoming bytes are
    // written before the -wait starts, so its 100 ms do not race with the test.
    f.run(withPort("-openport COM *** -p=%PTY% -rt=100\n-getecho on\n-comment on\n", pty));
    QVERIFY(pty.writeMaster(incoming));
    const QByteArray printed = f.run("-wait " + expected + "\n");
    QTEST(f.runner.ok(), "ok");
    QFETCH(QByteArray, out);
    QCOMPARE(printed, "cmd: -wait\n" + out);
}

// The fields of -request are the number of tries, the query and the awaited answer. The peer
// echoes what it gets, so one frame serves as both.
void TestScriptRunner::request_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("answers");
    QTest::addColumn<int>("queries");
    QTest::addColumn<bool>("ok");
    const QByteArray frame = "01 06 00 01 00 03 98 0B";
    QTest::newRow("silent device, three tries")
        << "-request 3 *** " + frame + " *** " + frame << false << 3 << false;
    QTest::newRow("answered at once")
        << "-request 3 *** " + frame + " *** " + frame << true << 1 << true;
    // With no tries nothing is sent and the command fails, although ok was true after opening the
    // port. A count that is no number behaves the same way.
    QTest::newRow("no tries") << "-request 0 *** " + frame + " *** " + frame << true << 0 << false;
    QTest::newRow("count that is no number")
        << "-request x *** " + frame + " *** " + frame << true << 0 << false;
}

void TestScriptRunner::request()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, answers);
    QFETCH(int, queries);
    ModbusEchoPeer unit;
    unit.setSilent(!answers);
    unit.start();
    ScriptFixture f;
    f.run(QStringLiteral("-openport COM *** -p=%1 -rt=100\n").arg(unit.portPath()).toLocal8Bit());
    QVERIFY(f.runner.ok());
    f.run(line + "\n");
    QTEST(f.runner.ok(), "ok");
    // Gives the peer time to take in a surplus query, which would otherwise be missed by the count
    // below.
    QTest::qWait(20);
    const QByteArray frame = QByteArray::fromHex("010600010003980b");
    // The vector repeats the frame once for each expected query, so 0 stands for an empty list.
    QCOMPARE(unit.frames(), QList<QByteArray>() << QVector<QByteArray>(queries, frame).toList());
}

void TestScriptRunner::readUntilSilence()
{
    PtyPair pty;
    ScriptFixture f;
    f.run(withPort("-openport COM *** -p=%PTY% -rt=50\n", pty));
    QVERIFY(pty.writeMaster(">>>>d r v"));
    QElapsedTimer timer;
    timer.start();
    // The bytes read by -rrb are dropped without being printed, even with the echo on.
    QCOMPARE(f.run("-getecho on\n-rrb\n"), QByteArray());
    // The command returns only after the line has been quiet for the read time-out of 50 ms.
    QVERIFY(timer.elapsed() >= 50);
    QVERIFY(pty.writeMaster("OK"));
    // The echo shows "OK" alone, so nothing of the earlier text was left in the line.
    QCOMPARE(f.run("-wait \"OK\"\n"), QByteArray("OK\n"));
}

// A line that never falls silent must not keep a script for ever.
// The read time-out lies well above the chatter limit, so that a chatter
// thread held off by a busy machine does not pass for a line gone silent.
void TestScriptRunner::endlessTalkEndsReads()
{
    PtyPair pty;
    // Keeps the line busy from a second thread for as long as the object lives. It is declared
    // after the terminal and therefore destroyed before it, so the thread has ended when the
    // terminal goes.
    struct Chatter
    {
        PtyPair &pty;
        std::atomic<bool> talking{true};
        // Has to stay the last member: the thread starts while the object is being initialised and
        // at once uses the two members above.
        std::thread thread{[this] {
            while (talking) {
                pty.writeMaster("x");
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }};
        ~Chatter()
        {
            // The flag must be cleared before join(), which would otherwise wait for ever. As this
            // is the destructor, it also happens when a failed check leaves the test early.
            talking = false;
            thread.join();
        }
    } chatter{pty};
    ScriptFixture f;
    // The bound of 1000 ms below lies between this limit of 300 ms and the read time-out of 1500
    // ms, so a read that ends in time was ended by the limit.
    f.runner.setChatterLimit(300);
    f.run(withPort("-openport COM *** -p=%PTY% -rt=1500\n-comment on\n", pty));
    for (const QByteArray &line : {QByteArray("-rrb"), QByteArray("-wait \"OK\"")}) {
        QElapsedTimer timer;
        timer.start();
        const QByteArray out = f.run(line + "\n");
        QVERIFY2(timer.elapsed() < 1000, line.constData());
        // Either message is accepted for either command; what counts is that the read came to an
        // end.
        QVERIFY2(out.endsWith("\tLine does not fall silent...\n") ||
                     out.endsWith("\tNot answered...\n"),
                 out.constData());
    }
    QVERIFY(!f.runner.ok());
}

void TestScriptRunner::configureChangesTimeouts()
{
    PtyPair pty;
    ScriptFixture f;
    // The port is opened without a read time-out, so the wait measured below can come only from
    // the later -configure.
    f.run(withPort("-openport COM *** -p=%PTY% -b=9600\n-configure -rt=150 -cd=2\n", pty));
    QCOMPARE(f.runner.currentPort()->readTimeout(), 150);
    QCOMPARE(f.runner.currentPort()->charDelay(), 2);
    QElapsedTimer timer;
    timer.start();
    f.run("-wait \"x\"\n");
    QVERIFY(timer.elapsed() >= 145);
}

void TestScriptRunner::useIoSwitchesPorts()
{
    PtyPair a, b;
    ScriptFixture f;
    const QByteArray out =
        f.run(QStringLiteral("-openport COM *** -p=%1\n-useio 1\n-openport COM *** -p=%2\n"
                             "-send \"to b\"\n-useio 0\n-send \"to a\"\n-useio one\n-send \"!\"\n"
                             "-useio 1\n-send \"?\"\n")
                  .arg(a.slavePath(), b.slavePath())
                  .toLocal8Bit());
    QCOMPARE(out, QByteArray());
    QCOMPARE(a.readMaster(5, 100), QByteArray("to a!"));
    QCOMPARE(b.readMaster(6, 100), QByteArray("to b?"));
    QCOMPARE(f.runner.currentSlot(), 1);
}

void TestScriptRunner::openPortFailure()
{
    PtyPair pty;
    ScriptFixture f;
    f.run(withPort("-openport COM *** -p=%PTY%\n", pty));
    // This pointer is used again after the port has been replaced, so the runner has to keep the
    // closed object alive.
    ScriptSerialPort *first = f.runner.currentPort();
    const QByteArray out = f.run("-comment on\n-openport COM *** -p=/nonexistent/tty\n");
    QVERIFY(!f.runner.ok());
    QVERIFY2(out.startsWith("cmd: -openport\nUnable to open port\n\t"), out.constData());
    QVERIFY(out.contains("no such port"));
    // The replaced port was closed; the failed one is current.
    QVERIFY(f.runner.currentPort() != first);
    QVERIFY(!first->isOpen());
    QVERIFY(!f.runner.currentPort()->isOpen());
    // A port that failed to open is still the current one, so the commands report a closed port
    // and not a missing device. The "cmd:" lines appear because the comment switch carries over
    // from the previous run.
    QCOMPARE(f.run("-send \"x\"\n-wait \"x\"\n"),
             QByteArray("cmd: -send\n\tWrite error: the port is not open\n"
                        "cmd: -wait\n\tNot answered...\n"));
    f.run("-openport LPT *** -p=%PTY%\n");
    QVERIFY(!f.runner.ok());
}

void TestScriptRunner::sleepAndStop()
{
    ScriptFixture f;
    QElapsedTimer timer;
    timer.start();
    f.run("-sleep 60\n");
    QVERIFY(timer.elapsed() >= 60);
    // A run starts with its stop request cleared, and a busy machine may let
    // the stopper in before that: it asks again until the run has ended.
    std::atomic<bool> ended{false};
    // Calls stop() from another thread while run() is busy in this one.
    std::thread stopper([&] {
        while (!ended) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            f.runner.stop();
        }
    });
    timer.restart();
    const QByteArray out = f.run("-sleep 10000\n-print not reached\n");
    // The thread is ended and joined before the checks. A failed check returns at once, and
    // destroying a thread that can still be joined would terminate the program.
    ended = true;
    stopper.join();
    // Far below the 10 s asked for, so the sleep itself was broken off and not merely the lines
    // after it.
    QVERIFY(timer.elapsed() < 2000);
    QCOMPARE(out, QByteArray());
}

void TestScriptRunner::unreadableSource()
{
    ScriptFixture f;
    f.run("-comment on\n");
    QFile missing(QStringLiteral("/nonexistent/script.qlx"));
    // The source is handed over unopened; a failure to open it makes run() return -1.
    QCOMPARE(f.runner.run(&missing), -1);
    QCOMPARE(f.output.data(), QByteArray("File Open Error\r\n"));
    // Any source: more than a script may hold is not read whole.
    QByteArray huge(16 * 1024 * 1024 + 1, ' ');
    // The buffer is one byte over the limit: 16 * 1024 * 1024 + 1 = 16777217 bytes.
    QBuffer source(&huge);
    QCOMPARE(f.runner.run(&source), -1);
    QCOMPARE(f.runner.errorString(), QString("larger than 16 MiB"));
}

// The device goes away under a script whose reads would wait 5 s each on a
// silent line: they end at once, the script goes on to its failure branch,
// and the run reports the failure.
void TestScriptRunner::portThatGoesAway()
{
    ScriptPeer peer;
    // The peer hangs up once it has received the "x" that the script sends first.
    peer.setHangUpAfter("x");
    peer.start();
    ScriptFixture f;
    QElapsedTimer timer;
    timer.start();
    // The -wait fails, so -jmpbad> skips "found" and goes to BAD. The -rrb and the three tries of
    // -request then meet the dead port without delay, and the last line still prints.
    const QByteArray out = f.run(
        "-openport COM *** -p=" + peer.portPath().toLocal8Bit() +
        " -rt=5000\n-send \"x\"\n-wait \"never\"\n-jmpbad> BAD\n-print found\n@BAD:\n-rrb\n"
        "-request 3 *** \"q\" *** \"a\"\n-print [!!] gone\n");
    // A single read that waited out its 5000 ms would already break this bound.
    QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(out, QByteArray("[!!] gone\n"));
    // The script ran to its end, so the loss of the port shows in failure() and not in the output.
    QCOMPARE(f.runner.failure(), "the port " + peer.portPath() + " went away");
    // The next run fails only when it meets the dead port.
    f.run("-print again\n");
    // Each run starts with the failure cleared, and a script that does not use the port leaves it
    // empty.
    QCOMPARE(f.runner.failure(), QString());
    f.run("-send \"z\"\n");
    QCOMPARE(f.runner.failure(), "the port " + peer.portPath() + " went away");
}

QTEST_GUILESS_MAIN(TestScriptRunner)
#include "tst_scriptrunner.moc"
