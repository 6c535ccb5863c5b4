#ifndef OPENFILEDIALOG_H
#define OPENFILEDIALOG_H

#include "vur/filenamedialog.h"

// Asks for the name of the plan the bench window loads.
class OpenFileDialog : public FileNameDialog
{
    Q_OBJECT
public:
    explicit OpenFileDialog(QWidget *parent);

signals:
    void openFile(QString fileName);

public slots:
    // Hands the name on and hides the dialog. (It replaces QDialog's open():
    // the dialog is shown with show().)
    void open() override;
};

#endif
