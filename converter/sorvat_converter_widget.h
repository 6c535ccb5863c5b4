#ifndef SORVAT_CONVERTER_WIDGET_H
#define SORVAT_CONVERTER_WIDGET_H

#include <QWidget>

namespace Ui {
class sorvat_converter_widget;
}

// A panel for the daily archive export with a choice of the station's inputs
// and a target file. It is a form only: no window shows it, and nothing it
// holds is read by the export.
class sorvat_converter_widget : public QWidget
{
    Q_OBJECT
public:
    explicit sorvat_converter_widget(QWidget *parent = nullptr);
    ~sorvat_converter_widget() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    Ui::sorvat_converter_widget *ui;
};

#endif
