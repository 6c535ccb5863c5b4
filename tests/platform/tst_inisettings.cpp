#include "platform/inisettings.h"
#include "tests/support/fulldisk.h"
#include "tests/support/testfiles.h"

#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

// The settings text against QSettings' own writer of the same values, read
// back by QSettings, and saved on a really full disk; stores as a person or
// another program may leave them, read as QSettings reads them and saved
// with all they hold besides the window's keys; stores that are no plain
// file of a sane size, refused.
class TestIniSettings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sameFilesAsQSettings();
    void readsAsQSettings_data();
    void readsAsQSettings();
    void saveKeepsTheRest_data();
    void saveKeepsTheRest();
    void randomStores();
    void refusedStore_data();
    void refusedStore();
    void sameTextAsQSettings_data();
    void sameTextAsQSettings();
    void refused_data();
    void refused();
    void fullDiskKeepsEarlierStore();

private:
    QTemporaryDir m_dir;
};

namespace {

QByteArray writtenByQSettings(const QString &path, const QVariantMap &values)
{
    {
        QSettings settings(path, QSettings::IniFormat);
        for (auto it = values.begin(); it != values.end(); ++it)
            settings.setValue(it.key(), it.value());
    }
    return readFile(path);
}

const QStringList ownKeys{"BaudRate", "Port", "PortName", "WindowMaximized"};

// Stores as hands and other programs leave them, each with something the
// window's own writer cannot write.
void addHostileStores()
{
    QTest::addColumn<QByteArray>("text");
    const struct
    {
        const char *name;
        QByteArray text;
    } rows[] = {
        {"written by the window", "[General]\nBaudRate=4\nPort=1\nPortName=/dev/ttyUSB0\nWindowMaximized=false\n"},
        {"empty", ""},
        {"another section", "[General]\nBaudRate=4\n\n[Other]\nBaudRate=9\nKey=1\n"},
        {"a key in a group", "[General]\nGroup\\Key=1\nBaudRate=2\n"},
        {"a list", "[General]\nRecent=a, b, \"c,d\"\nBaudRate=3\n"},
        {"binary values", "[General]\nBlob=@ByteArray(\\0\\x1\\xff)\nWhere=@Point(1 2)\n"
                          "Any=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x6QPoint\\0\\0\\0\\0\\x1\\0\\0\\0\\x2)\nBaudRate=3\n"},
        {"a key not in ASCII", "[General]\n\xd0\x9f\xd0\xbe\xd1\x80\xd1\x82=1\n%U041f=2\nBaudRate=5\n"},
        {"junk lines", "[General]\njunk\n=no key\n# hash=1\n\x01\xff\n[unclosed\nBaudRate=6\n"},
        {"comments", "; top\n[General] ; after the header\nBaudRate=1 ; after a value\n;BaudRate=2\n"},
        {"a quote over lines", "[General]\nNote=\"line one\nBaudRate=9\nline\"\nBaudRate=2\n"},
        {"a backslash over a line", "[General]\nNote=abc\\\nBaudRate=9\nPort=1\n"},
        {"no header", "BaudRate=3\nPort=2\n"},
        {"no header, then sections", "Extra=1\nBaudRate=7\n[Other]\nA=1\n"},
        {"sections only", "[Other]\nBaudRate=3\n"},
        {"header later", "Extra=1\n[Other]\nA=1\n[General]\nBaudRate=3\n"},
        {"two General sections", "[General]\nBaudRate=1\n[Other]\nX=1\n[general]\nBaudRate=2\nPort=4\n"},
        {"a section named %General", "[%General]\nBaudRate=1\n[General]\nPort=3\n"},
        {"an escaped key", "[General]\n%42audRate=7\n"},
        {"blanks", "  [ General ]  \n  BaudRate  =  4  \n\tPort\t=\t\" 1 \"\n  PortName = a b \\t \n"},
        {"escapes in a value", "[General]\nPortName=\"/dev/tty\\x55SB0\"\\t \\101\\x\\q\\\n\n"},
        {"an own key as a list", "[General]\nBaudRate=1,2\nPortName=@@x, y\nPort=@x,@@y\n"},
        {"own keys in a form of their own", "[General]\nBaudRate=@ByteArray(5)\nPortName=@String(/dev/x)\nPort=@Invalid()\n"},
        {"an own key twice", "[General]\nBaudRate=1\nBaudRate=2\n"},
        {"line ends of Windows", "[General]\r\nBaudRate=4\r\nPort=1\r\n[Other]\r\nA=1\r\n"},
        {"a byte order mark", "\xef\xbb\xbf[General]\nBaudRate=4\n"},
        {"a byte order mark, no header", "\xef\xbb\xbf" "BaudRate=4\n"},
        {"no last line end", "[General]\nBaudRate=4"},
        {"a header at the end", "[Other]\nA=1\n[General]"},
        {"an unclosed General header", "[General\nBaudRate=1\n[Other\nPort=2\n"},
        {"a header with =", "[Gen=eral]\nBaudRate=1\n[General]=x\nPort=2\n"},
        {"a ; in a value", "[General]\nBaudRate=4;5\nPortName=\"a;b\";c\n"},
        {"escapes at the end", "[General]\nPortName=\\1234\\x4\nPort=\\x\nBaudRate=\\\n"},
        {"a backslash before a Windows line end", "[General]\r\nPortName=a\\\r\nBaudRate=1\r\nPort=2\r\n"},
        {"broken % escapes in keys", "[General]\nBaudRat%65=1\n%4=2\n%G1=3\n%U00=4\nPort%=5\n"},
        {"empty values", "[General]\nBaudRate=\nPort=\"\"\nPortName= , \n"},
        {"zero bytes", QByteArray("[General]\nNul=a\0b\nBaudRate=\0\n", 27)},
    };
    for (const auto &r : rows)
        QTest::newRow(r.name) << r.text;
    // What QSettings itself writes of every kind of value and key.
    QTemporaryDir dir;
    {
        QSettings qt(dir.filePath("qt.conf"), QSettings::IniFormat);
        qt.setValue("BaudRate", 3);
        qt.setValue("Group/Key", QStringList{"a", "b,c"});
        qt.setValue("Bytes", QByteArray("\0\xff", 2));
        qt.setValue("Rect", QRect(1, 2, 3, 4));
        qt.setValue("When", QDateTime(QDate(2026, 12, 18), QTime(11, 45)));
        qt.setValue(QString::fromUtf8("Ключ"), 1.5);
        qt.setValue("General/Odd", 1);
    }
    QTest::newRow("written by QSettings") << readFile(dir.filePath("qt.conf"));
}

QString described(const QVariant &value)
{
    return QString::fromLatin1(value.typeName()) + ':' +
           (value.canConvert<QStringList>() ? value.toStringList().join('|') : value.toString());
}

// QSettings keeps what it read of a file whose size and time (in
// milliseconds) stay the same: it reads a copy under a new name.
QString freshCopy(const QString &path)
{
    static int copies = 0;
    const QString copy = path + ".read" + QString::number(++copies);
    return QFile::copy(path, copy) ? copy : QString();
}

QStringList describedKeys(const QString &path, const QStringList &keys)
{
    const QSettings qt(freshCopy(path), QSettings::IniFormat);
    // Every section read first: QSettings finds "Group\Key" of [General] as
    // "Group/Key" only once it has read [General] for another key.
    qt.allKeys();
    QStringList out;
    for (const QString &key : keys)
        out << key + '=' + (qt.contains(key) ? described(qt.value(key)) : "-");
    return out;
}

// Every key of the store but those to skip, described.
QStringList describedStore(const QString &path, const QStringList &skip = {})
{
    // An entry without a key stays as it was, but QSettings will not say so.
    // Nor of a key that it looks up by another name ("/A" as "A").
    QStringList keys;
    for (const QString &key : QSettings(freshCopy(path), QSettings::IniFormat).allKeys())
        if (!key.isEmpty() && !key.startsWith('/') && !key.endsWith('/') && !key.contains("//") &&
            !skip.contains(key))
            keys << key;
    return describedKeys(path, keys);
}

} // namespace

