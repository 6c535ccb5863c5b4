#include "dialoganswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>

#include <algorithm>

DialogAnswerer::DialogAnswerer(const QString &path) : m_path(path)
{
    connect(&m_timer, &QTimer::timeout, this, &DialogAnswerer::answer);
    m_timer.start(20);
}

void DialogAnswerer::answer()
{
    QWidget *modal = QApplication::activeModalWidget();
    // A dialog stays the active modal widget for a moment after its answer
    // while a box it opened closes (a file dialog's "replace?"), and a busy
    // machine lets the timer in then: each dialog is answered once only.
    if (!modal || m_answered.contains(modal))
        return;
    m_answered.erase(std::remove(m_answered.begin(), m_answered.end(), nullptr), m_answered.end());
    m_answered << modal;
    // Answers are queued: an answer may open a dialog of its own, and this
    // timer must be free to answer that one too.
    if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
        seen << "file dialog: " + dialog->windowTitle();
        const QString path = m_paths.isEmpty() ? m_path : m_paths.takeFirst();
        if (path.isEmpty()) {
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
            return;
        }
        // Typed into the name field, as a user gives a whole path.
        dialog->findChild<QLineEdit *>("fileNameEdit")->setText(path);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        seen << "box: " + box->windowTitle() + ": " + box->text();
        const QString wanted = m_buttons.isEmpty() ? QString() : m_buttons.takeFirst();
        QStringList texts;
        QAbstractButton *chosen = nullptr;
        for (QAbstractButton *b : box->buttons()) {
            texts << b->text();
            if (!chosen && !wanted.isEmpty() && b->text() == wanted)
                chosen = b;
        }
        buttonsSeen << texts;
        QAbstractButton *yes = box->button(QMessageBox::Yes);
        QAbstractButton *ok = box->button(QMessageBox::Ok);
        QAbstractButton *button = chosen ? chosen : yes ? yes : ok ? ok : box->buttons().value(0);
        if (button)
            QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
    }
}
