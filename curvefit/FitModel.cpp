/*
 * Evaluates a fitted curve in both directions, y from x and x from y, from the numbers held in a
 * TFitModel. Prepare has to run once those numbers are set: it derives the fitted space (log10
 * axes where the type honours them), the range lo to hi, the constants of the 4-parameter curve
 * and the spline's second derivatives. CalcY transforms x, checks the range and calls Eval. CalcX
 * transforms y and hands it to the solver for the curve's shape, which puts solutions into a
 * RootSet; the set reduces them to one X or a code. Small functions at the top describe each
 * type's table and fitting limits.
 */
#include "curvefit/FitModel.h"

#include <Eigen/Eigenvalues>

#include <algorithm>
#include <cmath>

namespace kivo::cf {

// Must match the length of the list in ParamNames; r² and the segmental intersection count too.
// Point to point and spline keep knots instead of parameters, so they fall to 0.
int ParamCount(TFitType type)
{
    switch (type) {
    case ftLinReg:
    case ftHyperbel:
    case ftExponential:
        return 3;
    case ftDoseResp:
    case ftPolynom3:
        return 5;
    case ftSegmReg:
        return 8;
    case ftPolynom2:
        return 4;
    default:
        return 0;
    }
}

bool IsModelParam(TFitType type, int index)
{
    switch (type) {
    case ftLinReg:
    case ftHyperbel:
    case ftExponential:
        return index == 0 || index == 1;
    case ftDoseResp:
    case ftPolynom3:
        return index >= 0 && index <= 3;
    case ftPolynom2:
        return index >= 0 && index <= 2;
    case ftSegmReg:
        // Leaves out 2 and 5, the r² values, and 6 and 7, the intersection: Eval reads only the
        // two slopes and intercepts and takes the change-over from xSwitch.
        return index == 0 || index == 1 || index == 3 || index == 4;
    default:
        return false;
    }
}

ParamNameList ParamNames(TFitType type, const QString& midpointName)
{
    // Literals: their QStrings point at static text, so a result's table copies them without allocating.
    switch (type) {
    case ftLinReg:
        return {QStringLiteral("m"), QStringLiteral("b"), QStringLiteral("r²")};
    case ftDoseResp:
        return {QStringLiteral("Bottom"), QStringLiteral("Slope"), midpointName, QStringLiteral("Top"),
            QStringLiteral("r²")};
    case ftSegmReg:
        return {QStringLiteral("m1"), QStringLiteral("b1"), QStringLiteral("r1²"), QStringLiteral("m2"),
            QStringLiteral("b2"), QStringLiteral("r2²"), QStringLiteral("IntSectX"), QStringLiteral("IntSectY")};
    case ftPolynom2:
        return {QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("b"), QStringLiteral("r²")};
    case ftPolynom3:
        return {QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("c3"), QStringLiteral("b"),
            QStringLiteral("r²")};
    case ftHyperbel:
        return {QStringLiteral("Vmax"), QStringLiteral("Km"), QStringLiteral("r²")};
    case ftExponential:
        return {QStringLiteral("k"), QStringLiteral("b"), QStringLiteral("r²")};
    default:
        return {};
    }
}

// The 4-parameter curve takes the logarithm of x inside Eval, so its fitted X stays in x units and
// must not be transformed a second time.
bool HonoursLogX(TFitType type)
{
    return type != ftDoseResp && type != ftExponential;
}

bool HonoursLogY(TFitType type)
{
    return type != ftExponential;
}

int MinimumPoints(TFitType type, bool forceThroughZero, int freePlateaus)
{
    switch (type) {
    case ftLinReg:
        return forceThroughZero ? 1 : 2;
    case ftDoseResp:
        // Slope and midpoint need two points, and each plateau left free adds one: with both free,
        // 2 + 2 = 4.
        return 2 + freePlateaus;
    case ftSegmReg:
    case ftPolynom3:
        return 4;
    case ftPolynom2:
    case ftCubicSpline:
        return 3;
    default:
        return 2;
    }
}

namespace {

// sigma(z) = 1/(1 + e^-z) without inf/inf at either end.
inline double logistic(double z)
{
    // The exponent is never positive, so e stays within 0 to 1 and cannot overflow. For negative z
    // the equal form e/(1 + e) is used: at z = -800 e underflows to 0 and so does the result.
    const double e = std::exp(-std::fabs(z));
    const double q = 1.0 / (1.0 + e);
    return z >= 0 ? q : e * q;
}

// Collects the real solutions of f(X) = Y and classifies them against the range.
class RootSet {
public:
    RootSet(double lo, double hi, double tol)
        : m_lo(lo)
        , m_hi(hi)
        , m_tol(tol)
    { }

