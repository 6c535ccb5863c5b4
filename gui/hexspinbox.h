#ifndef HEXSPINBOX_H
#define HEXSPINBOX_H

#include "gui/radixspinbox.h"

// An integer spin box that shows and accepts its value in base 16 behind the
// prefix "0x" (device addresses, registers, hexadecimal parameter values).
// A text is accepted only when it is hexadecimal digits, with or without the
// prefix, and fits an int; anything else cannot be typed. GUI thread only.
class HexSpinBox : public RadixSpinBox
{
    Q_OBJECT
public:
    explicit HexSpinBox(QWidget *parent = nullptr);
};

#endif
