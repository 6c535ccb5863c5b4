#include "tests/support/historydevice.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The history download as users start it: the Tervane executable with the
// utility name as its first argument.
class TestDaviduv : public QObject
{
    Q_OBJECT
private slots:
    void copiesDeviceFolder();
    void portThatDoesNotOpen();
};

void TestDaviduv::copiesDeviceFolder()
{
    QTemporaryDir deviceDir, workDir;
    QVERIFY(QDir(workDir.path()).mkdir("HISTORY"));
    const QMap<QString, QByteArray> files = {
        {"AR000001", QByteArray::fromHex("000d0a1113ff") + QByteArray(57, '\x5a')},
        {"AR000002", QByteArray(40, '\0')},
        {"NOTES", "short"},
    };
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QFile f(deviceDir.filePath(it.key()));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(it.value());
    }
    HistoryDevice device(57600);
    QVERIFY(device.serveFolder(deviceDir.path()));
    device.start();

    QProcess p;
    p.setWorkingDirectory(workDir.path());
    p.start(TERVANE_BIN, {"DAviduv", "-p", device.portPath(), "-b", "57600"});
    QVERIFY(p.waitForFinished(30000));
    device.stop();
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.readAllStandardError(), QByteArray());
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(p.readAllStandardOutput().startsWith("Opening: /history/\r\n"));
    const QDir history(workDir.filePath("HISTORY"));
    QCOMPARE(history.entryList(QDir::Files, QDir::Name), QStringList(files.keys()));
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QFile f(history.filePath(it.key()));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), it.value());
    }
}

void TestDaviduv::portThatDoesNotOpen()
{
    QTemporaryDir workDir;
    QProcess p;
    p.setWorkingDirectory(workDir.path());
    p.start(TERVANE_BIN, {"DAviduv", "-p", "/dev/nonexistent-port"});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 1);
    QVERIFY(p.readAllStandardError().startsWith("Cannot open the port: "));
}

QTEST_GUILESS_MAIN(TestDaviduv)
#include "tst_daviduv.moc"