    // Y equals the curve's value at an end up to rounding: a solution found just beyond that end is the end
    // itself, moved out by the conditioning of the inverse near a plateau.
    void SetEndMatches(bool atLo, bool atHi)
    {
        m_snapLo = atLo;
        m_snapHi = atHi;
    }

    void Add(double X, bool tangent = false)
    {
        // NaN fails both range comparisons below and would otherwise be counted as a solution in
        // range.
        if (std::isnan(X))
            return;
        // This margin is far wider than the tolerance Prepare sets (1e-6 against 1e-12 of the
        // range), so it applies only at an end whose curve value matches Y.
        const double near = 1e-6 * (m_hi - m_lo);
        if (m_snapLo && X < m_lo && X >= m_lo - near)
            X = m_lo;
        if (m_snapHi && X > m_hi && X <= m_hi + near)
            X = m_hi;
        // Outside the range only the solution nearest to each end is kept; Classify compares those
        // two distances.
        if (X < m_lo - m_tol) {
            m_below = std::max(m_below, X);
            m_haveBelow = true;
        } else if (X > m_hi + m_tol) {
            m_above = std::min(m_above, X);
            m_haveAbove = true;
        } else {
            ++m_inRange;
            // Clamping removes the overshoot that the tolerance let through, so a computed X never
            // leaves the range.
            m_x = std::clamp(X, m_lo, m_hi);
            m_tangent = m_tangent || tangent;
        }
    }
    // A stretch [a, b] on which the curve equals Y.
    void AddInterval(double a, double b)
    {
        // A stretch wholly outside the range counts through its nearer end; one that touches the
        // range makes the answer ambiguous, since no single X can be named.
        if (b < m_lo - m_tol)
            Add(b);
        else if (a > m_hi + m_tol)
            Add(a);
        else
            m_interval = true;
    }
    bool Empty() const { return !m_interval && m_inRange == 0 && !m_haveBelow && !m_haveAbove; }

