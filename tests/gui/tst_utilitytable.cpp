/*
 * Checks how a command line leads to a row of utilityTable. selectUtility() makes one step from a
 * program name or launcher argument, finalUtility() gives the row that ends up running, and
 * needsWidgets() tells whether that run needs widgets. The argument lists pass through Argv, which
 * turns them into the argc and argv that these functions take. tableShape() pins the order and
 * flags of the table on which the answers rest.
 */
#include "gui/utilityentry.h"

#include <QtTest>

#include <vector>

class TestUtilityTable : public QObject
{
    Q_OBJECT
private slots:
    void select_data();
    void select();
    void finalRow_data();
    void finalRow();
    void widgets_data();
    void widgets();
    void tableShape();
};

namespace {

// Keeps an argument vector alive as char** for the start-up functions.
struct Argv
{
    explicit Argv(const QStringList &args)
    {
        for (const QString &a : args)
            storage.push_back(a.toLocal8Bit());
        // A second loop, since storage may reallocate while it grows; the pointers are taken once
        // it has its final size and stay good as long as it is left alone.
        for (QByteArray &b : storage)
            pointers.push_back(b.data());
        // Ends the vector as C expects of argv; argc() counts storage, so this null is not
        // counted.
        pointers.push_back(nullptr);
    }
    int argc() const { return int(storage.size()); }
    char **argv() { return pointers.data(); }
    std::vector<QByteArray> storage;
    std::vector<char *> pointers;
};

} // namespace

void TestUtilityTable::select_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("firstArg");
    QTest::addColumn<int>("argc");

    const QString dflt = "valtor_ware";
    QTest::newRow("windows path") << QStringList{"C:\\bin\\Tervane.exe"} << "Tervane"
                                  << "C:\\bin\\Tervane.exe" << 1;
    // Both names fit this file name by prefix, so the longer one has to be met first in the table.
    QTest::newRow("Tervanes before Tervane") << QStringList{"/opt/Tervanes.exe"} << "Tervanes"
                                             << "/opt/Tervanes.exe" << 1;
    // The launcher gives up its own place: four arguments become three and argv[0] is the
    // utility's name.
    QTest::newRow("launcher with utility")
        << QStringList{"valtor_ware.exe", "Quillex", "-w", "s.qlx"} << "Quillex"
        << "Quillex" << 3;
    QTest::newRow("launcher with help") << QStringList{"valtor_ware.exe", "help"} << "help"
                                        << "help" << 1;
    QTest::newRow("launcher alone")
        << QStringList{"valtor_ware.exe"} << dflt << "valtor_ware.exe" << 1;
    // The launcher's name is still dropped, so argc falls from 2 to 1, but a path in the argument
    // is not cut down to its file name and the default row stays.
    QTest::newRow("launcher with a path argument")
        << QStringList{"valtor_ware", "C:\\bin\\Tervane"} << dflt << "C:\\bin\\Tervane" << 1;
    QTest::newRow("prefix help2") << QStringList{"help2.exe"} << "help"
                                  << "help2.exe" << 1;
    QTest::newRow("lower case") << QStringList{"tervane.exe"} << dflt << "tervane.exe" << 1;
    QTest::newRow("DUzovudu") << QStringList{"DUzovudu.exe"} << "DUzovudu"
                              << "DUzovudu.exe" << 1;
    QTest::newRow("leading separator only") << QStringList{"/vur"} << "vur"
                                            << "/vur" << 1;
    QTest::newRow("trailing separator") << QStringList{"/opt/"} << dflt << "/opt/" << 1;
    // The last separator of either kind counts; cutting at the slash alone would leave
    // a\Merkoncnv.exe, which fits no row.
    QTest::newRow("backslash after slash") << QStringList{"/a\\Merkoncnv.exe", "x"} << "Merkoncnv"
                                           << "/a\\Merkoncnv.exe" << 2;
}

void TestUtilityTable::select()
{
    QFETCH(QStringList, args);
    QFETCH(QString, row);
    QFETCH(QString, firstArg);
    QFETCH(int, argc);
    Argv a(args);
    UtilitySelection s = selectUtility(a.argc(), a.argv());
    QCOMPARE(QString(s.row->name), row);
    QCOMPARE(s.argc, argc);
    QCOMPARE(QString(s.argv[0]), firstArg);
}

