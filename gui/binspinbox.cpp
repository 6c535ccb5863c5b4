/*
 * Passes its base class radix 2 and a pattern demanding at least one digit.
 */
#include "gui/binspinbox.h"

namespace {

const QRegularExpression &pattern()
{
    static const QRegularExpression re(QStringLiteral("\\A([0-1])+\\z"));
    return re;
}

} // namespace

BinSpinBox::BinSpinBox(QWidget *parent) : RadixSpinBox(2, pattern(), parent) {}
