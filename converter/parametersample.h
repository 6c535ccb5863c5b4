#ifndef PARAMETERSAMPLE_H
#define PARAMETERSAMPLE_H

#include <QDateTime>
#include <QtGlobal>

// One decoded archive sample. Right after a frame has been read and before it
// is decoded, index holds the frame's cadr id and raw its four data bytes.
struct ParameterSample
{
    qint32 index = 0;     // position of the parameter in the frame table
    QDateTime time;       // local time of the frame that last updated it
    qint64 seconds = 0;   // the same instant in seconds since 1970 (UTC)
    quint32 timeWord = 0; // packed time of the last frame read
    qint32 raw = 0;       // assembled raw value
    // raw divided by the divisor. A double: a float cannot hold the three
    // decimals of a 3-byte pressure (8388.607 would come out as 8388.607421875).
    double value = 0;
};

#endif
