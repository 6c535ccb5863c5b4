/*
 * Runs a child process and turns its output into text in a read-only view. start() launches it;
 * from then on the process signals drive the window: readOutput() decodes each chunk for append(),
 * and finished() drains the rest and reports the exit code. Keys travel the other way, as line
 * ends written to the child.
 */
#include "gui/childlogwindow.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextCodec>
#include <QVBoxLayout>

namespace {

const int killWaitMs = 2000;

} // namespace

ChildLogWindow::ChildLogWindow(const QString &program, const QStringList &arguments,
                               QWidget *parent)
    : QWidget(parent, Qt::Window), m_program(program), m_arguments(arguments),
      m_view(new QPlainTextEdit(this)), m_status(new QLabel(this)),
      m_decoder(QTextCodec::codecForLocale()->makeDecoder())
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QFileInfo(program).fileName() + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
    m_view->setReadOnly(true);
    m_view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Keys typed into the view go to the child, not into the view.
    m_view->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_view);
    layout->addWidget(m_status);
    resize(640, 400);
    // Error output joins standard output, so the one read signal below covers both, in the order
    // written.
    m_child.setProcessChannelMode(QProcess::MergedChannels);
    connect(&m_child, &QProcess::readyReadStandardOutput, this, &ChildLogWindow::readOutput);
    connect(&m_child, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &ChildLogWindow::finished);
}

ChildLogWindow::~ChildLogWindow()
{
    // Covers a window deleted without being closed. The wait comes before the members are
    // destroyed, so finished() can still use them.
    if (m_child.state() != QProcess::NotRunning) {
        m_child.kill();
        m_child.waitForFinished(killWaitMs);
    }
}

bool ChildLogWindow::start()
{
    m_child.start(m_program, m_arguments);
    // Blocks until the child runs or fails, which gives the caller a definite answer.
    if (!m_child.waitForStarted()) {
        m_status->setText(QString::fromUtf8("Не удалось запустить: %1").arg(m_child.errorString()));
        return false;
    }
    m_status->setText(QString::fromUtf8("Работает. Клавиша, нажатая в этом окне, передаётся "
                                        "программе как Enter."));
    return true;
}

QString ChildLogWindow::text() const
{
    return m_view->toPlainText();
}

bool ChildLogWindow::isRunning() const
{
    return m_child.state() != QProcess::NotRunning;
}

void ChildLogWindow::keyPressEvent(QKeyEvent *event)
{
    // Keys without text, such as Shift alone, send nothing and go to the base class.
    if (isRunning() && !event->text().isEmpty()) {
        m_child.write("\n");
        return;
    }
    QWidget::keyPressEvent(event);
}

void ChildLogWindow::closeEvent(QCloseEvent *event)
{
    if (isRunning()) {
        m_child.kill();
        m_child.waitForFinished(killWaitMs);
    }
    event->accept();
}

void ChildLogWindow::readOutput()
{
    // The decoder keeps an incomplete multibyte character for the next chunk, so one split between
    // two reads comes out whole.
    append(m_decoder->toUnicode(m_child.readAllStandardOutput()));
}

void ChildLogWindow::finished(int exitCode, QProcess::ExitStatus status)
{
    // Output may still be buffered when the process ends; it is shown before the status changes.
    readOutput();
    if (status == QProcess::NormalExit)
        m_status->setText(QString::fromUtf8("Завершено, код %1.").arg(exitCode));
    else
        m_status->setText(QString::fromUtf8("Прервано."));
    // A crashed or killed child has no meaningful exit code, so listeners get -1.
    emit childFinished(status == QProcess::NormalExit ? exitCode : -1);
}

void ChildLogWindow::append(const QString &text)
{
    if (text.isEmpty())
        return;
    // Insertion happens at the text cursor, which a click may have moved. No paragraph is added:
    // "ab" then "c" reads "abc".
    m_view->moveCursor(QTextCursor::End);
    m_view->insertPlainText(text);
    m_view->moveCursor(QTextCursor::End);
}
