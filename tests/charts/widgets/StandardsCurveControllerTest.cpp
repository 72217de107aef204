// The standard-curve chart over run 1 of the generated installation (S1-S6 twice, 1 to 100) with a standards
// calculation, and the enzyme-kinetic charts over an in-memory run: titles, the index by group, fitted curves,
// standards switched off in the raw data (the chart rebuilt under the call), the crosshair locked to the standards,
// the axis units and the settings groups per chart.
#include "charts/widgets/ChartControllers.h"

#include "charts/widgets/plot/Chart.h"
#include "charts/widgets/plot/ChartSeries.h"
#include "core/ProgramState.h"
#include "core/errors/AuditTrail.h"
#include "engine/SettingsObjects.h"
#include "engine/kinds/fits/EnzymKinProcess.h"
#include "engine/kinds/fits/StandardsCalcProcess.h"
#include "tests/charts/widgets/ChartTestController.h"
#include "tests/data/DalFixture.h"
#include "tests/support/gui/RecordingChartSettings.h"
#include "tools/harness/EngineTestRuns.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace kivo;
using namespace kivo::test;

namespace {

// The standards of group g of the process's first record.
TStandardPoints standardsOf(const TFitCalcProcess& process, int g, TEvaluationData* data)
{
    const TResultRecChrom& record = process.GroupResults().front();
    const TResultRecGrp& group = record.groups[size_t(g)];
    TStandardPoints points;
    points.X = group.x;
    points.Y = group.y;
    points.Errors = group.deviations;
    points.Wells.assign(group.cells.begin(), group.cells.end());
    points.GroupCount = int32_t(record.groups.size());
    points.GroupIndex = g;
    points.Data = data;
    points.GroupName = group.name;
    points.ChannelName = record.channel;
    points.ChromaticName = record.chromatic;
    points.ProcessID = process.GetID();
    points.Title = QStringLiteral("Standards");
    points.ValueKind = 2;
    return points;
}

// Rebuilds the chart whenever the standards calculation has new results, as the main window does.
class Rebuilder : public IProcessObserver {
public:
    std::function<void()> Rebuild;
    int Count = 0;
    void SourceCleared(int32_t) override { }
    TEvaluationProcess* GetProcess() override { return nullptr; }
    void SourceChanged(int32_t) override
    {
        ++Count;
        Rebuild();
    }
    void SourceDestroyed(int32_t) override { }
};

class StandardsChart : public ::testing::Test {
protected:
    void SetUp() override
    {
        chart = ShowBandChart(window, QStringLiteral("StandardsCurve"));
        ProgramState().CurrentMeasType = MESSID_ABSORP;
        manager.NewChain();
        int32_t id = -1;
        manager.CreateRawDataProcess(1, id);
        chain = manager.GetChain(-1);
        ASSERT_NE(chain, nullptr);
        TStdCalcObj settings;
        settings.SetFitTypeClass(TFitTypeClass(ftLinReg, GetFitTypeName(ftLinReg), GetFitTypeName(ftLinReg)));
        fit = AddProcess<TStandardsCalcProcess>(*chain, RootOf(*chain)->GetID(), settings);
        ASSERT_FALSE(fit->GroupResults().empty());
        controller = std::make_unique<TStandardsCurveController>(chart);
    }
    void TearDown() override
    {
        controller.reset();
        ResetProgramState();
    }

    // The standards of group 0 and their fitted curve.
    void build()
    {
        controller->ClearSeries();
        quint32 color = 0;
        controller->BuildAxes(standardsOf(*fit, 0, RootOf(*chain)->GetData(0)), color);
        const TResultRecChrom& record = fit->GroupResults().front();
        TGroupCurve curve;
        fit->GetFitCurve(record.channel, record.chromatic, 0, 0, 100, curve.X, curve.Y);
        curve.Data = std::make_unique<TStdCurveData>();
        curve.Data->ChromaticName = record.chromatic;
        curve.Data->ChannelName = record.channel;
        curve.Data->GroupName = record.groups[0].name;
        curve.Data->Process = fit;
        curve.ProcessID = fit->GetID();
        curve.GroupCount = int32_t(record.groups.size());
        curve.Title = QStringLiteral("Fit");
        controller->AddGroupCurve(std::move(curve));
    }
    const TPlate& plate() const { return *chain->PlateManager()->GetPlate(0); }

