/*
 * Feeds device model XML to the reader as bytes in memory and checks what reaches the unit:
 * verdict, error text and position, parameters, protocols and cells. Tests of a single file go
 * through load(), which runs a new reader and leaves its results in a Loaded; the tests about
 * ownership or about using one reader twice set it up themselves. Expected models are given as the
 * text dumpUnit() makes of a unit. The writers are checked through writeDocument(), against a
 * fixed text or by reading their output back.
 */
#include "devicemodeldump.h"
#include "engine/devicemodelreader.h"
#include "engine/hwunit.h"
#include "engine/modbuswatcher.h"
#include "engine/protocol.h"
#include "tests/support/testfiles.h"

#include <QtTest>

// Whole device model files: refusal, syntax errors, the document rules, the
// golden output of the writers and the resource models.
class TestDeviceModelReader : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls a slot ending in _data first, then runs the slot of the same name once for
    // every row it added.
    void refused_data();
    void refused();
    void syntaxErrors_data();
    void syntaxErrors();
    void keepsWhatWasReadBeforeAnError();
    void documentRules_data();
    void documentRules();
    void protocolsOfTheReader();
    void createsUnitWhenNoneGiven();
    void noInput();
    void settingRangeStartsAnewForEveryFile();
    void defaultUpdatingTimeStartsAnewForEveryFile();
    void goldenOutput();
    void unnamedUnit();
    void resourceModels_data();
    void resourceModels();
};

namespace {

// Everything one read leaves behind. The owner stands before the unit, which takes its address,
// and so is destroyed after it. Protocols made by the reader are children of the owner and live
// until then.
struct Loaded
{
    QObject owner;
    HWUnit unit{&owner};
    bool ok = false;
    QString error;
    qint64 line = 0;
    qint64 column = 0;
};

// Buffer and reader end with this function, so error text and position are copied out first. A
// refusal is not checked here: some callers want one.
void load(Loaded &l, const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    DeviceModelReader reader(&l.owner);
    l.ok = reader.read(&buffer, &l.unit);
    l.error = reader.errorString();
    l.line = reader.lineNumber();
    l.column = reader.columnNumber();
}

// A device with the given content, as a file would hold it.
QByteArray device(const QString &content)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<device version=\"1.0\">") +
            content + QStringLiteral("</device>\n"))
        .toUtf8();
}

const char *const notADeviceFile = "The file is not an device file version 1.0 file.";

} // namespace

void TestDeviceModelReader::refused_data()
{
    // The rows have either a root that is not exactly device with version 1.0, or no root element
    // at all. Both get the same message, so an empty file is not reported as a syntax error.
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("version 2.0") << QByteArray(
        "<device version=\"2.0\"><device_name>x</device_name></device>");
    QTest::newRow("no version") << QByteArray("<device/>");
    QTest::newRow("version with a blank") << QByteArray("<device version=\"1.0 \"/>");
    QTest::newRow("other root") << QByteArray("<devices version=\"1.0\"/>");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("only a comment") << QByteArray("<?xml version=\"1.0\"?><!-- nothing -->");
    QTest::newRow("version in another case") << QByteArray("<Device version=\"1.0\"/>");
}

void TestDeviceModelReader::refused()
{
    QFETCH(QByteArray, file);
    Loaded l;
    load(l, file);
    QVERIFY(!l.ok);
    QCOMPARE(l.error, QString::fromLatin1(notADeviceFile));
    // The unit stays as constructed. The version 2.0 row carries a device_name, so a reader that
    // stored the name before looking at the version would fail here.
    QCOMPARE(l.unit.descriptors.size(), 0);
    QCOMPARE(l.unit.name(), QStringLiteral("Unknow device name!!!"));
}

