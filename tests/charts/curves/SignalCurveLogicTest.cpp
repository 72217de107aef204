// The signal chart's own state driven through a chart without widgets: the time unit kept for the longest curve,
// the axis a curve goes to, the look of the special lines, the axes and layout an update owes, the clicked cycle's
// guards, and the injection markers (one per volume group, placed under the time axis, hidden while the legend is
// dragged).
#include "charts/curves/SignalCurveLogic.h"
#include "charts/curves/ChartCurveLogic.h"
#include "core/GlobalGui.h"
#include "tests/charts/FakeChartPort.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace kivo;
using kivo::test::TFakeChartPort;
using kivo::test::TFakeChartState;

namespace {

// Joins the curve store and the signal logic in one object. The signal logic takes a reference to
// the TChartCurveLogic part, so that base has to stay first in the base list: C++ builds bases in
// the order listed there, whatever order the constructor's initialisers have.
class TSignalHost final : public TChartCurveLogic, public TSignalCurveLogic {
public:
    explicit TSignalHost(std::unique_ptr<TFakeChartPort> port)
        : TChartCurveLogic(std::move(port))
        , TSignalCurveLogic(static_cast<TChartCurveLogic&>(*this))
    { }

    bool IsPointActive(const TCurveRecord&, int32_t) override { return true; }
    void ScrollX(int32_t) override { }
    void ScrollY(int32_t) override { }
    TAxisReference* FindAxisByID(int32_t) override { return nullptr; }
    // The one axis lookup here that answers with an axis; the other two return null, so code run
    // through this host meets no depth axis and finds none by ID.
    TAxisReference* GetXAxisReference() override { return &Time; }
    TAxisReference* GetDepthAxisReference() override { return nullptr; }
    void SaveChartImage(const QString&, const QString&, const QString&, bool, bool) override { }

    // Built after both base classes, so neither base constructor may touch it. Its Axis is set
    // later, by the fixture.
    TAxisReference Time {this};
};

// State is declared before Host and is therefore destroyed after it; the port inside Host works on
// State until the end. Port is a plain pointer into the object Host owns and is good only as long
// as Host lives.
struct TSignalFixture {
    TFakeChartState State;
    TFakeChartPort* Port = nullptr;
    std::unique_ptr<TSignalHost> Host;

    TSignalFixture()
    {
        auto port = std::make_unique<TFakeChartPort>(State);
        // Taken before the move, since port is empty afterwards.
        Port = port.get();
        Host = std::make_unique<TSignalHost>(std::move(port));
        // Ties the time axis to the fake's bottom axis; the marker test later fetches its axis
        // port through Time.
        Host->Time.Axis = Port->BottomAxis();
        Host->MessType = MESSID_FLUO1;
    }
};

// Builds a free-standing axis with just the three properties the axis search is tested on: kind,
// value class and unit.
TAxisReference valueAxis(uint8_t kind, TValueClass valueClass, const QString& unit)
{
    TAxisReference axis;
    axis.ValueKind = kind;
    axis.NumberFormat = InitNumberFormat(valueClass, ChartProcessType);
    axis.UnitText = unit;
    return axis;
}

} // namespace

