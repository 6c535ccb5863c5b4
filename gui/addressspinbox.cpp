#include "gui/addressspinbox.h"

#include "engine/genericmodbusdevice.h"

namespace {

const int broadcastAddress = 0;

} // namespace

AddressSpinBox::AddressSpinBox(QWidget *parent) : HexSpinBox(parent)
{
    setRange(-1, GenericModbusDevice::LastSlaveAddress);
    setSpecialValueText(QString::fromUtf8("По умолчанию"));
    setValue(-1);
}

void AddressSpinBox::stepBy(int steps)
{
    const int from = value();
    int to = qBound(minimum(), from + steps, maximum());
    if (to == broadcastAddress)
        to = from < broadcastAddress ? int(GenericModbusDevice::FirstSlaveAddress) : -1;
    setValue(to);
    selectAll();
}

QValidator::State AddressSpinBox::validate(QString &text, int &pos) const
{
    const QValidator::State state = HexSpinBox::validate(text, pos);
    // Still typing ("0x0" on the way to "0x0a") is allowed; committing 0 is
    // not, and the box goes back to its last value.
    if (state == QValidator::Acceptable && valueFromText(text) == broadcastAddress)
        return QValidator::Intermediate;
    return state;
}
