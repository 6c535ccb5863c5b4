/*
 * Walks a device model's XML from the root down and fills an HWUnit. read() checks the root
 * element and prepares the unit, then readDevice() hands each known child to its own reader and
 * skips the rest. Every reader must consume its element up to the end tag, because the next
 * readNextStartElement() call relies on that position.
 */
#include "engine/devicemodelreader.h"

#include "engine/adcfilewatcher.h"
#include "engine/hwunit.h"
#include "engine/modbustransferunit.h"
#include "engine/modbuswatcher.h"
#include "engine/testwatcher.h"

#include <QCoreApplication>
#include <QIODevice>

namespace {

// Gives every protocol class one function signature, so that the table below can hold them side by
// side.
template <typename T> Protocol *make(QObject *parent)
{
    return new T(parent, true);
}

// The protocol classes by the "type" of their element; any other type is a
// plain transfer-unit watcher.
const struct
{
    const char *type;
    Protocol *(*create)(QObject *parent);
} protocolTypes[] = {
    {"1", make<ModbusWatcher>},
    {"3", make<TestWatcher>},
    {"4", make<ADCFileWatcher>},
};

} // namespace

DeviceModelReader::DeviceModelReader(QObject *parent) : parent_(parent) {}

bool DeviceModelReader::read(QIODevice *input, HWUnit *unit)
{
    unit_ = unit;
    // Without an input, a device set on the reader earlier is used; with neither, the read fails
    // without an error text.
    if (input)
        setDevice(input);
    else if (!device())
        return false;

    if (!readNextStartElement() || name() != QLatin1String("device") ||
        attributes().value(QLatin1String("version")) != QLatin1String("1.0")) {
        // A genuine XML error keeps its own message. Only a wrong root or a document that ends too
        // early gets this one.
        if (error() == NoError || error() == PrematureEndOfDocumentError)
            raiseError(QCoreApplication::translate(
                "DeviceModelReader", "The file is not an device file version 1.0 file."));
        return false;
    }

    // Created only once the root is accepted, so a refused file leaves unit() null if the caller
    // passed none.
    if (!unit_)
        unit_ = new HWUnit(parent_);
    // Reset for each file, so that nothing an earlier read left here carries over into this one.
    range_ = ParamDescriptor::SettingRange();
    ModbusTransferUnit::resetDefaultUpdatingTime();
    readDevice();
    return !hasError();
}

void DeviceModelReader::readDevice()
{
    while (readNextStartElement()) {
        if (name() == QLatin1String("parameters"))
            readParameters();
        else if (name() == QLatin1String("device_name"))
            unit_->setName(readElementText());
        else if (name() == QLatin1String("protocols"))
            readProtocols();
        else
            skipCurrentElement();
    }
}

void DeviceModelReader::readParameters()
{
    while (readNextStartElement()) {
        if (name() == QLatin1String("parameter")) {
            ParamDescriptor d;
            d.readElement(*this, range_);
            // Appended to what the unit already holds; nothing here clears a unit that the caller
            // passed in.
            unit_->descriptors.append(d);
        } else {
            skipCurrentElement();
        }
    }
}

void DeviceModelReader::readProtocols()
{
    while (readNextStartElement()) {
        if (name() != QLatin1String("protocol")) {
            skipCurrentElement();
            continue;
        }
        Protocol *p = createProtocol(attributes().value(QLatin1String("type")));
        p->readElements(*this);
        unit_->protocols.append(p);
    }
}

Protocol *DeviceModelReader::createProtocol(const QStringRef &type)
{
    for (const auto &t : protocolTypes)
        if (type == QLatin1String(t.type))
            return t.create(parent_);
    // A missing type attribute also ends up here, since it matches no entry.
    return make<TransferUnitWatcher>(parent_);
}
