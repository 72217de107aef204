/*
 * Checks that the factories for statistics, kinetic, quality, channel, range and concentration
 * calculators bind an id to the right formula, and that value transformers convert and copy as
 * expected. The factory tests hand a table of cases to one shared helper, which creates a
 * calculator per id, calls it through the TCalculator interface and compares the result with a
 * value worked out by hand. Later tests cover NaN, zero divisors, calls with an argument array and
 * calls of an operation the calculator does not offer. The sample arrays are shared constants, so
 * changing one changes the expected figures in several tests.
 */
#include "model/Calculators.h"

#include "tests/support/NumericExpect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace kivo;

namespace {

using test::ExpectSame;
using test::NaN;

// One id of an enumeration: the operation a process calls for it, and the value it must give.
template <class Id> struct IdCase {
    Id id;
    std::function<double(const TCalculator&)> call;
    double expected;
};

// Walks the cases, marks their ids as covered, then demands a case for every id from 0 to last.
// Ids must therefore run without gaps from 0, names must be indexed by id, and last must be the
// highest id. When an id is appended to an enumeration and its factory, factory(last + 1) is no
// longer null and the test fails until the table and last are extended.
template <class Id>
void CheckFactory(std::unique_ptr<TCalculator> (*factory)(Id), const std::vector<IdCase<Id>>& cases,
    const char* const* names, int last)
{
    // Ids index this vector and names directly, so a case id has to lie between 0 and last.
    std::vector<bool> covered(size_t(last + 1), false);
    for (const auto& c : cases) {
        auto calculator = factory(c.id);
        // A failed ASSERT returns from this helper only, which prevents the null dereference
        // below; the calling test goes on with its next factory.
        ASSERT_NE(calculator, nullptr) << names[c.id];
        ExpectSame(c.expected, c.call(*calculator), names[c.id]);
        covered[size_t(c.id)] = true;
    }
    for (int id = 0; id <= last; ++id)
        EXPECT_TRUE(covered[size_t(id)]) << "no case for " << names[id];
    // The ids just outside the range must give null, not a default calculator.
    EXPECT_EQ(factory(Id(last + 1)), nullptr);
    EXPECT_EQ(factory(Id(-1)), nullptr);
}

// Replicates with a NaN: valid values 4, 1, 3 (mean 8/3, squared deviations 14/3).
const TDArray Replicates = {4, NaN, 1, 3};
// A kinetic curve on y = 2x + 1 with one missing cycle.
const TDArray Times = {0, 1, 2, 3};
const TDArray Curve = {1, 3, NaN, 7}; // valid 1, 3, 7: mean 11/3, squared deviations 56/3
const TDArray High = {9, 11}, Low = {1, 3};

} // namespace

TEST(Calculators, StatisticsFactoryBindsEveryId)
{
    auto array = [](const TCalculator& c) { return c.CalcArray(Replicates); };
    // Only the three valid values count. STDDEV divides 14/3 by n - 1 = 2, giving 7/3 under the
    // root; STDDEVN divides it by n = 3, giving 14/9.
    const double mean = 8.0 / 3, sd = std::sqrt(7.0 / 3), sdn = std::sqrt(14.0) / 3;
    // The median needs the two-argument call because it is a quantile with the percentage passed
    // in: at 50 the ordered values 1, 3, 4 give 3.
    CheckFactory<TStatCalc>(CreateStatCalculator,
        {
            {CALCID_AVG, array, mean},
            {CALCID_STDDEV, array, sd},
            {CALCID_STDDEVN, array, sdn},
            {CALCID_CV, array, 100 * sd / mean},
            {CALCID_CVN, array, 100 * sdn / mean},
            {CALCID_MIN, array, 1},
            {CALCID_MAX, array, 4},
            {CALCID_MEDIAN, [](const TCalculator& c) { return c.CalcArrayValue(Replicates, 50); }, 3},
            {CALCID_SUM, array, 8},
        },
        TStatCalcNames, CALCID_SUM);
}

