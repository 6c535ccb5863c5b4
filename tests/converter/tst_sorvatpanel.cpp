#include "converter/converter.h"
#include "converter/sorvat_converter_thread.h"
#include "converter/sorvat_converter_widget.h"
#include "converter/text_converter_widget.h"
#include "tests/support/archivefolder.h"
#include "tests/support/guitestmain.h"
#include "tests/support/screenshot.h"
#include "tests/support/textinputs.h"
#include "tests/support/timing.h"
#include "tests/support/widgetlookup.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <memory>

using namespace ArchiveFolder;

// The daily archive export started from the converter window: the choice,
// the log it shows, Start while it runs and after, and the window closed in
// the middle of it. The working directory holds the template "header.dat".
class TestSorvatPanel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void exportFromWindow_data();
    void exportFromWindow();
    void closeMidExport();
    void exportPanelForm();
};

namespace {

const quint32 cadrFC03 = 0x0103FC03; // a parameter the station has no input for
const quint32 cadrFC0B = 0x0103FC0B; // vibration: one record per moment
const char templateName[] = "header.dat";
const int headerSize = 2504;

quint32 timeWord(const QDateTime &t)
{
    return packTime(t.date().year(), t.date().month(), t.date().day(), t.time().hour(),
                    t.time().minute(), t.time().second());
}

QStringList logLines(text_converter_widget *panel)
{
    return child<QTextEdit>(panel, "progress")->toPlainText().split('\n');
}

} // namespace

void TestSorvatPanel::init()
{
    QFile::remove(templateName);
    QVERIFY(writeFile(templateName, QByteArray(headerSize, 'H')));
}

namespace {

enum Template { Present, Missing, Fifo };

} // namespace

void TestSorvatPanel::exportFromWindow_data()
{
    QTest::addColumn<int>("templateFile");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("done") << int(Present)
                          << QStringList{"Обработка файла: 0000.arc",
                                         "Генерация файла: 15.06.20.sva",
                                         "Генерация файла: 16.06.20.sva", "Готово"}
                          << QStringList{"15.06.20.sva", "16.06.20.sva"};
    QTest::newRow("no template") << int(Missing)
                                 << QStringList{"Обработка файла: 0000.arc",
                                                "Генерация файла: 15.06.20.sva",
                                                "Неудаётся открыть файл шаблона header.dat в папке "
                                                "WORKDIR: No such file or directory",
                                                "Завершено с ошибками"}
                                 << QStringList();
    // Opened to be read, a FIFO would hold the export, and the window's
    // close that waits for it, for ever.
    QTest::newRow("a FIFO template")
        << int(Fifo)
        << QStringList{"Обработка файла: 0000.arc", "Генерация файла: 15.06.20.sva",
                       "Неудаётся открыть файл шаблона header.dat в "
                       "папке WORKDIR: not a plain file",
                       "Завершено с ошибками"}
        << QStringList();
}

void TestSorvatPanel::exportFromWindow()
{
    QFETCH(int, templateFile);
    QFETCH(QStringList, log);
    QFETCH(QStringList, files);
    const bool withTemplate = templateFile == Present;
    if (!withTemplate)
        QVERIFY(QFile::remove(templateName));
    if (templateFile == Fifo)
        QVERIFY(mkfifo(templateName, 0600) == 0);
    // An export that waits on the FIFO fails instead of holding the test.
    std::unique_ptr<LateFifoWriter> writer(templateFile == Fifo ? new LateFifoWriter(templateName)
                                                                : nullptr);
    QTemporaryDir dir;
    const QDateTime evening(QDate(2020, 6, 15), QTime(23, 59, 58));
    QByteArray frames;
    for (int i = 0; i < 4; ++i)
        frames += frame(cadrFC0B, timeWord(evening.addSecs(i)), quint32(i));
    QVERIFY(writeFile(dir.filePath("0000.arc"), frames));

    converter window;
    window.show();
    text_converter_widget *panel = window.panel();
    emit window.item_selected_SIGNAL(dir.path()); // as a click in the folder tree
    auto *sva = child<QRadioButton>(panel, "to_sva");
    QVERIFY(sva->isEnabled());
    QTest::mouseClick(sva, Qt::LeftButton, {}, QPoint(5, sva->height() / 2));
    QVERIFY(sva->isChecked());
    auto *button = child<QPushButton>(panel, "button_start");
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!button->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 30000);
    QCOMPARE(button->text(), QString("Старт"));
    QCOMPARE(logLines(panel), log.replaceInStrings("WORKDIR", QDir::currentPath()));
    QCOMPARE(QDir(dir.path()).entryList({"*.sva"}), files);
    if (withTemplate)
        QCOMPARE(child<QProgressBar>(panel, "progress_bar")->value(), 100);
    // The reason of a failure is read whole in the log.
    QVERIFY(!saveScreenshot(&window, withTemplate ? QString("converter_sva")
                                                  : QString("converter_sva_%1").arg(templateFile))
                 .isEmpty());
}

