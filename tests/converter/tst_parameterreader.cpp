/*
 * Feeds ParameterReader small archive folders and compares the samples, log lines and percent
 * signals that come out. A test writes its files into a temporary folder, and sometimes a
 * cadres.xml into the working directory, and then makes its reader, which lists the folder on
 * construction. nextSample is called until it is negative: 1 hands out a sample, 0 is a frame that
 * gave none, -1 is the end of the folder. The conversion of packed time words is also tested by
 * itself, partly under chosen time zones. The tests share the folder and the working directory, so
 * init tidies both before each one.
 */
#include "converter/archivetime.h"
#include "converter/parameterreader.h"
#include "tests/support/archivefolder.h"
#include "tests/support/zoneguard.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace ArchiveFolder;

namespace {

// A frame with this id gives exactly one sample, of parameter 0, so in tests that use it the
// number of samples equals the number of frames read.
const quint32 cadrFC03 = 0x0103FC03;
const quint32 cadrFC07 = 0x0103FC07;
const quint32 cadrFE13 = 0x0103FE13;
const quint32 noon = packTime(2020, 6, 15, 12, 0, 0);

// One call of nextSample. index and raw carry data only when result is 1; otherwise they are -1
// and 0, so that a leftover sample cannot be taken for a new one.
struct Read
{
    int result;
    qint32 index;
    qint32 raw;
};

// Every result of nextSample until the end of the folder.
QVector<Read> readAll(ParameterReader &reader)
{
    QVector<Read> reads;
    ParameterSample sample;
    // The negative result that ends the folder is stored too: two frames of one sample each give
    // three entries. The limit of 10000 ends the loop should the reader never report the end, so a
    // test then fails on its comparisons instead of hanging.
    int result;
    do {
        result = reader.nextSample(sample);
        reads.append({result, result == 1 ? sample.index : -1, result == 1 ? sample.raw : 0});
    } while (result >= 0 && reads.size() < 10000);
    return reads;
}

// The (index, raw) of every sample handed out.
QVector<QPair<qint32, qint32>> samples(const QVector<Read> &reads)
{
    // Drops the entries with result 0 and the final negative one, for tests that care about what
    // was decoded and not about the number of calls.
    QVector<QPair<qint32, qint32>> list;
    for (const Read &r : reads)
        if (r.result == 1)
            list.append({r.index, r.raw});
    return list;
}

} // namespace

// Qt Test runs the private slots as tests, except init, which it calls before each test and each
// data row, and the slots ending in _data, which supply the rows for the test of the same name.
class TestParameterReader : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void builtInTableMatchesTheDecoder();
    void workingDirectoryTableWins();
    void frameTableAttributes_data();
    void frameTableAttributes();
    void missingParametersDecodeNothing();
    void unloadableTableIsTriedOnce();
    void archiveTime_data();
    void archiveTime();
    void daylightSavingGapKeepsFrames_data();
    void daylightSavingGapKeepsFrames();
    void clockAcrossZoneChanges();
    void frameYieldsSamplesInTableOrder();
    void signedThreeByteValue();
    void byteStream_data();
    void byteStream();
    void folderOrderAndNonArchiveFiles();
    void emptyFileCountsInPercent();
    void unreadableFileDoesNotEndTheFolder();
    void endOfFolderStaysEnded();

private:
    // Lives as long as the test object, so files of one test would be read by the next if init did
    // not remove them.
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }
};

// Gives each test and each data row a fresh start. A cadres.xml in the working directory takes the
// place of the built-in table, so one left by an earlier test would change what later frames
// decode to.
void TestParameterReader::init()
{
    // The result is not checked, because usually there is no such file to remove.
    QFile::remove(QStringLiteral("cadres.xml"));
    QVERIFY(m_dir.isValid());
    QDir dir(m_dir.path());
    // Folders are listed as well as files, since one test makes a folder with an archive name;
    // QFile::remove does not delete folders, hence the two ways of removal.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
        QVERIFY(QFileInfo(path(name)).isDir() ? QDir(path(name)).removeRecursively()
                                              : QFile::remove(path(name)));
}

