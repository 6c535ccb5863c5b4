#ifndef BINSPINBOX_H
#define BINSPINBOX_H

#include <QSpinBox>

// An integer spin box that shows and accepts its value in base 2, without a
// prefix (binary parameter values). A text is accepted only when it is the
// digits 0 and 1 and fits an int; anything else cannot be typed. GUI thread
// only.
class BinSpinBox : public QSpinBox
{
    Q_OBJECT
public:
    explicit BinSpinBox(QWidget *parent = nullptr);

protected:
    QValidator::State validate(QString &text, int &pos) const override;
    int valueFromText(const QString &text) const override;
    QString textFromValue(int value) const override;
};

#endif
