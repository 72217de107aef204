// The spectrum chart's rules without a chart: valleys and peaks, the queries over them within the axis range, the
// lowest or highest signal in view, and the 3-D label rules.
#include "charts/SpectrumRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace kivo;

namespace {

// Valleys and Peaks hold indexes into Values, not wavelengths.
struct ExtremesCase {
    const char* Name;
    TDArray Values;
    std::vector<int32_t> Valleys;
    std::vector<int32_t> Peaks;
};

const double kGap = std::nan("");

} // namespace

TEST(SpectrumExtremes, Table)
{
    // An end of the curve is no extreme: {10, 0, 10} has a valley but no peaks. A turn counts only
    // once the signal has moved on by more than the threshold, as from 1 back to 8 in "peak then
    // valley". Gaps are passed over but still counted, so the peak between them keeps index 3.
    const std::vector<ExtremesCase> cases = {
        {"flat", {3, 3, 3, 3}, {}, {}},
        {"empty", {}, {}, {}},
        {"all NaN", {kGap, kGap}, {}, {}},
        {"one peak", {0, 5, 10, 5, 0}, {}, {2}},
        {"one valley, trailing", {10, 0, 10}, {1}, {}},
        // 9.5 lies exactly one threshold (5 % of 10) below the peak: the pair is dropped.
        {"pair closer than threshold", {0, 10, 9.5, 10}, {}, {}},
        {"peak then valley", {0, 10, 2, 1, 8}, {3}, {1}},
        {"NaN skipped", {kGap, 0, kGap, 10, kGap, 0}, {}, {3}},
        {"first maximum of a plateau", {0, 10, 10, 0}, {}, {1}},
        {"two peaks, one valley", {0, 10, 0, 10, 0}, {2}, {1, 3}},
    };
    for (const ExtremesCase& c : cases) {
        // The lists start with a stray 99 to show that the search clears them, also when it finds
        // nothing.
        std::vector<int32_t> valleys {99}, peaks {99};
        FindSpectrumExtremes(c.Values, valleys, peaks, SpectrumExtremesPercent);
        EXPECT_EQ(valleys, c.Valleys) << c.Name;
        EXPECT_EQ(peaks, c.Peaks) << c.Name;
    }
}

TEST(SpectrumExtremes, NoiseBelowThresholdIsNoExtreme)
{
    // A broad peak at 550 nm with ripples of 1 % of the range.
    TDArray values;
    // The values run from 10 at both ends to 101 in the middle, so the 5 % threshold is about 4.55
    // and a ripple of 1 stays below it.
    for (int i = 0; i <= 30; ++i)
        values.push_back(100 - std::fabs(i - 15) * 6 + ((i % 2) ? 1.0 : 0.0));
    std::vector<int32_t> valleys, peaks;
    FindSpectrumExtremes(values, valleys, peaks, SpectrumExtremesPercent);
    EXPECT_TRUE(valleys.empty());
    ASSERT_EQ(peaks.size(), 1u);
    EXPECT_NEAR(peaks[0], 15, 1);
}

TEST(SpectrumQueries, WithinAxisRangeExcludedAndFirstOnly)
{
    const TDArray wavelengths = {400, 410, 420, 430, 440, 450};
    // These indexes stand for 410, 430 and 450.
    const std::vector<int32_t> valleys = {1, 3, 5};
    struct Case {
        double Min, Max;
        TDArray Excluded;
        bool FirstOnly;
        TDArray Expected;
    };
    const std::vector<Case> cases = {
        {0, 1000, {}, false, {410, 430, 450}},
        {0, 1000, {}, true, {410}},
        {415, 1000, {}, false, {430, 450}},
        {0, 435, {}, false, {410, 430}},
        {0, 1000, {410}, true, {430}},
        {0, 1000, {410, 430, 450}, false, {}},
        {460, 1000, {}, false, {}}, // nothing at or above the minimum is in view
        {0, 300, {}, false, {}},
    };
    for (const Case& c : cases) {
        // The axis ends are turned into an index range first, and the extremes are then filtered
        // by it. Exclusion comes before the first-only choice: without 410 the first valley is
        // 430, not an empty list.
        const TIndexRange range = SpectrumVisibleRange(wavelengths, c.Min, c.Max);
        EXPECT_EQ(SpectrumExtremeWavelengths(wavelengths, valleys, range, c.Excluded, c.FirstOnly), c.Expected)
            << c.Min << ".." << c.Max;
    }
    EXPECT_TRUE(SpectrumVisibleRange({}, 0, 1000).Empty());
}

