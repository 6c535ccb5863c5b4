// Answers come from whatever sits on the serial line: another master, noise,
// a device that miscounts. The input's first two bytes choose a request
// (function 1 to 6 and a quantity), the rest arrives as the answer. Polling
// must return only addresses of the request, ascending, and values a
// register or coil can hold; an edited value from the same bytes must not
// upset the parameter texts.
#include "engine/genericmodbusdevice.h"
#include "engine/modbusdata.h"
#include "engine/paramvalue.h"
#include "tests/support/cannedline.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void pollOnce(const uint8_t *data, size_t size)
{
    const int function = data[0] % 6 + 1;
    const quint16 quantity = quint16(data[1] % 130 + 1);
    const QByteArray answer(reinterpret_cast<const char *>(data + 2), int(size - 2));
    CannedLine line(answer);
    GenericModbusDevice device(&line, quint8(answer.isEmpty() ? 1 : answer[0]));
    device.open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    const bool write = function == 5 || function == 6;
    ModbusData request =
        write ? ModbusData(nullptr, quint8(function), 0x10, QByteArray::fromHex("10000500"),
                           ModbusData::WriteMode, -1)
              : ModbusData(nullptr, quint8(function), 0x10, quantity, ModbusData::ReadMode, 1000);
    const QList<quint16> changed = request.poll(&device);
    const int count = request.count();
    for (int i = 0; i < changed.size(); ++i) {
        if (changed[i] < 0x10 || changed[i] >= 0x10 + count)
            std::abort();
        if (i > 0 && changed[i] <= changed[i - 1])
            std::abort();
        const int v = request.registerValue(changed[i]);
        if (!write && (v < 0 || v > 0xffff || (function <= 2 && v > 1)))
            std::abort();
    }
}

void editValue(const uint8_t *data, size_t size)
{
    ParamDescriptor d;
    d.setFormat(data[0] & 7);
    d.digits = data[1];
    d.scale = qint8(int(data[0] >> 3) - 16);
    ParamValue v(&d);
    const QString text =
        QString::fromLatin1(reinterpret_cast<const char *>(data + 2), int(size - 2));
    v.setFromText(text);
    v.setFromText(QVariant(text.toDouble()));
    if (v.value.size() != d.byteLength())
        std::abort();
    v.displayText();
    v.belowMin();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    if (size < 2)
        return 0;
    pollOnce(data, size);
    editValue(data, size);
    return 0;
}
