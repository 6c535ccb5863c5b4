/*
 * Converts between an int and its text in one base, with read() as the single parser behind
 * validate() and valueFromText(), so typing and value agree on what counts as a number.
 */
#include "gui/radixspinbox.h"

#include <climits>

RadixSpinBox::RadixSpinBox(int base, const QRegularExpression &pattern, QWidget *parent)
    : QSpinBox(parent), m_base(base), m_pattern(pattern)
{
}

QValidator::State RadixSpinBox::validate(QString &text, int &) const
{
    bool ok = false;
    read(text, &ok);
    return ok ? QValidator::Acceptable : QValidator::Invalid;
}

int RadixSpinBox::valueFromText(const QString &text) const
{
    return read(text);
}

QString RadixSpinBox::textFromValue(int value) const
{
    // QString::number writes a negative number in base 16 or 2 as its
    // 64-bit two's complement.
    const qint64 v = value;
    // The sign is therefore written apart from the magnitude: -26 in base 16 gives "-1a". In 64
    // bits even INT_MIN can be negated.
    return v < 0 ? QLatin1Char('-') + QString::number(-v, m_base) : QString::number(v, m_base);
}

int RadixSpinBox::read(const QString &text, bool *ok) const
{
    bool fits = false;
    qint64 v = 0;
    if (m_pattern.match(text).hasMatch()) {
        QString digits = text;
        if (m_base == 16 && digits.startsWith(QLatin1String("0x")))
            digits.remove(0, 2);
        v = digits.toLongLong(&fits, m_base);
        fits = fits && v <= INT_MAX;
    }
    if (ok)
        *ok = fits;
    return fits ? int(v) : 0;
}
