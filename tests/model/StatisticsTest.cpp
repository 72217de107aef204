/*
 * Runs the array and scalar statistics routines on small inputs with known results, where NaN
 * stands for a missing or undefined value. Most tests walk a local table of cases and hand the
 * expected and actual values to ExpectSame or a gtest macro. Cases that expect NaN go through
 * ExpectSame or std::isnan, because NaN never equals itself and EXPECT_EQ would fail on it.
 * Routines that fill a caller's buffer are given buffers with old contents, so that leftovers
 * would show up in the result.
 */
#include "model/Statistics.h"

#include "tests/support/NumericExpect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kivo;

namespace {

using test::ExpectSame;
using test::NaN;

// The reductions share one signature, so a plain function pointer lets a single table drive them;
// the name tells a failing row apart.
struct ReductionCase {
    const char* name;
    double (*routine)(std::span<const double>);
    TDArray values;
    double expected;
};

} // namespace

TEST(Statistics, ReductionsSkipNaNAndGiveNaNWithoutValidValues)
{
    // Divided by n = 8 the 32 gives variance 4, so ArrayStdDevN is 2; divided by n - 1 = 7 it
    // gives sqrt(32/7) for ArrayStdDev. The CV routines are percentages of the mean: 100 * 2 / 5 =
    // 40.
    const TDArray spread = {2, 4, 4, 4, 5, 5, 7, 9}; // mean 5, squared deviations 32
    // An empty or all-NaN sum is NaN, not 0, which keeps it distinct from the real sum 0 of {0}.
    // One valid value is enough for the N forms (spread 0) but not for the others, whose divisor n
    // - 1 would be 0.
    const ReductionCase cases[] = {
        {"ArraySum", ArraySum, {1, NaN, 2.5}, 3.5},
        {"ArraySum", ArraySum, {NaN}, NaN},
        {"ArraySum", ArraySum, {0}, 0},
        {"ArraySum", ArraySum, {}, NaN},
        {"ArrayMean", ArrayMean, {1, NaN, 3}, 2},
        {"ArrayMean", ArrayMean, {NaN, NaN}, NaN},
        {"ArrayMean", ArrayMean, {}, NaN},
        {"ArrayMean", ArrayMean, {7}, 7},
        {"ArrayStdDevN", ArrayStdDevN, spread, 2},
        {"ArrayStdDevN", ArrayStdDevN, {5, NaN}, 0},
        {"ArrayStdDevN", ArrayStdDevN, {NaN}, NaN},
        {"ArrayStdDev", ArrayStdDev, spread, std::sqrt(32.0 / 7)},
        {"ArrayStdDev", ArrayStdDev, {NaN, 5}, NaN},
        {"ArrayStdDev", ArrayStdDev, {}, NaN},
        // A large mean against a small spread: sums of x and x squared lose the spread even in extended precision.
        {"ArrayStdDev", ArrayStdDev, {1e9 + 1, 1e9 + 2, 1e9 + 3}, 1},
        {"ArrayStdDev", ArrayStdDev, {0.1, 0.1, 0.1}, 0},
        {"ArrayCVN", ArrayCVN, spread, 40},
        {"ArrayCV", ArrayCV, spread, 100 * std::sqrt(32.0 / 7) / 5},
        {"ArrayCV", ArrayCV, {-1, 1}, NaN}, // mean 0
        {"ArrayCV", ArrayCV, {3}, NaN},
        {"ArrayCVN", ArrayCVN, {3}, 0},
        {"ArrayMin", ArrayMin, {NaN, 3, -2, 7, NaN}, -2},
        {"ArrayMax", ArrayMax, {NaN, 3, -2, 7, NaN}, 7},
        {"ArrayMin", ArrayMin, {}, NaN},
        {"ArrayMax", ArrayMax, {NaN, NaN}, NaN},
    };
    for (const auto& c : cases)
        ExpectSame(c.expected, c.routine(c.values), c.name);
}

