// The value-axes curve logic driven through a chart without widgets: error bars made, shown with their axis
// widened, coloured and thickened with their curve and removed; the point style of each axis' curves; value axes
// appended and dropped when the axes are made anew; clicks on curves with the crosshair on; dragging and hovering
// the crosshair lines; the tip prefix of a labelled point; a gone chart. The fake's pixels are its values; the
// curves run from x 0 to 100.
#include "charts/curves/ValueCurveController.h"
#include "core/GlobalPaths.h"
#include "tests/charts/FakeChartPort.h"
#include "tests/charts/RecordingChartDialogs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

using namespace kivo;
using kivo::test::TFakeChartPort;
using kivo::test::TFakeChartState;
using kivo::test::TFakeSeries;

namespace {

// Inherits the constructors and replaces a single answer: each point counts as active. The rest is
// the controller's own behaviour.
class TValueUnderTest final : public TValueCurveController {
public:
    using TValueCurveController::TValueCurveController;

    bool IsPointActive(const TCurveRecord&, int32_t) override { return true; }
};

// Comments as plain records; a released one stays listed, marked.
struct TFakeComment {
    QString Name;
    QPointF Values {kNaN, kNaN};
    QPoint Pixel {-1, -1};
    QString Text;
    bool Shown = false;
    bool Released = false;
    bool Gone = false; // went by itself
    int Locks = 0; // attached minus detached handlers
    bool Editing = false;
    bool Stored = false;
};

// Plays the comment windows for the controller. Ids start at 1 and entries are not erased, so an
// id stays valid and a test can still look at a comment after its release. Calls for a released or
// gone comment do nothing or answer with hidden and NaN.
class TFakeCommentPort final : public ICommentPort {
public:
    std::vector<TFakeComment> All; // id - 1
    bool ChartShown = true;
    bool Repaint = true;
    // The handler the controller hands over; a test calls it with an id to act as the user closing
    // that comment.
    std::function<void(int)> Closed;

    // Gives released comments too, unlike live, and throws for an id that was not given out. The
    // reference is good only until the next NewComment, because a growing vector moves its
    // elements.
    TFakeComment& Of(int id) { return All.at(size_t(id - 1)); }
    const TFakeComment* live(int id) const
    {
        const TFakeComment& c = All.at(size_t(id - 1));
        return c.Released || c.Gone ? nullptr : &c;
    }
    // Reuses the const lookup, so the rule for what counts as live stands in one place. Casting
    // the const away is allowed here because this object itself is not const.
    TFakeComment* live(int id) { return const_cast<TFakeComment*>(std::as_const(*this).live(id)); }

