#include "platform/freememory.h"

#include <cstdlib> // defines __GLIBC__ on the C library that has malloc_trim

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Less freed memory than this is left where it is.
const size_t worthReturning = size_t(32) << 20;

} // namespace

void returnFreedMemory()
{
#ifdef __GLIBC__
    // Giving pages back holds up the other threads' allocations meanwhile,
    // and pages they soon take again come back only through page faults.
    if (mallinfo2().fordblks < worthReturning)
        return;
    malloc_trim(0);
#endif
}
