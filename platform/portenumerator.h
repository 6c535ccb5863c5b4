#ifndef PORTENUMERATOR_H
#define PORTENUMERATOR_H

#include <QStringList>

// The machine's serial ports (system locations such as /dev/ttyUSB0), followed
// by the ports added through TERVANE_COM_PORTS that are not among them
// (pseudo-terminals are not listed by the system).
QStringList availablePortNames();

#endif
