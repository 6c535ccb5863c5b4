/*
 * Checks how ErrorTable turns an error code into a text in the caller's buffer. The constructor
 * reads the file, and lookup() then writes the text and returns 0, or returns -1 with "Unknown
 * error". A code missing from the file may still have a built-in text, and with a missing or
 * unreadable file those texts are all there is.
 */
#include "quillex/errortable.h"
#include "tests/support/textinputs.h"

#include <QTemporaryDir>
#include <QtTest>

class TestErrorTable : public QObject
{
    Q_OBJECT
private slots:
    void lookup_data();
    void lookup();
    void missingFile();
    void unreadableFile_data();
    void unreadableFile();
};

void TestErrorTable::lookup_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("text");

    // The codes are hexadecimal: fffffffe is -2 as a 32-bit number, the time-out code looked up
    // below.
    const QByteArray usual = "2 No such port\n5 Access denied\nfffffffe Timeout\n";
    QTest::newRow("found") << usual << 5 << 5 << 0 << QByteArray(" Access denied\n");
    QTest::newRow("time-out code") << usual << 5 << -2 << 0 << QByteArray(" Timeout\n");
    // Codes the line layer sets itself have a text of their own where the
    // file lacks them; any other code has none.
    QTest::newRow("layer's code not in file")
        << usual << 5 << 87 << 0 << QByteArray(" Settings the port cannot take\n");
    QTest::newRow("other code not in file")
        << usual << 5 << 0x7b << -1 << QByteArray("Unknown error");
    // With room for two records the third is not kept, so the time-out text here is the built-in
    // one, which reads the same.
    QTest::newRow("beyond capacity") << usual << 2 << -2 << 0 << QByteArray(" Timeout\n");
    QTest::newRow("file's text wins")
        << QByteArray("fffffffe Zeit\n") << 5 << -2 << 0 << QByteArray(" Zeit\n");
    QTest::newRow("first record wins")
        << QByteArray("5 first\n5 second\n") << 5 << 5 << 0 << QByteArray(" first\n");
    // The text begins right after the code, so the tab stays in it, and no line end is added where
    // the file has none.
    QTest::newRow("last line without end")
        << QByteArray("7b\tBad name") << 5 << 0x7b << 0 << QByteArray("\tBad name");
    // The rest of the long line has to be skipped up to its end. Since 'a' is a hexadecimal digit,
    // the remainder could otherwise pass for a record of its own.
    QTest::newRow("text cut at 99") << QByteArray("1 ") + QByteArray(150, 'a') + "\n2 next\n"
                                    << 5 << 2 << 0 << QByteArray(" next\n");
    // The limit counts the leading blank: 1 + 98 letters = 99, and the line end is cut off with
    // the rest.
    QTest::newRow("long text kept to 99") << QByteArray("1 ") + QByteArray(150, 'a') + "\n"
                                          << 5 << 1 << 0 << QByteArray(" ") + QByteArray(98, 'a');
    QTest::newRow("line without code skipped") << QByteArray("# comment\n2 No such port\n") << 5
                                               << 2 << 0 << QByteArray(" No such port\n");
}

void TestErrorTable::lookup()
{
    QFETCH(QByteArray, file);
    QFETCH(int, capacity);
    QFETCH(int, code);

    QTemporaryDir dir;
    const QString path = dir.filePath("COMERRORS.txt");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(file);
    // Closing flushes the content, which must be on disk before the table reads it.
    f.close();

    char text[256] = "untouched";
    ErrorTable table(QFile::encodeName(path).constData(), capacity, text);
    QTEST(table.lookup(code), "result");
    QTEST(QByteArray(text), "text");
}

void TestErrorTable::missingFile()
{
    char text[256] = "";
    ErrorTable table("/nonexistent/COMERRORS.txt", 5, text);
    // The constructor leaves this text itself, before any lookup.
    QCOMPARE(QByteArray(text), QByteArray("No error file"));
    QCOMPARE(table.count(), 0);
    QCOMPARE(table.lookup(-2), 0);
    QCOMPARE(QByteArray(text), QByteArray(" Timeout\n"));
    // Code 7b has no built-in text, so without a file it cannot be resolved.
    QCOMPARE(table.lookup(0x7b), -1);
    QCOMPARE(QByteArray(text), QByteArray("Unknown error"));
}

void TestErrorTable::unreadableFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("reason");
    // Each input gives a file name and the reason expected for it, and makes one row.
    for (const auto &input : unreadableInputs())
        QTest::newRow(qPrintable(input.first)) << input.first << input.second;
}

// A file that is there but may not be read is said, and left like a missing
// one: the layer's own texts serve. Reading it would never end (a device, a
// FIFO without a writer) or hold gigabytes.
void TestErrorTable::unreadableFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, reason);
    QTemporaryDir dir;
    QVERIFY(makeUnreadableInputs(dir.path()));
    const QByteArray path = QFile::encodeName(dir.filePath(name));
    char text[256] = "";
    ErrorTable table(path.constData(), 5, text);
    // Only the note tells this case from a missing file; the buffer, the count and the lookup
    // below behave the same.
    QCOMPARE(QByteArray::fromStdString(table.loadNote()), path + " not read: " + reason + "\n");
    QCOMPARE(QByteArray(text), QByteArray("No error file"));
    QCOMPARE(table.count(), 0);
    QCOMPARE(table.lookup(-2), 0);
    QCOMPARE(QByteArray(text), QByteArray(" Timeout\n"));
}

QTEST_GUILESS_MAIN(TestErrorTable)
#include "tst_errortable.moc"
