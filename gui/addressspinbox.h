#ifndef ADDRESSSPINBOX_H
#define ADDRESSSPINBOX_H

#include "gui/hexspinbox.h"

// The device address box of the main window: a Modbus slave address from 1
// to 247 in base 16, or -1, shown as "По умолчанию", for the address the
// device model gives. 0 is the broadcast address, which no slave answers and
// every slave on the line obeys, so the box never takes it: a step jumps
// over it and a typed 0 is not accepted. GUI thread only.
class AddressSpinBox : public HexSpinBox
{
    Q_OBJECT
public:
    explicit AddressSpinBox(QWidget *parent = nullptr);

    void stepBy(int steps) override;

protected:
    QValidator::State validate(QString &text, int &pos) const override;
};

#endif