TEST(SignalCurveLogic, TheTimeUnitSuitsTheLongestCurveUntilTheAxisIsReset)
{
    TSignalFixture f;
    TSignalHost& host = *f.Host;
    ASSERT_TRUE(host.ChooseSignalTimeUnit(20));
    const QString shortUnit = host.Time.UnitText;
    const double shortFactor = host.TimeFactor;
    EXPECT_EQ(shortUnit, QStringLiteral("s"));

    // 50000 is long enough to leave seconds, so both the unit text and the factor must differ from
    // those chosen for 20.
    ASSERT_TRUE(host.ChooseSignalTimeUnit(50000));
    const QString longUnit = host.Time.UnitText;
    const double longFactor = host.TimeFactor;
    EXPECT_NE(longUnit, shortUnit);
    EXPECT_NE(longFactor, shortFactor);
    EXPECT_EQ(SignalTimeAxisTitle(longUnit), QStringLiteral("Time in ") + longUnit);

    // A shorter curve later keeps the unit of the longest one.
    host.ChooseSignalTimeUnit(20);
    EXPECT_EQ(host.Time.UnitText, longUnit);
    EXPECT_EQ(host.TimeFactor, longFactor);

    const TNumberFormatRec seconds = InitNumberFormat(vCycleTimeS, ChartProcessType);
    // Any width other than -1 will do: the reset must put both back to -1, which would go
    // unnoticed if they still had that value.
    host.Time.MaxLabelWidth = host.Time.LabelWidth = 40;
    host.ResetTimeAxis(seconds);
    EXPECT_EQ(host.Time.UnitText, QStringLiteral("s"));
    EXPECT_EQ(host.Time.MaxLabelWidth, -1);
    EXPECT_EQ(host.Time.LabelWidth, -1);
    // The same call with 20 kept the long unit before the reset. Getting seconds now shows that
    // the reset also drops the remembered longest curve, not just the unit text.
    host.ChooseSignalTimeUnit(20);
    EXPECT_EQ(host.Time.UnitText, shortUnit);
    EXPECT_EQ(host.TimeFactor, shortFactor);
}

TEST(SignalCurveLogic, ACurveGoesToTheLastAxisOfItsKind)
{
    TSignalFixture f;
    TAxisReference raw = valueAxis(1, vRawData, {});
    TAxisReference ratio = valueAxis(2, vRatioCalc, {});
    TAxisReference rawAgain = valueAxis(1, vRawData, {});
    TAxisReference named = valueAxis(NamedValueKind, vOd, QStringLiteral("mM"));
    // The positions in this list are the expected results below: raw 0, ratio 1, the second raw 2,
    // named 3. A search that stopped at the first match would give 0 for the raw case instead of
    // 2.
    const std::vector<TAxisReference*> axes {&raw, &ratio, &rawAgain, &named};
    struct {
        const char* Name;
        uint8_t Kind;
        TValueClass Class;
        QString KindName;
        int32_t Axis;
    } cases[] = {
        {"the last of two raw axes", 1, vRawData, {}, 2},
        {"ratio", 2, vRatioCalc, {}, 1},
        {"a kind without axis", 3, vRawData, {}, -1},
        {"raw kind, other value class", 1, vRatioCalc, {}, -1},
        {"named kind by its unit", NamedValueKind, vRawData, QStringLiteral("mM"), 3},
        {"named kind, other unit", NamedValueKind, vOd, QStringLiteral("%"), -1},
    };
    // Ordinary kinds need kind and value class to agree. A named kind goes by its unit instead:
    // "mM" finds axis 3 although the classes differ (vRawData against vOd), while "%" finds
    // nothing although the classes are equal.
    for (const auto& c : cases) {
        TCurveValues values;
        values.ValueKind = c.Kind;
        values.NumberFormat = InitNumberFormat(c.Class, ChartProcessType);
        values.KindName = c.KindName;
        EXPECT_EQ(f.Host->FindCurveAxis(axes, values), c.Axis) << c.Name;
    }
    // With no axes at all the answer is -1 as well, the same as for no match.
    EXPECT_EQ(f.Host->FindCurveAxis({}, TCurveValues {}), -1);
}

