/*
 * Presses the start button of vq_loader against a BootloaderPeer and checks both ends: what the
 * device got and what the user is told. The flashing tests fill in the form, call press() and
 * compare the Run it returns; press() starts the peer, names its port in TERVANE_COM_PORTS,
 * clicks, answers a warning box and collects the results. Other tests look at the form itself, the
 * program's entry function and writeTemporaryImage(). The tests share the working directory, the
 * temporary image's name, which init() clears before each run, and the port variable, which keeps
 * its value after press().
 */
#include "scriptrunner/pvb_master.h"
#include "scriptrunner/serialnumberloadermain.h"
#include "scriptrunner/temporaryimage.h"
#include "scriptrunner/vq_loader.h"
#include "tests/support/bootloaderpeer.h"
#include "tests/support/screenshot.h"
#include "tests/support/stdcapture.h"
#include "tests/support/testfiles.h"

#include <QCheckBox>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <memory>

// The factory-number dialog, offscreen, end to end: the patched image goes
// through the flashing script of the resources to a simulated bootloader on
// a pseudo-terminal, and what arrives there is compared with an image patched
// independently (tools/make_firmware_images.py).
class TestVqLoader : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void form();
    void startNumber_data();
    void startNumber();
    void entryRunsDialogUntilClosed();
    void flashes_data();
    void flashes();
    void refuses_data();
    void refuses();
    void temporaryImageReplacesWhatStands_data();
    void temporaryImageReplacesWhatStands();
    void portGoesAwayWhileFlashing();
    void reportsFailedFlashing_data();
    void reportsFailedFlashing();

private:
    struct Run
    {
        QByteArray out;
        QByteArray received;
        // The bytes that came after the v command, without the queries and commands before it.
        QByteArray flashed;
        QString box; // the warning box's text and details, "" without one
    };
    // imageSize: the bytes the bootloader takes before it confirms the end;
    // hangUpBlock: the block at which the device goes away (-1: never).
    // prompt: whether the bootloader answers at all; ackStopBlock: the block
    // from which it stops confirming (-1: never).
    Run press(vq_loader &dialog, int imageSize = -1, int hangUpBlock = -1, bool prompt = true,
              int ackStopBlock = -1);
};

namespace {

QByteArray testData(const QString &name)
{
    return readFile(qEnvironmentVariable("TERVANE_SOURCE_DIR") + "/tests/scriptrunner/data/" +
                    name);
}

// The built-in image with one placeholder more in the body of a block, 100
// bytes in, its CRCs made good again: a sound image all the same.
QByteArray withExtraPlaceholder(int order, const QByteArray &placeholder)
{
    QByteArray image = readFile(":/lib/lib/vq580.apvb");
    pvb_master root(&image, false);
    pvb *block = root.findBlock(order);
    // An empty result makes refuses() write no file, and the row then fails on its message.
    if (!block)
        return QByteArray();
    // The placeholder covers exactly as many bytes as it has, so the lengths and the offsets of
    // the later blocks stay valid and only the CRCs need renewing.
    image.replace(block->bodyBegin() + 100, placeholder.size(), placeholder);
    root.updateCrc();
    return image;
}

template <class T> T *child(vq_loader &dialog, const char *name)
{
    return dialog.findChild<T *>(QString::fromLatin1(name));
}

} // namespace

void TestVqLoader::init()
{
    // Runs before every row, not just once. flashes() puts a link at this name, which fails if
    // something already stands there, and refuses() requires that nothing is found at it
    // afterwards.
    QFile::remove(vq_loader::temporaryImage);
}

