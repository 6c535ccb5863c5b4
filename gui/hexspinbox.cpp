#include "gui/hexspinbox.h"

namespace {

// ASCII digits only: \d would let other scripts' digits through, which no
// conversion to a number reads.
const QRegularExpression &pattern()
{
    static const QRegularExpression re(QStringLiteral("\\A(0x)?([0-9]|[a-f]|[A-F])+\\z"));
    return re;
}

} // namespace

HexSpinBox::HexSpinBox(QWidget *parent) : RadixSpinBox(16, pattern(), parent)
{
    setPrefix(QStringLiteral("0x"));
}
