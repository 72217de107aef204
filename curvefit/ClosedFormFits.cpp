/*
 * Computes the fits that need no iteration: a straight line, polynomials of degree 2 or 3, a pair
 * of lines split at one X, and averaged knots. Each fit function reads the points from TFitInput
 * and writes model, validity and state to TFitOutput; those with residuals also store their sum of
 * squares. The points must arrive sorted by X, since the polynomial takes its range from the first
 * and last point and the segment and knot fits look for equal X side by side. An r² about the mean
 * is NaN when the responses are constant.
 */
#include "curvefit/Fits.h"

#include <Eigen/QR>

#include <algorithm>
#include <cmath>

namespace kivo::cf {

namespace {

// The line y = m x + b over one range of points; r2 stays NaN where it has no meaning.
struct Line {
    double m = 0, b = 0, sse = 0, r2 = kNaN;
};

// Centred two-pass sums over points [from, to).
Line fitLine(const double* X, const double* Y, int from, int to)
{
    Line l;
    const int n = to - from;
    // Equality is tested on the values because the rounded mean can miss them: three times 0.1
    // averages to 0.10000000000000002, which would leave a tiny false spread and a meaningless r².
    bool allEqual = true;
    double mx = 0, my = 0;
    for (int i = from; i < to; ++i) {
        mx += X[i];
        my += Y[i];
        allEqual = allEqual && Y[i] == Y[from];
    }
    mx /= n;
    my /= n;
    if (allEqual) {
        l.b = Y[from];
        return l; // m = 0, sse = 0, r² NaN
    }
    double sxx = 0, sxy = 0;
    for (int i = from; i < to; ++i) {
        const double dx = X[i] - mx;
        sxx += dx * dx;
        sxy += dx * (Y[i] - my);
    }
    // Needs at least two distinct X in the range, otherwise this is 0/0; FitSegmental picks its
    // splits to guarantee that.
    l.m = sxy / sxx;
    l.b = my - l.m * mx;
    double sst = 0;
    for (int i = from; i < to; ++i) {
        const double r = Y[i] - (l.m * X[i] + l.b), d = Y[i] - my;
        l.sse += r * r;
        sst += d * d;
    }
    l.r2 = sst > 0 ? 1 - l.sse / sst : kNaN;
    return l;
}

} // namespace

namespace {

// r² from the sum of squared residuals that sumSquares(scaled) gives, where scaled(v) multiplies by 2^-e, e the
// exponent of the largest |Y| (exactly), so that squares of very large or very small responses neither overflow
// nor underflow. The unscaled sum goes to sse.
template <class SumSquares> double rSquared(const TFitInput& in, bool centred, SumSquares sumSquares, double* sse)
{
    double largest = 0;
    for (int i = 0; i < in.n; ++i)
        largest = std::max(largest, std::fabs(in.Y[i]));
    // For a largest response of 1000, e is 9 and the value scales to 1000/512, about 1.95, so the
    // squares stay near 1. All-zero or non-finite data keep the scale 1.
    const int e = largest > 0 && std::isfinite(largest) ? std::ilogb(largest) : 0;
    // Where 2^-e is a normal number, multiplying by it rounds exactly as ldexp does.
    const bool normal = e >= -1022 && e <= 1022;
    const double factor = normal ? std::ldexp(1.0, -e) : 0;
    auto scaled = [&](double v) { return normal ? v * factor : std::ldexp(v, -e); };
    // Stays 0 when not centred, so sst is then measured from zero, as a line through the origin
    // needs.
    double mean = 0;
    bool allEqual = true;
    if (centred) {
        for (int i = 0; i < in.n; ++i) {
            mean += scaled(in.Y[i]);
            allEqual = allEqual && in.Y[i] == in.Y[0];
        }
        mean /= in.n;
    }
    double sst = 0;
    for (int i = 0; i < in.n; ++i) {
        const double d = scaled(in.Y[i]) - mean;
        sst += d * d;
    }
    const double s = sumSquares(scaled);
    // The squares carry the scale twice, so 2 * e undoes it.
    if (sse)
        *sse = std::ldexp(s, 2 * e);
    return sst > 0 && !(centred && allEqual) ? 1 - s / sst : kNaN;
}

} // namespace

double RSquared(const TFitInput& in, const TFitModel& model, bool centred, double* sse)
{
    return rSquared(
        in, centred,
        [&](auto scaled) {
            double s = 0;
            for (int i = 0; i < in.n; ++i) {
                // The 4-parameter fit has ln X at hand already.
                const double f = in.lnX && model.type == ftDoseResp ? model.EvalLnX(in.lnX[i]) : model.Eval(in.X[i]);
                // Scaled after the subtraction, because the model predicts unscaled responses.
                const double r = scaled(in.Y[i] - f);
                s += r * r;
            }
            return s;
        },
        sse);
}

// scaledSse must come from residuals scaled by the same power of two that is derived here from the
// largest |Y|; otherwise the ratio to the total is wrong.
double RSquaredOfScaledSse(const TFitInput& in, double scaledSse)
{
    // As rSquared forms it, each pass two points at a time.
    const int n = in.n, pairs = n / 2 * 2;
    Lanes largest = {0, 0};
    LaneMask unequal = {};
    for (int i = 0; i < pairs; i += 2) {
        const Lanes y = LoadLanes<Lanes>(in.Y + i);
        largest = Max(Abs(y), largest);
        unequal |= y != in.Y[0];
    }
    double top = std::max(largest[0], largest[1]);
    bool allEqual = !unequal[0] && !unequal[1];
    // With an odd count the last point has no partner and is added singly in each pass.
    if (pairs < n) {
        top = std::max(top, std::fabs(in.Y[n - 1]));
        allEqual = allEqual && in.Y[n - 1] == in.Y[0];
    }
    // The nonlinear fits' data are scaled already, so the unit scale is a normal number; anything else as rSquared.
    if (!(top > 0) || !std::isfinite(top) || std::abs(std::ilogb(top)) > 1022)
        return rSquared(
            in, true, [&](auto) { return scaledSse; }, nullptr);
    const double factor = std::ldexp(1.0, -std::ilogb(top));
    Lanes sum = {0, 0};
    for (int i = 0; i < pairs; i += 2)
        sum += LoadLanes<Lanes>(in.Y + i) * factor;
    const double mean = (Sum(sum) + (pairs < n ? in.Y[n - 1] * factor : 0.0)) / n;
    Lanes sst = {0, 0};
    for (int i = 0; i < pairs; i += 2) {
        const Lanes d = LoadLanes<Lanes>(in.Y + i) * factor - mean;
        sst += d * d;
    }
    double total = Sum(sst);
    if (pairs < n) {
        const double d = in.Y[n - 1] * factor - mean;
        total += d * d;
    }
    return total > 0 && !allEqual ? 1 - scaledSse / total : kNaN;
}

void FitLine(const TFitInput& in, TFitOutput& out)
{
    TFitModel& m = out.model;
    double slope, intercept;
    if (in.forceThroughZero) {
        // Least squares without intercept: slope = sum(xy)/sum(x²). If X is 0 throughout, this is
        // NaN and ends as fsDivergent below.
        double sxy = 0, sxx = 0;
        for (int i = 0; i < in.n; ++i) {
            sxy += in.X[i] * in.Y[i];
            sxx += in.X[i] * in.X[i];
        }
        slope = sxy / sxx;
        intercept = 0;
    } else {
        const Line l = fitLine(in.X, in.Y, 0, in.n);
        slope = l.m;
        intercept = l.b;
    }
    m.params = {slope, intercept, kNaN};
    m.valid = std::isfinite(slope) && std::isfinite(intercept);
    if (!m.valid) {
        out.state = fsDivergent;
        return;
    }
    // The model must be prepared before RSquared, which evaluates it at each point; until then the
    // third parameter is only a NaN placeholder.
    m.Prepare();
    double sse;
    m.params[2] = RSquared(in, m, !in.forceThroughZero, &sse);
    out.diagnostics.sse = sse;
    out.state = fsOk;
}

void FitPolynomial(const TFitInput& in, int degree, TFitOutput& out)
{
    TFitModel& m = out.model;
    const int n = in.n, d = degree;
    // Least squares in the centred and scaled variable t = (X - mid)/half, then expanded to the raw basis.
    const double lo = in.X[0], hi = in.X[n - 1];
    // Maps X onto -1 to 1, which keeps the powers comparable in size: for X from 100 to 200, mid
    // is 150, half is 50 and x = 125 gives t = -0.5. Equal end points would divide by zero.
    const double mid = (lo + hi) / 2, half = (hi - lo) / 2;
    Eigen::MatrixXd V(n, d + 1);
    Eigen::VectorXd y(n);
    for (int i = 0; i < n; ++i) {
        const double t = (in.X[i] - mid) / half;
        double tk = 1;
        for (int k = 0; k <= d; ++k) {
            V(i, k) = tk;
            tk *= t;
        }
        y[i] = in.Y[i];
    }
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(V);
    // Fewer independent columns than coefficients means that no unique polynomial exists.
    if (qr.rank() < d + 1) {
        m.valid = false;
        out.state = fsDegenerate;
        return;
    }
    const Eigen::VectorXd a = qr.solve(y);
    // c_j = sum_k a_k half^-k C(k, j) (-mid)^(k-j)
    long double c[4] = {0, 0, 0, 0};
    static const int binom[4][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 3, 1}};
    // Example with mid 150, half 50 and only a_2 = 1: ak is 1/2500 = 0.0004, and the inner loop
    // adds 0.0004 to c[2], 0.0004 * 2 * -150 = -0.12 to c[1] and 0.0004 * 22500 = 9 to c[0].
    for (int k = 0; k <= d; ++k) {
        const long double ak = (long double)a[k] / std::pow((long double)half, k);
        long double pw = 1; // (-mid)^(k-j), j descending from k
        for (int j = k; j >= 0; --j) {
            c[j] += ak * binom[k][j] * pw;
            pw *= -(long double)mid;
        }
    }
    // Parameter order: the coefficients from x upward, then the constant, then r².
    if (d == 2)
        m.params = {double(c[1]), double(c[2]), double(c[0]), kNaN};
    else
        m.params = {double(c[1]), double(c[2]), double(c[3]), double(c[0]), kNaN};
    // The last entry is r², still NaN here, so the test leaves it out.
    m.valid = std::all_of(m.params.begin(), m.params.end() - 1, [](double v) { return std::isfinite(v); });
    if (!m.valid) {
        out.state = fsDivergent;
        return;
    }
    // r² from the residuals of the centred basis: the raw coefficients cancel badly far from x = 0.
    const Eigen::VectorXd residuals = y - V * a;
    double mean = 0, sst = 0;
    bool allEqual = true;
    for (int i = 0; i < n; ++i) {
        mean += y[i];
        allEqual = allEqual && y[i] == y[0];
    }
    mean /= n;
    for (int i = 0; i < n; ++i)
        sst += (y[i] - mean) * (y[i] - mean);
    const double sse = residuals.squaredNorm();
    m.params.back() = sst > 0 && !allEqual ? 1 - sse / sst : kNaN;
    out.diagnostics.sse = sse;
    out.state = fsOk;
}