TestVqLoader::Run TestVqLoader::press(vq_loader &dialog, int imageSize, int hangUpBlock,
                                      bool prompt, int ackStopBlock)
{
    auto peer = std::make_unique<BootloaderPeer>(115200);
    // An empty Run makes the caller's checks fail, since they expect some output or some image
    // bytes.
    if (!peer->isValid())
        return {};
    // The settings go in before start(), because the peer consults them while bytes arrive.
    peer->setImageSize(imageSize);
    peer->setHangUpBlock(hangUpBlock);
    peer->setPrompt(prompt);
    peer->setAckStopBlock(ackStopBlock);
    // COM1 is missing, so the script's port search has to go on to COM2.
    qputenv("TERVANE_COM_PORTS", "/nonexistent/ttyTEST0:" + peer->portPath().toLocal8Bit());
    peer->start();
    Run run;
    // A refusal shows a modal box, which the user answers with OK.
    QTimer answer;
    // The click below does not return while a box is open. The timer ticks inside the box's own
    // event loop, looks for it every 20 ms and closes it from there.
    answer.setInterval(20);
    connect(&answer, &QTimer::timeout, [&run, &answer] {
        auto box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // One box is answered per press. With the timer stopped, a second box would stay open and
        // hold up the test.
        answer.stop();
        run.box = box->text() + '|' + box->informativeText();
        // A wrong title takes the place of the text, so the caller's comparison of run.box fails
        // and shows the title.
        if (box->windowTitle() != QString::fromUtf8("Конфигурация VQ580"))
            run.box = "wrong title: " + box->windowTitle();
        // A test without a data table has no tag, so its picture is named after the function. The
        // tag "damaged body" gives vq_loader_refusal_damaged_body.
        const char *tag = QTest::currentDataTag();
        saveScreenshot(box, QStringLiteral("vq_loader_refusal_") +
                                QString::fromLatin1(tag && *tag ? tag : QTest::currentTestFunction())
                                    .replace(' ', '_'));
        box->button(QMessageBox::Ok)->click();
    });
    answer.start();
    StdCapture capture;
    // The whole flashing runs inside this call, the warning box included, so the output is
    // complete when it returns.
    QTest::mouseClick(child<QPushButton>(dialog, "start_button"), Qt::LeftButton);
    capture.finish();
    run.out = capture.out();
    // The peer has to stand still before its bytes are read, or they could change during the copy.
    peer->stop();
    run.received = peer->received();
    run.flashed = peer->image();
    return run;
}

void TestVqLoader::form()
{
    vq_loader dialog;
    QCOMPARE(dialog.objectName(), QString("vq_loader"));
    QCOMPARE(dialog.windowTitle(), QString::fromUtf8("Конфигурация VQ580"));
    auto number = child<QLineEdit>(dialog, "merkon_serial_number");
    auto another = child<QCheckBox>(dialog, "another_pvb_file");
    auto file = child<QLineEdit>(dialog, "vq_pvb_file");
    auto details = child<QCheckBox>(dialog, "full_info");
    QVERIFY(number && another && file && details && child<QPushButton>(dialog, "start_button"));
    // The blank character ' ' is the default, so Qt leaves it out of the mask it reports.
    QCOMPARE(number->inputMask(), QString("999999"));
    QCOMPARE(file->text(), QString("vq580.apvb"));
    QVERIFY(!another->isChecked());
    QVERIFY(!details->isChecked());
    QVERIFY(!file->isEnabled());
    // Both directions are tried: a field that is enabled by the tick but never disabled again
    // would pass the first check.
    another->setChecked(true);
    QVERIFY(file->isEnabled());
    another->setChecked(false);
    QVERIFY(!file->isEnabled());
    QVERIFY(!saveScreenshot(&dialog, "vq_loader").isEmpty());
}

void TestVqLoader::startNumber_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("number");
    // The year 2026 gives 026, and 000 follows; the zero in front brings the number to the six
    // digits the dialog demands.
    QTest::newRow("2026") << QDate(2026, 12, 18) << "026000";
    QTest::newRow("2031") << QDate(2031, 1, 1) << "031000";
}

// The proposed number is one the dialog's own check accepts.
void TestVqLoader::startNumber()
{
    QFETCH(QDate, today);
    // The date comes in through the constructor, so the result does not depend on the day the test
    // runs.
    vq_loader dialog(nullptr, today);
    QTEST(child<QLineEdit>(dialog, "merkon_serial_number")->text(), "number");
}

void TestVqLoader::entryRunsDialogUntilClosed()
{
    bool shown = false;
    // Queued before the call below, which blocks until the dialog is closed. The lambda runs in
    // the event loop started there, and its close() is what lets the call return.
    QTimer::singleShot(0, [&shown] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto dialog = qobject_cast<vq_loader *>(w)) {
                shown = dialog->isVisible() && !dialog->parent();
                dialog->close();
            }
        }
    });
    char name[] = "VQSN";
    char *argv[] = {name, nullptr};
    QCOMPARE(serialNumberLoaderMain(1, argv), 0);
    QVERIFY(shown);
}

