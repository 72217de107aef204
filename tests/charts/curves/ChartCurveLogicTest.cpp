// The curve logic of every chart controller driven through a chart without widgets: adding, selecting and
// clearing curves, point states, the legend dragged and docked, panning, the zoom reset, axis labels and margins,
// the axis extremes and the axis settings applied.
#include "charts/curves/ChartCurveLogic.h"
#include "core/GlobalGui.h"
#include "core/GlobalPaths.h"
#include "tests/charts/FakeChartPort.h"
#include "tests/charts/RecordingChartDialogs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace kivo;
using kivo::test::TFakeAxis;
using kivo::test::TFakeChartPort;
using kivo::test::TFakeChartState;
using kivo::test::TFakeSeries;

namespace {

// Every second point is unused; scrolling is recorded.
class TLogicUnderTest final : public TChartCurveLogic {
public:
    explicit TLogicUnderTest(std::unique_ptr<TFakeChartPort> port)
        : TChartCurveLogic(std::move(port))
    { }

    // The parity of the index alone decides, whatever the curve: points 0 and 2 count as active, 1
    // and 3 as unused. The point state test takes its expected colours from this rule.
    bool IsPointActive(const TCurveRecord&, int32_t index) override { return index % 2 == 0; }
    // Amounts are summed rather than replaced, so the tests compare the total scroll of a whole
    // drag, however many moves it took.
    void ScrollX(int32_t pixels) override { ScrolledX += pixels; }
    void ScrollY(int32_t pixels) override { ScrolledY += pixels; }
    // The one reference that can be found is Vertical, and the caller gets its address. A lookup
    // after a rebuild therefore yields the same object, which the axis settings test compares by
    // pointer.
    TAxisReference* FindAxisByID(int32_t id) override { return id == Vertical.ID ? &Vertical : nullptr; }
    TAxisReference* GetXAxisReference() override { return &Horizontal; }
    TAxisReference* GetDepthAxisReference() override { return nullptr; }
    void SaveChartImage(const QString&, const QString&, const QString&, bool, bool) override { }

    int ScrolledX = 0;
    int ScrolledY = 0;
    TAxisReference Vertical {this};
    TAxisReference Horizontal {this};
};

struct TLogicFixture {
    // Declared before Logic so that it is destroyed after it: the port owned by the logic is built
    // on this state, and members go in reverse order.
    TFakeChartState State;
    // Does not own the port. Logic does, so this pointer is valid just as long as Logic lives.
    TFakeChartPort* Port = nullptr;
    std::unique_ptr<TLogicUnderTest> Logic;