void FitSegmental(const TFitInput& in, TFitOutput& out)
{
    TFitModel& m = out.model;
    const int n = in.n;
    // Ends of the runs of equal X: a split lies after one of them.
    std::vector<int> runEnd;
    // X = 1, 1, 2, 3, 4 gives the ends 2, 3, 4, 5, so points with the same X never land on
    // different sides.
    for (int i = 1; i <= n; ++i)
        if (i == n || in.X[i] != in.X[i - 1])
            runEnd.push_back(i);
    const int distinct = int(runEnd.size());
    int bestSplit = -1;
    Line best1, best2;
    double bestSse = HUGE_VAL;
    // Leaves two distinct X on either side, so both slopes are defined. In the example above only
    // k = 2 remains, splitting after the third point.
    for (int k = 2; k <= distinct - 2; ++k) {
        const int at = runEnd[size_t(k - 1)];
        const Line l1 = fitLine(in.X, in.Y, 0, at), l2 = fitLine(in.X, in.Y, at, n);
        const double total = l1.sse + l2.sse;
        // Of equal sums the leftmost split wins, and a NaN sum is never taken.
        if (total < bestSse) {
            bestSse = total;
            bestSplit = at;
            best1 = l1;
            best2 = l2;
        }
    }
    if (bestSplit < 0 || !std::isfinite(bestSse)) {
        m.valid = false;
        out.state = fsDivergent;
        return;
    }
    double ix = kNaN, iy = kNaN;
    if (best1.m != best2.m) {
        ix = (best2.b - best1.b) / (best1.m - best2.m);
        iy = best1.m * ix + best1.b;
    }
    const double lastLeft = in.X[bestSplit - 1], firstRight = in.X[bestSplit];
    // The crossing serves as switch point only inside the gap between the segments. For a gap from
    // 2 to 3, a crossing at 2.4 is used, while one at 7, or none for parallel lines, gives 2.5.
    m.xSwitch = std::isfinite(ix) && ix >= lastLeft && ix <= firstRight ? ix : (lastLeft + firstRight) / 2;
    // The crossing is reported even when it lies outside the gap, and goes back to data units on a
    // log axis; slopes, intercepts and xSwitch stay in the fitted space.
    m.params = {best1.m, best1.b, best1.r2, best2.m, best2.b, best2.r2, m.xLog ? std::pow(10.0, ix) : ix,
        m.yLog ? std::pow(10.0, iy) : iy};
    m.valid = true;
    out.diagnostics.sse = bestSse;
    out.state = fsOk;
}

void FitKnots(const TFitInput& in, TFitOutput& out)
{
    TFitModel& m = out.model;
    m.knotX.clear();
    m.knotY.clear();
    for (int i = 0; i < in.n;) {
        int j = i;
        double sum = 0;
        // Repeated X become one knot with the mean Y: (1, 2), (1, 4), (2, 5) give the knots (1, 3)
        // and (2, 5).
        while (j < in.n && in.X[j] == in.X[i])
            sum += in.Y[j++];
        m.knotX.push_back(in.X[i]);
        m.knotY.push_back(sum / (j - i));
        i = j;
    }
    m.params.clear();
    m.valid = true;
    out.state = fsOk;
}

} // namespace kivo::cf