// The compiled-in table against the decoder of archivegen.py, written
// separately from the same description.
void TestParameterReader::builtInTableMatchesTheDecoder()
{
    ParameterReader reader(m_dir.path());
    QVERIFY(reader.loadDescription());
    QCOMPARE(int(reader.parameters().size()), 40);
    QCOMPARE(int(reader.cadres().size()), 23);

    // The script prints one line for each of the 23 cadres and then one for each of the 40
    // parameters, both in the order of the reader's own lists.
    QProcess table;
    table.start(QStringLiteral("/usr/bin/python3"),
                {qEnvironmentVariable("TERVANE_SOURCE_DIR") + "/tests/support/archivegen.py",
                 QStringLiteral("table")});
    // False if python3 cannot be started or takes longer than 30 seconds, so the test stops here
    // and not at a confusing comparison of empty text.
    QVERIFY(table.waitForFinished(30000));
    const QStringList lines =
        QString::fromUtf8(table.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Must come before the loops, which index lines up to 23 + 39 without checking.
    QCOMPARE(lines.size(), 23 + 40);
    for (int i = 0; i < 23; ++i) {
        const CadrDescriptor &cadr = reader.cadres()[size_t(i)];
        // Rebuilds the script's line: the id as eight upper-case hexadecimal digits, such as
        // 0103FC03, then for each data byte either " parameter/byte" or " -" when the byte belongs
        // to no parameter.
        QString text = QStringLiteral("%1").arg(cadr.id, 8, 16, QLatin1Char('0')).toUpper();
        for (const CadrDescriptor::DataByte &slot : cadr.dataBytes)
            text += slot.parameter < 0
                        ? QStringLiteral(" -")
                        : QStringLiteral(" %1/%2").arg(slot.parameter).arg(slot.parameterByte);
        QCOMPARE(text, lines[i]);
    }
    for (int i = 0; i < 40; ++i) {
        const CadrParameter &p = reader.parameters()[size_t(i)];
        // Parameter lines begin after the 23 cadres. Length, sign and factor are fields 2, 3 and
        // 4; the two fields before them are not compared.
        const QStringList fields = lines[23 + i].split(' ');
        QCOMPARE(p.length, fields[2].toInt());
        QCOMPARE(p.isSigned, fields[3].toInt());
        QCOMPARE(p.mul, fields[4].toFloat());
        QCOMPARE(p.timeMark, 0);
    }
}

// The id in the table is hexadecimal, so "AB" matches the frame id 0xAB. With this table in place
// the built-in one is not consulted, not even for ids that the new table lacks.
void TestParameterReader::workingDirectoryTableWins()
{
    QVERIFY(writeFile(QStringLiteral("cadres.xml"),
                      "<history><cadres><cadr id=\"AB\"><data_byte data_byte_number=\"3\" "
                      "parameter=\"0\" parameter_byte=\"1\"/></cadr></cadres><parameters>"
                      "<parameter id=\"0\" length=\"2\" signed=\"0\" mul=\"4\">X</parameter>"
                      "</parameters></history>"));
    // The data word is stored low byte first, so its data byte 3 is 0x07. The table makes that
    // byte 1 of parameter 0, which gives 0x07 << 8 = 0x0700; byte 0 has no source and stays 0. The
    // factor 4 does not touch the raw value.
    QVERIFY(writeFile(path("0001"), frame(0xAB, noon, 0x07000000) + frame(cadrFC03, noon, 1)));
    ParameterReader reader(m_dir.path());
    const QVector<Read> reads = readAll(reader);
    QCOMPARE(samples(reads), (QVector<QPair<qint32, qint32>>{{0, 0x0700}}));
    QCOMPARE(reads.size(), 3); // the built-in cadr is unknown here: result 0
    QCOMPARE(reads[1].result, 0);
}

// Attributes as the table's authors write them, and as they get them wrong.
void TestParameterReader::frameTableAttributes_data()
{
    QTest::addColumn<QByteArray>("cadr");
    QTest::addColumn<qint32>("id");
    // -1 when the data byte number itself is bad: then no slot may have been filled. Otherwise
    // this is the slot to look at, and a parameter of -1 says that the slot must have stayed
    // empty.
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("parameter");
    QTest::addColumn<int>("byte");

    QTest::newRow("hex id, two-digit parameter")
        << QByteArray("<cadr id=\"0103FC07\"><data_byte data_byte_number=\"2\" parameter=\"01\" "
                      "parameter_byte=\"1\"/></cadr>")
        << qint32(0x0103FC07) << 2 << 1 << 1;
    // Read with the C rules for prefixes, "08" would not be a valid number, since 8 is no octal
    // digit; the reader has to take it as decimal 8.
    QTest::newRow("leading zero is not octal")
        << QByteArray("<cadr id=\"1\"><data_byte data_byte_number=\"0\" parameter=\"08\" "
                      "parameter_byte=\"0\"/></cadr>")
        << qint32(1) << 0 << 8 << 0;
    // 80000000 is one more than the largest signed 32-bit number. The id becomes 0, but the cadr
    // is kept with its data bytes and nothing is logged.
    QTest::newRow("id above 7FFFFFFF reads as 0")
        << QByteArray("<cadr id=\"80000000\"><data_byte data_byte_number=\"0\" parameter=\"2\" "
                      "parameter_byte=\"0\"/></cadr>")
        << qint32(0) << 0 << 2 << 0;
    QTest::newRow("more than eight digits reads as 0")
        << QByteArray("<cadr id=\"0103FC0700\"><data_byte data_byte_number=\"0\" parameter=\"2\" "
                      "parameter_byte=\"0\"/></cadr>")
        << qint32(0) << 0 << 2 << 0;
    // Here the id, the data byte number and the parameter byte are all absent, so parameter 3
    // lands in slot 0 with byte 0.
    QTest::newRow("missing attributes read as 0")
        << QByteArray("<cadr><data_byte parameter=\"3\"/></cadr>") << qint32(0) << 0 << 3 << 0;
    // A cadr has four data bytes, numbered 0 to 3, so 4 is the first number that must not be used
    // as an index.
    QTest::newRow("data byte number out of range is left out")
        << QByteArray("<cadr id=\"5\"><data_byte data_byte_number=\"4\" parameter=\"1\" "
                      "parameter_byte=\"0\"/></cadr>")
        << qint32(5) << -1 << -1 << 0;
    QTest::newRow("parameter byte out of range is left out")
        << QByteArray("<cadr id=\"5\"><data_byte data_byte_number=\"0\" parameter=\"1\" "
                      "parameter_byte=\"4\"/></cadr>")
        << qint32(5) << 0 << -1 << 0;
    // The test writes parameters 0 to 8, so 9 is the first index past the end of the list.
    QTest::newRow("parameter beyond the table is left out")
        << QByteArray("<cadr id=\"5\"><data_byte data_byte_number=\"1\" parameter=\"9\" "
                      "parameter_byte=\"0\"/></cadr>")
        << qint32(5) << 1 << -1 << 0;
}

void TestParameterReader::frameTableAttributes()
{
    QFETCH(QByteArray, cadr);
    QFETCH(qint32, id);
    QFETCH(int, slot);
    QFETCH(int, parameter);
    QFETCH(int, byte);
    // Nine parameters make the "08" of one row valid and the "9" of another invalid.
    QByteArray parameters;
    for (int i = 0; i < 9; ++i)
        parameters += "<parameter id=\"" + QByteArray::number(i) +
                      "\" length=\"2\" signed=\"0\" mul=\"1\">P</parameter>";
    QVERIFY(writeFile(QStringLiteral("cadres.xml"), "<history version=\"1.0\"><cadres>" + cadr +
                                                        "</cadres><parameters>" + parameters +
                                                        "</parameters></history>"));
    ParameterReader reader(m_dir.path());
    // Connected before loading, because entries that are left out are reported during
    // loadDescription.
    QSignalSpy logs(&reader, &FolderReader::log);
    QVERIFY(reader.loadDescription());
    QCOMPARE(int(reader.cadres().size()), 1);
    const CadrDescriptor &loaded = reader.cadres()[0];
    QCOMPARE(loaded.id, id);
    // A bad slot number leaves no slot to check, so every slot must still have the value -1 that
    // marks it as unused.
    if (slot < 0) {
        for (const CadrDescriptor::DataByte &b : loaded.dataBytes)
            QCOMPARE(b.parameter, -1);
    } else {
        QCOMPARE(loaded.dataBytes[slot].parameter, parameter);
        if (parameter >= 0)
            QCOMPARE(loaded.dataBytes[slot].parameterByte, byte);
    }
    // An entry that is left out costs one log line and the table still loads; values that merely
    // read as 0 are not reported.
    QCOMPARE(logs.size(), parameter < 0 ? 1 : 0);
}

// Without a parameters element the table does not load, but the folder is still walked: each of
// the two frames gives 0, and then the end is reported as usual.
void TestParameterReader::missingParametersDecodeNothing()
{
    QVERIFY(writeFile(QStringLiteral("cadres.xml"),
                      "<history><cadres><cadr id=\"0103FC03\"/></cadres></history>"));
    QVERIFY(writeFile(path("0001"), frame(cadrFC03, noon, 1) + frame(cadrFC03, noon, 2)));
    ParameterReader reader(m_dir.path());
    QVERIFY(!reader.loadDescription());
    const QVector<Read> reads = readAll(reader);
    QCOMPARE(reads.size(), 3);
    QCOMPARE(reads[0].result, 0);
    QCOMPARE(reads[1].result, 0);
    QCOMPARE(reads[2].result, -1);
}

// A table that does not load is tried once per pass and reported once, not
// parsed again for every frame of the folder.
void TestParameterReader::unloadableTableIsTriedOnce()
{
    QVERIFY(writeFile(QStringLiteral("cadres.xml"),
                      "<history><cadres/><parameters><parameter length=\"2\" mul=\"1\">Rizo"
                      "</parameter></parameters></history>"));
    QVERIFY(writeFile(path("0001"), frame(cadrFC03, noon, 1) + frame(cadrFC03, noon, 2)));
    ParameterReader reader(m_dir.path());
    QSignalSpy logs(&reader, &FolderReader::log);
    ParameterSample sample;
    // The first frame triggers the loading of the table, which fails. The second call must
    // remember that, even though the table file is gone by then.
    QCOMPARE(reader.nextSample(sample), 0);
    QFile::remove(QStringLiteral("cadres.xml")); // the built-in table would load now
    QCOMPARE(reader.nextSample(sample), 0);
    QCOMPARE(reader.nextSample(sample), -1);
    // The log also carries a progress line for each file, so just the lines with the warning mark
    // are counted.
    QStringList warnings;
    for (const QList<QVariant> &line : logs)
        if (line.at(0).toString().startsWith(QLatin1String("[!!]")))
            warnings << line.at(0).toString();
    QCOMPARE(warnings.size(), 1);
}

void TestParameterReader::archiveTime_data()
{
    // The packed word holds, from the top bit down, six bits of year since 2000, four of month,
    // five of day, five of hour, six of minute and six of second.
    QTest::addColumn<quint32>("word");
    QTest::addColumn<QDateTime>("expected"); // invalid: no frame

    // The expected times are built without a zone and so are local times; the rows hold in
    // whatever zone the test is run.
    const QDateTime invalid;
    QTest::newRow("ordinary") << packTime(2020, 6, 15, 12, 34, 56)
                              << QDateTime(QDate(2020, 6, 15), QTime(12, 34, 56));
    // 0x5ECF5B5E splits into 010111 1011 00111 10101 101101 011110, that is 23, 11, 7, 21, 45 and
    // 30. Written as a number, it checks the layout without relying on packTime.
    QTest::newRow("bit layout") << quint32(0x5ECF5B5E)
                                << QDateTime(QDate(2023, 11, 7), QTime(21, 45, 30));
    QTest::newRow("hour 31") << quint32(0x5A5DF7FB) << invalid; // 2022-09-14 31:31:59
    QTest::newRow("first year") << packTime(2000, 1, 1, 0, 0, 0)
                                << QDateTime(QDate(2000, 1, 1), QTime(0, 0));
    // Six bits of year end at 63, so 2063 is the last year a word can name.
    QTest::newRow("last year") << packTime(2063, 12, 31, 23, 59, 59)
                               << QDateTime(QDate(2063, 12, 31), QTime(23, 59, 59));
    QTest::newRow("leap day") << packTime(2020, 2, 29, 1, 0, 0)
                              << QDateTime(QDate(2020, 2, 29), QTime(1, 0));
    QTest::newRow("leap day of a century")
        << packTime(2000, 2, 29, 23, 59, 59) << QDateTime(QDate(2000, 2, 29), QTime(23, 59, 59));
    QTest::newRow("summer time") << packTime(2011, 7, 1, 12, 0, 0)
                                 << QDateTime(QDate(2011, 7, 1), QTime(12, 0));
    QTest::newRow("word 0") << quint32(0) << invalid;
    // These values fit into their bit fields, 13 into four bits and 60 into six, so unpacking
    // alone does not reject them; the date and time have to be checked afterwards.
    QTest::newRow("month 0") << packTime(2020, 0, 1, 0, 0, 0) << invalid;
    QTest::newRow("month 13") << packTime(2020, 13, 1, 0, 0, 0) << invalid;
    QTest::newRow("day 0") << packTime(2020, 1, 0, 0, 0, 0) << invalid;
    QTest::newRow("29 February 2021") << packTime(2021, 2, 29, 0, 0, 0) << invalid;
    QTest::newRow("31 April") << packTime(2021, 4, 31, 0, 0, 0) << invalid;
    QTest::newRow("hour 24") << packTime(2020, 1, 1, 24, 0, 0) << invalid;
    QTest::newRow("minute 60") << packTime(2020, 1, 1, 0, 60, 0) << invalid;
    QTest::newRow("second 60") << packTime(2020, 1, 1, 0, 0, 60) << invalid;
}

void TestParameterReader::archiveTime()
{
    QFETCH(quint32, word);
    QFETCH(QDateTime, expected);
    // The leading :: is needed, because inside the class the plain name means this test method.
    const QDateTime time = ::archiveTime(word);
    QCOMPARE(time.isValid(), expected.isValid());
    ArchiveClock clock; // the cached path gives the same, twice
    qint64 seconds = 0;
    int offset = 0;
    QCOMPARE(clock.toSeconds(word, &seconds, &offset), expected.isValid());
    // An invalid word has no seconds or offset to compare, so its rows end once both ways of
    // conversion have refused it.
    if (!expected.isValid())
        return;
    QCOMPARE(seconds, expected.toSecsSinceEpoch());
    QCOMPARE(offset, expected.offsetFromUtc());
    QCOMPARE(time.date(), expected.date());
    QCOMPARE(time.time(), expected.time());
    QCOMPARE(time.toSecsSinceEpoch(), expected.toSecsSinceEpoch());
    QCOMPARE(clock.toDateTime(word).toSecsSinceEpoch(), expected.toSecsSinceEpoch());
    QCOMPARE(clock.toDateTime(word).toSecsSinceEpoch(), expected.toSecsSinceEpoch());
}

// A device clock that is not put forward writes times that the zone skips;
// they count with the offset before the skip, and the hours around it stay
// right.
void TestParameterReader::daylightSavingGapKeepsFrames_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<quint32>("word");
    QTest::addColumn<qint64>("utc");

    // Clocks in Berlin went from 02:00 to 03:00 that night. 02:30 is counted with the earlier
    // offset of one hour, giving 01:30 UTC, which is later than the 01:00 UTC of the row for
    // 03:00.
    QTest::newRow("Berlin, in the gap")
        << QByteArray("Europe/Berlin") << packTime(2021, 3, 28, 2, 30, 0)
        << QDateTime(QDate(2021, 3, 28), QTime(1, 30), Qt::UTC).toSecsSinceEpoch();
    QTest::newRow("Berlin, before the gap")
        << QByteArray("Europe/Berlin") << packTime(2021, 3, 28, 1, 59, 59)
        << QDateTime(QDate(2021, 3, 28), QTime(0, 59, 59), Qt::UTC).toSecsSinceEpoch();
    QTest::newRow("Berlin, after the gap")
        << QByteArray("Europe/Berlin") << packTime(2021, 3, 28, 3, 0, 0)
        << QDateTime(QDate(2021, 3, 28), QTime(1, 0), Qt::UTC).toSecsSinceEpoch();
    // The first skipped second: 02:00 less the three hours that held before the change is 23:00
    // UTC on the day before.
    QTest::newRow("Moscow 2010, in the gap")
        << QByteArray("Europe/Moscow") << packTime(2010, 3, 28, 2, 0, 0)
        << QDateTime(QDate(2010, 3, 27), QTime(23, 0), Qt::UTC).toSecsSinceEpoch();
    QTest::newRow("Moscow 2020, no gap")
        << QByteArray("Europe/Moscow") << packTime(2020, 3, 29, 2, 30, 0)
        << QDateTime(QDate(2020, 3, 28), QTime(23, 30), Qt::UTC).toSecsSinceEpoch();
}

