#ifndef COM_H
#define COM_H

#include "platform/syncevent.h"
#include "quillex/basic_com.h"
#include "quillex/ioline.h"

#include <thread>

class RingBuffer;

// A serial line of the interpreter: a reader thread moves every received
// byte into a ring buffer, from which reads take them with a time-out of
// 100 ms per byte.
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

    RingBuffer *ring;
    SyncEvent threadDone{SyncEvent::ManualReset, true};

private:
    void startReader();
    void stopReader();
    void readerLoop();

    std::thread readerThread;
    SyncEvent m_stop{SyncEvent::ManualReset, false};
};

#endif
