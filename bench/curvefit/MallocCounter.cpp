// The allocation counter of tests/support, counting at malloc: a layer over glibc's allocator for the whole
// program. It hands every call on to glibc's own functions, so memory from either side (and from functions not
// replaced here, such as memalign) is freed consistently.
#include "tests/support/AllocationCounter.h"

#include <cstddef>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void __libc_free(void* p);
}

namespace {

void noteAllocation()
{
    using namespace kivo::test::detail;
    t_allocations += t_countingAllocations;
}

} // namespace

extern "C" {

void* malloc(size_t size)
{
    noteAllocation();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    noteAllocation();
    return __libc_calloc(count, size);
}

void* realloc(void* p, size_t size)
{
    noteAllocation();
    return __libc_realloc(p, size);
}

void free(void* p)
{
    __libc_free(p);
}

} // extern "C"
