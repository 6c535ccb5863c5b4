#ifndef DEVICEMODELDUMP_H
#define DEVICEMODELDUMP_H

#include <QString>

class ParamDescriptor;
class TransferUnit;

// One-line texts of what a device model file produced, for comparing models
// field by field in tests.
QString dumpDescriptor(const ParamDescriptor &d);
QString dumpCell(const TransferUnit &u);

#endif
