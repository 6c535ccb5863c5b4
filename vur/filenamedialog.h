#ifndef FILENAMEDIALOG_H
#define FILENAMEDIALOG_H

#include <QDialog>

class QLineEdit;
class QPushButton;

// The small modeless dialog in which the user completes the full path of a
// plan, without its extension; it starts with the home folder and "/".
// Its accept button is wired by the subclass, its cancel button hides it.
// Closing only hides it: the parent owns it. GUI thread only.
class FileNameDialog : public QDialog
{
    Q_OBJECT
protected:
    FileNameDialog(const QString &title, const QString &acceptText, QWidget *parent);

    QString fileName() const;
    QPushButton *acceptButton() const { return m_accept; }

private:
    QLineEdit *m_edit;
    QPushButton *m_accept;
};

#endif
