/*
 * Builds a file name dialog whose accept button emits the entered name and then closes it.
 */
#include "vur/savefiledialog.h"

#include <QPushButton>

SaveFileDialog::SaveFileDialog(QWidget *parent)
    : FileNameDialog(QStringLiteral("Сохранить план"), QStringLiteral("Сохранить"), parent)
{
    connect(acceptButton(), &QPushButton::clicked, this, &SaveFileDialog::save);
}

void SaveFileDialog::save()
{
    emit saveFile(fileName());
    close();
}
