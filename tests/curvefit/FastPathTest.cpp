// The solver's fast path against the steps it took before: the same optimum on the seeded sets, the same
// condition, and a fitter that allocates nothing but its result.

#include "FitTestUtil.h"
#include "SeededCurves.h"
#include "curvefit/Fits.h"
#include "curvefit/LevMar.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <Eigen/SVD>

#include <algorithm>

using namespace kivo;
using namespace kivo::test;

namespace {

struct PathResult {
    uint8_t state = 0;
    double sse = NaN;
    int evaluations = 0;
};

// One fit of a curve with ascending x, unweighted, no log axes: the input the fitter prepares, then the type's fit.
PathResult fitPath(TFitType type, const SeededCurve& c, cf::LevMarSteps steps)
{
    const int n = int(c.x.size());
    std::vector<double> lnX(c.x.size()), work(c.x.size());
    for (int i = 0; i < n; ++i)
        lnX[size_t(i)] = std::log(c.x[size_t(i)]);
    cf::TFitInput in;
    in.X = c.x.data();
    in.Y = c.y.data();
    in.lnX = lnX.data();
    in.work = work.data();
    in.n = n;
    in.steps = steps;
    cf::TFitOutput out;
    out.model.type = type;
    out.model.dataXMin = c.x.front();
    out.model.dataXMax = c.x.back();
    if (type == ftDoseResp)
        cf::FitDoseResponse(in, out);
    else if (type == ftHyperbel)
        cf::FitHyperbola(in, out);
    else
        cf::FitExponential(in, out);
    return {out.state, out.diagnostics.sse, out.diagnostics.evaluations};
}

// Decays and rises y = b e^(k x) at x = 0 ... 7 with 1 % noise of the largest value.
std::vector<SeededCurve> exponentialCurves(int count)
{
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(0, 1);
    std::normal_distribution<double> noise(0, 1);
    std::vector<SeededCurve> curves;
    for (int i = 0; i < count; ++i) {
        const double b = 10 + 1000 * unit(rng), k = -0.8 + 1.2 * unit(rng);
        SeededCurve c;
        for (int x = 0; x < 8; ++x)
            c.x.push_back(x);
        const double largest = b * std::max(1.0, std::exp(7 * k));
        for (double x : c.x)
            c.y.push_back(b * std::exp(k * x) + 0.01 * largest * noise(rng));
        curves.push_back(std::move(c));
    }
    return curves;
}

} // namespace

TEST(FastPath, ReachesTheOptimumOfTheStepsBefore)
{
    const cf::LevMarSteps before {false, false};
    const struct {
        const char* what;
        TFitType type;
        std::vector<SeededCurve> curves;
    } sets[] = {
        {"8-point standards", ftDoseResp, StandardCurves(8, 256)},
        {"12-point standards", ftDoseResp, StandardCurves(12, 256)},
        {"a third of the kinetic plate", ftDoseResp, KineticPlate(512)}, // the whole plate takes long unoptimised
        {"8-point Michaelis-Menten", ftHyperbel, MichaelisMentenCurves(8, 256)},
        {"12-point Michaelis-Menten", ftHyperbel, MichaelisMentenCurves(12, 256)},
        {"exponential", ftExponential, exponentialCurves(256)},
    };
    for (const auto& set : sets) {
        SCOPED_TRACE(set.what);
        long evaluationsNow = 0, evaluationsBefore = 0;
        int valid = 0;
        for (size_t i = 0; i < set.curves.size(); ++i) {
            SCOPED_TRACE(i);
            const PathResult now = fitPath(set.type, set.curves[i], {});
            const PathResult then = fitPath(set.type, set.curves[i], before);
            ASSERT_EQ(now.state, then.state);
            if (now.state != 4)
                continue;
            ++valid;
            EXPECT_LE(std::fabs(now.sse - then.sse), 1e-7 * then.sse) << now.sse << " vs " << then.sse;
            evaluationsNow += now.evaluations;
            evaluationsBefore += then.evaluations;
        }
        EXPECT_GE(valid, int(set.curves.size()) * 9 / 10);
        // The point of the fast path: fewer passes over the data to the same optimum.
        EXPECT_LT(evaluationsNow, evaluationsBefore);
    }
}

TEST(FastPath, ConditionMatchesTheSingularValues)
{
    // Triangles as the degeneracy test builds them, conditioned from 1 to beyond the limit, and at the ends of the
    // range of double.
    auto graded = [](double last, double factor) {
        cf::Mat<4> r;
        r << 3, 1, -2, 0.5, 0, 2, 1, -1, 0, 0, 1.5, 0.25, 0, 0, 0, last;
        return cf::Mat<4>(r * factor);
    };
    const struct {
        const char* what;
        cf::Mat<4> r;
    } cases[] = {
        {"well conditioned", graded(1, 1)},
        {"condition 1e4", graded(1e-4, 1)},
        {"just below the limit", graded(2e-8, 1)},
        {"beyond the limit", graded(1e-9, 1)},
        {"condition 1e13", graded(1e-13, 1)},
        {"entries near 1e300", graded(1e-3, 1e300)},
        {"entries near 1e-300", graded(1e-3, 1e-300)},
        {"orthogonal columns", cf::Mat<4>(cf::Vec<4>(1, 1e-3, 1e3, 7).asDiagonal())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto sv = Eigen::JacobiSVD<cf::Mat<4>>(c.r).singularValues();
        const double expected = sv.maxCoeff() / sv.minCoeff();
        EXPECT_NEAR(cf::detail::conditionOf<4>(c.r), expected, 1e-10 * expected);
    }
    // A zero column, or a non-finite entry, is singular.
    cf::Mat<4> singular = graded(1, 1);
    singular.col(2).setZero();
    EXPECT_EQ(cf::detail::conditionOf<4>(singular), HUGE_VAL);
    cf::Mat<4> nan = graded(1, 1);
    nan(1, 3) = NaN;
    EXPECT_EQ(cf::detail::conditionOf<4>(nan), HUGE_VAL);
    EXPECT_EQ(cf::detail::conditionOf<4>(cf::Mat<4>::Zero()), HUGE_VAL);
}

TEST(FastPath, AFitterAllocatesOnlyItsResult)
{
    // Once a fitter's buffers have grown, a fit allocates the result object, its numbers, its table and (for the
    // 4-parameter fit) its percent list, however many points the curve has.
    const auto standards = StandardCurves(8, 2);
    const auto plate = KineticPlate(2);
    const auto michaelis = MichaelisMentenCurves(12, 2);
    const struct {
        TFitType type;
        const std::vector<SeededCurve>& curves;
        int allocations;
    } cases[] = {
        {ftDoseResp, standards, 4},
        {ftDoseResp, plate, 4},
        {ftHyperbel, michaelis, 3},
    };
    for (const auto& c : cases) {
        cf::TCurveFitter fitter(c.type, {});
        const TFitObj settings;
        std::unique_ptr<TCurveFitResult> result;
        ASSERT_EQ(fitter.Fit(c.curves[0].x, c.curves[0].y, 1, settings), 0);
        ASSERT_EQ(fitter.GetResult(result), 4);
        result.reset();
        CountAllocations count;
        ASSERT_EQ(fitter.Fit(c.curves[1].x, c.curves[1].y, 1, settings), 0);
        ASSERT_EQ(fitter.GetResult(result), 4);
        result.reset();
        EXPECT_EQ(count.Count(), c.allocations) << c.curves[1].x.size() << " points";
    }
}
