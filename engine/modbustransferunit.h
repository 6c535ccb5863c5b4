#ifndef MODBUSTRANSFERUNIT_H
#define MODBUSTRANSFERUNIT_H

#include "engine/transferunit.h"

class QXmlStreamReader;
class QXmlStreamWriter;

// A transfer unit for one Modbus register or coil: data always holds the
// 16-bit register value, low byte first (a coil's state in the low byte).
class ModbusTransferUnit : public TransferUnit
{
public:
    ModbusTransferUnit();
    // Reads the "cell" element the reader stands on and leaves the reader on
    // its end element. A cell without a type byte is an input register.
    explicit ModbusTransferUnit(QXmlStreamReader &reader);

    // Writes one "cell" element.
    virtual void writeXml(QXmlStreamWriter &writer) const;

    // The updating time of cells that give none of their own. A
    // "default_updating_time_ms" element changes it for the cells read after
    // it; the device model reader resets it for every file. Kept per thread.
    enum { StandardUpdatingTimeMs = 60000 };
    static void resetDefaultUpdatingTime();
    static int defaultUpdatingTime();

    // The 4 data bytes of a single-write request for writeCode 5 or 6:
    // register address, then value, each low byte first. The register's
    // bytes that the value does not fill are taken from data.
    QByteArray writeRequestData(const QByteArray &value, int writeCode) const;
    // Whether a parameter value of valueSize bytes fills both bytes of the
    // register; otherwise a write keeps the register's other byte, which
    // must be read from the device first.
    bool fillsRegister(int valueSize) const
    {
        return transferUnitOffset == 0 && valueSize - paramOffset >= 2;
    }
};

#endif
