#ifndef DEVICEMODELDUMP_H
#define DEVICEMODELDUMP_H

#include <QByteArray>
#include <QString>

class HWUnit;
class ParamDescriptor;
class TransferUnit;

// One-line texts of what a device model file produced, for comparing models
// field by field in tests.
QString dumpDescriptor(const ParamDescriptor &d);
QString dumpCell(const TransferUnit &u);
// The name, every descriptor and every protocol with its cells, one per line.
QString dumpUnit(const HWUnit &unit);

// The unit as a whole device model document, as the device views save it.
QByteArray writeDocument(const HWUnit &unit);

#endif
