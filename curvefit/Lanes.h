#pragma once
// Two doubles that every operation treats lane by lane (SSE2 on x86-64), through the compilers' vector extension,
// and what the solver's models compute on them: loads, a lane-wise choice and exp of arguments up to 0.

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace kivo::cf {

using Lanes = double __attribute__((vector_size(16)));
using LaneMask = decltype(Lanes {} < Lanes {});
using LaneBits = int64_t __attribute__((vector_size(16)));

// v[i], or v[i] and v[i + 1] in two lanes.
template <class V> V LoadLanes(const double* v)
{
    if constexpr (std::is_same_v<V, double>) {
        return *v;
    } else {
        Lanes lanes;
        std::memcpy(&lanes, v, sizeof lanes);
        return lanes;
    }
}

// c ? a : b, lane by lane.
inline double Select(bool c, double a, double b)
{
    return c ? a : b;
}
inline Lanes Select(LaneMask c, Lanes a, Lanes b)
{
    return Lanes((c & LaneMask(a)) | (~c & LaneMask(b)));
}

// The larger and the smaller of a and b, lane by lane (b where either is NaN).
inline Lanes Max(Lanes a, Lanes b)
{
#if defined(__SSE2__)
    return Lanes(_mm_max_pd(__m128d(a), __m128d(b)));
#else
    return Select(a > b, a, b);
#endif
}
inline Lanes Min(Lanes a, Lanes b)
{
#if defined(__SSE2__)
    return Lanes(_mm_min_pd(__m128d(a), __m128d(b)));
#else
    return Select(a < b, a, b);
#endif
}

// The sum of both lanes.
inline double Sum(Lanes v)
{
    return v[0] + v[1];
}

// |v|, lane by lane.
inline double Abs(double v)
{
    return std::fabs(v);
}
inline Lanes Abs(Lanes v)
{
    return Lanes(LaneBits(v) & INT64_MAX);
}

// 2^(j/32) for j = 0 ... 31, correctly rounded.
inline constexpr double kExp2Thirtyseconds[32] = {0x1.0000000000000p+0, 0x1.059b0d3158574p+0, 0x1.0b5586cf9890fp+0,
    0x1.11301d0125b51p+0, 0x1.172b83c7d517bp+0, 0x1.1d4873168b9aap+0, 0x1.2387a6e756238p+0, 0x1.29e9df51fdee1p+0,
    0x1.306fe0a31b715p+0, 0x1.371a7373aa9cbp+0, 0x1.3dea64c123422p+0, 0x1.44e086061892dp+0, 0x1.4bfdad5362a27p+0,
    0x1.5342b569d4f82p+0, 0x1.5ab07dd485429p+0, 0x1.6247eb03a5585p+0, 0x1.6a09e667f3bcdp+0, 0x1.71f75e8ec5f74p+0,
    0x1.7a11473eb0187p+0, 0x1.82589994cce13p+0, 0x1.8ace5422aa0dbp+0, 0x1.93737b0cdc5e5p+0, 0x1.9c49182a3f090p+0,
    0x1.a5503b23e255dp+0, 0x1.ae89f995ad3adp+0, 0x1.b7f76f2fb5e47p+0, 0x1.c199bdd85529cp+0, 0x1.cb720dcef9069p+0,
    0x1.d5818dcfba487p+0, 0x1.dfc97337b9b5fp+0, 0x1.ea4afa2a490dap+0, 0x1.f50765b6e4540p+0};

// exp(x) for x <= 0, lane by lane, in lanes of V (Lanes or Quad, with B the integers of its width), within two
// units in the last place: x = (32k + j) ln2/32 + r with |r| <= ln2/64, exp(r) by its Taylor series to r^6 (the
// remainder is below 1e-17 of it), times 2^(j/32) from a table and 2^k added to the exponent bits. Every lane is
// computed by the same operations, so a value does not depend on the width of V. Arguments whose result is
// subnormal or 0 (below about -708), and NaN, go to the library's exp. In place: vectors wider than the
// processor's default are not passed by value.
template <class V, class B> [[gnu::always_inline]] inline void ExpNonPositiveOf(V& v)
{
    const V x = v;
    constexpr int kLanes = int(sizeof(V) / sizeof(double));
    constexpr double k32Log2e = 0x1.71547652b82fep+5;
    constexpr double kLn2Hi = 0x1.62e42p-6; // ln2/32 to 21 bits: n kLn2Hi is exact
    constexpr double kLn2Lo = 0x1.fdf473de6af28p-27;
    constexpr double kRound = 0x1.8p52; // adding it rounds to an integer held in the low bits
    constexpr double kNormalLimit = -708.0; // exp(-708) is still a normal number
    const V shifted = x * k32Log2e + kRound;
    const V n = shifted - kRound;
    const V r = (x - n * kLn2Hi) - n * kLn2Lo;
    const B count = B(shifted) - B(shifted - shifted + kRound); // n as an integer
    V table;
    for (int k = 0; k < kLanes; ++k)
        table[k] = kExp2Thirtyseconds[count[k] & 31];
    // exp(r) = 1 + r + r^2 (1/2! + r/3! + r^2/4! + r^3/5! + r^4/6!), the sum in pairs of terms (Estrin's scheme).
    const V r2 = r * r;
    const V q0 = 0.5 + r * 0x1.5555555555555p-3; // 1/2!, 1/3!
    const V q1 = 0x1.5555555555555p-5 + r * 0x1.1111111111111p-7; // 1/4!, 1/5!
    const V p = 1.0 + (r + r2 * (q0 + r2 * (q1 + r2 * 0x1.6c16c16c16c17p-10))); // 1/6!
    // 2^k for k = floor(n/32), added to the exponent.
    V e = V(B(table * p) + ((count >> 5) << 52));
    const B unusual = ~(x >= kNormalLimit); // or NaN, which the exponent bits would not keep
    for (int k = 0; k < kLanes; ++k)
        if (unusual[k]) [[unlikely]]
            e[k] = std::exp(x[k]);
    v = e;
}

inline Lanes ExpNonPositive(Lanes x)
{
    ExpNonPositiveOf<Lanes, LaneBits>(x);
    return x;
}

// exp(-|s (v[i] - c)|) for i < n into out, four at a time: the 4-parameter model's terms. Built for the processors
// that have them with 256-bit vectors as well; each value is the same either way.
void ExpOfScaledDistances(const double* v, int n, double s, double c, double* out);

} // namespace kivo::cf
