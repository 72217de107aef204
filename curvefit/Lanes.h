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

// exp(x) for x <= 0 (or NaN), both lanes at once, within about one unit in the last place: x = n ln2 + r with
// |r| <= ln2/2, exp(r) by its Taylor series to r^13 (the remainder is below 1e-17 of it), times 2^n built in the
// exponent bits. Inline and without a library call, so a model's rows keep their sums in registers. Arguments
// whose result is subnormal or 0 (below about -708) go to the library's exp, which rounds those alike.
inline Lanes ExpNonPositive(Lanes x)
{
    constexpr double kLog2e = 0x1.71547652b82fep+0;
    constexpr double kLn2Hi = 0x1.62e42p-1; // 21 bits: n kLn2Hi is exact
    constexpr double kLn2Lo = 0x1.fdf473de6af28p-22;
    constexpr double kRound = 0x1.8p52; // adding it rounds to an integer held in the low bits
    constexpr double kNormalLimit = -708.0; // exp(-708) is still a normal number
    const Lanes shifted = x * kLog2e + kRound;
    const Lanes n = shifted - kRound;
    const Lanes r = (x - n * kLn2Hi) - n * kLn2Lo;
    // exp(r) = 1 + r + r^2 (1/2! + r/3! + ... + r^11/13!), the sum in pairs of terms (Estrin's scheme): its
    // chain of dependent operations is a third as long as Horner's.
    const Lanes r2 = r * r, r4 = r2 * r2;
    const Lanes q0 = 0.5 + r * 0x1.5555555555555p-3; // 1/2!, 1/3!
    const Lanes q1 = 0x1.5555555555555p-5 + r * 0x1.1111111111111p-7; // 1/4!, 1/5!
    const Lanes q2 = 0x1.6c16c16c16c17p-10 + r * 0x1.a01a01a01a01ap-13; // 1/6!, 1/7!
    const Lanes q3 = 0x1.a01a01a01a01ap-16 + r * 0x1.71de3a556c734p-19; // 1/8!, 1/9!
    const Lanes q4 = 0x1.27e4fb7789f5cp-22 + r * 0x1.ae64567f544e4p-26; // 1/10!, 1/11!
    const Lanes q5 = 0x1.1eed8eff8d898p-29 + r * 0x1.6124613a86d09p-33; // 1/12!, 1/13!
    const Lanes s0 = q0 + r2 * q1, s1 = q2 + r2 * q3, s2 = q4 + r2 * q5;
    const Lanes p = 1.0 + (r + r2 * (s0 + r4 * (s1 + r4 * s2)));
    // n is the integer in the low bits of shifted; 2^n for n >= -1022.
    const LaneBits power = ((LaneBits(shifted) - LaneBits(Lanes {kRound, kRound})) + 1023) << 52;
    Lanes e = p * Lanes(power);
    const LaneMask tiny = x < kNormalLimit;
    if (tiny[0] || tiny[1]) [[unlikely]] {
        if (tiny[0])
            e[0] = std::exp(x[0]);
        if (tiny[1])
            e[1] = std::exp(x[1]);
    }
    return e;
}

inline double ExpNonPositive(double x)
{
    return ExpNonPositive(Lanes {x, x})[0];
}

} // namespace kivo::cf
