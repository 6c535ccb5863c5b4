/*
 * Runs libmodbus as an RTU slave on its own thread, with a second thread copying bytes between two
 * pseudo-terminal pairs. Requests written to portPath() cross from m_near to m_far, where serve()
 * answers them from the register map, and the answers go back the same way. The map is guarded by
 * m_lock, since tests may set and read it while the server runs.
 */
#include "tests/support/libmodbusslave.h"

#include <modbus/modbus.h>

#include <cerrno>
#include <poll.h>
#include <unistd.h>

LibmodbusSlave::LibmodbusSlave(int address) : m_address(address)
{
    m_map = modbus_mapping_new(MapSize, MapSize, MapSize, MapSize);
}

LibmodbusSlave::~LibmodbusSlave()
{
    stop();
    modbus_mapping_free(m_map);
}

bool LibmodbusSlave::start()
{
    if (!m_near.isValid() || !m_far.isValid() || !m_map) {
        m_error = "no pseudo-terminal";
        return false;
    }
    m_ctx = modbus_new_rtu(m_far.slavePath().toLocal8Bit().constData(), 115200, 'N', 8, 1);
    if (!m_ctx || modbus_set_slave(m_ctx, m_address) != 0 || modbus_connect(m_ctx) != 0) {
        m_error = QString::fromLocal8Bit(modbus_strerror(errno));
        if (m_ctx)
            modbus_free(m_ctx);
        m_ctx = nullptr;
        return false;
    }
    // modbus_receive() gives up after 50 ms without a request, so that serve() looks at m_running
    // again and stop() can join it.
    modbus_set_indication_timeout(m_ctx, 0, 50000);
    m_running = true;
    m_relay = std::thread([this] { relay(); });
    m_server = std::thread([this] { serve(); });
    return true;
}

void LibmodbusSlave::stop()
{
    if (!m_running)
        return;
    m_running = false;
    // Both threads end before the context is freed, as serve() uses it.
    m_server.join();
    m_relay.join();
    modbus_close(m_ctx);
    modbus_free(m_ctx);
    m_ctx = nullptr;
}

void LibmodbusSlave::relay()
{
    while (m_running) {
        pollfd fds[2] = {{m_near.masterFd(), POLLIN, 0}, {m_far.masterFd(), POLLIN, 0}};
        if (::poll(fds, 2, 20) <= 0)
            continue;
        if (fds[0].revents & POLLIN)
            m_far.writeMaster(m_near.drainMaster());
        if (fds[1].revents & POLLIN)
            m_near.writeMaster(m_far.drainMaster());
    }
}

void LibmodbusSlave::serve()
{
    uint8_t request[MODBUS_RTU_MAX_ADU_LENGTH];
    while (m_running) {
        const int n = modbus_receive(m_ctx, request);
        if (n <= 0)
            continue;
        // Locked only after a request has come, so setters need not wait for one.
        std::lock_guard<std::mutex> g(m_lock);
        modbus_reply(m_ctx, request, n, m_map);
    }
}

void LibmodbusSlave::setCoil(int a, bool on)
{
    std::lock_guard<std::mutex> g(m_lock);
    // The address is the index itself and must be from 0 to MapSize - 1, 999.
    m_map->tab_bits[a] = on;
}

void LibmodbusSlave::setDiscreteInput(int a, bool on)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_map->tab_input_bits[a] = on;
}

void LibmodbusSlave::setHoldingRegister(int a, quint16 v)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_map->tab_registers[a] = v;
}

void LibmodbusSlave::setInputRegister(int a, quint16 v)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_map->tab_input_registers[a] = v;
}

bool LibmodbusSlave::coil(int a) const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_map->tab_bits[a];
}

quint16 LibmodbusSlave::holdingRegister(int a) const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_map->tab_registers[a];
}
