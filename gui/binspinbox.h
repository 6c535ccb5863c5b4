#ifndef BINSPINBOX_H
#define BINSPINBOX_H

#include "gui/radixspinbox.h"

// An integer spin box that shows and accepts its value in base 2, without a
// prefix (binary parameter values). A text is accepted only when it is the
// digits 0 and 1 and fits an int; anything else cannot be typed. GUI thread
// only.
class BinSpinBox : public RadixSpinBox
{
    Q_OBJECT
public:
    explicit BinSpinBox(QWidget *parent = nullptr);
};

#endif
