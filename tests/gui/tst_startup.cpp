/*
 * Links one built binary under several names, starts it through each link without any display
 * settings, and compares standard output and exit code with the row's expectation. The name it is
 * started under, or the first argument for some names, selects the utility that runs.
 */
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Runs the built program under other names, as a machine with no display
// would: console utilities must not need one.
class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void consoleRows_data();
    void consoleRows();

private:
    // A member, so the links last for all rows and are removed together with the test object.
    QTemporaryDir m_dir;
};

namespace {

// Compared byte for byte, so spelling, order and blank lines all count.
const char helpText[] = "Tervane\n"
                        "This is the list of utilites\n"
                        "\n"
                        "help\nQuillex\nVQSN\nQuillez\nDAviduv\nRURudida\nDUzovudu\nZEVeRuvo\n"
                        "Merkoncnv\nTervanes\nTervane\nvur\n"
                        "\n"
                        "Type  NAME_OF_UTILITY help\" to run program help\n";

} // namespace

void TestStartup::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Runs before any row; the rows can only start names linked here.
    for (const char *name : {"help", "help2", "RURudida", "valtor_ware", "Tervane"})
        QVERIFY(QFile::link(TERVANE_BIN, m_dir.filePath(name)));
}

void TestStartup::consoleRows_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::newRow("help") << "help" << QStringList() << 0 << QByteArray(helpText);
    QTest::newRow("help2") << "help2" << QStringList() << 0 << QByteArray(helpText);
    QTest::newRow("launcher help")
        << "valtor_ware" << QStringList{"help"} << 0 << QByteArray(helpText);
    QTest::newRow("re-dispatch to help")
        << "Tervane" << QStringList{"help"} << 0 << QByteArray(helpText);
    QTest::newRow("stub") << "RURudida" << QStringList() << 0 << QByteArray();
    QTest::newRow("launcher stub")
        << "valtor_ware" << QStringList{"RURudida", "x"} << 0 << QByteArray();
    // A window utility without a display says so instead of aborting.
    QTest::newRow("window without display") << "Tervane" << QStringList() << 1 << QByteArray();
}

void TestStartup::consoleRows()
{
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An inherited display or platform plugin could let the window utility start, and its row
    // would no longer see exit code 1.
    for (const char *var : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(var);
    p.setProcessEnvironment(env);
    p.start(m_dir.filePath(program), args);
    QVERIFY(p.waitForFinished(10000));
    // Checked apart from the exit code, which means nothing after a crash; an abort for lack of a
    // display fails here.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.readAllStandardOutput(), out);
    QCOMPARE(p.exitCode(), exitCode);
}

// The test itself needs no display either, as this main creates only a QCoreApplication.
QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