void TestIniSettings::initTestCase()
{
    // Before QSettings first looks for its folder.
    QVERIFY(m_dir.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath("config")));
}

// The window's store and its fall-backs are the files QSettings reads.
void TestIniSettings::sameFilesAsQSettings()
{
    const QStringList files = iniSettingsFiles("Valtor", "Tervane");
    QCOMPARE(files.size(), 4);
    QCOMPARE(files.first(), m_dir.filePath("config/Valtor/Tervane.conf"));
    QVERIFY(QDir().mkpath(m_dir.filePath("config/Valtor")));
    QVERIFY(writeFile(files.at(1), "[General]\nShared=2\nOwn=1\n"));
    QVERIFY(writeFile(files.at(0), "[General]\nOwn=0\n"));
    const QSettings qt("Valtor", "Tervane");
    QCOMPARE(qt.fileName(), files.first());
    QCOMPARE(qt.value("Own").toInt(), 0);
    QCOMPARE(qt.value("Shared").toInt(), 2);
    QVERIFY(QFile::remove(files.at(0)) && QFile::remove(files.at(1)));
}

void TestIniSettings::readsAsQSettings_data()
{
    addHostileStores();
}

void TestIniSettings::readsAsQSettings()
{
    QFETCH(QByteArray, text);
    QTemporaryDir dir;
    const QString path = dir.filePath("Tervane.conf");
    QVERIFY(writeFile(path, text));
    QVariantMap values;
    QString error;
    QVERIFY2(readIniSettings(path, ownKeys, &values, &error), qPrintable(error));
    QStringList ours;
    for (const QString &key : ownKeys)
        ours << key + '=' + (values.contains(key) ? described(values.value(key)) : "-");
    QCOMPARE(ours, describedKeys(path, ownKeys));
}