void TestParameterReader::daylightSavingGapKeepsFrames()
{
    QFETCH(QByteArray, zone);
    QFETCH(quint32, word);
    QFETCH(qint64, utc);
    // Has to stand before the first conversion, since archiveTime is given just the word and takes
    // the zone from the process.
    ZoneGuard guard(zone.constData());
    const QDateTime time = ::archiveTime(word);
    QVERIFY(time.isValid());
    QCOMPARE(time.toSecsSinceEpoch(), utc);

    // The same word once more through a whole frame: the frame must give its sample, with the time
    // as date, as seconds and as the untouched word.
    QVERIFY(writeFile(path("0001"), frame(cadrFC03, word, 0x0102)));
    ParameterReader reader(m_dir.path());
    ParameterSample sample;
    QCOMPARE(reader.nextSample(sample), 1);
    QCOMPARE(sample.time.toSecsSinceEpoch(), utc);
    QCOMPARE(sample.seconds, utc);
    QCOMPARE(sample.timeWord, word);
}

// One clock over a run of frames that crosses both changes of a year: the
// offset it remembers for an hour must not leak into the next.
void TestParameterReader::clockAcrossZoneChanges()
{
    ZoneGuard guard("Europe/Berlin");
    // The UTC times step back once, from 01:59:59 for the last skipped second to 01:00 for 03:00,
    // because the offset grows from one hour to two. In October the hour from 02:00 to 03:00,
    // which happens twice, is not in the list.
    const struct
    {
        quint32 word;
        QDateTime utc;
    } run[] = {
        {packTime(2021, 3, 28, 1, 59, 59),
         QDateTime(QDate(2021, 3, 28), QTime(0, 59, 59), Qt::UTC)},
        {packTime(2021, 3, 28, 2, 0, 0), QDateTime(QDate(2021, 3, 28), QTime(1, 0), Qt::UTC)},
        {packTime(2021, 3, 28, 2, 59, 59),
         QDateTime(QDate(2021, 3, 28), QTime(1, 59, 59), Qt::UTC)},
        {packTime(2021, 3, 28, 3, 0, 0), QDateTime(QDate(2021, 3, 28), QTime(1, 0), Qt::UTC)},
        {packTime(2021, 3, 28, 3, 0, 1), QDateTime(QDate(2021, 3, 28), QTime(1, 0, 1), Qt::UTC)},
        {packTime(2021, 10, 31, 1, 59, 59),
         QDateTime(QDate(2021, 10, 30), QTime(23, 59, 59), Qt::UTC)},
        {packTime(2021, 10, 31, 3, 0, 0), QDateTime(QDate(2021, 10, 31), QTime(2, 0), Qt::UTC)},
        {packTime(2021, 10, 31, 3, 30, 0), QDateTime(QDate(2021, 10, 31), QTime(2, 30), Qt::UTC)},
    };
    // One object for the whole run; a new clock for each word would have no remembered offset to
    // test.
    ArchiveClock clock;
    for (const auto &frame : run) {
        const QDateTime time = clock.toDateTime(frame.word);
        QCOMPARE(time.toSecsSinceEpoch(), frame.utc.toSecsSinceEpoch());
        QCOMPARE(time.toSecsSinceEpoch(), ::archiveTime(frame.word).toSecsSinceEpoch());
    }
}