TEST(Calculators, KineticFactoryBindsEveryId)
{
    // The single-array operations skip the NaN, while those that need times take both arrays, so
    // the lambda chosen for an id also fixes which signature it must implement.
    auto values = [](const TCalculator& c) { return c.CalcArray(Curve); };
    auto curve = [](const TCalculator& c) { return c.CalcArrays(Times, Curve); };
    // Width 2: the windows are (0, 1) with slope 2 and two with a single valid pair.
    auto window = [](const TCalculator& c) { return c.CalcArraysWindow(Times, Curve, 2, true); };
    // Same split as for the replicates: 56/3 over 2 is 28/3, and 56/3 over 3 is 56/9.
    const double mean = 11.0 / 3, sd = std::sqrt(28.0 / 3), sdn = std::sqrt(56.0) / 3;
    // For the threshold 5 the curve starts below at 1, passes 3 and the NaN, and reaches 7 at time
    // 3. The steepest window starts at index 0, and its time is taken at index 0 + 2 / 2 = 1.
    CheckFactory<TKineticCalc>(CreateKineticCalculator,
        {
            {KINID_SLOPE, curve, 2},
            {KINID_TIMETOTHRESH, [](const TCalculator& c) { return c.CalcArraysValue(Times, Curve, 5); }, 3},
            {KINID_TIMETOMAX, curve, 3},
            {KINID_SUM, values, 11},
            {KINID_AVERAGE, values, mean},
            {KINID_MAXIMUM, values, 7},
            {KINID_MINIMUM, values, 1},
            {KINID_SDN, values, sdn},
            {KINID_SD, values, sd},
            {KINID_CVN, values, 100 * sdn / mean},
            {KINID_CV, values, 100 * sd / mean},
            {KINID_MAXSLOPE, window, 2},
            {KINID_TIMETOMAXSLOPE, window, 1},
            {KINID_MEDIAN,
                [](const TCalculator& c) {
                    // The values are out of order on purpose: the middle valid value as stored is
                    // 1, the median after ordering is 3.
                    return c.CalcArrayValue(TDArray {4, NaN, 1, 3}, 50);
                },
                3},
        },
        TKineticCalcNames, KINID_MEDIAN);
}

TEST(Calculators, QualityChannelRangeAndConcentrationFactoriesBindEveryId)
{
    auto controls = [](const TCalculator& c) { return c.CalcArrays(High, Low); };
    // The control means are 10 and 2, with deviations of 1 from each. Z' is 1 - 3 * (1 + 1) / 8 =
    // 0.25 and signal to background is 10 / 2 = 5. The percent ratio places 50 on the range from 0
    // to 200, which is 25 %.
    CheckFactory<TQualityCalc>(CreateQualityCalculator,
        {
            {QCCALCID_ZPRIME, controls, 0.25},
            {QCCALCID_SB, controls, 5},
            {QCCALCID_SN, controls, 8 / std::sqrt(2.0)},
            {QCCALCID_PERCENTRATIO, [](const TCalculator& c) { return c.CalcValues3(0, 200, 50); }, 25},
        },
        TQualityCalcNames, QCCALCID_PERCENTRATIO);

    // With 3 and 1, polarization is 1000 * 2 / 4, anisotropy 1000 * 2 / (3 + 2 * 1) and intensity
    // 3 + 2 * 1.
    auto channels = [](const TCalculator& c) { return c.CalcValues2(3, 1); };
    CheckFactory<TChannelCalc>(CreateChannelCalculator,
        {
            {CHCALCID_RATIO, [](const TCalculator& c) { return c.CalcValues3(6, 3, 10); }, 20},
            {CHCALCID_POLARIZATION, channels, 500},
            {CHCALCID_ANISOTROPY, channels, 400},
            {CHCALCID_INTENSITY, channels, 5},
            {CHCALCID_DELTAF, [](const TCalculator& c) { return c.CalcValues4(3, 4, 1, 1); }, -25},
        },
        TChannelCalcNames, CHCALCID_DELTAF);

    // The operands 6 and 3 give a different result for each of the four operations, so two swapped
    // bindings cannot pass.
    auto pair = [](const TCalculator& c) { return c.CalcValues2(6, 3); };
    CheckFactory<TRangeCalc>(CreateRangeCalculator,
        {
            {RGCALCID_MINUS, pair, 3},
            {RGCALCID_DIV, pair, 2},
            {RGCALCID_PLUS, pair, 9},
            {RGCALCID_MULT, pair, 18},
        },
        TRangeCalcNames, RGCALCID_MULT);

    // Both division ids return the first operand over the second, 6 / 3 = 2 and not 0.5, so the
    // operand order is up to the caller. The deviation takes the first operand as reference: 100 *
    // (5 - 4) / 4.
    CheckFactory<TConcentrCalc>(CreateConcentrCalculator,
        {
            {CCCALCID_MINUS, pair, 3},
            {CCCALCID_DIV_K_C, pair, 2},
            {CCCALCID_DIV_C_K, pair, 2},
            {CCCALCID_PERCENTDEV, [](const TCalculator& c) { return c.CalcValues2(4, 5); }, 25},
        },
        TConcentrCalcNames, CCCALCID_PERCENTDEV);
}