    void SetOnClosed(std::function<void(int)> closed) override { Closed = std::move(closed); }
    int NewComment(const QString& name) override
    {
        All.push_back({});
        All.back().Name = name;
        return int(All.size());
    }
    void Release(int id) override
    {
        if (TFakeComment* c = live(id))
            c->Released = true;
    }
    bool Exists(int id) const override { return live(id) != nullptr; }
    QPointF Values(int id) const override { return live(id) ? live(id)->Values : QPointF(kNaN, kNaN); }
    void SetValues(int id, QPointF values) override
    {
        if (TFakeComment* c = live(id))
            c->Values = values;
    }
    void ShowAt(int id, QPoint pixel, const QString& text) override
    {
        if (TFakeComment* c = live(id)) {
            c->Pixel = pixel;
            c->Text = text;
            c->Shown = true;
        }
    }
    void SetText(int id, const QString& text) override
    {
        if (TFakeComment* c = live(id))
            c->Text = text;
    }
    void MoveTo(int id, QPoint pixel) override
    {
        if (TFakeComment* c = live(id))
            c->Pixel = pixel;
    }
    void RealignCloseButton(int) override { }
    bool Visible(int id) const override { return live(id) && live(id)->Shown; }
    void SetVisible(int id, bool visible) override
    {
        if (TFakeComment* c = live(id))
            c->Shown = visible;
    }
    void Raise(int) override { }
    void LockEvents(int id, bool lock) override
    {
        // Counts up on locking and down on unlocking, so a balanced pair ends at 0. A value left
        // above or below shows a lock without its release or the other way round.
        if (TFakeComment* c = live(id))
            c->Locks += lock ? 1 : -1;
    }
    void StoreEditedText(int id) override
    {
        // Remembers only that storing was asked for while the text was being edited; without
        // editing the call leaves no trace.
        if (TFakeComment* c = live(id); c && c->Editing)
            c->Stored = true;
    }
    bool ChartVisible() const override { return ChartShown; }
    void SetChartVisible(bool visible) override { ChartShown = visible; }
    bool AutoRepaint() const override { return Repaint; }
    void SetAutoRepaint(bool on) override { Repaint = on; }
};

class HeadlessValueCurves : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto port = std::make_unique<TFakeChartPort>(state);
        fake = port.get();
        controller = std::make_unique<TValueUnderTest>(std::move(port));
        auto commentPort = std::make_unique<TFakeCommentPort>();
        // Like the chart port above, the comment port belongs to the controller after the move.
        // The plain pointer is taken before and only borrows it.
        comments = commentPort.get();
        controller->SetCommentPort(std::move(commentPort));
        controller->InitAxes(true);
        // The ranges are set after InitAxes so that the tests start from these known scales
        // whatever the axes were given when made.
        fake->Bottom.SetMinMax(0, 100);
        fake->Left.SetMinMax(0, 200);
        // Two curves: y = 2x and y = x over 0 .. 100.
        for (const double slope : {2.0, 1.0}) {
            std::vector<double> x, y;
            for (int i = 0; i <= 10; ++i) {
                x.push_back(10.0 * i);
                y.push_back(slope * 10.0 * i);
            }
            controller->AddLineSeries(x, y);
        }
        controller->SelectCurve(0);
    }

    TFakeSeries& curve(int index) const { return TFakeChartPort::Of(controller->GetSeries(index)); }
    // Counts the error bars in the order they were added, which need not be the order of the
    // curves.
    TFakeSeries& bars(int index) const { return TFakeChartPort::Of(controller->ErrorSeries.at(size_t(index)).Series); }
    double crosshairX() const { return TFakeChartPort::Of(controller->CrosshairVLine).X.at(0); }
    double crosshairY() const { return TFakeChartPort::Of(controller->CrosshairHLine).Y.at(0); }

    test::RecordingChartDialogs dialogs;
    TFakeChartState state;
    TFakeChartPort* fake = nullptr;
    TFakeCommentPort* comments = nullptr;
    // Declared last and so destroyed first, while the recorded dialogs and the chart state still
    // exist to take what its destructor does.
    std::unique_ptr<TValueUnderTest> controller;
};

} // namespace

