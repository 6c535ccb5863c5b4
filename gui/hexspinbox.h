#ifndef HEXSPINBOX_H
#define HEXSPINBOX_H

#include <QSpinBox>

// An integer spin box that shows and accepts its value in base 16 behind the
// prefix "0x" (device addresses, registers, hexadecimal parameter values).
// A text is accepted only when it is hexadecimal digits, with or without the
// prefix, and fits an int; anything else cannot be typed. GUI thread only.
class HexSpinBox : public QSpinBox
{
    Q_OBJECT
public:
    explicit HexSpinBox(QWidget *parent = nullptr);

protected:
    QValidator::State validate(QString &text, int &pos) const override;
    int valueFromText(const QString &text) const override;
    QString textFromValue(int value) const override;
};

#endif
