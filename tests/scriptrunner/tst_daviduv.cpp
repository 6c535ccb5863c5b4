#include "tests/support/historydevice.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The history download as users start it: the Tervane executable with the
// utility name as its first argument, and the test tools' history device as
// users try it out without a device.
class TestDaviduv : public QObject
{
    Q_OBJECT
private slots:
    void copiesDeviceFolder_data();
    void copiesDeviceFolder();
    void namesListedAlikeAreRefused();
    void portThatDoesNotOpen();
};

namespace {

bool writeFiles(const QString &folder, const QStringList &names, const QByteArrayList &contents)
{
    for (int i = 0; i < names.size(); ++i) {
        QFile f(QDir(folder).filePath(names[i]));
        if (!f.open(QIODevice::WriteOnly) || f.write(contents[i]) != contents[i].size())
            return false;
    }
    return true;
}

} // namespace

// A listing record holds 10 bytes of a name: the device serves a longer
// name by those, and the download keeps the first 8 of them.
void TestDaviduv::copiesDeviceFolder_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QByteArrayList>("contents");
    QTest::addColumn<QStringList>("local");
    QTest::newRow("names of 8 characters or fewer")
        << QStringList({"AR000001", "AR000002", "NOTES"})
        << QByteArrayList({QByteArray::fromHex("000d0a1113ff") + QByteArray(57, '\x5a'),
                           QByteArray(40, '\0'), "short"})
        << QStringList({"AR000001", "AR000002", "NOTES"});
    QTest::newRow("a long name before a short one")
        << QStringList({"HIST0001.DAT", "NOTES"})
        << QByteArrayList({QByteArray::fromHex("000d0a1113ff") + QByteArray(25, '\x33'), "short"})
        << QStringList({"HIST0001", "NOTES"});
}

void TestDaviduv::copiesDeviceFolder()
{
    QFETCH(QStringList, names);
    QFETCH(QByteArrayList, contents);
    QFETCH(QStringList, local);
    QTemporaryDir deviceDir, workDir;
    QVERIFY(QDir(workDir.path()).mkdir("HISTORY"));
    QVERIFY(writeFiles(deviceDir.path(), names, contents));
    HistoryDevice device(57600);
    QString why;
    QVERIFY2(device.serveFolder(deviceDir.path(), &why), qPrintable(why));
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
    QCOMPARE(history.entryList(QDir::Files, QDir::Name), local);
    for (int i = 0; i < local.size(); ++i) {
        QFile f(history.filePath(local[i]));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), contents[i]);
    }
}

// Two files whose names share their first 10 bytes would be listed alike,
// and one of them could never be fetched: the try-out says so at its start.
void TestDaviduv::namesListedAlikeAreRefused()
{
    QTemporaryDir deviceDir;
    QVERIFY(writeFiles(deviceDir.path(), {"HIST0001.DAT", "HIST0001.DAX", "NOTES"},
                       {"first", "second", "third"}));
    QProcess p;
    p.start(HISTORYDEVICE_BIN, {deviceDir.path()});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    QCOMPARE(p.readAllStandardOutput(), QByteArray());
    QCOMPARE(p.readAllStandardError(),
             "historydevice: cannot serve the folder " + QFile::encodeName(deviceDir.path()) +
                 ": HIST0001.DAT and HIST0001.DAX would both be listed as HIST0001.D\n");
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