    // Solutions in range take precedence over those outside, and noneCode applies only to an empty
    // set. X is NaN unless the code is cfComputed.
    uint8_t Classify(double& X, uint8_t noneCode) const
    {
        X = kNaN;
        if (m_interval || m_inRange > 1 || (m_inRange == 1 && m_tangent))
            return cfAmbiguous;
        if (m_inRange == 1) {
            X = m_x;
            return cfComputed;
        }
        // The nearer side decides, and a tie goes to below. For the range 0 to 10 with solutions
        // -1 and 14 the distances are 1 and 4, which gives cfBelowStdRange.
        if (m_haveBelow || m_haveAbove) {
            const double dBelow = m_haveBelow ? m_lo - m_below : HUGE_VAL;
            const double dAbove = m_haveAbove ? m_above - m_hi : HUGE_VAL;
            return dBelow <= dAbove ? cfBelowStdRange : cfAboveStdRange;
        }
        return noneCode;
    }

private:
    double m_lo, m_hi, m_tol;
    bool m_snapLo = false, m_snapHi = false;
    int m_inRange = 0;
    bool m_tangent = false, m_interval = false;
    double m_x = kNaN;
    double m_below = -HUGE_VAL, m_above = HUGE_VAL;
    bool m_haveBelow = false, m_haveAbove = false;
};

// Real roots of sum a[k] X^k (k = 0..d); the returned code is used when there is none.
uint8_t polynomialRoots(double a[4], int d, double lo, double hi, RootSet& roots)
{
    // Vanishing leading coefficients are dropped first, because the formulas for each degree
    // divide by a[d].
    while (d > 0 && a[d] == 0)
        --d;
    if (d == 0) {
        if (a[0] == 0)
            roots.AddInterval(-HUGE_VAL, HUGE_VAL);
        // a[0] is the constant curve minus Y, so a positive value means that Y lies below the
        // curve.
        return a[0] > 0 ? cfBelowYRange : cfAboveYRange;
    }
    if (d == 1) {
        roots.Add(-a[0] / a[1]);
        return cfBelowYRange;
    }
    // Solve in t = (X - mid)/h, where the coefficients of the raw basis cancel least.
    const long double mid = (lo + hi) / 2.0L;
    long double h = (hi - lo) / 2.0L;
    // A range of zero width would make every scaled coefficient but the constant one vanish, so h
    // falls back to a positive length.
    if (!(h > 0))
        h = std::max(std::fabs(mid), 1.0L);
    long double e[4] = {0, 0, 0, 0};
    {
        static const int binom[4][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 3, 1}};
        long double hk = 1;
        for (int k = 0; k <= d; ++k) {
            // Binomial expansion of (mid + h t)^j, collected by powers of t. For X² on 2 to 4, mid
            // is 3 and h is 1, which gives e = 9, 6, 1, that is (t + 3)².
            long double s = 0, mp = 1;
            for (int j = k; j <= d; ++j) {
                s += (long double)a[j] * binom[j][k] * mp;
                mp *= mid;
            }
            e[k] = s * hk;
            hk *= h;
        }
    }
    // Up to two Newton steps on the original coefficients remove the error of the change of basis.
    // A step that enlarges the residual is discarded, so polishing cannot make a root worse by
    // that measure.
    auto polish = [&](double X) {
        for (int step = 0; step < 2; ++step) {
            double p = a[d], dp = 0;
            for (int k = d - 1; k >= 0; --k) {
                dp = dp * X + p;
                p = p * X + a[k];
            }
            if (dp == 0 || !std::isfinite(p))
                break;
            const double next = X - p / dp;
            double pn = a[d];
            for (int k = d - 1; k >= 0; --k)
                pn = pn * next + a[k];
            if (!(std::fabs(pn) <= std::fabs(p)))
                break;
            X = next;
        }
        return X;
    };
    auto toX = [&](long double t) { return double(mid + h * t); };
    if (d == 2) {
        const long double disc = e[1] * e[1] - 4 * e[2] * e[0];
        // Without real roots the parabola stays on one side of Y: opening upwards it lies above,
        // so Y is below its values.
        if (disc < 0)
            return e[2] > 0 ? cfBelowYRange : cfAboveYRange;
        if (disc == 0) {
            roots.Add(polish(toX(-e[1] / (2 * e[2]))), true);
            return cfBelowYRange;
        }
        // Adding terms of equal sign avoids cancellation, and the second root follows from the
        // product of the roots. For t² - 3t + 2, disc is 1 and q is 2, so the roots are 2/1 = 2
        // and 2/2 = 1.
        const long double q = -0.5L * (e[1] + std::copysign(std::sqrt(disc), e[1]));
        roots.Add(polish(toX(q / e[2])));
        if (q != 0)
            roots.Add(polish(toX(e[0] / q)));
        return cfBelowYRange;
    }
    // Cubic: eigenvalues of the companion matrix of the monic polynomial.
    Eigen::Matrix3d c = Eigen::Matrix3d::Zero();
    c(1, 0) = 1;
    c(2, 1) = 1;
    for (int k = 0; k < 3; ++k)
        c(k, 2) = double(-e[k] / e[3]);
    Eigen::EigenSolver<Eigen::Matrix3d> solver(c, false);
    const auto ev = solver.eigenvalues();
    bool pairDone = false;
    for (int i = 0; i < 3; ++i) {
        // A clearly complex pair adds nothing, as the curve does not reach Y there.
        const double re = ev[i].real(), im = ev[i].imag();
        if (im == 0) {
            roots.Add(polish(toX(re)));
        } else if (std::fabs(im) <= 1e-7 * std::max(1.0, std::fabs(re))) {
            // A double root that rounding split into a close complex pair.
            if (!pairDone)
                roots.Add(polish(toX(re)), true);
            // Both members of the pair share the real part, so the second is skipped.
            pairDone = true;
        }
    }
    return cfBelowYRange; // a cubic always has a real root
}

// Finds x in [a, b] with f(x) = 0, given f(a) and f(b) of opposite signs (Brent's method).
template <class F> double brent(F f, double a, double b, double fa, double fb)
{
    double c = a, fc = fa, d = b - a, e = d;
    for (int iter = 0; iter < 200; ++iter) {
        // b is the current estimate and c must lie across the root from it. When both values have
        // the same sign, the previous point a becomes the far end again.
        if ((fb > 0) == (fc > 0)) {
            c = a, fc = fa, d = b - a, e = d;
        }
        // Keeps the end with the smaller residual in b, which is the value returned.
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b, b = c, c = a;
            fa = fb, fb = fc, fc = fa;
        }
        const double tol1 = 2 * 2.2e-16 * std::fabs(b);
        const double xm = 0.5 * (c - b);
        if (std::fabs(xm) <= tol1 || fb == 0)
            return b;
        // Interpolation is tried only while the steps are still large and the last one reduced the
        // residual; otherwise the interval is halved. Two distinct points give a secant step,
        // three an inverse quadratic one.
        if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
            double s = fb / fa, p, q;
            if (a == c) {
                p = 2 * xm * s;
                q = 1 - s;
            } else {
                const double qq = fa / fc, r = fb / fc;
                p = s * (2 * xm * qq * (qq - r) - (b - a) * (r - 1));
                q = (qq - 1) * (r - 1) * (s - 1);
            }
            if (p > 0)
                q = -q;
            p = std::fabs(p);
            // The interpolated step p/q is accepted only if it stays well inside the bracket and
            // is less than half the step before last, which keeps progress from stalling.
            if (2 * p < std::min(3 * xm * q - std::fabs(tol1 * q), std::fabs(e * q))) {
                e = d;
                d = p / q;
            } else {
                d = xm;
                e = d;
            }
        } else {
            d = xm;
            e = d;
        }
        a = b;
        fa = fb;
        // Moves by at least tol1 towards c, so that b does not stand still on a step lost to
        // rounding.
        b += std::fabs(d) > tol1 ? d : std::copysign(tol1, xm);
        fb = f(b);
    }
    return b;
}

