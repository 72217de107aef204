#pragma once
// How the process's heap hands freed memory back to the system. Inline and in a header of its own: only the
// program's and the benchmarks' mains call it.

#include <malloc.h>

namespace kivo {

// Keeps freed heap memory in the process for the next allocations instead of handing it back to the system at
// every free: a recalculation frees its results and builds new ones of the same size, and pages fresh from the
// system cost a fault each (on virtual machines far more than the values they hold). Blocks up to 32 MB come from
// the heap, and up to 256 MB of it stays with the process. Call once at start, before the first allocations that
// matter; the bound keeps a closed large run from holding more than that.
inline void KeepFreedHeapForReuse()
{
#if defined(__GLIBC__)
    // Setting either threshold also stops the allocator from moving them with the sizes freed so far.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
}

} // namespace kivo
