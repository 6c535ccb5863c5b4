#ifndef SAVEFILEDIALOG_H
#define SAVEFILEDIALOG_H

#include "vur/filenamedialog.h"

// Asks for the name under which the plan dialog saves its plan.
class SaveFileDialog : public FileNameDialog
{
    Q_OBJECT
public:
    explicit SaveFileDialog(QWidget *parent);

signals:
    void saveFile(QString fileName);

public slots:
    // Hands the name on and hides the dialog.
    void save();
};

#endif
