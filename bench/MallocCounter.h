#pragma once
// Counts the heap allocations of this thread while a counter lives, at malloc itself: so it sees what operator new
// allocates and what Qt and C libraries such as GSL allocate with malloc directly. A program that uses it compiles
// bench/MallocCounter.cpp, which puts a counting layer over glibc's allocator for the whole program.

namespace kivo::bench {

class CountMallocs {
public:
    CountMallocs();
    ~CountMallocs();
    CountMallocs(const CountMallocs&) = delete;
    CountMallocs& operator=(const CountMallocs&) = delete;
    long Count() const;
};

} // namespace kivo::bench