void TestDeviceModelReader::syntaxErrors_data()
{
    // Lines count from one; the column is the number of characters of that line used up when the
    // error is found. In the first row the opening and the closing tag take 11 characters each,
    // which gives column 22.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::newRow("mismatched tag")
        << QByteArray("<device version=\"1.0\">\n<parameters>\n<parameter></parametr>\n")
        << "Opening and ending tag mismatch." << 3 << 22;
    QTest::newRow("truncated") << QByteArray("<device version=\"1.0\">\n<parameters>\n<param")
                               << "Premature end of document." << 3 << 6;
    QTest::newRow("element inside a name")
        << QByteArray("<device version=\"1.0\">\n  <device_name>a<b/></device_name></device>")
        << "Expected character data." << 2 << 20;
    // The hex escape ends before the less-than sign, which is no hex digit, so the file starts
    // with one control byte. That is a syntax error, not the refusal an unsuitable root gets.
    QTest::newRow("bad character before the root")
        << QByteArray("\x01<device version=\"1.0\"/>") << "Start tag expected." << 1 << 1;
    QTest::newRow("undeclared entity")
        << QByteArray("<device version=\"1.0\"><device_name>&nbsp;</device_name></device>")
        << "Entity 'nbsp' not declared." << 1 << 41;
}

void TestDeviceModelReader::syntaxErrors()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, error);
    QFETCH(int, line);
    QFETCH(int, column);
    Loaded l;
    load(l, file);
    QVERIFY(!l.ok);
    QCOMPARE(l.error, error);
    QCOMPARE(l.line, qint64(line));
    QCOMPARE(l.column, qint64(column));
}

void TestDeviceModelReader::keepsWhatWasReadBeforeAnError()
{
    Loaded l;
    // The third parameter opens a unit element that is never closed, so the error falls inside it.
    // It counts all the same: there are three descriptors, and a caller who gets false must expect
    // a partly filled unit.
    load(l, "<device version=\"1.0\"><device_name>D</device_name><parameters>"
            "<parameter><param_id>1</param_id></parameter>"
            "<parameter><param_id>2</param_id></parameter>"
            "<parameter><param_id>3</param_id><unit>x</parameter>");
    QVERIFY(!l.ok);
    QCOMPARE(l.unit.name(), QStringLiteral("D"));
    QCOMPARE(l.unit.descriptors.size(), 3);
    QCOMPARE(l.unit.descriptors[1].paramId, 2);
}

