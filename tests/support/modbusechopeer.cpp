/*
 * Gathers bytes until their CRC comes out right, logs them as a frame and, unless silenced, sends
 * them back; bytes left over after a pause go to a second log.
 */
#include "tests/support/modbusechopeer.h"

#include "tests/support/rtuframe.h"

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

void ModbusEchoPeer::onByte(char c)
{
    m_frame.append(c);
    // Tried anew after each byte from the fourth on, since address, function and two CRC bytes are
    // the least a frame can have.
    if (m_frame.size() < 4 || !RtuFrame::hasValidCrc(m_frame))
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