// The expected values follow the position (n - 1) * percent / 100, counted from 0 over the sorted
// valid values. For {1, 2, 3, 4, 5} at 30 that is 4 * 0.3 = 1.2, so 2 + 0.2 * (3 - 2) = 2.2. The
// ends 0 and 100 are outside the accepted range and give NaN.
TEST(Statistics, QuantileInterpolatesBetweenSortedValidValues)
{
    struct Case {
        TDArray values;
        double percent;
        double expected;
    };
    const Case cases[] = {
        {{1, 2, 3}, 0, NaN},
        {{1, 2, 3}, 100, NaN},
        {{1, 2, 3}, NaN, NaN},
        {{5}, 30, 5},
        {{1, 2, 3, 4}, 50, 2.5},
        {{1, 2, 3, 4, 5}, 25, 2},
        {{1, 2, 3, 4, 5}, 30, 2.2},
        {{5, 3, NaN, 1, 4, 2}, 30, 2.2}, // unsorted, with a NaN
        {{4, NaN, 1, 3}, 50, 3},
        {{10, 20}, 99, 19.9},
        {{}, 50, NaN},
        {{NaN, NaN}, 50, NaN},
    };
    // The buffer is longer than the inputs and is reused from case to case, so a routine that
    // relied on its old size or contents would mix 99s into the sorted values.
    TDArray scratch = {99, 99, 99, 99, 99, 99, 99, 99}; // left over from an earlier call
    for (const auto& c : cases) {
        ExpectSame(c.expected, ArrayQuantile(c.values, c.percent, scratch), "with scratch");
        ExpectSame(c.expected, ArrayQuantile(c.values, c.percent), "per-thread scratch");
    }
}

TEST(Statistics, IndexesAndExtremesTakeTheFirstValidExtreme)
{
    // Indexes count from 0 in the array as passed, NaNs included: the first 7 is at 2 although it
    // is only the second valid value. Without a valid value the index is -1, so callers must test
    // it before using it.
    EXPECT_EQ(IndexOfArrayMax(TDArray {NaN, 3, 7, 7}), 2);
    EXPECT_EQ(IndexOfArrayMin(TDArray {NaN, 2, 1, 1}), 2);
    EXPECT_EQ(IndexOfArrayMax(TDArray {NaN}), -1);
    EXPECT_EQ(IndexOfArrayMin(TDArray {}), -1);
    EXPECT_EQ(IndexOfExtArrayMax(TEArray {1, NaN, 5}), 2);
    EXPECT_EQ(IndexOfExtArrayMin(TEArray {NaN}), -1);

    // Rows may differ in length; an empty row or one with only NaN is passed over instead of
    // making the whole result NaN.
    ExpectSame(1, MatrixMin({{NaN}, {3, 1}, {}, {5}}), "MatrixMin");
    ExpectSame(5, MatrixMax({{NaN}, {3, 1}, {}, {5}}), "MatrixMax");
    ExpectSame(NaN, MatrixMax({}), "MatrixMax without rows");
    ExpectSame(NaN, MatrixMin({{NaN}, {}}), "MatrixMin without valid value");

    // The element comes back with its sign, not its magnitude, and on equal magnitudes the first
    // one wins.
    EXPECT_EQ(ExtArrayMaxAbs(TEArray {1, -4, 2}), -4);
    EXPECT_EQ(ExtArrayMaxAbs(TEArray {-4, 4}), -4);
    EXPECT_TRUE(std::isnan(ExtArrayMaxAbs(TEArray {NaN})));
    EXPECT_EQ(ExtArrayMin(TEArray {NaN, 2, -1}), -1);
    // Mean 2, squared deviations 1 + 1 = 2, divided by n = 2 gives 1.
    EXPECT_EQ(ExtArrayStdDevN(TEArray {1, 3}), 1);
    EXPECT_TRUE(std::isnan(ExtArrayStdDev(TEArray {1})));
}

TEST(Statistics, ValidValueCopiesFillTheCallersBuffer)
{
    TDArray out = {7, 7, 7, 7, 7};
    RemoveNaNs(TDArray {3, NaN, 1}, out);
    EXPECT_EQ(out, (TDArray {3, 1}));
    SortedValidValues(TDArray {3, NaN, 1, 2}, out);
    EXPECT_EQ(out, (TDArray {1, 2, 3}));
    RemoveNaNs(TDArray {NaN}, out);
    EXPECT_TRUE(out.empty());

    TEArray ext;
    SortedValidValues(TEArray {2, NaN, -1}, ext);
    EXPECT_EQ(ext, (TEArray {-1, 2}));
    DoubleToExtArray(TDArray {0.1, NaN}, ext);
    // Unlike RemoveNaNs, the conversion keeps NaN in its place, so indexes still match the source
    // array.
    ASSERT_EQ(ext.size(), 2u);
    // The expected value is the double 0.1 widened; the literal 0.1L would differ wherever long
    // double is more precise.
    EXPECT_EQ(ext[0], (long double)0.1);
    EXPECT_TRUE(std::isnan(ext[1]));
    ExtToDoubleArray(TEArray {0.5L, 2}, out);
    EXPECT_EQ(out, (TDArray {0.5, 2}));
}

