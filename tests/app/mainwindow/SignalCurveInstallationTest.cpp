// The signal page's composer on the real engine and workflow tree: run 2 (a kinetic run of 30 cycles) open.

#include "app/trees/WorkflowChartTree.h"
#include "app/trees/WorkflowNodes.h"
#include "charts/pages/SignalCurveComposer.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/charts/pages/ChartComposerFakes.h"

#include <gtest/gtest.h>

namespace kivo::test {
namespace {

// The first node of one wavelength below the run's node ("Wavelength: 485, 520").
TWorkflowNode* FirstWavelengthNode(TWorkflowTreeDataSource& tree, TWorkflowNode* runNode)
{
    for (TSelectableTreeNode* child : tree.Descendants(runNode)) {
        auto* node = static_cast<TWorkflowNode*>(child);
        const TEvaluationDataList* list = node->DataList();
        if (list && !list->Temperature && node->Checkable)
            return node;
    }
    return nullptr;
}

TEST(SignalCurveInstallation, CheckedWavelengthAndTwoWellsGiveTwoCurvesOfAllCycles)
{
    StartedInstallation program;
    ASSERT_TRUE(StartProgram(program, true));
    MainWindowFixture window;
    ASSERT_TRUE(window.Load({2}));
    TWorkflowNode* run = window.RunNode(2);
    ASSERT_NE(run, nullptr);
    window.Focus(run);
    TWorkflowNode* wavelength = FirstWavelengthNode(*window.workflow.GetDataSource(), run);
    ASSERT_NE(wavelength, nullptr);
    for (TSelectableTreeNode* node : window.workflow.GetDataSource()->Descendants(run))
        node->Checked = false;
    wavelength->Checked = true;

    // A01 and A03 (rows and columns count from 1).
    const TCellArray wells {{1, 1}, {1, 3}};
    std::unique_ptr<ISignalCurveSource> source = CreateWorkflowSignalSource(
        window.workflow, [&] { return wells; }, [&] { return window.Current(); });
    RecordingSignalController chart;
    TSignalCurveComposer composer(*source, [&] { return &chart; });
    const TSignalFillResult result = composer.ShowSignalCurves(true);
    EXPECT_TRUE(result.Ran && result.HasSeries);
    ASSERT_EQ(chart.Curves.size(), 2u) << chart.Titles().join(", ").toStdString();
    for (const RecordedCurve& curve : chart.Curves) {
        EXPECT_EQ(curve.Values.Points.size(), 30u);
        EXPECT_NE(curve.Values.Data, nullptr);
        EXPECT_FALSE(curve.Values.IsFit);
    }
    EXPECT_NE(chart.Curves[0].Values.Points, chart.Curves[1].Values.Points);
    // The chain's ranges follow as ribbons.
    EXPECT_TRUE(chart.Calls.contains("ranges"));
    // Run 2 used an injector: its markers come with the curves.
    EXPECT_EQ(result.Markers, int32_t(chart.Markers.size()));
    EXPECT_EQ(composer.TimeGrid().size(), 30u);

    // Without checked wells the chart stays empty.
    const TCellArray none;
    std::unique_ptr<ISignalCurveSource> empty = CreateWorkflowSignalSource(
        window.workflow, [&] { return none; }, [&] { return window.Current(); });
    TSignalCurveComposer emptyComposer(*empty, [&] { return &chart; });
    EXPECT_FALSE(emptyComposer.ShowSignalCurves(true).HasSeries);
}

} // namespace
} // namespace kivo::test
