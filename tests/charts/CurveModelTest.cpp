// The curve chart's axes, zoom, pan, labels, crosshair, comments, error bars and standards index below the widget
// line, on axes whose pixels map linearly to their values.
#include "charts/CurveRules.h"
#include "charts/SignalCurveRules.h"
#include "charts/curves/CurveAxis.h"
#include "charts/curves/CurveCrosshair.h"
#include "charts/curves/CurveRecords.h"
#include "charts/curves/CurveTexts.h"
#include "charts/curves/SignalCurves.h"
#include "charts/curves/SpectrumCurveData.h"
#include "charts/curves/StandardsCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

using namespace kivo;

namespace {

// A linear axis laid out from pixel Near (its minimum) to pixel Far (its maximum); a vertical axis has Near > Far.
class TLinearPortFake : public IAxisPort {
public:
    // The one range behind the port: the members below read and write it, so a test may set it
    // directly and see it at once through the port.
    TAxisScale ScaleValue;
    double Near = 0;
    double Far = 100;
    double Increment = 0;
    // Stays -1 until SetLabelSize is called, so a test can tell a label size left free from one
    // that was set.
    int LabelSizeSet = -1;

    TAxisScale Scale() const override { return ScaleValue; }
    void SetScale(const TAxisScale& scale) override { ScaleValue = scale; }
    void SetMinMax(double minimum, double maximum) override { ScaleValue.SetMinMax(minimum, maximum); }
    void GetRange(double& minimum, double& maximum) const override { ScaleValue.GetRange(minimum, maximum); }
    bool Logarithmic() const override { return ScaleValue.Logarithmic; }
    double LabelIncrement() const override { return Increment; }
    void SetLabelSize(int size) override { LabelSizeSet = size; }
    // Ignored, because Near and Far alone fix where this axis lies; the pixel conversions do not
    // depend on any layout call.
    void SetPositions(double, double) override { }
    // The share of the way from Near to Far is taken as the share of the range. With Near 200, Far
    // 0 and a range of 0 .. 100, pixel 150 is a quarter of the way and gives 25. The signed
    // divisor makes upward axes work; Near and Far must differ. A logarithmic scale is still
    // converted linearly.
    double PixelToValue(double pixel) const override
    {
        double minimum, maximum;
        GetRange(minimum, maximum);
        return minimum + (pixel - Near) / (Far - Near) * (maximum - minimum);
    }
    // The inverse of PixelToValue: value 25 of 0 .. 100 between 200 and 0 gives 200 - 50 = 150.
    // The range must not be empty, since its width is the divisor.
    double ValueToPixel(double value) const override
    {
        double minimum, maximum;
        GetRange(minimum, maximum);
        return Near + (value - minimum) / (maximum - minimum) * (Far - Near);
    }
    double PixelLength() const override { return std::fabs(Far - Near); }
};

// Joins the real TCurveAxis logic to the fake port, so the functions under test run unchanged
// while each pixel has a value that can be worked out by hand.
class TLinearCurveAxisFake : public TCurveAxis {
public:
    // A manual range minimum .. maximum laid out from pixel near to far, saved as the axis' scaling.
    TLinearCurveAxisFake(double minimum, double maximum, double nearPixel = 0, double farPixel = 100)
    {
        PortFake.ScaleValue.SetMinMax(minimum, maximum);
        PortFake.Near = nearPixel;
        PortFake.Far = farPixel;
        // NaN stands for no limit. Tests that need a limit set it after construction.
        LowerLimit = kNaN;
        UpperLimit = kNaN;
        // Must follow SetMinMax: the range in force here is the one ApplyScaling brings back and
        // against which ShowsLessThanSaved compares.
        StoreScaling();
    }
    // Null while WithPort is false, which plays an axis that has no chart axis to ask. The pointer
    // leads into this object and is valid only as long as it lives.
    IAxisPort* Port() const override { return WithPort ? &PortFake : nullptr; }

    // Mutable because the const Port() hands out a pointer through which the range can be changed,
    // even on a const fake.
    mutable TLinearPortFake PortFake;
    bool WithPort = true;
};

// Reads the range through the port rather than from the saved scaling, so it tells what is shown
// now.
std::pair<double, double> shownRange(const TCurveAxis& axis)
{
    double minimum, maximum;
    GetPortRange(axis.Port(), minimum, maximum);
    return {minimum, maximum};
}

TNumberFormatRec fixedDigits(int digits)
{
    TNumberFormatRec format;
    format.ValueClass = vNone;
    format.Explicit = true;
    format.Digits = digits;
    format.Format = tnFloat;
    return format;
}

// Seven pixels per character.
int sevenPerChar(const QString& text)
{
    return int(text.size()) * 7;
}

} // namespace