    TLogicFixture()
    {
        auto port = std::make_unique<TFakeChartPort>(State);
        // Has to be taken before the move below, which leaves the local pointer null.
        Port = port.get();
        Logic = std::make_unique<TLogicUnderTest>(std::move(port));
        Logic->Vertical.Axis = Port->LeftAxis();
        // FindAxisByID compares with this id, so it must be set before a test lets the logic look
        // the axis up again.
        Logic->Vertical.ID = 7;
        Logic->Vertical.Position = 0;
        Logic->Horizontal.Axis = Port->BottomAxis();
        Logic->Horizontal.Position = 3;
        // Tests build on these ranges: 100 is the maximum the axis rebuild reports, and 1000 on
        // the bottom axis gives the four-character label behind the right margin.
        Port->Left.ScaleValue.SetMinMax(0, 100);
        Port->Bottom.ScaleValue.SetMinMax(0, 1000);
    }
    // Counts in the order the series were made on the port. Removed series stay in that list, so
    // after two curves are cleared the next one added is number 2, although it is curve 0 of the
    // logic.
    TFakeSeries& Series(size_t index) const { return *Port->All[index]; }
    // Spaces the points 10 apart in x from 0, so {5, 1, 9} becomes (0, 5), (10, 1), (20, 9). The
    // title is written straight to the fake series, because AddLineSeries is given nothing but the
    // two arrays.
    int32_t AddCurve(const QString& title, std::vector<double> y)
    {
        std::vector<double> x(y.size());
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = double(i) * 10;
        const int32_t index = Logic->AddLineSeries(x, y);
        // A refused curve returns -1, which as size_t would index far beyond Curves.
        if (index >= 0)
            Port->Of(Logic->Curves[size_t(index)].Series).Title = title;
        return index;
    }
};

TEST(ChartCurveLogicTest, AddLineSeriesTakesOnlyEqualNonEmptyArraysAndGivesEachCurveTheCurveLook)
{
    struct TCase {
        const char* Name;
        std::vector<double> X;
        std::vector<double> Y;
        int32_t Expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const TCase cases[] = {
        {"empty", {}, {}, -1},
        {"unequal", {1, 2}, {1}, -1},
        {"one point", {1}, {5}, 0},
        {"gap kept", {1, nan, 3}, {1, 2, nan}, 0},
    };
    // A new fixture for each case, so an accepted curve gets index 0 no matter which cases ran
    // before it.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TLogicFixture f;
        EXPECT_EQ(f.Logic->AddLineSeries(c.X, c.Y), c.Expected);
        ASSERT_EQ(f.Logic->Curves.size(), c.Expected < 0 ? 0u : 1u);
        if (c.Expected < 0)
            continue;
        const TFakeSeries& s = f.Series(0);
        EXPECT_EQ(s.X.size(), c.X.size());
        // Tells something in the gap case alone, where X[1] must still be NaN. With a single point
        // the NaN constant is tested instead, which keeps the index within the array.
        EXPECT_TRUE(std::isnan(s.X.size() > 1 ? s.X[1] : nan));
        EXPECT_EQ(s.PointerSize, 3);
        EXPECT_EQ(s.LineWidth, DefaultLineWidth);
        EXPECT_EQ(f.Logic->PointLabels.size(), 1u);
    }

    // A chart that went takes no more curves.
    TLogicFixture gone;
    // From here on AddLineSeries has to answer -1 even for arrays it would otherwise accept, such
    // as the two equal ones below.
    gone.Port->Go();
    EXPECT_EQ(gone.AddCurve("late", {1, 2}), -1);
}

TEST(ChartCurveLogicTest, SelectingACurveMarksItsTitleAndWidensItsLineAndUnmarksThePrevious)
{
    TLogicFixture f;
    f.AddCurve("A", {1, 2, 3});
    f.AddCurve("B", {4, 5, 6});
    int32_t reported = -1;
    TChartCallbacks callbacks;
    // Writes into the local variable, which starts at -1, so the 0 expected after the first
    // selection can come from nowhere but this callback.
    callbacks.OnCurveIndexSelected = [&reported](int32_t index) { reported = index; };
    f.Logic->SetCallbacks(callbacks);

    f.Logic->SelectCurve(0);
    QString marked = "A";
    // Changes its argument in place. Building the expected title with the same function keeps the
    // test independent of how a mark looks.
    MarkText(marked);
    EXPECT_EQ(f.Series(0).Title, marked);
    EXPECT_EQ(f.Series(0).LineWidth, DefaultLineWidth + 1);
    EXPECT_EQ(reported, 0);

    f.Logic->SelectCurve(1);
    // Unmarking must give back the exact title, not a marked or shortened one, and the extra pixel
    // of line width goes with it.
    EXPECT_EQ(f.Series(0).Title, "A");
    EXPECT_EQ(f.Series(0).LineWidth, DefaultLineWidth);
    EXPECT_EQ(f.Series(1).LineWidth, DefaultLineWidth + 1);
    EXPECT_EQ(f.Logic->SelectedIndex, 1);

    // Out of range: nothing changes.
    f.Logic->SelectCurve(2);
    // With two curves the valid indices are 0 and 1. Passing -1 does not clear the selection
    // either: curve 1 stays selected, and the callback's last report stays 1.
    f.Logic->SelectCurve(-1);
    EXPECT_EQ(f.Logic->SelectedIndex, 1);
    EXPECT_EQ(reported, 1);

    // A click selects only an active line that shows its line.
    f.Series(0).LineVisible = false;
    // Curve 1 is still selected here, so a refused click shows as an index that stays 1, and the
    // accepted one below as a change to 0.
    f.Logic->SelectClickedSeries(f.Logic->Curves[0].Series);
    EXPECT_EQ(f.Logic->SelectedIndex, 1);
    f.Series(0).LineVisible = true;
    f.Logic->SelectClickedSeries(f.Logic->Curves[0].Series);
    EXPECT_EQ(f.Logic->SelectedIndex, 0);
}

TEST(ChartCurveLogicTest, PointStatesColourUnusedPointsGreyAndActiveOnesInTheSeriesColour)
{
    TLogicFixture f;
    f.AddCurve("A", {1, 2, 3, 4});
    // Nothing else runs between adding the curve and reading its colours, so the point states have
    // to be in place once this call returns, without a separate ApplyPointStates.
    f.Logic->SetCurveData(0, nullptr, {}, 0, false);
    const TFakeSeries& s = f.Series(0);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Points 0 and 2 are active and get the default fill with a black border. Points 1 and 3
        // are unused and get the grey fill, with the series colour left for the border.
        EXPECT_EQ(s.Fill[i], i % 2 == 0 ? DefaultPointColor : 0xC0C0C0u);
        EXPECT_EQ(s.Border[i], i % 2 == 0 ? clBlack : s.Color);
    }
    // Only lines have point colours.
    f.AddCurve("bars", {1, 2});
    // The series is turned into something other than a line after it was added, so the call below
    // meets a curve it must skip.
    f.Series(1).Line = false;
    f.Logic->ApplyPointStates(1);
    // Point 1 is unused by the parity rule and would turn 0xC0C0C0 if states were applied; 0 shows
    // that it was left alone.
    EXPECT_EQ(f.Series(1).Fill[1], 0u);
}

