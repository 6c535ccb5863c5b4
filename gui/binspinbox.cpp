#include "gui/binspinbox.h"

#include "gui/numbereditor.h"

#include <QRegularExpression>

namespace {

const QRegularExpression &pattern()
{
    static const QRegularExpression re(QStringLiteral("\\A([0-1])+\\z"));
    return re;
}

} // namespace

BinSpinBox::BinSpinBox(QWidget *parent) : QSpinBox(parent) {}

QValidator::State BinSpinBox::validate(QString &text, int &) const
{
    bool ok = false;
    NumberEditor::readWhole(text, pattern(), 2, &ok);
    return ok ? QValidator::Acceptable : QValidator::Invalid;
}

int BinSpinBox::valueFromText(const QString &text) const
{
    return NumberEditor::readWhole(text, pattern(), 2);
}

QString BinSpinBox::textFromValue(int value) const
{
    return NumberEditor::signedText(value, 2);
}