// Roots of a curve that exists only on its knots, given as monotone pieces between boundary points bx with
// values bf (curve minus Y). Returns the code for no solution.
template <class Solve>
uint8_t scanMonotonePieces(const std::vector<double>& bx, const std::vector<double>& bf, Solve solve, RootSet& roots)
{
    const size_t m = bx.size();
    bool anyAbove = false;
    for (size_t k = 0; k < m; ++k) {
        anyAbove = anyAbove || bf[k] > 0;
        if (k + 1 < m) {
            if (bf[k] == 0 && bf[k + 1] == 0) {
                roots.AddInterval(bx[k], bx[k + 1]);
                continue;
            }
            // Strict signs on both ends leave a zero at a boundary to the test below; otherwise
            // two neighbouring pieces could report the same root.
            if ((bf[k] < 0 && bf[k + 1] > 0) || (bf[k] > 0 && bf[k + 1] < 0))
                roots.Add(solve(k));
        }
        if (bf[k] == 0) {
            // A boundary root: a turning point when both neighbours lie on the same side.
            const bool tangent
                = k > 0 && k + 1 < m && ((bf[k - 1] > 0 && bf[k + 1] > 0) || (bf[k - 1] < 0 && bf[k + 1] < 0));
            // Values 2, 0, 3 touch Y without crossing and are marked tangent, hence ambiguous; -1,
            // 0, 3 is an ordinary crossing.
            roots.Add(bx[k], tangent);
        }
    }
    // The code matters only when nothing was found, and then the values all lie on one side, so
    // one positive value settles it.
    return anyAbove ? cfBelowYRange : cfAboveYRange;
}