void TestParameterReader::frameYieldsSamplesInTableOrder()
{
    // Marker, id, time and data, each number stored low byte first. Of the data bytes 05 0c 34 12,
    // the first is parameter 39, the second parameter 1, and the last two are parameter 2, 0x1234
    // = 4660.
    QVERIFY(writeFile(path("0001"), QByteArray::fromHex("eaea08"
                                                        "07fc0301"
                                                        "00c07851" // 2020-05-28 12:00:00
                                                        "050c3412") +
                                        frame(cadrFC03, noon, 0x0201)));
    ParameterReader reader(m_dir.path());
    ParameterSample sample;
    // One frame serves three calls, ordered by parameter index and not by position in the data;
    // the fourth call moves on to the next frame. The value is the raw number times the
    // parameter's factor, so 4660 becomes 46.6.
    const struct
    {
        qint32 index;
        qint32 raw;
        double value;
    } expected[] = {{1, 12, 12}, {2, 4660, 46.6}, {39, 5, 5}, {0, 0x0201, 0x0201}};
    for (const auto &e : expected) {
        QCOMPARE(reader.nextSample(sample), 1);
        QCOMPARE(sample.index, e.index);
        QCOMPARE(sample.raw, e.raw);
        QCOMPARE(sample.value, e.value);
    }
    QCOMPARE(sample.time.date(), QDate(2020, 6, 15)); // the second frame's
    QCOMPARE(reader.nextSample(sample), -1);
}

