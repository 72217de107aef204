/*
 * Checks how the signal page turns wells and nodes into curves, derived lines, markers and range
 * ribbons, and when it may leave the chart as it is. A fixture joins a scripted source, a
 * recording chart and the real composer: a test fills the source, calls ShowSignalCurves and reads
 * the result, the chart's curves and its call list. Calls on one fixture build on each other,
 * because the composer compares a refill with what it drew before. The tests on keeping curves
 * therefore fill once, clear the records, change one thing and fill again. A few free functions
 * for slopes, injection times, range commands and curve values are tested directly.
 */
#include "charts/pages/SignalCurveComposer.h"
#include "core/formats/NumberFormats.h"
#include "tests/charts/pages/ChartComposerFakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace kivo::test {
namespace {

// Members are built in the order of declaration, so source and chart exist before the composer
// that uses them and outlive it on destruction.
struct SignalFixture {
    SignalFixture()
    {
        // The page counts as active from the start, so unforced refills run unless a test replaces
        // this function.
        composer.PageActive = [] { return true; };
    }
    // A node per entry, wells A01, A02, ...
    void Setup(int nodes, int wells)
    {
        // The nodes are null pointers: the scripted curves are found by their position in the
        // list, not by a node object. The wells are appended, so a second call would add to them.
        source.Nodes.assign(size_t(nodes), nullptr);
        for (int w = 0; w < wells; ++w)
            source.Wells.push_back({0, w});
    }
    // Rows and group go under the same key of well and node. A pair without an entry has no curve,
    // which is how tests leave a well empty.
    void Curve(int well, int node, const TValueArray& rows, TCurveGroupInfo group)
    {
        source.Rows[{well, node}] = rows;
        source.Groups[{well, node}] = group;
    }
    ScriptedSignalSource source;
    RecordingSignalController chart;
    // The function holds this, so a fixture has to stay where it was made: a copy would still draw
    // into the first one's chart.
    TSignalCurveComposer composer {source, [this] { return &chart; }};
};

// Times 0, 10 and 20 with values 1, 2 and 3, enough rows for a curve to be drawn.
const std::vector<std::pair<double, double>> ThreePoints {{0, 1}, {10, 2}, {20, 3}};

TEST(SignalCurveComposer, CandidatesAreDroppedByTheirRowsAndGroups)
{
    SignalFixture f;
    f.Setup(3, 3);
    // Node 0: a one-cycle node never draws.
    for (int w = 0; w < 3; ++w)
        f.Curve(w, 0, CurveRows("single", {{0, 5}}), {FakeGroup(w)});
    // Node 1: temperature in every well: one curve only.
    for (int w = 0; w < 3; ++w)
        f.Curve(w, 1, CurveRows("Temperature", ThreePoints, TemperatureUnitId), {FakeGroup(10 + w), true});
    // Node 2: wells 0 and 1 reach the same replicate group; well 2's group is not drawable.
    f.Curve(0, 2, CurveRows("replicates", ThreePoints), {FakeGroup(20)});
    f.Curve(1, 2, CurveRows("replicates", ThreePoints), {FakeGroup(20)});
    f.Curve(2, 2, CurveRows("unused", ThreePoints), {FakeGroup(21), false, false});
    f.source.RangeList = FakeRanges();

    const TSignalFillResult result = f.composer.ShowSignalCurves(false);
    EXPECT_TRUE(result.Ran && result.HasSeries);
    // Nine candidates leave two curves: three one-cycle curves, two repeated temperatures, one
    // replicate of a group already drawn and one group that is not drawable fall away.
    EXPECT_EQ(f.chart.Titles(), QStringList({"Temperature", "replicates"}));
    EXPECT_EQ(f.chart.Curves[1].Values.Points.size(), 3u);
    // The count is back at 0, so every start of an update was matched by its end; otherwise the
    // chart would stay frozen.
    EXPECT_EQ(f.chart.Updating, 0);
    // The drawn groups keep the colour the chart gave.
    ASSERT_EQ(f.source.LastDrawn.at(2).size(), 1u);
    EXPECT_EQ(f.source.LastDrawn[2][0].Color, f.chart.Curves[1].Color);
}

TEST(SignalCurveComposer, UnforcedRefillRunsOnlyOnTheActivePageAndNotWhileLocked)
{
    SignalFixture f;
    f.Setup(1, 1);
    f.Curve(0, 0, CurveRows("c", ThreePoints), {FakeGroup(1)});
    bool active = false;
    bool locked = false;
    int syncs = 0;
    f.composer.PageActive = [&] { return active; };
    // The composer gets the address of the flag, so it both obeys a lock set elsewhere and sets
    // its own during a refill.
    f.composer.TreeEventsLocked = &locked;
    f.composer.SyncTreeMode = [&] { ++syncs; };
    // On an inactive page the tree mode is still brought in line, but nothing is drawn. Forcing
    // gets past the inactive page.
    EXPECT_FALSE(f.composer.ShowSignalCurves(false).Ran);
    EXPECT_EQ(syncs, 1);
    EXPECT_TRUE(f.composer.ShowSignalCurves(true).Ran);
    EXPECT_FALSE(locked);
    locked = true;
    // A lock that is already set stops even a forced refill. It must still be set afterwards,
    // because whoever set it has to release it.
    EXPECT_FALSE(f.composer.ShowSignalCurves(true).Ran);
    EXPECT_TRUE(locked);
}

TEST(SignalCurveComposer, ThePageHearsWhetherThereAreCurvesBeforeTheChartIsShown)
{
    // The page sets its empty text aside before the chart shows, so that the chart is laid out and drawn once.
    for (const bool withCurve : {true, false}) {
        SignalFixture f;
        f.Setup(1, 1);
        if (withCurve)
            f.Curve(0, 0, CurveRows("c", ThreePoints), {FakeGroup(1)});
        f.composer.PageActive = [] { return true; };
        QStringList heard;
        f.composer.SeriesKnown = [&](bool hasSeries) {
            heard << (hasSeries ? "series" : "none");
            // The mark goes into the chart's own call list, so its place among the chart's calls
            // can be compared.
            f.chart.Calls << "known";
        };
        f.composer.Filled = [&](const TSignalFillResult&) { f.chart.Calls << "filled"; };
        EXPECT_EQ(f.composer.ShowSignalCurves(false).HasSeries, withCurve);
        EXPECT_EQ(heard, QStringList {withCurve ? "series" : "none"});
        const QStringList& calls = f.chart.Calls;
        // indexOf gives -1 for a missing entry, which would pass as the smaller side; the check of
        // heard above has already shown that "known" is there.
        EXPECT_LT(calls.indexOf("known"), calls.indexOf("filled"));
        if (withCurve) {
            // The last "show" counts, as the chart may have been shown earlier in the same refill.
            EXPECT_LT(calls.indexOf("known"), calls.lastIndexOf("show"));
        }
    }
}

TEST(SignalCurveComposer, DerivedLinesNeedATimeGridAndStayInsideTheDrawnRange)
{
    // A level line at 2.5 and a slope line y = 0.1 x + 1. Both get their x values from the drawn
    // curves, so they depend on what else is in the chart.
    TKineticLine threshold;
    threshold.Threshold = true;
    threshold.Level = 2.5;
    threshold.Caption = "Threshold (K1)";
    TKineticLine slope;
    slope.Slope = 0.1;
    slope.Intercept = 1;
    slope.Caption = "Max Slope Line (K2)";
    slope.Color = 0x00FF00;
    TRangeList* ranges = FakeRanges();

    {
        SignalFixture f;
        f.Setup(1, 1);
        // Only a curve in seconds: no time grid, so no line at all.
        f.Curve(0, 0, CurveRows("times", ThreePoints, SecondsUnitId), {FakeGroup(1)});
        f.source.Lines = {threshold, slope};
        f.source.RangeList = ranges;
        f.composer.ShowSignalCurves(true);
        EXPECT_EQ(f.chart.Titles(), QStringList({"times"}));
    }
    SignalFixture f;
    f.Setup(1, 1);
    // A signal curve supplies the time grid 0, 10, 20, 30, and with its values the range 1 to 4.
    f.Curve(0, 0, CurveRows("signal", {{0, 1}, {10, 2}, {20, 3}, {30, 4}}), {FakeGroup(1)});
    f.source.Lines = {threshold, slope};
    f.source.RangeList = ranges;
    const TSignalFillResult result = f.composer.ShowSignalCurves(true);
    EXPECT_EQ(result.Lines, 2);
    ASSERT_EQ(f.chart.Curves.size(), 3u);
    for (const auto& [x, y] : f.chart.Curves[1].Values.Points)
        EXPECT_DOUBLE_EQ(y, 2.5) << x;
    // y = 0.1 x + 1 over the grid 0..30 against the drawn range 1..4 (open): 1 and 4 fall out.
    const TDPairArray& points = f.chart.Curves[2].Values.Points;
    // Points outside the range stay in the list as NaN, so the line keeps the grid's four points
    // and shows a gap at both ends.
    ASSERT_EQ(points.size(), 4u);
    EXPECT_TRUE(std::isnan(points[0].second));
    EXPECT_DOUBLE_EQ(points[1].second, 2);
    EXPECT_DOUBLE_EQ(points[2].second, 3);
    EXPECT_TRUE(std::isnan(points[3].second));
    EXPECT_EQ(f.chart.Curves[2].Color, 0x00FF00u);
    // The ribbons come last, after the curves and derived lines are in the chart.
    EXPECT_EQ(f.chart.Calls.back(), "ranges");
}

// Shown again, the page keeps the chart's curves only while a refill would draw exactly the same: every change of
// what is drawn (a value, a title, the wells, the nodes, the groups, the derived lines, the markers, the time
// options), a forced refill and a chart cleared elsewhere draw anew; other ranges make only the ribbons again. The
// chart holds what the source gives.
TEST(SignalCurveComposer, AnUnforcedRefillKeepsTheCurvesOnlyWhileNothingDrawnChanged)
{
    TKineticLine threshold;
    threshold.Threshold = true;
    threshold.Level = 1.5;
    threshold.Caption = "Threshold (K1)";
    TWellInjectionMarker marker;
    marker.Time = 10;
    struct Case {
        const char* change;
        std::function<void(SignalFixture&)> apply;
        // The defaults describe the usual case, an unforced refill that draws anew; the cases that
        // differ name their flags.
        bool force = false;
        bool drawnAnew = true;
        bool ribbonsAnew = false; // the ranges' ribbons made again beside kept curves
    };
    // Static, so that the lambdas without a capture can take its address and it outlives each
    // fixture.
    static TRangeList otherRanges;
    const Case cases[] = {
        {"nothing", [](SignalFixture&) {}, false, false},
        {"a value",
            [](SignalFixture& f) {
                // The value is changed in place behind the same pointer, so comparing pointers
                // would miss it: the composer has to compare contents.
                f.source.Rows[{1, 0}][2][0]->Value = 7.0;
            }},
        {"a title",
            [](SignalFixture& f) {
                f.source.Rows[{0, 0}][0][0]->Caption = "renamed";
            }},
        {"a well less", [](SignalFixture& f) { f.source.Wells.pop_back(); }},
        {"a node more",
            [](SignalFixture& f) {
                f.source.Nodes.push_back(nullptr);
                f.Curve(0, 1, CurveRows("second node", ThreePoints), {FakeGroup(5)});
            }},
        {"another group",
            [](SignalFixture& f) {
                f.source.Groups[{1, 0}].Group = FakeGroup(9);
            }},
        {"a derived line", [threshold](SignalFixture& f) { f.source.Lines = {threshold}; }},
        {"a marker", [marker](SignalFixture& f) { f.source.Injections = {marker}; }},
        {"the time unit option",
            [](SignalFixture&) {
                TNumberFormatOptions options = GetNumberFormatOptions();
                // Switches between 1 and 0 whatever the setting was, so the case is a change on
                // any starting value.
                options.KinTimesAllwaysInSec = options.KinTimesAllwaysInSec == 1 ? 0 : 1;
                SetNumberFormatOptions(options);
            }},
        {"another range list", [](SignalFixture& f) { f.source.RangeList = &otherRanges; }, false, false, true},
        {"the chart cleared elsewhere", [](SignalFixture& f) { f.chart.ClearSeries(true); }},
        {"forced", [](SignalFixture&) {}, true, true},
    };
    // The number format options are global, so they are kept here and put back after each refill;
    // otherwise one case would alter the next.
    const TNumberFormatOptions kept = GetNumberFormatOptions();
    // Both kinds of source must give the same outcome: stamps may save reading, but they must not
    // change what is drawn.
    for (const bool stamped : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(stamped ? "stamped source" : "source without stamps");
            SignalFixture f;
            f.source.Stamped = stamped;
            f.Setup(1, 2);
            f.Curve(0, 0, CurveRows("a", ThreePoints), {FakeGroup(1)});
            f.Curve(1, 0, CurveRows("b", ThreePoints), {FakeGroup(2)});
            f.source.RangeList = FakeRanges();
            ASSERT_EQ(f.composer.ShowSignalCurves(false).Curves, 2);
            // Drops the calls of the first fill, so that "clear" and "ranges" below can only come
            // from the second.
            f.chart.Calls.clear();

            c.apply(f);
            const TSignalFillResult result = f.composer.ShowSignalCurves(c.force);
            SetNumberFormatOptions(kept);
            EXPECT_EQ(f.chart.Calls.contains("clear"), c.drawnAnew) << c.change;
            // Drawing anew includes the ribbons, while another range list makes the ribbons again
            // beside kept curves.
            EXPECT_EQ(f.chart.Calls.contains("ranges"), c.drawnAnew || c.ribbonsAnew) << c.change;
            // Kept or drawn anew, the chart shows the source's curves as they are now.
            QStringList titles;
            std::vector<TDPairArray> points;
            // The expected curves are read from the changed source, well by well and within a well
            // node by node, which is also the order in which the composer must draw them.
            for (size_t well = 0; well < f.source.Wells.size(); ++well)
                for (size_t node = 0; node < f.source.Nodes.size(); ++node)
                    if (auto rows = f.source.Rows.find({int(well), int(node)}); rows != f.source.Rows.end()) {
                        titles << rows->second[0][0]->Caption;
                        points.push_back(BuildCurveValues(nullptr, rows->second, nullptr).Points);
                    }
            QStringList drawn = titles;
            // Derived lines follow the curves; the threshold is the only one used in these cases.
            if (!f.source.Lines.empty())
                drawn << threshold.Caption;
            EXPECT_EQ(f.chart.Titles(), drawn) << c.change;
            EXPECT_EQ(result.Curves, int(titles.size())) << c.change;
            EXPECT_EQ(result.Lines, int(f.source.Lines.size())) << c.change;
            EXPECT_EQ(f.chart.Markers.size(), f.source.Injections.size()) << c.change;
            // Both sizes limit the loop, so a wrong number of curves is reported by the checks
            // above and does not lead to an access outside the list.
            for (size_t i = 0; i < points.size() && i < f.chart.Curves.size(); ++i)
                EXPECT_EQ(f.chart.Curves[i].Values.Points, points[i]) << c.change << " " << i;
        }
}

// A source that stamps its curves lets a return decide on the heads and stamps alone: the points are read again
// only when a stamp or a head changed, or when a curve has no stamp; read again, the same points keep the chart.
TEST(SignalCurveComposer, AReturnToAStampedChartReadsNoPointsWhileTheStampsHold)
{
    struct Case {
        const char* change;
        std::function<void(SignalFixture&)> apply;
        bool pointsRead;
        bool drawnAnew;
    };
    const Case cases[] = {
        {"nothing", [](SignalFixture&) {}, false, false},
        {"the change count of one curve's values",
            [](SignalFixture& f) {
                // The count moves but the values do not: the points must be read to find that out,
                // and then the chart is kept.
                ++f.source.Changes[{1, 0}];
            },
            true, false},
        {"a value",
            [](SignalFixture& f) {
                f.source.Rows[{1, 0}][2][0]->Value = 7.0;
            },
            true, true},
        {"a caption",
            [](SignalFixture& f) {
                // The caption belongs to the head of a curve, so this change shows without a look
                // at the points, yet it leads to reading and drawing again.
                f.source.Rows[{0, 0}][0][0]->Caption = "renamed";
            },
            true, true},
        {"a point less",
            [](SignalFixture& f) {
                f.source.Rows[{1, 0}].pop_back();
            },
            true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        SignalFixture f;
        f.source.Stamped = true;
        f.Setup(1, 2);
        f.Curve(0, 0, CurveRows("a", ThreePoints), {FakeGroup(1)});
        f.Curve(1, 0, CurveRows("b", ThreePoints), {FakeGroup(2)});
        ASSERT_EQ(f.composer.ShowSignalCurves(false).Curves, 2);
        // The first fill has nothing to compare with and reads each of the two curves once.
        EXPECT_EQ(f.source.PointReads, 2);
        // The change is made in round 0 only. Rounds 1 and 2 show that the state after it became
        // the new reference: no points are read and nothing is cleared.
        for (int round = 0; round < 3; ++round) {
            f.chart.Calls.clear();
            f.source.PointReads = 0;
            if (round == 0)
                c.apply(f);
            EXPECT_EQ(f.composer.ShowSignalCurves(false).Curves, 2);
            EXPECT_EQ(f.chart.Calls.contains("clear"), round == 0 && c.drawnAnew) << round;
            // A change in one curve makes both be read again, hence 2 and not 1.
            EXPECT_EQ(f.source.PointReads, round == 0 && c.pointsRead ? 2 : 0) << round;
        }
    }
    // A curve without a stamp: every return reads the points, and keeps the chart while they are the same.
    SignalFixture f;
    f.source.Stamped = false;
    f.Setup(1, 1);
    f.Curve(0, 0, CurveRows("a", ThreePoints), {FakeGroup(1)});
    f.composer.ShowSignalCurves(false);
    f.chart.Calls.clear();
    f.source.PointReads = 0;
    f.composer.ShowSignalCurves(false);
    // Without a stamp the equal points can only be found by reading them, so the saving is in the
    // drawing alone.
    EXPECT_EQ(f.source.PointReads, 1);
    EXPECT_FALSE(f.chart.Calls.contains("clear"));
}

TEST(SignalCurveComposer, MaxSlopeAndInjectionRules)
{
    // Without a time for the slope there is no intercept. Otherwise it is value minus slope times
    // time: 3 - 0.5 * 10 = -2.
    EXPECT_FALSE(MaxSlopeIntercept(0.5, kNaN, 3).has_value());
    EXPECT_DOUBLE_EQ(*MaxSlopeIntercept(0.5, 10, 3), -2);

    struct Case {
        int32_t startCycle;
        double volume;
        double cycleTime;
        bool plateMode;
        double startTime;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {3, 20, 40, false, 5, 40}, // well mode: the cycle time only
        {3, 20, 40, true, 5, 45}, // plate mode adds the start time
        {0, 20, 40, true, 5, std::nullopt}, // start cycle 0
        {3, 0, 40, true, 5, std::nullopt}, // volume 0
        {3, kNaN, 40, true, 5, std::nullopt}, // no volume
        {1, 10, kNaN, false, 0, 0}, // the cycle is missing
    };
    // An exact comparison is fine here: the sums are small whole numbers, such as 40 + 5 = 45, and
    // an empty optional equals only another empty one.
    for (const Case& c : cases)
        EXPECT_EQ(InjectionMarkerTime(c.startCycle, c.volume, c.cycleTime, c.plateMode, c.startTime), c.expected)
            << c.startCycle << " " << c.volume << " " << c.plateMode;
}

TEST(SignalCurveComposer, MarkersGoWithTheCurvesOnly)
{
    SignalFixture f;
    f.Setup(1, 1);
    TWellInjectionMarker marker;
    marker.Time = 45;
    f.source.Injections = {marker};
    // There is a well and a node but no rows for them, so the chart stays empty and the marker is
    // held back.
    f.composer.ShowSignalCurves(true);
    EXPECT_TRUE(f.chart.Markers.empty()); // empty chart: no markers

    f.Curve(0, 0, CurveRows("c", ThreePoints), {FakeGroup(1)});
    const TSignalFillResult result = f.composer.ShowSignalCurves(true);
    EXPECT_EQ(result.Markers, 1);
    ASSERT_EQ(f.chart.Markers.size(), 1u);
    // The marker at 45 lies beyond the curve, which ends at 20, and is still drawn at its own
    // time.
    EXPECT_DOUBLE_EQ(f.chart.Markers[0].Time, 45);
}

TEST(SignalCurveComposer, RangeCommandsOfASignedRunStayOff)
{
    for (const bool zoom : {false, true})
        for (const bool ribbon : {false, true})
            for (const bool threeD : {false, true}) {
                const TRangeCommandStates states = RangeCommandStates(zoom, true, ribbon, threeD);
                EXPECT_FALSE(states.AddRange || states.ChangeRange || states.DeleteRange);
                // Zooming to a range changes no data, so a signed run still allows it. It needs a
                // ribbon and a chart that is not zoomed yet, in 2-D and 3-D alike.
                EXPECT_EQ(states.ZoomRange, ribbon && !zoom);
            }
    // An unsigned run with a ribbon has all four commands; zoomed in, the same run has none.
    EXPECT_EQ(RangeCommandStates(false, false, true, false), (TRangeCommandStates {true, true, true, true}));
    EXPECT_EQ(RangeCommandStates(true, false, true, false), TRangeCommandStates {});
    EXPECT_FALSE(RangeCommandStates(false, false, false, true).AddRange); // 3-D
}

TEST(SignalCurveComposer, BuildCurveValuesTakesTheFirstValueAndAFittedCurve)
{
    TValueArray rows = CurveRows("c", ThreePoints, 6);
    // Only the first value gets the row and the unit text, so finding them in the result shows
    // where the curve's own data comes from.
    rows[0][0]->Row = 7;
    rows[0][0]->UnitText = "u";
    TCurveValues values = BuildCurveValues(nullptr, rows, nullptr);
    EXPECT_EQ(values.ValueKind, 6);
    EXPECT_EQ(values.KindName, "u");
    EXPECT_EQ(values.GroupIndex, 7);
    EXPECT_FALSE(values.IsFit);
    EXPECT_EQ(values.Points, (TDPairArray {{0, 1}, {10, 2}, {20, 3}}));
    // No rows give an empty curve; there is no first value to read then.
    EXPECT_TRUE(BuildCurveValues(nullptr, {}, nullptr).Points.empty());

    // Returning true makes the fitted points replace the measured ones. There are two of them
    // against three rows, so the count tells which were used.
    const TFittedCurveGetter fitted = [](TEvaluationProcess*, const TDataGroup*, TDPairArray& points) {
        points = {{0, 0}, {1, 1}};
        return true;
    };
    values = BuildCurveValues(nullptr, rows, FakeGroup(1), fitted);
    EXPECT_TRUE(values.IsFit);
    EXPECT_EQ(values.Points.size(), 2u);
    // Without a group the rows stand.
    EXPECT_FALSE(BuildCurveValues(nullptr, rows, nullptr, fitted).IsFit);
}

} // namespace
} // namespace kivo::test
