#pragma once
// Counts the allocations through the global operator new on this thread while a counter lives. A test program
// that uses it compiles tests/support/AllocationCounter.cpp, which replaces operator new for the whole program;
// outside a counter's lifetime the replacement only allocates.

namespace kivo::test {

class CountAllocations {
public:
    CountAllocations();
    ~CountAllocations();
    CountAllocations(const CountAllocations&) = delete;
    CountAllocations& operator=(const CountAllocations&) = delete;
    int Count() const;
};

} // namespace kivo::test