TEST(ChartCurveLogicTest, ClearSeriesRemovesEveryCurveFromTheChartUnderOneDrawLock)
{
    TLogicFixture f;
    f.AddCurve("A", {1, 2});
    f.AddCurve("B", {3, 4});
    f.Logic->SelectCurve(1);
    // Gives the hover series a value to lose. Were it kept after clearing, it would refer to a
    // series already removed from the chart.
    f.Logic->SeriesMouseEnter(f.Logic->Curves[0].Series);

    f.Logic->ClearSeries(false);
    EXPECT_FALSE(f.Logic->HasSeries());
    EXPECT_EQ(f.Logic->SelectedIndex, -1);
    EXPECT_EQ(f.Logic->HoverSeries, nullptr);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(f.Series(i).Removed);
        EXPECT_FALSE(f.Series(i).Active);
    }
    // Whatever lock the clearing took must be given back, or the chart would stay frozen.
    EXPECT_EQ(f.State.DrawLocks, 0);

    // The chart going first: the curves are forgotten and nothing is asked of it any more.
    f.AddCurve("C", {1});
    // The curves must be forgotten at this moment, before ClearSeries is called, as the next check
    // shows.
    f.Port->Go();
    EXPECT_FALSE(f.Logic->HasSeries());
    f.Logic->ClearSeries(true);
    EXPECT_FALSE(f.Series(2).Removed);
}

TEST(ChartCurveLogicTest, ActiveSeriesAndNearestPointFollowTheCurves)
{
    TLogicFixture f;
    f.AddCurve("data", {5, 1, 9});
    f.AddCurve("fit", {2, 2});
    // Turns the second curve into a fit; the first keeps its default kind and counts as data.
    // Deactivating the fit must therefore change one answer and not the other.
    f.Logic->Curves[1].Kind = 1;
    TAChartSeries series;
    f.Logic->GetActiveSeries(series);
    EXPECT_EQ(series.size(), 2u);
    EXPECT_TRUE(f.Logic->HasActiveFitSeries());
    f.Series(1).Active = false;
    EXPECT_FALSE(f.Logic->HasActiveFitSeries());
    EXPECT_TRUE(f.Logic->HasActiveDataSeries());

    EXPECT_EQ(f.Logic->FindPointIndexByX(12), -1); // nothing selected
    f.Logic->SelectCurve(0);
    // The selected curve has x values 0, 10 and 20, which lie 12, 2 and 8 away from 12, so point 1
    // is nearest. For y = 8 the values 5, 1 and 9 lie 3, 7 and 1 away, which gives point 2.
    EXPECT_EQ(f.Logic->FindPointIndexByX(12), 1);
    EXPECT_EQ(f.Logic->FindPointIndexByY(8), 2);
}