void TestDeviceModelReader::documentRules_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("expected");
    const QString unnamed = QStringLiteral("name: Unknow device name!!!\n");
    QTest::newRow("empty device") << "" << unnamed;
    QTest::newRow("last name wins")
        << "<device_name>A</device_name><parameters/><device_name>B</device_name>"
        << "name: B\n";
    QTest::newRow("name kept as it is") << "<device_name> A  B </device_name>"
                                        << "name:  A  B \n";
    // An unknown child is tried at three levels: in the device, in parameters and in protocols.
    // Name X, parameter 9 and the listed protocol leave no trace. What parameter 1 does not state
    // shows as its defaults: fmt=2, digits=4, scale=0, access=R.
    QTest::newRow("unknown children skipped with their content")
        << "<info><device_name>X</device_name><parameters><parameter/></parameters></info>"
           "<parameters><group><parameter><param_id>9</param_id></parameter></group>"
           "<parameter><param_id>1</param_id></parameter></parameters>"
           "<protocols><list><protocol type=\"1\"/></list></protocols>"
        << unnamed + "param: id=1 fmt=2 digits=4 scale=0 access=R\n";
    QTest::newRow("several parameter lists")
        << "<parameters><parameter><param_id>1</param_id></parameter></parameters>"
           "<parameters><parameter><param_id>2</param_id></parameter></parameters>"
        << unnamed + "param: id=1 fmt=2 digits=4 scale=0 access=R\n"
                     "param: id=2 fmt=2 digits=4 scale=0 access=R\n";
    // Only 1, 3 and 4 choose a protocol of their own. Type 2, a missing type, the unknown 7 and a
    // 1 behind a blank all give plain, so seven elements make seven lines. An address left out
    // shows as -1.
    QTest::newRow("protocol types")
        << "<protocols><protocol type=\"1\"/><protocol type=\"2\"/><protocol type=\"3\"/>"
           "<protocol type=\"4\"/><protocol/><protocol type=\"7\"/><protocol type=\" 1\"/>"
           "</protocols>"
        << unnamed + "protocol modbus '' addr=-1 cyclic\nprotocol plain '' addr=-1 cyclic\n"
                     "protocol test '' addr=-1 cyclic\nprotocol adc '' addr=-1 cyclic\n"
                     "protocol plain '' addr=-1 cyclic\nprotocol plain '' addr=-1 cyclic\n"
                     "protocol plain '' addr=-1 cyclic\n";
    QTest::newRow("protocol name and address")
        << "<protocols><protocol type=\"4\"><protocol_name>ADC </protocol_name>"
           "<hardware_device_adress>0x0A</hardware_device_adress></protocol></protocols>"
        << unnamed + "protocol adc 'ADC ' addr=10 cyclic\n";
    // The type attribute has no say: 10 marked as dec is still read as 0x10, which is 16. Text
    // that is no number gives 0, unlike the -1 of an address left out.
    QTest::newRow("address always base 16")
        << "<protocols><protocol type=\"1\">"
           "<hardware_device_adress type=\"dec\">10</hardware_device_adress></protocol>"
           "<protocol type=\"1\"><hardware_device_adress>01</hardware_device_adress></protocol>"
           "<protocol type=\"1\"><hardware_device_adress>zz</hardware_device_adress></protocol>"
           "</protocols>"
        << unnamed + "protocol modbus '' addr=16 cyclic\nprotocol modbus '' addr=1 cyclic\n"
                     "protocol modbus '' addr=0 cyclic\n";
    // Within a protocol an unknown element is entered, not skipped as at the levels above: the
    // cell in sub, itself in group, is found. A cell that gives only its param_id gets address
    // 40000 and 60000 ms.
    QTest::newRow("cells looked for inside unknown elements")
        << "<protocols><protocol type=\"1\"><cell><param_id>1</param_id></cell>"
           "<group><note>n</note><sub><cell><param_id>2</param_id></cell></sub></group>"
           "<protocol_name>M</protocol_name></protocol></protocols>"
        << unnamed + "protocol modbus 'M' addr=-1 cyclic\n"
                     "  cell: addr=40000 id=1 poff=0 tuo=0 bit=0 ms=60000 data=0000\n"
                     "  cell: addr=40000 id=2 poff=0 tuo=0 bit=0 ms=60000 data=0000\n";
    QTest::newRow("name inside an unknown element of a protocol")
        << "<protocols><protocol type=\"3\"><wrap><protocol_name>W</protocol_name></wrap>"
           "</protocol></protocols>"
        << unnamed + "protocol test 'W' addr=-1 cyclic\n";
    QTest::newRow("frame table and cells of other protocols have no effect")
        << "<protocols><protocol type=\"2\"><protocol_name>F</protocol_name><cadres><cadr>"
           "<data_byte offset=\"0\"/></cadr></cadres><cell><param_id>1</param_id></cell>"
           "</protocol></protocols>"
        << unnamed + "protocol plain 'F' addr=-1 cyclic\n";
}

void TestDeviceModelReader::documentRules()
{
    QFETCH(QString, content);
    QFETCH(QString, expected);
    Loaded l;
    load(l, device(content));
    QVERIFY2(l.ok, qPrintable(l.error));
    QCOMPARE(dumpUnit(l.unit), expected);
}

void TestDeviceModelReader::protocolsOfTheReader()
{
    // The reader has a parent here and the unit has none, so the test shows which of them the
    // protocols follow. They outlive both the reader and the unit and are deleted with the owner.
    QObject owner;
    HWUnit unit;
    QBuffer buffer;
    buffer.setData(device("<protocols><protocol type=\"1\"/><protocol type=\"3\"/></protocols>"));
    buffer.open(QIODevice::ReadOnly);
    DeviceModelReader reader(&owner);
    QVERIFY(reader.read(&buffer, &unit));
    QCOMPARE(unit.protocols.size(), 2);
    for (Protocol *p : unit.protocols)
        QCOMPARE(p->parent(), &owner);
}

