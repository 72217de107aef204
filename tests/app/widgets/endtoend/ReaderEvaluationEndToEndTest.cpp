// The reader software's stored evaluation imported when the main window opens a run without settings of its own:
// the processes it makes reach the workflow tree and the plate shows values again.

#include "app/mainwindow/MainController.h"
#include "app/mainwindow/pages/DisplayControls.h"
#include "app/mainwindow/pages/PlatePage.h"
#include "app/mainwindow/pages/ViewRefresh.h"
#include "core/DALInterface.h"
#include "core/GlobalPaths.h"
#include "readerlibs/dbfio/Dbfio.h"
#include "tests/data/DalFixture.h"
#include "tools/harness/MainWindowOnRun.h"

using namespace kivo;
using namespace kivo::test;

namespace {

// Replaces four memo fields of the run's record: raw and eval go in as given, while ST_STDCURV and
// ST_RESLIST are emptied so that nothing stored there earlier mixes with them. The && chain stops
// at the first memo that fails, leaving the later ones unwritten, and its false is what the edit
// callback returns.
bool writeEvaluation(int run, const char* raw, const char* eval)
{
    const QString table
        = NativePath(GetDALInterface()->GetDirPath(QStringLiteral("ReaderUser"))) + QStringLiteral("/TESTRUN.DBF");
    return EditRunRecord(table, run, [&](dbfio::Table& t, int r) {
        return t.setMemo(r, t.fieldIndex("ST_RAWDATA"), raw) && t.setMemo(r, t.fieldIndex("ST_EVAL"), eval)
            && t.setMemo(r, t.fieldIndex("ST_STDCURV"), "") && t.setMemo(r, t.fieldIndex("ST_RESLIST"), "");
    });
}

} // namespace

TEST(ReaderEvaluationEndToEnd, RunTwosSlopesReachTheTreeAndThePlateShowsValues)
{
    // Run 1 is opened first, so that run 2 is still closed when its record is edited and its load
    // goes through a window already in use.
    MainWindowOnRun window({1});
    ASSERT_TRUE(window.Ready());
    TMainController& main = window.form->Controller();
    ASSERT_NE(main.DisplayControls(), nullptr);
    // Curves is set beforehand so that finding Values at the end proves a switch by the load.
    main.DisplayControls()->CurveModeClicked();
    ASSERT_EQ(main.Refresh().ViewMode(), TPlateViewMode::Curves);

    // Two ranges are stored, 2 to 10 and 12 to 20, and two kinetic calculations are expected from
    // them.
    ASSERT_TRUE(writeEvaluation(2, "RdR1Start:2;RdR1Stop:10;RdR2Start:12;RdR2Stop:20;",
        "EvCalcMode:Slope/Minute;EvDD1:Raw Data;EvDD2:Raw Data;EvRangeT2:2;EvVerkn:None;EvDD3:Layout;"));
    ASSERT_EQ(main.Lifecycle().LoadTestRun(std::vector<int32_t> {2}, false).Loaded, 1);
    QApplication::processEvents();
    ASSERT_EQ(window.Chain()->GetRawDataTestRunID(), 2);

    std::vector<TEvaluationProcess*> slopes;
    for (int i = 0; i < window.Processes(); ++i)
        if (window.Chain()->GetProcessByIndex(i)->GetProcessType() == tpKineticCalculation)
            slopes.push_back(window.Chain()->GetProcessByIndex(i));
    // The exact count also keeps the tree check below from passing on an empty list.
    ASSERT_EQ(slopes.size(), 2u);
    for (TEvaluationProcess* slope : slopes)
        EXPECT_TRUE(window.InTree(slope)) << GetProcessCaption(slope, true).toStdString();
    EXPECT_EQ(main.Refresh().ViewMode(), TPlateViewMode::Values);
    EXPECT_FALSE(main.Refresh().WellScanDisplay());
    // The new-node flag was set for the import only.
    EXPECT_FALSE(main.Workflow().NewNodeFlag);
}
