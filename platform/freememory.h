#ifndef FREEMEMORY_H
#define FREEMEMORY_H

// Gives the pages of memory that the process has freed back to the system.
// The C library keeps freed blocks for reuse, so after a large structure is
// built and its temporaries dropped (or a large one dropped) they would stay
// resident. Less than a few tens of megabytes are left to be used again.
// Takes the allocator's locks in turn; any thread.
void returnFreedMemory();

#endif
