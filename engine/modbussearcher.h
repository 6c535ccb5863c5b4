#ifndef MODBUSSEARCHER_H
#define MODBUSSEARCHER_H

#include "engine/protocol.h"

// The protocol of the "Unknown device" unit: named, without cells, runs an
// event loop and sends nothing.
class ModbusSearcher : public Protocol
{
    Q_OBJECT
public:
    explicit ModbusSearcher(QObject *parent = nullptr, bool cyclic = true);
};

#endif