void TestVqLoader::flashes_data()
{
    QTest::addColumn<QString>("externalFile");
    QTest::addColumn<bool>("verbose");
    QTest::addColumn<QByteArray>("expected");
    const QString source = qEnvironmentVariable("TERVANE_SOURCE_DIR");
    QTest::newRow("built-in image") << QString() << false << testData("vq580_123456.apvb");
    // Detail changes what is printed, not what is flashed, hence the same expected image as in the
    // row above.
    QTest::newRow("built-in image, in detail")
        << QString() << true << testData("vq580_123456.apvb");
    QTest::newRow("wrapped external image")
        << source + "/resources/lib/lib/vq580.tov.pvb" << false << testData("vq580_123456.tov.pvb");
}

void TestVqLoader::flashes()
{
    QFETCH(QString, externalFile);
    QFETCH(bool, verbose);
    QFETCH(QByteArray, expected);
    // Catches unread test data here. With an empty image press() would get the size 0, and the
    // peer would confirm the end after the first byte.
    QVERIFY(!expected.isEmpty());
    // Whatever stood at the temporary name is replaced, not written through.
    QVERIFY(writeFile("victim", "keep"));
    QVERIFY(QFile::link("victim", vq_loader::temporaryImage));

    vq_loader dialog;
    child<QLineEdit>(dialog, "merkon_serial_number")->setText("123456");
    child<QCheckBox>(dialog, "full_info")->setChecked(verbose);
    if (!externalFile.isEmpty()) {
        child<QCheckBox>(dialog, "another_pvb_file")->setChecked(true);
        child<QLineEdit>(dialog, "vq_pvb_file")->setText(externalFile);
    }
    // The exact size lets the peer confirm the end on the last byte instead of waiting for the
    // line to fall silent.
    const Run run = press(dialog, expected.size());

    // Compared as hex, so that a mismatch can be read in the test's output.
    QCOMPARE(run.flashed.toHex(), expected.toHex());
    QVERIFY2(run.out.contains("[OK] Done."), run.out.constData());
    QVERIFY(!run.out.contains("[!!]"));
    QCOMPARE(run.box, QString());
    QCOMPARE(readFile(vq_loader::temporaryImage), expected);
    QVERIFY(!QFileInfo(vq_loader::temporaryImage).isSymLink());
    QCOMPARE(readFile("victim"), QByteArray("keep"));
    // Comparing with the flag checks both ways: the line must appear with the detail box ticked
    // and be absent without it.
    QCOMPARE(run.out.contains("PVB_BLOCK 0 Mask: "), verbose);
    QCOMPARE(run.out.contains("cmd: "), verbose);
}