TEST(ChartCurveLogicTest, MarkTextsFollowTheHoverSeriesAndTheTipStyle)
{
    TLogicFixture f;
    f.AddCurve("A", {1.5, 2.5});
    TChartSeries* s = f.Logic->Curves[0].Series;
    // Two points have indices 0 and 1, so 2 is the first one past the end and must yield an empty
    // text instead of a read beyond the data.
    EXPECT_TRUE(f.Logic->GetPointMarkText(s, 2).isEmpty());
    EXPECT_TRUE(f.Logic->GetPointMarkText(nullptr, 0).isEmpty());
    const QString both = f.Logic->GetPointMarkText(s, 1);
    f.State.TipValueOnly = true;
    const QString value = f.Logic->GetPointMarkText(s, 1);
    EXPECT_NE(both, value);
    // The full text carries the value last, so the short style must be its tail. Trimming drops
    // outer spaces that would otherwise spoil the comparison.
    EXPECT_TRUE(both.endsWith(value.trimmed())) << both.toStdString() << " / " << value.toStdString();

    // The series' own mark-text event asks the logic.
    QString text;
    f.Series(0).Events.OnGetMarkText(s, 1, text);
    EXPECT_EQ(text, value);

    // A line without points shows its title while hovered; leaving clears the hover series.
    f.Series(0).PointsVisible = false;
    // Goes through the event the series holds, so the check also fails if the handler was not
    // attached when the curve was added.
    f.Series(0).Events.OnMouseEnter(s);
    EXPECT_EQ(f.Logic->HoverSeries, s);
    f.Logic->YFormat = InitNumberFormat(vCycleTimeS, ChartProcessType);
    EXPECT_TRUE(f.Logic->GetMarksTipText("1 2").contains("A"));
    f.Series(0).Events.OnMouseLeave(s);
    EXPECT_EQ(f.Logic->HoverSeries, nullptr);
}

TEST(ChartCurveLogicTest, AFreeLegendIsDraggedAndAClickWithoutMoveSelectsItsEntry)
{
    TLogicFixture f;
    f.AddCurve("A", {1, 2});
    f.AddCurve("B", {1, 2});
    f.Logic->SetLegendVisible(true);
    f.Logic->LegendRectChanged(QRect(300, 20, 60, 40));

    // Press, move by (-50, +10), release: the legend moved and nothing was selected.
    f.Logic->ChartMouseDown(310, 30, Qt::NoModifier);
    // The press at (310, 30) lies inside the legend's rectangle, 10 pixels in from its left and
    // top edges. Zooming is off meanwhile, since the same drag would otherwise also draw a zoom
    // frame.
    EXPECT_TRUE(f.State.LegendDragFrame);
    EXPECT_FALSE(f.State.AllowZoom);
    f.Logic->ChartMouseMove(260, 40);
    // The grip of (10, 10) is kept: the mouse at (260, 40) puts the corner at (250, 30).
    EXPECT_EQ(f.State.LegendPosition, QPoint(250, 30));
    f.Logic->ChartMouseUp();
    EXPECT_FALSE(f.State.LegendDragFrame);
    EXPECT_EQ(f.Logic->SelectedIndex, -1);
    // (-1, -1) stands for no drag. The start must be reset on release, or the next mouse move
    // would carry the legend along.
    EXPECT_EQ(f.Logic->LegendDragStart, QPoint(-1, -1));

    // Press and release in place: the entry under the press is selected.
    f.Logic->LegendRectChanged(QRect(250, 30, 60, 40));
    // Sets what the fake chart answers when asked for the legend entry at a position, so the
    // release in place has a curve to select.
    f.State.LegendHit = f.Logic->Curves[1].Series;
    f.Logic->ChartMouseDown(260, 35, Qt::NoModifier);
    f.Logic->ChartMouseUp();
    EXPECT_EQ(f.Logic->SelectedIndex, 1);

    // While a popup is open presses are ignored.
    f.Logic->SetPopupOpen(true);
    f.Logic->ChartMouseDown(260, 35, Qt::NoModifier);
    EXPECT_FALSE(f.State.LegendDragFrame);
}

