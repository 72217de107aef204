// Linear, polynomial, segmental and knot curves against independent solutions and noise-free data.

#include "FitTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;
using namespace kivo::test;

namespace {

using LD = long double;

// Least squares by the normal equations in long double (well-conditioned data only). c[0] is the constant.
std::vector<LD> normalEquations(
    const std::vector<double>& x, const std::vector<double>& y, int degree, bool throughZero = false)
{
    // Through zero the constant column is dropped, so unknown r stands for power r + first. A line
    // through zero gives first = 1 and m = 1, leaving the slope as the only unknown.
    const int first = throughZero ? 1 : 0, m = degree + 1 - first;
    std::vector<std::vector<LD>> a(size_t(m), std::vector<LD>(size_t(m + 1), 0));
    for (size_t i = 0; i < x.size(); ++i)
        for (int r = 0; r < m; ++r) {
            // Each row is augmented: columns 0 to m - 1 take the products of powers, column m the
            // right-hand side, so elimination below carries both together.
            for (int c = 0; c < m; ++c)
                a[r][c] += std::pow((LD)x[i], r + first) * std::pow((LD)x[i], c + first);
            a[r][m] += std::pow((LD)x[i], r + first) * y[i];
        }
    for (int k = 0; k < m; ++k) {
        // Partial pivoting: the largest remaining entry of column k becomes the divisor. Whole
        // rows are swapped, right-hand side included, so the order of the unknowns stays as it
        // was.
        int piv = k;
        for (int r = k + 1; r < m; ++r)
            if (std::fabs(a[r][k]) > std::fabs(a[piv][k]))
                piv = r;
        std::swap(a[k], a[piv]);
        for (int r = k + 1; r < m; ++r) {
            // The factor is taken before the inner loop, which starts at c = k and overwrites
            // a[r][k] in its first step.
            const LD f = a[r][k] / a[k][k];
            for (int c = k; c <= m; ++c)
                a[r][c] -= f * a[k][c];
        }
    }
    std::vector<LD> sol(static_cast<size_t>(m));
    // Runs from the last unknown upwards because row k needs the solutions of all higher columns.
    for (int k = m - 1; k >= 0; --k) {
        LD s = a[k][m];
        for (int c = k + 1; c < m; ++c)
            s -= a[k][c] * sol[c];
        sol[k] = s / a[k][k];
    }
    // Sized for all powers and zero-filled, so a fit through zero still returns c[0] = 0 and
    // callers can index by power.
    std::vector<LD> c(size_t(degree + 1), 0);
    for (int k = 0; k < m; ++k)
        c[size_t(k + first)] = sol[size_t(k)];
    return c;
}

// Least squares through orthogonal polynomials (Forsythe) in u = x - mean, in long double, expanded to raw x;
// stable on ill-conditioned x such as 1e6 + i. Also gives r².
std::vector<LD> orthogonalFit(const std::vector<double>& x, const std::vector<double>& y, int degree, LD& r2)
{
    const size_t n = x.size();
    LD mu = 0;
    for (double v : x)
        mu += v;
    // Centring takes the large offset out before any powers are formed: x = 1e6 + i for i = 0 to
    // 11 has mean 1000005.5, so u runs only from -5.5 to 5.5.
    mu /= n;
    std::vector<LD> u(n);
    for (size_t i = 0; i < n; ++i)
        u[i] = x[i] - mu;
    // P_k as values at the points and as coefficients in u.
    std::vector<std::vector<LD>> pv(size_t(degree + 1), std::vector<LD>(n)),
        pc(size_t(degree + 1), std::vector<LD>(size_t(degree + 1), 0));
    std::vector<LD> fitted(n, 0), d(size_t(degree + 1), 0);
    LD prevNorm = 1;
    for (int k = 0; k <= degree; ++k) {
        if (k == 0) {
            std::fill(pv[0].begin(), pv[0].end(), 1);
            pc[0][0] = 1;
        } else {
            // The three-term recurrence P_k = (u - alpha) P_(k-1) - beta P_(k-2) makes each new
            // polynomial orthogonal to the earlier ones over these points.
            LD num = 0, norm = 0;
            for (size_t i = 0; i < n; ++i) {
                num += u[i] * pv[k - 1][i] * pv[k - 1][i];
                norm += pv[k - 1][i] * pv[k - 1][i];
            }
            // At this line prevNorm still belongs to P_(k-2), so beta has to be computed before
            // prevNorm is overwritten. For k = 1 there is no P_(k-2) and beta stays 0.
            const LD alpha = num / norm, beta = k > 1 ? norm / prevNorm : 0;
            prevNorm = norm;
            for (size_t i = 0; i < n; ++i)
                pv[k][i] = (u[i] - alpha) * pv[k - 1][i] - (k > 1 ? beta * pv[k - 2][i] : 0);
            // The same recurrence on coefficients: multiplying by u moves each one up a power,
            // hence pc[k - 1][j - 1]. It must stay in step with the values in pv, or d would
            // describe another curve than fitted.
            for (int j = 0; j <= degree; ++j)
                pc[k][j] = (j > 0 ? pc[k - 1][j - 1] : 0) - alpha * pc[k - 1][j] - (k > 1 ? beta * pc[k - 2][j] : 0);
        }
        // Orthogonality lets each b be computed by itself from y, without solving a system, and a
        // higher degree leaves the earlier terms unchanged.
        LD num = 0, norm = 0;
        for (size_t i = 0; i < n; ++i) {
            num += y[i] * pv[k][i];
            norm += pv[k][i] * pv[k][i];
        }
        const LD b = num / norm;
        for (size_t i = 0; i < n; ++i)
            fitted[i] += b * pv[k][i];
        for (int j = 0; j <= degree; ++j)
            d[j] += b * pc[k][j];
    }
    LD ym = 0, sse = 0, sst = 0;
    for (double v : y)
        ym += v;
    ym /= n;
    for (size_t i = 0; i < n; ++i) {
        sse += (y[i] - fitted[i]) * (y[i] - fitted[i]);
        sst += (y[i] - ym) * (y[i] - ym);
    }
    // Needs y values that are not all equal, as sst would be 0 otherwise.
    r2 = 1 - sse / sst;
    // Binomial coefficients up to the third power, which limits degree to 3.
    static const int binom[4][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 3, 1}};
    std::vector<LD> c(size_t(degree + 1), 0);
    for (int j = 0; j <= degree; ++j) {
        LD pw = 1;
        // Expands d[j] (x - mu)^j with k falling, so pw equals (-mu)^(j - k). For j = 2 this adds
        // d[2] to c[2], -2 mu d[2] to c[1] and mu² d[2] to c[0].
        for (int k = j; k >= 0; --k) {
            c[k] += d[j] * binom[j][k] * pw;
            pw *= -mu;
        }
    }
    return c;
}