    QWidget window;
    TChart* chart = nullptr;
    RecordingChartSettingsRegistry registry;
    GeneratedRunAccess access;
    ScopedProcessManager manager;
    TProcessChain* chain = nullptr;
    TStandardsCalcProcess* fit = nullptr;
    std::unique_ptr<TStandardsCurveController> controller;
};

} // namespace

TEST_F(StandardsChart, OneGroupWithItsFittedCurve)
{
    ASSERT_EQ(fit->GroupResults().front().groups.size(), 1u);
    build();
    ASSERT_EQ(controller->Curves.size(), 2u);
    EXPECT_EQ(controller->Curves[0].Series->Title(), " Standards ");
    EXPECT_EQ(controller->Curves[1].Series->Title(), " Fit ");
    EXPECT_EQ(controller->Curves[0].Series->Count(), 6);
    EXPECT_EQ(controller->Curves[1].Kind, 1);
    EXPECT_EQ(controller->Curves[1].Series->SeriesColor(), controller->Curves[0].Series->SeriesColor());
    EXPECT_EQ(controller->FitPairs, (std::vector<std::pair<int32_t, int32_t>> {{1, 0}}));
    EXPECT_EQ(controller->Axes.size(), 1u);
    EXPECT_EQ(registry.Calls.count(QStringLiteral("RegisterStandardsAxis Y")), 1);
    EXPECT_EQ(registry.Calls.filter(QStringLiteral("RegisterStandardsSeries Standards ")).size(), 1);

    // The same group again adds nothing and gives the first curve's colour.
    quint32 color = 0;
    controller->BuildAxes(standardsOf(*fit, 0, RootOf(*chain)->GetData(0)), color);
    EXPECT_EQ(controller->Curves.size(), 2u);
    EXPECT_EQ(color, controller->Curves[0].Series->SeriesColor());

    // A fit of one point runs to (0, 0).
    TGroupCurve single;
    single.X = {50};
    single.Y = {1};
    single.Data = std::make_unique<TStdCurveData>();
    single.Data->ChromaticName = fit->GroupResults().front().chromatic;
    single.Data->ChannelName = fit->GroupResults().front().channel;
    single.Data->GroupName = fit->GroupResults().front().groups[0].name;
    single.ProcessID = fit->GetID();
    TChartSeries* series = controller->AddGroupCurve(std::move(single));
    ASSERT_NE(series, nullptr);
    ASSERT_EQ(series->Count(), 2);
    EXPECT_EQ(series->XValue(1), 0);
    EXPECT_EQ(series->YValue(1), 0);

    // A group whose standards are not shown gets no curve.
    TGroupCurve stray;
    stray.X = {1, 2};
    stray.Y = {1, 2};
    stray.Data = std::make_unique<TStdCurveData>();
    stray.Data->GroupName = QStringLiteral("nowhere");
    stray.ProcessID = fit->GetID();
    EXPECT_EQ(controller->AddGroupCurve(std::move(stray)), nullptr);
}

