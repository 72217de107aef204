#pragma once
// Synthetic curves fixed by seeds, shared by the fit benchmarks and the tests that compare fit paths: standards at
// log-spaced doses over 4 decades, kinetic curves at cycle times 10 ... 1000 s and Michaelis-Menten curves, with
// random plateaus (or Vmax and Km), rising and falling slopes and noise of 1 % of the span.

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace kivo::test {

struct SeededCurve {
    std::vector<double> x, y;
};

inline double Logistic4(double x, double b, double s, double ip, double t)
{
    return b + (t - b) / (1 + std::pow(ip / x, s));
}

// Random plateaus, rising or falling slopes, the midpoint between ipFrom and ipTo, 1 % noise of the span.
inline SeededCurve RandomLogisticCurve(std::mt19937_64& rng, const std::vector<double>& x, double ipFrom, double ipTo)
{
    std::uniform_real_distribution<double> unit(0, 1);
    std::normal_distribution<double> noise(0, 1);
    const double b = 100 + 900 * unit(rng), span = 1000 + 20000 * unit(rng);
    const double slope = (unit(rng) < 0.5 ? -1 : 1) * (0.7 + 2.3 * unit(rng));
    const double ip = ipFrom * std::pow(ipTo / ipFrom, unit(rng));
    SeededCurve c {x, {}};
    for (double v : x)
        c.y.push_back(Logistic4(v, b, slope, ip, b + span) + 0.01 * span * noise(rng));
    return c;
}

// Doses from 0.01 to 100, log-spaced.
inline std::vector<double> StandardDoses(int points)
{
    std::vector<double> x;
    for (int i = 0; i < points; ++i)
        x.push_back(0.01 * std::pow(1e4, double(i) / (points - 1)));
    return x;
}

// 4-parameter standard curves with their midpoint between 0.1 and 10.
inline std::vector<SeededCurve> StandardCurves(int points, int count)
{
    const std::vector<double> x = StandardDoses(points);
    std::mt19937_64 rng {uint64_t(points)};
    std::vector<SeededCurve> curves;
    for (int i = 0; i < count; ++i)
        curves.push_back(RandomLogisticCurve(rng, x, 0.1, 10));
    return curves;
}

// The kinetic curves of a 1536-well plate, 100 cycles at 10 ... 1000 s, the midpoint between 150 and 750 s.
inline std::vector<SeededCurve> KineticPlate(int wells = 1536)
{
    std::vector<double> t;
    for (int i = 0; i < 100; ++i)
        t.push_back(10 + 990.0 * i / 99);
    std::mt19937_64 rng(1536);
    std::vector<SeededCurve> curves;
    for (int i = 0; i < wells; ++i)
        curves.push_back(RandomLogisticCurve(rng, t, 150, 750));
    return curves;
}

// Michaelis-Menten curves v = Vmax S / (Km + S) at substrate concentrations from 0.05 to 50, log-spaced, with Km
// between 0.2 and 5.
inline std::vector<SeededCurve> MichaelisMentenCurves(int points, int count)
{
    std::vector<double> s;
    for (int i = 0; i < points; ++i)
        s.push_back(0.05 * std::pow(1e3, double(i) / (points - 1)));
    std::mt19937_64 rng {uint64_t(1000 + points)};
    std::uniform_real_distribution<double> unit(0, 1);
    std::normal_distribution<double> noise(0, 1);
    std::vector<SeededCurve> curves;
    for (int i = 0; i < count; ++i) {
        const double vmax = 100 + 10000 * unit(rng), km = 0.2 * std::pow(25.0, unit(rng));
        SeededCurve c {s, {}};
        for (double v : s)
            c.y.push_back(vmax * v / (km + v) + 0.01 * vmax * noise(rng));
        curves.push_back(std::move(c));
    }
    return curves;
}

} // namespace kivo::test
