#ifndef RADIXSPINBOX_H
#define RADIXSPINBOX_H

#include <QRegularExpression>
#include <QSpinBox>

// An integer spin box that shows and accepts its value in one base (2 or 16),
// a negative value with a minus sign before its digits. A text is accepted
// only when the whole of it matches the box's pattern and its number fits an
// int; anything else cannot be typed. The base of HexSpinBox and BinSpinBox.
// GUI thread only.
class RadixSpinBox : public QSpinBox
{
    Q_OBJECT
public:
    RadixSpinBox(int base, const QRegularExpression &pattern, QWidget *parent = nullptr);

protected:
    QValidator::State validate(QString &text, int &pos) const override;
    int valueFromText(const QString &text) const override;
    QString textFromValue(int value) const override;

private:
    // The number the text gives, "0x" allowed before base-16 digits; 0 (and
    // *ok false) for a text that does not match or does not fit.
    int read(const QString &text, bool *ok = nullptr) const;

    int m_base;
    QRegularExpression m_pattern;
};

#endif