TEST(Statistics, IntArrayHelpers)
{
    TIArray a;
    // The return value is the index of the new element; duplicates are accepted.
    EXPECT_EQ(AppendToIntArray(a, 5), 0);
    EXPECT_EQ(AppendToIntArray(a, 3), 1);
    AppendToIntArray(a, 5);
    EXPECT_TRUE(IntArrayContains(a, 3));
    EXPECT_FALSE(IntArrayContains(a, 4));
    RemoveFromIntArray(a, 4);
    EXPECT_EQ(a, (TIArray {5, 3, 5}));
    RemoveFromIntArray(a, 5); // only the first
    EXPECT_EQ(a, (TIArray {3, 5}));
    TIArray out = {1};
    // Both 1s go, whereas RemoveFromIntArray drops one occurrence per call.
    CopyIntArrayWithout(TIArray {1, 2, 1, 3}, 1, out);
    EXPECT_EQ(out, (TIArray {2, 3}));
    // With no elements the result is the largest 32-bit int, so it can't be told from an array
    // holding just that value.
    EXPECT_EQ(IntArrayMin(TIArray {}), 2147483647);
    EXPECT_EQ(IntArrayMin(TIArray {4, -2, 9}), -2);
    SortIntArrayDistinct(TIArray {9, 2, 5}, out);
    EXPECT_EQ(out, (TIArray {2, 5, 9}));

    T2SArray pairs;
    AppendToStringPairArray(pairs, "A", "B");
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].second, "B");
}

TEST(Statistics, ScalarsGiveNaNForNaNUndefinedAndOverflow)
{
    struct Case {
        const char* what;
        double actual;
        double expected;
    };
    // Results too large for a double become NaN rather than infinity: 1e308 + 1e308 passes the
    // limit of about 1.8e308, and 1 / 1e-320 would be 1e320.
    const Case cases[] = {
        {"SafePlus", SafePlus(1, 2), 3},
        {"SafePlus NaN", SafePlus(NaN, 2), NaN},
        {"SafePlus overflow", SafePlus(1e308, 1e308), NaN},
        {"SafeMinus", SafeMinus(1, 3), -2},
        {"SafeMultiply", SafeMultiply(0.5, 1000), 500},
        {"SafeMultiply NaN", SafeMultiply(0, NaN), NaN},
        {"SafeDivide", SafeDivide(6, 3), 2},
        {"SafeDivide by 0", SafeDivide(1, 0), NaN},
        {"SafeDivide 0 by 0", SafeDivide(0, 0), NaN},
        {"SafeDivide overflow", SafeDivide(1, 1e-320), NaN},
        {"SafeDivideExt by 0", double(SafeDivideExt(1, 0)), NaN},
        {"AbsDifference", AbsDifference(2, 5), 3},
        {"SafeNegate", SafeNegate(2), -2},
        {"SafeNegate NaN", SafeNegate(NaN), NaN},
        {"SafeAbs", SafeAbs(-2), 2},
        {"SafeSquare", SafeSquare(-3), 9},
        {"SafeSquare overflow", SafeSquare(1e200), NaN},
        {"SafeSqrt", SafeSqrt(9), 3},
        {"SafeSqrt negative", SafeSqrt(-1), NaN},
        {"SafeLn", SafeLn(std::exp(2.0)), 2},
        {"SafeLn 0", SafeLn(0), NaN},
        {"SafeLog10", SafeLog10(1000), 3},
        {"SafeLog10 negative", SafeLog10(-1), NaN},
        {"CoefficientOfVariation", CoefficientOfVariation(5, 1), 20},
        {"CoefficientOfVariation mean 0", CoefficientOfVariation(0, 1), NaN},
        {"CoefficientOfVariation NaN", CoefficientOfVariation(5, NaN), NaN},
        {"IdentityValue", IdentityValue(-1.5), -1.5},
    };
    for (const auto& c : cases)
        ExpectSame(c.expected, c.actual, c.what);

    struct TryCase {
        const char* what;
        bool (*routine)(double&, double);
        double x;
        bool ok;
        double expected;
    };
    // exp(400) is about 5e173 and would fit a double, so TryExp refuses by a tighter bound of its
    // own, and on the negative side as well.
    const TryCase tries[] = {
        {"TryExp", TryExp, 1, true, std::exp(1.0)},
        {"TryExp", TryExp, 400, false, NaN},
        {"TryExp", TryExp, -5000, false, NaN},
        {"TryExp", TryExp, NaN, false, NaN},
        {"TryPower10", TryPower10, 2, true, 100},
        {"TryPower10", TryPower10, -1, true, 0.1},
        {"TryPower10", TryPower10, 309, false, NaN},
    };
    for (const auto& t : tries) {
        // The 42 shows that a refused call still writes its output, setting it to NaN.
        double r = 42;
        EXPECT_EQ(t.routine(r, t.x), t.ok) << t.what << " " << t.x;
        ExpectSame(t.expected, r, t.what);
    }

    double p = 42;
    EXPECT_TRUE(TryPower(p, 2, 10));
    EXPECT_EQ(p, 1024);
    // A negative base with a fractional exponent has no real result. p still holds 1024 here, so
    // the NaN check proves it was overwritten.
    EXPECT_FALSE(TryPower(p, -8, 1.0 / 3));
    EXPECT_TRUE(std::isnan(p));
    EXPECT_FALSE(TryPower(p, 0, -1));
    // std::pow(NaN, 0) would return 1; here NaN input is refused first.
    EXPECT_FALSE(TryPower(p, NaN, 0));
    EXPECT_FALSE(TryPower(p, 10, 400));
    long double pe = 0;
    EXPECT_TRUE(TryPowerExt(pe, 10, 400)); // fits the extended range
    EXPECT_FALSE(TryPowerExt(pe, 2, NaN));
}

