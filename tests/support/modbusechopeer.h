#ifndef MODBUSECHOPEER_H
#define MODBUSECHOPEER_H

#include "tests/support/simulatedpeer.h"

#include <QByteArray>
#include <QList>

// A sensor unit that echoes every Modbus RTU frame it takes, as units do for
// single writes. Units of this kind are written to one byte at a time with
// long pauses, so a frame ends where its CRC comes out right, not at a
// pause; bytes that make no frame within 300 ms are logged as a bad frame
// and get no echo. setSilent() makes the
// unit take frames without ever answering.
class ModbusEchoPeer : public SimulatedPeer
{
public:
    explicit ModbusEchoPeer(int baud = 0);
    ~ModbusEchoPeer() override;

    void setSilent(bool silent) { m_silent = silent; }
    // Frames taken so far, with their CRC; and those whose CRC was wrong.
    QList<QByteArray> frames() const;
    QList<QByteArray> badFrames() const;

protected:
    void onByte(char c) override;
    void onIdle(long long nowNs, long long lastByteNs) override;

private:
    std::atomic<bool> m_silent{false};
    QByteArray m_frame;
    QList<QByteArray> m_frames;
    QList<QByteArray> m_bad;
    mutable std::mutex m_lock;
};

#endif