// Each solver below adds the solutions of curve(X) = Y to the set and returns the code for no solution; a Y the
// curve never takes adds nothing, so the set classifies as that code.

// The 4-parameter curve takes the values of the open interval between its plateaus.
uint8_t doseResponseRoots(const TFitModel& m, double Y, RootSet& roots)
{
    if (Y <= m.plB)
        return cfBelowYRange;
    if (Y >= m.plT)
        return cfAboveYRange;
    // Inverse of EvalLnX, with the plateaus already in fitted space and plB below plT. For
    // plateaus 0 and 100, slope 1 and midpoint 10, Y = 90 gives the ratio 1/9 and so X = 90.
    roots.Add(std::exp(m.lnIP - std::log((m.plT - Y) / (Y - m.plB)) / m.params[1]));
    return cfBelowYRange;
}

uint8_t hyperbolaRoots(double vmax, double km, double Y, double lo, double hi, RootSet& roots)
{
    if (km == 0) {
        double a[4] = {vmax - Y, 0, 0, 0};
        return polynomialRoots(a, 0, lo, hi, roots);
    }
    // The branch of the curve that holds the data lies on one side of the pole X = -Km and there takes
    // every value on one side of Vmax.
    const double side = (lo + km) > 0 ? 1 : -1;
    // The curve minus Vmax equals -Vmax Km / (X + Km), whose sign is fixed on one side of the
    // pole.
    const bool valuesBelowVmax = -vmax * km * side < 0;
    if (Y != vmax) {
        const double X = km * Y / (vmax - Y);
        // The algebraic solution may belong to the other branch. With Vmax 10, Km 2 and data at
        // positive X, Y = 12 gives X = -12, beyond the pole at -2, so it is rejected and the code
        // is cfAboveYRange.
        if ((X + km) * side > 0)
            roots.Add(X);
    }
    return valuesBelowVmax ? cfAboveYRange : cfBelowYRange;
}

uint8_t exponentialRoots(double k, double b, double Y, double lo, double hi, RootSet& roots)
{
    if (k == 0 || b == 0) {
        double a[4] = {(k == 0 ? b : 0) - Y, 0, 0, 0};
        return polynomialRoots(a, 0, lo, hi, roots);
    }
    // The curve has the sign of b everywhere and never reaches 0, so such a Y has no logarithm to
    // solve with.
    if (Y / b <= 0)
        return b > 0 ? cfBelowYRange : cfAboveYRange;
    roots.Add(std::log(Y / b) / k);
    return cfBelowYRange;
}