// The window's keys are saved whatever else the store holds, and all else
// reads back as it was; a second save changes nothing more.
void TestIniSettings::saveKeepsTheRest_data()
{
    addHostileStores();
}

void TestIniSettings::saveKeepsTheRest()
{
    QFETCH(QByteArray, text);
    QTemporaryDir dir;
    const QString path = dir.filePath("Tervane.conf");
    QVERIFY(writeFile(path, text));
    QStringList expected = describedStore(path, ownKeys);
    const QVariantMap own{{"BaudRate", 5}, {"Port", -1}, {"PortName", "/dev/tty\xd0\xaf, 1"}, {"WindowMaximized", true}};
    QString error;
    QVERIFY2(saveIniSettings(path, own, &error), qPrintable(error));
    for (auto it = own.begin(); it != own.end(); ++it)
        expected << it.key() + '=' + described(it.value().toString());
    expected.sort();
    QStringList after = describedStore(path);
    after.sort();
    QCOMPARE(after, expected);
    const QByteArray saved = readFile(path);
    QVERIFY(saveIniSettings(path, own, &error));
    QCOMPARE(readFile(path), saved);
}

// Texts made of the pieces that matter to the INI grammar, read and saved
// as in the two tests above (a fixed seed: a failure repeats). A byte order
// mark is left out: QSettings reads some values after one as UTF-8, which
// the lines put before them in a save change back to Latin-1.
void TestIniSettings::randomStores()
{
    const char *pieces[] = {"BaudRate", "Port", "PortName", "[General]", "[general]", "[Other]",
                            "[", "]", "=", "\"", ";", "\\", "\n", "\r", " ", "\t", ",", "@",
                            "@ByteArray(", ")", "x", "1", "%", "U", "#", "\\x4", "\\0", "@@"};
    QRandomGenerator random(35);
    QTemporaryDir dir;
    const QVariantMap own{{"BaudRate", 5}, {"Port", -1}, {"PortName", "/dev/x, 1"}};
    for (int round = 0; round < 400; ++round) {
        const QString path = dir.filePath(QString::number(round));
        QByteArray text;
        for (int n = random.bounded(1, 30); n > 0; --n)
            text += pieces[random.bounded(int(std::size(pieces)))];
        QVERIFY(writeFile(path, text));
        QVariantMap values;
        QString error;
        QVERIFY(readIniSettings(path, own.keys(), &values, &error));
        QStringList ours;
        for (const QString &key : own.keys())
            ours << key + '=' + (values.contains(key) ? described(values.value(key)) : "-");
        QVERIFY2(ours == describedKeys(path, own.keys()), text.toPercentEncoding().constData());
        QStringList expected = describedStore(path, own.keys());
        QVERIFY(saveIniSettings(path, own, &error));
        for (auto it = own.begin(); it != own.end(); ++it)
            expected << it.key() + '=' + described(it.value().toString());
        expected.sort();
        QStringList after = describedStore(path);
        after.sort();
        QVERIFY2(after == expected, text.toPercentEncoding().constData());
    }
}

// A FIFO would hold the window before it opens, /dev/zero fill its memory; a
// store too large is none of the window's. None is read or replaced.
void TestIniSettings::refusedStore_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error"); // empty: read and saved
    QTest::newRow("FIFO") << "fifo" << "not a plain file";
    QTest::newRow("link to /dev/zero") << "zero" << "not a plain file";
    QTest::newRow("folder") << "folder" << "Is a directory";
    QTest::newRow("too large") << "large" << "larger than 256 KiB";
    QTest::newRow("at the limit") << "limit" << "";
}

