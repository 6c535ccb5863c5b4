#ifndef CHILDLOGWINDOW_H
#define CHILDLOGWINDOW_H

#include <QProcess>
#include <QWidget>

#include <memory>

class QLabel;
class QPlainTextEdit;
class QTextDecoder;

// The console of a child utility where the desktop has no terminal
// emulator: runs the child with its standard output and error shown here,
// and hands it a line end for every key pressed in the window (a script run
// with "-w" waits for one at the end). The window stays, with the child's
// exit code, until the user closes it; closing it while the child runs ends
// the child, as closing a console does.
//
// GUI thread only; the child's output arrives through the event loop.
// Deletes itself when closed.
class ChildLogWindow : public QWidget
{
    Q_OBJECT
public:
    ChildLogWindow(const QString &program, const QStringList &arguments,
                   QWidget *parent = nullptr);
    ~ChildLogWindow() override;

    // Starts the child; false (with the reason shown in the window) when it
    // could not be started.
    bool start();
    QString text() const;
    bool isRunning() const;

signals:
    void childFinished(int exitCode);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void readOutput();
    void finished(int exitCode, QProcess::ExitStatus status);
    void append(const QString &text);

    QProcess m_child;
    QString m_program;
    QStringList m_arguments;
    QPlainTextEdit *m_view;
    QLabel *m_status;
    std::unique_ptr<QTextDecoder> m_decoder;
};

#endif
