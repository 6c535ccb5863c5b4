/*
 * Starts the built program as a child process and compares its output, its exit code and the bytes
 * that simulated devices received. startQuillex prepares the environment, the working directory
 * and the port map; runQuillex adds the wait and turns a failed run into text, while tests that
 * need the exit code, standard error or parallel runs use startQuillex directly. In the device
 * tests a peer is started first, its pseudo-terminal path goes into the map, and its records are
 * read once the process has ended. Scripts come from the program's resources or from a temporary
 * folder that the tests share.
 */
#include "tests/support/bootloaderpeer.h"
#include "tests/support/linepeer.h"
#include "tests/support/modbusechopeer.h"
#include "tests/support/ptypair.h"
#include "tests/support/scriptpeer.h"
#include "tests/support/textinputs.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

// The utility "Quillex" of the built program, end to end: arguments, texts,
// and the resource scripts against simulated devices on a port map of
// pseudo-terminals and missing paths.
class TestQuillexUtility : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row, so a folder that could not
    // be created fails the tests at once.
    void init();
    void usageText_data();
    void usageText();
    void scriptsList();
    void scriptFiles_data();
    void scriptFiles();
    void flashBoard_data();
    void flashBoard();
    void flashController();
    void lineDeviceScripts_data();
    void lineDeviceScripts();
    void sensorUnitScripts();
    void portThatGoesAway();

private:
    // Gives standard output, or a text starting with "process failed: " and standard error if the
    // run timed out, crashed or exited with a code other than 0. The caller's comparison then
    // shows the reason.
    QByteArray runQuillex(const QStringList &args, const QString &portMap);
    void startQuillex(QProcess &p, const QStringList &args, const QString &portMap);
    // Lives as long as the test object, so files written by one test are still there for the next.
    // The tests use different names, and "none.qlx" must not be created, as scriptFiles counts on
    // its absence.
    QTemporaryDir m_dir;
};

namespace {

// COM1..COM12: silent pseudo-terminals and missing paths, with the device
// under test at COM number `at`.
struct PortMap
{
    // Even numbers below the device become silent ports and the rest missing paths. With the
    // device at 5, COM2 and COM4 open but say nothing, COM1, COM3 and COM6 to COM12 do not exist,
    // and a scan has to get past both kinds to reach COM5.
    explicit PortMap(const QString &device, int at)
    {
        for (int n = 1; n <= 12; ++n) {
            if (n == at) {
                paths << device;
            } else if (n % 2 == 0 && n < at) {
                silent.push_back(std::make_unique<PtyPair>());
                paths << silent.back()->slavePath();
            } else {
                paths << QStringLiteral("/nonexistent/tty%1").arg(n);
            }
        }
    }
    // Entry n of the colon-separated list stands for COMn, so the order of the paths is the
    // numbering.
    QString text() const { return paths.join(QLatin1Char(':')); }

    QStringList paths;
    // Owns the silent pairs and keeps them open; the map must live until the process has ended, or
    // those ports would vanish during the scan.
    std::vector<std::unique_ptr<PtyPair>> silent;
};

} // namespace

void TestQuillexUtility::init()
{
    QVERIFY(m_dir.isValid());
}

void TestQuillexUtility::startQuillex(QProcess &p, const QStringList &args, const QString &portMap)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these variables the child cannot fall back on a display of the machine that runs the
    // tests, so the utility has to work without one.
    for (const char *var : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(var);
    env.insert(QStringLiteral("TERVANE_COM_PORTS"), portMap);
    p.setProcessEnvironment(env);
    // Relative names of scripts and firmware images are looked up in this folder.
    p.setWorkingDirectory(m_dir.path());
    p.start(QStringLiteral(TERVANE_BIN), QStringList{QStringLiteral("Quillex")} + args);
    // Standard input is at its end from the start, so a run that waits for a key does not hang.
    p.closeWriteChannel();
}

QByteArray TestQuillexUtility::runQuillex(const QStringList &args, const QString &portMap)
{
    QProcess p;
    startQuillex(p, args, portMap);
    // The exit status and code are meaningful only after the process has finished, so the wait has
    // to stand first. On a timeout the QProcess destructor kills the child.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return "process failed: " + p.readAllStandardError();
    return p.readAllStandardOutput();
}

