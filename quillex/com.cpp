#include "quillex/com.h"

#include "platform/lasterror.h"
#include "quillex/errortable.h"
#include "quillex/ringbuffer.h"

#include <cstdio>

COM::COM(char *errorText) : ring(new RingBuffer(1024, 100))
{
    errorTable = new ErrorTable("COMERRORS.txt", 5, errorText);
}

COM::~COM()
{
    close();
    delete ring;
    delete errorTable;
}

void COM::startReader()
{
    m_stop.reset();
    m_lost = false;
    threadDone.reset();
    readerThread = std::thread(&COM::readerLoop, this);
}

void COM::stopReader()
{
    if (!readerThread.joinable())
        return;
    // Closing a descriptor does not wake a read blocked on it: wake it first,
    // close only once the reader has left the port.
    m_stop.set();
    Basic_COM::cancelIo();
    threadDone.wait(-1);
    readerThread.join();
}

void COM::readerLoop()
{
    ring->clear();
    while (!m_stop.isSet() && Basic_COM::isOpen()) {
        char byte;
        if (!Basic_COM::read(&byte, 1)) {
            if (lasterror::get() == lasterror::DeviceRemoved) {
                // What came before stays for the script to read.
                m_lost = true;
                threadDone.set();
                return;
            }
            // A line fault must not spin the processor; the wait still ends
            // at once when the line closes.
            m_stop.wait(10);
            continue;
        }
        // Echo before the byte can be taken, so the echo never trails the
        // script's reaction to the byte.
        const int echo = getEcho;
        if (echo == 1)
            std::fputc(static_cast<unsigned char>(byte), stdout);
        else if (echo == 2)
            std::printf("%02x", static_cast<unsigned char>(byte));
        if (echo == 1 || echo == 2)
            std::fflush(stdout);
        ring->put(byte);
    }
    ring->clear();
    threadDone.set();
}

// Before the reader starts, so that an echo never comes ahead of them.
void COM::tellOptionNotes()
{
    const OptionNotes &notes = optionNotes();
    if (onOptionNotes && !(notes.err.empty() && notes.out.empty()))
        onOptionNotes(notes.err, notes.out);
}

int COM::open(const char *options)
{
    stopReader();
    ring->clear();
    const int result = Basic_COM::open(options);
    tellOptionNotes();
    if (!result)
        return 0;
    startReader();
    return 1;
}

void COM::close()
{
    stopReader();
    Basic_COM::close();
}

int COM::read(char *buffer, int count)
{
    for (int i = 0; i < count; ++i) {
        if (m_lost && ring->available() == 0) {
            lasterror::set(lasterror::DeviceRemoved);
            return 0;
        }
        const int r = ring->get(&buffer[i]);
        if (r <= 0) {
            lasterror::set(r == 0 ? lasterror::Timeout : lasterror::Overflow);
            return 0;
        }
    }
    return 1;
}

int COM::write(const char *buffer, int count)
{
    if (sendEcho == 1) {
        std::fwrite(buffer, 1, static_cast<size_t>(count > 0 ? count : 0), stdout);
        std::fputs("\r\n\n", stdout);
    } else if (sendEcho == 2) {
        for (int i = 0; i < count; ++i)
            std::printf("%x\n", static_cast<unsigned char>(buffer[i]));
        std::fputs("\r\n\n", stdout);
    }
    std::fflush(stdout);
    return Basic_COM::write(buffer, count);
}

int COM::reopen(const char *options)
{
    // The reader must not read from a descriptor being replaced: stop it
    // around the reopening.
    stopReader();
    ring->clear();
    const int result = Basic_COM::open(options);
    tellOptionNotes();
    if (Basic_COM::isOpen())
        startReader();
    return result;
}

int COM::isOpen()
{
    return Basic_COM::isOpen();
}

void COM::clearInput()
{
    ring->clear();
}

void COM::setSendEcho(int mode)
{
    sendEcho = mode;
}

void COM::setGetEcho(int mode)
{
    getEcho = mode;
}
