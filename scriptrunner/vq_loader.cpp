/*
 * Puts a factory number into a firmware image and has a script flash it. A press of the start
 * button reads the chosen image into memory, patches it there, writes the result to a temporary
 * file and runs the flashing script. Each stage starts only when the one before it succeeded. A
 * stage that fails describes the reason in a Refusal, which refuse() prints on the console and
 * shows in a message box.
 */
#include "scriptrunner/vq_loader.h"

#include "scriptrunner/pvb_master.h"
#include "scriptrunner/scriptrunner.h"
#include "scriptrunner/temporaryimage.h"
#include "ui_vq_loader.h"

#include <QBuffer>
#include <QFile>
#include <QMessageBox>

#include <cstdio>

// A relative path, so the file lands in the process's working directory.
const char vq_loader::temporaryImage[] = "./_tmp_file.pvb";
const char vq_loader::flashScript[] = ":/scripts/scripts/flash_tmp_file.qqlx";

namespace {

const char builtInImage[] = ":/lib/lib/vq580.apvb";

void report(const QByteArray &text)
{
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    std::fflush(stdout);
}

// How often text stands in a block's body, occurrences apart.
int occurrences(const QByteArray &image, const pvb *block, const QByteArray &text)
{
    // A match that would run past bodyEnd() ends the count, since indexOf() searches on through
    // the rest of the image. A null block counts as 0.
    int found = 0;
    if (!block)
        return 0;
    for (int at = image.indexOf(text, block->bodyBegin());
         at >= 0 && at + text.size() <= block->bodyEnd(); at = image.indexOf(text, at + text.size()))
        ++found;
    return found;
}

bool isSixDigits(const QString &number)
{
    if (number.size() != 6)
        return false;
    // Compared with ASCII digits, not QChar::isDigit(), which also accepts digits of other scripts
    // that toLatin1() could not carry over.
    for (QChar c : number)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

// For the years 2010 to 2099 the preset text has the six digits that isSixDigits() asks for: 2024
// gives 024000.
vq_loader::vq_loader(QWidget *parent, const QDate &today) : QDialog(parent), ui(new Ui::vq_loader)
{
    ui->setupUi(this);
    // "0", the year's last digits, "000": numbers of a year start there.
    // (A "%1000" placeholder would read as %10 and leave the year out.)
    ui->merkon_serial_number->setText(QLatin1Char('0') + QString::number(today.year() - 2000) +
                                      QStringLiteral("000"));
    // Reacts to changes only; the form itself has to start with the check box and the path field
    // in agreement.
    connect(ui->another_pvb_file, &QCheckBox::toggled, ui->vq_pvb_file, &QWidget::setEnabled);
}

vq_loader::~vq_loader()
{
    delete ui;
}

QString vq_loader::imagePath() const
{
    return ui->another_pvb_file->isChecked() ? ui->vq_pvb_file->text()
                                             : QString::fromLatin1(builtInImage);
}

// The factory number goes whole into the placeholder of the settings block
// (order 3) and its last five digits into the two of the names block (order
// 5). A placeholder that is missing, or one more than these, stops the job:
// a half-patched image must never reach the controller.
bool vq_loader::patch(QByteArray &image, const QString &number, bool verbose, Refusal *why)
{
    pvb_master root(&image, verbose);
    const bool patched = patchTree(root, number, why);
    // Printed whether or not the patch succeeded, so the listing comes before the text of a
    // refusal.
    report(root.takeListing());
    return patched;
}

// Works directly on the bytes behind root. A refusal in a later step can leave earlier
// replacements in the array, so after false the caller has to drop the image. The reason in why is
// set on each false return and left alone on true.
bool vq_loader::patchTree(pvb_master &root, const QString &number, Refusal *why)
{
    QByteArray &image = *root.image;
    QString error;
    // Has to come before any change: updateCrc() at the end would otherwise give a damaged image a
    // matching checksum. The detail text drops the first characters of error by length alone, so
    // error is expected to begin with that mark.
    if (!root.checkCrc(&error)) {
        *why = {error + QStringLiteral(", nothing flashed\r\n"),
                tr("Файл прошивки повреждён, прошивка не записана."),
                error.mid(QStringLiteral("[!!] ").size())};
        return false;
    }
    if (!isSixDigits(number)) {
        *why = {QStringLiteral("[!!] The factory number must have six digits, nothing flashed\r\n"),
                tr("Заводской номер должен состоять из шести цифр, прошивка не записана."),
                QString()};
        return false;
    }
    const QByteArray full = number.toLatin1();
    // Each replacement is as long as the text it replaces, which the six-digit check above
    // guarantees. With 012345, block 3 receives 012345 once and block 5 receives 12345 twice.
    const struct
    {
        int order;
        QByteArray find;
        int count;
        QByteArray replacement;
    } placeholders[] = {{3, "000666", 1, full}, {5, "00666", 2, full.right(5)}};
    for (const auto &p : placeholders) {
        const QString find = QString::fromLatin1(p.find);
        const int found = occurrences(image, root.findBlock(p.order), p.find);
        // Only a surplus is caught here, before this block is touched: three finds of 00666 in
        // block 5 are refused. Too few show up below, when replaceInBlock() returns false.
        if (found > p.count) {
            *why = {QStringLiteral("[!!] Block %1 holds %2 placeholders %3, %4 expected, nothing "
                                   "flashed\r\n")
                        .arg(p.order)
                        .arg(found)
                        .arg(find)
                        .arg(p.count),
                    tr("В блоке %1 файла прошивки лишние места для заводского номера (%2: %3, "
                       "нужно %4), прошивка не записана.")
                        .arg(p.order)
                        .arg(find)
                        .arg(found)
                        .arg(p.count),
                    QString()};
            return false;
        }
        for (int i = 0; i < p.count; ++i) {
            if (!root.replaceInBlock(p.order, p.find, p.replacement)) {
                *why = {QStringLiteral("[!!] No placeholder %1 left in block %2, nothing "
                                       "flashed\r\n")
                            .arg(find)
                            .arg(p.order),
                        tr("В файле прошивки нет места для заводского номера (%1 в блоке %2), "
                           "прошивка не записана.")
                            .arg(find)
                            .arg(p.order),
                        QString()};
                return false;
            }
        }
    }
    // Comes after the last replacement, since each one changes bytes of the image.
    root.updateCrc();
    return true;
}

bool vq_loader::flash(bool verbose, Refusal *why)
{
    // One runner serves both runs, so that the comment setting is made on the same object that
    // then runs the flashing script. Both devices are handed to run() unopened.
    ScriptRunner runner;
    if (verbose) {
        QBuffer commentOn;
        commentOn.setData("-comment on\r\n");
        runner.run(&commentOn);
    }
    QFile script(QString::fromLatin1(flashScript));
    runner.run(&script);
    const QString failure = runner.failure();
    // Tested before ok(), so a failure text is reported as a lost connection whatever ok() says.
    if (!failure.isEmpty()) {
        *why = {QStringLiteral("[!!] ") + failure + QStringLiteral(", flashing not finished\r\n"),
                tr("Связь с контроллером потеряна во время прошивки, прошивка не завершена."),
                failure};
        return false;
    }
    if (runner.ok())
        return true;
    // The script took a failure branch and has said why on standard output.
    QString said = runner.errorString().isEmpty() ? runner.lastPrinted() : runner.errorString();
    // The mark belongs to console output; the message box shows the text without it.
    if (said.startsWith(QLatin1String("[!!] ")))
        said.remove(0, 5);
    *why = {QString(), tr("Прошивка не удалась."), said};
    return false;
}

void vq_loader::refuse(const Refusal &why)
{
    // Printed first because exec() blocks until the user closes the box. An empty console text
    // prints nothing.
    report(why.console.toLocal8Bit());
    QMessageBox box(QMessageBox::Warning, windowTitle(), why.shown, QMessageBox::Ok, this);
    box.setInformativeText(why.detail);
    box.exec();
}

// No connect() call names this slot: setupUi() links slots by the pattern on_object_signal, so
// renaming the slot or the button breaks the link without a compile error.
void vq_loader::on_start_button_pressed()
{
    const Refusal unreadable = {QStringLiteral("[!!] File open ERROR\r\n"),
                                tr("Не удаётся прочитать файл прошивки, прошивка не записана."),
                                imagePath()};
    QFile file(imagePath());
    if (!file.open(QIODevice::ReadOnly)) {
        refuse(unreadable);
        return;
    }
    QByteArray image = file.readAll();
    // readAll() returns whatever it got before a failure, so only error() tells a partly read
    // image from a complete one.
    if (file.error() != QFileDevice::NoError) {
        refuse(unreadable);
        return;
    }
    file.close();
    const bool verbose = ui->full_info->isChecked();
    Refusal why;
    if (!patch(image, ui->merkon_serial_number->text(), verbose, &why)) {
        refuse(why);
        return;
    }
    // Reached only with a fully patched image, so a refusal above leaves an earlier temporary file
    // untouched.
    if (!writeTemporaryImage(QString::fromLatin1(temporaryImage), image)) {
        refuse({QStringLiteral("[!!] Temporary file open ERROR\r\n"),
                tr("Не удаётся записать временный файл прошивки, прошивка не записана."),
                QString::fromLatin1(temporaryImage)});
        return;
    }
    if (!flash(verbose, &why))
        refuse(why);
}
