// The solver's fast path against the steps it took before: the same optimum on the seeded sets, the same
// condition, and a loop of fits that allocates nothing.

#include "FitTestUtil.h"
#include "SeededCurves.h"
#include "curvefit/Fits.h"
#include "curvefit/LevMar.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <Eigen/SVD>

#include <algorithm>
#include <map>
#include <random>
#include <thread>

using namespace kivo;
using namespace kivo::test;

namespace {

struct PathResult {
    uint8_t state = 0;
    double sse = NaN;
    int evaluations = 0;
};

// One fit of a curve with ascending x, unweighted, no log axes: the input the fitter prepares, then the type's fit.
PathResult fitPath(
    TFitType type, const SeededCurve& c, cf::LevMarPath path, double bottom = NaN, int maxIterations = 200)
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
    in.path = path;
    in.bottom = bottom;
    in.maxIterations = maxIterations;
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
    const cf::LevMarPath before = cf::LevMarPath::reference;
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
            const PathResult now = fitPath(set.type, set.curves[i], cf::LevMarPath::fast);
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

TEST(FastPath, FailsWhereAndAsTheStepsBefore)
{
    // Data that determine no curve, on which the solver drifts until the iteration limit or a stop far beyond the
    // condition limit: steps between two standards at every position and flat data, each at noise levels from
    // 1e-6 to 0.1 of the step, also with a fixed bottom far off the data and with low iteration limits.
    std::mt19937_64 rng(4242);
    std::uniform_real_distribution<double> unit(0, 1);
    std::normal_distribution<double> noise(0, 1);
    const struct {
        const char* what;
        TFitType type;
        bool flat;
        double bottom;
        int maxIterations;
    } families[] = {
        {"step", ftDoseResp, false, NaN, 200},
        {"step, few iterations", ftDoseResp, false, NaN, 0},
        {"step, bottom fixed off the data", ftDoseResp, false, -5000, 200},
        {"flat", ftDoseResp, true, NaN, 200},
        {"flat Michaelis-Menten", ftHyperbel, true, NaN, 200},
        {"flat exponential", ftExponential, true, NaN, 200},
    };
    std::map<int, int> states;
    for (const auto& family : families) {
        SCOPED_TRACE(family.what);
        for (int i = 0; i < 75; ++i) {
            SCOPED_TRACE(i);
            const int n = 6 + 2 * (i % 3) + 2 * (i % 3 == 2);
            const int at = 1 + int(unit(rng) * (n - 1)); // the first point of the upper level
            const double low = 1 + 100 * unit(rng);
            const double high = low + (unit(rng) < 0.5 ? -1 : 1) * (10 + 1000 * unit(rng));
            const double sd = std::pow(10.0, -6 + 5 * unit(rng)) * std::fabs(high - low);
            SeededCurve c {StandardDoses(n), {}};
            for (int k = 0; k < n; ++k)
                c.y.push_back((family.flat || k < at ? low : high) + sd * noise(rng));
            const int maxIterations = family.maxIterations > 0 ? family.maxIterations : 10 + i % 50;
            const PathResult now = fitPath(family.type, c, cf::LevMarPath::fast, family.bottom, maxIterations);
            const PathResult then = fitPath(family.type, c, cf::LevMarPath::reference, family.bottom, maxIterations);
            ASSERT_EQ(now.state, then.state);
            if (now.state == 4) {
                EXPECT_LE(std::fabs(now.sse - then.sse), 1e-7 * then.sse) << now.sse << " vs " << then.sse;
            }
            ++states[now.state];
        }
    }
    // The families reach both failures the drift can end in.
    EXPECT_GE(states[6], 50) << states[6];
    EXPECT_GE(states[19], 10) << states[19];
}

TEST(FastPath, ALoopOfFitsAllocatesNothing)
{
    // Once a fitter's buffers have grown and a result was dropped, a fit allocates nothing, however many points
    // the curve has and with a few ECx values.
    const auto standards = StandardCurves(8, 2);
    const auto plate = KineticPlate(2);
    const auto michaelis = MichaelisMentenCurves(12, 2);
    const auto exponential = exponentialCurves(2);
    const struct {
        const char* what;
        TFitType type;
        const std::vector<SeededCurve>& curves;
        std::vector<int> percents;
        int entries; // of the result's table
    } cases[] = {
        {"8 standards", ftDoseResp, standards, {}, 6},
        {"8 standards, EC10 EC20 EC80 EC90", ftDoseResp, standards, {10, 20, 80, 90}, 10},
        {"kinetic curve", ftDoseResp, plate, {}, 6},
        {"Michaelis-Menten", ftHyperbel, michaelis, {}, 3},
        {"exponential", ftExponential, exponential, {}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cf::TCurveFitter fitter(c.type, {});
        TFitObj settings;
        settings.ECxValues = c.percents;
        std::unique_ptr<TCurveFitResult> result;
        ASSERT_EQ(fitter.Fit(c.curves[0].x, c.curves[0].y, 1, settings), 0);
        ASSERT_EQ(fitter.GetResult(result), 4);
        result.reset();
        CountAllocations count;
        ASSERT_EQ(fitter.Fit(c.curves[1].x, c.curves[1].y, 1, settings), 0);
        ASSERT_EQ(fitter.GetResult(result), 4);
        EXPECT_EQ(result->GetParameterTable()->GetCount(), c.entries);
        result.reset();
        EXPECT_EQ(count.Count(), 0);
    }
}

TEST(FastPath, ResultsMadeAndDroppedOnOtherThreadsKeepTheirNumbers)
{
    // Kept blocks are per thread: results a worker makes are read and dropped here, and results made here are
    // dropped by a worker that then ends; more of each than a thread keeps.
    const auto curves = StandardCurves(8, 12);
    const TFitObj settings;
    auto fitAll = [&] {
        cf::TCurveFitter fitter(ftDoseResp, {});
        std::vector<std::unique_ptr<TCurveFitResult>> results(curves.size());
        for (size_t i = 0; i < curves.size(); ++i) {
            fitter.Fit(curves[i].x, curves[i].y, 1, settings);
            fitter.GetResult(results[i]);
        }
        return results;
    };
    auto tableOf = [](TCurveFitResult& r) {
        std::vector<double> values;
        for (int i = 0; i < r.GetParameterTable()->GetCount(); ++i)
            values.push_back(r.GetParameterTable()->GetValue(i));
        return values;
    };
    auto mine = fitAll();
    std::vector<std::unique_ptr<TCurveFitResult>> theirs;
    std::thread worker([&] {
        theirs = fitAll();
        mine.clear();
    });
    worker.join();
    const auto again = fitAll();
    ASSERT_EQ(theirs.size(), again.size());
    for (size_t i = 0; i < theirs.size(); ++i) {
        ASSERT_TRUE(theirs[i] && again[i]);
        EXPECT_TRUE(theirs[i]->IsValid());
        EXPECT_EQ(tableOf(*theirs[i]), tableOf(*again[i])) << i;
    }
}
