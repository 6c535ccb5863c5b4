#ifndef VQ_LOADER_H
#define VQ_LOADER_H

#include <QByteArray>
#include <QDialog>
#include <QString>

namespace Ui {
class vq_loader;
}

// The factory-number dialog: writes the factory number into the controller's
// firmware image and flashes the patched image through the bootloader with
// the flashing script of the resources. A press of "Старт" does the whole job
// in the GUI thread and reads the image afresh each time.
class vq_loader : public QDialog
{
    Q_OBJECT
public:
    explicit vq_loader(QWidget *parent = nullptr);
    ~vq_loader() override;

    // Where the job writes the patched image, and the script that flashes it.
    static const char temporaryImage[];
    static const char flashScript[];

public slots:
    void on_start_button_pressed();

private:
    QString imagePath() const;
    bool patch(QByteArray &image, const QString &number, bool verbose);
    void flash(bool verbose);

    Ui::vq_loader *ui;
};

#endif