void TestParameterReader::signedThreeByteValue()
{
    // Bit 23 is the sign of a three-byte value. 0x800000 must be extended to 0xFF800000, that is
    // -8388608, while 0x7FFFFF stays the largest positive value, 8388607.
    QVERIFY(writeFile(path("0001"), frame(cadrFE13, noon, 0x00800000) +
                                        frame(cadrFE13, noon, 0x00000001) +
                                        frame(cadrFE13, noon, 0x007FFFFF)));
    ParameterReader reader(m_dir.path());
    ParameterSample sample;
    QCOMPARE(reader.nextSample(sample), 1);
    QCOMPARE(sample.index, 22);
    QCOMPARE(sample.raw, qint32(0xFF800000));
    // QCOMPARE lets doubles differ by about one part in 10^12, so a result rounded to float on the
    // way would not pass.
    QCOMPARE(sample.value, -8388.608);
    QCOMPARE(reader.nextSample(sample), 1);
    QCOMPARE(sample.raw, 1);
    QCOMPARE(reader.nextSample(sample), 1);
    QCOMPARE(sample.raw, 8388607);
    QCOMPARE(sample.value, 8388.607); // all three decimals kept
}

// Frames among other bytes: which frames are found (by their data word).
void TestParameterReader::byteStream_data()
{
    // The files of a row are read in order as one folder. Each frame has a data word of its own,
    // so found shows which frames were read, and words such as 0xEE mark frames that must not
    // appear.
    QTest::addColumn<QList<QByteArray>>("files");
    QTest::addColumn<QVector<qint32>>("found");
    QTest::addColumn<int>("truncatedLogs");

    const QByteArray a = frame(cadrFC03, noon, 0xA1);
    const QByteArray b = frame(cadrFC03, noon, 0xB2);
    const QByteArray c = frame(cadrFC03, noon, 0xC3);
    using L = QList<QByteArray>;
    using V = QVector<qint32>;
    QTest::newRow("aligned") << L{a + b + c} << V{0xA1, 0xB2, 0xC3} << 0;
    QTest::newRow("5 stray bytes first") << L{"\x01\x02\x03\x04\x05" + a + b} << V{0xA1, 0xB2} << 0;
    QTest::newRow("1 stray byte between") << L{a + "\x55" + b + c} << V{0xA1, 0xB2, 0xC3} << 0;
    QTest::newRow("stray EA") << L{a + "\xea" + b} << V{0xA1, 0xB2} << 0;
    // The bytes run EA EA EA EA 08. A search that took the first two as the start of a marker and
    // began anew after the mismatch would miss the real marker.
    QTest::newRow("stray EA EA") << L{a + "\xea\xea" + b} << V{0xA1, 0xB2} << 0;
    QTest::newRow("stray EA EA EA") << L{QByteArray("\xea\xea\xea") + a + b} << V{0xA1, 0xB2} << 0;
    QTest::newRow("EA EA 07 is no marker") << L{QByteArray("\xea\xea\x07") + a} << V{0xA1} << 0;
    // A frame is 15 bytes long, so 14 and 16 stray bytes put the first marker just before and just
    // after a frame's length.
    QTest::newRow("14 stray bytes") << L{QByteArray(14, '\x33') + a + b} << V{0xA1, 0xB2} << 0;
    QTest::newRow("16 stray bytes") << L{QByteArray(16, '\x33') + a + b} << V{0xA1, 0xB2} << 0;
    QTest::newRow("invalid time skipped")
        << L{a + frame(cadrFC03, 0, 0xEE) + frame(cadrFC03, packTime(2020, 2, 30, 0, 0, 0), 0xEF) +
             b}
        << V{0xA1, 0xB2} << 0;
    QTest::newRow("unknown cadr skipped")
        << L{a + frame(0x0103FC05, noon, 0xEE) + b} << V{0xA1, 0xB2} << 0;
    // Nine bytes hold the marker, the id and half of the time. The rest is not awaited from the
    // next file: the loss is logged and reading goes on there.
    QTest::newRow("truncated tail, next file read") << L{a + b.left(9), c} << V{0xA1, 0xC3} << 1;
    QTest::newRow("truncated after stray bytes")
        << L{a + "\x10\x11" + b.left(14), c} << V{0xA1, 0xC3} << 1;
    QTest::newRow("junk tail is no frame") << L{a + "\x10\x11\x12", c} << V{0xA1, 0xC3} << 0;
    // Joined together, the end of the first file and the start of the second would form the
    // complete frame b. It must not be found, and the lone EA EA at the end of the first file
    // counts as a truncated frame.
    QTest::newRow("stray bytes do not run into the next file")
        << L{a + "\x10\x11\x12\xea\xea", "\x08" + b.mid(3) + c} << V{0xA1, 0xC3} << 1;
    QTest::newRow("file of stray bytes only") << L{QByteArray(40, '\x44'), a} << V{0xA1} << 0;
}