TEST(Calculators, NaNAndZeroDivisorsPassThroughTheCalculators)
{
    auto div = CreateRangeCalculator(RGCALCID_DIV);
    ExpectSame(NaN, div->CalcValues2(6, 0), "6 / 0");
    ExpectSame(NaN, div->CalcValues2(NaN, 3), "NaN / 3");
    auto stat = CreateStatCalculator(CALCID_AVG);
    ExpectSame(NaN, stat->CalcArray(TDArray {}), "mean of nothing");
    ExpectSame(NaN, stat->CalcArray(TDArray {NaN}), "mean of NaN");
    auto median = CreateStatCalculator(CALCID_MEDIAN);
    // The array holds valid values here; it is the percentage 0 that has no quantile.
    ExpectSame(NaN, median->CalcArrayValue(Replicates, 0), "quantile at 0 %");
}

TEST(Calculators, ArgumentArraysFollowTheFirstOperand)
{
    auto ratio = CreateChannelCalculator(CHCALCID_RATIO);
    // The second parameter of CalcWithArgs is the first operand and the array supplies the rest in
    // order, so this is 10 * 6 / 3 = 20 both ways.
    ExpectSame(ratio->CalcValues3(6, 3, 10), ratio->CalcWithArgs(TDArray {3, 10}, 6), "ratio");
    auto deltaF = CreateChannelCalculator(CHCALCID_DELTAF);
    ExpectSame(100, deltaF->CalcWithArgs(TDArray {1, 1, 1}, 2), "delta F");
    auto minus = CreateRangeCalculator(RGCALCID_MINUS);
    ExpectSame(4, minus->CalcWithArgs(TDArray {1, 99}, 5), "extra arguments are not used");

    // Too few arguments, or an operation of another signature: no value rather than a stray read.
    ExpectSame(NaN, ratio->CalcWithArgs(TDArray {3}, 6), "ratio with one argument");
    ExpectSame(NaN, deltaF->CalcWithArgs(TDArray {1, 1}, 2), "delta F with two arguments");
    ExpectSame(NaN, minus->CalcWithArgs(TDArray {}, 5), "minus without argument");
    // Calling an operation that the calculator does not implement yields NaN, not an exception or
    // a zero.
    ExpectSame(NaN, minus->CalcArray(Replicates), "array operation of a two-value calculator");
    ExpectSame(NaN, CreateStatCalculator(CALCID_SUM)->CalcValue(1), "value operation of an array calculator");
}

TEST(ValueTransformer, TransformsByKind)
{
    struct Case {
        const char* what;
        TDisplaySettings kind;
        TDArray parameters;
        double in, out;
    };
    const Case cases[] = {
        {"mOD", dsAbsAsmOD, {1000}, 0.5, 500},
        {"mOD NaN", dsAbsAsmOD, {1000}, NaN, NaN},
        {"mOD other factor", dsAbsAsmOD, {10}, 0.5, 5},
        {"mOD without factor", dsAbsAsmOD, {}, 0.5, 500},
        {"transmission", dsAbsAsTrans, {}, 2, 1},
        {"transmission of 0", dsAbsAsTrans, {}, 0, 100},
        {"transmission NaN", dsAbsAsTrans, {}, NaN, NaN}, // no value, not 0 %
        {"OD", dsAbsAsOd, {}, 0.123, 0.123},
        {"OD NaN", dsAbsAsOd, {}, NaN, NaN},
        {"unchanged", dsEqual, {}, -7, -7},
    };
    for (const auto& c : cases) {
        auto t = CreateValueTransformer(c.kind);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Kind(), c.kind);
        // A new mOD transformer reports no parameters although it multiplies by 1000: the default
        // factor applies without being listed.
        EXPECT_TRUE(t->Parameters().empty()) << c.what;
        // Cases without parameters skip the setter, so they test the state straight after
        // creation.
        if (!c.parameters.empty())
            t->SetParameters(c.parameters);
        ExpectSame(c.out, t->Transform(c.in), c.what);
    }
}

TEST(ValueTransformer, ParametersAreCopiedAndTravelWithACopy)
{
    auto t = CreateValueTransformer(dsAbsAsmOD);
    TDArray factor = {100};
    t->SetParameters(factor);
    // Changing the caller's array after the call must not reach the transformer, which still has
    // to give 2 * 100.
    factor[0] = 1;
    EXPECT_EQ(t->Transform(2), 200);

    auto copy = CopyValueTransformer(t.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Kind(), dsAbsAsmOD);
    EXPECT_EQ(copy->Parameters(), TDArray {100});
    EXPECT_EQ(copy->Transform(2), 200);
    // Clearing the original must leave the copy at factor 100, which shows that the two share no
    // parameter storage.
    t->SetParameters({});
    EXPECT_EQ(t->Transform(2), 2000); // back to the default factor
    EXPECT_EQ(copy->Transform(2), 200);

    EXPECT_EQ(CopyValueTransformer(nullptr), nullptr);
}
