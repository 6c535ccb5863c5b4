#ifndef BOOTLOADERPEER_H
#define BOOTLOADERPEER_H

#include "tests/support/simulatedpeer.h"

#include <QByteArray>

// A serial bootloader as the flashing scripts meet it: each '?' is answered
// with the prompt '>'; then the commands d, r and v (each echoed) open the
// transfer, in which every block of 64 bytes is confirmed with '.'. When the
// image is complete (setImageSize) or the line has been silent for the end
// gap after the image began, the bootloader answers "OK" and "!". Tests that
// know the image's size set it: a program on a busy machine can pause
// between two blocks for longer than any gap short enough to keep tests fast.
//
// Faults: setPrompt(false) makes it never answer '?'; setAckStopBlock(k)
// stops the confirmations from block k (counted from 0) on; setHangUpBlock(k)
// makes the device go away when block k has arrived.
class BootloaderPeer : public SimulatedPeer
{
public:
    explicit BootloaderPeer(int baud = 115200);
    ~BootloaderPeer() override;

    void setPrompt(bool on) { m_prompt = on; }
    void setAckStopBlock(int block) { m_ackStop = block; }
    // Goes away (see SimulatedPeer::hangUp) when block k has arrived.
    void setHangUpBlock(int block) { m_hangUpBlock = block; }
    void setImageSize(int bytes) { m_imageSize = bytes; }
    void setEndGapMs(int ms) { m_endGapNs = ms * 1000000LL; }

    // Taken after stop(), or while the program is not talking.
    QByteArray image() const { return m_image; }
    QByteArray commands() const { return m_commands; }
    int prompts() const { return m_prompts; }
    bool finished() const { return m_finished; }

protected:
    void onByte(char c) override;
    void onIdle(long long nowNs, long long lastByteNs) override;

private:
    enum State { WaitingForQuery, Commands, Image, Done };
    void finish();

    bool m_prompt = true;
    int m_ackStop = -1;
    int m_hangUpBlock = -1;
    int m_imageSize = -1;
    long long m_endGapNs = 1000 * 1000000LL;
    State m_state = WaitingForQuery;
    QByteArray m_commands;
    QByteArray m_image;
    int m_prompts = 0;
    std::atomic<bool> m_finished{false};
};

// Bytes that look like a firmware image, the same for the same size.
QByteArray generatedImage(int size);

#endif