// Table values of the coefficients, constant first.
std::vector<double> coefficients(const FitRun& run, int degree)
{
    auto* t = run.result->GetParameterTable();
    // The straight line names its slope m, while the polynomials name theirs c1 and up; the
    // constant is b in both.
    if (degree == 1)
        return {t->GetValueByName("b"), t->GetValueByName("m")};
    std::vector<double> c {t->GetValueByName("b"), t->GetValueByName("c1"), t->GetValueByName("c2")};
    if (degree == 3)
        c.push_back(t->GetValueByName("c3"));
    return c;
}

// Only degrees 1 and 2 are tested for; any other value selects the cubic.
TFitType polyType(int degree)
{
    return degree == 1 ? ftLinReg : degree == 2 ? ftPolynom2 : ftPolynom3;
}

} // namespace

// The sine term keeps the data off every fitted curve, so the residuals are real and both the
// coefficients and r² have to agree with a reference computed in another way.
TEST(ClosedFormFits, LinearAndPolynomialMatchIndependentSolutions)
{
    struct Case {
        const char* what;
        int degree;
        double x0, dx;
        bool illConditioned, throughZero;
    } cases[] = {
        {"line", 1, 0.5, 0.75, false, false},
        {"line through zero", 1, 0.5, 0.75, false, true},
        {"parabola", 2, 0.5, 0.5, false, false},
        {"cubic", 3, 1, 1, false, false},
        {"line, x = 1e6 + i", 1, 1e6, 1, true, false},
        {"parabola, x = 1e6 + i", 2, 1e6, 1, true, false},
        {"cubic, x = 1e6 + i", 3, 1e6, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> x, y;
        for (int i = 0; i < 12; ++i) {
            // The curve is built on the centred index, so y does not depend on x0 or dx and the
            // large offset alone makes the 1e6 cases hard. The extra 3 for the line through zero
            // lifts y at i = 0 from -1.75 to 1.25.
            const double u = i - 5.5;
            x.push_back(c.x0 + c.dx * i);
            y.push_back(1 + 0.5 * u - (c.degree >= 2 ? 0.2 * u * u : 0) + (c.degree >= 3 ? 0.05 * u * u * u : 0)
                + 0.3 * std::sin(1.7 * i) + (c.throughZero ? 3 : 0));
        }
        FitSettings s;
        s.throughZero = c.throughZero;
        FitRun run = RunFit(polyType(c.degree), x, y, s);
        // These two stop the test at once, because the code below reads the parameter table
        // through run.result.
        ASSERT_EQ(run.code, 0);
        ASSERT_EQ(run.state, 4);
        std::vector<LD> ref;
        LD r2 = 0;
        // A cubic at x near 1e6 would put sums of x^6, about 1e37, into the normal equations, and
        // the small differences between the points would drown in them.
        if (c.illConditioned) {
            ref = orthogonalFit(x, y, c.degree, r2);
        } else {
            ref = normalEquations(x, y, c.degree, c.throughZero);
            // r² of the reference: centred, or uncentred through the origin.
            LD ym = 0, sse = 0, sst = 0;
            for (double v : y)
                ym += v;
            // With a mean of 0 sst becomes the plain sum of y², which is the uncentred r² used
            // through the origin.
            ym = c.throughZero ? 0 : ym / y.size();
            for (size_t i = 0; i < x.size(); ++i) {
                // Horner's scheme from the highest power down: for degree 2, f = (ref[2] x +
                // ref[1]) x + ref[0].
                LD f = 0;
                for (int k = c.degree; k >= 0; --k)
                    f = f * x[i] + ref[k];
                sse += (y[i] - f) * (y[i] - f);
                sst += (y[i] - ym) * (y[i] - ym);
            }
            r2 = 1 - sse / sst;
        }
        const std::vector<double> got = coefficients(run, c.degree);
        for (int k = 0; k <= c.degree; ++k) {
            // The constant is fixed rather than fitted here, so it must be exactly 0.
            if (c.throughZero && k == 0)
                EXPECT_EQ(got[0], 0);
            else
                EXPECT_TRUE(RelClose(got[k], double(ref[k]), 1e-9))
                    << "c" << k << " " << got[k] << " vs " << double(ref[k]);
        }
        EXPECT_TRUE(RelClose(run.result->GetParameterTable()->GetValueByName("r²"), double(r2), 1e-9));
    }
}

namespace {

// One curve with known parameters. X and F are in the space where the fit is done, and the test
// turns them into raw data by powers of ten on each log axis.
struct Recovery {
    const char* what;
    TFitType type;
    bool xLog, yLog, throughZero;
    std::vector<double> X; // fitted space
    std::function<double(double)> F; // Y = F(X) in the fitted space
    std::vector<std::pair<const char*, double>> params;
};

} // namespace

TEST(ClosedFormFits, RecoverNoiseFreeCurvesOnEveryAxisVariant)
{
    const std::vector<double> lin = {1, 2, 3, 4, 5, 6, 7, 8};
    // Exponents, not raw values: -1 to 2 become x = 0.1 to 100, so the log fits also see zero and
    // negative abscissas.
    const std::vector<double> logs = {-1, -0.5, 0, 0.25, 0.5, 1, 1.5, 2};
    auto line = [](double X) { return 0.8 * X + 0.3; };
    auto parabola = [](double X) { return 1 + 0.5 * X - 0.25 * X * X; };
    auto cubic = [](double X) { return 2 - X + 0.3 * X * X + 0.05 * X * X * X; };
    // Both branches meet at X = 4.5 with value 1 (-9 + 10 and 13.5 - 12.5), between the data
    // points 4 and 5, so each side holds four points lying exactly on its line.
    auto vee = [](double X) { return X <= 4.5 ? -2 * X + 10 : 3 * X - 12.5; };
    // The branches meet at X = 0.6 with value 1.8, between the points 0.5 and 1, which leaves five
    // points on the left and three on the right.
    auto logVee = [](double X) { return X <= 0.6 ? -2 * X + 3 : 1.5 * X + 0.9; };
    std::vector<Recovery> cases;
    for (int v = 0; v < 4; ++v) {
        // Bit 0 of v switches the x axis and bit 1 the y axis, so 0 to 3 cover linear, log x, log
        // y and both.
        const bool xl = v & 1, yl = v & 2;
        const auto& X = xl ? logs : lin;
        cases.push_back({"line", ftLinReg, xl, yl, false, X, line, {{"m", 0.8}, {"b", 0.3}}});
        cases.push_back({"parabola", ftPolynom2, xl, yl, false, X, parabola, {{"c1", 0.5}, {"c2", -0.25}, {"b", 1}}});
        cases.push_back(
            {"cubic", ftPolynom3, xl, yl, false, X, cubic, {{"c1", -1}, {"c2", 0.3}, {"c3", 0.05}, {"b", 2}}});
    }
    cases.push_back({"line through zero", ftLinReg, false, false, true, lin, [](double X) { return 2.5 * X; },
        {{"m", 2.5}, {"b", 0}}});
    cases.push_back({"segments", ftSegmReg, false, false, false, lin, vee,
        {{"m1", -2}, {"b1", 10}, {"r1²", 1}, {"m2", 3}, {"b2", -12.5}, {"r2²", 1}, {"IntSectX", 4.5},
            {"IntSectY", 1}}});
    // Slopes and intercepts are expected in log space, but the intersection in raw units: 10^0.6
    // is about 3.98 and 10^1.8 about 63.1.
    cases.push_back({"segments on log axes", ftSegmReg, true, true, false, logs, logVee,
        {{"m1", -2}, {"b1", 3}, {"m2", 1.5}, {"b2", 0.9}, {"IntSectX", std::pow(10.0, 0.6)},
            {"IntSectY", std::pow(10.0, 1.8)}}});
    for (const Recovery& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.xLog ? " logx" : "") + (c.yLog ? " logy" : ""));
        std::vector<double> x, y;
        for (double X : c.X) {
            x.push_back(c.xLog ? std::pow(10.0, X) : X);
            // F may be negative, yet the power of ten keeps y valid for a log axis: the line at X
            // = -1 gives -0.5 and so y of about 0.316.
            y.push_back(c.yLog ? std::pow(10.0, c.F(X)) : c.F(X));
        }
        FitSettings s;
        s.xLog = c.xLog;
        s.yLog = c.yLog;
        s.throughZero = c.throughZero;
        FitRun run = RunFit(c.type, x, y, s);
        ASSERT_EQ(run.code, 0);
        ASSERT_EQ(run.state, 4);
        EXPECT_TRUE(run.result->IsValid());
        EXPECT_EQ(run.result->IsXLog(), c.xLog);
        EXPECT_EQ(run.result->IsYLog(), c.yLog);
        EXPECT_EQ(run.result->GetEquation(), GetFitEquationText(c.type, c.xLog, c.yLog));
        for (const auto& [name, value] : c.params) {
            const double got = run.Param(name);
            // A relative tolerance shrinks to nothing around 0, so an expected zero gets an
            // absolute one.
            if (value == 0)
                EXPECT_NEAR(got, 0, 1e-12) << name;
            else
                EXPECT_TRUE(RelClose(got, value, 1e-9)) << name << " " << got << " vs " << value;
        }
        // Segmental fits have an r² for each side, listed in params where it is checked.
        if (c.type != ftSegmReg) {
            EXPECT_NEAR(run.Param("r²"), 1, 1e-12);
        }
        for (size_t i = 0; i < x.size(); ++i)
            EXPECT_TRUE(RelClose(run.Y(x[i]), y[i], 1e-9)) << x[i];
    }
}

