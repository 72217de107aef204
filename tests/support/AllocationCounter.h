#pragma once
// Counts the allocations through the global operator new on this thread while a counter lives. A test program
// that uses it compiles tests/support/AllocationCounter.cpp, which replaces operator new for the whole program;
// outside a counter's lifetime the replacement only allocates. A benchmark compiles bench/curvefit/MallocCounter.cpp
// instead, which counts at malloc itself and so also sees what Qt and C libraries allocate with malloc directly.

namespace kivo::test {

namespace detail {
// What the replaced allocation functions update.
inline thread_local bool t_countingAllocations = false;
inline thread_local int t_allocations = 0;
} // namespace detail

class CountAllocations {
public:
    CountAllocations()
    {
        detail::t_allocations = 0;
        detail::t_countingAllocations = true;
    }
    ~CountAllocations() { detail::t_countingAllocations = false; }
    CountAllocations(const CountAllocations&) = delete;
    CountAllocations& operator=(const CountAllocations&) = delete;
    int Count() const { return detail::t_allocations; }
};

} // namespace kivo::test