TEST(ChartCurveLogicTest, ADockedLegendOnTheLeftTakesTheChartsLeftMargin)
{
    TLogicFixture f;
    f.Logic->SetCustomLegendPosition(false);
    EXPECT_FALSE(f.State.LegendCustom);
    f.State.LegendAlignment = laLeft;
    f.Logic->UpdateLegendMargin();
    // The 30 pixels change sides: the legend takes them as its own margin and the chart's left
    // margin drops to 0. Docking on the right reverses this.
    EXPECT_EQ(f.State.LegendHorizMargin, 30);
    EXPECT_EQ(f.State.Margins.left(), 0);
    // Back on the right: the margin returns to the chart.
    f.State.LegendAlignment = laRight;
    f.Logic->UpdateLegendMargin();
    EXPECT_EQ(f.State.LegendHorizMargin, 0);
    EXPECT_EQ(f.State.Margins.left(), 30);
    // Comes to 350, with the left margin of 30 just given back already taken off.
    EXPECT_EQ(f.Logic->LabelSpace(), 400 - 30 - 20);
}

TEST(ChartCurveLogicTest, ShiftDragPansOnlyWhenAllowedAndTheZoomResetRestoresEveryFactor)
{
    struct TCase {
        const char* Name;
        bool Allowed;
        int ExpectedX;
        int ExpectedY;
    };
    const TCase cases[] = {{"allowed", true, 30, 20}, {"not allowed", false, 0, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TLogicFixture f;
        f.Logic->PanningAllowed = c.Allowed;
        f.Logic->ChartMouseDown(100, 100, Qt::ShiftModifier);
        EXPECT_TRUE(f.State.HandCursor);
        f.Logic->ChartMouseMove(70, 120);
        f.Logic->ChartMouseUp();
        EXPECT_FALSE(f.State.HandCursor);
        // The drag goes from (100, 100) to (70, 120). Horizontally the scroll is start minus end,
        // 30, and vertically end minus start, 20. The hand cursor appears in both cases;
        // permission decides just whether anything scrolls.
        EXPECT_EQ(f.Logic->ScrolledX, c.ExpectedX);
        EXPECT_EQ(f.Logic->ScrolledY, c.ExpectedY);
        EXPECT_EQ(f.Logic->PanStart, QPoint(-1, -1));
    }

    TLogicFixture f;
    // One entry above 1 and one below, so the reset has to set both. The vector must keep its
    // length, as it is compared entry by entry.
    f.Logic->AxisZoomFactors = {2.0, 0.5};
    f.Logic->ZoomFactor = 4;
    f.Logic->ResetZoom();
    EXPECT_EQ(f.State.UndoZooms, 1);
    EXPECT_FALSE(f.State.AllowZoom);
    EXPECT_EQ(f.Logic->AxisZoomFactors, (std::vector<double> {1.0, 1.0}));
    EXPECT_EQ(f.Logic->ZoomFactor, 1.0);
}

TEST(ChartCurveLogicTest, UpdatesCountUpAndDownAndHoldTheDrawLock)
{
    TLogicFixture f;
    f.Logic->SetUpdating(true);
    f.Logic->SetUpdating(true);
    EXPECT_TRUE(f.Logic->Busy);
    EXPECT_EQ(f.State.DrawLocks, 2);
    f.Logic->SetUpdating(false);
    f.Logic->SetUpdating(false);
    // The lock count runs 1, 2, 1, 0, 0. If this surplus call counted down to -1, the next update
    // would bring the count to 0 and not be seen as busy.
    f.Logic->SetUpdating(false); // never below zero
    EXPECT_FALSE(f.Logic->Busy);
    EXPECT_EQ(f.State.DrawLocks, 0);
}

TEST(ChartCurveLogicTest, YExtremesCountTheCurvesOfTheAxisAndOnlyActiveOnesWhenAsked)
{
    TLogicFixture f;
    // The NaN is a gap and must not reach the result: this curve's extremes are 8 and 1.
    f.AddCurve("A", {1, 8, std::nan("")});
    f.AddCurve("B", {-3, 20});
    f.AddCurve("other axis", {-50, 90});
    TFakeAxis other;
    f.Series(2).Axis = TFakeChartPort::Handle(other);
    f.Series(1).Active = false;
    struct TCase {
        const char* Name;
        TAxisReference* Axis;
        bool ActiveOnly;
        double Max;
        double Min;
    };
    // Without an axis the third curve sets both ends, 90 and -50. On the vertical axis the
    // inactive B still counts and gives 20 and -3; asking for active curves leaves A alone.
    const TCase cases[] = {
        {"all axes", nullptr, false, 90, -50},
        {"the axis", &f.Logic->Vertical, false, 20, -3},
        {"the axis, active", &f.Logic->Vertical, true, 8, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(f.Logic->GetMaxYValue(c.Axis, c.ActiveOnly), c.Max);
        EXPECT_EQ(f.Logic->GetMinYValue(c.Axis, c.ActiveOnly), c.Min);
    }
    f.Logic->ClearSeries(false);
    // With no curve left the answer is NaN rather than 0, which could be taken for a real extreme.
    EXPECT_TRUE(std::isnan(f.Logic->GetMaxYValue(nullptr, false)));
}

TEST(ChartCurveLogicTest, AxisLabelsGetAnIncrementOnALinearAxisAndMinorGridOnALogarithmicOne)
{
    TLogicFixture f;
    TAxisReference& axis = f.Logic->Vertical;
    f.Logic->UpdateAxisLabels(&axis);
    EXPECT_GT(f.Port->Left.DesiredIncrement, 0);
    EXPECT_TRUE(f.Port->Left.IncrementFormatSet);
    EXPECT_FALSE(f.Port->Left.MinorGrid);
    // The right margin leaves room for half the bottom axis' largest label: "1000" at 6 pixels a character.
    EXPECT_EQ(f.State.MarginRightSet, 4 * 6 / 2 + 10);

    // The lower end moves from 0 to 1 first, because a logarithmic scale has no place for 0.
    f.Port->Left.ScaleValue.SetMinMax(1, 1000);
    f.Port->Left.ScaleValue.Logarithmic = true;
    f.Logic->UpdateAxisLabels(&axis);
    EXPECT_EQ(f.Port->Left.DesiredIncrement, 0);
    EXPECT_TRUE(f.Port->Left.MinorGrid);

    // A reference without axis is left alone.
    TAxisReference none(f.Logic.get());
    // A value planted to reveal any write: the earlier calls left a positive increment or 0 here,
    // so -1 survives just if nothing was touched.
    f.Port->Left.DesiredIncrement = -1;
    f.Logic->UpdateAxisLabels(&none);
    EXPECT_EQ(f.Port->Left.DesiredIncrement, -1);
    EXPECT_EQ(none.Port(), nullptr);
}

TEST(ChartCurveLogicTest, AxisSettingsFromTheDialogMayRebuildTheChartAndThenApplyTheAskedScaling)
{
    // Not handed to the logic; it has to exist while the settings are applied, and then records
    // the dialog asked for.
    test::RecordingChartDialogs dialogs;
    TLogicFixture f;
    TChartCallbacks callbacks;
    int rebuilds = 0;
    // The callback answers through its references: the chart was rebuilt, and the scale is to
    // become logarithmic. The logic has to carry that answer over to the axis after the rebuild.
    callbacks.OnAxisRebuild = [&rebuilds](uint8_t position, bool, bool& rebuilt, bool& log, double maximum, double) {
        ++rebuilds;
        EXPECT_EQ(position, 0);
        EXPECT_EQ(maximum, 100);
        rebuilt = true;
        log = true;
    };
    TAxisReference* changed = nullptr;
    callbacks.OnAxisChanged = [&changed](TAxisReference* axis) { changed = axis; };
    f.Logic->SetCallbacks(callbacks);
    // Replaces the fixture's lower end of 0, as the axis turns logarithmic in this test.
    f.Port->Left.ScaleValue.SetMinMax(1, 100);

    TAxisReference* axis = &f.Logic->Vertical;
    f.Logic->ApplyAxisSettings(axis, true);
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(axis, &f.Logic->Vertical); // found again by its id
    EXPECT_TRUE(f.Port->Left.ScaleValue.Logarithmic);
    EXPECT_EQ(dialogs.Names(), QStringList {"ReloadAxisDialog"});
    // A rebuild takes the place of the change notice, so OnAxisChanged must not have been called
    // yet.
    EXPECT_EQ(changed, nullptr);

    // Not from the dialog: only the change is told.
    f.Logic->ApplyAxisSettings(axis, false);
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(changed, axis);
}

} // namespace