void TestVqLoader::refuses_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("externalFile");
    QTest::addColumn<QByteArray>("fileContent");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QString>("box");

    QByteArray damaged = readFile(":/lib/lib/vq580.apvb");
    // Byte 2156 lies 72 bytes into the block at 2084. One flipped bit there spoils the body CRC
    // and leaves the header as it was, so the message must name the body.
    damaged[2116 + 40] = char(damaged[2116 + 40] ^ 0x80);
    QByteArray brokenHeader = readFile(":/lib/lib/vq580.apvb");
    // The length changes while the header's CRC stays, so the message must speak of the CRC and
    // not of where the false length leads.
    brokenHeader[2376 + 12] = char(0x7F); // len of the third block
    const QString notWritten = QString::fromUtf8(", прошивка не записана.");
    // The bar is the one press() puts between a box's text and its details. A row whose text ends
    // with it expects no details.
    const QString damagedText = QString::fromUtf8("Файл прошивки повреждён") + notWritten + '|';

    // Without content refuses() writes no file, so the name leads nowhere.
    QTest::newRow("missing external file")
        << "123456"
        << "no_such_image.apvb" << QByteArray() << QByteArray("[!!] File open ERROR\r\n")
        << QString::fromUtf8("Не удаётся прочитать файл прошивки") + notWritten +
               "|no_such_image.apvb";
    QTest::newRow("damaged body") << "123456"
                                  << "damaged.apvb" << damaged
                                  << QByteArray("[!!] Damaged image: the body CRC of the block "
                                                "at 2084 (order 2) does not match, nothing "
                                                "flashed\r\n")
                                  << damagedText + "Damaged image: the body CRC of the block at "
                                                   "2084 (order 2) does not match";
    QTest::newRow("damaged header") << "123456"
                                    << "broken.apvb" << brokenHeader
                                    << QByteArray("[!!] Damaged image: the block at 2376 is "
                                                  "damaged: the header CRC does not match, "
                                                  "nothing flashed\r\n")
                                    << damagedText + "Damaged image: the block at 2376 is "
                                                     "damaged: the header CRC does not match";
    QTest::newRow("not an image") << "123456"
                                  << "text.apvb" << QByteArray("hello")
                                  << QByteArray("[!!] Damaged image: no block at 0: not a "
                                                "firmware image, nothing flashed\r\n")
                                  << damagedText + "Damaged image: no block at 0: not a "
                                                   "firmware image";
    QTest::newRow("image without placeholders")
        << "123456"
        << "zpt.apvb" << readFile(":/lib/lib/ZPT.apvb")
        << QByteArray("[!!] No placeholder 000666 left in block 3, nothing flashed\r\n")
        << QString::fromUtf8("В файле прошивки нет места для заводского номера (000666 в блоке "
                             "3)") +
               notWritten + '|';
    // The CRCs of this image match, so only the count of placeholders, 2 where 1 is expected, can
    // stop the flashing.
    QTest::newRow("a second placeholder for the number")
        << "123456"
        << "extra3.apvb" << withExtraPlaceholder(3, "000666")
        << QByteArray("[!!] Block 3 holds 2 placeholders 000666, 1 expected, nothing flashed\r\n")
        << QString::fromUtf8("В блоке 3 файла прошивки лишние места для заводского номера "
                             "(000666: 2, нужно 1)") +
               notWritten + '|';
    QTest::newRow("a third placeholder for its last digits")
        << "123456"
        << "extra5.apvb" << withExtraPlaceholder(5, "00666")
        << QByteArray("[!!] Block 5 holds 3 placeholders 00666, 2 expected, nothing flashed\r\n")
        << QString::fromUtf8("В блоке 5 файла прошивки лишние места для заводского номера "
                             "(00666: 3, нужно 2)") +
               notWritten + '|';
    // No external file is named, so the built-in image is used and the fault lies in the number
    // alone.
    QTest::newRow("five digits") << "12345" << QString() << QByteArray()
                                 << QByteArray("[!!] The factory number must have six digits, "
                                               "nothing flashed\r\n")
                                 << QString::fromUtf8("Заводской номер должен состоять из шести "
                                                      "цифр") +
                                        notWritten + '|';
}

// Nothing is flashed, and a user without a console still learns why.
void TestVqLoader::refuses()
{
    QFETCH(QString, number);
    QFETCH(QString, externalFile);
    QFETCH(QByteArray, fileContent);
    QFETCH(QByteArray, out);
    if (!fileContent.isEmpty())
        QVERIFY(writeFile(externalFile, fileContent));

    vq_loader dialog;
    child<QLineEdit>(dialog, "merkon_serial_number")->setText(number);
    if (!externalFile.isEmpty()) {
        child<QCheckBox>(dialog, "another_pvb_file")->setChecked(true);
        child<QLineEdit>(dialog, "vq_pvb_file")->setText(externalFile);
    }
    const Run run = press(dialog);
    QCOMPARE(run.out, out);
    QTEST(run.box, "box");
    // Nothing may have reached the device, not even a '?', and no temporary image may exist: a
    // refusal has to come before both.
    QCOMPARE(run.received, QByteArray());
    QVERIFY(!QFile::exists(vq_loader::temporaryImage));
}

void TestVqLoader::temporaryImageReplacesWhatStands_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("written");
    QTest::newRow("nothing") << "" << true;
    QTest::newRow("a file") << "file" << true;
    QTest::newRow("a link to another file") << "link" << true;
    QTest::newRow("a dangling link") << "dangling" << true;
    // The one case that is refused: a folder is not removed to make room for the image and must
    // still be there afterwards.
    QTest::newRow("a folder") << "folder" << false;
}

