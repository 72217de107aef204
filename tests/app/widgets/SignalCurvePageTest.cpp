/*
 * Runs a signal curve page on real measured data with a recording chart in place of a drawn one.
 * Run 2 of a started installation supplies the workflow tree; a signal source reads the checked
 * node for two wells, and a composer turns that into curves on the recorder. Mouse clicks and key
 * presses on the page's controls then have to arrive as calls on the recorder, and the page's
 * enabled states have to follow the recorder's answers. The steps build on each other: each check
 * relies on the mode left by the one before.
 */
#include "app/widgets/pages/ChartPageWidgets.h"

#include "app/trees/WorkflowChartTree.h"
#include "app/trees/WorkflowNodes.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/charts/pages/ChartComposerFakes.h"
#include "tests/support/gui/WidgetShots.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Records the page's own requests besides the curves.
class PageChartRecorder : public RecordingSignalController {
public:
    bool ZoomMode = false;
    bool Injections = false;
    bool Ribbon = false;
    QStringList Requests;
    void SetZoomMode(bool zoom) override
    {
        ZoomMode = zoom;
        Requests << QStringLiteral("zoom mode %1").arg(zoom);
    }
    // The inverse of the last zoom mode set, so after the page switches the mode, its next query
    // gets a matching answer.
    bool RangesShown() const override { return !ZoomMode; }
    bool HasActiveRibbon() const override { return Ribbon; }
    void SetShowInjections(bool show) override { Injections = show; }
    void ZoomByPercent(bool fromMouse, QPointF, double percent) override
    {
        Requests << QStringLiteral("zoom %1 %2").arg(fromMouse).arg(percent);
    }
    void SetCrosshairActive(bool active) override { Requests << QStringLiteral("crosshair %1").arg(active); }
};

TEST(SignalCurvePage, ControlsDriveTheComposerAndTheChart)
{
    StartedInstallation program;
    ASSERT_TRUE(StartProgram(program, true));
    MainWindowFixture window;
    ASSERT_TRUE(window.Load({2}));
    TWorkflowNode* run = window.RunNode(2);
    ASSERT_NE(run, nullptr);
    window.Focus(run);
    TWorkflowNode* wavelength = nullptr;
    // Every descendant is unchecked first, so the one node checked afterwards is the only source
    // of curves: one node times two wells gives the two curves expected below.
    for (TSelectableTreeNode* child : window.workflow.GetDataSource()->Descendants(run)) {
        auto* node = static_cast<TWorkflowNode*>(child);
        node->Checked = false;
        if (!wavelength && node->DataList() && !node->DataList()->Temperature && node->Checkable)
            wavelength = node;
    }
    ASSERT_NE(wavelength, nullptr);
    wavelength->Checked = true;

    const TCellArray wells {{1, 1}, {1, 3}}; // A01, A03
    // Both lambdas capture by reference, so the wells and the window must outlive the source.
    std::unique_ptr<ISignalCurveSource> source = CreateWorkflowSignalSource(
        window.workflow, [&] { return wells; }, [&] { return window.Current(); });
    PageChartRecorder chart;
    TSignalCurveComposer composer(*source, [&] { return &chart; });
    composer.PageActive = [] { return true; };
    int addRange = 0;
    TSignalCurvePage page(chart, &composer);
    page.OnAddRange = [&] { ++addRange; };
    page.resize(900, 500);
    page.show();

    EXPECT_FALSE(page.AxisSettings->isEnabled());
    // Asked relative to the page, so the answer depends on the label's own state and not on the
    // window being on screen.
    EXPECT_TRUE(page.EmptyLabel->isVisibleTo(&page));
    page.Refill();
    EXPECT_FALSE(page.EmptyLabel->isVisibleTo(&page));
    ASSERT_EQ(chart.Curves.size(), 2u);
    EXPECT_EQ(chart.Curves[0].Values.Points.size(), 30u);
    EXPECT_EQ(chart.Curves[1].Values.Points.size(), 30u);
    EXPECT_TRUE(page.AxisSettings->isEnabled());
    EXPECT_TRUE(page.ThreeD->isEnabled());
    SaveWidgetShot(page, QStringLiteral("signal-curve-page"));

    // Mouse: zoom buttons, the zoom mode switch, the injection markers.
    QTest::mouseClick(page.ZoomIn, Qt::LeftButton);
    QTest::mouseClick(page.ZoomOut, Qt::LeftButton);
    QTest::mouseClick(page.MouseZoom, Qt::LeftButton);
    EXPECT_TRUE(chart.ZoomMode);
    EXPECT_FALSE(page.AddRange->isEnabled());
    QTest::mouseClick(page.ShowInjections, Qt::LeftButton);
    EXPECT_TRUE(chart.Injections);

    // Keys: Space on the focused controls.
    page.ShowRanges->setFocus();
    QTest::keyClick(page.ShowRanges, Qt::Key_Space);
    EXPECT_FALSE(chart.ZoomMode);
    EXPECT_TRUE(page.AddRange->isEnabled());
    page.AddRange->setFocus();
    QTest::keyClick(page.AddRange, Qt::Key_Space);
    EXPECT_EQ(addRange, 1);
    page.ThreeD->setFocus();
    QTest::keyClick(page.ThreeD, Qt::Key_Space);
    EXPECT_TRUE(page.ThreeD->isChecked());
    EXPECT_FALSE(page.AddRange->isEnabled()); // no new range in 3-D
    EXPECT_FALSE(page.Crosshair->isEnabled());
    // The whole list is compared, so an extra, missing or reordered call fails. The zoom factors
    // undo each other: 125 % times 80 % is 100 %. The injection click leaves no entry because the
    // recorder only sets a flag for it.
    EXPECT_EQ(chart.Requests,
        QStringList({"crosshair 0", "zoom 0 125", "zoom 0 80", "zoom mode 1", "zoom mode 0", "crosshair 0"}));

    // A signed run keeps the range commands off.
    page.SetSignedRun(true);
    // Leaving 3-D removes that reason for a disabled button, so the signed run has to be what
    // keeps it off.
    page.ThreeD->setChecked(false);
    EXPECT_FALSE(page.AddRange->isEnabled() || page.ChangeRange->isEnabled());
}

} // namespace