void TestDeviceModelReader::createsUnitWhenNoneGiven()
{
    QObject owner;
    QBuffer buffer;
    buffer.setData(device("<parameters><parameter/></parameters>"));
    buffer.open(QIODevice::ReadOnly);
    DeviceModelReader reader(&owner);
    QVERIFY(reader.read(&buffer));
    // The caller owns a unit the reader made itself and has to fetch it before the next read,
    // after which unit() no longer gives it. It is declared after the owner it points to, so it
    // goes first.
    std::unique_ptr<HWUnit> unit(reader.unit());
    QVERIFY(unit);
    QCOMPARE(unit->parent, &owner);
    QCOMPARE(unit->descriptors.size(), 1);
    QCOMPARE(unit->name(), QStringLiteral("Unknow device name!!!"));

    // A refused file makes no unit; the one handed over before stays the caller's.
    QBuffer refused;
    refused.setData("<device version=\"2.0\"/>");
    refused.open(QIODevice::ReadOnly);
    QVERIFY(!reader.read(&refused));
    QVERIFY(!reader.unit());
}

void TestDeviceModelReader::noInput()
{
    DeviceModelReader reader;
    HWUnit unit;
    // A null input makes read() return false; it is not dereferenced.
    QVERIFY(!reader.read(nullptr, &unit));
}

void TestDeviceModelReader::settingRangeStartsAnewForEveryFile()
{
    // One reader takes both files, since the range could be carried over inside it. The first file
    // moves the range to 200 to 299; if that lasted, parameter 150 of the second would lie outside
    // and not be writable.
    QObject owner;
    DeviceModelReader reader(&owner);
    const QByteArray moves = device("<parameters><parameter>"
                                    "<is_setting_low_range>200</is_setting_low_range>"
                                    "<is_setting_hight_range>299</is_setting_hight_range>"
                                    "</parameter></parameters>");
    const QByteArray uses = device("<parameters><parameter><param_id>150</param_id>"
                                   "</parameter></parameters>");
    for (const QByteArray &file : {moves, uses}) {
        QBuffer buffer;
        buffer.setData(file);
        buffer.open(QIODevice::ReadOnly);
        HWUnit unit;
        QVERIFY(reader.read(&buffer, &unit));
        if (file == uses)
            QVERIFY(unit.descriptors[0].isWritable());
    }
}

// A default updating time of one file used to reach the files read after it,
// so that saving one of those wrote the other file's period into its cells.
void TestDeviceModelReader::defaultUpdatingTimeStartsAnewForEveryFile()
{
    Loaded first;
    // The time given in the first cell also serves the empty cell after it, which is the one
    // looked at. The second file gets a reader of its own, so a default shared between readers
    // would show.
    load(first, device("<protocols><protocol type=\"1\"><cell>"
                       "<default_updating_time_ms>500</default_updating_time_ms></cell><cell/>"
                       "</protocol></protocols>"));
    QVERIFY(first.ok);
    QCOMPARE(static_cast<ModbusWatcher *>(first.unit.protocols[0])->allCells()[1].updatingTimeMs,
             500);
    Loaded second;
    load(second, device("<protocols><protocol type=\"1\"><cell/></protocol></protocols>"));
    QVERIFY(second.ok);
    QCOMPARE(static_cast<ModbusWatcher *>(second.unit.protocols[0])->allCells()[0].updatingTimeMs,
             60000);
    // The text searched for is also the end of default_updating_time_ms, so neither element may be
    // written for a cell that has the usual 60000 ms.
    QVERIFY(!writeDocument(second.unit).contains("updating_time_ms"));
}

void TestDeviceModelReader::goldenOutput()
{
    // The variable has to name the source tree; unset, the path would begin with /tests at the
    // root of the file system.
    const QString dir = qEnvironmentVariable("TERVANE_SOURCE_DIR") + "/tests/engine/data/";
    Loaded l;
    load(l, readFile(dir + "fixture_model.xml"));
    QVERIFY2(l.ok, qPrintable(l.error));
    const QByteArray written = writeDocument(l.unit);
    QCOMPARE(QString::fromUtf8(written),
             QString::fromUtf8(readFile(dir + "fixture_model_written.xml")));
}

