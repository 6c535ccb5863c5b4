#ifndef BASIC_COM_H
#define BASIC_COM_H

#include "platform/commport.h"
#include "quillex/comoptions.h"

#include <string>

// The line layer's serial port: opened from an option string with the
// settings it names. The interpreter's reads wait until their bytes are
// there (or the port closes), its writes until the bytes have gone out.
// Results are 1 for success and 0 for failure with a last-error code; a
// failed open also leaves its reason in errorString(). The class prints
// nothing: what an option string held that it could not use waits in
// optionNotes() for its owner to tell. A variant reads its
// options and sets its time-outs its own way (see BlockingCOM).
class Basic_COM
{
public:
    Basic_COM() = default;
    virtual ~Basic_COM();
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
    // Why open() failed.
    const std::string &errorString() const { return m_error; }
    // What the last option string held that could not be used; the owner
    // of the port tells the user.
    const OptionNotes &optionNotes() const { return m_notes; }

    ComSettings settings;

protected:
    explicit Basic_COM(OptionMode mode) : m_mode(mode) {}
    // The time-outs the port opens with, once the options are read: none
    // here, as reads wait for their bytes.
    virtual CommTimeouts openTimeouts() const;

    CommPort port;

private:
    OptionMode m_mode = OptionMode::Strict;
    std::string m_error;
    OptionNotes m_notes;
};

#endif
