#ifndef LIBMODBUSSLAVE_H
#define LIBMODBUSSLAVE_H

#include "tests/support/ptypair.h"

#include <QString>

#include <atomic>
#include <mutex>
#include <thread>

struct _modbus;
struct _modbus_mapping_t;

// The libmodbus RTU slave (modbus_receive / modbus_reply) as an independent
// peer for tests. libmodbus opens a device path of its own, so two
// pseudo-terminal pairs are joined by a relay: the program under test opens
// portPath(), libmodbus the other pair's slave end.
//
//     LibmodbusSlave peer(1);
//     peer.setHoldingRegister(5, 1234);
//     QVERIFY(peer.start());
//     SerialLine line(peer.portPath()); ...
//
// The maps hold 1000 entries of each kind; accessors lock against the
// server thread.
class LibmodbusSlave
{
public:
    enum { MapSize = 1000 };

    explicit LibmodbusSlave(int address = 1);
    ~LibmodbusSlave();
    LibmodbusSlave(const LibmodbusSlave &) = delete;
    LibmodbusSlave &operator=(const LibmodbusSlave &) = delete;

    bool start();
    void stop();
    QString portPath() const { return m_near.slavePath(); }
    QString errorString() const { return m_error; }

    void setCoil(int address, bool on);
    void setDiscreteInput(int address, bool on);
    void setHoldingRegister(int address, quint16 value);
    void setInputRegister(int address, quint16 value);
    bool coil(int address) const;
    quint16 holdingRegister(int address) const;

private:
    void relay();
    void serve();

    int m_address;
    PtyPair m_near;
    PtyPair m_far;
    _modbus *m_ctx = nullptr;
    _modbus_mapping_t *m_map = nullptr;
    mutable std::mutex m_lock;
    std::atomic<bool> m_running{false};
    std::thread m_relay;
    std::thread m_server;
    QString m_error;
};

#endif
