// The plate page's well-scan display through the real main window, offscreen, on generated well-scanning runs:
// "Display Well Scan" follows the run and the page, switches the plate to colours with the well-scan pictures of
// the channel chosen in the channel box (the tree in its well-scan mode, the legend hidden), a channel change
// redraws the plate, other modes and pages leave the well-scan mode. Also the enzyme page's Previous and Next after
// enzyme kinetic calculations are made and changed.
#include "app/mainwindow/commands/CommandLayout.h"
#include "app/mainwindow/pages/DisplayControls.h"
#include "app/mainwindow/pages/PageSwitch.h"
#include "app/trees/WorkflowGUIController.h"
#include "app/widgets/pages/FitChartPages.h"
#include "app/widgets/pages/LegendBox.h"
#include "core/GlobalGui.h"
#include "engine/kinds/fits/EnzymKinProcess.h"
#include "tests/support/gui/Wait.h"
#include "tests/support/gui/WidgetShots.h"
#include "tools/harness/MainWindowOnRun.h"
#include "views/plate/PlateViewController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTabWidget>

using namespace kivo;
using namespace kivo::test;

namespace {

struct WellScanWindow : InMemoryRunsOf<> {
    using InMemoryRunsOf::InMemoryRunsOf;

    TCommandState State(const char* id) const { return form->CommandStates().State(QString::fromLatin1(id)); }
    QComboBox* Channels() const { return form->PlatePage()->ChannelBox(); }
    QLabel* ChannelLabel() const { return form->PlatePage()->ChannelLabel(); }
    const TChannelChromFilter* Filter() const { return Workflow().ChannelChromFilter; }
    bool WellScanPictures() const
    {
        const auto* plate = dynamic_cast<const TPlateViewController*>(form->GetPlateViewController());
        return plate && plate->WellScan;
    }
    QImage GridPicture() const
    {
        TPlateGrid* grid = form->PlatePage()->Grid();
        grid->viewport()->repaint();
        return grid->viewport()->grab().toImage();
    }
};

TestRunBuilder ScanRun(TMessTypID type, int channels, int chromatics)
{
    TestRunBuilder run(96);
    run.MeasurementType(type).Channels(channels).Content("A", "S1", {"A01", "A02", "B01", "B02"}).FillPlate();
    const char* filters[][2] = {{"485", "520"}, {"544", "590"}};
    for (int i = 0; i < chromatics; ++i)
        run.Chromatic(QString::fromLatin1(filters[i][0]), QString::fromLatin1(filters[i][1]));
    return run.WellScan(gtMatrix);
}

} // namespace

