/*
 * Lays out the name field and two buttons that the file dialogs share. Cancel is connected here,
 * while the accept button does nothing until a subclass connects it.
 */
#include "vur/filenamedialog.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

FileNameDialog::FileNameDialog(const QString &title, const QString &acceptText, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    setFixedSize(220, 90);

    auto label = new QLabel(QStringLiteral("Полное имя файла"), this);
    // The trailing slash lets the user type the name straight after the folder.
    m_edit = new QLineEdit(QDir::homePath() + QLatin1Char('/'), this);
    m_edit->setObjectName(QStringLiteral("fileNameEdit"));
    m_edit->setFixedWidth(200);
    m_accept = new QPushButton(acceptText, this);
    auto cancel = new QPushButton(QStringLiteral("Отмена"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);

    auto buttons = new QHBoxLayout;
    buttons->addWidget(m_accept, 0, Qt::AlignHCenter);
    buttons->addWidget(cancel, 0, Qt::AlignHCenter);
    auto layout = new QVBoxLayout(this);
    layout->addWidget(label, 0, Qt::AlignLeft);
    layout->addWidget(m_edit, 0, Qt::AlignLeft);
    layout->addLayout(buttons);
}

QString FileNameDialog::fileName() const
{
    // Returned exactly as typed, neither trimmed nor checked, so a cleared field gives an empty
    // string.
    return m_edit->text();
}
