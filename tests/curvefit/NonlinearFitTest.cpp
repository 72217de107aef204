// 4-parameter, Michaelis-Menten and exponential fits: recovery, public reference data, failures and ECx values.

#include "FitTestUtil.h"
#include "SeededCurves.h"
#include "curvefit/Fits.h"
#include "curvefit/LevMar.h"

#include <gtest/gtest.h>

#include <random>

using namespace kivo;
using namespace kivo::test;

namespace {

// Halfway between b and t at x = ip. A positive s leads from b at low x to t at high x. With b =
// 0, s = 1, ip = 10 and t = 100, x = 90 gives 100 / (1 + 10/90) = 90.
double logistic4(double x, double b, double s, double ip, double t)
{
    return b + (t - b) / (1 + std::pow(ip / x, s));
}

// Neighbours differ by a constant ratio, and both ends are included. Needs n of at least 2, since
// n - 1 divides, and ends of the same sign. From 0.01 to 1000 in 12 points, each dose is
// 1e5^(1/11), about 2.85 times the one before.
std::vector<double> logSpaced(double from, double to, int n)
{
    std::vector<double> x;
    for (int i = 0; i < n; ++i)
        x.push_back(from * std::pow(to / from, double(i) / (n - 1)));
    return x;
}

// Takes its vector by value, so the caller's data stay as they are. Calls can be nested to reach a
// factor such as 1e-330, which a single double can't hold.
std::vector<double> times(std::vector<double> v, double factor)
{
    for (double& e : v)
        e *= factor;
    return v;
}

// What a failed fit still has to deliver: a result object whose table has its names but NaN for
// the values, no ECx entries, and conversions that report 1 and hand back NaN.
void expectInvalid(const FitRun& run)
{
    // Fatal, because everything below dereferences the result.
    ASSERT_NE(run.result, nullptr);
    EXPECT_FALSE(run.result->IsValid());
    auto* t = run.result->GetParameterTable();
    EXPECT_GT(t->GetCount(), 0);
    for (int i = 0; i < t->GetCount(); ++i)
        EXPECT_TRUE(std::isnan(t->GetValue(i))) << t->GetName(i).toStdString();
    for (int i = 0; i < t->GetCount(); ++i) // no ECx entry
        EXPECT_FALSE(t->GetName(i).startsWith("EC") || t->GetName(i).startsWith("IC")) << t->GetName(i).toStdString();
    // Starts as a number, so the NaN found after CalcY proves that the call wrote its output
    // although it failed.
    double v = 0;
    EXPECT_EQ(run.result->CalcY(v, 1), 1);
    EXPECT_TRUE(std::isnan(v));
    EXPECT_EQ(run.result->CalcX(v, 1), 1);
    EXPECT_TRUE(std::isnan(v));
    EXPECT_FALSE(run.result->AddECValue(10));
    // Without usable parameters the equation is the general text for the fit type and its log
    // flags.
    EXPECT_EQ(run.result->GetEquation(),
        GetFitEquationText(run.result->GetFitType(), run.result->IsXLog(), run.result->IsYLog()));
}

// y = b1 (1 - e^(-b2 x)), a model of the library's kind driven through the solver's hook.
struct ExponentialRise {
    static constexpr int N = 2;
    // Both vectors are held by reference and must outlive the model, and y needs an entry for each
    // x.
    const std::vector<double>& x;
    const std::vector<double>& y;
    int Count() const { return int(x.size()); }
    void Point(int i, const cf::Vec<2>& p, double& r, cf::Vec<2>& g) const
    {
        // The exponential is shared by the residual and both derivatives: 1 - e for b1 and b1 x e
        // for b2.
        const double e = std::exp(-p[1] * x[size_t(i)]);
        r = p[0] * (1 - e) - y[size_t(i)];
        g << 1 - e, p[0] * x[size_t(i)] * e;
    }
    // 80 is about the largest response in kMisraY. 1 / 682.4 is the inverse of the x range, 760.0
    // - 77.6, and keeps the second scale above zero when p[1] comes near 0.
    cf::Vec<2> Scales(const cf::Vec<2>& p) const { return cf::Vec<2>(80, std::max(std::fabs(p[1]), 1 / 682.4)); }
};

const std::vector<double> kMisraY
    = {10.07, 14.73, 17.94, 23.93, 29.61, 35.18, 40.02, 44.82, 50.76, 55.05, 61.01, 66.40, 75.47, 81.78};
// Pairs by index with kMisraY, 14 values each.
const std::vector<double> kMisraX
    = {77.6, 114.9, 141.1, 190.8, 239.9, 289.0, 332.8, 378.4, 434.8, 477.3, 536.8, 593.1, 689.1, 760.0};

// DNase run 1, a 4-parameter ELISA standard curve.
std::vector<double> dnaseX()
{
    std::vector<double> x;
    // Each concentration goes in twice, because kDnaseY lists its responses as neighbouring
    // duplicates: 8 concentrations for 16 responses.
    for (double c : {0.04882812, 0.1953125, 0.390625, 0.78125, 1.5625, 3.125, 6.25, 12.5}) {
        x.push_back(c);
        x.push_back(c);
    }
    return x;
}
const std::vector<double> kDnaseY
    = {0.017, 0.018, 0.121, 0.124, 0.206, 0.215, 0.377, 0.374, 0.614, 0.609, 1.019, 1.001, 1.334, 1.364, 1.730, 1.710};
// Puromycin, untreated cells.
const std::vector<double> kPuromycinS = {0.02, 0.02, 0.06, 0.06, 0.11, 0.11, 0.22, 0.22, 0.56, 0.56, 1.10};
// Pairs by index with kPuromycinS. The highest concentration has a single measurement, so there
// are 11 values.
const std::vector<double> kPuromycinV = {67, 51, 84, 86, 98, 115, 131, 124, 144, 158, 160};

} // namespace

