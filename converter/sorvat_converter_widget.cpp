/*
 * Builds the form from its generated layout and renews its texts when the language changes.
 */
#include "converter/sorvat_converter_widget.h"

#include "ui_sorvat_converter_widget.h"

#include <QEvent>

sorvat_converter_widget::sorvat_converter_widget(QWidget *parent)
    : QWidget(parent), ui(new Ui::sorvat_converter_widget)
{
    ui->setupUi(this);
}

sorvat_converter_widget::~sorvat_converter_widget()
{
    // Frees only the form object; Qt deletes the child widgets.
    delete ui;
}

void sorvat_converter_widget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
    QWidget::changeEvent(event);
}