TEST_F(StandardsChart, ToggledStandardExcludesItsWellsAndTheChartIsRebuilt)
{
    build();
    const TCellArray wells = controller->Curves[0].Wells[0];
    ASSERT_EQ(wells.size(), 2u);
    Rebuilder rebuilder;
    rebuilder.Rebuild = [this] { build(); };
    fit->AddObserver(&rebuilder);
    int changed = 0;
    TChartCallbacks callbacks;
    callbacks.OnStandardsChanged = [&changed] { ++changed; };
    controller->SetCallbacks(callbacks);

    // A click on the fitted curve stores no point: toggling changes nothing.
    controller->StandardsPointClick(controller->Curves[1].Series, 3);
    controller->ToggleClickedPoint();
    EXPECT_EQ(rebuilder.Count, 0);
    EXPECT_EQ(changed, 0);

    const std::vector<double> before = fit->GroupResults().front().groups[0].x;
    controller->StandardsPointClick(controller->Curves[0].Series, 0);
    ASSERT_EQ(controller->ClickedPoint, 0);
    controller->ToggleClickedPoint();
    for (const TCell& cell : wells)
        EXPECT_NE(plate().FindWell(MakeWellName(cell.Row, cell.Col))->State(), 0);
    EXPECT_EQ(rebuilder.Count, 1);
    EXPECT_EQ(changed, 1);
    EXPECT_NE(fit->GroupResults().front().groups[0].x, before);
    EXPECT_EQ(controller->ClickedPoint, -1); // the rebuilt chart holds no click

    // The point of those wells counts as inactive; switched on again its wells are used.
    TCurveRecord rec;
    rec.Wells = {wells};
    EXPECT_FALSE(controller->IsPointActive(rec, 0));
    controller->SetPointActive(rec, 0, true);
    for (const TCell& cell : wells)
        EXPECT_EQ(plate().FindWell(MakeWellName(cell.Row, cell.Col))->State(), 0);
    EXPECT_TRUE(controller->IsPointActive(rec, 0));
    EXPECT_EQ(fit->GroupResults().front().groups[0].x, before);
    fit->RemoveObserver(&rebuilder);
}

TEST_F(StandardsChart, CrosshairLockedToTheStandards)
{
    build();
    const TChartSeries* standards = controller->Curves[0].Series;
    ASSERT_GE(standards->Count(), 3);
    controller->SelectCurve(1);
    controller->SetCrosshairActive(true);
    controller->SetCrosshairLockToData(true);
    const double x1 = standards->XValue(1);
    const double x2 = standards->XValue(2);
    controller->MoveCrosshairToX(x1 + (x2 - x1) * 0.7);
    EXPECT_DOUBLE_EQ(controller->GetCrosshairX(), x2);
    controller->MoveCrosshairToX(x1 + (x2 - x1) * 0.2);
    EXPECT_DOUBLE_EQ(controller->GetCrosshairX(), x1);
}

TEST_F(StandardsChart, ConcentrationAxisTitleTakesTheUnit)
{
    const struct {
        const char* unit;
        const char* title;
    } cases[] = {{"ug/ml", "Concentrations in ug/ml"}, {"mM", "Concentrations in mM"}, {"", "Concentrations"}};
    for (const auto& c : cases) {
        controller->SetXAxisUnit(QString::fromUtf8(c.unit), true);
        EXPECT_EQ(chart->BottomAxis()->Title(), QString::fromUtf8(c.title)) << c.unit;
        EXPECT_EQ(controller->XAxis->Title, QString::fromUtf8(c.title));
    }
}

namespace {

class EnzymeCharts : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestRunBuilder builder(96);
        QStringList wells;
        for (int i = 1; i <= 6; ++i)
            builder.Content(
                QStringLiteral("A"), QStringLiteral("S%1").arg(i), QStringList {MakeWellName(1, i)}, 10.0 * i);
        chain = &manager.OpenRun(builder.Cycles(3).Build());
        TEnzymKinObj settings(3);
        settings.EnzymEquation = EE_MICHAELIS;
        settings.UnitString = QStringLiteral("µmol");
        process = AddProcess<TEnzymKinProcess>(*chain, RootOf(*chain)->GetID(), settings);
        first = ShowBandChart(window, QStringLiteral("MichaelisChart"));
        first->SetTitleLines({QStringLiteral("Michaelis-Menten fit")});
    }

    TStandardPoints points(const QString& group) const
    {
        TStandardPoints p;
        p.X = {1, 10, 100};
        p.Y = {1, 2, 3};
        p.GroupName = group;
        p.ProcessID = process->GetID();
        p.Title = group;
        p.ValueKind = 14;
        p.Wells = {{{1, 1}}, {{1, 2}}, {{1, 3}}};
        return p;
    }

    QWidget window;
    TChart* first = nullptr;
    RecordingChartSettingsRegistry registry;
    ScopedProcessManager manager;
    TProcessChain* chain = nullptr;
    TEnzymKinProcess* process = nullptr;
};

} // namespace