TEST(ClosedFormFits, KnotCurvesPassThroughTheAveragedPoints)
{
    // Unsorted and with x = 2 given twice. Sorted and averaged, the knots are (1, 1), (2, 3), (3,
    // 5), (4, 8) and (5, 9).
    const std::vector<double> x = {5, 1, 2, 2, 3, 4}, y = {9, 1, 2, 4, 5, 8};
    for (TFitType type : {ftPointToPoint, ftCubicSpline}) {
        FitRun run = RunFit(type, x, y);
        ASSERT_EQ(run.state, 4);
        EXPECT_EQ(run.result->GetParameterTable()->GetCount(), 0);
        EXPECT_EQ(run.result->GetEquation(), "");
        EXPECT_EQ(run.Y(1), 1);
        EXPECT_NEAR(run.Y(2), 3, 1e-12); // the mean of the two points at x = 2
        EXPECT_NEAR(run.Y(4), 8, 1e-12);
        EXPECT_EQ(run.Y(5), 9);
    }
    // Halfway between the knots (3, 5) and (4, 8).
    EXPECT_EQ(RunFit(ftPointToPoint, x, y).Y(3.5), 6.5);
    // A natural spline through points on a line is that line.
    FitRun spline = RunFit(ftCubicSpline, {1, 2, 4, 7}, {3, 5, 9, 15});
    for (double v : {1.0, 1.3, 2.5, 3.9, 6.2, 7.0})
        EXPECT_NEAR(spline.Y(v), 2 * v + 1, 1e-12) << v;
    // Log axes: straight in log-log space.
    FitRun p2p = RunFit(ftPointToPoint, {1, 100}, {10, 1000}, {.xLog = true, .yLog = true});
    // In log10 units x = 10 is 1, halfway from 0 to 2, so y is halfway from 1 to 3, which is 2 and
    // thus 100.
    EXPECT_TRUE(RelClose(p2p.Y(10), 100, 1e-12));
}

