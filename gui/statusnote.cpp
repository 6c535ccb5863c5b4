#include "gui/statusnote.h"

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

QLabel *StatusNote::add(QMainWindow *window, const QString &objectName)
{
    auto note = new QLabel;
    note->setObjectName(objectName);
    note->setTextFormat(Qt::PlainText);
    note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    window->statusBar()->addWidget(note, 1);
    note->hide();
    return note;
}

void StatusNote::set(QMainWindow *window, QLabel *note, const QString &text)
{
    note->setText(text);
    // The status bar brings back, when its message goes, only what was not
    // hidden or shown by hand while the message was up.
    if (text.isEmpty())
        note->hide();
    else if (note->isHidden() && window->statusBar()->currentMessage().isEmpty())
        note->show();
}
