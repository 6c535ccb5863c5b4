/*
 * Turns an option string into an open, configured port and reduces transfers to all or nothing.
 * open() parses into settings, closes the old port, opens the new one and applies the settings; a
 * failure after the opening closes it again.
 */
#include "quillex/basic_com.h"

#include "platform/lasterror.h"

Basic_COM::~Basic_COM() = default;

int Basic_COM::parseOptions(const char *options)
{
    return parseComOptions(options, settings, m_mode, &m_notes);
}

CommTimeouts Basic_COM::openTimeouts() const
{
    return CommTimeouts();
}

int Basic_COM::open(const char *options)
{
    // The result is not looked at: words that were not understood leave their notes, and the open
    // goes on with the settings as they stand.
    parseOptions(options);
    close();
    m_error.clear();
    if (settings.portName.size() > maxPortNameLength) {
        m_error = "the port name is too long";
        lasterror::set(lasterror::FilenameTooLong);
        return 0;
    }
    if (!port.open(settings.portName)) {
        m_error = port.errorString();
        return 0;
    }
    port.setTimeouts(openTimeouts());
    if (!applyState()) {
        // A port left open with settings it refused would be half open.
        const int code = lasterror::get();
        // Code and text are both taken before close(), whose own calls could replace them.
        m_error = port.errorString();
        close();
        lasterror::set(code);
        return 0;
    }
    return 1;
}

int Basic_COM::applyState()
{
    CommState state;
    state.baudRate = settings.baudRate;
    state.byteSize = settings.byteSize;
    state.rtsControl = settings.rtsControl;
    state.abortOnError = true;
    return port.setState(state) ? 1 : 0;
}

void Basic_COM::close()
{
    port.cancelIo();
    port.close();
}

int Basic_COM::read(char *buffer, int count)
{
    if (count <= 0)
        return 1;
    size_t got = 0;
    if (!port.read(buffer, static_cast<size_t>(count), &got))
        return 0;
    // Fewer bytes without an error still count as failure, though those that came are already in
    // buffer.
    if (got < static_cast<size_t>(count)) {
        lasterror::set(lasterror::Timeout);
        return 0;
    }
    return 1;
}

int Basic_COM::write(const char *buffer, int count)
{
    // With charTimeUs() at 1000, 100 bytes give lineMs 100 and a limit of 250 ms.
    if (count <= 0)
        return 1;
    // The bytes need their time on the line: a fixed limit would fail every
    // long block at a low baud rate.
    const long lineMs = static_cast<long>(count) * port.charTimeUs() / 1000;
    size_t written = 0;
    return port.write(buffer, static_cast<size_t>(count), &written,
                      static_cast<int>(50 + 2 * lineMs))
               ? 1
               : 0;
}