void TestParameterReader::byteStream()
{
    QFETCH(QList<QByteArray>, files);
    QFETCH(QVector<qint32>, found);
    QFETCH(int, truncatedLogs);
    for (int i = 0; i < files.size(); ++i)
        QVERIFY(writeFile(path(QStringLiteral("000%1").arg(i)), files[i]));
    ParameterReader reader(m_dir.path());
    QSignalSpy logs(&reader, &FolderReader::log);
    QVector<qint32> data;
    // samples returns a vector of its own, so the loop does not depend on the temporary list from
    // readAll.
    for (const auto &s : samples(readAll(reader)))
        data.append(s.second);
    QCOMPARE(data, found);
    // Progress lines arrive in the same signal, so the lines are picked by the reader's wording,
    // which has to stay the same here and there.
    int truncated = 0;
    for (const QList<QVariant> &args : logs)
        truncated += args[0].toString().contains(QStringLiteral("кончается неполным кадром"));
    QCOMPARE(truncated, truncatedLogs);
}

// Of these names just 0001, 000A and 000a are four hexadecimal digits; the folder 0004 has such a
// name but is no file. The order is by character code, capitals first, and the file system must
// tell 000A from 000a.
void TestParameterReader::folderOrderAndNonArchiveFiles()
{
    const char *names[] = {"000a", "readme.txt", "0001", "000A", "x0002", ".0003", "000G"};
    for (const char *name : names)
        QVERIFY(writeFile(path(QLatin1String(name)), frame(cadrFC03, noon, 1)));
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("0004")));
    // Slashes at the end of the folder's path must not upset the file names.
    ParameterReader reader(m_dir.path() + QStringLiteral("//"));
    QSignalSpy logs(&reader, &FolderReader::log);
    QCOMPARE(samples(readAll(reader)).size(), 3);
    QStringList order;
    for (const QList<QVariant> &args : logs)
        order.append(args[0].toString());
    QCOMPARE(order, (QStringList{QStringLiteral("Обработка файла: 0001"),
                                 QStringLiteral("Обработка файла: 000A"),
                                 QStringLiteral("Обработка файла: 000a")}));
}

