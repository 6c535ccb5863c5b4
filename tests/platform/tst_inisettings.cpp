#include "platform/inisettings.h"
#include "tests/support/fulldisk.h"
#include "tests/support/testfiles.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// The settings text against QSettings' own writer of the same values, read
// back by QSettings, and saved on a really full disk.
class TestIniSettings : public QObject
{
    Q_OBJECT
private slots:
    void sameTextAsQSettings_data();
    void sameTextAsQSettings();
    void refused_data();
    void refused();
    void fullDiskKeepsEarlierStore();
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

} // namespace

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
