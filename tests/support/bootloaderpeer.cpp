/*
 * Plays the device's side of a flashing as a state machine: onByte() moves it from query to
 * commands to image, and finish() ends the transfer, either at the set size or from onIdle() after
 * silence.
 */
#include "tests/support/bootloaderpeer.h"

BootloaderPeer::BootloaderPeer(int baud) : SimulatedPeer(baud) {}

BootloaderPeer::~BootloaderPeer()
{
    // Needed here: after this destructor, calls no longer reach the onByte() and onIdle() of this
    // class.
    stop();
}

void BootloaderPeer::onByte(char c)
{
    switch (m_state) {
    case WaitingForQuery:
    case Commands:
        if (c == '?') {
            if (m_prompt) {
                ++m_prompts;
                m_state = Commands;
                send(">");
            }
        } else if (m_state == Commands && (c == 'd' || c == 'r' || c == 'v')) {
            m_commands.append(c);
            send(QByteArray(1, c));
            if (c == 'v')
                m_state = Image;
        }
        break;
    case Image:
        m_image.append(c);
        // Byte 64 completes block 0. A hang-up leaves the switch early, so its block gets no '.'.
        if (m_image.size() % 64 == 0) {
            const int block = m_image.size() / 64 - 1;
            if (block == m_hangUpBlock) {
                m_state = Done;
                hangUp();
                break;
            }
            if (m_ackStop < 0 || block < m_ackStop)
                send(".");
        }
        // A full last block gets '.' and then "OK!", a shorter one only "OK!".
        if (m_imageSize >= 0 && m_image.size() >= m_imageSize)
            finish();
        break;
    case Done:
        break;
    }
}

void BootloaderPeer::onIdle(long long nowNs, long long lastByteNs)
{
    if (m_state == Image && m_imageSize < 0 && !m_image.isEmpty() &&
        nowNs - lastByteNs >= m_endGapNs)
        finish();
}

void BootloaderPeer::finish()
{
    m_state = Done;
    send("OK!");
    m_finished = true;
}

QByteArray generatedImage(int size)
{
    QByteArray image(size, '\0');
    quint32 x = 0x12345678;
    for (char &c : image) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return image;
}