TEST(SpectrumQueries, ExtremeSignalStepsPastExcluded)
{
    const TDArray wavelengths = {400, 410, 420, 430, 440};
    // The lowest level 1 occurs at 410 and 430 with a gap between them, so the first call must
    // choose the earlier one.
    const TDArray levels = {5, 1, kGap, 1, 9};
    const TIndexRange all = SpectrumVisibleRange(wavelengths, 0, 1000);
    EXPECT_EQ(SpectrumExtremeSignalWavelength(wavelengths, levels, all, true, {}), 410);
    EXPECT_EQ(SpectrumExtremeSignalWavelength(wavelengths, levels, all, true, {410}), 430);
    // With both lowest points excluded the next level up is 5 at 400; the gap at 420 is not taken
    // for a low value.
    EXPECT_EQ(SpectrumExtremeSignalWavelength(wavelengths, levels, all, true, {410, 430}), 400);
    EXPECT_EQ(SpectrumExtremeSignalWavelength(wavelengths, levels, all, false, {440}), 400);
    EXPECT_EQ(
        SpectrumExtremeSignalWavelength(wavelengths, levels, SpectrumVisibleRange(wavelengths, 0, 405), false, {}),
        400);
    // Excluding the whole list leaves no candidate, and NaN says so, just as for empty data.
    EXPECT_TRUE(std::isnan(SpectrumExtremeSignalWavelength(wavelengths, levels, all, true, wavelengths)));
    EXPECT_TRUE(std::isnan(SpectrumExtremeSignalWavelength({}, {}, SpectrumVisibleRange({}, 0, 1), true, {})));
}

TEST(Spectrum3DRules, AxisAngleTable)
{
    struct Case {
        int Dx, Dy, Angle;
    };
    // Screen y grows downwards, so a positive dy gives an angle below the horizontal: (100, 100)
    // is 360 - 45 = 315. Without a dx the sign of dy decides, which avoids a division by zero. A
    // line to the left is level too and gives 0, not 180.
    for (const Case& c : std::vector<Case> {
             {100, 0, 0}, // level
             {100, 100, 315}, // falling to the right on screen
             {100, -100, 45},
             {0, 50, 270},
             {0, -50, 90},
             {0, 0, 90}, // length 0, dy not above 0
             {-100, 0, 0},
         })
        EXPECT_EQ(Spectrum3DAxisAngle(c.Dx, c.Dy), c.Angle) << c.Dx << "," << c.Dy;
}

TEST(Spectrum3DRules, LabelsByZoomIncrementsAndReferenceLines)
{
    EXPECT_TRUE(Spectrum3DAxisLabels(100).AutomaticSize);
    EXPECT_EQ(Spectrum3DAxisLabels(150).Separation, 10);
    // At 60 the size is fixed at 50 and the labels stand 210 apart, against 10 at a zoom of 150.
    const T3DAxisLabels small = Spectrum3DAxisLabels(60);
    EXPECT_FALSE(small.AutomaticSize);
    EXPECT_EQ(small.Separation, 210);
    EXPECT_EQ(small.Size, 50);

    EXPECT_EQ(SpectrumDepthIncrement(10), 0);
    EXPECT_EQ(SpectrumDepthIncrement(109), 15);
    EXPECT_EQ(SpectrumDepthIncrement(40), 4);

    // The reference is the value that means no change: 0 for a difference, 1 for a ratio, 100 for
    // percent. NaN stands for no reference line.
    EXPECT_EQ(SpectrumReferenceValue(vDeltaOD), 0);
    EXPECT_EQ(SpectrumReferenceValue(vRatioCalc), 1);
    EXPECT_EQ(SpectrumReferenceValue(vPercentCalc), 100);
    EXPECT_TRUE(std::isnan(SpectrumReferenceValue(vOd)));
}

TEST(SpectrumLabels, ClampedTopAndRenderedPlace)
{
    // The label keeps 15 pixels from both ends of the line: 50 + 15 = 65 and 400 - 15 = 385. For
    // the line from 50 to 60 the two bounds cross, 65 against 45, and the upper end wins.
    EXPECT_EQ(ClampWavelengthLabelTop(0, 50, 400), 65);
    EXPECT_EQ(ClampWavelengthLabelTop(500, 50, 400), 385);
    EXPECT_EQ(ClampWavelengthLabelTop(200, 50, 400), 200);
    EXPECT_EQ(ClampWavelengthLabelTop(200, 50, 60), 65); // a line too short keeps the label at its top

    // Twice the size, the left margin 50 becoming 100.
    const TRenderedLabel label = RenderedWavelengthLabel(250, 100, 850, 600, 50, 1700, 1200, 100);
    // Margins are left out of the horizontal scale: (1700 - 100) / (850 - 50) = 2, so x = 100 +
    // (250 - 50) * 2 = 500. The height scales as a whole, 100 * 1200 / 600 = 200.
    EXPECT_EQ(label.X, 500);
    EXPECT_EQ(label.Y, 200);
}
