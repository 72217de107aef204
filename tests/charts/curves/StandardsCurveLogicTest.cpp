// The standard-curve charts' own state driven through a chart without widgets: the standards index and the fit
// pairs, which click picks a standard, what a process or the selection answers, where the locked crosshair goes,
// forgetting the curves, and the settings names of the standards and enzyme-kinetic charts.
#include "charts/curves/StandardsCurveLogic.h"
#include "charts/SignalCurveRules.h"
#include "charts/curves/ChartCurveLogic.h"
#include "core/formats/NumberFormats.h"
#include "engine/SettingsObjects.h"
#include "model/EvaluationData.h"
#include "tests/charts/FakeChartPort.h"
#include "tests/support/gui/RecordingChartSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <variant>
#include <vector>

using namespace kivo;
using kivo::test::TFakeChartPort;
using kivo::test::TFakeChartState;
using kivo::test::TFakeSeries;

namespace {

// The concentration axis is the x axis here. The signal axis is not reachable through any
// override, since FindAxisByID gives null, so the tests hand it to the logic themselves.
class TStandardsHost final : public TChartCurveLogic, public TStandardsCurveLogic {
public:
    explicit TStandardsHost(std::unique_ptr<TFakeChartPort> port)
        : TChartCurveLogic(std::move(port))
        , TStandardsCurveLogic(static_cast<TChartCurveLogic&>(*this))
    { }

    bool IsPointActive(const TCurveRecord&, int32_t) override { return true; }
    void ScrollX(int32_t) override { }
    void ScrollY(int32_t) override { }
    TAxisReference* FindAxisByID(int32_t) override { return nullptr; }
    TAxisReference* GetXAxisReference() override { return &Concentration; }
    TAxisReference* GetDepthAxisReference() override { return nullptr; }
    void SaveChartImage(const QString&, const QString&, const QString&, bool, bool) override { }

    TAxisReference Concentration {this};
    TAxisReference Signal {this};
};

// Curve 0: standards of group A (points only, x 1 2 4, y 10 20 40); curve 1: their fitted curve (a line, x 0..5,
// y = 10x); curve 2: standards of group B, measured at another chromatic.
struct TStandardsFixture {
    TFakeChartState State;
    TFakeChartPort* Port = nullptr;
    std::unique_ptr<TStandardsHost> Host;
    TEvaluationData DataA;
    // This chromatic differs from the one of DataA. The fit below carries DataA's chromatic and
    // channel names, so it must not be found for DataB, even with the same process.
    TEvaluationData DataB {std::make_unique<TChromatic>(1, QStringLiteral("485"), QStringLiteral("535"))};
    // Serves as an identity only: the same address goes into the fit, and the tests compare it
    // without reading through it.
    const TEvaluationProcess* Process = reinterpret_cast<const TEvaluationProcess*>(&State);

    TStandardsFixture()
    {
        auto port = std::make_unique<TFakeChartPort>(State);
        Port = port.get();
        Host = std::make_unique<TStandardsHost>(std::move(port));
        Host->Concentration.Axis = Port->BottomAxis();
        // These position numbers come back as the first argument of OnAxisRebuild, which is how a
        // test tells which of the two axes was rebuilt.
        Host->Concentration.Position = 3;
        Host->Signal.Axis = Port->LeftAxis();
        Host->Signal.Position = 0;
        // Both ranges lie above zero, as a logarithmic scale needs. The test of the concentration
        // range also expects exactly these ends.
        Port->Bottom.ScaleValue.SetMinMax(0.5, 8);
        Port->Left.ScaleValue.SetMinMax(1, 100);
        // The order of the three additions fixes the curve numbers 0, 1 and 2 that the tests use
        // throughout.
        standards({1, 2, 4}, {10, 20, 40}, &DataA, "A");
        Host->AddLineSeries(TDArray {0, 1, 2, 3, 4, 5}, TDArray {0, 10, 20, 30, 40, 50});
        Series(1).PointsVisible = false;
        auto fit = std::make_unique<TStdCurveData>();
        fit->Process = const_cast<TEvaluationProcess*>(Process);
        fit->ChromaticName = DataA.GetChromaticName();
        fit->ChannelName = DataA.GetChannelName();
        fit->GroupName = QStringLiteral("A");
        Host->Curves[1].Kind = 1;
        // Pairs the fitted curve 1 with its standards, curve 0, and hands the fit's data over to
        // the host. Names and process have to be filled in before, as the local pointer is empty
        // afterwards.
        Host->AddFit(1, 0, std::move(fit));
        standards({1, 3}, {5, 15}, &DataB, "B");
    }
    // Adds one group of standards: a series with its line hidden, the evaluation data behind it,
    // one well per point and an entry in the index. Three points get the cells (0, 0), (0, 1) and
    // (0, 2). The curve has to exist before AddToIndex, which ignores an index outside the curves.
    void standards(TDArray x, TDArray y, TEvaluationData* data, const char* group)
    {
        const int32_t index = Host->AddLineSeries(x, y);
        Series(size_t(index)).LineVisible = false;
        TCellArrayArray wells;
        for (size_t i = 0; i < x.size(); ++i)
            wells.push_back({TCell {0, int32_t(i)}});
        Host->SetCurveData(index, data, wells, 0, false);
        Host->AddToIndex(7, QStringLiteral("1"), QStringLiteral("ch"), QString::fromLatin1(group), index);
    }
    // Counts the port's series in the order they were made, while Handle counts the host's curves.
    // The tests use one number for both, which works as long as each curve here makes exactly one
    // series and nothing else makes any before them.
    TFakeSeries& Series(size_t index) const { return *Port->All[index]; }
    TChartSeries* Handle(size_t index) const { return Host->Curves[index].Series; }
};

} // namespace