// Progress goes by files and not by bytes: four files give steps of 25, and the two empty ones
// count like the others. 100 is signalled twice, so a receiver must bear the repeat.
void TestParameterReader::emptyFileCountsInPercent()
{
    QVERIFY(writeFile(path("0001"), frame(cadrFC03, noon, 1)));
    QVERIFY(writeFile(path("0002"), QByteArray()));
    QVERIFY(writeFile(path("0003"), QByteArray()));
    QVERIFY(writeFile(path("0004"), frame(cadrFC03, noon, 2)));
    ParameterReader reader(m_dir.path());
    QSignalSpy percents(&reader, &FolderReader::percent);
    QCOMPARE(samples(readAll(reader)).size(), 2);
    QVector<int> values;
    for (const QList<QVariant> &args : percents)
        values.append(args[0].toInt());
    QCOMPARE(values, (QVector<int>{25, 50, 75, 100, 100}));
}

void TestParameterReader::unreadableFileDoesNotEndTheFolder()
{
    QVERIFY(writeFile(path("0001"), frame(cadrFC03, noon, 1)));
    QVERIFY(writeFile(path("0002"), frame(cadrFC03, noon, 2)));
    QVERIFY(writeFile(path("0003"), frame(cadrFC03, noon, 3)));
    ParameterReader reader(m_dir.path());
    QVERIFY(QFile::remove(path("0002"))); // gone after the folder was listed
    QSignalSpy logs(&reader, &FolderReader::log);
    QCOMPARE(samples(readAll(reader)), (QVector<QPair<qint32, qint32>>{{0, 1}, {0, 3}}));
    // Three progress lines and one warning are expected. The check also keeps the index 2 below
    // within the list; the lines for 0001 and 0002 come before the warning.
    QVERIFY(logs.size() >= 4);
    QCOMPARE(logs[2][0].toString(),
             QStringLiteral("[!!]Не удаётся открыть файл\r\n %1").arg(path("0002")));
}

void TestParameterReader::endOfFolderStaysEnded()
{
    QVERIFY(writeFile(path("0001"), frame(cadrFC03, noon, 1)));
    ParameterReader reader(m_dir.path());
    ParameterSample sample;
    QCOMPARE(reader.nextSample(sample), 1);
    QCOMPARE(reader.nextSample(sample), -1);
    QCOMPARE(reader.nextSample(sample), -1);
    // readFrame can be called directly as well and has to report the same end.
    QCOMPARE(reader.readFrame(sample), -1);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included
// because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestParameterReader)
#include "tst_parameterreader.moc"
