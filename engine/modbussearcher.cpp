/*
 * Passes its arguments on to Protocol and sets a translated name.
 */
#include "engine/modbussearcher.h"

ModbusSearcher::ModbusSearcher(QObject *parent, bool cyclic) : Protocol(parent, cyclic)
{
    setProtocolName(tr("Search Modbus Devices"));
}