// Line 1 (p[0], p[1]) holds for X <= xs, line 2 (p[3], p[4]) for X > xs; each is solved on its own side.
uint8_t segmentalRoots(const double* p, double xs, double Y, RootSet& roots)
{
    bool above1, above2; // Y lies above every value of that side's part of the curve
    bool below1, below2;
    if (p[0] == 0) {
        if (Y == p[1])
            roots.AddInterval(-HUGE_VAL, xs);
        above1 = Y > p[1], below1 = Y < p[1];
    } else {
        const double X = (Y - p[1]) / p[0];
        if (X <= xs)
            roots.Add(X);
        const double f = p[0] * xs + p[1];
        above1 = p[0] > 0 && Y > f;
        below1 = p[0] < 0 && Y < f;
    }
    if (p[3] == 0) {
        if (Y == p[4])
            roots.AddInterval(xs, HUGE_VAL);
        above2 = Y > p[4], below2 = Y < p[4];
    } else {
        const double X = (Y - p[4]) / p[3];
        if (X > xs)
            roots.Add(X);
        const double f = p[3] * xs + p[4];
        above2 = p[3] < 0 && Y >= f;
        below2 = p[3] > 0 && Y <= f;
    }
    if (above1 && above2)
        return cfAboveYRange;
    if (below1 && below2)
        return cfBelowYRange;
    // inside the jump at xs
    return Y > ((p[0] * xs + p[1]) + (p[3] * xs + p[4])) / 2 ? cfAboveYRange : cfBelowYRange;
}

// The knots, and for a spline also the zeros of the derivative between them, so that the curve is monotone
// between neighbouring points.
std::vector<double> monotonePieceBounds(const TFitModel& m)
{
    const auto& knotX = m.knotX;
    const auto& knotY = m.knotY;
    const auto& m2 = m.m2;
    std::vector<double> bx;
    const size_t n = knotX.size();
    // A segment contributes its knot and at most two zeros of its quadratic derivative.
    bx.reserve(3 * n);
    for (size_t i = 0; i < n; ++i) {
        bx.push_back(knotX[i]);
        if (m.type != ftCubicSpline || i + 1 >= n || m2.size() != n)
            continue;
        const double h = knotX[i + 1] - knotX[i];
        // Coefficients of the derivative in t, the fraction of the segment from 0 to 1, multiplied
        // by 6/h²; the scaling leaves the zeros unchanged.
        const double qa = 3 * (m2[i + 1] - m2[i]), qb = 6 * m2[i];
        const double qc = -2 * m2[i] - m2[i + 1] + 6 * (knotY[i + 1] - knotY[i]) / (h * h);
        double t[2];
        int nt = 0;
        if (qa == 0) {
            if (qb != 0)
                t[nt++] = -qc / qb;
        } else {
            const double disc = qb * qb - 4 * qa * qc;
            if (disc >= 0) {
                const double q = -0.5 * (qb + std::copysign(std::sqrt(disc), qb));
                t[nt++] = q / qa;
                if (q != 0)
                    t[nt++] = qc / q;
            }
        }
        if (nt == 2 && t[1] < t[0])
            std::swap(t[0], t[1]);
        // Only zeros strictly inside the segment and beyond the last bound are added, so the
        // bounds ascend without duplicates.
        for (int j = 0; j < nt; ++j)
            if (t[j] > 0 && t[j] < 1 && knotX[i] + t[j] * h > bx.back())
                bx.push_back(knotX[i] + t[j] * h);
    }
    return bx;
}

// Point to point and spline: solved piece by piece between the monotone bounds.
uint8_t knotCurveRoots(const TFitModel& m, double Y, RootSet& roots)
{
    const bool linear = m.type == ftPointToPoint;
    const std::vector<double> bx = monotonePieceBounds(m);
    std::vector<double> bf(bx.size());
    // For point to point the bounds are exactly the knots, so knotY can be read by the same index.
    for (size_t k = 0; k < bx.size(); ++k)
        bf[k] = (linear ? m.knotY[k] : m.Eval(bx[k])) - Y;
    auto solve = [&](size_t k) {
        // Linear interpolation to zero: end values -2 and 6 put the root at 2/8, a quarter of the
        // way along the piece.
        if (linear)
            return bx[k] + (bx[k + 1] - bx[k]) * (-bf[k] / (bf[k + 1] - bf[k]));
        return brent([&](double X) { return m.Eval(X) - Y; }, bx[k], bx[k + 1], bf[k], bf[k + 1]);
    };
    return scanMonotonePieces(bx, bf, solve, roots);
}

} // namespace

