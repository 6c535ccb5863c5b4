#ifndef COM_H
#define COM_H

#include "platform/syncevent.h"
#include "quillex/basic_com.h"
#include "quillex/ioline.h"

#include <atomic>
#include <thread>

class RingBuffer;

// A serial line of the interpreter: a reader thread moves every received
// byte into a ring buffer, from which reads take them with a time-out of
// 100 ms per byte. When the line goes away the reader ends, and reads fail
// at once with lasterror::DeviceRemoved once the bytes that came before are
// taken.
class COM : public IOline, public Basic_COM
{
public:
    // errorText receives the texts of failures (the caller's 256 bytes).
    explicit COM(char *errorText);
    ~COM() override;

    int open(const char *options) override;
    void close() override;
    int read(char *buffer, int count) override;
    int write(const char *buffer, int count) override;
    int reopen(const char *options) override;
    int isOpen() override;
    void clearInput() override;
    void setSendEcho(int mode) override;
    void setGetEcho(int mode) override;
    int lost() override { return m_lost ? 1 : 0; }
    long charTimeUs() override { return port.charTimeUs(); }

    RingBuffer *ring;
    SyncEvent threadDone{SyncEvent::ManualReset, true};

private:
    void tellOptionNotes();
    void startReader();
    void stopReader();
    void readerLoop();

    std::thread readerThread;
    SyncEvent m_stop{SyncEvent::ManualReset, false};
    std::atomic<bool> m_lost{false}; // set by the reader thread
};

#endif
