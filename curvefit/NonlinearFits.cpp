#include "curvefit/Fits.h"
#include "curvefit/LevMar.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace kivo::cf {

namespace {

struct LineFit {
    double slope = kNaN, intercept = kNaN;
    bool ok = false;
};

// The line from the centred sums of n points: means of u and v, suu and suv.
LineFit lineOf(int n, double mu, double mv, double suu, double suv)
{
    LineFit l;
    if (n < 2 || !(suu > 0))
        return l;
    l.slope = suv / suu;
    l.intercept = mv - l.slope * mu;
    l.ok = std::isfinite(l.slope) && std::isfinite(l.intercept);
    return l;
}

// The least-squares lines v1 = slope*u + intercept and v2 = slope*u + intercept over all n points, in the passes
// of one: each sum as lineThrough forms it.
template <class V1, class V2> std::pair<LineFit, LineFit> twoLinesThrough(int n, const double* u, V1 v1, V2 v2)
{
    double mu = 0, m1 = 0, m2 = 0;
    for (int i = 0; i < n; ++i) {
        mu += u[i];
        m1 += v1(i);
        m2 += v2(i);
    }
    mu /= n;
    m1 /= n;
    m2 /= n;
    double suu = 0, su1 = 0, su2 = 0;
    for (int i = 0; i < n; ++i) {
        const double du = u[i] - mu;
        suu += du * du;
        su1 += du * (v1(i) - m1);
        su2 += du * (v2(i) - m2);
    }
    return {lineOf(n, mu, m1, suu, su1), lineOf(n, mu, m2, suu, su2)};
}

// Least-squares line v = slope*u + intercept over the points that pass the filter.
template <class U, class V, class Keep> LineFit lineThrough(int n, U u, V v, Keep keep)
{
    double mu = 0, mv = 0;
    int count = 0;
    for (int i = 0; i < n; ++i)
        if (keep(i)) {
            mu += u(i);
            mv += v(i);
            ++count;
        }
    if (count < 2)
        return LineFit {};
    mu /= count;
    mv /= count;
    double suu = 0, suv = 0;
    for (int i = 0; i < n; ++i)
        if (keep(i)) {
            suu += (u(i) - mu) * (u(i) - mu);
            suv += (u(i) - mu) * (v(i) - mv);
        }
    return lineOf(count, mu, mv, suu, suv);
}

// The median of a sorted array.
double medianOf(const double* v, int n)
{
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// What the scaling needs of a set of values, from one pass: the largest |v|, the smallest and the largest v, and
// whether any is subnormal, which is what is left of a number after an underflow: too few digits to fit anything
// to.
struct Extent {
    double largest = 0, lo = kNaN, hi = kNaN;
    bool underflow = false;
};

// The extents of two sets of n finite values, x and y, in one pass: two at a time and without branches. The results
// do not depend on the order.
void extentsOf(const double* x, const double* y, int n, Extent& ex, Extent& ey)
{
    if (n == 0)
        return;
    constexpr double kSmallest = std::numeric_limits<double>::min();
    struct Running {
        Lanes largest = {0, 0}, lo, hi;
        LaneMask underflow = {};
        void Add(Lanes v)
        {
            const Lanes a = Abs(v);
            largest = Max(a, largest);
            lo = Min(v, lo);
            hi = Max(v, hi);
            underflow |= (a != 0) & (a < kSmallest);
        }
        void Into(Extent& e) const
        {
            e.largest = std::max(largest[0], largest[1]);
            e.lo = std::min(lo[0], lo[1]);
            e.hi = std::max(hi[0], hi[1]);
            e.underflow = underflow[0] != 0 || underflow[1] != 0;
        }
    };
    Running rx {{0, 0}, {x[0], x[0]}, {x[0], x[0]}}, ry {{0, 0}, {y[0], y[0]}, {y[0], y[0]}};
    // An odd count: the last value twice.
    for (int i = 0; i < n; i += 2) {
        const int j = std::min(i + 1, n - 1);
        rx.Add(Lanes {x[i], x[j]});
        ry.Add(Lanes {y[i], y[j]});
    }
    rx.Into(ex);
    ry.Into(ey);
}

// The smallest of n >= 1 finite values, two at a time.
double smallestOf(const double* v, int n)
{
    Lanes lo = {v[0], v[0]};
    for (int i = 0; i < n; i += 2)
        lo = Min(Lanes {v[i], v[std::min(i + 1, n - 1)]}, lo);
    return std::min(lo[0], lo[1]);
}

// The power of two that brings the largest |v| into [1, 2): multiplying by it is exact, so the solver sees numbers
// near 1 whatever the units of the data, and its result scales back without rounding. 1 for all zeros.
double unitScale(const Extent& e)
{
    return e.largest > 0 ? std::ldexp(1.0, -std::ilogb(e.largest)) : 1.0;
}

// The unit scales of the data in the fitted space and the span of the scaled responses.
struct Scaling {
    double x = 1, y = 1, ySpan = 0;
};

// False when the data determine no curve: all responses equal, or values that lost their digits by underflow.
bool scaleData(const TFitInput& in, Scaling& s)
{
    Extent x, y;
    extentsOf(in.X, in.Y, in.n, x, y);
    s.x = unitScale(x);
    s.y = unitScale(y);
    s.ySpan = y.hi * s.y - y.lo * s.y; // by each end, so that it cannot overflow
    return s.ySpan != 0 && !x.underflow && !y.underflow;
}

// The solver's outcome for the log; yScale is the scale of the responses it worked on.
void record(const LevMarOutcome& o, double yScale, TFitOutput& out)
{
    FitDiagnostics& d = out.diagnostics;
    out.referenceRuns += o.reference;
    d.iterations += o.iterations;
    d.evaluations += o.evaluations;
    d.sse = o.sse / yScale / yScale;
    d.condition = o.condition;
    d.solverStatus = o.stop;
}

// ---- 4-parameter logistic: f = B + (T - B) * sigma(S * (ln x - theta)), theta = ln IP ----

template <bool FreeB, bool FreeT> struct Logistic4 {
    static constexpr int N = 2 + int(FreeB) + int(FreeT);
    static constexpr int iS = FreeB ? 1 : 0;
    static constexpr int iTheta = iS + 1;
    static constexpr int iT = iTheta + 1;

    const double* lnX;
    const double* Y;
    int n;
    double yScale; // unit scale of the responses; plateaus and span are in scaled units
    double fixedB, fixedT, ySpan;

    int Count() const { return n; }
    double B(const Vec<N>& p) const
    {
        if constexpr (FreeB)
            return p[0];
        return fixedB;
    }
    double T(const Vec<N>& p) const
    {
        if constexpr (FreeT)
            return p[iT];
        return fixedT;
    }
    // exp(-|z|), z = S (ln x - theta): the one costly function of a point, from the library ...
    double Term(int i, const Vec<N>& p) const { return std::exp(-std::fabs(p[iS] * (lnX[i] - p[iTheta]))); }
    // ... and for count points at once, four at a time.
    void Terms(int first, int count, const Vec<N>& p, double* term) const
    {
        ExpOfScaledDistances(lnX + first, count, p[iS], p[iTheta], term);
    }
    template <class V> void Rows(int i, const Vec<N>& p, V e, V& r, V (&g)[N]) const
    {
        const double b = B(p), t = T(p), s = p[iS];
        const V d = LoadLanes<V>(lnX + i) - p[iTheta];
        const V z = s * d;
        const V q = 1.0 / (1.0 + e);
        const auto rising = z >= 0;
        const V sigma = Select(rising, q, e * q);
        const V rest = Select(rising, e * q, q); // 1 - sigma
        const V slope = (t - b) * e * q * q; // (T - B) sigma (1 - sigma)
        r = b + (t - b) * sigma - LoadLanes<V>(Y + i) * yScale;
        if constexpr (FreeB)
            g[0] = rest;
        g[iS] = slope * d;
        g[iTheta] = -slope * s;
        if constexpr (FreeT)
            g[iT] = sigma;
    }
    Vec<N> Scales(const Vec<N>& p) const
    {
        Vec<N> s;
        if constexpr (FreeB)
            s[0] = ySpan;
        s[iS] = std::max(std::fabs(p[iS]), 1.0);
        s[iTheta] = 1;
        if constexpr (FreeT)
            s[iT] = ySpan;
        return s;
    }
};

struct DoseResponseFit {
    uint8_t state = fsDegenerate;
    double b = kNaN, s = kNaN, theta = kNaN, t = kNaN;
    LevMarOutcome solver;
};

template <bool FreeB, bool FreeT>
DoseResponseFit solveLogistic(const TFitInput& in, double yScale, double fixedB, double fixedT, double ySpan, double b0,
    double t0, double s0, double theta0, TFitOutput& out)
{
    using M = Logistic4<FreeB, FreeT>;
    const M model {in.lnX, in.Y, in.n, yScale, fixedB, fixedT, ySpan};
    Vec<M::N> p;
    if constexpr (FreeB)
        p[0] = b0;
    p[M::iS] = s0;
    p[M::iTheta] = theta0;
    if constexpr (FreeT)
        p[M::iT] = t0;
    const LevMarOutcome o = LevMarSolve(model, p, in.maxIterations, in.path);
    record(o, yScale, out);
    DoseResponseFit f;
    f.state = o.status;
    f.solver = o;
    f.b = model.B(p);
    f.t = model.T(p);
    f.s = p[M::iS];
    f.theta = p[M::iTheta];
    if (f.state != lmConverged)
        return f;
    if (!std::isfinite(f.b) || !std::isfinite(f.t) || !std::isfinite(f.s) || !std::isfinite(f.theta))
        return f.state = fsDivergent, f;
    if (std::fabs(f.theta) > 700)
        return f.state = fsDegenerate, f;
    if (FreeB && FreeT && f.b > f.t) {
        // The same curve with the plateaus in canonical order.
        std::swap(f.b, f.t);
        f.s = -f.s;
    }
    if (!(f.b < f.t))
        f.state = fsDegenerate;
    return f;
}

// ---- Michaelis-Menten: Y = Vmax X / (Km + X) ----

struct Hyperbola {
    static constexpr int N = 2;
    const double* X;
    const double* Y;
    int n;
    double xScale, yScale; // unit scales; parameters and span are in scaled units
    double ySpan;
    int Count() const { return n; }
    template <class V> void Rows(int i, const Vec<2>& p, V, V& r, V (&g)[2]) const
    {
        const V x = LoadLanes<V>(X + i) * xScale;
        const V inv = 1.0 / (p[1] + x);
        const V h = x * inv;
        r = p[0] * h - LoadLanes<V>(Y + i) * yScale;
        g[0] = h;
        g[1] = -p[0] * h * inv;
    }
    Vec<2> Scales(const Vec<2>& p) const { return Vec<2>(ySpan > 0 ? ySpan : std::fabs(p[0]), std::fabs(p[1])); }
};

// ---- Exponential: y = b e^(k x) ----

struct Exponential {
    static constexpr int N = 2;
    const double* X;
    const double* Y;
    int n;
    double xScale, yScale; // unit scales; parameters and spans are in scaled units
    double ySpan, xSpan;
    int Count() const { return n; }
    void Point(int i, const Vec<2>& p, double& r, Vec<2>& g) const
    {
        const double x = X[i] * xScale;
        const double e = std::exp(p[0] * x);
        r = p[1] * e - Y[i] * yScale;
        g[0] = p[1] * x * e;
        g[1] = e;
    }
    Vec<2> Scales(const Vec<2>& p) const
    {
        return Vec<2>(std::max(std::fabs(p[0]), 1.0 / xSpan), ySpan > 0 ? ySpan : std::fabs(p[1]));
    }
};

// The start of the Michaelis-Menten and exponential fits: an invalid table until fitted, and the scaling of the
// data, on which the solver works (x and y brought to about 1 by powers of two); false when they give no curve.
bool beginTwoParameterFit(const TFitInput& in, TFitOutput& out, Scaling& scaling)
{
    out.model.params = {kNaN, kNaN, kNaN};
    out.state = fsDegenerate;
    return scaleData(in, scaling);
}

// A valid model with its r². The solver's own sum of squares (in its units: responses times their unit scale) gives
// it without a pass over the points; where the reference steps decided, r² comes from the model as it always did,
// so that such a fit gives, bit for bit, the numbers it gave before the fast steps.
void finish(const TFitInput& in, TFitOutput& out, const LevMarOutcome& o)
{
    TFitModel& m = out.model;
    m.valid = true;
    m.Prepare();
    m.params.back() = o.reference ? RSquared(in, m, true) : RSquaredOfScaledSse(in, o.sse);
    out.state = fsOk;
}

} // namespace

DoseResponseStart StartDoseResponse(const TFitInput& in, double yScale, double ySpan, double fixedB, double fixedT)
{
    // Plateaus just beyond the data, then the logit line of the scaled responses against ln x.
    const double sy = yScale;
    const double yMin = smallestOf(in.Y, in.n) * sy;
    DoseResponseStart start;
    start.b = std::isnan(fixedB) ? yMin - 0.02 * ySpan : fixedB;
    start.t = std::isnan(fixedT) ? yMin + 1.02 * ySpan : fixedT;
    // The logits once each: the line needs every one twice.
    for (int i = 0; i < in.n; ++i) {
        const double w = std::clamp((in.Y[i] * sy - start.b) / (start.t - start.b), 0.01, 0.99);
        in.work[i] = std::log(w / (1 - w));
    }
    const auto [l, corr] = twoLinesThrough(
        in.n, in.lnX, [&](int i) { return in.work[i]; }, [&](int i) { return in.Y[i] * sy; });
    start.sign = corr.ok && corr.slope < 0 ? -1 : 1;
    start.s = l.slope;
    start.theta = l.ok ? -l.intercept / l.slope : kNaN;
    if (!l.ok || !(std::fabs(start.s) >= 1e-3) || !std::isfinite(start.theta)) {
        double mean = 0;
        for (int i = 0; i < in.n; ++i)
            mean += in.lnX[i];
        start.s = start.sign;
        start.theta = mean / in.n;
    }
    return start;
}

namespace {

// A little above the largest response, Km at the median substrate.
Vec<2> plainHyperbolaStart(const TFitInput& in, double xScale, double yScale)
{
    return Vec<2>(1.1 * *std::max_element(in.Y, in.Y + in.n) * yScale, medianOf(in.X, in.n) * xScale);
}

} // namespace

Vec<2> StartHyperbola(const TFitInput& in, double xScale, double yScale)
{
    const double sx = xScale, sy = yScale;
    auto X = [&](int i) { return in.X[i] * sx; };
    auto Y = [&](int i) { return in.Y[i] * sy; };
    // The Lineweaver-Burk line 1/Y = (Km/Vmax)(1/X) + 1/Vmax.
    const LineFit lb = lineThrough(
        in.n, [&](int i) { return 1.0 / X(i); }, [&](int i) { return 1.0 / Y(i); },
        [&](int i) { return in.X[i] != 0 && in.Y[i] != 0; });
    const double v0 = 1 / lb.intercept, k0 = lb.slope / lb.intercept;
    if (!lb.ok || !(lb.intercept > 0) || !std::isfinite(v0) || !std::isfinite(k0))
        return plainHyperbolaStart(in, sx, sy);
    return Vec<2>(v0, k0);
}

void FitDoseResponse(const TFitInput& in, TFitOutput& out)
{
    TFitModel& m = out.model;
    const bool logY = m.yLog;
    const bool freeB = std::isnan(in.bottom), freeT = std::isnan(in.top);
    m.params = {kNaN, kNaN, kNaN, kNaN, kNaN};
    out.state = fsDegenerate;
    if ((!freeB && std::isinf(in.bottom)) || (!freeT && std::isinf(in.top)))
        return;
    // The solver works on responses scaled to about 1 (exactly, by a power of two); so are fixed plateaus.
    Scaling scaling;
    if (!scaleData(in, scaling))
        return;
    const double sy = scaling.y, ySpan = scaling.ySpan;
    const double fixedB = freeB ? kNaN : (logY ? std::log10(in.bottom) : in.bottom) * sy;
    const double fixedT = freeT ? kNaN : (logY ? std::log10(in.top) : in.top) * sy;
    if (!freeB && !freeT && !(fixedB < fixedT))
        return;

    const DoseResponseStart start = StartDoseResponse(in, sy, ySpan, fixedB, fixedT);
    const double b0 = start.b, t0 = start.t;
    auto solve = [&](double s, double theta) {
        if (freeB && freeT)
            return solveLogistic<true, true>(in, sy, fixedB, fixedT, ySpan, b0, t0, s, theta, out);
        if (freeB)
            return solveLogistic<true, false>(in, sy, fixedB, fixedT, ySpan, b0, t0, s, theta, out);
        if (freeT)
            return solveLogistic<false, true>(in, sy, fixedB, fixedT, ySpan, b0, t0, s, theta, out);
        return solveLogistic<false, false>(in, sy, fixedB, fixedT, ySpan, b0, t0, s, theta, out);
    };
    DoseResponseFit f = solve(start.s, start.theta);
    if (f.state != fsOk) {
        // One retry from a plain slope at the median dose; taken only when it passes every check.
        const DoseResponseFit retry = solve(start.sign, medianOf(in.lnX, in.n));
        if (retry.state == fsOk)
            f = retry;
    }
    out.state = f.state;
    if (f.state != fsOk)
        return;
    const double b = f.b / sy, t = f.t / sy;
    m.params = {logY ? std::pow(10.0, b) : b, f.s, std::exp(f.theta), logY ? std::pow(10.0, t) : t, kNaN};
    if (!std::isfinite(m.params[0]) || !std::isfinite(m.params[2]) || !std::isfinite(m.params[3]) || !(m.params[2] > 0)
        || (logY && !(m.params[0] > 0 && m.params[0] < m.params[3]))) {
        out.state = fsDegenerate;
        return;
    }
    finish(in, out, f.solver);
}

void FitHyperbola(const TFitInput& in, TFitOutput& out)
{
    TFitModel& m = out.model;
    Scaling scaling;
    if (!beginTwoParameterFit(in, out, scaling))
        return;
    const double sx = scaling.x, sy = scaling.y, ySpan = scaling.ySpan;
    const Hyperbola model {in.X, in.Y, in.n, sx, sy, ySpan};
    // A pole inside the standards' range cannot be a standard curve.
    auto stateOf = [&](const LevMarOutcome& o, const Vec<2>& p) {
        const double km = p[1] / sx;
        return o.status == fsOk && -km >= in.X[0] && -km <= in.X[in.n - 1] ? uint8_t(fsDegenerate) : o.status;
    };
    const Vec<2> start = StartHyperbola(in, sx, sy);
    Vec<2> p = start;
    LevMarOutcome o = LevMarSolve(model, p, in.maxIterations, in.path);
    record(o, sy, out);
    out.state = stateOf(o, p);
    // A start outside the model's domain (a negative response near zero substrate gives the line a negative Km) or
    // a failed fit: once more from the plain start. That fit is taken when it passes every check and fits no worse
    // than the first one came to, so data that want a pole inside the range still fail.
    const Vec<2> plain = plainHyperbolaStart(in, sx, sy);
    if ((out.state != fsOk || !(start[1] > 0)) && plain != start) {
        Vec<2> q = plain;
        const LevMarOutcome retry = LevMarSolve(model, q, in.maxIterations, in.path);
        if (stateOf(retry, q) == fsOk && !(retry.sse > o.sse)) {
            record(retry, sy, out);
            out.state = fsOk;
            o = retry;
            p = q;
        }
    }
    if (out.state != fsOk)
        return;
    m.params = {p[0] / sy, p[1] / sx, kNaN};
    finish(in, out, o);
}

void FitExponential(const TFitInput& in, TFitOutput& out)
{
    TFitModel& m = out.model;
    Scaling scaling;
    if (!beginTwoParameterFit(in, out, scaling))
        return;
    const double sx = scaling.x, sy = scaling.y, ySpan = scaling.ySpan;
    auto X = [&](int i) { return in.X[i] * sx; };
    int positive = 0, negative = 0;
    for (int i = 0; i < in.n; ++i) {
        positive += in.Y[i] > 0;
        negative += in.Y[i] < 0;
    }
    const double sign = negative > positive ? -1 : 1;
    // Start values from ln|y| against x over the points of the majority sign.
    const LineFit l = lineThrough(
        in.n, X, [&](int i) { return std::log(std::fabs(in.Y[i] * sy)); }, [&](int i) { return in.Y[i] * sign > 0; });
    double k0 = l.slope, b0 = sign * std::exp(l.intercept);
    if (!l.ok || !std::isfinite(b0)) {
        double mean = 0;
        for (int i = 0; i < in.n; ++i)
            mean += in.Y[i] * sy;
        k0 = 0;
        b0 = mean / in.n;
    }
    const Exponential model {in.X, in.Y, in.n, sx, sy, ySpan, in.X[in.n - 1] * sx - in.X[0] * sx};
    Vec<2> p(k0, b0);
    const LevMarOutcome o = LevMarSolve(model, p, in.maxIterations, in.path);
    record(o, sy, out);
    out.state = o.status;
    if (out.state != fsOk)
        return;
    m.params = {p[0] * sx, p[1] / sy, kNaN};
    finish(in, out, o);
}

} // namespace kivo::cf
