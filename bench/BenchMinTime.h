#pragma once
// A benchmark's own minimum time, or a short one in the smoke run of ./test.sh (KIVO_BENCH_SMOKE set): the figures
// need the full time, the smoke run only that each benchmark runs and reports no error.

#include <cstdlib>

namespace kivo::bench {

inline double MinTime(double seconds)
{
    return std::getenv("KIVO_BENCH_SMOKE") ? 0.01 : seconds;
}

} // namespace kivo::bench