TEST(SignalCurveLogic, SpecialLinesGetTheirPenAndColourAndOrdinaryOnesASettingsGroup)
{
    // Special lines are expected one wider than this, so 3. A threshold is red even when a colour
    // is passed in, whereas a max slope line takes the passed colour and has none of its own for
    // NoLineColor.
    constexpr int width = 2;
    struct {
        const char* Name;
        QString Title;
        quint32 Color;
        int Count;
        TSignalLineLook Look;
    } cases[] = {
        {"threshold", QStringLiteral("A1 Threshold"), 0x123456, 3, {true, true, 0, width + 1, true, clRed, false}},
        {"max slope, colour given", QStringLiteral("A1 Max Slope Line"), 0x123456, 3,
            {true, true, 1, width + 1, true, 0x123456, false}},
        {"max slope, no colour", QStringLiteral("A1 Max Slope Line"), NoLineColor, 3,
            {true, true, 1, width + 1, false, NoLineColor, false}},
        {"ordinary", QStringLiteral("A1"), 0, SignalSettingsCurveLimit - 1, {}},
        {"ordinary beyond the limit", QStringLiteral("A1"), 0, SignalSettingsCurveLimit, {}},
    };
    // The fourth case starts from an empty look and differs in this flag alone. It is picked by
    // position, so adding a case before it means changing the index. At SignalSettingsCurveLimit -
    // 1 curves a line still gets registered, at the limit it no longer does.
    cases[3].Look.Registered = true;
    for (const auto& c : cases) {
        const TSignalLineLook look = SignalLineLookOf(c.Title, c.Color, c.Count, width);
        EXPECT_EQ(look.HidePoints, c.Look.HidePoints) << c.Name;
        EXPECT_EQ(look.OwnPen, c.Look.OwnPen) << c.Name;
        // Pen style and width carry meaning only together with OwnPen, so they are left uncompared
        // without it; the colour is treated the same way below.
        if (look.OwnPen) {
            EXPECT_EQ(look.PenStyle, c.Look.PenStyle) << c.Name;
            EXPECT_EQ(look.PenWidth, c.Look.PenWidth) << c.Name;
        }
        EXPECT_EQ(look.OwnColor, c.Look.OwnColor) << c.Name;
        if (look.OwnColor) {
            EXPECT_EQ(look.Color, c.Look.Color) << c.Name;
        }
        EXPECT_EQ(look.Registered, c.Look.Registered) << c.Name;
    }
}

TEST(SignalCurveLogic, AnUpdateCollectsChangedAxesOnceAndOwesOneLayout)
{
    TSignalFixture f;
    TSignalHost& host = *f.Host;
    // Outside an update everything happens at once.
    EXPECT_FALSE(host.NoteAxisChanged(3));
    // True tells the caller to lay out now. The pass that follows reports false because none was
    // owed, yet it still counts in LayoutPasses.
    EXPECT_TRUE(host.LayoutNeeded());
    EXPECT_FALSE(host.BeginLayoutPass());
    EXPECT_EQ(host.LayoutPasses, 1);

    host.SetUpdating(true);
    // True means the change was stored for later. Axis 3 is noted twice but must come out once, in
    // the order of first mention: 3, 5.
    EXPECT_TRUE(host.NoteAxisChanged(3));
    EXPECT_TRUE(host.NoteAxisChanged(5));
    EXPECT_TRUE(host.NoteAxisChanged(3));
    EXPECT_FALSE(host.LayoutNeeded());
    EXPECT_FALSE(host.LayoutNeeded());
    host.SetUpdating(false);
    // Ending the update does not lay out by itself; the debt stays until a pass begins.
    EXPECT_TRUE(host.LayoutPending());
    // Taking the list also empties it, so a second call in the same round gets nothing.
    EXPECT_EQ(host.TakeChangedAxes(), (std::vector<int32_t> {3, 5}));
    EXPECT_TRUE(host.TakeChangedAxes().empty());
    // Returns whether a layout was owed and clears the debt. The two requests made during the
    // update end in this single pass, which brings the count from 1 to 2.
    EXPECT_TRUE(host.BeginLayoutPass());
    EXPECT_FALSE(host.LayoutPending());
    EXPECT_EQ(host.LayoutPasses, 2);
}