TEST_F(HeadlessValueCurves, ErrorBarsFollowTheirCurveAndWidenTheAxisWhenShown)
{
    // Arrays of different lengths make none.
    controller->AddErrorBars({1, 2}, {3, 4}, {1}, nullptr, 0);
    EXPECT_TRUE(controller->ErrorSeries.empty());

    curve(1).Color = 0x00FF00;
    // The second bar reaches from 20 up by 190 to 210, just above the scale's end at 200, so
    // showing it must widen the axis.
    controller->AddErrorBars({10, 20}, {10, 20}, {5, 190}, nullptr, 1);
    ASSERT_EQ(controller->ErrorSeries.size(), 1u);
    // Takes the number of a curve and gives the place of its bars: curve 1 has the first bars, and
    // curve 0 has none yet.
    EXPECT_EQ(controller->IndexOfErrorSeries(1), 0);
    EXPECT_EQ(controller->IndexOfErrorSeries(0), -1);
    EXPECT_TRUE(bars(0).ErrorBars);
    EXPECT_FALSE(bars(0).Active) << "hidden until error bars are shown";
    EXPECT_EQ(bars(0).Color, 0x00FF00u);

    // The axis of the bars takes the highest bar; hiding them leaves the scale.
    fake->Left.SetMinMax(0, 200);
    controller->SetErrorBarsVisible(true);
    EXPECT_TRUE(bars(0).Active);
    double minimum, maximum;
    fake->Left.GetRange(minimum, maximum);
    EXPECT_GE(maximum, 210);
    controller->SetErrorBarsVisible(false);
    EXPECT_FALSE(bars(0).Active);

    // Bars added while shown show at once.
    controller->SetErrorBarsVisible(true);
    // These bars belong to curve 0 but come second in the list. From here on bars(0) goes with
    // curve 1 and bars(1) with curve 0, which is why the widths below seem crossed.
    controller->AddErrorBars({10}, {20}, {1}, nullptr, 0);
    EXPECT_TRUE(bars(1).Active);

    // The selected curve's bars are drawn thicker; the colour follows the curve's.
    controller->SelectCurve(1);
    EXPECT_EQ(bars(0).LineWidth, DefaultLineWidth + 1);
    EXPECT_EQ(bars(1).LineWidth, DefaultLineWidth);
    controller->SelectCurve(0);
    EXPECT_EQ(bars(0).LineWidth, DefaultLineWidth);
    EXPECT_EQ(bars(1).LineWidth, DefaultLineWidth + 1);
    curve(1).Color = 0x123456;
    // Setting the colour of the curve alone does not reach the bars; this call carries it over.
    controller->SeriesColorChanged(controller->GetSeries(1));
    EXPECT_EQ(bars(0).Color, 0x123456u);

    // The fake series are collected before the clearing, because the list that leads to them is
    // empty afterwards. Removed ones are only marked and can still be read.
    std::vector<TFakeSeries*> made {&bars(0), &bars(1)};
    controller->ClearSeries(false);
    EXPECT_TRUE(controller->ErrorSeries.empty());
    for (const TFakeSeries* series : made)
        EXPECT_TRUE(series->Removed);
}

TEST_F(HeadlessValueCurves, ValueAxesComeWithTheirCurvesPointStylesAndGoWhenTheAxesAreMadeAnew)
{
    const TNumberFormatRec format = InitNumberFormat(vNone, ChartProcessType);
    TAxisReference* first = controller->AddValueAxis(1, QString(), format, 2, MESSID_UNDEF);
    ASSERT_NE(first->Axis, nullptr);
    EXPECT_EQ(first->ID, 1);
    // Ties curve 0 to this axis; the point style given to the axis goes to the curves listed here.
    first->SeriesIndices = {0};
    controller->ApplyAxisPointStyles(false);
    EXPECT_EQ(curve(0).PointerStyle, -1) << "one axis keeps the curves' own styles";
    controller->ApplyAxisPointStyles(true);
    EXPECT_EQ(curve(0).PointerStyle, 2);

    TAxisReference* second = controller->AddValueAxis(2, QString(), format, 5, MESSID_UNDEF);
    EXPECT_EQ(second->ID, 2);
    second->SeriesIndices = {1};
    // The same call without force left the style alone when there was one axis. With two axes it
    // applies, since the points then tell which axis a curve belongs to.
    controller->ApplyAxisPointStyles(false);
    EXPECT_EQ(curve(1).PointerStyle, 5);
    EXPECT_EQ(controller->AxisZoomFactors, std::vector<double>({1.0, 1.0}));
    EXPECT_EQ(fake->ValueAxisTitles, QStringList({first->Title, second->Title}));
    EXPECT_EQ(controller->FindAxisByID(2), second);

    // The axis dialog opens on the page of the axis clicked.
    controller->ShowAxisSettingsDialog(second);
    EXPECT_FALSE(dialogs.LastRequest.HorizontalPage);
    EXPECT_EQ(dialogs.LastRequest.AxisIndex, 1);
    EXPECT_EQ(dialogs.LastRequest.AxisEntries.size(), 2);
    controller->ShowAxisSettingsDialog(controller->XAxis.get());
    EXPECT_TRUE(dialogs.LastRequest.HorizontalPage);
    dialogs.LoadAxisData(2);
    ASSERT_FALSE(dialogs.Calls.empty());
    EXPECT_EQ(dialogs.Calls.back().Axis, second);

    // Counted from here, as the axes were already made once in SetUp.
    const int resets = state.BottomAxisResets;
    controller->InitAxes(false);
    EXPECT_TRUE(controller->Axes.empty());
    EXPECT_TRUE(controller->AxisZoomFactors.empty());
    EXPECT_EQ(state.ValueAxesRemoved, 2);
    EXPECT_EQ(state.BottomAxisResets, resets + 1);
    EXPECT_EQ(state.Margins.left(), 55);
    EXPECT_EQ(controller->XAxis->Axis, fake->BottomAxis());
}

