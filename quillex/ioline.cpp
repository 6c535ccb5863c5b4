/*
 * Base of the lines scripts talk through: its virtual operations do nothing and report failure
 * until a derived line overrides them. The plain calls wrap them, clearing the last error code
 * first and, on failure, passing the code left behind to the error table. The wrappers also keep
 * the open flag.
 */
#include "quillex/ioline.h"

#include "platform/lasterror.h"
#include "quillex/errortable.h"

IOline::~IOline() = default;

int IOline::open(const char *)
{
    return 0;
}

void IOline::close() {}

int IOline::read(char *, int)
{
    return 0;
}

int IOline::write(const char *, int)
{
    return 0;
}

int IOline::reopen(const char *)
{
    return 0;
}

int IOline::isOpen()
{
    return opened;
}

void IOline::clearInput() {}

void IOline::setSendEcho(int) {}

void IOline::setGetEcho(int) {}

int IOline::lost()
{
    return 0;
}

long IOline::charTimeUs()
{
    return 0;
}

int IOline::openWith(int (IOline::*how)(const char *options), const char *options)
{
    lasterror::set(lasterror::Success);
    // A failure leaves the flag as it was, so a line whose reconfiguring fails still counts as
    // open.
    if (!(this->*how)(options))
        return fetchError();
    opened = 1;
    return 1;
}

int IOline::openLine(const char *options)
{
    return openWith(&IOline::open, options);
}

int IOline::reconfigure(const char *options)
{
    return openWith(&IOline::reopen, options);
}

int IOline::writeBytes(const char *buffer, int count)
{
    // Without this, a failure that sets no code would be reported with an earlier call's.
    lasterror::set(lasterror::Success);
    return write(buffer, count) ? 1 : fetchError();
}

int IOline::readBytes(char *buffer, int count)
{
    lasterror::set(lasterror::Success);
    return read(buffer, count) ? 1 : fetchError();
}

void IOline::closeLine()
{
    opened = 0;
    close();
}

int IOline::fetchError()
{
    int code = lasterror::get();
    // Only called after a failure: one that left no code is still a failure.
    if (code == lasterror::Success)
        code = lasterror::GenFailure;
    if (errorTable)
        errorTable->lookup(code);
    return 0;
}

int IOline::fail(int code)
{
    lasterror::set(code);
    return fetchError();
}

void IOline::setErrorBuffer(char *buffer)
{
    // Without a table the buffer is not remembered, so the table must be set first.
    if (errorTable)
        errorTable->setTextBuffer(buffer);
}
