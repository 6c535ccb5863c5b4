/*
 * Checks how a COM name becomes a device path through the colon-separated list in
 * TERVANE_COM_PORTS, and how the number in such a name is parsed. QtTest calls each _data function
 * to fill a table, then runs the test of the same name once for each row.
 */
#include "platform/portnames.h"

#include <QtTest>

class TestPortNames : public QObject
{
    Q_OBJECT
private slots:
    void resolve_data();
    void resolve();
    void comNumbers_data();
    void comNumbers();
};

void TestPortNames::resolve_data()
{
    QTest::addColumn<QString>("map");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    // The position in the list, counted from 1, is the COM number: COM2 is /dev/pts/8, COM3 the
    // empty entry between the two colons, COM4 /tmp/missing.
    const QString map = "/dev/pts/7:/dev/pts/8::/tmp/missing";
    QTest::newRow("path as it is") << map << "/dev/ttyUSB0"
                                   << "/dev/ttyUSB0";
    QTest::newRow("COM1") << map << "COM1"
                          << "/dev/pts/7";
    QTest::newRow("lower case") << map << "com2"
                                << "/dev/pts/8";
    QTest::newRow("mixed case") << map << "Com4"
                                << "/tmp/missing";
    QTest::newRow("empty entry") << map << "COM3"
                                 << "";
    QTest::newRow("beyond the map") << map << "COM12"
                                    << "";
    // Zero is no position in the list, so COM0 comes back unchanged like a path, while COM12, past
    // the last entry, gives an empty path.
    QTest::newRow("COM0") << map << "COM0"
                          << "COM0";
    QTest::newRow("other name") << map << "ttyS0"
                                << "ttyS0";
}

void TestPortNames::resolve()
{
    QFETCH(QString, map);
    QFETCH(QString, name);
    QFETCH(QString, path);
    qputenv("TERVANE_COM_PORTS", map.toLocal8Bit());
    std::string error;
    QCOMPARE(QString::fromStdString(resolvePortName(name.toStdString(), &error)), path);
    // An error text is expected exactly when the path is empty.
    QCOMPARE(error.empty(), !path.isEmpty());
}

void TestPortNames::comNumbers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::newRow("COM5") << "COM5" << 5;
    QTest::newRow("com12") << "com12" << 12;
    // Zero means "not a COM name": digits are required and nothing may follow them.
    QTest::newRow("COM") << "COM" << 0;
    QTest::newRow("COMX") << "COMX" << 0;
    QTest::newRow("COM1a") << "COM1a" << 0;
    QTest::newRow("LPT1") << "LPT1" << 0;
}

void TestPortNames::comNumbers()
{
    QFETCH(QString, name);
    QFETCH(int, number);
    QCOMPARE(comPortNumber(name.toStdString()), number);
}

QTEST_GUILESS_MAIN(TestPortNames)
#include "tst_portnames.moc"