TEST(ClosedFormFits, SegmentalSwitchPointAndParallelLines)
{
    // The lines cross outside the gap between the sides: the switch is the middle of the gap and the curve jumps.
    FitRun run = RunFit(ftSegmReg, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 10, 11, 12.5});
    ASSERT_EQ(run.state, 4);
    // The left side is y = x and the right side has slope 1.25 and intercept of about 4.917, so
    // they would cross near x = -19.7. The switch therefore lies at 3.5, and 3.4 and 3.6 probe
    // either side of it.
    EXPECT_NEAR(run.Param("m1"), 1, 1e-12);
    EXPECT_NEAR(run.Y(3.4), 3.4, 1e-12);
    EXPECT_NEAR(run.Y(3.6), run.Param("m2") * 3.6 + run.Param("b2"), 1e-12);
    // Parallel lines have no intersection.
    FitRun parallel = RunFit(ftSegmReg, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 14, 15, 16});
    ASSERT_EQ(parallel.state, 4);
    // The sides are y = x and y = x + 10. The fit still counts as successful and only the
    // intersection is NaN.
    EXPECT_TRUE(std::isnan(parallel.Param("IntSectX")));
    EXPECT_TRUE(std::isnan(parallel.Param("IntSectY")));
    // A flat side is a valid line with r² NaN.
    FitRun flat = RunFit(ftSegmReg, {1, 2, 3, 4, 5, 6}, {2, 2, 2, 3, 5, 7});
    // With all y of the side equal there is no variation to explain, so r² would be 0 / 0.
    EXPECT_EQ(flat.Param("m1"), 0);
    EXPECT_TRUE(std::isnan(flat.Param("r1²")));
}

TEST(ClosedFormFits, ConstantDataGiveAValidFlatLine)
{
    FitRun run = RunFit(ftLinReg, {1, 2, 3}, {0.1, 0.1, 0.1});
    ASSERT_EQ(run.state, 4);
    EXPECT_EQ(run.Param("m"), 0);
    // Compared exactly: summing 0.1 three times in double and dividing by 3 gives
    // 0.10000000000000002, which would fail here.
    EXPECT_EQ(run.Param("b"), 0.1);
    EXPECT_TRUE(std::isnan(run.Param("r²")));
    double x;
    // A flat line has no single x for a given y. The code tells how y lies to the line: 14 on it,
    // 10 below and 11 above.
    EXPECT_EQ(run.result->CalcX(x, 0.1), 14);
    EXPECT_EQ(run.result->CalcX(x, 0.05), 10);
    EXPECT_EQ(run.result->CalcX(x, 0.2), 11);
}
