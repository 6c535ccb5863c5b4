/*
 * Claims a serial line in two steps, an advisory lock and then the terminal's exclusive mode, and
 * undoes the first when the second fails.
 */
#include "platform/exclusiveline.h"

#include <cerrno>
#include <cstring>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>

int lockLineExclusive(int fd)
{
    // LOCK_NB makes a held lock fail at once instead of waiting for its holder.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? EBUSY : errno;
    if (ioctl(fd, TIOCEXCL) != 0) {
        // Kept before the unlock, which may overwrite errno.
        const int err = errno;
        flock(fd, LOCK_UN);
        return err;
    }
    return 0;
}

void unlockLine(int fd)
{
    // Released in the reverse order of the claim.
    ioctl(fd, TIOCNXCL);
    flock(fd, LOCK_UN);
}

std::string serialOpenErrorText(const std::string &path, int err)
{
    switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return "cannot open " + path + ": no such port";
    case EACCES:
    case EPERM:
        return "cannot open " + path +
               ": permission denied (the user must be in the group dialout)";
    case EBUSY:
    case EWOULDBLOCK:
        return "cannot open " + path + ": the port is busy (opened by another program)";
    default:
        return "cannot open " + path + ": " + std::strerror(err);
    }
}
