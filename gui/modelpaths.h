#ifndef MODELPATHS_H
#define MODELPATHS_H

#include <QString>

// The device model file the device form opens; the main window changes it.
extern QString currentModelPath;
// The model of the "Tervanes" start.
extern QString presetModelPath;

#endif
