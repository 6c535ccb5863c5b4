#ifndef DEVICEMODELREADER_H
#define DEVICEMODELREADER_H

#include "engine/paramdescriptor.h"

#include <QXmlStreamReader>

class HWUnit;
class Protocol;
class QIODevice;
class QObject;

// Reads a device model file (XML, "device" version "1.0") into a
// hardware-unit record: its name, its parameter descriptors and one protocol
// object per "protocol" element.
class DeviceModelReader : public QXmlStreamReader
{
public:
    // parent: the Qt parent of the protocols that the reader creates.
    explicit DeviceModelReader(QObject *parent = nullptr);

    // Reads a whole file into the unit, or, without one, into a new unit that
    // the caller takes over (unit()). False with errorString(), lineNumber()
    // and columnNumber() when the file is refused or malformed; what was read
    // before the fault stays in the unit.
    bool read(QIODevice *device, HWUnit *unit = nullptr);
    HWUnit *unit() const { return unit_; }

private:
    void readDevice();
    void readParameters();
    void readProtocols();
    Protocol *createProtocol(const QStringRef &type);

    HWUnit *unit_ = nullptr;
    QObject *parent_ = nullptr;
    ParamDescriptor::SettingRange range_;
};

#endif
