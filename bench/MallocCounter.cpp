#include "bench/MallocCounter.h"

#include <cstddef>

// glibc's own allocator, which the counting layer below hands every call to: memory from either side, and from
// functions not replaced here (memalign and the like), is therefore freed consistently.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void __libc_free(void* p);
}

namespace {

thread_local bool t_counting = false;
thread_local long t_allocations = 0;

} // namespace

extern "C" {

void* malloc(size_t size)
{
    t_allocations += t_counting;
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    t_allocations += t_counting;
    return __libc_calloc(count, size);
}

void* realloc(void* p, size_t size)
{
    t_allocations += t_counting;
    return __libc_realloc(p, size);
}

void free(void* p)
{
    __libc_free(p);
}

} // extern "C"

namespace kivo::bench {

CountMallocs::CountMallocs()
{
    t_allocations = 0;
    t_counting = true;
}

CountMallocs::~CountMallocs()
{
    t_counting = false;
}

long CountMallocs::Count() const
{
    return t_allocations;
}

} // namespace kivo::bench
