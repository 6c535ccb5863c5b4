#ifndef CADRDESCRIPTOR_H
#define CADRDESCRIPTOR_H

#include <QtGlobal>

// One entry of the frame table's cadr list: where each of a frame's four data
// bytes goes.
struct CadrDescriptor
{
    struct DataByte
    {
        qint32 parameter = -1;    // index in the parameter list; -1: byte unused
        qint32 parameterByte = 0; // byte position in that parameter's raw value
    };

    qint32 id = 0;
    DataByte dataBytes[4];
};

#endif