// A fluorescence matrix scan with two chromatics: the command shows on the plate page only; choosing it shows the
// well-scan pictures of the first chromatic, a channel change filters the second and redraws the plate; values
// and the table page leave the well-scan mode.
TEST(WellScanDisplayEndToEnd, CommandChannelBoxAndModeOnAScanRun)
{
    WellScanWindow w(41, ScanRun(MESSID_FLUO1, 1, 2));
    ASSERT_TRUE(w.Ready());
    ASSERT_TRUE(w.Chain()->IsWellScanRun());
    namespace S = ShellCommand;
    EXPECT_TRUE(w.State(S::WellScanMode).Visible);
    EXPECT_TRUE(w.State(S::WellScanMode).Enabled);
    EXPECT_TRUE(w.State(S::ColorMode).Enabled);
    EXPECT_FALSE(w.State(S::WellScanMode).Checked);
    // Filled on opening, hidden until the mode is chosen.
    ASSERT_EQ(w.Channels()->count(), 2);
    EXPECT_EQ(w.ChannelLabel()->text(), QStringLiteral("Wavelength:"));
    EXPECT_FALSE(w.Channels()->isVisible());
    SaveWidgetShot(*w.form, QStringLiteral("WellScanRunOpened"));

    ASSERT_TRUE(w.Trigger(S::WellScanMode));
    TViewRefresh& refresh = w.form->Controller().Refresh();
    EXPECT_EQ(refresh.ViewMode(), TPlateViewMode::Colors);
    EXPECT_TRUE(refresh.WellScanDisplay());
    EXPECT_TRUE(w.State(S::WellScanMode).Checked);
    EXPECT_FALSE(w.State(S::ColorMode).Checked);
    EXPECT_EQ(w.Workflow().DisplayMode(), dmPlateAndTable);
    EXPECT_TRUE(w.WellScanPictures());
    EXPECT_TRUE(w.Channels()->isVisible());
    EXPECT_TRUE(w.ChannelLabel()->isVisible());
    EXPECT_FALSE(w.form->LegendBox(TPageIndex::Plate)->isVisible());
    EXPECT_EQ(w.form->PlatePage()->whatsThis(), QStringLiteral("150"));
    EXPECT_TRUE(w.form->PlatePage()->PlateTitle().isEmpty()) << "no title over the scan pictures";
    ASSERT_NE(w.Filter(), nullptr);
    EXPECT_EQ(w.Filter()->Channel, QStringLiteral("A"));
    EXPECT_EQ(w.Filter()->Chromatic, QStringLiteral("1"));
    EXPECT_EQ(w.Channels()->itemText(0), w.Raw()->GetChromaticFilterText(QStringLiteral("A"), 0));
    SaveWidgetShot(*w.form, QStringLiteral("WellScanChromatic1"));
    const QImage first = w.GridPicture();

    // The second chromatic by keyboard: the tree filters it, the plate draws it.
    ChooseEntryByKeys(w.Channels(), 1);
    QApplication::processEvents();
    ASSERT_NE(w.Filter(), nullptr);
    EXPECT_EQ(w.Filter()->Chromatic, QStringLiteral("2"));
    const QImage second = w.GridPicture();
    EXPECT_NE(first, second) << "the plate shows the other chromatic";
    SaveWidgetShot(*w.form, QStringLiteral("WellScanChromatic2"));

    // The table page leaves the tree's well-scan mode; back on the plate it returns.
    w.form->SetActivePage(TPageIndex::Table);
    QApplication::processEvents();
    EXPECT_NE(w.Workflow().DisplayMode(), dmPlateAndTable);
    w.form->SetActivePage(TPageIndex::Plate);
    QApplication::processEvents();
    EXPECT_EQ(w.Workflow().DisplayMode(), dmPlateAndTable);

    // Plain colours, then values: the channel box goes, the legend comes back.
    ASSERT_TRUE(w.Trigger(S::ColorMode));
    EXPECT_FALSE(refresh.WellScanDisplay());
    EXPECT_TRUE(w.State(S::ColorMode).Checked);
    EXPECT_FALSE(w.State(S::WellScanMode).Checked);
    EXPECT_FALSE(w.WellScanPictures());
    EXPECT_FALSE(w.Channels()->isVisible());
    EXPECT_TRUE(w.form->LegendBox(TPageIndex::Plate)->isVisible());
    EXPECT_NE(w.Workflow().DisplayMode(), dmPlateAndTable);
    EXPECT_EQ(w.form->PlatePage()->whatsThis(), QStringLiteral("120"));
    ASSERT_TRUE(w.Trigger(S::ValueMode));
    EXPECT_EQ(refresh.ViewMode(), TPlateViewMode::Values);
    EXPECT_EQ(w.form->PlatePage()->whatsThis(), QStringLiteral("100"));
}

// Fluorescence polarisation with one chromatic per channel: the box names the channels under "Polarization:", and
// each channel filters its own data; a run without scans offers no well-scan display.
TEST(WellScanDisplayEndToEnd, PolarisationChannelsAndAPlainRun)
{
    {
        WellScanWindow w(42, ScanRun(MESSID_POLAR1, 2, 1));
        ASSERT_TRUE(w.Ready());
        ASSERT_TRUE(w.Trigger(ShellCommand::WellScanMode));
        ASSERT_EQ(w.Channels()->count(), 2);
        EXPECT_EQ(w.Channels()->itemText(0), QStringLiteral("parallel"));
        EXPECT_EQ(w.Channels()->itemText(1), QStringLiteral("perpendicular"));
        EXPECT_EQ(w.ChannelLabel()->text(), QStringLiteral("Polarization:"));
        KIVO_WAIT_EQ(w.Channels()->width(), 200);
        const QImage parallel = w.GridPicture();
        ChooseEntryByKeys(w.Channels(), 1);
        QApplication::processEvents();
        ASSERT_NE(w.Filter(), nullptr);
        EXPECT_EQ(w.Filter()->Channel, QStringLiteral("B"));
        EXPECT_NE(parallel, w.GridPicture());
        SaveWidgetShot(*w.form, QStringLiteral("WellScanPolarisation"));
    }
    WellScanWindow plain(43, TestRunBuilder(96).Content("A", "S1", {"A01"}).FillPlate());
    ASSERT_TRUE(plain.Ready());
    EXPECT_FALSE(plain.State(ShellCommand::WellScanMode).Visible);
    EXPECT_EQ(plain.Channels()->count(), 0);
    EXPECT_EQ(plain.Filter(), nullptr);
    EXPECT_TRUE(plain.State(ShellCommand::ColorMode).Enabled);
}

