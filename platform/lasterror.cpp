/*
 * Keeps one failure code per thread and translates through two constant tables, from errno to a
 * code and from a code to its text. The lookups neither read nor change the kept code, so a result
 * of fromErrno is remembered only when it is passed to set. EBUSY, for example, becomes
 * AccessDenied (5), whose text tells of a port in use.
 */
#include "platform/lasterror.h"

#include <cerrno>

namespace lasterror {

namespace {
thread_local int t_code = Success;

const struct
{
    int err;
    int code;
} errnoCodes[] = {
    {ENOENT, FileNotFound},
    {ENODEV, FileNotFound},
    {ENXIO, FileNotFound},
    {EACCES, AccessDenied},
    {EPERM, AccessDenied},
    {EBUSY, AccessDenied},
    {EWOULDBLOCK, AccessDenied},
    {EBADF, InvalidHandle},
    {ENOTTY, InvalidFunction},
    {EINVAL, InvalidParameter},
    {ENAMETOOLONG, FilenameTooLong},
    {ECANCELED, OperationAborted},
    {EIO, IoDevice},
    {ETIMEDOUT, Timeout},
};
const struct
{
    int code;
    const char *text;
} codeTexts[] = {
    {InvalidFunction, " Not a serial port\n"},
    {FileNotFound, " No such port\n"},
    {AccessDenied, " Access denied: the port is in use, or the user may not open it (group "
                   "dialout)\n"},
    {InvalidHandle, " The port is not open\n"},
    {GenFailure, " The port failed\n"},
    {InvalidParameter, " Settings the port cannot take\n"},
    {FilenameTooLong, " Port name too long\n"},
    {OperationAborted, " The line was closed while waiting\n"},
    {IoDevice, " I/O error on the port\n"},
    {DeviceRemoved, " The port went away\n"},
    {Timeout, " Timeout\n"},
    {Overflow, " Received bytes lost: nobody read them in time\n"},
};
} // namespace

void set(int code)
{
    t_code = code;
}

// Reading does not clear the code; it stands until this thread's next set.
int get()
{
    return t_code;
}

int fromErrno(int err)
{
    for (const auto &e : errnoCodes)
        if (e.err == err)
            return e.code;
    // An err of 0 is in no row either and ends here.
    return GenFailure;
}

const char *text(int code)
{
    for (const auto &t : codeTexts)
        if (t.code == code)
            return t.text;
    // Success has no row, so it gives null as well.
    return nullptr;
}

} // namespace lasterror