TEST(CurveAxisZoom, BandZoomedToTheRectangleWithinItsRange)
{
    // A vertical band of 0 .. 100 from pixel 200 (bottom) to pixel 100 (top): 1 value per pixel.
    struct Case {
        const char* name;
        double factor;
        double top;
        double bottom;
        std::optional<std::pair<double, double>> range;
        double newFactor;
    };
    // Pixels 150 and 175 stand for the values 50 and 25, a quarter of the range, so the factor
    // grows from 1 to 4. Pixel 260 lies below the band and is cut to its end at 0, which leaves 0
    // .. 50 and factor 2. Starting from 5000 the same quarter would reach 20000 and is refused;
    // from 2500 it reaches 10000 and is accepted.
    const Case cases[] = {
        {"inside", 1, 150, 175, std::pair {25.0, 50.0}, 4},
        {"runs on into the next band", 1, 150, 260, std::pair {0.0, 50.0}, 2},
        {"press above the band", 1, 90, 150, std::nullopt, 1},
        {"no height leaves the factor", 1, 150, 150, std::nullopt, 1},
        {"past the total factor", 5000, 150, 175, std::nullopt, 5000},
        {"up to the total factor", 2500, 150, 175, std::pair {25.0, 50.0}, 10000},
    };
    for (const Case& c : cases) {
        const TLinearCurveAxisFake axis(0, 100, 200, 100);
        const std::optional<TAxisZoom> zoom = ZoomBandToPixels(axis, c.factor, c.top, c.bottom);
        // Must stop the test on a mismatch: after it, a present zoom guarantees a present expected
        // range, so both can be dereferenced below.
        ASSERT_EQ(zoom.has_value(), c.range.has_value()) << c.name;
        if (!zoom)
            continue;
        EXPECT_DOUBLE_EQ(zoom->Minimum, c.range->first) << c.name;
        EXPECT_DOUBLE_EQ(zoom->Maximum, c.range->second) << c.name;
        EXPECT_DOUBLE_EQ(zoom->Factor, c.newFactor) << c.name;
    }
    TLinearCurveAxisFake noAxis(0, 100);
    noAxis.WithPort = false;
    EXPECT_FALSE(ZoomBandToPixels(noAxis, 1, 10, 20));
}

TEST(CurveAxisZoom, HorizontalZoomKeepsTheRangeForAPressOutside)
{
    const TLinearCurveAxisFake axis(0, 100);
    // Dragging from 60 back to 10 gives the ordered range 10 .. 60; half of the former width
    // doubles the factor.
    const THorizontalZoom inside = ZoomHorizontalToPixels(axis, 1, 60, 10);
    EXPECT_TRUE(inside.Changed);
    EXPECT_DOUBLE_EQ(inside.Zoom.Minimum, 10);
    EXPECT_DOUBLE_EQ(inside.Zoom.Maximum, 60);
    EXPECT_DOUBLE_EQ(inside.Zoom.Factor, 2);

    // The press at -5 lies before the axis begins at pixel 0. Unlike the band zoom, the result is
    // always a struct: Changed tells of the refusal and the factor passed in comes back.
    const THorizontalZoom outside = ZoomHorizontalToPixels(axis, 3, -5, 50);
    EXPECT_FALSE(outside.Changed);
    EXPECT_DOUBLE_EQ(outside.Zoom.Factor, 3);

    // Half the width would double a factor that is already at the maximum, so the zoom is refused
    // and the factor stays.
    const THorizontalZoom tooDeep = ZoomHorizontalToPixels(axis, MaxZoomFactor, 10, 60);
    EXPECT_FALSE(tooDeep.Changed);
    EXPECT_DOUBLE_EQ(tooDeep.Zoom.Factor, MaxZoomFactor);
}