void TestDeviceModelReader::unnamedUnit()
{
    HWUnit unit;
    // A unit that was never given a name writes the default one like any other, and each empty
    // list becomes a single self-closing element.
    QCOMPARE(QString::fromUtf8(writeDocument(unit)),
             QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<device version=\"1.0\">\n"
                            "    <device_name>Unknow device name!!!</device_name>\n"
                            "    <parameters/>\n"
                            "    <protocols/>\n"
                            "</device>\n"));
    unit.setName(QString(""));
    QVERIFY(writeDocument(unit).contains("<device_name></device_name>"));
}

void TestDeviceModelReader::resourceModels_data()
{
    // The numbers belong to the resource files and change with them. In norvel 20 cells serve 19
    // parameters: as every cell must name a known parameter, at least two cells there share one.
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("parameters");
    QTest::addColumn<int>("protocols");
    QTest::addColumn<int>("cells");
    QTest::newRow("ADCDevice") << "ADCDevice.xml" << 5 << 2 << 0;
    QTest::newRow("ferrin_geophysic") << "ferrin_geophysic.xml" << 10 << 1 << 12;
    QTest::newRow("norvel") << "norvel.xml" << 19 << 1 << 20;
    QTest::newRow("sorvat1") << "sorvat1.xml" << 7 << 1 << 7;
    QTest::newRow("sorvat2") << "sorvat2.xml" << 8 << 1 << 9;
    QTest::newRow("su_kesta_scada") << "su_kesta_scada.xml" << 14 << 1 << 16;
    QTest::newRow("tamsel") << "tamsel.xml" << 14 << 1 << 15;
    QTest::newRow("valtor_dlv1") << "valtor_dlv1.xml" << 11 << 1 << 11;
    QTest::newRow("valtor_dlv2") << "valtor_dlv2.xml" << 26 << 1 << 28;
    QTest::newRow("valtor_dlv2_norvel") << "valtor_dlv2_norvel.xml" << 10 << 3 << 11;
}

// Every resource model loads, its cells name its parameters, and reading
// what the writers make of it gives the same model and the same text again.
void TestDeviceModelReader::resourceModels()
{
    QFETCH(QString, file);
    QFETCH(int, parameters);
    QFETCH(int, protocols);
    QFETCH(int, cells);
    Loaded first;
    load(first, readFile(":/xml/device_models/" + file));
    QVERIFY2(first.ok,
             qPrintable(QString("%1:%2 %3").arg(first.line).arg(first.column).arg(first.error)));
    QCOMPARE(first.unit.descriptors.size(), parameters);
    QCOMPARE(first.unit.protocols.size(), protocols);

    // Filled before the cells are looked at, which may name only parameters in this set. A
    // repeated id fails, since a cell naming it could then mean either parameter.
    QSet<int> ids;
    for (const ParamDescriptor &d : first.unit.descriptors) {
        QVERIFY2(!ids.contains(d.paramId), qPrintable(QString::number(d.paramId)));
        ids << d.paramId;
        QVERIFY(!d.name.isEmpty());
        for (const ParamDescriptor::Pair &p : d.pairList)
            QCOMPARE(p.first.size(), int(d.byteLength()));
    }
    int cellCount = 0;
    for (Protocol *p : first.unit.protocols) {
        // The cast gives null for a protocol of another class, which adds nothing to the cell
        // count.
        auto *m = qobject_cast<ModbusWatcher *>(p);
        if (!m)
            continue;
        for (const ModbusTransferUnit &c : m->allCells()) {
            QVERIFY2(ids.contains(c.paramId), qPrintable(dumpCell(c)));
            ++cellCount;
        }
    }
    QCOMPARE(cellCount, cells);

    // The text is not compared with the resource file, whose layout may differ, but read back.
    // Equal dumps show that nothing the dump prints was lost; equal texts show that a second save
    // changes nothing.
    const QByteArray written = writeDocument(first.unit);
    Loaded second;
    load(second, written);
    QVERIFY(second.ok);
    QCOMPARE(dumpUnit(second.unit), dumpUnit(first.unit));
    QCOMPARE(writeDocument(second.unit), written);
}

QTEST_GUILESS_MAIN(TestDeviceModelReader)
#include "tst_devicemodelreader.moc"
