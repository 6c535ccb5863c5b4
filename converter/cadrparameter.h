#ifndef CADRPARAMETER_H
#define CADRPARAMETER_H

#include <QDateTime>
#include <QtGlobal>

// One entry of the frame table's parameter list; its raw bytes are kept from
// frame to frame, so a value spread over several frames is assembled here.
struct CadrParameter
{
    quint8 raw[4] = {0, 0, 0, 0}; // byte position 0 is the least significant
    bool updated = false;
    QDateTime time;
    qint64 seconds = 0; // the same instant in seconds since 1970 (UTC)
    qint32 length = 0;
    qint32 isSigned = 0; // 1: the value is signed
    float mul = 0;       // divisor of the raw value
    qint32 timeMark = 0; // 1 for type "time_vq580"; nothing depends on it

    qint32 rawValue() const
    {
        return qint32(quint32(raw[0]) | quint32(raw[1]) << 8 | quint32(raw[2]) << 16 |
                      quint32(raw[3]) << 24);
    }
};

#endif