TEST_F(HeadlessValueCurves, AClickWithTheCrosshairOnMovesItOnTheSelectedCurveOrSelectsAnother)
{
    // The crosshair first appears at x 50, the middle of the shown range 0 to 100.
    controller->SetCrosshairActive(true);
    ASSERT_TRUE(controller->CrosshairPlaced());
    EXPECT_DOUBLE_EQ(crosshairX(), 50);

    // Curve 0 is y = 2x, so a click at 30 puts the crosshair at (30, 60).
    controller->HandleSeriesClick(controller->GetSeries(0), 30, 0);
    EXPECT_DOUBLE_EQ(crosshairX(), 30);
    EXPECT_DOUBLE_EQ(crosshairY(), 60);

    // Another curve is selected and the crosshair stays at its x, now on that curve.
    controller->HandleSeriesClick(controller->GetSeries(1), 80, 0);
    EXPECT_EQ(controller->SelectedIndex, 1);
    EXPECT_DOUBLE_EQ(crosshairX(), 30);
    EXPECT_DOUBLE_EQ(crosshairY(), 30);

    // A curve without a drawn line is not clicked.
    curve(0).LineVisible = false;
    controller->HandleSeriesClick(controller->GetSeries(0), 70, 0);
    EXPECT_EQ(controller->SelectedIndex, 1);
    controller->HandleSeriesClick(nullptr, 70, 0);
    EXPECT_EQ(controller->SelectedIndex, 1);
}