// The window closed while the export runs: the export stops between two
// samples and is waited for (Qt aborts on a running thread that is
// destroyed), and the folder stays as it was: the earlier file of the day
// it was writing byte for byte, and nothing of the run beside it.
void TestSorvatPanel::closeMidExport()
{
    // A million frames, a record in every thousandth: the export runs long
    // enough to be closed in the middle, and writes little.
    QTemporaryDir dir;
    const QDateTime start(QDate(2020, 6, 15), QTime(0, 0));
    for (int file = 0; file < 4; ++file) {
        QByteArray frames;
        for (int i = 0; i < 250000; ++i) {
            const int n = file * 250000 + i;
            frames += frame(n % 1000 == 0 ? cadrFC0B : cadrFC03, timeWord(start.addSecs(n)),
                            quint32(n));
        }
        QVERIFY(writeFile(dir.filePath(QStringLiteral("%1.arc").arg(file, 4, 10, QChar('0'))),
                          frames));
    }
    const QStringList archive = QDir(dir.path()).entryList(QDir::Files);
    const QByteArray earlier = "written by an earlier run";
    QVERIFY(writeFile(dir.filePath("15.06.20.sva"), earlier));

    // The export is quick: on a busy machine it may end before the window
    // has seen that it began. Such a try shows nothing and is made again.
    const qint64 finishedFirst = bestOf(5, 0, [&](qint64 &figure) {
        auto *window = new converter;
        window->show();
        text_converter_widget *panel = window->panel();
        panel->selectedDir(dir.path());
        child<QRadioButton>(panel, "to_sva")->setChecked(true);
        child<QPushButton>(panel, "button_start")->click();
        QPointer<sorvat_converter_thread> thread = panel->findChild<sorvat_converter_thread *>();
        QVERIFY(thread);
        // Closed as soon as the first daily file is begun.
        bool begun = false;
        connect(thread, &sorvat_converter_thread::log, panel, [&begun](const QString &text) {
            begun = begun || text.startsWith("Генерация файла: ");
        });
        QTRY_VERIFY_WITH_TIMEOUT(begun, 30000);
        const bool running = thread->isRunning();
        window->close();
        delete window;
        QVERIFY(!thread);

        figure = 0;
        if (running) {
            QFile file(dir.filePath("15.06.20.sva"));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), earlier);
            QCOMPARE(QDir(dir.path())
                         .entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                    QDir::NoDotAndDotDot),
                     archive + QStringList{"15.06.20.sva"});
            return;
        }
        // Ended whole before the close: this try shows nothing.
        for (const QFileInfo &info : QDir(dir.path()).entryInfoList({"*.sva"}))
            QVERIFY(QFile::remove(info.filePath()));
        QVERIFY(writeFile(dir.filePath("15.06.20.sva"), earlier));
        figure = 1;
    });
    QCOMPARE(finishedFirst, qint64(0));
}

// The form of the export panel that no window shows: its names and texts.
void TestSorvatPanel::exportPanelForm()
{
    sorvat_converter_widget form;
    const QVector<QPair<const char *, QString>> boxes{
        {"checkBox", "Давление среды (Вход 1)"},   {"checkBox_2", "Давление масла (Вход2)"},
        {"checkBox_3", "Температура среды (Вход3)"}, {"checkBox_4", "Температура масла (Вход4)"},
        {"checkBox_5", "Вибрация (Вход 5, 6, 7)"},   {"checkBox_7", "Частота вращения (Вход8)"}};
    for (const auto &box : boxes)
        QCOMPARE(child<QCheckBox>(&form, box.first)->text(), box.second);
    QCOMPARE(child<QPushButton>(&form, "pushButton")->text(), QString("..."));
    QCOMPARE(child<QPushButton>(&form, "pushButton_2")->text(), QString("Старт"));
    QVERIFY(child<QLineEdit>(&form, "lineEdit"));
    QVERIFY(child<QProgressBar>(&form, "progressBar"));
    QVERIFY(child<QTextEdit>(&form, "textEdit"));
    QStringList labels;
    for (const QLabel *label : form.findChildren<QLabel *>())
        labels << label->text();
    labels.sort();
    QCOMPARE(labels, QStringList({"Обработка:", "Сохранить в файл:"}));
}

TERVANE_GUITEST_MAIN(TestSorvatPanel)
#include "tst_sorvatpanel.moc"
