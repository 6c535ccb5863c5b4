/*
 * Feeds option strings to parseComOptions() and compares the settings, the two note texts and the
 * result with a table. Every row starts from a fresh ComSettings, so a value the string does not
 * set must show its default. Settings read before an error stay in place even when the result is
 * 0, and the rows rely on this to show how far the parser got. Strict mode stops at a key it does
 * not know, while lenient mode skips it and goes on.
 */
#include "quillex/comoptions.h"

#include <QtTest>

class TestComOptions : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
};

void TestComOptions::parse_data()
{
    // Chooses the mode: true for lenient, false for strict.
    QTest::addColumn<bool>("lenient");
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QByteArray>("port");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("rts");
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<int>("result");

    // Settings start at com2, 57600 baud, RTS off, 8 bits.
    QTest::newRow("typical") << false << QByteArray("-p com3 -b 115200 -s 8 -t n -r n")
                             << QByteArray("com3") << 115200 << 0 << 8 << QByteArray()
                             << QByteArray() << 1;
    QTest::newRow("empty") << false << QByteArray("") << QByteArray("com2") << 57600 << 0 << 8
                           << QByteArray() << QByteArray() << 1;
    // The key has no value, so the result is 0, but com4 from earlier in the string is kept and
    // the baud rate stays at its default.
    QTest::newRow("baud last") << false << QByteArray("-p com4 -b") << QByteArray("com4") << 57600
                               << 0 << 8 << QByteArray() << QByteArray("No baud") << 0;
    QTest::newRow("port last") << false << QByteArray("-b 9600 -p") << QByteArray("com2") << 9600
                               << 0 << 8 << QByteArray() << QByteArray("No port name") << 0;
    QTest::newRow("size last") << false << QByteArray("-s") << QByteArray("com2") << 57600 << 0 << 8
                               << QByteArray() << QByteArray("No Size") << 0;
    QTest::newRow("rts last") << false << QByteArray("-s 7 -r") << QByteArray("com2") << 57600 << 0
                              << 7 << QByteArray() << QByteArray("No RTS") << 0;
    // Unlike the other keys without a value, this one fails without leaving a note.
    QTest::newRow("parity last") << false << QByteArray("-t") << QByteArray("com2") << 57600 << 0
                                 << 8 << QByteArray() << QByteArray() << 0;
    // A parity other than n is noted but is no failure: the result is 1, the parity stays as it
    // was and the following -b still counts.
    QTest::newRow("even parity") << false << QByteArray("-t e -b 9600") << QByteArray("com2")
                                 << 9600 << 0 << 8 << QByteArray() << QByteArray("Unknoun parity")
                                 << 1;
    // A yes is stored as 2 and a no as 0.
    QTest::newRow("rts yes") << false << QByteArray("-r y") << QByteArray("com2") << 57600 << 2 << 8
                             << QByteArray() << QByteArray() << 1;
    QTest::newRow("rts yes then no") << false << QByteArray("-r y -r n") << QByteArray("com2")
                                     << 57600 << 0 << 8 << QByteArray() << QByteArray() << 1;
    // A value that is neither y nor n changes nothing, so the 2 from the first -r remains.
    QTest::newRow("rts other") << false << QByteArray("-r y -r x") << QByteArray("com2") << 57600
                               << 2 << 8 << QByteArray() << QByteArray() << 1;
    // -ld takes no value, so the 5 is read as a key of its own. It is unknown and ends the parse,
    // which is why the baud rate stays 57600 and not 9600.
    QTest::newRow("ld then number")
        << false << QByteArray("-ld 5 -b 9600") << QByteArray("com2") << 57600 << 0 << 8
        << QByteArray("unknoun key 5") << QByteArray() << 0;
    QTest::newRow("ld then key") << false << QByteArray("-ld -b 9600") << QByteArray("com2") << 9600
                                 << 0 << 8 << QByteArray() << QByteArray() << 1;
    // 9600 was set before the unknown key and stays; 19200 comes after it and is never reached.
    QTest::newRow("unknown key ends")
        << false << QByteArray("-b 9600 -x -b 19200") << QByteArray("com2") << 9600 << 0 << 8
        << QByteArray("unknoun key x") << QByteArray() << 0;
    QTest::newRow("blanks and tabs")
        << false << QByteArray("  -p\tcom7   -b  4800 ") << QByteArray("com7") << 4800 << 0 << 8
        << QByteArray() << QByteArray() << 1;
    // Words after the tenth count too: dropping them would open a port the
    // string did not name.
    QTest::newRow("more than ten words")
        << false << QByteArray("-s 7 -s 7 -s 7 -s 7 -s 7 -p com9") << QByteArray("com9") << 57600
        << 0 << 7 << QByteArray() << QByteArray() << 1;
    // The dashes inside the path must not start a new key, nor may the name be cut to a fixed
    // length.
    QTest::newRow("long word kept whole")
        << false << QByteArray("-p /dev/serial/by-id/usb-0403_6001-if00-port0")
        << QByteArray("/dev/serial/by-id/usb-0403_6001-if00-port0") << 57600 << 0 << 8
        << QByteArray() << QByteArray() << 1;

    // The unknown key and its value are passed over without a note and the rest is applied, yet
    // the result is still 0.
    QTest::newRow("lenient skips")
        << true << QByteArray("-d /history/ -p com3 -b 57600") << QByteArray("com3") << 57600 << 0
        << 8 << QByteArray() << QByteArray() << 0;
    // The same string as the strict "ld then number" row: here the 5 is skipped and 9600 takes
    // effect.
    QTest::newRow("lenient ld") << true << QByteArray("-ld 5 -b 9600") << QByteArray("com2") << 9600
                                << 0 << 8 << QByteArray() << QByteArray() << 0;
    // Being lenient covers unknown words only; a known key without its value is noted as in strict
    // mode.
    QTest::newRow("lenient baud last")
        << true << QByteArray("-p com5 -b") << QByteArray("com5") << 57600 << 0 << 8 << QByteArray()
        << QByteArray("No baud") << 0;
    QTest::newRow("lenient parity") << true << QByteArray("-t o") << QByteArray("com2") << 57600
                                    << 0 << 8 << QByteArray() << QByteArray("Unknoun parity") << 1;
}

void TestComOptions::parse()
{
    QFETCH(bool, lenient);
    QFETCH(QByteArray, options);

    ComSettings s;
    OptionNotes notes;
    const int result = parseComOptions(options.constData(), s,
                                       lenient ? OptionMode::Lenient : OptionMode::Strict, &notes);

    QTEST(QByteArray::fromStdString(s.portName), "port");
    // The columns are declared as int, and QTEST needs the same type on both sides.
    QTEST(static_cast<int>(s.baudRate), "baud");
    QTEST(s.rtsControl, "rts");
    QTEST(s.byteSize, "size");
    // No column is needed, as every row expects 0, those that ask for e or o included.
    QCOMPARE(int(s.parity), 0);
    QTEST(QByteArray::fromStdString(notes.out), "out");
    QTEST(QByteArray::fromStdString(notes.err), "err");
    QTEST(result, "result");
}

QTEST_GUILESS_MAIN(TestComOptions)
#include "tst_comoptions.moc"
