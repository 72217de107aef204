// What the fit processes rely on: input codes, result hand-over, settings, names and the manager's fitters.

#include "FitTestUtil.h"
#include "curvefit/CurveFitManager.h"
#include "tests/support/NumericExpect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

using namespace kivo;
using namespace kivo::test;

// Several rows break two rules at once to pin which one is reported. The order is 1, 2, 3, 4, 6,
// 5: x = {2, 2} with y = {0, 1} on log y gives 4 rather than 6, and a cubic on two equal x gives 6
// rather than 5.
TEST(FitterContract, InputCodesInTheirOrder)
{
    const double nan = test::NaN, inf = HUGE_VAL;
    // Minimum sizes count distinct x, not points: a cubic on {1, 2, 3, 3} has four points and is
    // still refused with 5. Each plateau fixed in a 4-parameter fit lowers the number needed.
    const struct {
        const char* what;
        TFitType type;
        std::vector<double> x, y;
        FitSettings s;
        int code;
    } cases[] = {
        {"lengths differ", ftLinReg, {1, 2, 3}, {1, 2}, {}, 1},
        {"lengths differ before empty", ftLinReg, {}, {1}, {}, 1},
        {"empty", ftLinReg, {}, {}, {}, 2},
        {"x <= 0 on log x", ftLinReg, {0, 1, 2}, {1, 2, 3}, {.xLog = true}, 3},
        {"x <= 0 in a 4-parameter fit", ftDoseResp, {0, 1, 2, 3, 4}, {1, 2, 3, 4, 5}, {}, 3},
        {"x <= 0 before too few points", ftPolynom3, {-1, 1}, {1, 2}, {.xLog = true}, 3},
        {"y <= 0 on log y", ftPolynom2, {1, 2, 3}, {1, -2, 3}, {.yLog = true}, 4},
        {"fixed Bottom 0 on log y", ftDoseResp, {1, 2, 3, 4}, {1, 2, 3, 4}, {.yLog = true, .bottom = 0}, 4},
        {"y <= 0 before equal x", ftLinReg, {2, 2}, {0, 1}, {.yLog = true}, 4},
        {"all x equal", ftLinReg, {2, 2, 2}, {1, 2, 3}, {}, 6},
        {"one point at 0 through zero", ftLinReg, {0}, {1}, {.throughZero = true}, 6},
        {"all x equal before too few", ftPolynom3, {2, 2}, {1, 2}, {}, 6},
        {"cubic with 3 distinct x", ftPolynom3, {1, 2, 3, 3}, {1, 2, 3, 4}, {}, 5},
        {"spline with 2 distinct x", ftCubicSpline, {1, 2, 2}, {1, 2, 3}, {}, 5},
        {"4-parameter with 3 distinct x", ftDoseResp, {1, 2, 3, 3}, {1, 2, 3, 4}, {}, 5},
        {"4-parameter, one fixed plateau, 2 distinct x", ftDoseResp, {1, 2}, {1, 2}, {.top = 5}, 5},
        {"segments with 3 distinct x", ftSegmReg, {1, 2, 3, 3, 3}, {1, 2, 3, 4, 5}, {}, 5},
        {"one point", ftLinReg, {1}, {1}, {}, 5},
        {"no finite pair", ftLinReg, {nan, 1, inf}, {1, nan, 2}, {}, 5},
        // Non-finite pairs are dropped before any other check.
        {"NaN pair with y <= 0 on log y", ftLinReg, {1, 2, nan}, {1, 2, -1}, {.yLog = true}, 0},
        {"one point through zero", ftLinReg, {2}, {4}, {.throughZero = true}, 0},
        {"4-parameter, both plateaus fixed, 2 distinct x", ftDoseResp, {1, 2}, {1, 2}, {.bottom = 0, .top = 3}, 0},
        {"exponential ignores log flags", ftExponential, {-1, 0, 1}, {-1, -2, -4}, {.xLog = true, .yLog = true}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FitRun run = RunFit(c.type, c.x, c.y, c.s);
        EXPECT_EQ(run.code, c.code);
        // A refusal must leave neither a state nor a result. Code 0 promises only that a result
        // object exists; whether the fit succeeded is not checked here.
        if (c.code != 0) {
            EXPECT_EQ(run.state, 0);
            EXPECT_EQ(run.result, nullptr);
        } else {
            EXPECT_NE(run.result, nullptr);
        }
    }
}

TEST(FitterContract, NaNPairsAndInputOrderLeaveEveryResultBitIdentical)
{
    std::vector<double> x, y;
    for (int i = 0; i < 10; ++i) {
        // x runs from 0.5 to about 99 and y stays above 4, so no fitter type has a reason to
        // refuse the data.
        x.push_back(0.5 * std::pow(1.8, i));
        y.push_back(5 + 95 / (1 + std::pow(8.0 / x.back(), 1.2)) + std::sin(3.1 * i));
    }
    std::vector<double> xs = x, ys = y;
    // Three pairs that must be dropped: NaN in x alone, infinity in y alone, and both values
    // non-finite. The ten original pairs remain.
    xs.insert(xs.begin() + 3, test::NaN);
    ys.insert(ys.begin() + 3, 7);
    xs.insert(xs.begin() + 6, 4);
    ys.insert(ys.begin() + 6, HUGE_VAL);
    xs.push_back(-HUGE_VAL);
    ys.push_back(test::NaN);
    std::vector<size_t> perm(xs.size());
    for (size_t i = 0; i < perm.size(); ++i)
        perm[i] = i;
    // One permutation is applied to x and y alike, so the pairs stay together. The fixed seed
    // repeats the same order within a given standard library.
    std::shuffle(perm.begin(), perm.end(), std::mt19937(3));
    std::vector<double> xp, yp;
    for (size_t i : perm) {
        xp.push_back(xs[i]);
        yp.push_back(ys[i]);
    }
    // Compares bytes because == would reject two equal NaN results and would accept 0 against -0.
    auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    cf::TCurveFitManager manager(CurveFitConfig {});
    // Takes the types from the manager, so a newly registered fitter is covered without a change
    // here.
    for (int f = 0; f < manager.GetFitterCount(); ++f) {
        const TFitType type = manager.GetFitter(f)->GetFitType();
        SCOPED_TRACE(GetFitTypeName(type).toStdString());
        FitRun a = RunFit(type, x, y), b = RunFit(type, xp, yp);
        ASSERT_EQ(a.code, 0);
        ASSERT_EQ(b.code, 0);
        EXPECT_EQ(a.state, b.state);
        auto* ta = a.result->GetParameterTable();
        auto* tb = b.result->GetParameterTable();
        ASSERT_EQ(ta->GetCount(), tb->GetCount());
        for (int i = 0; i < ta->GetCount(); ++i)
            EXPECT_TRUE(same(ta->GetValue(i), tb->GetValue(i))) << ta->GetName(i).toStdString();
        // Starts at the smallest x and ends near 105, past the largest one, while v / 2 begins at
        // 0.25, below the data's y range. The codes and outputs must therefore agree outside the
        // data as well.
        for (double v = 0.5; v < 130; v *= 1.37) {
            double ya, yb, xa, xb;
            EXPECT_EQ(a.result->CalcY(ya, v), b.result->CalcY(yb, v));
            EXPECT_TRUE(same(ya, yb)) << v;
            EXPECT_EQ(a.result->CalcX(xa, v / 2), b.result->CalcX(xb, v / 2));
            EXPECT_TRUE(same(xa, xb)) << v;
        }
    }
}

// GetResult moves the result out and resets the state, so a second call gives 0 and null until
// another fit is made.
TEST(FitterContract, ResultIsHandedOverOnce)
{
    cf::TCurveFitter fitter(ftLinReg, {});
    TFitObj s;
    const std::vector<double> x = {1, 2, 3}, y = {2, 4, 7};
    std::unique_ptr<TCurveFitResult> r;
    EXPECT_EQ(fitter.GetResult(r), 0); // nothing fitted yet
    EXPECT_EQ(r, nullptr);
    ASSERT_EQ(fitter.Fit(x, y, 1, s), 0);
    EXPECT_EQ(fitter.GetResult(r), 4);
    ASSERT_NE(r, nullptr);
    std::unique_ptr<TCurveFitResult> again;
    EXPECT_EQ(fitter.GetResult(again), 0);
    EXPECT_EQ(again, nullptr);
    // A refused fit leaves nothing behind, also not the result of an earlier fit.
    ASSERT_EQ(fitter.Fit(x, y, 1, s), 0);
    // The fit just before is deliberately not collected; the length mismatch must discard it
    // rather than let GetResult return it later.
    EXPECT_EQ(fitter.Fit(std::vector<double> {1}, y, 1, s), 1);
    EXPECT_EQ(fitter.GetResult(again), 0);
    EXPECT_EQ(again, nullptr);
    // The result and its table live on without the fitter; the table names its result.
    EXPECT_EQ(r->GetParameterTable()->GetFitObject(), r.get());
    // The copy needs a table that points to the copy; one still pointing to the original would
    // dangle once that is destroyed.
    auto copy = r->Clone();
    EXPECT_EQ(copy->GetParameterTable()->GetFitObject(), copy.get());
    EXPECT_EQ(copy->GetParameterTable()->GetValueByName("m"), r->GetParameterTable()->GetValueByName("m"));
}

TEST(FitterContract, ForceThroughZeroSwitch)
{
    // The free line has slope 2.25 and intercept of about 0.667, so b is exactly 0 only when the
    // line was forced through zero.
    const std::vector<double> x = {1, 2, 3}, y = {3, 5, 7.5};
    // Once SetForceThroughZero was called it overrides the settings in both directions; without
    // the call the settings decide. A log axis turns forcing off whichever of them asked for it.
    const struct {
        int fitterSwitch; // -1: not called
        bool settingsSwitch, logAxis, throughZero;
    } cases[] = {
        {-1, false, false, false},
        {-1, true, false, true},
        {0, true, false, false},
        {1, false, false, true},
        {1, false, true, false},
        {-1, true, true, false},
    };
    for (const auto& c : cases) {
        cf::TCurveFitter fitter(ftLinReg, {});
        if (c.fitterSwitch >= 0)
            fitter.SetForceThroughZero(c.fitterSwitch == 1);
        TFitObj s;
        s.ForceTroughZero = c.settingsSwitch;
        s.XValuesLog = c.logAxis;
        ASSERT_EQ(fitter.Fit(x, y, 1, s), 0);
        std::unique_ptr<TCurveFitResult> r;
        ASSERT_EQ(fitter.GetResult(r), 4);
        EXPECT_EQ(r->GetParameterTable()->GetValueByName("b") == 0, c.throughZero)
            << c.fitterSwitch << c.settingsSwitch << c.logAxis;
    }
}

TEST(FitterContract, ManagerFittersAndNames)
{
    cf::TCurveFitManager manager(CurveFitConfig {});
    EXPECT_TRUE(manager.GetVersion().startsWith("CurveFitPackage 1.0.0 ("));
    EXPECT_TRUE(manager.GetVersion().endsWith(")"));
    EXPECT_EQ(manager.GetMathLibVersion(), "Eigen 3.4.0");
    ASSERT_EQ(manager.GetFitterCount(), 9);
    // The index order is part of the contract, and each fitter is also found by its display name
    // and by its enum name.
    const TFitType order[] = {ftLinReg, ftDoseResp, ftPointToPoint, ftSegmReg, ftPolynom2, ftPolynom3, ftCubicSpline,
        ftHyperbel, ftExponential};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(manager.GetFitter(i)->GetFitType(), order[i]);
        EXPECT_EQ(manager.GetFitterByName(GetFitTypeName(order[i]))->GetFitType(), order[i]);
        EXPECT_EQ(manager.GetFitterByName(FitTypeToEnumName(order[i]))->GetFitType(), order[i]);
    }
    // Indexes on both sides of 0 to 8 give null instead of a fitter.
    EXPECT_EQ(manager.GetFitter(-1), nullptr);
    EXPECT_EQ(manager.GetFitter(9), nullptr);
    for (const char* unknown : {"linear regression fit", "Unknown fit type", "ftUndef", "ftlinreg", ""})
        EXPECT_EQ(manager.GetFitterByName(unknown), nullptr) << unknown;

    // Every call gives a fitter of its own: settings never reach another caller.
    auto a = manager.GetFitterByName("4-Parameter fit");
    auto b = manager.GetFitterByName("4-Parameter fit");
    EXPECT_TRUE(a->SetMidpointName("LogIC"));
    EXPECT_EQ(a->GetMidpointName(), "LogIC");
    EXPECT_EQ(b->GetMidpointName(), "IP");
}

