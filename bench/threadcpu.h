#ifndef THREADCPU_H
#define THREADCPU_H

#include <sys/resource.h>

// CPU time, user and system, that the calling thread has used, in ns.
inline long long threadCpuNs()
{
    rusage u;
    getrusage(RUSAGE_THREAD, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000000000LL +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1000LL;
}

#endif