// Samples a known curve without noise for each case and expects its parameters back, then checks
// the log flags and that CalcX undoes CalcY.
TEST(NonlinearFits, RecoverNoiseFreeCurves)
{
    const auto doses = logSpaced(0.01, 1000, 12);
    const struct {
        const char* what;
        TFitType type;
        std::vector<double> x;
        std::function<double(double)> f;
        FitSettings s;
        // Expected values as the table reports them, not always as the curve was written. The
        // falling case is generated from 1500 to 120 with s = 0.9 but must read Bottom 120, Top
        // 1500 and Slope -0.9, which is the same curve. With log y the 4-parameter plateaus are in
        // data units (0.5 and 200, not their logarithms), while Vmax and Km of the hyperbola stay
        // in the units of the logarithms.
        std::vector<std::pair<const char*, double>> params;
    } cases[] = {
        {"rising 4-parameter", ftDoseResp, doses, [](double x) { return logistic4(x, 2, 1.3, 5, 80); }, {},
            {{"Bottom", 2}, {"Slope", 1.3}, {"IP", 5}, {"Top", 80}}},
        {"falling 4-parameter", ftDoseResp, doses, [](double x) { return logistic4(x, 1500, 0.9, 0.7, 120); }, {},
            {{"Bottom", 120}, {"Slope", -0.9}, {"IP", 0.7}, {"Top", 1500}}},
        {"fixed Bottom", ftDoseResp, doses, [](double x) { return logistic4(x, 0, 1.1, 20, 50); }, {.bottom = 0},
            {{"Bottom", 0}, {"Slope", 1.1}, {"IP", 20}, {"Top", 50}}},
        {"fixed Top", ftDoseResp, doses, [](double x) { return logistic4(x, 3, 0.8, 2, 100); }, {.top = 100},
            {{"Bottom", 3}, {"Slope", 0.8}, {"IP", 2}, {"Top", 100}}},
        {"both fixed", ftDoseResp, doses, [](double x) { return logistic4(x, 0, 2, 0.3, 1); }, {.bottom = 0, .top = 1},
            {{"Slope", 2}, {"IP", 0.3}}},
        {"log x echoed", ftDoseResp, doses, [](double x) { return logistic4(x, 2, 1.3, 5, 80); }, {.xLog = true},
            {{"Bottom", 2}, {"Slope", 1.3}, {"IP", 5}, {"Top", 80}}},
        {"log-y 4-parameter", ftDoseResp, doses,
            [](double x) { return std::pow(10.0, logistic4(x, std::log10(0.5), 1.2, 3, std::log10(200))); },
            {.yLog = true}, {{"Bottom", 0.5}, {"Slope", 1.2}, {"IP", 3}, {"Top", 200}}},
        {"log-y, fixed Top", ftDoseResp, doses,
            [](double x) { return std::pow(10.0, logistic4(x, std::log10(0.5), 1.2, 3, std::log10(200))); },
            {.yLog = true, .top = 200}, {{"Bottom", 0.5}, {"Slope", 1.2}, {"IP", 3}}},
        {"hyperbola", ftHyperbel, {0.5, 1, 2, 4, 8, 16}, [](double x) { return 150 * x / (3 + x); }, {},
            {{"Vmax", 150}, {"Km", 3}}},
        {"hyperbola log x", ftHyperbel, {2, 5, 10, 50, 100, 1000},
            [](double x) { return 4 * std::log10(x) / (0.5 + std::log10(x)); }, {.xLog = true},
            {{"Vmax", 4}, {"Km", 0.5}}},
        {"hyperbola log y", ftHyperbel, {0.5, 1, 2, 4, 8, 16},
            [](double x) { return std::pow(10.0, 2 * x / (1.5 + x)); }, {.yLog = true}, {{"Vmax", 2}, {"Km", 1.5}}},
        {"hyperbola log-log", ftHyperbel, {2, 5, 10, 50, 100, 1000},
            [](double x) { return std::pow(10.0, 3 * std::log10(x) / (2 + std::log10(x))); },
            {.xLog = true, .yLog = true}, {{"Vmax", 3}, {"Km", 2}}},
        {"exponential rise", ftExponential, {0, 1, 2, 3, 4, 5}, [](double x) { return 2 * std::exp(0.3 * x); }, {},
            {{"k", 0.3}, {"b", 2}}},
        {"exponential decay below zero", ftExponential, {-2, -1, 0, 1, 2, 3, 4},
            [](double x) { return -3 * std::exp(-0.5 * x); }, {.xLog = true}, {{"k", -0.5}, {"b", -3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FitRun run = RunFit(c.type, c.x, Sample(c.x, c.f), c.s);
        // Code 0 and state 4 together mark a successful fit throughout these tests.
        ASSERT_EQ(run.code, 0);
        ASSERT_EQ(run.state, 4);
        EXPECT_TRUE(run.result->IsValid());
        for (const auto& [name, value] : c.params) {
            const double got = run.Param(name);
            // A fixed plateau of 0 must come back unchanged, so it is compared exactly; a relative
            // bound has no meaning there.
            if (value == 0)
                EXPECT_EQ(got, 0) << name;
            else
                EXPECT_TRUE(RelClose(got, value, 1e-9)) << name << " " << got << " vs " << value;
        }
        EXPECT_NEAR(run.Param("r²"), 1, 1e-12);
        // An exponential fit drops both log flags. The decay case sets xLog with x from -2 on,
        // where a logarithm of x would not exist.
        EXPECT_EQ(run.result->IsXLog(), c.type != ftExponential && c.s.xLog);
        EXPECT_EQ(run.result->IsYLog(), c.type != ftExponential && c.s.yLog);
        EXPECT_FALSE(std::isnan(run.result->GetDiagnostics().condition));
        // The curve inverts to its own x on a grid.
        for (double x = c.x.front(); x <= c.x.back(); x += (c.x.back() - c.x.front()) / 97) {
            // Both calls must return 15 here, where an invalid result returns 1.
            double y, back;
            ASSERT_EQ(run.result->CalcY(y, x), 15) << x;
            ASSERT_EQ(run.result->CalcX(back, y), 15) << x;
            // The absolute bound serves x at or near 0, where the exponential cases have grid
            // points and a relative bound leaves no room.
            EXPECT_TRUE(RelClose(back, x, 1e-9) || std::fabs(back - x) < 1e-12) << x << " -> " << back;
        }
    }
}

// Holds the fit against an optimum computed here independently of the solver, which allows tighter
// bounds than the rounded published figures.
TEST(NonlinearFits, PuromycinThroughTheHyperbola)
{
    const std::vector<double>& s = kPuromycinS;
    const std::vector<double>& v = kPuromycinV;
    FitRun run = RunFit(ftHyperbel, s, v);
    ASSERT_EQ(run.state, 4);
    // The least-squares optimum by Gauss-Newton in long double, started from the published values.
    long double V = 160.2801159L, K = 0.04770829227L, sse = 0;
    for (int it = 0; it < 50; ++it) {
        long double a11 = 0, a12 = 0, a22 = 0, g1 = 0, g2 = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            // h is the derivative of the residual with respect to V and j2 the one with respect to
            // K, -V s / (K + s)^2. The sums below build the 2 x 2 normal equations from them.
            const long double d = K + s[i], h = s[i] / d, r = V * h - v[i], j2 = -V * h / d;
            a11 += h * h, a12 += h * j2, a22 += j2 * j2, g1 += h * r, g2 += j2 * r;
        }
        // Cramer's rule for the step. The sums were all taken at the old V and K, so updating V
        // first doesn't disturb the step for K.
        const long double det = a11 * a22 - a12 * a12;
        V -= (a22 * g1 - a12 * g2) / det;
        K -= (a11 * g2 - a12 * g1) / det;
    }
    for (size_t i = 0; i < s.size(); ++i)
        sse += (V * s[i] / (K + s[i]) - v[i]) * (V * s[i] / (K + s[i]) - v[i]);
    EXPECT_TRUE(RelClose(run.Param("Vmax"), double(V), 1e-8));
    EXPECT_TRUE(RelClose(run.Param("Km"), double(K), 1e-8));
    // The sum of squares can be held tighter than the parameters: it is flat at its minimum, so a
    // small parameter error enters it only squared.
    EXPECT_TRUE(RelClose(run.result->GetDiagnostics().sse, double(sse), 1e-10));
    // The published figures: the sum of squares to 9 digits; the parameters are rounded off the optimum
    // (Km by 2.3e-6), so only as far as they go.
    EXPECT_TRUE(RelClose(run.result->GetDiagnostics().sse, 859.6042938, 1e-9));
    EXPECT_TRUE(RelClose(run.Param("Vmax"), 160.2801159, 1e-6));
    EXPECT_TRUE(RelClose(run.Param("Km"), 0.04770829227, 3e-6));
}

TEST(NonlinearFits, DNaseRunOneThroughTheFourParameterFit)
{
    FitRun run = RunFit(ftDoseResp, dnaseX(), kDnaseY);
    ASSERT_EQ(run.state, 4);
    const double b = -0.007897174, t = 2.377239, span = t - b;
    // The plateaus are measured against the span of about 2.385, which allows 2.4e-6. Relative to
    // Bottom itself, at -0.0079, the same factor would allow only 8e-9.
    EXPECT_NEAR(run.Param("Bottom"), b, 1e-6 * span);
    EXPECT_NEAR(run.Param("Top"), t, 1e-6 * span);
    EXPECT_TRUE(RelClose(run.Param("Slope"), 0.9411068, 1e-6));
    EXPECT_TRUE(RelClose(run.Param("IP"), 4.514990, 1e-6));
    EXPECT_TRUE(RelClose(run.result->GetDiagnostics().sse, 0.004707254958, 1e-6));
}

TEST(NonlinearFits, MisraThroughAnExponentialRiseModel)
{
    // The solver's model hook with a model of the library's kind: y = b1 (1 - e^(-b2 x)).
    const ExponentialRise model {kMisraX, kMisraY};
    // Holds the start on entry and the fitted parameters after the call.
    cf::Vec<2> p(250, 5e-4);
    const cf::LevMarOutcome o = cf::LevMarSolve(model, p, 200);
    ASSERT_EQ(o.status, cf::lmConverged);
    EXPECT_TRUE(RelClose(p[0], 2.3894212918E+02, 1e-6));
    EXPECT_TRUE(RelClose(p[1], 5.5015643181E-04, 1e-6));
    EXPECT_TRUE(RelClose(o.sse, 1.2455138894E-01, 1e-6));
}

TEST(NonlinearFits, ScaledDataGiveTheScaledFit)
{
    // Each reference set with x or y multiplied by extreme factors: the parameters scale with the data, to 6 digits.
    const struct {
        const char* what;
        TFitType type;
        // The entries follow the order of the parameter table: Bottom, Slope, IP, Top for the
        // 4-parameter fit, Vmax, Km for the hyperbola and k, b for the exponential. So multiplying
        // x moves IP and Km along with it and k inversely, and multiplying y moves the plateaus,
        // Vmax and b.
        std::vector<double> x, y;
        // How each parameter moves when x or y is multiplied by f: 1 scales with it, -1 inversely, 0 stays.
        std::vector<int> withX, withY;
    } refs[] = {
        {"DNase run 1", ftDoseResp, dnaseX(), kDnaseY, {0, 0, 1, 0}, {1, 0, 0, 1}},
        {"Puromycin", ftHyperbel, kPuromycinS, kPuromycinV, {0, 1}, {1, 0}},
        {"noisy decay", ftExponential, {0, 1, 2, 3, 4, 5, 6, 7}, {10.2, 7.3, 5.6, 4.0, 3.1, 2.2, 1.7, 1.2}, {-1, 0},
            {0, 1}},
    };
    for (const auto& ref : refs) {
        const FitRun base = RunFit(ref.type, ref.x, ref.y);
        ASSERT_EQ(base.state, 4) << ref.what;
        const IFitParameterTable& bt = *base.result->GetParameterTable();
        // Plateaus are compared relative to the span, as Bottom can be near 0.
        const double span = ref.type == ftDoseResp ? bt.GetValue(3) - bt.GetValue(0) : 0;
        // At 1e150 and 1e-150 the squares of the data come close to the limits of double, and at
        // 1e300 and 1e-300 they are far outside, so sums of squares of unscaled data could not
        // work here.
        for (const double f : {1e-300, 1e-150, 1e150, 1e300})
            for (const bool onX : {true, false}) {
                SCOPED_TRACE(testing::Message() << ref.what << (onX ? ", x * " : ", y * ") << f);
                const FitRun run = RunFit(ref.type, onX ? times(ref.x, f) : ref.x, onX ? ref.y : times(ref.y, f));
                ASSERT_EQ(run.state, 4);
                const IFitParameterTable& t = *run.result->GetParameterTable();
                const std::vector<int>& power = onX ? ref.withX : ref.withY;
                for (size_t i = 0; i < power.size(); ++i) {
                    // A power of 1 multiplies the unscaled value by f, -1 divides it and 0 leaves
                    // it. An IP of 4.515 becomes 4.515e150 when x is multiplied by 1e150.
                    const double want = bt.GetValue(int(i)) * std::pow(f, power[i]);
                    const double got = t.GetValue(int(i));
                    // Three bounds: an entry of the 4-parameter fit that moves is divided by f and
                    // compared at the original scale, a plateau that stays is compared against the
                    // span, and the rest is compared relatively. Dividing by f is right because
                    // the powers of that fit are 0 or 1, never -1.
                    if (span > 0 && power[i] != 0)
                        EXPECT_NEAR(got / f, want / f, 1e-6 * span) << t.GetName(int(i)).toStdString();
                    else if (span > 0 && (i == 0 || i == 3))
                        EXPECT_NEAR(got, want, 1e-6 * span) << t.GetName(int(i)).toStdString();
                    else
                        EXPECT_TRUE(RelClose(got, want, 1e-6))
                            << t.GetName(int(i)).toStdString() << " " << got << " vs " << want;
                }
                // r² has no unit, so scaling must not change it.
                EXPECT_NEAR(run.Param("r²"), base.Param("r²"), 1e-9);
                // The curve is usable at the scale of its data.
                const double xMid = ref.x[ref.x.size() / 2];
                const double yMid = base.Y(xMid);
                // With x scaled, the point moves to xMid * f and keeps its response; with y
                // scaled, the point stays and the response is multiplied.
                EXPECT_TRUE(RelClose(run.Y(onX ? xMid * f : xMid), onX ? yMid : yMid * f, 1e-6));
            }
    }
}

TEST(NonlinearFits, SolverJudgesScaledProblemsAlike)
{
    // Misra1a with the responses and the start multiplied by f: the scaled solution, or a failure; never the
    // start taken for a solution because the squares left the range of double.
    struct Scaled : ExponentialRise {
        // Multiplies the scale of b1 only; b2 depends on x, which keeps its values. This Scales
        // hides the one of the base without being virtual, so the model has to reach the solver as
        // its own type.
        double f;
        cf::Vec<2> Scales(const cf::Vec<2>& p) const
        {
            return cf::Vec<2>(80 * f, std::max(std::fabs(p[1]), 1 / 682.4));
        }
    };
    for (const double f : {1e-300, 1e-150, 1e-100, 1e100, 1e150, 1e300}) {
        SCOPED_TRACE(f);
        // The model refers to this vector, so it has to live until the solver returns.
        const std::vector<double> y = times(kMisraY, f);
        const Scaled model {{kMisraX, y}, f};
        cf::Vec<2> p(250 * f, 5e-4);
        const cf::LevMarOutcome o = cf::LevMarSolve(model, p, 200);
        // At 1e150 the derivative b1 x e reaches about 1.2e155 at x = 760, and its square of
        // 1.4e310 is beyond the largest double, 1.8e308. At 1e100 the squares stay near 1e210, so
        // convergence is required there.
        if (std::fabs(std::log10(f)) <= 100) { // the squares of residuals and Jacobian stay in range
            ASSERT_EQ(o.status, cf::lmConverged);
        }
        if (o.status == cf::lmConverged) {
            EXPECT_TRUE(RelClose(p[0], 2.3894212918E+02 * f, 1e-6));
            EXPECT_TRUE(RelClose(p[1], 5.5015643181E-04, 1e-6));
        }
    }
}

// Checks that a fit that is accepted but can't succeed ends in a failure state with an invalid
// result, as opposed to a request that is refused with a code.
TEST(NonlinearFits, FailuresDeliverAnInvalidResult)
{
    const auto doses = logSpaced(0.1, 100, 8);
    std::vector<double> noisy;
    // The fixed seed repeats the data from run to run. noisy and flat draw from the same
    // generator, so changing the number or order of the draws changes the data of the cases that
    // use them.
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0, 1);
    for (double d : doses)
        noisy.push_back(logistic4(d, 10, 1, 5, 90) + 3 * noise(rng));
    std::vector<double> flat;
    for (size_t i = 0; i < doses.size(); ++i)
        flat.push_back(50 + noise(rng));
    // The jump lies between two neighbouring doses with no point on the way, so the data set no
    // upper limit to the slope.
    const std::vector<double> step = {1, 1, 1, 1, 100, 100, 100, 100};
    const struct {
        const char* what;
        TFitType type;
        std::vector<double> x, y;
        FitSettings s;
        // 6 is the one state allowed where the iterations are capped at 3, and 19 where the data
        // or the fixed plateaus determine no curve. The step and the flat noisy data may end
        // either way. Subnormal values belong to the second group: 2e-320 is only about 4000 steps
        // of the smallest double, which leaves between 3 and 4 digits.
        std::vector<int> states; // any of these
    } cases[] = {
        {"all y equal", ftDoseResp, doses, std::vector<double>(8, 3.5), {}, {19}},
        {"fixed Bottom above the data", ftDoseResp, doses, noisy, {.bottom = 500}, {19}},
        {"both plateaus fixed the wrong way round", ftDoseResp, doses, noisy, {.bottom = 90, .top = 10}, {19}},
        {"infinite fixed Top", ftDoseResp, doses, noisy, {.top = HUGE_VAL}, {19}},
        {"three iterations", ftDoseResp, doses, noisy, {.maxIterations = 3}, {6}},
        {"step data", ftDoseResp, doses, step, {}, {6, 19}},
        {"flat noisy data", ftDoseResp, doses, flat, {}, {6, 19}},
        {"hyperbola with its pole inside", ftHyperbel, {1, 2, 3, 4, 5, 6}, {-2, -4, 10, 6, 5, 4.5}, {}, {19}},
        {"exponential, three iterations", ftExponential, {0, 1, 2, 3, 4}, {1, 2.9, 8.2, 20, 55}, {.maxIterations = 3},
            {6}},
        // A flat response, and data that lost their digits by underflow, determine no curve of any of the types.
        {"hyperbola, all y equal", ftHyperbel, {1, 2, 3, 4}, {7, 7, 7, 7}, {}, {19}},
        {"exponential, all y equal", ftExponential, {1, 2, 3, 4}, {7, 7, 7, 7}, {}, {19}},
        {"4-parameter, y underflowed to 0", ftDoseResp, doses, times(times(noisy, 1e-300), 1e-30), {}, {19}},
        {"hyperbola, y underflowed to 0", ftHyperbel, {1, 2, 3, 4}, times(times({2, 3, 3.5, 3.7}, 1e-300), 1e-30), {},
            {19}},
        {"exponential, y underflowed to 0", ftExponential, {1, 2, 3, 4}, times(times({2, 4, 8, 17}, 1e-300), 1e-30), {},
            {19}},
        {"4-parameter, subnormal y", ftDoseResp, doses, times(noisy, 1e-320), {}, {19}},
        {"4-parameter, subnormal x", ftDoseResp, times(doses, 1e-320), noisy, {}, {19}},
        {"hyperbola, subnormal x", ftHyperbel, times({1, 2, 3, 4}, 1e-320), {2, 3, 3.5, 3.7}, {}, {19}},
        {"exponential, subnormal y", ftExponential, {1, 2, 3, 4}, times({2, 4, 8, 17}, 1e-320), {}, {19}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FitRun run = RunFit(c.type, c.x, c.y, c.s);
        // These requests are accepted; the failure shows in the state.
        ASSERT_EQ(run.code, 0);
        EXPECT_NE(std::find(c.states.begin(), c.states.end(), run.state), c.states.end()) << int(run.state);
        expectInvalid(run);
    }
    // With 3 distinct doses a 4-parameter fit is refused before fitting.
    EXPECT_EQ(RunFit(ftDoseResp, {1, 2, 3, 3}, {1, 2, 3, 4}).code, 5);
}

// Most curves here run from 0 to 100 with slope 1 and midpoint 10, so the dose for p percent is 10
// p / (100 - p): 10/9 for 10, 2.5 for 20, 90 for 90 and 990 for 99.
TEST(NonlinearFits, EcValues)
{
    const auto doses = logSpaced(0.1, 1000, 12);
    // The request is unsorted, holds 10 twice and includes 0 and 100, which the curve reaches at
    // no finite dose. The table must hold 10 and 90 once each in ascending order, with 50 added
    // though it wasn't asked for.
    FitRun rising = RunFit(ftDoseResp, doses, Sample(doses, [](double x) { return logistic4(x, 0, 1, 10, 100); }),
        {.ecx = {90, 10, 0, 100, 10}});
    ASSERT_EQ(rising.state, 4);
    auto* t = rising.result->GetParameterTable();
    // Fatal, because the lines below read entries 5 to 7.
    ASSERT_EQ(t->GetCount(), 8); // Bottom, Slope, IP, Top, r², EC10, EC50, EC90
    EXPECT_EQ(t->GetName(5), "EC10");
    EXPECT_EQ(t->GetName(6), "EC50");
    EXPECT_EQ(t->GetName(7), "EC90");
    EXPECT_NEAR(t->GetValue(5), 10.0 / 9, 1e-7);
    EXPECT_NEAR(t->GetValue(6), 10, 1e-8);
    EXPECT_NEAR(t->GetValue(7), 90, 1e-7);
    rising.result->SetECNameIndex(1);
    EXPECT_EQ(t->GetName(5), "IC10");
    // Lookup by name ignores case and follows the current prefix.
    EXPECT_EQ(t->GetValueByName("ic90"), t->GetValue(7));
    rising.result->SetECNameIndex(7); // any other index names them EC
    EXPECT_EQ(t->GetName(5), "EC10");

    // A falling curve gives the same values: the percents are of the full effect.
    FitRun falling = RunFit(
        ftDoseResp, doses, Sample(doses, [](double x) { return logistic4(x, 100, 1, 10, 0); }), {.ecx = {10, 90}});
    ASSERT_EQ(falling.state, 4);
    falling.result->SetECNameIndex(1);
    EXPECT_NEAR(falling.Param("IC10"), 10.0 / 9, 1e-7);
    EXPECT_NEAR(falling.Param("IC90"), 90, 1e-7);

    // Adding and removing.
    TCurveFitResult& r = *rising.result;
    // A new percentage is accepted; a duplicate and the two ends of the scale are refused.
    EXPECT_TRUE(r.AddECValue(20));
    EXPECT_FALSE(r.AddECValue(20));
    EXPECT_FALSE(r.AddECValue(0));
    EXPECT_FALSE(r.AddECValue(100));
    EXPECT_EQ(t->GetName(6), "EC20"); // in ascending order
    // 20 percent lies at 10 (20/80)^(1/slope), which is 2.5 with slope 1.
    EXPECT_NEAR(t->GetValue(6), 10 * std::pow(0.25, 1.0), 1e-7);
    // Refused are the midpoint, a parameter that is no ECx entry, and a percentage that isn't in
    // the table. The lower-case ec20 is found and removed.
    EXPECT_FALSE(r.RemoveECValue("EC50"));
    EXPECT_FALSE(r.RemoveECValue("Top"));
    EXPECT_FALSE(r.RemoveECValue("EC33"));
    EXPECT_TRUE(r.RemoveECValue("ec20"));
    EXPECT_EQ(t->GetCount(), 8);
    // Outside the standards' range an ECx reads NaN; the midpoint keeps its fitted value.
    EXPECT_TRUE(r.AddECValue(99)); // 990 is inside [0.1, 1000]
    EXPECT_NEAR(rising.Param("EC99"), 990, 1e-5);
    // On doses from 1 to 100 the values for 1 and 99 percent, about 0.101 and 990, lie outside the
    // range. Their entries stay in the table, but as NaN.
    const auto narrow = logSpaced(1, 100, 10);
    FitRun clipped = RunFit(
        ftDoseResp, narrow, Sample(narrow, [](double x) { return logistic4(x, 0, 1, 10, 100); }), {.ecx = {1, 99}});
    ASSERT_EQ(clipped.state, 4);
    EXPECT_TRUE(std::isnan(clipped.Param("EC1")));
    EXPECT_TRUE(std::isnan(clipped.Param("EC99")));
    EXPECT_NEAR(clipped.Param("IP"), 10, 1e-8);
    // Other types have no ECx entries.
    FitRun line = RunFit(ftLinReg, {1, 2, 3}, {1, 2, 4});
    EXPECT_FALSE(line.result->AddECValue(50));
    EXPECT_FALSE(line.result->RemoveECValue("m"));
}

TEST(NonlinearFits, MidpointNameNamesTheThirdEntry)
{
    const auto doses = logSpaced(0.1, 1000, 12);
    cf::TCurveFitter fitter(ftDoseResp, {});
    // Set on the fitter before Fit; the name then stands at index 2 of the result's table, where
    // IP would be.
    ASSERT_TRUE(fitter.SetMidpointName("LogIC"));
    TFitObj s;
    const auto y = Sample(doses, [](double x) { return logistic4(x, 0, 1, 10, 100); });
    ASSERT_EQ(fitter.Fit(doses, y, 1, s), 0);
    std::unique_ptr<TCurveFitResult> r;
    ASSERT_EQ(fitter.GetResult(r), 4);
    EXPECT_EQ(r->GetParameterTable()->GetName(2), "LogIC");
    // Renaming to ec50 must be refused even in lower case.
    EXPECT_FALSE(r->GetParameterTable()->Rename("LogIC", "ec50"));
}

TEST(NonlinearFits, PlateOfKineticCurvesFitsWithoutAFailure)
{
    // The benchmark's plate: 1536 wells of 100 cycles with random plateaus, slopes of either sign and 1 % noise.
    std::mt19937_64 rng(1536);
    std::uniform_real_distribution<double> unit(0, 1);
    std::normal_distribution<double> noise(0, 1);
    std::vector<double> t(100);
    // Steps of 10 from 10 to 1000; starting above 0 keeps ip / x finite in logistic4.
    for (int i = 0; i < 100; ++i)
        t[size_t(i)] = 10 + 990.0 * i / 99;
    // One fitter serves the 1536 wells in turn, so anything left over from one well would show in
    // the next.
    cf::TCurveFitter fitter(ftDoseResp, {});
    TFitObj settings;
    std::vector<double> y(100);
    int failed = 0;
    for (int well = 0; well < 1536; ++well) {
        // Bottom lies between 100 and 1000 and the span between 1000 and 21000. The slope is 1 to
        // 5 in size with either sign, and the midpoint of 150 to 750 stays inside the time range,
        // so the wells show their transition.
        const double b = 100 + 900 * unit(rng), span = 1000 + 20000 * unit(rng);
        const double slope = (unit(rng) < 0.5 ? -1 : 1) * (1 + 4 * unit(rng));
        const double ip = 150 + 600 * unit(rng);
        for (int i = 0; i < 100; ++i)
            y[size_t(i)] = logistic4(t[size_t(i)], b, slope, ip, b + span) + 0.01 * span * noise(rng);
        std::unique_ptr<TCurveFitResult> r;
        // GetResult is asked only when Fit accepted the data. Failures are counted rather than
        // asserted, so the test reports how many wells failed.
        if (fitter.Fit(t, y, 1, settings) != 0 || fitter.GetResult(r) != 4)
            ++failed;
    }
    EXPECT_EQ(failed, 0);
}

// The line fits 1/y against 1/x, where Km is slope over intercept. With the points (1, -0.1) and
// (10, 5), 1/y is -10 at 1/x = 1 and 0.2 at 0.1; the slope is -11.3, the intercept 1.33 and Km
// -8.5.
TEST(NonlinearFits, SeededMichaelisMentenCurvesAllFit)
{
    // Curves whose first, near-zero response came out negative through the noise: the Lineweaver-Burk line gives a
    // negative Km there, and the fit has to start from the plain guess instead.
    for (int points : {8, 12}) {
        SCOPED_TRACE(points);
        const std::vector<SeededCurve> curves = MichaelisMentenCurves(points, 256);
        int negativeFirst = 0;
        for (size_t i = 0; i < curves.size(); ++i) {
            SCOPED_TRACE(i);
            const SeededCurve& c = curves[i];
            // Adds 1 for a curve whose first response is below zero.
            negativeFirst += c.y.front() < 0;
            FitRun run = RunFit(ftHyperbel, c.x, c.y);
            ASSERT_EQ(run.code, 0);
            ASSERT_EQ(run.state, 4);
            EXPECT_GT(run.Param("Km"), 0);
            EXPECT_GT(run.Param("Vmax"), 0);
        }
        // Without such a curve the loop could pass and never touch the negative start.
        EXPECT_GT(negativeFirst, 0) << "the set no longer holds the case";
    }
}
