/*
 * Checks the rules of the plate page as plain functions: facts about the display, the selection or
 * the plate size go in, and control states, help numbers, separator lines or sheet captions come
 * out. The mode controls and the well commands are run over tables of cases. The Excel export acts
 * on a view, so it gets hooks that the test changes between calls and ExportingPlate, which
 * records what reaches it.
 */
#include "app/mainwindow/pages/PlatePage.h"

#include "app/CommandStates.h"
#include "tests/app/mainwindow/PlateViewFake.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

class ExportingPlate : public PlateViewFake {
public:
    QStringList Sheets;
    int Exports = 0;
    void ExportToExcel(const QStringList& sheetNames, const THeaderInfo&, bool, const TProcessList&) override
    {
        Sheets = sheetNames;
        ++Exports;
    }
};

// The page's controls per display mode: the cycle box off in curves, "All intervals" only for plain colours and
// spectra and, ticked, taking the cycle box's place; the legend column and the Excel export only for values and
// colours, the legend column hidden under the well-scan pictures.
TEST(PlatePage, ModeControlsFollowTheDisplayMode)
{
    using M = TPlateViewMode;
    struct Case {
        TPlateModeFacts Facts;
        bool CycleVisible, CycleEnabled, AllCycles, LegendVisible, LegendEnabled, LegendUnchecked, LegendOn, Excel;
    };
    // Rows count from 0, as in the failure output. Rows 3 and 4 differ only in the third flag:
    // setting it keeps the cycle box visible but disables it. Row 5 also sets the first flag,
    // which enables the box again and hides AllCycles and the legend column. Rows 6 and 7 show the
    // fourth flag: without it AllCycles disappears in spectra, yet the cycle box stays disabled.
    const std::vector<Case> cases {
        {{M::Values, false, true, false, true}, true, true, false, true, true, false, true, true},
        {{M::Values, false, false, false, true}, false, false, false, true, true, false, true, true},
        {{M::Curves, false, true, false, true}, false, true, false, true, false, false, false, false},
        {{M::Colors, false, true, false, true}, true, true, true, true, true, false, true, true},
        {{M::Colors, false, true, true, true}, true, false, true, true, true, false, true, true},
        {{M::Colors, true, true, true, true}, true, true, false, false, true, false, false, true},
        {{M::Spectra, false, true, true, true}, true, false, true, true, false, true, false, false},
        {{M::Spectra, false, true, true, false}, true, false, false, true, false, true, false, false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const TPlateModeControls got = PlateModeControls(c.Facts);
        EXPECT_EQ(got.CycleVisible, c.CycleVisible) << i;
        EXPECT_EQ(got.CycleEnabled, c.CycleEnabled) << i;
        EXPECT_EQ(got.AllCyclesVisible, c.AllCycles) << i;
        EXPECT_EQ(got.LegendInColumnVisible, c.LegendVisible) << i;
        EXPECT_EQ(got.LegendInColumnEnabled, c.LegendEnabled) << i;
        EXPECT_EQ(got.LegendInColumnUnchecked, c.LegendUnchecked) << i;
        EXPECT_EQ(got.LegendInColumnOn, c.LegendOn) << i;
        EXPECT_EQ(got.ExcelEnabled, c.Excel) << i;
    }
}

TEST(PlatePage, HelpContextsAndQuadrantLines)
{
    EXPECT_EQ(PlateHelpContext(TPlateViewMode::Values, false), 100);
    EXPECT_EQ(PlateHelpContext(TPlateViewMode::Curves, false), 130);
    EXPECT_EQ(PlateHelpContext(TPlateViewMode::Colors, false), 120);
    // The second argument matters for colours: the same mode gives 120 without it and 150 with it.
    EXPECT_EQ(PlateHelpContext(TPlateViewMode::Colors, true), 150);
    EXPECT_EQ(PlateHelpContext(TPlateViewMode::Spectra, false), 140);

    EXPECT_TRUE(QuadrantLines(12, 8).AfterColumns.empty()) << "96 wells";
    EXPECT_TRUE(QuadrantLines(6, 8).AfterRows.empty()) << "48 wells";
    // A line falls after each block of 12 columns or 8 rows except the last: 24 / 12 = 2 blocks
    // leave one line, and 48 / 12 = 4 blocks below leave three.
    const TQuadrantLines q384 = QuadrantLines(24, 16);
    EXPECT_EQ(q384.AfterColumns, std::vector<int32_t> {12});
    EXPECT_EQ(q384.AfterRows, std::vector<int32_t> {8});
    const TQuadrantLines q1536 = QuadrantLines(48, 32);
    EXPECT_EQ(q1536.AfterColumns, (std::vector<int32_t> {12, 24, 36}));
    EXPECT_EQ(q1536.AfterRows, (std::vector<int32_t> {8, 16, 24}));
}

TEST(PlatePage, WellCommandsFollowSelectionAndSignature)
{
    using namespace PlateCommand;
    struct Case {
        TWellCommandFacts facts;
        bool toggle, statistic, statisticRibbon, scan, details;
    };
    // The first fact is a count: 0 disables all five results, 1 allows toggle and details, 2 adds
    // the statistics. The two rows that differ only in the last flag show that it affects the
    // ribbon's statistic command alone. In the signed row toggling and statistics go off while
    // scan and details stay on.
    const Case cases[] = {
        {{0, false, true, true, true}, false, false, false, false, false},
        {{1, false, false, true, true}, true, false, false, false, true},
        {{2, false, false, true, true}, true, true, true, false, true},
        {{2, false, false, true, false}, true, true, false, false, true},
        {{2, true, true, true, true}, false, false, false, true, true}, // signed
        {{3, false, false, false, true}, true, false, false, false, true}, // no raw data
    };
    for (const auto& c : cases) {
        // Fresh states for each case, so nothing enabled by an earlier row can leak into this one.
        TCommandStates commands;
        UpdateWellCommands(commands, c.facts);
        const auto on = [&](const char* id) { return commands.State(QLatin1String(id)).Enabled; };
        EXPECT_EQ(on(ToggleWell), c.toggle);
        EXPECT_EQ(on(ToggleWellRibbon), c.toggle);
        EXPECT_EQ(on(WellStatistic), c.statistic);
        EXPECT_EQ(on(WellStatisticRibbon), c.statisticRibbon);
        EXPECT_EQ(on(WellScan), c.scan);
        EXPECT_EQ(on(WellDetails), c.details);
    }
}

TEST(PlatePage, ExcelExportNeedsExactlyOneNode)
{
    EXPECT_EQ(PlateExcelCaptions({}, "Cycle", false), QStringList {"End point"});
    EXPECT_EQ(PlateExcelCaptions({}, "Cycle", true), QStringList {"Well scanning"});
    // The blank before the closing bracket in "1 (0 s )" is dropped in the caption.
    EXPECT_EQ(PlateExcelCaptions({"1 (0 s )", "2 (30 s)"}, "Cycle", false),
        (QStringList {"Cycle 1 (0 s)", "Cycle 2 (30 s)"}));

    ExportingPlate plate;
    int nodes = 0;
    TPlateExportHooks hooks;
    hooks.HeaderInfo = [] { return std::optional<TSpectrumHeaderInfo>(TSpectrumHeaderInfo {}); };
    hooks.SelectedNodeCount = [&nodes] { return nodes; };
    for (int n : {0, 2}) {
        nodes = n;
        EXPECT_FALSE(ExportPlateToExcel(plate, hooks, {}, "Cycle", false)) << n;
    }
    EXPECT_EQ(plate.Exports, 0);
    nodes = 1;
    EXPECT_TRUE(ExportPlateToExcel(plate, hooks, {"1 (0 s)"}, "Interval", false));
    EXPECT_EQ(plate.Sheets, QStringList {"Interval 1 (0 s)"});
    // One node is still selected, so it is the missing header alone that stops this export.
    hooks.HeaderInfo = [] { return std::optional<TSpectrumHeaderInfo>(); };
    EXPECT_FALSE(ExportPlateToExcel(plate, hooks, {}, "Cycle", false)) << "no ready chain";
}

} // namespace
