/*
 * Test base that opens a generated run into a workflow tree controller and rebuilds a table view
 * controller from it. The table reads and writes the fixture's interval groups, and reads its
 * cycle box, through the callbacks that boxes() hands it, so open() stores the box before it
 * updates and rebuilds the table. The four program-wide column settings are reset for each test
 * and put back by the destructor.
 */
#pragma once
// Runs of the generated reader installation opened into the real workflow tree controller and the table view
// controller, as the main window opens them, for the table's export tests.

#include "app/trees/WorkflowGUIController.h"
#include "core/GlobalGui.h"
#include "core/ProgramState.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "core/formats/NumberFormats.h"
#include "engine/ProcessChain.h"
#include "tests/app/trees/TreeTestSupport.h"
#include "tools/harness/TempDir.h"
#include "views/table/TableViewController.h"

#include <gtest/gtest.h>

#include <memory>

namespace kivo::test {

class TableRunFixture : public ::testing::Test {
protected:
    TableRunFixture()
    {
        InitNumberFormats();
        for (int i = 0; i < 5; ++i)
            rows.AddRow(0, false);
        tree->Attach(&view, &rows);
        table.SetCycleBoxes(boxes());
        // The settings outlive a test, so each test begins with defaults whatever an earlier one
        // left there.
        for (int i = 0; i < 4; ++i) {
            saved[i] = *wellSettings[i];
            *wellSettings[i] = TColSettingsObj();
        }
    }
    ~TableRunFixture() override
    {
        for (int i = 0; i < 4; ++i)
            *wellSettings[i] = saved[i];
    }
    TTableCycleBoxes boxes()
    {
        TTableCycleBoxes b;
        b.GetIntervalGroups = [this] { return groups; };
        b.SetIntervalGroups = [this](const TTableIntervalGroups& g) { groups = g; };
        b.GetCycleBox = [this] { return cycleBox; };
        return b;
    }
    // Opens the run into the tree and the table as the main window does, and builds the table.
    bool open(int32_t testRunNo, int32_t cycles, TTableCycleBox box)
    {
        TProcessChain* chain = runs.Open(testRunNo);
        if (!chain)
            return false;
        tree->Build(chain);
        TProgramState& state = ProgramState();
        state.IsKineticRun = cycles > 1;
        // 30 time units per cycle, counted from 0: 30 cycles give 870, a single cycle 0.
        state.CurrentKineticTime = (cycles - 1) * 30;
        table.SetChainSource([chain] { return chain; });
        table.Attach(tree.get(), &rows);
        // The table sees this through GetCycleBox, so it has to be in place before the calls
        // below.
        cycleBox = box;
        table.SetLegendInHeader(false);
        table.UpdateIntervalGroups();
        table.CollectSelectedRanges();
        table.Rebuild();
        // False here means that the rebuild left no list, so a caller can assert on this one
        // result.
        return table.List() != nullptr;
    }
    static THeaderInfo Header(int32_t testRunNo)
    {
        // Fixed texts, date and time included, keep exported bytes equal from one execution to the
        // next.
        THeaderInfo header;
        header.User = QStringLiteral("Operator1");
        header.Path = QStringLiteral("C:/Reader/User/Operator1");
        header.TestRunNo = testRunNo;
        header.TestName = QStringLiteral("Generated");
        header.Date = QStringLiteral("2024-03-01");
        header.Time = QStringLiteral("10:15:00");
        header.IDs = {QString(), QStringLiteral("Plate 7")};
        header.MeasurementType = QStringLiteral("Fluorescence (FI)");
        return header;
    }

    TColSettingsObj* wellSettings[4] = {&TableViewWellRowSettings(), &TableViewWellColSettings(),
        &TableViewContentSettings(), &TableViewGroupSettings()};
    TColSettingsObj saved[4];
    GeneratedRuns runs;
    ScopedScriptedMessageBoxes messageBoxes;
    TempDir dir;
    TRows rows;
    FakeTreeView view;
    std::unique_ptr<TWorkflowGUIController> tree = std::make_unique<TWorkflowGUIController>();
    TTableIntervalGroups groups {{QStringLiteral("All Cycles")}, {QString()}, {true}};
    TTableCycleBox cycleBox;
    // Declared last and so destroyed first, while the tree, the rows and the members its callbacks
    // reach still exist.
    TTableViewController table;
};

} // namespace kivo::test