void TestIniSettings::refusedStore()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString path = dir.filePath("Tervane.conf");
    const QByteArray name = QFile::encodeName(path);
    QByteArray text = "[General]\nBaudRate=4\n";
    if (kind == "fifo")
        QVERIFY(::mkfifo(name.constData(), 0600) == 0);
    else if (kind == "zero")
        QVERIFY(::symlink("/dev/zero", name.constData()) == 0);
    else if (kind == "folder")
        QVERIFY(QDir().mkdir(path));
    else
        QVERIFY(writeFile(path, text.leftJustified(maxIniSettingsBytes + (kind == "large"), ';')));
    const QByteArray before = kind == "limit" || kind == "large" ? readFile(path) : QByteArray();
    QVariantMap values;
    QString why;
    QCOMPARE(readIniSettings(path, {"BaudRate"}, &values, &why), error.isEmpty());
    QCOMPARE(why, error);
    QCOMPARE(values.value("BaudRate").toString(), QString(error.isEmpty() ? "4" : ""));
    QCOMPARE(saveIniSettings(path, {{"BaudRate", 5}}, &why), error.isEmpty());
    QCOMPARE(why, error);
    struct stat info;
    QVERIFY(::lstat(name.constData(), &info) == 0);
    if (kind == "fifo")
        QVERIFY(S_ISFIFO(info.st_mode));
    if (kind == "zero")
        QVERIFY(S_ISLNK(info.st_mode));
    if (kind == "large")
        QCOMPARE(readFile(path), before);
    if (kind == "limit")
        QVERIFY(readFile(path).startsWith("[General]\nBaudRate=5\n"));
}

void TestIniSettings::sameTextAsQSettings_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("integer") << QVariant(-3);
    QTest::newRow("large integer") << QVariant(qlonglong(1) << 40);
    QTest::newRow("unsigned") << QVariant(4294967295u);
    QTest::newRow("true") << QVariant(true);
    QTest::newRow("false") << QVariant(false);
    QTest::newRow("invalid") << QVariant();
    QTest::newRow("empty text") << QVariant(QString(""));
    QTest::newRow("port name") << QVariant(QString("/dev/ttyUSB0"));
    QTest::newRow("blanks at the ends") << QVariant(QString(" COM3 "));
    QTest::newRow("separators") << QVariant(QString("a;b=c,d"));
    QTest::newRow("quote and backslash") << QVariant(QString("q\"b\\s"));
    QTest::newRow("at sign") << QVariant(QString("@Variant(x)"));
    QTest::newRow("control characters") << QVariant(QString("tab\there\nnl\r\a\b\f\v"));
    QTest::newRow("Cyrillic, then hex digits")
        << QVariant(QString::fromUtf8("Порт\x01" "1aG"));
}

void TestIniSettings::sameTextAsQSettings()
{
    QFETCH(QVariant, value);
    QTemporaryDir dir;
    const QVariantMap values{{"Before", 1}, {"Value", value}, {"after_9", false}};
    QString error;
    QVERIFY2(saveIniSettings(dir.filePath("ours/Tervane.conf"), values, &error), qPrintable(error));
    const QByteArray ours = readFile(dir.filePath("ours/Tervane.conf"));
    QCOMPARE(ours, writtenByQSettings(dir.filePath("theirs.conf"), values));
    QSettings back(dir.filePath("ours/Tervane.conf"), QSettings::IniFormat);
    QCOMPARE(back.allKeys(), values.keys());
    QCOMPARE(back.value("Value").toString(), value.toString());
    QCOMPARE(back.value("Value").isValid(), value.isValid());
}

void TestIniSettings::refused_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("a key in a group") << "Group/Key" << QVariant(1);
    QTest::newRow("a key with a blank") << "Two words" << QVariant(1);
    QTest::newRow("a list") << "Key" << QVariant(QStringList{"a", "b"});
    QTest::newRow("a zero character") << "Key" << QVariant(QString("a") + QChar(0));
}

void TestIniSettings::refused()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QTemporaryDir dir;
    QString error;
    QVERIFY(!saveIniSettings(dir.filePath("Tervane.conf"), {{"Fine", 1}, {key, value}}, &error));
    QCOMPARE(error, "cannot store the setting " + key);
    QVERIFY(!QFile::exists(dir.filePath("Tervane.conf")));
}

// QSettings' own save of these values, with one page of the disk free,
// reports success and leaves an empty file.
void TestIniSettings::fullDiskKeepsEarlierStore()
{
    FullDisk disk;
    QString why;
    if (!disk.mounted(&why))
        QSKIP(qPrintable(why));
    const QString path = disk.filePath("Valtor/Tervane.conf");
    QString error;
    QVERIFY(saveIniSettings(path, {{"BaudRate", 4}, {"Port", 1}}, &error));
    const QByteArray earlier = readFile(path);
    QVERIFY(disk.fill());
    QVERIFY(!saveIniSettings(path, {{"BaudRate", 5}, {"Port", 2}}, &error));
    QCOMPARE(error, QStringLiteral("No space left on device"));
    QCOMPARE(readFile(path), earlier);
}

QTEST_GUILESS_MAIN(TestIniSettings)
#include "tst_inisettings.moc"
