#include "tests/support/modbusechopeer.h"

#include <algorithm>

ModbusEchoPeer::ModbusEchoPeer(int baud) : SimulatedPeer(baud) {}

ModbusEchoPeer::~ModbusEchoPeer()
{
    stop();
}

QList<QByteArray> ModbusEchoPeer::frames() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_frames;
}

QList<QByteArray> ModbusEchoPeer::badFrames() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bad;
}

quint16 ModbusEchoPeer::crc16(const QByteArray &bytes)
{
    quint16 crc = 0xffff;
    for (char c : bytes) {
        crc ^= static_cast<quint8>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<quint16>((crc >> 1) ^ 0xa001) : (crc >> 1);
    }
    return crc;
}

QByteArray ModbusEchoPeer::withCrc(const QByteArray &frame)
{
    const quint16 crc = crc16(frame);
    QByteArray out = frame;
    out.append(static_cast<char>(crc & 0xff));
    out.append(static_cast<char>(crc >> 8));
    return out;
}

void ModbusEchoPeer::onByte(char c)
{
    m_frame.append(c);
}

void ModbusEchoPeer::onIdle(long long nowNs, long long lastByteNs)
{
    const long long gap = std::max(2000000LL, characterNs() * 7 / 2);
    if (m_frame.isEmpty() || nowNs - lastByteNs < gap)
        return;
    const QByteArray frame = m_frame;
    m_frame.clear();
    const bool good = frame.size() >= 4 && withCrc(frame.left(frame.size() - 2)) == frame;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        (good ? m_frames : m_bad).append(frame);
    }
    if (good && !m_silent)
        send(frame);
}
