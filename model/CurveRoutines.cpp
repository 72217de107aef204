#include "model/CurveRoutines.h"

#include "model/Statistics.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <new>

namespace kivo {

namespace {

constexpr long double NaNExt = std::numeric_limits<long double>::quiet_NaN();

// The running sums below keep a bound of their own rounding error. Where it is not this small against the figure,
// the window is computed afresh, so that the running form stays within 1e-12 of the direct form.
constexpr long double RunningTolerance = 1e-13L;
// Up to this width a window's slope costs less computed directly than kept up to date in running sums.
constexpr int DirectSlopeWidth = 24;
constexpr long double Ulp = LDBL_EPSILON;

// Two passes about the means: the same slope as the sums of x, y, xx and xy, without their cancellation when the
// times are large against their spacing.
template <class T> long double SlopeOf(std::span<const T> x, std::span<const T> y)
{
    if (x.size() != y.size())
        return NaNExt;
    long double sx = 0, sy = 0;
    int n = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        if (!std::isnan(x[i]) && !std::isnan(y[i])) {
            sx += x[i];
            sy += y[i];
            ++n;
        }
    }
    if (n < 2)
        return NaNExt;
    const long double mx = sx / n, my = sy / n;
    long double sxy = 0, sxx = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        if (!std::isnan(x[i]) && !std::isnan(y[i])) {
            const long double dx = x[i] - mx;
            sxy += dx * (y[i] - my);
            sxx += dx * dx;
        }
    }
    return SafeDivideExt(sxy, sxx);
}

// Calls visit(start, slope) for the windows [start, start + width), start = 0, 1, ..., in turn. Wide windows take
// their slopes from running sums over coordinates shifted to a point of the window, started afresh every `width`
// windows.
// Beside each sum runs the sum of the magnitudes of its terms, which bounds its rounding error; where that bound
// is not small against the slope's numerator or denominator, the window is computed directly.
template <class F> void ForEachWindowSlope(std::span<const double> x, std::span<const double> y, int width, F&& visit)
{
    if (width < 2 || x.size() != y.size() || x.size() < size_t(width))
        return;
    const int count = int(x.size()) - width + 1;
    long double x0 = 0, y0 = 0;
    long double sx = 0, sy = 0, sxx = 0, sxy = 0;
    long double ax = 0, ay = 0, axx = 0, axy = 0;
    int n = 0, rounds = 0, moves = 0;

    auto add = [&](size_t i, bool remove) {
        if (std::isnan(x[i]) || std::isnan(y[i]))
            return;
        const long double dx = x[i] - x0, dy = y[i] - y0;
        const long double xx = dx * dx, xy = dx * dy;
        if (remove) {
            --n;
            sx -= dx;
            sy -= dy;
            sxx -= xx;
            sxy -= xy;
        } else {
            ++n;
            sx += dx;
            sy += dy;
            sxx += xx;
            sxy += xy;
        }
        ax += std::fabs(dx);
        ay += std::fabs(dy);
        axx += xx;
        axy += std::fabs(xy);
        ++rounds;
    };
    auto refresh = [&](int start) {
        x0 = y0 = 0;
        for (int i = start; i < start + width; ++i) {
            if (!std::isnan(x[size_t(i)]) && !std::isnan(y[size_t(i)])) {
                x0 = x[size_t(i)];
                y0 = y[size_t(i)];
                break;
            }
        }
        sx = sy = sxx = sxy = ax = ay = axx = axy = 0;
        n = rounds = moves = 0;
        for (int i = start; i < start + width; ++i)
            add(size_t(i), false);
    };

    if (width <= DirectSlopeWidth) {
        for (int start = 0; start < count; ++start)
            visit(start, SlopeOf(x.subspan(size_t(start), size_t(width)), y.subspan(size_t(start), size_t(width))));
        return;
    }
    for (int start = 0; start < count; ++start) {
        if (start == 0 || ++moves >= width) {
            refresh(start);
        } else {
            add(size_t(start - 1), true);
            add(size_t(start + width - 1), false);
        }
        if (n < 2) {
            visit(start, NaNExt);
            continue;
        }
        // Each sum: one rounding per step, plus the shift and the product of each term.
        const long double k = (rounds + 3) * Ulp;
        const long double ex = k * ax, ey = k * ay, exx = k * axx, exy = k * axy;
        const long double nn = n, asx = std::fabs(sx), asy = std::fabs(sy);
        const long double num = nn * sxy - sx * sy;
        const long double den = nn * sxx - sx * sx;
        const long double eNum = nn * exy + asx * ey + asy * ex + ex * ey + 3 * Ulp * (nn * std::fabs(sxy) + asx * asy);
        const long double eDen = nn * exx + 2 * asx * ex + ex * ex + 3 * Ulp * (nn * sxx + asx * asx);
        if (eNum <= RunningTolerance * std::fabs(num) && eDen <= RunningTolerance * std::fabs(den)) {
            visit(start, SafeDivideExt(num, den));
        } else {
            refresh(start);
            visit(start, SlopeOf(x.subspan(size_t(start), size_t(width)), y.subspan(size_t(start), size_t(width))));
        }
    }
}