TEST(SignalCurveLogic, CurvesOfDataAndClickedCyclesWithoutCycleData)
{
    TSignalFixture f;
    TSignalHost& host = *f.Host;
    const int32_t first = host.AddLineSeries(TDArray {0, 10}, TDArray {1, 2});
    const int32_t second = host.AddLineSeries(TDArray {0, 10}, TDArray {3, 4});
    ASSERT_EQ(second, first + 1);
    auto* data = reinterpret_cast<TEvaluationData*>(&host); // a handle only, never read
    host.Curves[size_t(second)].Data = data;
    EXPECT_EQ(host.CurveOfData(data), second);
    // Null is matched like any other handle: the first curve has no data yet, so it is the one
    // found.
    EXPECT_EQ(host.CurveOfData(nullptr), first);
    host.Curves[size_t(first)].Data = data;
    // When two curves share the same data, the lower index wins.
    EXPECT_EQ(host.CurveOfData(data), first);
    // The handle does not point to real evaluation data, so it has to be gone before the cycle
    // checks below look at these curves.
    host.Curves[size_t(first)].Data = nullptr;
    host.Curves[size_t(second)].Data = nullptr;
    EXPECT_FALSE(TSignalCurveLogic::IsCycleCurve(host.Curves[size_t(first)]));

    // Nothing is switched without a clicked point of a curve that holds cycles.
    struct {
        const char* Name;
        int32_t Curve;
        int32_t Point;
    } cases[] = {{"no click", -1, -1}, {"no point", first, -1}, {"curve gone", 7, 0}, {"no cycle data", first, 0}};
    // Each case stops at a different guard. Index 7 stands for a click remembered from a curve
    // that has since gone: just two curves exist, so it must be refused before it is used as an
    // index.
    for (const auto& c : cases) {
        host.ClickedCurve = c.Curve;
        host.ClickedPoint = c.Point;
        EXPECT_FALSE(host.ToggleClickedCycle()) << c.Name;
    }
    host.ForgetClick();
    EXPECT_EQ(host.ClickedCurve, -1);
    EXPECT_EQ(host.ClickedPoint, -1);
}

TEST(SignalCurveLogic, InjectionsOnePerVolumeGroupPlacedUnderTheTimeAxis)
{
    TSignalFixture f;
    TSignalHost& host = *f.Host;
    const TNumberFormatRec volume = InitNumberFormat(vVolumes, ChartProcessType);
    EXPECT_TRUE(host.AddInjection(1, volume, 20, 5, 10));
    EXPECT_FALSE(host.AddInjection(1, volume, 30, 5, 40)); // the group has its marker
    EXPECT_TRUE(host.AddInjection(2, volume, 30, 5, 50));
    ASSERT_EQ(host.Injections.size(), 2u);
    // The start, 10, plus the 5 before it in the call. The refused second marker of group 1 would
    // have given 45.
    EXPECT_EQ(host.Injections[0].EndTime, 15);
    EXPECT_EQ(host.Injections[0].Hint, InjectionMarkerHint(1, 5, 20, volume));
    EXPECT_EQ(host.Injections[1].VolumeGroup, 2);

    // The fake axis maps a value to the same pixel; the time factor scales the seconds first.
    host.TimeFactor = 2;
    const IAxisPort* axis = host.Time.Port();
    ASSERT_NE(axis, nullptr);
    // Markers that are switched off still get a place each, marked invisible, so the result keeps
    // one entry per injection.
    EXPECT_TRUE(host.PlaceInjections(axis, 8, 200, 0, 90).size() == 2u);
    for (const TMarkerPlace& place : host.PlaceInjections(axis, 8, 200, 0, 90))
        EXPECT_FALSE(place.Visible) << "markers are off";

    // Returns whether the state changed, hence false for the repeated call.
    EXPECT_TRUE(host.SwitchInjections(true));
    EXPECT_FALSE(host.SwitchInjections(true));
    const std::vector<TMarkerPlace> places = host.PlaceInjections(axis, 8, 200, 0, 90);
    ASSERT_EQ(places.size(), 2u);
    // The first marker starts at 10 s, and the factor 2 takes it to pixel 20. The second goes from
    // 50 s to pixel 100, past the limit of 90.
    const TMarkerPlace expected = PlaceInjectionMarker(20, 8, 200, 0, 90, true);
    EXPECT_EQ(places[0].Left, expected.Left);
    EXPECT_EQ(places[0].Top, expected.Top);
    EXPECT_TRUE(places[0].Visible);
    EXPECT_FALSE(places[1].Visible) << "at 100 px, beyond the axis";
    // Without an axis there is nothing to place against, so the list is empty even though two
    // injections are held.
    EXPECT_TRUE(host.PlaceInjections(nullptr, 8, 200, 0, 90).empty());

    host.ForgetInjections();
    EXPECT_TRUE(host.Injections.empty());
}

