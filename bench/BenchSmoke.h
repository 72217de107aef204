#pragma once
// A benchmark's own minimum time or iteration count, or the least of them in the smoke run of ./test.sh
// (KIVO_BENCH_SMOKE set): the figures need the full run, the smoke run only that each benchmark runs and reports no
// error.

#include <cstdint>
#include <cstdlib>

namespace kivo::bench {

inline bool SmokeRun()
{
    return std::getenv("KIVO_BENCH_SMOKE") != nullptr;
}

inline double MinTime(double seconds)
{
    return SmokeRun() ? 0.01 : seconds;
}

inline int64_t Iterations(int64_t count)
{
    return SmokeRun() ? 1 : count;
}

} // namespace kivo::bench
