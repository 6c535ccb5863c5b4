#ifndef VQ_LOADER_H
#define VQ_LOADER_H

#include <QByteArray>
#include <QDate>
#include <QDialog>
#include <QString>

namespace Ui {
class vq_loader;
}
class pvb_master;

// The factory-number dialog: writes the factory number into the controller's
// firmware image and flashes the patched image through the bootloader with
// the flashing script of the resources. A press of "Старт" does the whole job
// in the GUI thread and reads the image afresh each time. A job that ends
// before flashing, whose port goes away while it flashes, or whose flashing
// script ends on a failure (no bootloader found, blocks not confirmed) says
// why on standard output and in a warning box, since the dialog is often
// started without a console to read.
class vq_loader : public QDialog
{
    Q_OBJECT
public:
    // today: the date the proposed factory number is made from.
    explicit vq_loader(QWidget *parent = nullptr, const QDate &today = QDate::currentDate());
    ~vq_loader() override;

    // Where the job writes the patched image, and the script that flashes it.
    static const char temporaryImage[];
    static const char flashScript[];

public slots:
    void on_start_button_pressed();

private:
    // Why a job ended before flashing: the console's line, the box's text,
    // and the details the box shows below it (may be empty).
    struct Refusal
    {
        QString console;
        QString shown;
        QString detail;
    };

    QString imagePath() const;
    // The block tree's listing goes to standard output when verbose.
    bool patch(QByteArray &image, const QString &number, bool verbose, Refusal *why);
    bool patchTree(pvb_master &root, const QString &number, Refusal *why);
    // Runs the flashing script; false, with why, when its port went away
    // or the script ended on a failure (what the script said last is then
    // the detail).
    bool flash(bool verbose, Refusal *why);
    void refuse(const Refusal &why);

    Ui::vq_loader *ui;
};

#endif
