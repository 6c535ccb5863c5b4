#include "gui/testwidget.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>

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
    // While polling is off nothing polls: a failure that comes now is of a
    // poll that was under way when it was switched off.
    if (inARow == 0 || !pollButton->isChecked()) {
        hidePollFailures();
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

// A lost line stays told: polling ended for good.
void TestWidget::hidePollFailures()
{
    if (failureNotice && !lineLost)
        failureNotice->hide();
}

void TestWidget::showLineLost(const QString &reason)
{
    if (!failureNotice)
        return;
    lineLost = true;
    failureNotice->setText(QStringLiteral("Опрос остановлен, связь потеряна: %1.").arg(reason));
    failureNotice->show();
}