void TestUtilityTable::finalRow_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("gui");
    QTest::newRow("child process")
        << QStringList{"Tervane", "Quillex", "-w", "s.qlx"} << "Quillex" << false;
    QTest::newRow("help through the GUI") << QStringList{"Tervane", "help"} << "help" << false;
    QTest::newRow("own name kept") << QStringList{"Tervane", "Tervane", "x"} << "Tervane" << true;
    QTest::newRow("no arguments") << QStringList{"Tervane"} << "Tervane" << true;
    QTest::newRow("unknown arguments")
        << QStringList{"Tervane", "foo", "bar"} << "valtor_ware" << true;
    // After its script, "Quillez" opens the window with no arguments, so
    // a script named like a utility is not taken for one.
    QTest::newRow("script then window") << QStringList{"Quillez", "-w", "help"} << "Quillez" << true;
    QTest::newRow("script path like a utility")
        << QStringList{"Tervane", "Quillez", "-w", "dir/help.qlx"} << "Quillez" << true;
    // By prefix this script name would fit Quillex, whose gui is false; the expected row shows
    // that it is not looked up.
    QTest::newRow("script named like a console utility")
        << QStringList{"Quillez", "Quillex_setup.qlx"} << "Quillez" << true;
    QTest::newRow("console row") << QStringList{"/x/DAviduv", "COM1"} << "DAviduv" << false;
    QTest::newRow("converter with arguments")
        << QStringList{"Merkoncnv", "dir"} << "Merkoncnv" << true;
}

void TestUtilityTable::finalRow()
{
    QFETCH(QStringList, args);
    QFETCH(QString, row);
    QFETCH(bool, gui);
    Argv a(args);
    const UtilityEntry &r = finalUtility(a.argc(), a.argv());
    QCOMPARE(QString(r.name), row);
    QCOMPARE(bool(r.gui), gui);
}

void TestUtilityTable::widgets_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("widgets");
    QTest::newRow("converter window") << QStringList{"Merkoncnv"} << true;
    // The row Merkoncnv has gui set, yet with arguments it runs without widgets: the answer
    // depends on the arguments as well as on the flag.
    QTest::newRow("converter console") << QStringList{"Merkoncnv", "dir", "-ih"} << false;
    QTest::newRow("converter console as a child")
        << QStringList{"Tervane", "Merkoncnv", "dir"} << false;
    QTest::newRow("converter window as a child") << QStringList{"Tervane", "Merkoncnv"} << true;
    QTest::newRow("console row") << QStringList{"DAviduv", "COM1"} << false;
    QTest::newRow("GUI") << QStringList{"Tervane"} << true;
    QTest::newRow("script then window")
        << QStringList{"Tervane", "Quillez", "-w", "dir/DAviduv.qlx"} << true;
}

void TestUtilityTable::widgets()
{
    QFETCH(QStringList, args);
    QFETCH(bool, widgets);
    Argv a(args);
    QCOMPARE(needsWidgets(a.argc(), a.argv()), widgets);
}

void TestUtilityTable::tableShape()
{
    // Order is part of the contract: a match by prefix needs Tervanes (index 9) ahead of Tervane
    // (index 10). names, gui and console are read by the same index, so a new row needs an entry
    // in each, and the 13 below moves with it.
    const char *names[] = {"help",     "Quillex",  "VQSN",       "Quillez",   "DAviduv",
                           "RURudida", "DUzovudu", "ZEVeRuvo",   "Merkoncnv", "Tervanes",
                           "Tervane",  "vur",      "valtor_ware"};
    const int gui[] = {0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1};
    const int console[] = {1, 1, 1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 13; ++i) {
        QCOMPARE(QString(utilityTable[i].name), QString(names[i]));
        QCOMPARE(int(utilityTable[i].gui), gui[i]);
        QCOMPARE(int(utilityTable[i].showConsole), console[i]);
        QVERIFY(utilityTable[i].entry);
    }
    // The row after the last one has a null entry, which marks the end of the table.
    QVERIFY(!utilityTable[13].entry);
}

QTEST_GUILESS_MAIN(TestUtilityTable)
#include "tst_utilitytable.moc"