TEST(CurveAxisZoom, ZoomAroundAPixelStaysWithinTheLimits)
{
    struct Case {
        const char* name;
        double lowerLimit;
        double percent;
        double pixel; // NaN: the middle
        double minimum;
        double maximum;
        double factor;
        bool showsLess;
    };
    // At 200 percent the width of 100 becomes 50. Around pixel 20 the value 20 keeps its place:
    // the 20 below it shrink to 10 and the 80 above it to 40, which gives 10 .. 60. At 50 percent
    // the range doubles to -50 .. 150, unless a lower limit of 0 already holds the minimum, when
    // no zooming out is left.
    const Case cases[] = {
        {"middle", kNaN, 200, kNaN, 25, 75, 2, true},
        {"around the value at the pixel", kNaN, 200, 20, 10, 60, 2, true},
        {"out past the saved range", kNaN, 50, kNaN, -50, 150, 0.5, false},
        {"out stops at the lower limit", 0, 50, kNaN, 0, 100, 1, false},
    };
    for (const Case& c : cases) {
        TLinearCurveAxisFake axis(0, 100);
        axis.LowerLimit = c.lowerLimit;
        const std::optional<TAxisZoom> zoom = ZoomAxisAround(axis, 1, c.percent, c.pixel);
        // A factor of 1 in the table marks the row where no zoom is expected at all; its other
        // expected values are not compared.
        if (c.factor == 1) {
            EXPECT_FALSE(zoom) << c.name;
            continue;
        }
        ASSERT_TRUE(zoom) << c.name;
        EXPECT_DOUBLE_EQ(zoom->Minimum, c.minimum) << c.name;
        EXPECT_DOUBLE_EQ(zoom->Maximum, c.maximum) << c.name;
        EXPECT_DOUBLE_EQ(zoom->Factor, c.factor) << c.name;
        // Compared with the saved 0 .. 100: 25 .. 75 shows less of it, -50 .. 150 does not.
        EXPECT_EQ(zoom->ShowsLess, c.showsLess) << c.name;
    }
}

TEST(CurveAxisZoom, PanStaysWithinTheLimitsAndNeedsAnAxis)
{
    struct Case {
        double pixels;
        double lower;
        double upper;
        double minimum;
        double maximum;
    };
    // One pixel is one value here. Panning by -20 against a lower limit of 0 keeps the minimum
    // there and still moves the maximum to 80, so the range gets narrower rather than being pushed
    // back to its full width. The upper limit works likewise: 130 is cut to 110.
    const Case cases[] = {
        {20, kNaN, kNaN, 20, 120},
        {-20, 0, kNaN, 0, 80},
        {30, kNaN, 110, 30, 110},
    };
    for (const Case& c : cases) {
        TLinearCurveAxisFake axis(0, 100);
        axis.LowerLimit = c.lower;
        axis.UpperLimit = c.upper;
        double minimum, maximum;
        // Stops the test when the pan is refused, so that the uninitialised minimum and maximum
        // are not compared.
        ASSERT_TRUE(PanAxisRange(axis, c.pixels, minimum, maximum)) << c.pixels;
        EXPECT_DOUBLE_EQ(minimum, c.minimum) << c.pixels;
        EXPECT_DOUBLE_EQ(maximum, c.maximum) << c.pixels;
    }
    TLinearCurveAxisFake noAxis(0, 100);
    noAxis.WithPort = false;
    double minimum = 1, maximum = 2;
    EXPECT_FALSE(PanAxisRange(noAxis, 10, minimum, maximum));
    // Without a port no pixel belongs to the axis, not even one that lies within its usual 0 ..
    // 100.
    EXPECT_FALSE(noAxis.HoldsPixel(50));
}

TEST(CurveAxisScaling, SavedScalingComesBackAndTellsWhatIsZoomed)
{
    TLinearCurveAxisFake axis(0, 100);
    // Changes only what is shown. The saved scaling stays at 0 .. 100, because StoreScaling is not
    // called again.
    axis.PortFake.SetMinMax(20, 40);
    EXPECT_TRUE(axis.ShowsLessThanSaved(20, 40));
    // A range that covers the saved one completely does not count as zoomed, even if it reaches
    // beyond it.
    EXPECT_FALSE(axis.ShowsLessThanSaved(-10, 100));
    EXPECT_TRUE(axis.HoldsPixel(50));
    EXPECT_FALSE(axis.HoldsPixel(101));
    axis.ApplyScaling();
    EXPECT_EQ(shownRange(axis), std::make_pair(0.0, 100.0));

    // Starting at zero: a manual minimum under an automatic maximum, unless the lower limit forbids zero.
    TAxisScale zeroBased;
    zeroBased.DataMinimum = 5;
    zeroBased.DataMaximum = 50;
    // Both ends are made manual first and then only the maximum is given back to the data, so the
    // order of these calls matters.
    zeroBased.SetAutomatic(false);
    zeroBased.Minimum = 0;
    zeroBased.SetAutomaticMaximum(true);
    axis.PortFake.ScaleValue = zeroBased;
    axis.Title = QStringLiteral("Signal");
    TAxisScaleState state = axis.ScaleState();
    EXPECT_TRUE(state.ZeroBased);
    EXPECT_TRUE(state.AutoScale);
    EXPECT_DOUBLE_EQ(state.Min, 0);
    // The automatic maximum comes from DataMaximum, while the manual minimum stays at 0 although
    // the data begins at 5.
    EXPECT_DOUBLE_EQ(state.Max, 50);
    EXPECT_EQ(state.Title, QStringLiteral("Signal"));
    // A lower limit of 1 rules out a start at zero, so the same scale now counts neither as zero
    // based nor as automatic.
    axis.LowerLimit = 1;
    state = axis.ScaleState();
    EXPECT_FALSE(state.ZeroBased);
    EXPECT_FALSE(state.AutoScale);
}

