#include "tests/support/modbusechopeer.h"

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
    if (m_frame.size() < 4 || withCrc(m_frame.left(m_frame.size() - 2)) != m_frame)
        return;
    const QByteArray frame = m_frame;
    m_frame.clear();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_frames.append(frame);
    }
    if (!m_silent)
        send(frame);
}

void ModbusEchoPeer::onIdle(long long nowNs, long long lastByteNs)
{
    if (m_frame.isEmpty() || nowNs - lastByteNs < 300 * 1000000LL)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    m_bad.append(m_frame);
    m_frame.clear();
}