TEST_F(EnzymeCharts, LogarithmicAxisTakesTheNextGroupAndUnitsDetachOnlyOnce)
{
    TSaturationCurveController controller(first, QStringLiteral("MichaelisChart"));
    registry.Calls.clear();
    controller.SetXAxisUnit(QStringLiteral("µmol"), true);
    EXPECT_FALSE(registry.Calls.join('\n').contains(QStringLiteral("UnregisterGroupAxis")));
    EXPECT_EQ(first->BottomAxis()->Title(), QStringLiteral("µmol"));
    controller.SetXAxisUnit(QStringLiteral("mmol"), true);
    EXPECT_TRUE(registry.Calls.join('\n').contains(QStringLiteral("UnregisterGroupAxis")));
    EXPECT_EQ(first->BottomAxis()->Title(), QStringLiteral("mmol"));

    quint32 color = 0;
    TStandardPoints a = points(QStringLiteral("A"));
    a.XLog = true;
    controller.BuildAxesWithCurrentScales(a, color); // the axis is linear: the flag is not taken
    EXPECT_FALSE(controller.XAxis->Axis->Logarithmic());
    controller.SetLogScales(true, false);
    controller.BuildAxesWithCurrentScales(points(QStringLiteral("B")), color);
    EXPECT_TRUE(controller.XAxis->Axis->Logarithmic());
    EXPECT_EQ(controller.Curves.size(), 2u);
}

TEST_F(EnzymeCharts, OneProcessOnTwoChartsHasTwoSeriesGroups)
{
    QWidget otherWindow;
    TChart* second = ShowBandChart(otherWindow, QStringLiteral("LineweaverChart"));
    second->SetTitleLines({QStringLiteral("Lineweaver-Burk")});
    TSaturationCurveController michaelis(first, QStringLiteral("MichaelisChart"));
    TSaturationCurveController lineweaver(second, QStringLiteral("LineweaverChart"));
    quint32 color = 0;
    michaelis.BuildAxesWithCurrentScales(points(QStringLiteral("A")), color);
    lineweaver.BuildAxesWithCurrentScales(points(QStringLiteral("A")), color);
    QStringList series;
    for (const QString& call : registry.Calls) {
        if (call.startsWith(QStringLiteral("RegisterSaturationSeries")))
            series << call;
    }
    ASSERT_EQ(series.size(), 2);
    EXPECT_NE(series[0], series[1]);
    EXPECT_TRUE(series[0].contains(QStringLiteral("MichaelisChart")));

    // The Km line: dashed, out of the legend, its label bold at its second point.
    TGroupCurve km;
    km.X = {5, 5};
    km.Y = {0, 3};
    km.Marker = true;
    km.Color = 0x0000FF;
    km.Data = std::make_unique<TStdCurveData>();
    km.Data->GroupName = QStringLiteral("A");
    km.ProcessID = process->GetID();
    km.Title = QStringLiteral("Km (5 µmol)");
    TChartSeries* line = michaelis.AddGroupCurve(std::move(km));
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->ShowInLegend());
    EXPECT_EQ(line->LinePen().Style, 1);
    EXPECT_EQ(line->SeriesColor(), 0x0000FFu);
    EXPECT_TRUE(line->MarksFont().bold());
    ASSERT_NE(michaelis.PointLabels.back(), nullptr);
    EXPECT_EQ(*michaelis.PointLabels.back(), (QStringList {QString(), QStringLiteral("Km (5 µmol)")}));
}
