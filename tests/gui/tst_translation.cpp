/*
 * Looks up source texts in the Russian table held in the resources and compares each answer with
 * the expected text. texts_data() supplies rows of context, source and result, and Qt Test runs
 * texts() once for each row with a fresh QTranslator, so no row depends on another.
 */
#include <QTranslator>
#include <QtTest>

// The Russian translation is built from its source at build time and compiled
// into the resource tree.
class TestTranslation : public QObject
{
    Q_OBJECT
private slots:
    void texts_data();
    void texts();
};

void TestTranslation::texts_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("russian");
    QTest::newRow("menu") << "MainWindowClass"
                          << "Exit" << QString::fromUtf8("Выход");
    QTest::newRow("window title") << "MainWindowClass"
                                  << "Tervane" << QString::fromUtf8("Программа коммуникации");
    // The expected text has a space before %3 where the source has a line break, so the table's
    // own wording is compared, not the layout of the source.
    QTest::newRow("line break") << "QObject"
                                << "Parse error in file at line %1, column %2:\n%3"
                                << QString::fromUtf8(
                                       "Ошибка в разборе файла в строчке %1 столбце %2: %3");
    QTest::newRow("form") << "vq_loader"
                          << "Form" << QString::fromUtf8("Форма");
    QTest::newRow("device model refused")
        << "DeviceModelReader"
        << "The file is not an device file version 1.0 file."
        << QString::fromUtf8("Файл не является файлом устройства версии 1.0.");
    QTest::newRow("port refused") << "IODeviceForm"
                                  << "Cannot open port %1:\n%2"
                                  << QString::fromUtf8("Не могу открыть порт %1:\n%2");
    // A text that the table lacks comes back as a null QString, which leaves the caller to show
    // the source.
    QTest::newRow("not in the table") << "MainWindowClass"
                                      << "File" << QString();
}

void TestTranslation::texts()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, russian);
    QTranslator translator;
    QVERIFY(translator.load(":/locale/Tervane_ru_RU"));
    QCOMPARE(translator.translate(context.toLatin1(), source.toUtf8()), russian);
}

QTEST_GUILESS_MAIN(TestTranslation)
#include "tst_translation.moc"
