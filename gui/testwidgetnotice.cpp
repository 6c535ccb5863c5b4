#include "gui/testwidget.h"

#include <QDateTime>
#include <QLabel>

// The notice above the test view's table: why the device's values are not
// fresh, while polls fail in a row or after the line went away.

namespace {

// One or two failed polls pass without a word: a busy line may lose an
// answer now and then.
const int failuresBeforeNotice = 3;

QString lastAnswerText(const QDateTime &lastAnswer)
{
    if (!lastAnswer.isValid())
        return QStringLiteral("ответов не было");
    const bool today = lastAnswer.date() == QDate::currentDate();
    return lastAnswer.toString(today ? QStringLiteral("HH:mm:ss")
                                     : QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

} // namespace

QLabel *TestWidget::makeFailureNotice()
{
    auto *notice = new QLabel(this);
    notice->setObjectName(QStringLiteral("failureNotice"));
    notice->setWordWrap(true);
    notice->setTextFormat(Qt::PlainText);
    notice->setStyleSheet(
        QStringLiteral("QLabel { background: #ffd8a8; color: black; padding: 4px; }"));
    notice->hide();
    return notice;
}

void TestWidget::showPollFailures(int inARow, const QString &reason, const QDateTime &lastAnswer)
{
    if (!failureNotice)
        return;
    if (inARow == 0) {
        failureNotice->hide();
        return;
    }
    if (inARow < failuresBeforeNotice)
        return;
    failureNotice->setText(QStringLiteral("Опрос не удаётся: %1 (неудачных запросов подряд: %2). "
                                          "Последний верный ответ: %3.")
                               .arg(reason)
                               .arg(inARow)
                               .arg(lastAnswerText(lastAnswer)));
    failureNotice->show();
}

void TestWidget::showLineLost(const QString &reason)
{
    if (!failureNotice)
        return;
    failureNotice->setText(QStringLiteral("Опрос остановлен, связь потеряна: %1.").arg(reason));
    failureNotice->show();
}
