// The axis settings dialog's reads and writes on an axis reference of a chart controller, through a chart without
// widgets.
#include "charts/AxisDialogChart.h"
#include "charts/curves/ChartCurveLogic.h"
#include "tests/charts/FakeChartPort.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace kivo;
using kivo::test::TFakeChartPort;
using kivo::test::TFakeChartState;

namespace {

// Smallest concrete controller the tests need. It hands out exactly one axis, Vertical: the lookup
// by ID answers for that axis alone, and the horizontal and depth lookups return null.
class TAxisLogic final : public TChartCurveLogic {
public:
    explicit TAxisLogic(std::unique_ptr<TFakeChartPort> port)
        : TChartCurveLogic(std::move(port))
    { }
    bool IsPointActive(const TCurveRecord&, int32_t) override { return true; }
    void ScrollX(int32_t) override { }
    void ScrollY(int32_t) override { }
    // Compares with the ID Vertical has at the time of the call, so after the fixture's setup only
    // 7 finds it.
    TAxisReference* FindAxisByID(int32_t id) override { return id == Vertical.ID ? &Vertical : nullptr; }
    TAxisReference* GetXAxisReference() override { return nullptr; }
    TAxisReference* GetDepthAxisReference() override { return nullptr; }
    void SaveChartImage(const QString&, const QString&, const QString&, bool, bool) override { }

    TAxisReference Vertical {this};
};

// Keeps the chart's parts and notes each write in order.
class RecordingDialogChart : public IAxisDialogChart {
public:
    QStringList ChartTitle() const override { return Title; }
    void SetChartTitle(const QStringList& lines) override
    {
        Title = lines;
        Log << "chart title";
    }
    // One flag stands for whatever axis is passed; the reference is ignored here and in both axis
    // setters below.
    bool AxisVisible(const TAxisReference&) const override { return Visible; }
    void SetAxisVisible(TAxisReference&, bool visible) override
    {
        Visible = visible;
        Log << "visible";
    }
    void SetAxisTitle(TAxisReference&, const QString& title) override
    {
        AxisTitle = title;
        Log << "axis title";
    }

    // Two lines, so that applying the single line "Fit" shows the whole title being replaced and
    // not just its first line.
    QStringList Title {"Plate 1", "Standards"};
    bool Visible = true;
    QString AxisTitle;
    // The reload callback of the apply test appends here too, which puts chart writes and the
    // reload into one sequence.
    QStringList Log;
};

// Logic owns the port, and Port only points into it, so Port must not be used once Logic is gone.
// State is declared first and therefore destroyed last, after the port that was built from it.
struct AxisDialogChartFixture {
    TFakeChartState State;
    TFakeChartPort* Port = nullptr;
    std::unique_ptr<TAxisLogic> Logic;
    RecordingDialogChart Chart;

    AxisDialogChartFixture()
    {
        auto port = std::make_unique<TFakeChartPort>(State);
        // Has to be taken before the move below, which leaves the local pointer empty.
        Port = port.get();
        Logic = std::make_unique<TAxisLogic>(std::move(port));
        TAxisReference& axis = Logic->Vertical;
        axis.Axis = Port->LeftAxis();
        axis.ID = 7;
        axis.Title = "OD";
        axis.LowerLimit = 0;
        axis.AutoIncrement = false;
        // Range and increment go to the port's axis, not to the reference, so a read that returns
        // 0, 2 and 0.5 must have gone through axis.Axis.
        Port->Left.ScaleValue.SetMinMax(0, 2);
        Port->Left.ScaleValue.DesiredIncrement = 0.5;
    }
};

} // namespace

TEST(AxisDialogChart, ReadTakesTheReferenceThePortsScaleAndTheChartsParts)
{
    AxisDialogChartFixture f;
    // Differs from the recorder's default of true, so the value read back must come from the
    // chart.
    f.Chart.Visible = false;
    const TAxisDialogAxis read = ReadDialogAxis(f.Logic->Vertical, f.Chart);
    EXPECT_EQ(read.ChartTitle, f.Chart.Title);
    EXPECT_EQ(read.Title, "OD");
    EXPECT_EQ(read.LowerLimit, 0);
    EXPECT_FALSE(read.AutoIncrement);
    EXPECT_EQ(read.DesiredIncrement, 0.5);
    EXPECT_EQ(read.ShownMinimum, 0);
    EXPECT_EQ(read.ShownMaximum, 2);
    EXPECT_FALSE(read.Visible);

    // A reference without a chart axis has no scale and no range.
    TAxisReference loose(f.Logic.get());
    const TAxisDialogAxis none = ReadDialogAxis(loose, f.Chart);
    EXPECT_TRUE(std::isnan(none.ShownMinimum));
    EXPECT_EQ(none.DesiredIncrement, 0);
}

TEST(AxisDialogChart, ApplyWritesChartReferenceAndAxisThenReloadsBeforeTheControllerStores)
{
    AxisDialogChartFixture f;
    TAxisSettingsState state;
    state.Load(ReadDialogAxis(f.Logic->Vertical, f.Chart));
    state.Controls.ChartTitle = "Fit";
    state.Controls.Description = "Absorbance";
    state.Controls.Visible = false;
    state.Controls.Increment = 0.25;

    TAxisReference* axis = &f.Logic->Vertical;
    // A leftover width; the callback must find it already reset to -1.
    axis->MaxLabelWidth = 40;
    std::vector<TAxisReference*> reloaded;
    int widthAtReload = 0;
    // Copies the width during the call, because checking it only after Apply would not prove that
    // the reset came before the reload.
    TAxisReferenceTarget target(f.Chart, *f.Logic, axis, [&](TAxisReference* shown) {
        reloaded.push_back(shown);
        widthAtReload = shown->MaxLabelWidth;
        f.Chart.Log << "reload";
    });
    const TAxisApplyResult result = state.Apply(target);
    ASSERT_TRUE(result.Applied) << result.Message.toStdString();
    // The reload comes last, so whatever it shows already includes the new titles and visibility.
    EXPECT_EQ(f.Chart.Log, (QStringList {"chart title", "axis title", "visible", "reload"}));
    EXPECT_EQ(f.Chart.Title, QStringList {"Fit"});
    EXPECT_EQ(f.Chart.AxisTitle, "Absorbance");
    EXPECT_EQ(axis->Title, "Absorbance");
    EXPECT_EQ(f.Port->Left.DesiredIncrement, 0.25);
    EXPECT_FALSE(axis->AutoIncrement);
    // The label width is measured again from the reload on.
    EXPECT_EQ(reloaded, std::vector<TAxisReference*> {&f.Logic->Vertical});
    EXPECT_EQ(widthAtReload, -1);

    // Increment 0: the controller chooses it from now on.
    state.Controls.Increment = 0;
    ASSERT_TRUE(state.Apply(target).Applied);
    EXPECT_TRUE(axis->AutoIncrement);
}
