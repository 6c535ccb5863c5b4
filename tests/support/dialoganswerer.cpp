#include "dialoganswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>

DialogAnswerer::DialogAnswerer(const QString &path) : m_path(path)
{
    connect(&m_timer, &QTimer::timeout, this, &DialogAnswerer::answer);
    m_timer.start(20);
}

void DialogAnswerer::answer()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || modal == m_answered)
        return;
    m_answered = modal;
    // Answers are queued: an answer may open a dialog of its own, and this
    // timer must be free to answer that one too.
    if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
        seen << "file dialog: " + dialog->windowTitle();
        dialog->findChild<QLineEdit *>("fileNameEdit")->setText(m_path);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        seen << "box: " + box->windowTitle() + ": " + box->text();
        QAbstractButton *yes = box->button(QMessageBox::Yes);
        QAbstractButton *ok = box->button(QMessageBox::Ok);
        QAbstractButton *button = yes ? yes : ok ? ok : box->buttons().value(0);
        if (button)
            QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
    }
}