// Index of the first steepest valid window slope in the direction asked for, -1 if none; its slope in `best`.
int SteepestWindow(std::span<const double> x, std::span<const double> y, int width, bool rising, long double& best)
{
    int g = -1;
    best = NaNExt;
    ForEachWindowSlope(x, y, width, [&](int i, long double s) {
        if (!std::isnan(s) && (g < 0 || (rising ? s > best : s < best))) {
            g = i;
            best = s;
        }
    });
    return g;
}

// Sum and count of the valid values of y[s..e], the window moving only forwards, with a bound of its rounding
// error. Summed afresh in index order, it is exactly the direct sum.
class TRunningSum {
public:
    explicit TRunningSum(std::span<const double> y)
        : m_y(y)
    { }

    void MoveTo(int s, int e)
    {
        if (m_s < 0 || m_ops > std::max(16, 2 * (e - s + 1))) {
            Refresh(s, e);
            return;
        }
        while (m_e < e)
            Step(m_y[size_t(++m_e)], +1);
        while (m_s < s)
            Step(m_y[size_t(m_s++)], -1);
    }
    void Refresh(int s, int e)
    {
        m_s = s;
        m_e = e;
        m_sum = m_abs = 0;
        m_count = m_rounds = m_ops = 0;
        for (int i = s; i <= e; ++i)
            Step(m_y[size_t(i)], +1);
        m_ops = 0;
    }
    long double Sum() const { return m_sum; }
    int Count() const { return m_count; }
    long double ErrorBound() const { return m_rounds * Ulp * m_abs; }

private:
    void Step(double v, int sign)
    {
        ++m_ops;
        if (std::isnan(v))
            return;
        m_sum += sign * (long double)v;
        m_abs += std::fabs(v);
        m_count += sign;
        ++m_rounds;
    }

    std::span<const double> m_y;
    int m_s = -1, m_e = -1;
    long double m_sum = 0, m_abs = 0;
    int m_count = 0, m_rounds = 0, m_ops = 0;
};

double WindowMean(std::span<const double> y, int s, int e)
{
    e = std::min(e, int(y.size()) - 1);
    long double sum = 0;
    int n = 0;
    for (int i = s; i <= e; ++i) {
        if (!std::isnan(y[size_t(i)])) {
            sum += y[size_t(i)];
            ++n;
        }
    }
    return n > 0 ? double(sum / n) : kNaN;
}

// The window's ends weigh one half; the first end is not counted, the last one is, so that a window of
// width + 1 valid points has the count `width`.
double HalfWeightedWindowMean(std::span<const double> y, int s, int e)
{
    const int h = int(y.size()) - 1;
    long double sum = 0;
    int n = 0;
    if (!std::isnan(y[size_t(s)]))
        sum += (long double)y[size_t(s)] / 2;
    for (int i = s + 1; i <= std::min(e - 1, h); ++i) {
        if (!std::isnan(y[size_t(i)])) {
            sum += y[size_t(i)];
            ++n;
        }
    }
    if (e <= h && !std::isnan(y[size_t(e)])) {
        sum += (long double)y[size_t(e)] / 2;
        ++n;
    }
    return n > 0 ? double(sum / n) : kNaN;
}

