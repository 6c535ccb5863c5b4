#include "engine/modbuslinestate.h"

#include <QHash>

namespace {

std::mutex registryLock;
QHash<QIODevice *, std::shared_ptr<ModbusLineState>> registry;

} // namespace

std::shared_ptr<ModbusLineState> ModbusLineState::forLine(QIODevice *line)
{
    std::lock_guard<std::mutex> guard(registryLock);
    std::shared_ptr<ModbusLineState> &state = registry[line];
    if (!state) {
        state = std::make_shared<ModbusLineState>();
        // A later line object at the same address must not inherit this state.
        if (line)
            QObject::connect(line, &QObject::destroyed, [line] {
                std::lock_guard<std::mutex> g(registryLock);
                registry.remove(line);
            });
    }
    return state;
}
