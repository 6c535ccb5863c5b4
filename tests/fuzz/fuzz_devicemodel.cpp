// Device model files come from anywhere the user browses to: whatever the
// bytes, reading ends with a result (an error text on refusal), and what was
// read, once written, reads back and writes the same text again.
#include "engine/devicemodelreader.h"
#include "engine/hwunit.h"
#include "engine/protocol.h"
#include "tests/engine/devicemodeldump.h"

#include <QBuffer>
#include <QObject>
#include <QXmlStreamWriter>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool load(const QByteArray &bytes, HWUnit &unit, QObject *owner)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    DeviceModelReader reader(owner);
    const bool ok = reader.read(&buffer, &unit);
    if (!ok && reader.errorString().isEmpty())
        std::abort();
    return ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QObject owner;
    HWUnit unit(&owner);
    if (!load(bytes, unit, &owner))
        return 0;
    const QByteArray first = writeDocument(unit);
    HWUnit again(&owner);
    if (!load(first, again, &owner))
        std::abort();
    if (writeDocument(again) != first)
        std::abort();
    return 0;
}