void TestQuillexUtility::usageText_data()
{
    QTest::addColumn<QStringList>("args");
    const QByteArray bin = TERVANE_BIN;
    QTest::newRow("no arguments") << QStringList();
    QTest::newRow("-h") << QStringList{"-h"};
    QTest::newRow("help") << QStringList{"help"};
}

// The program repeats the path it was started with, so the expected text is put together from
// TERVANE_BIN. An empty port map will do, as no port is used.
void TestQuillexUtility::usageText()
{
    QFETCH(QStringList, args);
    const QByteArray bin = TERVANE_BIN;
    QCOMPARE(runQuillex(args, QString()),
             "This is Quillex program Usage:\n" + bin +
                 " Quillex Quillex.qlx file to process some operations\n" + bin +
                 " Quillex scripts_list to see avaliable_lists\n");
}

// The list is compared whole and in order, so a script added to the resources needs a line here.
// Names are sorted by character code: capitals before small letters, "KM-16DI" before "KM-8AI",
// and "orx.qlx" before "orx_fan_off.qlx" because '.' comes before '_'.
void TestQuillexUtility::scriptsList()
{
    QCOMPARE(runQuillex({QStringLiteral("scripts_list")}, QString()),
             QByteArray("The list of Quillex scripts\n"
                        ":/scripts/scripts/KM-16DI.qlx\n"
                        ":/scripts/scripts/KM-8AI.qlx\n"
                        ":/scripts/scripts/TC65T.qlx\n"
                        ":/scripts/scripts/TC65T_OTAP.qlx\n"
                        ":/scripts/scripts/flash_tmp_file.qqlx\n"
                        ":/scripts/scripts/orx.qlx\n"
                        ":/scripts/scripts/orx_fan_off.qlx\n"
                        ":/scripts/scripts/orx_fan_on.qlx\n"
                        ":/scripts/scripts/orx_warmer_off.qlx\n"
                        ":/scripts/scripts/orx_warmer_on.qlx\n"
                        ":/scripts/scripts/zpt.qlx\n"));
}

void TestQuillexUtility::scriptFiles_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<int>("exitCode");
    // The script also has a line "-bogus". The row expects neither output nor an error for it, and
    // the exit code 0.
    QTest::newRow("path") << QStringList{"s.qlx"} << QByteArray("one\n") << QByteArray() << 0;
    QTest::newRow("-w and a path")
        << QStringList{"-w", "s.qlx"} << QByteArray("one\n") << QByteArray() << 0;
    // A script that cannot be read is a failure, whatever "-comment" would say.
    QTest::newRow("missing file") << QStringList{"none.qlx"} << QByteArray()
                                  << QByteArray(
                                         "File Open Error: none.qlx: No such file or directory\n")
                                  << 1;
    QTest::newRow("-w and a missing file")
        << QStringList{"-w", "none.qlx"} << QByteArray()
        << QByteArray("File Open Error: none.qlx: No such file or directory\n") << 1;
    QTest::newRow("a folder") << QStringList{"."} << QByteArray()
                              << QByteArray("File Open Error: .: file to open is a directory\n")
                              << 1;
    // With nothing after it, "-w" is taken as the name of the script, so the error names it as a
    // file.
    QTest::newRow("-w alone is a path")
        << QStringList{"-w"} << QByteArray()
        << QByteArray("File Open Error: -w: No such file or directory\n") << 1;
    // Each pair holds a name that makeUnreadableInputs sets up in the working directory and the
    // reason the program has to give for it.
    for (const auto &input : unreadableInputs())
        QTest::newRow(qPrintable(input.first))
            << QStringList{input.first} << QByteArray()
            << "File Open Error: " + input.first.toLocal8Bit() + ": " + input.second + "\n" << 1;
}