void TestVqLoader::temporaryImageReplacesWhatStands()
{
    QFETCH(QString, before);
    QFETCH(bool, written);
    const QString path = "replace-me.pvb";
    // Clears what an earlier row or run left at this name: remove() takes a file or a link,
    // rmdir() an empty folder.
    QFile::remove(path);
    QDir().rmdir(path);
    QVERIFY(writeFile("target", "target"));
    if (before == "file")
        QVERIFY(writeFile(path, "old old old"));
    else if (before == "link")
        QVERIFY(QFile::link("target", path));
    else if (before == "dangling")
        QVERIFY(QFile::link("no-such-target", path));
    else if (before == "folder")
        QVERIFY(QDir().mkdir(path));

    QCOMPARE(writeTemporaryImage(path, "image"), written);
    // A write through a link would show here: the linked file would hold the new content, or the
    // dangling link's target would have come into being.
    QCOMPARE(readFile("target"), QByteArray("target"));
    QVERIFY(!QFile::exists("no-such-target"));
    if (written) {
        QVERIFY(!QFileInfo(path).isSymLink());
        QCOMPARE(readFile(path), QByteArray("image"));
    } else {
        QVERIFY(QFileInfo(path).isDir());
        QDir().rmdir(path);
    }
    // No leftovers of the write beside it.
    QCOMPARE(QDir().entryList({path + ".*"}, QDir::Files | QDir::Hidden), QStringList());
}

// The controller's cable is pulled out in the middle of the image: the press
// returns at once (the window would freeze otherwise), and the user learns
// that the flashing did not end.
void TestVqLoader::portGoesAwayWhileFlashing()
{
    vq_loader dialog;
    child<QLineEdit>(dialog, "merkon_serial_number")->setText("123456");
    QElapsedTimer timer;
    timer.start();
    // Block 3 is the fourth, as blocks count from 0. The peer takes 4 * 64 = 256 bytes and hangs
    // up without confirming the last 64.
    const Run run = press(dialog, -1, 3);
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(run.flashed.size(), 4 * 64);
    QVERIFY2(run.out.contains("[!!] Flashing failed"), run.out.constData());
    // press() set the variable to the missing port, a colon and the peer's path; everything from
    // section 1 on is that path.
    const QString portPath = qEnvironmentVariable("TERVANE_COM_PORTS").section(':', 1);
    // The line about the port has to be the last one, after the script's own message about the
    // failure.
    QVERIFY2(run.out.endsWith("[!!] the port " + portPath.toLocal8Bit() +
                              " went away, flashing not finished\r\n"),
             run.out.constData());
    QCOMPARE(run.box, QString::fromUtf8("Связь с контроллером потеряна во время прошивки, "
                                        "прошивка не завершена.|the port ") +
                          portPath + " went away");
}

void TestVqLoader::reportsFailedFlashing_data()
{
    QTest::addColumn<bool>("prompt");
    QTest::addColumn<int>("ackStopBlock");
    QTest::addColumn<int>("imageSize");
    QTest::addColumn<QString>("message");
    QTest::newRow("no bootloader") << false << -1 << -1
                                   << "No bootloader answered on COM1..COM12: check the cable, "
                                      "then power the controller up";
    // Blocks 0, 1 and 2 get their '.', block 3 and those after it do not.
    QTest::newRow("blocks no longer confirmed")
        << true << 3 << -1 << "Flashing failed: the bootloader stopped confirming the image";
    // The bootloader waits for more than the image holds.
    QTest::newRow("end not confirmed")
        << true << -1 << (1 << 24) << "The controller did not confirm the end of the image";
}

// The flashing script finds no bootloader or fails on the way: what it said
// on standard output is shown in the dialog as well.
void TestVqLoader::reportsFailedFlashing()
{
    QFETCH(bool, prompt);
    QFETCH(int, ackStopBlock);
    QFETCH(int, imageSize);
    QFETCH(QString, message);
    vq_loader dialog;
    child<QLineEdit>(dialog, "merkon_serial_number")->setText("123456");
    // With the size 1 << 24, 16777216 bytes, the peer never sends "OK!": the image ends long
    // before, and a set size also turns off the end by silence in onIdle().
    const Run run = press(dialog, imageSize, -1, prompt, ackStopBlock);
    QVERIFY2(run.out.contains("[!!] " + message.toLatin1() + "\n"), run.out.constData());
    QVERIFY(!run.out.contains("[OK] Done."));
    QCOMPARE(run.box, QString::fromUtf8("Прошивка не удалась.|") + message);
}

// The application object lives until the process ends, as in the program
// itself: Qt 5.15's offscreen platform does not free its screen when the
// object is destroyed, and the leak checker would report that.
int main(int argc, char **argv)
{
    static QApplication *app = new QApplication(argc, argv);
    // Fixes the resolution at 96 dpi, so that the text sizes in the screenshots do not follow the
    // settings of the machine.
    app->setAttribute(Qt::AA_Use96Dpi, true);
    TestVqLoader test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vq_loader.moc"
