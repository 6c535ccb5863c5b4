#ifndef BASIC_COM_H
#define BASIC_COM_H

#include "platform/commport.h"
#include "quillex/comoptions.h"

// The interpreter's serial port: opened from an option string, reads that
// wait until their bytes are there (or the port closes), writes that wait
// until the bytes have gone out. Results are 1 for success and 0 for
// failure with a last-error code.
class Basic_COM
{
public:
    Basic_COM() = default;
    Basic_COM(const Basic_COM &) = delete;
    Basic_COM &operator=(const Basic_COM &) = delete;

    int open(const char *options);
    void close();
    // Waits without a time limit; fails when the port closes or cancelIo().
    int read(char *buffer, int count);
    int write(const char *buffer, int count);
    int isOpen() { return port.isOpen() ? 1 : 0; }
    int parseOptions(const char *options);
    int applyState();
    // Ends a read or write waiting in another thread.
    void cancelIo() { port.cancelIo(); }

    ComSettings settings;

protected:
    CommPort port;
};

#endif
