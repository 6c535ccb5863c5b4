#ifndef DIALOGANSWERER_H
#define DIALOGANSWERER_H

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class QWidget;

// Answers the modal dialogs that a window under test opens, from a timer,
// and records what they said: a file dialog gets the path given, a message
// box with Yes (a question such as "replace the file?") is answered Yes,
// any other box OK. Lives as long as the answers are needed.
class DialogAnswerer : public QObject
{
public:
    explicit DialogAnswerer(const QString &path = QString());

    // "file dialog: <title>" or "box: <title>: <text>", in order.
    QStringList seen;

private:
    void answer();

    QString m_path;
    QTimer m_timer;
    QPointer<QWidget> m_answered;
};

#endif