template <class T, class Out> bool Differentiate(std::span<const T> y, int order, Out& out)
{
    const size_t n = y.size();
    if (n < 2)
        return false;
    try {
        if (out.data() != y.data())
            out.assign(y.begin(), y.end());
    } catch (const std::bad_alloc&) {
        return false;
    }
    T* v = out.data();
    for (int k = 0; k < order; ++k) {
        // In place: each midpoint needs the value before its slot, kept in `prev`.
        T prev = v[0];
        v[0] = T((long double)v[1] - v[0]);
        for (size_t i = 1; i + 1 < n; ++i) {
            const T c = v[i];
            v[i] = T((((long double)c - prev) + ((long double)v[i + 1] - c)) / 2);
            prev = c;
        }
        v[n - 1] = T((long double)v[n - 1] - prev);
    }
    return true;
}

template <class T, class Out, class F> bool ScaleToPercent(std::span<const T> y, Out& out, F& factor)
{
    long double m = NaNExt;
    for (T v : y)
        if (!std::isnan(v) && (std::isnan(m) || std::fabs((long double)v) > std::fabs(m)))
            m = v;
    const long double f = SafeDivideExt(100, m);
    if (std::isnan(f))
        return false;
    try {
        out.resize(y.size());
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (size_t i = 0; i < y.size(); ++i)
        out[i] = T(y[i] * f);
    factor = F(f);
    return true;
}

} // namespace

long double ExtArraySlope(std::span<const long double> x, std::span<const long double> y)
{
    return SlopeOf(x, y);
}

double ArraySlope(std::span<const double> x, std::span<const double> y)
{
    return double(SlopeOf(x, y));
}

double XAtArrayMax(std::span<const double> x, std::span<const double> y)
{
    const int i = IndexOfArrayMax(y);
    return i >= 0 && size_t(i) < x.size() ? x[size_t(i)] : kNaN;
}

int IndexOfFirstThreshold(std::span<const double> y, double threshold)
{
    size_t f = 0;
    while (f < y.size() && std::isnan(y[f]))
        ++f;
    if (f == y.size() || std::isnan(threshold))
        return -1;
    if (y[f] == threshold)
        return int(f);
    const bool fromAbove = y[f] > threshold;
    for (size_t i = f; i < y.size(); ++i) {
        const double v = y[i];
        if (!std::isnan(v) && (fromAbove ? v <= threshold : v >= threshold))
            return int(i);
    }
    return -1;
}

double XAtFirstThreshold(std::span<const double> x, std::span<const double> y, double threshold)
{
    const int i = IndexOfFirstThreshold(y, threshold);
    return i >= 0 && size_t(i) < x.size() ? x[size_t(i)] : kNaN;
}

void SlidingSlopes(std::span<const double> x, std::span<const double> y, int width, TEArray& out)
{
    out.clear();
    ForEachWindowSlope(x, y, width, [&](int, long double s) { out.push_back(s); });
}

double MaxSlidingSlope(std::span<const double> x, std::span<const double> y, int width, bool rising)
{
    long double best;
    if (SteepestWindow(x, y, width, rising, best) < 0)
        return kNaN;
    if (rising ? best < 0 : best > 0)
        return kNaN;
    return double(best);
}

double XAtMaxSlidingSlope(std::span<const double> x, std::span<const double> y, int width, bool rising)
{
    long double best;
    const int g = SteepestWindow(x, y, width, rising, best);
    if (g < 0)
        return kNaN;
    // A flat steepest window is no falling slope here, though MaxSlidingSlope reports it as 0.
    if (rising ? best < 0 : best >= 0)
        return kNaN;
    return x[size_t(g + width / 2)];
}

double ZPrimeFactor(std::span<const double> first, std::span<const double> second)
{
    const double m1 = ArrayMean(first), m2 = ArrayMean(second);
    if (std::isnan(m1) || std::isnan(m2))
        return kNaN;
    const double d = std::fabs(m1 - m2);
    if (d == 0)
        return kNaN;
    return 1 - (3 * ArrayStdDevN(first) + 3 * ArrayStdDevN(second)) / d;
}

double SignalToNoise(std::span<const double> signal, const TBlankFigures& blank)
{
    const double deviation = ArrayStdDevN(signal);
    return SafeDivide(std::fabs(ArrayMean(signal) - blank.Mean),
        std::sqrt(deviation * deviation + blank.Deviation * blank.Deviation));
}

