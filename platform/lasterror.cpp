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
} // namespace

void set(int code)
{
    t_code = code;
}

int get()
{
    return t_code;
}

int fromErrno(int err)
{
    for (const auto &e : errnoCodes)
        if (e.err == err)
            return e.code;
    return GenFailure;
}

} // namespace lasterror