void TFitModel::Prepare()
{
    logX = xLog && HonoursLogX(type);
    logY = yLog && HonoursLogY(type);
    // Knots are already in fitted space and ascending, so their ends need no logarithm.
    if (!knotX.empty()) {
        lo = knotX.front();
        hi = knotX.back();
    } else if (logX) {
        lo = std::log10(dataXMin);
        hi = std::log10(dataXMax);
    } else {
        lo = dataXMin;
        hi = dataXMax;
    }
    // The tolerance is relative to the range and absorbs rounding in the axis transform. A range
    // that is not finite falls back to 0.
    tol = 1e-12 * (hi - lo);
    if (!std::isfinite(tol) || tol < 0)
        tol = 0;
    if (type == ftDoseResp && params.size() >= 4) {
        lnIP = std::log(params[2]);
        // The plateaus are stored in y units, while the curve is evaluated on the log axis when
        // logY is set.
        plB = logY ? std::log10(params[0]) : params[0];
        plT = logY ? std::log10(params[3]) : params[3];
    }
    // Cleared for every type, so calling Prepare again leaves no derivatives from earlier knots.
    m2.clear();
    if (type == ftCubicSpline && knotX.size() >= 3) {
        // Natural spline: second derivative 0 at both ends; tridiagonal system by the Thomas algorithm.
        const size_t n = knotX.size();
        m2.assign(n, 0.0);
        std::vector<double> c(n, 0.0), r(n, 0.0);
        for (size_t i = 1; i + 1 < n; ++i) {
            const double h0 = knotX[i] - knotX[i - 1], h1 = knotX[i + 1] - knotX[i];
            const double diag = 2 * (h0 + h1);
            const double rhs = 6 * ((knotY[i + 1] - knotY[i]) / h1 - (knotY[i] - knotY[i - 1]) / h0);
            // Forward elimination; c[0] and r[0] are 0 because the end derivative is 0. Knots 0,
            // 1, 2 with values 0, 1, 0 give diag 4 and rhs -12, hence m2[1] = -3. Neighbouring
            // knots must differ, as their distance is a divisor.
            const double denom = diag - h0 * c[i - 1];
            c[i] = h1 / denom;
            r[i] = (rhs - h0 * r[i - 1]) / denom;
        }
        // Back substitution needs m2[i + 1] first, so it runs downwards; stopping at 1 keeps the
        // end at 0 and the unsigned index from wrapping.
        for (size_t i = n - 2; i >= 1; --i)
            m2[i] = r[i] - c[i] * m2[i + 1];
    }
}

double TFitModel::Eval(double X) const
{
    const double* p = params.data();
    switch (type) {
    case ftLinReg:
        return p[0] * X + p[1];
    case ftDoseResp:
        return X > 0 ? EvalLnX(std::log(X)) : kNaN;
    case ftSegmReg:
        return X <= xSwitch ? p[0] * X + p[1] : p[3] * X + p[4];
    case ftPolynom2:
        return p[2] + X * (p[0] + X * p[1]);
    case ftPolynom3:
        return p[3] + X * (p[0] + X * (p[1] + X * p[2]));
    case ftHyperbel:
        return p[0] * X / (p[1] + X);
    case ftExponential:
        return p[1] * std::exp(p[0] * X);
    case ftPointToPoint:
    case ftCubicSpline: {
        const size_t n = knotX.size();
        if (n < 2)
            return kNaN;
        // Finds the segment whose left knot is at or before X. With knots 1, 2, 4, X = 2 uses the
        // segment 2 to 4, and the clamp keeps X = 4 there too; X outside the knots extends the end
        // segment.
        size_t i = size_t(std::upper_bound(knotX.begin(), knotX.end(), X) - knotX.begin());
        i = std::clamp<size_t>(i, 1, n - 1) - 1;
        const double h = knotX[i + 1] - knotX[i];
        const double B = (X - knotX[i]) / h, A = 1 - B;
        // A spline with two knots has no second derivatives and is a straight line.
        if (type == ftPointToPoint || m2.size() != n)
            return A * knotY[i] + B * knotY[i + 1];
        return A * knotY[i] + B * knotY[i + 1] + ((A * A * A - A) * m2[i] + (B * B * B - B) * m2[i + 1]) * h * h / 6;
    }
    default:
        return kNaN;
    }
}