double SignalToNoise(std::span<const double> first, std::span<const double> second)
{
    return SignalToNoise(first, TBlankFigures {ArrayMean(second), ArrayStdDevN(second)});
}

double SignalToBackground(std::span<const double> signal, const TBlankFigures& blank)
{
    return SafeDivide(ArrayMean(signal), blank.Mean);
}

double SignalToBackground(std::span<const double> first, std::span<const double> second)
{
    return SignalToBackground(first, TBlankFigures {ArrayMean(second), kNaN}); // S/B needs no deviation
}

double PercentOfRange(double low, double high, double value)
{
    return SafeDivide(100 * (value - low), high - low);
}

double Polarization(double a, double b)
{
    return SafeDivide(1000 * (a - b), a + b);
}

double Anisotropy(double a, double b)
{
    return SafeDivide(1000 * (a - b), TotalIntensity(a, b));
}

double TotalIntensity(double a, double b)
{
    return SafePlus(a, 2 * b);
}

double RatioWithFactor(double a, double b, double factor)
{
    return SafeDivide(a * factor, b);
}

double DeltaFPercent(double a, double b, double factor, double referenceRatio)
{
    return SafeDivide(100 * (RatioWithFactor(a, b, factor) - referenceRatio), referenceRatio);
}

double PercentDeviation(double reference, double value)
{
    return SafeDivide(100 * (value - reference), reference);
}

bool SmoothMovingAverage(std::span<const double> y, int width, TDArray& out)
{
    try {
        const int n = int(y.size());
        out.assign(y.begin(), y.end());
        // Too short a curve or too wide a window: nothing to smooth, the values stay as measured.
        if (n <= 2 || width >= n || width < 2)
            return true;
        const int last = n - 1;
        const int h = width / 2;
        const bool even = width % 2 == 0;
        TRunningSum running(y);
        // out[0] and, for an even width, out[last] are the measured values; the windows around the others
        // grow from the first point and shrink towards the last, their ends only moving forwards.
        for (int i = 1; i <= (even ? last - 1 : last); ++i) {
            int s, e;
            if (i < h) {
                s = 0;
                e = 2 * i;
            } else if (i <= last - h) {
                s = i - h;
                e = i + h;
            } else {
                s = 2 * i - last;
                e = last;
            }
            running.MoveTo(s, e);
            long double sum = running.Sum();
            int count = running.Count();
            long double bound = running.ErrorBound();
            if (even) {
                const double ys = y[size_t(s)], ye = y[size_t(e)];
                if (!std::isnan(ys)) {
                    sum -= (long double)ys / 2;
                    --count;
                }
                if (!std::isnan(ye))
                    sum -= (long double)ye / 2;
                bound += 2 * Ulp * (std::fabs(running.Sum()) + std::fabs(ys) + std::fabs(ye));
            }
            if (count <= 0) {
                out[size_t(i)] = kNaN;
            } else if (bound <= RunningTolerance * std::fabs(sum)) {
                out[size_t(i)] = double(sum / count);
            } else {
                running.Refresh(s, e);
                out[size_t(i)] = even ? HalfWeightedWindowMean(y, s, e) : WindowMean(y, s, e);
            }
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool DifferentiateArray(std::span<const double> y, int order, TDArray& out)
{
    return Differentiate(y, order, out);
}

bool DifferentiateExtArray(std::span<const long double> y, int order, TEArray& out)
{
    return Differentiate(y, order, out);
}

bool ScaleToPercentOfMax(std::span<const double> y, TDArray& out, double& factor)
{
    return ScaleToPercent(y, out, factor);
}

bool ScaleExtToPercentOfMax(std::span<const long double> y, TEArray& out, long double& factor)
{
    return ScaleToPercent(y, out, factor);
}

double PercentTransmission(double absorbance)
{
    if (std::isnan(absorbance))
        return kNaN;
    // 100 * 10^-A as one power: exact for whole absorbances, 0 where it underflows (opaque), kNaN where it overflows.
    const double t = std::pow(10.0, 2 - absorbance);
    return std::isfinite(t) ? t : kNaN;
}

} // namespace kivo
