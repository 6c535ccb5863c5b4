#include "tests/support/bootloaderpeer.h"
#include "tests/support/ptypair.h"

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
    void init();
    void usageText_data();
    void usageText();
    void flashBoard_data();
    void flashBoard();

private:
    QByteArray runQuillex(const QStringList &args, const QString &portMap);
    QTemporaryDir m_dir;
};

namespace {

QByteArray generatedImage(int size)
{
    QByteArray image(size, '\0');
    quint32 x = 0xc0ffee;
    for (char &c : image) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    return image;
}

// COM1..COM12: silent pseudo-terminals and missing paths, with the device
// under test at COM number `at`.
struct PortMap
{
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
    QString text() const { return paths.join(QLatin1Char(':')); }

    QStringList paths;
    std::vector<std::unique_ptr<PtyPair>> silent;
};

} // namespace

void TestQuillexUtility::init()
{
    QVERIFY(m_dir.isValid());
}

QByteArray TestQuillexUtility::runQuillex(const QStringList &args, const QString &portMap)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *var : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(var);
    env.insert(QStringLiteral("TERVANE_COM_PORTS"), portMap);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(m_dir.path());
    p.start(QStringLiteral(TERVANE_BIN), QStringList{QStringLiteral("Quillex")} + args);
    p.closeWriteChannel();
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

void TestQuillexUtility::usageText()
{
    QFETCH(QStringList, args);
    const QByteArray bin = TERVANE_BIN;
    QCOMPARE(runQuillex(args, QString()),
             "This is Quillex program Usage:\n" + bin +
                 " Quillex Quillex.qlx file to process some operations\n" + bin +
                 " Quillex scripts_list to see avaliable_lists\n");
}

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

void TestQuillexUtility::flashBoard()
{
    QFETCH(bool, prompt);
    QFETCH(int, ackStop);
    QFETCH(QByteArray, lastLine);
    const QByteArray image = generatedImage(64 * 20 + 33);
    QFile file(m_dir.filePath(QStringLiteral("ZPT.apvb")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(image), qint64(image.size()));
    file.close();

    BootloaderPeer boot;
    boot.setPrompt(prompt);
    boot.setAckStopBlock(ackStop);
    boot.start();
    PortMap map(boot.portPath(), 5);
    const QByteArray out = runQuillex({QStringLiteral(":/scripts/scripts/zpt.qlx")}, map.text());
    boot.stop();
    QVERIFY2(out.startsWith("cmd: -print\n[OK] Scanning ports\n"), out.constData());
    QVERIFY2(out.contains("cmd: -print\n" + lastLine + "\n"), out.constData());
    QCOMPARE(out.count("cmd: -print\n"), 2);
    if (!prompt) {
        QVERIFY(boot.image().isEmpty());
        QCOMPARE(boot.received(), QByteArray(50, '?'));
    } else if (ackStop < 0) {
        QCOMPARE(boot.commands(), QByteArray("drv"));
        QCOMPARE(boot.image(), image);
        QVERIFY(out.contains("\tScanning: -p=COM5 -b=115200 -rt=250\tOpened...>\n\tFound...\n"));
    } else {
        QCOMPARE(boot.image(), image.left(64 * (ackStop + 1)));
    }
}

QTEST_GUILESS_MAIN(TestQuillexUtility)
#include "tst_quillexutility.moc"