TEST(SignalCurveLogic, ALegendDragHidesShownMarkersUntilItEnds)
{
    TSignalFixture f;
    TSignalHost& host = *f.Host;
    struct {
        const char* Name;
        bool Shown;
        bool Dragged;
        bool Hidden;
    } cases[] = {
        {"shown, legend dragged", true, true, true},
        {"shown, no legend drag", true, false, false},
        {"off, legend dragged", false, true, false},
    };
    for (const auto& c : cases) {
        host.ShowInjections = c.Shown;
        // Hiding takes both conditions: markers shown and the legend being dragged.
        EXPECT_EQ(host.HideInjectionsForDrag(c.Dragged), c.Hidden) << c.Name;
        // Reports whether the drag had hidden anything and forgets it, so the next call returns
        // false. That also leaves the shared host ready for the following case.
        EXPECT_EQ(host.EndInjectionDrag(), c.Hidden) << c.Name;
        EXPECT_FALSE(host.EndInjectionDrag()) << c.Name;
    }
}

TEST(SignalCurveLogic, RenderedMarkersAreAndedIntoTheRenderingWithThePrintPictureWhenScaled)
{
    const auto filled = [](QSize size, QColor colour) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    };
    // Red and blue tell which picture was drawn, the screen one or the print one.
    const QImage screen = filled({4, 4}, Qt::red);
    const QImage print = filled({8, 8}, Qt::blue);
    const QSize chart(110, 100);
    struct {
        const char* Name;
        QSize Rendered;
        const QImage* Print;
        QPoint At; // where the picture lands
        QColor Colour;
    } cases[] = {
        {"same size: the screen picture", {110, 100}, &print, {20, 12}, Qt::red},
        {"twice the size: the print picture", {210, 200}, &print, {30, 22}, Qt::blue},
        {"twice the size without print picture", {210, 200}, nullptr, {30, 22}, Qt::red},
    };
    // The expected corners follow from the marker at (20, 10). Less a fixed 10, the widths 110 and
    // 210 give a factor of 2, so x becomes 10 + (20 - 10) * 2 = 30. The y value is scaled and then
    // moved down 2: 12 at the same size, 22 at twice the size.
    for (const auto& c : cases) {
        // A fresh white image for each case: white anded with a colour leaves that colour, and an
        // earlier picture would otherwise mix into the next.
        QImage rendering = filled(c.Rendered, Qt::white);
        DrawRenderedMarkers(rendering, {QPoint(20, 10)}, 10, chart, 10, c.Rendered, screen, c.Print);
        // One pixel inside the corner has the picture's colour and one outside is still white,
        // which pins the position closely.
        EXPECT_EQ(rendering.pixelColor(c.At + QPoint(1, 1)), c.Colour) << c.Name;
        EXPECT_EQ(rendering.pixelColor(c.At - QPoint(1, 1)), QColor(Qt::white)) << c.Name;
    }
    // Anded: black stays black under the picture.
    QImage black = filled(chart, Qt::black);
    DrawRenderedMarkers(black, {QPoint(20, 10)}, 10, chart, 10, chart, screen, nullptr);
    // Lies inside the picture, whose corner is at (20, 12); plain painting would have left red
    // here.
    EXPECT_EQ(black.pixelColor(21, 13), QColor(Qt::black));
}