// At lnIP the logistic is 0.5, halfway between the plateaus in fitted space: with logY and
// plateaus 1 and 100 that is y = 10.
double TFitModel::EvalLnX(double lnX) const
{
    return plB + (plT - plB) * logistic(params[1] * (lnX - lnIP));
}

uint8_t TFitModel::CalcY(double& y, double x) const
{
    y = kNaN;
    if (!valid || !std::isfinite(x))
        return cfNotComputable;
    // Such an x has no logarithm, so it is reported as below the range before the transform.
    if ((logX || type == ftDoseResp) && x <= 0)
        return cfBelowStdRange;
    double X = logX ? std::log10(x) : x;
    if (X < lo - tol)
        return cfBelowStdRange;
    if (X > hi + tol)
        return cfAboveStdRange;
    // An X accepted by the tolerance is moved to the end, so the curve is not extrapolated.
    X = std::clamp(X, lo, hi);
    const double Y = Eval(X);
    const double v = logY ? std::pow(10.0, Y) : Y;
    // Catches a pole as well as overflow of the power of ten; y then keeps its NaN.
    if (!std::isfinite(v))
        return cfNotComputable;
    y = v;
    return cfComputed;
}

uint8_t TFitModel::CalcX(double& x, double y) const
{
    x = kNaN;
    if (!valid || !std::isfinite(y))
        return cfNotComputable;
    if (logY && y <= 0)
        return cfBelowYRange;
    const double Y = logY ? std::log10(y) : y;
    const double* p = params.data();
    RootSet roots(lo, hi, tol);
    // Allows a few units of rounding, relative to the larger value, when deciding whether Y is the
    // curve's value at an end.
    auto matches = [Y](double f) { return std::fabs(f - Y) <= 16 * 2.2e-16 * std::max(std::fabs(f), std::fabs(Y)); };
    roots.SetEndMatches(matches(Eval(lo)), matches(Eval(hi)));
    uint8_t none = cfBelowYRange;
    switch (type) {
    case ftLinReg: {
        // Solvers take coefficients by ascending power with Y subtracted from the constant,
        // whereas the table lists the constant after the others.
        double a[4] = {p[1] - Y, p[0], 0, 0};
        none = polynomialRoots(a, 1, lo, hi, roots);
        break;
    }
    case ftPolynom2: {
        double a[4] = {p[2] - Y, p[0], p[1], 0};
        none = polynomialRoots(a, 2, lo, hi, roots);
        break;
    }
    case ftPolynom3: {
        double a[4] = {p[3] - Y, p[0], p[1], p[2]};
        none = polynomialRoots(a, 3, lo, hi, roots);
        break;
    }
    case ftDoseResp:
        none = doseResponseRoots(*this, Y, roots);
        break;
    case ftHyperbel:
        none = hyperbolaRoots(p[0], p[1], Y, lo, hi, roots);
        break;
    case ftExponential:
        none = exponentialRoots(p[0], p[1], Y, lo, hi, roots);
        break;
    case ftSegmReg:
        none = segmentalRoots(p, xSwitch, Y, roots);
        break;
    case ftPointToPoint:
    case ftCubicSpline:
        none = knotCurveRoots(*this, Y, roots);
        break;
    default:
        return cfNotComputable;
    }
    double X;
    // The range check happens here in fitted space, before X is turned back into x units.
    const uint8_t code = roots.Classify(X, none);
    if (code != cfComputed)
        return code;
    const double v = logX ? std::pow(10.0, X) : X;
    if (!std::isfinite(v))
        return cfNotComputable;
    x = v;
    return cfComputed;
}

} // namespace kivo::cf