TEST(Statistics, SameValueAtDecimalsRoundsHalvesToEven)
{
    struct Case {
        int decimals;
        long double a, b;
        bool same;
    };
    // Values are scaled, rounded to an integer and compared: 1.231 and 1.229 become 123.1 and
    // 122.9, both 123, while 1.2351 becomes 123.51 and so 124. Values too large for that integer
    // count as different even from themselves.
    const Case cases[] = {
        {0, 2.5, 1.5, true}, // both 2
        {0, 2.5, 3.5, false}, // 2 against 4
        {2, 1.231, 1.229, true}, {2, 1.234, 1.2351, false}, {-1, 14, 6, true}, // both round to 1 ten
        {0, NaN, NaN, false}, {0, 1e30, 1e30, false}, // beyond 64 bits
    };
    for (const auto& c : cases)
        EXPECT_EQ(SameValueAtDecimals(c.decimals, c.a, c.b), c.same)
            << c.decimals << " " << double(c.a) << " " << double(c.b);
}

TEST(Statistics, CompareModesFollowIeeeRulesForNaN)
{
    struct Case {
        TCompareMode mode;
        double value, reference;
        bool result;
    };
    const Case cases[] = {
        {cmEqual, 2, 2, true},
        {cmEqual, 2, 3, false},
        {cmNotEqual, 2, 3, true},
        {cmLower, 2, 3, true},
        {cmLower, 3, 2, false},
        {cmHigher, 3, 2, true},
        {cmLowerEqual, 2, 2, true},
        {cmHigherEqual, 2, 3, false},
        {cmHigherEqual, 3, 3, true},
        {cmEqual, NaN, NaN, false},
        {cmNotEqual, NaN, 1, true},
        {cmLower, NaN, 1, false},
        {cmHigherEqual, 1, NaN, false},
        {cmLowerEqual, NaN, 1, false},
    };
    for (const auto& c : cases) {
        TCompareFunc f = GetCompareFunc(c.mode);
        // Stops the test before a null pointer would be called.
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f(c.value, c.reference), c.result)
            << CompareModeToName(c.mode).toStdString() << " " << c.value << " " << c.reference;
    }
    EXPECT_EQ(GetCompareFunc(cmUndef), nullptr);

    // Counts through the enum, so it relies on consecutive values with cmUndef last; cmUndef
    // itself has a name that reads back too.
    for (int m = cmEqual; m <= cmUndef; ++m)
        EXPECT_EQ(CompareModeFromName(CompareModeToName(TCompareMode(m))), TCompareMode(m));
    EXPECT_EQ(CompareModeToName(cmHigherEqual), "cmHigherEqual");
    // Lookup ignores case, and unknown names fall back to cmUndef, for which GetCompareFunc
    // returns null.
    EXPECT_EQ(CompareModeFromName("CMLOWER"), cmLower);
    EXPECT_EQ(CompareModeFromName("cmBetween"), cmUndef);
    EXPECT_EQ(CompareModeFromName(""), cmUndef);
}