// Refused are the names of other table entries in any case, and EC or IC followed by 1 to 99
// without a leading zero. EC0, EC05 and EC100 fall outside that pattern and are accepted.
TEST(FitterContract, MidpointNameRefusals)
{
    const struct {
        const char* name;
        bool accepted;
    } cases[] = {
        {"", false},
        {"bottom", false},
        {"SLOPE", false},
        {"Top", false},
        {"R²", false},
        {"EC50", false},
        {"ic1", false},
        {"EC99", false},
        {"IC10", false},
        {"IP", true},
        {"EC100", true},
        {"EC0", true},
        {"EC05", true},
        {"EC", true},
        {"Wendepunkt", true},
    };
    for (const auto& c : cases) {
        cf::TCurveFitter fitter(ftDoseResp, {});
        // Sets a name other than the default IP first, so the check below can tell a refusal that
        // keeps the earlier name from one that resets it.
        EXPECT_TRUE(fitter.SetMidpointName("Mid"));
        EXPECT_EQ(fitter.SetMidpointName(QString::fromUtf8(c.name)), c.accepted) << c.name;
        EXPECT_EQ(fitter.GetMidpointName(), c.accepted ? QString::fromUtf8(c.name) : QString("Mid")) << c.name;
    }
}

TEST(FitterContract, SegmentalLookupsIgnoreCase)
{
    // The sides are y = -2x + 8 and y = 0.5x + 0.5, which cross at x = 3, so there is a real
    // intersection to look up.
    FitRun run = RunFit(ftSegmReg, {1, 2, 3, 4, 5, 6}, {6, 4, 2, 2.5, 3, 3.5});
    ASSERT_EQ(run.state, 4);
    const double v = run.Param("IntSectX");
    // Must hold for the comparisons below to mean anything, since NaN never equals itself.
    EXPECT_FALSE(std::isnan(v));
    EXPECT_EQ(run.Param("intSectX"), v);
    EXPECT_EQ(run.Param("INTSECTX"), v);
}
