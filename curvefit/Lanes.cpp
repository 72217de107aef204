#include "curvefit/Lanes.h"

#include <algorithm>
#include <cstring>

namespace kivo::cf {

namespace {

using Quad = double __attribute__((vector_size(32)));
using QuadBits = int64_t __attribute__((vector_size(32)));

// In place, as ExpNonPositiveOf.
[[gnu::always_inline]] inline void expOfScaledDistances(Quad& v, double s, double c)
{
    const Quad z = s * (v - c);
    v = -Quad(QuadBits(z) & INT64_MAX);
    ExpNonPositiveOf<Quad, QuadBits>(v);
}

} // namespace

// GCC makes a copy for processors with AVX2 and picks one when the library is loaded. No FMA: the operations, and
// so the values, are those of the plain copy.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
void ExpOfScaledDistances(const double* v, int n, double s, double c, double* out)
{
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        Quad q;
        std::memcpy(&q, v + i, sizeof q);
        expOfScaledDistances(q, s, c);
        std::memcpy(out + i, &q, sizeof q);
    }
    if (i < n) {
        // The last values padded to four, through the same operations.
        const int rest = n - i;
        Quad q;
        for (int k = 0; k < 4; ++k)
            q[k] = v[i + std::min(k, rest - 1)];
        expOfScaledDistances(q, s, c);
        for (int k = 0; k < rest; ++k)
            out[i + k] = q[k];
    }
}

} // namespace kivo::cf
