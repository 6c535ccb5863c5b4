/*
 * Copies permission bits from a path to an open descriptor; a failed stat leaves them alone.
 */
#include "platform/filemode.h"

#include <cerrno>
#include <sys/stat.h>

int keepModeOf(const char *path, int fd)
{
    struct stat info;
    if (::stat(path, &info) != 0)
        return 0;
    return ::fchmod(fd, info.st_mode & 07777) == 0 ? 0 : errno;
}