// A kinetic run in colours: "All Intervals" shows, ticked it takes the cycle box's place and the plate draws every
// cycle; the cycle box draws its cycle; curves hide the cycle box and switch the legend column off.
TEST(WellScanDisplayEndToEnd, AllCyclesAndTheLegendColumnInColours)
{
    WellScanWindow w(44, TestRunBuilder(96).Cycles(3).Content("A", "S1", {"A01", "A02"}).FillPlate());
    ASSERT_TRUE(w.Ready());
    TPlatePageWidget& page = *w.form->PlatePage();
    ASSERT_EQ(page.CycleBox()->count(), 3);
    EXPECT_FALSE(page.AllCyclesBox()->isVisible()) << "values";
    ASSERT_TRUE(w.Trigger(ShellCommand::ColorMode));
    ASSERT_TRUE(page.AllCyclesBox()->isVisible());
    // A run without measurement mode counts intervals.
    EXPECT_EQ(page.AllCyclesBox()->text(), QStringLiteral("&All Intervals"));
    const QImage first = w.GridPicture();
    ChooseEntryByKeys(page.CycleBox(), 2);
    QApplication::processEvents();
    EXPECT_EQ(page.CycleBox()->currentIndex(), 2);
    const QImage third = w.GridPicture();
    EXPECT_NE(first, third) << "the third cycle drawn";
    QTest::mouseClick(page.AllCyclesBox(), Qt::LeftButton);
    EXPECT_FALSE(page.CycleBox()->isEnabled());
    EXPECT_NE(third, w.GridPicture()) << "every cycle drawn";
    SaveWidgetShot(*w.form, QStringLiteral("ColorsAllCycles"));

    // The legend column in values; curves switch it off and hide the cycle box.
    ASSERT_TRUE(w.Trigger(ShellCommand::ValueMode));
    QTest::mouseClick(page.LegendInColumnBox(), Qt::LeftButton);
    EXPECT_TRUE(w.form->GetPlateViewController()->GetLegendInFirstColumn());
    ASSERT_TRUE(w.Trigger(ShellCommand::CurveMode));
    EXPECT_FALSE(w.form->GetPlateViewController()->GetLegendInFirstColumn());
    EXPECT_FALSE(page.LegendInColumnBox()->isEnabled());
    EXPECT_FALSE(page.CycleBox()->isVisible());
    ASSERT_TRUE(w.Trigger(ShellCommand::ValueMode));
    EXPECT_TRUE(w.form->GetPlateViewController()->GetLegendInFirstColumn()) << "its box still ticked";
}

// Enzyme kinetics on run 2: Previous and Next show once two equations are in use; a changed calculation's plot
// becomes the page's.
TEST(WellScanDisplayEndToEnd, EnzymeNavigationFollowsTheEquations)
{
    MainWindowOnRun f({2});
    ASSERT_TRUE(f.Ready());
    TEnzymeCurvePage* page = f.form->findChild<TEnzymeCurvePage*>();
    ASSERT_NE(page, nullptr);
    const auto makeOrChange = [&f](const TEvaluationProcess* on, bool change, int equation) {
        ASSERT_TRUE(change ? f.Change(on) : f.Open(on, CalcCommand::EnzymKinCalc));
        auto* method = f.Find<QComboBox>("CBEnzymKinMethod");
        ASSERT_NE(method, nullptr);
        ChooseEntryByKeys(method, equation);
        QTest::mouseClick(f.Find<QPushButton>("BApply"), Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_TRUE(f.CloseDialog());
    };
    makeOrChange(f.Raw(), false, 0);
    EXPECT_TRUE(page->Next->isHidden()) << "one equation";
    makeOrChange(f.Raw(), false, 3);
    TEvaluationProcess* scatchard = f.LastOf(tpEnzymKinetic);
    ASSERT_NE(scatchard, nullptr) << f.LastBox();
    EXPECT_FALSE(page->Next->isHidden());
    EXPECT_FALSE(page->Previous->isHidden());

    // The changed calculation's plot is shown.
    makeOrChange(scatchard, true, 2);
    ASSERT_EQ(dynamic_cast<TEnzymKinProcess*>(scatchard)->Settings().EnzymEquation, 2);
    EXPECT_EQ(f.form->Controller().ActiveEnzymeChart(), 2);
    EXPECT_FALSE(page->Next->isHidden());
}
