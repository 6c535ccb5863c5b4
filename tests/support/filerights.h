#ifndef FILERIGHTS_H
#define FILERIGHTS_H

#include <sys/fsuid.h>
#include <unistd.h>

// Makes the calling thread open files as a user without rights beyond the
// permission bits (file system user 65534), also when the test runs as root,
// for whom a file without read permission opens all the same. It holds for
// the calling thread alone: a worker calls it as it starts.
inline void dropFileRights()
{
    if (::geteuid() == 0)
        ::setfsuid(65534);
}

// dropFileRights for a scope of the calling thread.
struct WithoutFileRights
{
    WithoutFileRights() { dropFileRights(); }
    ~WithoutFileRights()
    {
        if (::geteuid() == 0)
            ::setfsuid(0);
    }
    WithoutFileRights(const WithoutFileRights &) = delete;
    WithoutFileRights &operator=(const WithoutFileRights &) = delete;
};

#endif