TEST_F(HeadlessValueCurves, APressOnACrosshairLineDragsItInsteadOfZooming)
{
    struct Case {
        const char* Name;
        QPoint Press;
        QPoint Move;
        bool Vertical;
        QPointF Expected; // the crosshair after the move
    };
    // The crosshair stands at (50, 100) on curve 0 (y = 2x).
    const Case cases[] = {
        {"vertical line", {51, 10}, {20, 10}, true, {20, 40}},
        {"horizontal line", {20, 99}, {20, 160}, false, {80, 160}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        controller->SetCrosshairActive(true);
        // Each case starts from the same place; without this the second would begin where the
        // first drag ended and its press would miss the line.
        controller->SetCrosshairPosition(50, 100);
        // A press on a line switches zooming off, so it is switched on again to see each press do
        // it.
        state.AllowZoom = true;
        controller->ChartMouseDown(c.Press.x(), c.Press.y(), {});
        EXPECT_EQ(controller->DraggingVLine, c.Vertical);
        EXPECT_EQ(controller->DraggingHLine, !c.Vertical);
        EXPECT_FALSE(state.AllowZoom);
        controller->ChartMouseMove(c.Move.x(), c.Move.y());
        EXPECT_EQ(QPointF(crosshairX(), crosshairY()), c.Expected);
        controller->ChartMouseUp();
        EXPECT_FALSE(controller->DraggingVLine || controller->DraggingHLine);
        EXPECT_FALSE(controller->MouseOnChart);
    }

    // Hovering over a line shows the cursor that moves it; a popup stops the mouse.
    controller->SetCrosshairPosition(50, 100);
    controller->ChartMouseMove(20, 99);
    EXPECT_TRUE(state.VerticalResizeCursor);
    controller->ChartMouseMove(51, 10);
    EXPECT_TRUE(state.ResizeCursor);
    controller->SetPopupOpen(true);
    controller->ChartMouseDown(51, 10, {});
    EXPECT_FALSE(controller->DraggingVLine);
}

TEST_F(HeadlessValueCurves, HoveringALabelledPointTakesItsLabelAsTipPrefix)
{
    controller->PointLabels[1] = std::make_unique<QStringList>(QStringList({"A1", " ", "A3"}));
    const TNumberFormatRec format = InitNumberFormat(vNone, ChartProcessType);
    TAxisReference* axis = controller->AddValueAxis(1, QString(), format, 2, MESSID_UNDEF);
    axis->NumberFormat.Digits = 7;
    // The hovered series leads to its axis through this handle, and from there the number format
    // with its 7 digits is taken.
    curve(1).Axis = axis->Axis;
    struct Case {
        int Point;
        QString Prefix;
    };
    // A blank label, a point past the three labels and no point at all keep the prefix that was
    // there. The format is taken over in each case, with a label or without.
    const Case cases[] = {{0, "A1"}, {1, "before"}, {2, "A3"}, {3, "before"}, {-1, "before"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Point);
        controller->TipPrefix = QStringLiteral("before");
        state.PointAtMouse = c.Point;
        controller->SeriesMouseEnter(controller->GetSeries(1));
        EXPECT_EQ(controller->TipPrefix, c.Prefix);
        EXPECT_EQ(controller->YFormat.Digits, 7);
    }
}

TEST_F(HeadlessValueCurves, AGoneChartLeavesItsAxesAndBarsAlone)
{
    controller->AddValueAxis(1, QString(), InitNumberFormat(vNone, ChartProcessType), 2, MESSID_UNDEF);
    controller->AddErrorBars({10}, {20}, {1}, nullptr, 0);
    // The chart goes first and the controller is told after. The error bars are then forgotten,
    // while the value axis stays in the list with no axis behind it.
    fake->Go();
    controller->ForgetChart();
    EXPECT_TRUE(controller->ErrorSeries.empty());
    EXPECT_EQ(controller->XAxis->Axis, nullptr);
    EXPECT_EQ(controller->Axes.front()->Axis, nullptr);
    controller->SetErrorBarsVisible(true);
    controller->ChartMouseDown(10, 10, {});
    EXPECT_FALSE(controller->MouseOnChart);
    EXPECT_TRUE(controller->GetSelectedTitle().isEmpty());
    // Counted before the controller is destroyed, so the comparison afterwards covers just what
    // its destructor does. The dialogs are still released, and exactly once.
    const int removed = int(state.RemovedSeries.size());
    controller.reset();
    EXPECT_EQ(int(state.RemovedSeries.size()), removed) << "nothing is removed from a gone chart";
    EXPECT_EQ(dialogs.Count(QStringLiteral("ReleaseChartDialogs")), 1);
}

TEST_F(HeadlessValueCurves, CommentsStandAtTheirAxisValues)
{
    // Without a vertical axis a comment stands 20 pixels below the top; then at its y value.
    controller->AddComment(QStringLiteral("top"), 30, 77);
    controller->AddValueAxis(1, QString(), InitNumberFormat(vNone, ChartProcessType), 2, MESSID_UNDEF);
    // The pixel is rounded, 40.4 to 40 and 60.6 to 61, while the comment keeps its exact values.
    // Placing it again therefore starts from those and not from the rounded pixel.
    controller->AddComment(QStringLiteral("on the axis"), 40.4, 60.6);
    ASSERT_EQ(controller->GetCommentCount(), 2);
    EXPECT_EQ(comments->Of(1).Pixel, QPoint(30, 20));
    EXPECT_EQ(comments->Of(2).Pixel, QPoint(40, 61));
    EXPECT_EQ(comments->Of(2).Values, QPointF(40.4, 60.6));
    EXPECT_TRUE(comments->Of(2).Shown);
    EXPECT_EQ(comments->Of(2).Name, QStringLiteral("ChartComment2"));
    // Placed again, the first one follows the vertical axis too.
    controller->PlaceComments();
    EXPECT_EQ(comments->Of(1).Pixel, QPoint(30, 77));

    // Inserted at the mouse: the values under the screen point, empty.
    state.Origin = QPoint(100, 50);
    // The mouse comes in screen coordinates. With the chart's corner at (100, 50) the point (125,
    // 95) becomes (25, 45) on the chart.
    controller->InsertCommentAtMouse(QPoint(125, 95));
    EXPECT_EQ(comments->Of(3).Values, QPointF(25, 45));
    EXPECT_EQ(comments->Of(3).Pixel, QPoint(25, 45));
    EXPECT_TRUE(comments->Of(3).Text.isEmpty());

    // On a hidden chart a comment keeps its text and shows with the chart.
    controller->ShowChart(false);
    EXPECT_FALSE(comments->ChartShown);
    // Added while the chart is hidden, so it must not appear on its own, but its text is set at
    // once and is not lost until the chart returns.
    controller->AddComment(QStringLiteral("later"), 10, 10);
    for (const TFakeComment& c : comments->All)
        EXPECT_FALSE(c.Shown) << c.Name.toStdString();
    EXPECT_EQ(comments->Of(4).Text, QStringLiteral("later"));
    controller->ShowChart(true);
    EXPECT_TRUE(comments->ChartShown);
    EXPECT_TRUE(comments->Repaint);
    for (const TFakeComment& c : comments->All) {
        SCOPED_TRACE(c.Name.toStdString());
        EXPECT_TRUE(c.Shown);
    }
    for (int id = 1; id <= 3; ++id)
        EXPECT_EQ(comments->Of(id).Locks, 0) << "hiding and showing leave the handlers as they were";
    EXPECT_EQ(comments->Of(4).Pixel, QPoint(10, 10));

    // Without curves the chart is not shown.
    controller->ClearSeries(false);
    controller->ShowChart(false);
    // Asked to show again, the chart stays hidden because ClearSeries left it without curves.
    controller->ShowChart(true);
    EXPECT_FALSE(comments->ChartShown);
}

TEST_F(HeadlessValueCurves, ClosedCommentsGoAndTheClearingReleasesTheRest)
{
    int changes = 0;
    TChartCallbacks callbacks;
    callbacks.OnCommentsChanged = [&changes] { ++changes; };
    controller->SetCallbacks(callbacks);
    for (int i = 0; i < 4; ++i)
        controller->AddComment(QString::number(i), 10, 10);

    // Closing takes the comment out of the list and releases it. The other ids stay as they are
    // and are not renumbered. The count of 1 also shows that adding the four comments reported no
    // change.
    comments->Closed(2);
    EXPECT_EQ(controller->Comments, std::vector<int>({1, 3, 4}));
    EXPECT_TRUE(comments->Of(2).Released);
    EXPECT_EQ(changes, 1);

    // -1: the hidden ones go, and any that went by itself.
    comments->Of(3).Shown = false;
    // The comment that went by itself leaves the list but is not marked as released, since the
    // port has nothing live left to release.
    comments->Of(4).Gone = true;
    controller->CommentClosed(-1);
    EXPECT_EQ(controller->Comments, std::vector<int>({1}));
    EXPECT_TRUE(comments->Of(3).Released);
    EXPECT_FALSE(comments->Of(4).Released);

    // A release stores the text being edited, unless it ends a drag of a crosshair line.
    comments->Of(1).Editing = true;
    // Set by hand in place of a real press on the line. The first release of the mouse only ends
    // this drag, and the second finds no drag and stores the text.
    controller->DraggingVLine = true;
    controller->ChartMouseUp();
    EXPECT_FALSE(comments->Of(1).Stored);
    controller->ChartMouseUp();
    EXPECT_TRUE(comments->Of(1).Stored);

    controller->ClearComments();
    EXPECT_EQ(controller->GetCommentCount(), 0);
    EXPECT_TRUE(comments->Of(1).Released);
}
