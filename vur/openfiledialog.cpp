/*
 * Passes the typed name on through openFile when accepted, and hides only after directly connected
 * slots have run.
 */
#include "vur/openfiledialog.h"

#include <QPushButton>

OpenFileDialog::OpenFileDialog(QWidget *parent)
    : FileNameDialog(QStringLiteral("Загрузить план"), QStringLiteral("Открыть"), parent)
{
    connect(acceptButton(), &QPushButton::clicked, this, &OpenFileDialog::open);
}

void OpenFileDialog::open()
{
    emit openFile(fileName());
    close();
}