TEST(CurveAxisLabels, RoomFollowsTheWidestLabelOnceMeasured)
{
    TLinearCurveAxisFake axis(0, 1000);
    axis.NumberFormat = fixedDigits(0);
    // -1 means not measured yet, unlike 0, which means measured with no inner label seen so far.
    axis.MaxLabelWidth = -1;
    // Not measured: the label of the maximum ("1000") is the widest; the label size stays free.
    EXPECT_EQ(AxisLabelRoom(axis, 1, sevenPerChar), 4 * 7 + 30);
    EXPECT_EQ(axis.PortFake.LabelSizeSet, -1);

    // An inner label widens the measured width; labels at the ends do not.
    axis.MaxLabelWidth = 0;
    axis.PortFake.Increment = 100;
    // 1000 is the maximum itself and so less than one increment of 100 from the end, which leaves
    // the width alone. 500 is well inside, and its three characters widen it to 21.
    EXPECT_EQ(CurveAxisLabel(axis, 1000, sevenPerChar), QStringLiteral("1000"));
    EXPECT_EQ(axis.MaxLabelWidth, 0);
    EXPECT_EQ(CurveAxisLabel(axis, 500, sevenPerChar), QStringLiteral("500"));
    EXPECT_EQ(axis.MaxLabelWidth, 21);
    // The second argument scales both parts: the measured 21 becomes 42 and the margin of 30
    // becomes 60. Once there is a measured width, the call also sets the scaled width as the
    // port's label size.
    EXPECT_EQ(AxisLabelRoom(axis, 2, sevenPerChar), 42 + 60);
    EXPECT_EQ(axis.PortFake.LabelSizeSet, 42);

    // A rendering keeps the width and puts it back, or has it measured anew.
    axis.StoreLabelWidth();
    // Stands for a width measured while rendering, which must not remain afterwards.
    axis.MaxLabelWidth = 99;
    axis.RestoreLabelWidth(true);
    EXPECT_EQ(axis.MaxLabelWidth, 21);
    axis.RestoreLabelWidth(false);
    EXPECT_EQ(axis.MaxLabelWidth, -1);

    // The second argument counts from 0 but is shown from 1. An axis number without a name of its
    // own appears as the number.
    EXPECT_EQ(AxisDialogEntry(3, 0), QStringLiteral("Bottom Axis (1)"));
    EXPECT_EQ(AxisDialogEntry(9, 1), QStringLiteral("9 Axis (2)"));
}