TEST(StandardsCurveLogic, IndexAndFitPairsLeadEveryCurveToItsStandards)
{
    TStandardsFixture f;
    // The four parts form one key. The lookups below change one part at a time, "2" for "1" and 8
    // for 7, and each change alone makes the group unfindable.
    const TCurveRecordGroup* a = f.Host->FindCurveRecordGroup(7, "1", "ch", "A");
    const TCurveRecordGroup* b = f.Host->FindCurveRecordGroup(7, "1", "ch", "B");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->CurveIndex, 0);
    EXPECT_EQ(b->CurveIndex, 2);
    EXPECT_EQ(f.Host->FindCurveRecordGroup(7, "2", "ch", "A"), nullptr);
    EXPECT_EQ(f.Host->FindCurveRecordGroup(8, "1", "ch", "A"), nullptr);

    // Standards lead to themselves, the fitted curve 1 leads through its pair to curve 0, and a
    // number on either side of the three curves gives -1.
    struct {
        int32_t Curve;
        int32_t Data;
    } const cases[] = {{0, 0}, {1, 0}, {2, 2}, {-1, -1}, {3, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(f.Host->DataCurve(c.Curve), c.Data) << c.Curve;
    // An index out of the curves files nothing.
    f.Host->AddToIndex(9, "1", "ch", "A", 5);
    EXPECT_EQ(f.Host->FindCurveRecordGroup(9, "1", "ch", "A"), nullptr);
}

TEST(StandardsCurveLogic, OnlyAPointOfStandardsDrawnWithoutLineCanBeSwitched)
{
    TStandardsFixture f;
    // A series the host has no curve for, to see that a click on it is answered with -1 for both
    // curve and point.
    TFakeSeries stray;
    // The clicked curve is recorded even when its point may not be switched, so 2 with -1 means
    // that the curve was recognised but the point refused. The fitted curve is refused although
    // its flags are the same as those of the accepted standards: being drawn without a line is not
    // enough.
    struct {
        const char* Name;
        TChartSeries* Series;
        bool LineShown;
        bool PointsShown;
        int32_t Curve;
        int32_t Point;
    } const cases[] = {
        {"standards", f.Handle(2), false, true, 2, 1},
        {"standards drawn with a line", f.Handle(2), true, true, 2, -1},
        {"standards without points", f.Handle(2), false, false, 2, -1},
        {"fitted curve", f.Handle(1), false, true, 1, -1},
        {"a series of no curve", TFakeChartPort::Handle(stray), false, true, -1, -1},
        {"no series", nullptr, false, true, -1, -1},
    };
    for (const auto& c : cases) {
        // Both series get the same flags, so the different answers for curves 1 and 2 come from
        // the curves and not from how they are drawn.
        for (TFakeSeries* s : {&f.Series(1), &f.Series(2)}) {
            s->LineVisible = c.LineShown;
            s->PointsVisible = c.PointsShown;
        }
        // The 5 is a mark from an imagined earlier click. A refused click has to overwrite it with
        // -1; leaving it would let an old point be switched.
        f.Host->ClickedCurve = f.Host->ClickedPoint = 5;
        f.Host->StandardsPointClick(c.Series, 1);
        EXPECT_EQ(f.Host->ClickedCurve, c.Curve) << c.Name;
        EXPECT_EQ(f.Host->ClickedPoint, c.Point) << c.Name;
    }
}

TEST(StandardsCurveLogic, ProcessAndSelectionAnswerWithTheFitFirstThenTheData)
{
    TStandardsFixture f;
    EXPECT_EQ(f.Host->ProcessCurveIndex(&f.DataA, f.Process), 1); // the fit of the process
    EXPECT_EQ(f.Host->ProcessCurveIndex(&f.DataB, f.Process), 2); // no fit at B's chromatic: its standards
    EXPECT_EQ(f.Host->ProcessCurveIndex(&f.DataA, nullptr), 0); // another process: the data's curve
    EXPECT_EQ(f.Host->ProcessCurveIndex(nullptr, f.Process), -1);

    f.Host->SelectedIndex = 1;
    const TSelectedCurveData fit = f.Host->SelectedCurveData();
    // Which type the variant holds is asserted first, since std::get throws when another one is
    // inside.
    ASSERT_TRUE(std::holds_alternative<const TCurveData*>(fit));
    EXPECT_EQ(std::get<const TCurveData*>(fit)->GroupName, "A");
    f.Host->SelectedIndex = 2;
    const TSelectedCurveData data = f.Host->SelectedCurveData();
    ASSERT_TRUE(std::holds_alternative<const TEvaluationData*>(data));
    EXPECT_EQ(std::get<const TEvaluationData*>(data), &f.DataB);
    // With no selection the variant holds monostate, so a caller has to ask for the type before
    // reading a pointer.
    f.Host->SelectedIndex = -1;
    EXPECT_TRUE(std::holds_alternative<std::monostate>(f.Host->SelectedCurveData()));
}

TEST(StandardsCurveLogic, LockedCrosshairGoesToTheNearestStandardOrOntoTheSelectedFit)
{
    TStandardsFixture f;
    // These two stand in for the fit y = 10x and its inverse. Other curves get NaN, so a standards
    // case that wrongly asked the fit would fail.
    const auto yAtX = [](int32_t curve, double x) { return curve == 1 ? 10 * x : std::nan(""); };
    const auto xAtY = [](int32_t curve, double y) { return curve == 1 ? y / 10 : std::nan(""); };
    const auto none = [](int32_t, double) { return std::nan(""); };
    // Horizontal means that the value is an x. For the standards (1, 10), (2, 20), (4, 40) an x of
    // 2.8 is 0.8 from 2 and 1.2 from 4, so (2, 20) is taken; a y of 33 is 7 from 40 and 13 from
    // 20, so (4, 40). With the fit selected the nearest standard gives only one coordinate: 3.5
    // goes to x 4 and the fit gives 40, and 12 goes to y 10 and the inverse gives 1.
    struct {
        const char* Name;
        int32_t Selected;
        bool Horizontal;
        double Value;
        bool Found;
        double X;
        double Y;
    } const cases[] = {
        {"standards, by x", 0, true, 2.8, true, 2, 20},
        {"standards, by y", 0, false, 33, true, 4, 40},
        {"fit, at the nearest standard's x", 1, true, 3.5, true, 4, 40},
        {"fit, at the nearest standard's y", 1, false, 12, true, 1, 10},
        {"no selection", -1, true, 2, false, 0, 0},
    };
    for (const auto& c : cases) {
        f.Host->SelectedIndex = c.Selected;
        double x = 0, y = 0;
        EXPECT_EQ(f.Host->CrosshairTarget(c.Horizontal, c.Value, yAtX, xAtY, x, y), c.Found) << c.Name;
        // The coordinates are compared only after a success; a failed call promises nothing about
        // them here.
        if (c.Found) {
            EXPECT_DOUBLE_EQ(x, c.X) << c.Name;
            EXPECT_DOUBLE_EQ(y, c.Y) << c.Name;
        }
    }
    // The fit gives no value there: the crosshair stays.
    f.Host->SelectedIndex = 1;
    double x = 0, y = 0;
    EXPECT_FALSE(f.Host->CrosshairTarget(true, 2, none, none, x, y));
    // Standards whose values are all gaps have no nearest point.
    f.Series(0).X.assign(3, std::nan(""));
    f.Host->SelectedIndex = 0;
    EXPECT_FALSE(f.Host->CrosshairTarget(true, 2, yAtX, xAtY, x, y));
}

TEST(StandardsCurveLogic, ForgettingTheStandardsLeavesTheCurvesOwningNothing)
{
    TStandardsFixture f;
    // The data of curve 0 is a member of the fixture and not on the heap. Forgetting therefore has
    // to clear the flag and let go of the data without deleting it.
    f.Host->Curves[0].OwnsData = true;
    f.Host->ClickedCurve = 2;
    f.Host->ClickedPoint = 1;
    f.Host->ForgetStandards();
    for (const TCurveRecord& rec : f.Host->Curves) {
        EXPECT_FALSE(rec.OwnsData);
        EXPECT_TRUE(rec.Wells.empty());
    }
    EXPECT_TRUE(f.Host->Concentrations.empty());
    EXPECT_TRUE(f.Host->FitPairs.empty());
    EXPECT_EQ(f.Host->ClickedCurve, -1);
    EXPECT_EQ(f.Host->ClickedPoint, -1);
    EXPECT_EQ(f.Host->DataCurve(1), -1); // no pair leads the fit to its standards now
    // ForgetStandards clears the pairs, and DropFits is the separate step after which a selected
    // fitted curve no longer answers with fit data.
    f.Host->DropFits();
    f.Host->SelectedIndex = 1;
    EXPECT_FALSE(std::holds_alternative<const TCurveData*>(f.Host->SelectedCurveData()));
}

TEST(StandardsCurveLogic, SwitchingALogScaleRebuildsOnlyAnAxisThatChanged)
{
    TStandardsFixture f;
    struct TRebuild {
        uint8_t Position;
        bool Log;
    };
    std::vector<TRebuild> rebuilds;
    bool refuse = false;
    TChartCallbacks callbacks;
    // The maximum comes before the minimum in this signature. The wanted flag is a reference
    // through which the handler can overrule the switch: when refusing, it sets the opposite of
    // what was asked, and the axis stays as it was.
    callbacks.OnAxisRebuild = [&](uint8_t position, bool log, bool&, bool& wanted, double maximum, double minimum) {
        rebuilds.push_back({position, log});
        EXPECT_LT(minimum, maximum);
        if (refuse)
            wanted = !log;
    };
    f.Host->SetCallbacks(callbacks);

    // Both start as true so that the false found afterwards must have been written by LogScales.
    bool xLog = true, yLog = true;
    EXPECT_TRUE(f.Host->LogScales(&f.Host->Signal, xLog, yLog));
    EXPECT_FALSE(xLog);
    EXPECT_FALSE(yLog);

    // The concentration axis changes from linear to logarithmic, which causes the one rebuild
    // counted below, at position 3.
    f.Host->SwitchLogScale(&f.Host->Concentration, true);
    f.Host->SwitchLogScale(&f.Host->Signal, false); // unchanged: no rebuild
    ASSERT_EQ(rebuilds.size(), 1u);
    EXPECT_EQ(rebuilds[0].Position, 3);
    EXPECT_TRUE(rebuilds[0].Log);
    EXPECT_TRUE(f.Host->LogScales(&f.Host->Signal, xLog, yLog));
    EXPECT_TRUE(xLog);
    EXPECT_FALSE(yLog);

    // The rebuild may keep the axis as it was.
    refuse = true;
    // A refused switch still calls the handler, so the count goes to 2, but the scale reads as
    // linear afterwards.
    f.Host->SwitchLogScale(&f.Host->Signal, true);
    ASSERT_EQ(rebuilds.size(), 2u);
    EXPECT_EQ(rebuilds[1].Position, 0);
    EXPECT_TRUE(f.Host->LogScales(&f.Host->Signal, xLog, yLog));
    EXPECT_FALSE(yLog);

    // Without a signal axis only the concentration axis answers; without an axis nothing switches.
    EXPECT_FALSE(f.Host->LogScales(nullptr, xLog, yLog));
    EXPECT_TRUE(xLog);
    f.Host->SwitchLogScale(nullptr, true);
    // An axis reference without an axis behind it is treated like no reference at all: the count
    // of rebuilds stays at 2.
    f.Host->Signal.Axis = nullptr;
    f.Host->SwitchLogScale(&f.Host->Signal, true);
    EXPECT_EQ(rebuilds.size(), 2u);
}

TEST(StandardsCurveLogic, ConcentrationRangeIsTheShownOneAndNoneWhenEmpty)
{
    TStandardsFixture f;
    double minimum = 0, maximum = 0;
    EXPECT_TRUE(f.Host->ConcentrationRange(minimum, maximum));
    EXPECT_EQ(minimum, 0.5);
    EXPECT_EQ(maximum, 8);
    // Equal ends make an empty range, which is answered with false just like a missing axis.
    f.Port->Bottom.ScaleValue.SetMinMax(3, 3);
    EXPECT_FALSE(f.Host->ConcentrationRange(minimum, maximum));
    f.Host->Concentration.Axis = nullptr;
    EXPECT_FALSE(f.Host->ConcentrationRange(minimum, maximum));
}

TEST(StandardsCurveLogic, AxesAndSeriesRegisterUnderTheirChartsNames)
{
    // The registry is not passed to any call below, yet it records them. It therefore has to exist
    // before the first registration and live until the last check.
    test::RecordingChartSettingsRegistry registry;
    TAxisReference axis;
    TFakeSeries series;
    TChartSeries* handle = TFakeChartPort::Handle(series);
    const TStandardsSettingsScope standards {QStringLiteral("StandardsCurve"), false, QString(), QString()};
    // The third text of the scope turns up in the axis calls and the fourth in the series calls,
    // as the expected strings at the end show. The flag makes the calls go to the saturation
    // functions instead of the standards ones.
    const TStandardsSettingsScope saturation {
        QStringLiteral("SaturationCurve"), true, QStringLiteral("Michaelis"), QStringLiteral("MichaelisChart")};

    RegisterStandardsAxisSettings(standards, &axis, true);
    RegisterStandardsAxisSettings(saturation, &axis, false);
    UnregisterStandardsAxisSettings(saturation, &axis, false);
    RegisterStandardsSeriesSettings(standards, handle, QStringLiteral(" Std "), -1);
    RegisterStandardsSeriesSettings(saturation, handle, QStringLiteral(" Std "), -1);
    UnregisterStandardsSeriesSettings(saturation, handle, QStringLiteral(" Std "), -1);
    const qsizetype before = registry.Calls.size();
    // Nothing without an axis or series.
    RegisterStandardsAxisSettings(standards, nullptr, true);
    UnregisterStandardsSeriesSettings(standards, nullptr, QStringLiteral("Std"), -1);
    EXPECT_EQ(registry.Calls.size(), before);

    // Asserted before the entries are read by number, since a missing call would otherwise put the
    // index past the end.
    ASSERT_EQ(registry.Calls.size(), 6);
    EXPECT_TRUE(registry.Calls[0].startsWith("RegisterStandardsAxis")) << registry.Calls[0].toStdString();
    EXPECT_TRUE(registry.Calls[1].startsWith("RegisterSaturationAxis")) << registry.Calls[1].toStdString();
    EXPECT_TRUE(registry.Calls[1].endsWith(" Michaelis")) << registry.Calls[1].toStdString();
    EXPECT_TRUE(registry.Calls[2].contains("Michaelis")) << registry.Calls[2].toStdString();
    EXPECT_TRUE(registry.Calls[2].contains("SaturationCurve")) << registry.Calls[2].toStdString();
    EXPECT_EQ(registry.Calls[3], "RegisterStandardsSeries Std ");
    EXPECT_EQ(registry.Calls[4], "RegisterSaturationSeries Std MichaelisChart");
    // Removing a series goes through a call with a group name and not through a counterpart named
    // after the saturation chart, unlike the registration above.
    EXPECT_EQ(registry.Calls[5], "UnregisterGroupSeries Std MichaelisChart");
}

TEST(StandardsCurveLogic, ConcentrationAxesTakeTheirUnitOrName)
{
    TAxisReference axis;
    InitConcentrationAxis(axis, QStringLiteral("mM"));
    EXPECT_EQ(axis.Title, "Concentrations");
    EXPECT_EQ(axis.UnitText, "mM");
    EXPECT_EQ(axis.ValueKind, 13);
    // The same axis is initialised a second time, so this also shows that title, unit and value
    // kind of the first call are replaced. The name serves as both title and unit.
    InitNamedConcentrationAxis(axis, QStringLiteral("Substrate"));
    EXPECT_EQ(axis.Title, "Substrate");
    EXPECT_EQ(axis.UnitText, "Substrate");
    EXPECT_EQ(axis.ValueKind, NamedValueKind);
    EXPECT_EQ(axis.NumberFormat.ValueClass, InitNumberFormat(vConcentration, ChartProcessType).ValueClass);
}
