#ifndef CPUTIME_H
#define CPUTIME_H

#include <sys/resource.h>

// Processor time the whole test process has used so far (all its threads),
// in microseconds: a thread that spins on a dead line shows up here.
inline long long processCpuUs()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL + usage.ru_utime.tv_usec +
           usage.ru_stime.tv_usec;
}

#endif
