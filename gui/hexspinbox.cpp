#include "gui/hexspinbox.h"

#include "gui/numbereditor.h"

#include <QRegularExpression>

namespace {

// ASCII digits only: \d would let other scripts' digits through, which no
// conversion to a number reads.
const QRegularExpression &pattern()
{
    static const QRegularExpression re(QStringLiteral("\\A(0x)?([0-9]|[a-f]|[A-F])+\\z"));
    return re;
}

} // namespace

HexSpinBox::HexSpinBox(QWidget *parent) : QSpinBox(parent)
{
    setPrefix(QStringLiteral("0x"));
}

QValidator::State HexSpinBox::validate(QString &text, int &) const
{
    bool ok = false;
    NumberEditor::readWhole(text, pattern(), 16, &ok);
    return ok ? QValidator::Acceptable : QValidator::Invalid;
}

int HexSpinBox::valueFromText(const QString &text) const
{
    return NumberEditor::readWhole(text, pattern(), 16);
}

QString HexSpinBox::textFromValue(int value) const
{
    return NumberEditor::signedText(value, 16);
}
