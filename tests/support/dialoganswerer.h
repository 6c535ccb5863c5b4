#ifndef DIALOGANSWERER_H
#define DIALOGANSWERER_H

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class QWidget;

// Answers the modal dialogs that a window under test opens, from a timer,
// and records what they said: a file dialog gets the path given (the next
// one asked for with answerFile, else the constructor's; an empty path
// cancels it), a message box the button asked for with chooseButton, else
// Yes (a question such as "replace the file?"), else OK, else its first
// button. Lives as long as the answers are needed.
class DialogAnswerer : public QObject
{
public:
    explicit DialogAnswerer(const QString &path = QString());

    // The answer to the next file dialog.
    void answerFile(const QString &path) { m_paths << path; }
    // The button, by its text, that the next message box gets.
    void chooseButton(const QString &text) { m_buttons << text; }

    // "file dialog: <title>" or "box: <title>: <text>", in order.
    QStringList seen;
    // The button texts of each message box answered, in order.
    QList<QStringList> buttonsSeen;

private:
    void answer();

    QString m_path;
    QStringList m_paths;
    QStringList m_buttons;
    QTimer m_timer;
    QList<QPointer<QWidget>> m_answered;
};

#endif