// A script file from the working directory; "-w" waits for a key, which a
// closed standard input gives at once.
void TestQuillexUtility::scriptFiles()
{
    QFETCH(QStringList, args);
    QFile script(m_dir.filePath(QStringLiteral("s.qlx")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // Lines end in CR LF, yet the expected output is "one" and a single LF, so the CR must not
    // reach the output.
    script.write("-print one\r\n-bogus\r\n");
    script.close();
    QVERIFY(makeUnreadableInputs(m_dir.path()));
    QProcess p;
    startQuillex(p, args, QString());
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QTEST(p.readAllStandardOutput(), "out");
    QTEST(p.readAllStandardError(), "err");
    QTEST(p.exitCode(), "exitCode");
}

// "ackStop" is the last block the bootloader takes, counted from 0 and left unconfirmed; -1 means
// that it confirms them all. "lastLine" is the message the script has to end on.
void TestQuillexUtility::flashBoard_data()
{
    QTest::addColumn<bool>("prompt");
    QTest::addColumn<int>("ackStop");
    QTest::addColumn<QByteArray>("lastLine");
    QTest::newRow("flashed") << true << -1 << QByteArray("[OK] Done.");
    QTest::newRow("no prompt") << false << -1
                               << QByteArray("[!!] No bootloader answered on COM1..COM12: "
                                             "check the cable, then power the board up");
    QTest::newRow("confirmations stop at block 3")
        << true << 3
        << QByteArray("[!!] Flashing failed: the bootloader stopped confirming the image");
}

// Flashes a generated image through the zpt script with the board at COM5, and checks both the
// printed messages and what the bootloader received.
void TestQuillexUtility::flashBoard()
{
    QFETCH(bool, prompt);
    QFETCH(int, ackStop);
    QFETCH(QByteArray, lastLine);
    // 1313 bytes: 20 full blocks of 64 and a last one of 33, so the transfer of an incomplete
    // block is covered too.
    const QByteArray image = generatedImage(64 * 20 + 33);
    QFile file(m_dir.filePath(QStringLiteral("ZPT.apvb")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(image), qint64(image.size()));
    // Closing writes out the buffered data, which has to happen before the child process reads the
    // image.
    file.close();

    BootloaderPeer boot;
    // The peer's behaviour is set before it starts.
    boot.setImageSize(image.size());
    boot.setPrompt(prompt);
    boot.setAckStopBlock(ackStop);
    boot.start();
    PortMap map(boot.portPath(), 5);
    const QByteArray out = runQuillex({QStringLiteral(":/scripts/scripts/zpt.qlx")}, map.text());
    boot.stop();
    QVERIFY2(out.startsWith("cmd: -print\n[OK] Scanning ports\n"), out.constData());
    QVERIFY2(out.contains("cmd: -print\n" + lastLine + "\n"), out.constData());
    // One print announces the scan and the other gives the result, so a run cannot report both
    // success and failure.
    QCOMPARE(out.count("cmd: -print\n"), 2);
    if (!prompt) {
        QVERIFY(boot.image().isEmpty());
        // A silent board gets 50 question marks from the scan and nothing else, so no part of the
        // image may be sent before a prompt was seen.
        QCOMPARE(boot.received(), QByteArray(50, '?'));
    } else if (ackStop < 0) {
        QCOMPARE(boot.commands(), QByteArray("drv"));
        QCOMPARE(boot.image(), image);
        QVERIFY(out.contains("\tScanning: -p=COM5 -b=115200 -rt=250\tOpened...>\tFound...\n\n"));
    } else {
        // With ackStop 3 the blocks 0 to 3 have arrived when the confirmations end: 64 * 4 = 256
        // bytes, and the program must not send more.
        QCOMPARE(boot.image(), image.left(64 * (ackStop + 1)));
    }
}

// The factory-number dialog's flashing script, as the dialog runs it: quiet,
// with the image in ./_tmp_file.pvb.
void TestQuillexUtility::flashController()
{
    // Exactly seven full blocks, the counterpart to the incomplete last block in flashBoard.
    const QByteArray image = generatedImage(64 * 7);
    QFile file(m_dir.filePath(QStringLiteral("_tmp_file.pvb")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(image), qint64(image.size()));
    file.close();
    BootloaderPeer boot;
    boot.setImageSize(image.size());
    boot.start();
    PortMap map(boot.portPath(), 3);
    const QByteArray out =
        runQuillex({QStringLiteral(":/scripts/scripts/flash_tmp_file.qqlx")}, map.text());
    boot.stop();
    // Compared whole, as a quiet script prints no "cmd:" lines. There is one dot for each of the
    // seven blocks.
    QCOMPARE(out, "[OK] Scanning ports\n>\n" + QByteArray(7, '.') + "\r\nOK\n[OK] Done.\n");
    QCOMPARE(boot.image(), image);
}

// "refused" is the one command the modem answers with ERROR, empty for none. "commands" lists what
// the device must receive, repeats included, and "tail" is how the output has to end.
void TestQuillexUtility::lineDeviceScripts_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("baud");
    QTest::addColumn<QByteArray>("refused");
    QTest::addColumn<QList<QByteArray>>("commands");
    QTest::addColumn<QByteArray>("tail");
    const QByteArray done = "cmd: -print\n[OK] Done.\ncmd: -jmp>\n";
    QTest::newRow("TC65T") << "TC65T.qlx" << 115200 << QByteArray()
                           << QList<QByteArray>{"AT",        "ATE0",          "AT+CMEE=2",
                                                "AT+CMGF=1", "AT+IPR=115200", "AT&W"}
                           << done;
    // The update command goes out three times before the script gives up.
    QTest::newRow("TC65T_OTAP")
        << "TC65T_OTAP.qlx" << 115200 << QByteArray()
        << QList<QByteArray>{"AT", "ATE0", "AT+CREG?", "AT^SJOTAP"}
        << QByteArray("cmd: -print\n[OK] Done: the update runs, the terminal restarts when it "
                      "ends.\ncmd: -jmp>\n");
    // The OK that ends the registration answer must not pass for the
    // terminal's answer to the next command.
    QTest::newRow("TC65T_OTAP, update refused")
        << "TC65T_OTAP.qlx" << 115200 << QByteArray("AT^SJOTAP")
        << QList<QByteArray>{"AT", "ATE0", "AT+CREG?", "AT^SJOTAP", "AT^SJOTAP", "AT^SJOTAP"}
        << QByteArray("\r\nERROR\r\n\tNot answered...\ncmd: -jmpbad>\ncmd: -print\n"
                      "[!!] The GSM terminal refused a command\n");
    QTest::newRow("KM-16DI") << "KM-16DI.qlx" << 9600 << QByteArray()
                             << QList<QByteArray>{"$01M", "%0101400600", "$012", "$016"} << done;
    QTest::newRow("KM-8AI") << "KM-8AI.qlx" << 9600 << QByteArray()
                            << QList<QByteArray>{"$01M", "%0101080600", "$012", "#01"} << done;
}

// The modem answers AT commands with OK; the remote I/O modules answer their
// commands the way such modules do.
void TestQuillexUtility::lineDeviceScripts()
{
    QFETCH(QString, script);
    QFETCH(int, baud);
    QFETCH(QByteArray, refused);
    QFETCH(QList<QByteArray>, commands);
    QFETCH(QByteArray, tail);
    // The module's settings, shared by the copies of the lambda below. A captured QByteArray would
    // be constant inside it and separate in each copy.
    auto config = std::make_shared<QByteArray>("000000");
    auto module = [config](const QByteArray &command) -> QByteArray {
        if (command == "$01M")
            return "!01KM\r";
        // Stores the six digits behind the first five characters: "%0101400600" leaves "400600",
        // and a later "$012" is answered with "!01400600". A script that reads its settings back
        // therefore sees what it wrote.
        if (command.startsWith("%01") && command.size() == 11) {
            *config = command.mid(5);
            return "!01\r";
        }
        if (command == "$012")
            return "!01" + *config + "\r";
        if (command == "$016")
            return "!01FFFF00\r";
        if (command == "#01")
            return ">+01.000+02.000+03.000+04.000+05.000+06.000+07.000+08.000\r";
        // Commands the module does not know are answered with a refusal rather than silence.
        return "?01\r";
    };
    auto modem = [refused](const QByteArray &command) -> QByteArray {
        return command == refused ? QByteArray("\r\nERROR\r\n") : LinePeer::modemAnswer(command);
    };
    // The two lambdas have different types, so both are converted to LinePeer::Answer to give the
    // conditional operator a common one.
    LinePeer device(baud, script.startsWith(QLatin1String("TC65T")) ? LinePeer::Answer(modem)
                                                                    : LinePeer::Answer(module));
    device.start();
    // At COM2 the device has just one missing port, COM1, before it.
    PortMap map(device.portPath(), 2);
    const QByteArray out = runQuillex({":/scripts/scripts/" + script}, map.text());
    device.stop();
    // The list must match in full, so a command that is missing, repeated or out of order fails;
    // the message shows what was received and printed.
    QVERIFY2(device.commands() == commands, "received " + device.commands().join('|') + "\n" + out);
    QVERIFY2(out.endsWith(tail), out.constData());
}

// The five sensor-unit scripts at once: each takes seconds, as the unit wants
// its bytes slowly.
void TestQuillexUtility::sensorUnitScripts()
{
    // The frames are Modbus RTU writes of one register: unit, function 06, register, value and
    // CRC. "0106000100 0a580d" writes 0x000A to register 0x0001 of unit 1 and ends in the CRC
    // bytes 58 0D.
    const struct
    {
        const char *script;
        QList<QByteArray> frames;
    } cases[] = {
        {"orx.qlx",
         {"0106000100 0a580d", "010600100002 09ce", "0106001100 02580e", "01060012 0032a81a"}},
        {"orx_fan_on.qlx", {"01060010000149cf"}},
        {"orx_fan_off.qlx", {"010600100000880f"}},
        {"orx_warmer_on.qlx", {"010600110001180f"}},
        {"orx_warmer_off.qlx", {"010600110000d9cf"}},
    };
    // Destroyed in reverse order: if a check below returns early, the processes go first, then
    // their port maps, then the devices they talk to.
    std::vector<std::unique_ptr<ModbusEchoPeer>> units;
    std::vector<std::unique_ptr<PortMap>> maps;
    std::vector<std::unique_ptr<QProcess>> runs;
    // Starts all the runs before waiting for one, so the test takes about as long as the slowest
    // script. Each has its own unit and map and cannot reach another's port.
    for (const auto &c : cases) {
        units.push_back(std::make_unique<ModbusEchoPeer>(9600));
        units.back()->start();
        maps.push_back(std::make_unique<PortMap>(units.back()->portPath(), 1));
        runs.push_back(std::make_unique<QProcess>());
        startQuillex(*runs.back(), {QStringLiteral(":/scripts/scripts/") + c.script},
                     maps.back()->text());
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        QVERIFY(runs[i]->waitForFinished(30000));
        units[i]->stop();
        QList<QByteArray> expected;
        // fromHex skips the spaces in the frame texts above, so they do not affect the bytes.
        for (const QByteArray &hex : cases[i].frames)
            expected << QByteArray::fromHex(hex);
        QCOMPARE(units[i]->frames(), expected);
        QVERIFY(units[i]->badFrames().isEmpty());
        const QByteArray out = runs[i]->readAllStandardOutput();
        // The closing message is checked as well as the frames, so a script that sent the right
        // bytes but did not accept the echo would fail.
        QVERIFY2(out.endsWith("cmd: -print\n[OK] Done.\ncmd: -jmp>\n"), out.constData());
    }
}

// A port that goes away under a script is a failure of the utility: the
// reason goes to standard error and the exit code is 1.
void TestQuillexUtility::portThatGoesAway()
{
    QFile script(m_dir.filePath(QStringLiteral("gone.qlx")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The wait may last 5000 ms and asks for a text that does not come, so an early end can only
    // be due to the lost port.
    script.write("-openport COM *** -p=COM1 -rt=5000\n-send \"x\"\n-wait \"never\"\n"
                 "-print [!!] Not answered\n");
    script.close();
    ScriptPeer peer;
    peer.setHangUpAfter("x");
    peer.start();
    QProcess p;
    QElapsedTimer timer;
    timer.start();
    // The path alone is a map with one entry, COM1.
    startQuillex(p, {QStringLiteral("gone.qlx")}, peer.portPath());
    QVERIFY(p.waitForFinished(30000));
    // Half the timeout of the port, with the start of the process included: the hang-up itself has
    // to end the wait.
    QVERIFY2(timer.elapsed() < 2500, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    // The script still goes on to its print after the failed wait; the loss of the port shows in
    // standard error and the exit code.
    QCOMPARE(p.readAllStandardOutput(), QByteArray("[!!] Not answered\n"));
    QCOMPARE(p.readAllStandardError(),
             "the port " + peer.portPath().toLocal8Bit() + " went away\n");
}

// Runs under a QCoreApplication, so the tests themselves need no display.
QTEST_GUILESS_MAIN(TestQuillexUtility)
#include "tst_quillexutility.moc"