TEST(CurveCrosshair, GrabsTheVerticalLineFirst)
{
    struct Case {
        double x;
        double y;
        TCrosshairGrab grab;
    };
    // The vertical line at x 50, the horizontal one at y 30.
    const Case cases[] = {
        {50, 30, TCrosshairGrab::Vertical},
        {51, 80, TCrosshairGrab::Vertical},
        {52, 31, TCrosshairGrab::Horizontal},
        {10, 29, TCrosshairGrab::Horizontal},
        {52, 32, TCrosshairGrab::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CrosshairGrabAt(c.x, c.y, 50, 30), c.grab) << c.x << " " << c.y;
}

TEST(CurveCrosshair, FollowsTheCurveOrItsNearestPoint)
{
    const double x[] = {0, 10, 20, 30};
    const double y[] = {0, 100, 50, 50};
    struct Case {
        const char* name;
        bool byX;
        double value;
        bool onCurve;
        std::optional<QPointF> at;
    };
    // On the curve, x 5 lies halfway between (0, 0) and (10, 100) and gives y 50, and a value
    // beyond the ends gives nothing. When locked, the nearest point is taken however far away it
    // is: 14 goes to 10, 99 to 30. The y value 75 is crossed twice, rising at x 7.5 and falling at
    // x 15; the earlier segment counts.
    const Case cases[] = {
        {"on the curve between points", true, 5, true, QPointF(5, 50)},
        {"off the curve's x range", true, 40, true, std::nullopt},
        {"locked to the nearest point", true, 14, false, QPointF(10, 100)},
        {"locked clamps to the last point", true, 99, false, QPointF(30, 50)},
        {"locked below the first point", true, -5, false, QPointF(0, 0)},
        {"on the curve at y: the first segment that encloses it", false, 75, true, QPointF(7.5, 75)},
        {"locked to the nearest y", false, 90, false, QPointF(10, 100)},
        {"no value", true, kNaN, false, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QPointF> at = c.byX ? CrosshairAtX(x, y, 4, c.value, c.onCurve, false)
                                                : CrosshairAtY(x, y, 4, c.value, c.onCurve, false);
        ASSERT_EQ(at.has_value(), c.at.has_value()) << c.name;
        if (at) {
            EXPECT_DOUBLE_EQ(at->x(), c.at->x()) << c.name;
            EXPECT_DOUBLE_EQ(at->y(), c.at->y()) << c.name;
        }
    }
    // The result is the index of a point, not its x value: 1 is the point at x 10. A curve without
    // points gives -1.
    EXPECT_EQ(CrosshairStartPoint(x, 4, 0, 30), 1);
    EXPECT_EQ(CrosshairStartPoint(x, 0, 0, 30), -1);

    const double gaps[] = {kNaN, 7, 3, kNaN, 5};
    // 3 and 5 are equally far from 4, and the earlier index wins; so does 7 over 5 for the value
    // 6. NaN entries are passed over but keep their index, and -1 means that no finite value was
    // found.
    EXPECT_EQ(NearestFiniteValue(gaps, 5, 4), 2);
    EXPECT_EQ(NearestFiniteValue(gaps, 5, 6), 1);
    EXPECT_EQ(NearestFiniteValue(gaps, 1, 6), -1);
}

TEST(CurveCrosshair, LineHoldsItsPointsWithNaNAsEqual)
{
    const double x[] = {1, 1};
    const double y[] = {kNaN, 5};
    // NaN never equals itself in a plain comparison, so a gap in the line has to be matched
    // specially. It still differs from 0, and a line with fewer points than asked for does not
    // match.
    EXPECT_TRUE(LineHoldsPoints(x, y, 2, 1, kNaN, 1, 5));
    EXPECT_FALSE(LineHoldsPoints(x, y, 2, 1, 0, 1, 5));
    EXPECT_FALSE(LineHoldsPoints(x, y, 1, 1, kNaN, 1, 5));
}

TEST(CurveComments, StandAtTheirAxisValues)
{
    TLinearPortFake horizontal;
    horizontal.ScaleValue.SetMinMax(0, 10);
    TLinearPortFake vertical;
    vertical.ScaleValue.SetMinMax(0, 100);
    vertical.Near = 200;
    vertical.Far = 0;
    EXPECT_EQ(CommentPixel(&horizontal, &vertical, 5, 25), QPointF(50, 150));
    // Without a vertical axis the value 25 has no pixel, so the comment stands at a fixed height
    // times the factor 2. The x pixel comes from the axis and is not multiplied.
    EXPECT_EQ(CommentPixel(&horizontal, nullptr, 5, 25, 2), QPointF(50, 2 * CommentTopWithoutAxis));
    EXPECT_EQ(CommentValues(&horizontal, &vertical, QPointF(50, 150)), QPointF(5, 25));
    // With no vertical axis to convert the height, the y value falls back to 0.
    EXPECT_EQ(CommentValues(&horizontal, nullptr, QPointF(50, 150)), QPointF(5, 0));
}

TEST(CurveErrorBars, ExtentSkipsPointsWithoutValues)
{
    TErrorBarExtent extent;
    EXPECT_TRUE(std::isnan(extent.Highest));
    // The bar around 10 reaches down to 8 even though its error is negative. The highest end comes
    // from the next bar, 20 + 1; the last two calls each lack a number and would otherwise have
    // raised it.
    extent.Add(1, 10, -2);
    extent.Add(2, 20, 1);
    extent.Add(kNaN, 100, 1);
    extent.Add(3, 50, kNaN);
    EXPECT_DOUBLE_EQ(extent.Highest, 21);
    EXPECT_DOUBLE_EQ(extent.Lowest, 8);
}

TEST(CurveRecords, StandardsIndexFindsTheGroupAndFitsFindTheirData)
{
    std::vector<TCurveRecord> curves(3);
    curves[0].Wells = {{TCell {0, 1}}, {TCell {2, 3}, TCell {4, 5}}};
    curves[1].Kind = 1;
    curves[2].Kind = 2;
    TStandardsIndex index;
    // The first two entries share the keys 7 and "1" and so end up under one node with two
    // channels; the third opens a second node.
    AddToStandardsIndex(index, 7, QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("G1"), 0, curves[0]);
    AddToStandardsIndex(index, 7, QStringLiteral("1"), QStringLiteral("B"), QStringLiteral("G1"), 2, curves[2]);
    AddToStandardsIndex(index, 8, QStringLiteral("2"), QStringLiteral("A"), QStringLiteral("G2"), 1, curves[1]);
    ASSERT_EQ(index.size(), 2U);
    EXPECT_EQ(index[0].Chromatics[0].Channels.size(), 2U);
    const TCurveRecordGroup* found
        = FindCurveRecordGroup(index, 7, QStringLiteral("1"), QStringLiteral("B"), QStringLiteral("G1"));
    ASSERT_TRUE(found);
    // This is the curve index passed to AddToStandardsIndex, not a position within the index.
    EXPECT_EQ(found->CurveIndex, 2);
    EXPECT_EQ(found->Record.Kind, 2);
    // Each key has to match: one search has the wrong second key, the other the wrong group.
    EXPECT_FALSE(FindCurveRecordGroup(index, 7, QStringLiteral("2"), QStringLiteral("B"), QStringLiteral("G1")));
    EXPECT_FALSE(FindCurveRecordGroup(index, 8, QStringLiteral("2"), QStringLiteral("A"), QStringLiteral("G1")));

    // Each pair leads from a fitted curve to its data curve. Curve 1 therefore gives 0, curve 0
    // gives itself, and curve 2, which has no pair, gives -1, as do indexes outside the list.
    const std::vector<std::pair<int32_t, int32_t>> fits {{1, 0}};
    const int32_t expected[] = {-1, 0, 0, -1, -1};
    for (int32_t i = -1; i <= 3; ++i)
        EXPECT_EQ(DataCurveOf(curves, fits, i), expected[i + 1]) << i;

    EXPECT_TRUE(curves[0].HoldsWell(TCell {4, 5}));
    EXPECT_FALSE(curves[0].HoldsWell(TCell {1, 0}));
    EXPECT_EQ(ChromaticIndexOf(QStringLiteral("3")), 2);
    EXPECT_EQ(ChromaticIndexOf(QString()), 0);
}

TEST(CurveRecords, NewStandardsAxisStartsAtZeroOnTheSideOfTheValues)
{
    struct Case {
        double minimum;
        double maximum;
        bool log;
        bool automaticMinimum;
        bool automaticMaximum;
        double manualMinimum; // checked when the minimum is manual
        double manualMaximum;
    };
    // Values on one side of zero fix that end at 0 and leave the other automatic: 2 .. 8 fixes the
    // minimum, -4 .. -1 the maximum. Values on both sides leave both ends automatic, and so does a
    // logarithmic axis, which cannot show 0. If all values are 0 there is no width to scale to,
    // and -1 .. 1 is set.
    const Case cases[] = {
        {0, 0, false, false, false, -1, 1},
        {2, 8, false, false, true, 0, 0},
        {5, 5, false, false, true, 0, 0},
        {-4, -1, false, true, false, 0, 0},
        {-5, -5, false, true, true, 0, 0},
        {-3, 6, false, true, true, 0, 0},
        {2, 8, true, true, true, 0, 0},
    };
    for (const Case& c : cases) {
        TAxisScale scale;
        scale.Logarithmic = c.log;
        ScaleNewStandardsAxis(scale, c.minimum, c.maximum);
        EXPECT_EQ(scale.MinimumIsAutomatic(), c.automaticMinimum) << c.minimum << " " << c.maximum;
        EXPECT_EQ(scale.MaximumIsAutomatic(), c.automaticMaximum) << c.minimum << " " << c.maximum;
        if (!c.automaticMinimum) {
            EXPECT_DOUBLE_EQ(scale.Minimum, c.manualMinimum) << c.minimum << " " << c.maximum;
        }
        if (!c.automaticMaximum) {
            EXPECT_DOUBLE_EQ(scale.Maximum, c.manualMaximum) << c.minimum << " " << c.maximum;
        }
    }
    TAxisScale untouched;
    untouched.SetMinMax(2, 4);
    // A NaN end leaves the scale exactly as it was, so an axis without data keeps its range.
    ScaleNewStandardsAxis(untouched, kNaN, 3);
    EXPECT_FALSE(untouched.Automatic);
    EXPECT_DOUBLE_EQ(untouched.Minimum, 2);
    EXPECT_DOUBLE_EQ(untouched.Maximum, 4);
}

TEST(CurveTexts, TipShowsTitleNothingOrPrefixedMark)
{
    TNumberFormatRec none;
    none.ValueClass = vNone;
    TNumberFormatRec signal;
    signal.ValueClass = vRawData;
    struct Case {
        bool withoutPoints;
        TNumberFormatRec format;
        QString prefix;
        QString tip;
    };
    // The first row shows that a curve without points gives its title even when the format has no
    // value class. Otherwise that class decides whether there is a tip, and a blank prefix is
    // dropped together with its line break.
    const Case cases[] = {
        {true, none, QStringLiteral("A1"), QStringLiteral("Curve")},
        {false, none, QStringLiteral("A1"), QString()},
        {false, signal, QStringLiteral("  "), QStringLiteral("X: 1; Y: 2")},
        {false, signal, QStringLiteral("A1"), QStringLiteral("A1\rX: 1; Y: 2")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            CurveTipText(c.withoutPoints, QStringLiteral("Curve"), c.format, c.prefix, QStringLiteral("X: 1; Y: 2")),
            c.tip)
            << c.prefix.toStdString();
}

TEST(SpectrumCurveData, PointsGapsAndSurfaceRows)
{
    const auto cell = [](QVariant wavelength, QVariant signal) {
        auto value = std::make_shared<TValue>();
        value->XValue = wavelength;
        value->Value = signal;
        return value;
    };
    // The rows differ in length on purpose: one has a text and a missing cell, one is empty, one
    // is complete.
    const TValueArray rows {
        {cell(400, 0.5), cell(410, QStringLiteral("n/a")), nullptr},
        {},
        {cell(400, 0.7), cell(410, 0.9), cell(420, 1.1)},
    };
    const TSpectrumCurvePoints plain = SpectrumCurvePoints(rows, 0, false);
    ASSERT_EQ(plain.X.size(), 3U);
    EXPECT_DOUBLE_EQ(plain.X[1], 410);
    // A missing cell still takes its place, as NaN, so that later points keep their column. The
    // text cell keeps its wavelength of 410 and loses only its signal.
    EXPECT_TRUE(std::isnan(plain.X[2]));
    EXPECT_DOUBLE_EQ(plain.Y[0], 0.5);
    EXPECT_TRUE(std::isnan(plain.Y[1]));
    EXPECT_TRUE(plain.Z.empty());
    EXPECT_TRUE(SpectrumCurvePoints(rows, 3, false).X.empty());

    const TSpectrumCurvePoints surface = SpectrumCurvePoints(rows, 2, true);
    EXPECT_EQ(surface.Z, (TDArray {0, 0, 2}));
    ASSERT_EQ(surface.Matrix.size(), 3U);
    // An empty row stays in the matrix, so that row numbers still match the input.
    EXPECT_TRUE(surface.Matrix[1].empty());
    double minimum, maximum;
    FiniteMatrixRange(surface.Matrix, minimum, maximum);
    EXPECT_DOUBLE_EQ(minimum, 0.5);
    EXPECT_DOUBLE_EQ(maximum, 1.1);
    // Infinity counts as no value, just like NaN; with nothing finite left, both ends become NaN.
    FiniteRange({kNaN, std::numeric_limits<double>::infinity()}, minimum, maximum);
    EXPECT_TRUE(std::isnan(minimum) && std::isnan(maximum));
    EXPECT_EQ(SpectrumCurveTitle(QStringLiteral("A1"), false), QStringLiteral(" A1 "));
    EXPECT_TRUE(WavelengthLineTitle(450).endsWith(QStringLiteral(" nm")));
    EXPECT_TRUE(WavelengthLineTitle(450).startsWith(QStringLiteral("450")));
}

TEST(StandardsCurves, FittedCurvesKeepTheAxesAndLabelTheirMarkers)
{
    struct TitleCase {
        QString title;
        QString unit;
        QString expected;
    };
    // A unit already in the title is replaced rather than added to, and a blank unit removes it.
    const TitleCase titles[] = {
        {QStringLiteral("Concentrations"), QStringLiteral("mg/l"), QStringLiteral("Concentrations in mg/l")},
        {QStringLiteral("Time in s"), QStringLiteral("min"), QStringLiteral("Time in min")},
        {QStringLiteral("Time in s"), QStringLiteral("  "), QStringLiteral("Time")},
    };
    for (const TitleCase& c : titles)
        EXPECT_EQ(AxisTitleWithUnit(c.title, c.unit), c.expected) << c.title.toStdString();

    TAxisScale zeroBased;
    zeroBased.SetAutomatic(false);
    zeroBased.SetAutomaticMaximum(true);
    // A minimum fixed at zero would cut off the value -1, so the axis has to become automatic;
    // values from 0 upwards fit and leave it alone.
    EXPECT_TRUE(StandardsTurnAxisAutomatic(zeroBased, -1, 5));
    EXPECT_FALSE(StandardsTurnAxisAutomatic(zeroBased, 0, 5));
    TAxisScale kept;
    kept.SetMinMax(1, 2);
    // Takes over only the automatic switches. The maximum of 2 stays stored although it is now
    // automatic.
    KeepAutomaticSwitches(kept, zeroBased);
    EXPECT_FALSE(kept.Automatic);
    EXPECT_FALSE(kept.AutomaticMinimum);
    EXPECT_TRUE(kept.AutomaticMaximum);
    EXPECT_DOUBLE_EQ(kept.Maximum, 2);

    TDArray x {3}, y {7};
    // The x value is multiplied by 60, giving 180, and a single point comes back as two, the
    // second at zero.
    GroupCurvePoints(x, y, 60);
    EXPECT_EQ(x, (TDArray {180, 0}));
    EXPECT_EQ(y, (TDArray {7, 0}));
    // Only the middle one of the three marker points carries the text, so it appears once.
    EXPECT_EQ(
        MarkerPointLabels(3, QStringLiteral("EC50")), (QStringList {QString(), QStringLiteral("EC50"), QString()}));

    // Without a ready chain every standard counts.
    TCurveRecord record;
    EXPECT_TRUE(IsStandardPointActive(record, 0));
}

TEST(CurveAxisScaling, NewValueAxisStartsUnmeasuredWithoutLimits)
{
    TLinearCurveAxisFake axis(0, 1);
    // The limit and the width are set to other values first, so that the checks below prove
    // InitValueAxis resets them.
    axis.LowerLimit = 0;
    axis.MaxLabelWidth = 40;
    axis.InitValueAxis(3, NamedValueKind, fixedDigits(2), QStringLiteral("RFU"), QStringLiteral("RFU"), 4);
    EXPECT_EQ(axis.ID, 3);
    EXPECT_TRUE(std::isnan(axis.LowerLimit) && std::isnan(axis.UpperLimit));
    EXPECT_EQ(axis.MaxLabelWidth, -1);
    EXPECT_EQ(axis.PointStyle, 4);
    EXPECT_EQ(
        ValueAxisTitle(NamedValueKind, QStringLiteral("RFU"), fixedDigits(2), MESSID_UNDEF), QStringLiteral("RFU"));
}

TEST(SignalCurves, SpanWellsChangedAxesAndMarkerHits)
{
    // Time and value are judged separately: the point with a NaN time adds nothing to the longest
    // time, yet its 9 is still the largest value.
    const TSignalCurveSpan span = SignalCurveSpan({{0, 3}, {30, -2}, {kNaN, 9}, {60, 4}});
    EXPECT_DOUBLE_EQ(span.LongestTime, 60);
    EXPECT_DOUBLE_EQ(span.Smallest, -2);
    EXPECT_DOUBLE_EQ(span.Largest, 9);
    EXPECT_DOUBLE_EQ(SignalCurveSpan({}).LongestTime, 0);
    EXPECT_TRUE(SignalCurveWells(nullptr, 0).empty());

    std::vector<int32_t> changed;
    for (int32_t id : {2, 1, 2, 3, 1})
        NoteChangedAxis(changed, id);
    // Each axis is noted once, in the order in which it was first seen, not sorted.
    EXPECT_EQ(changed, (std::vector<int32_t> {2, 1, 3}));

    struct Case {
        double x;
        double y;
        bool hit;
    };
    // A marker of size 3 at (100, 50): reached within 4 pixels either way.
    const Case cases[] = {{100, 50, true}, {104, 46, true}, {104.5, 50, false}, {100, 55, false}};
    for (const Case& c : cases)
        EXPECT_EQ(PointMarkerHit(100, 50, c.x, c.y, 3), c.hit) << c.x << " " << c.y;
}
