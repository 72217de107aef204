// The data table over a run of the generated reader installation, opened into the real workflow tree controller:
// it shows what the plate view shows.
#include "app/trees/WorkflowGUIController.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "engine/ProcessChain.h"
#include "model/PlateLayout.h"
#include "tests/app/trees/TreeTestSupport.h"
#include "tests/views/table/RecordingTableGrid.h"
#include "views/plate/WellViewController.h"
#include "views/table/TableBuilder.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace workflow_table_test {

// Runs the table builder over the same controller that the plate view controller is attached to,
// so table cells can be compared with plate texts. A test first calls open(), which builds the
// tree for the run and fills the builder's lasting settings, then build(), which derives the data
// rows and fills the grid for one cycle or, with -1, for all of them. The plate from open()
// belongs to the chain. Members that hold pointers are declared after what they point to, so they
// are destroyed first.
class GeneratedTable : public ::testing::Test {
protected:
    GeneratedTable()
    {
        InitNumberFormats();
        for (int i = 0; i < 5; ++i)
            rows.AddRow(0, false);
        controller->Attach(&view, &rows);
        plateView.Attach(controller.get(), nullptr);
    }

    // Opens run 2 and prepares the builder over it as the table view controller does.
    TPlate* open()
    {
        TProcessChain* chain = runs.Open(2);
        // ASSERT_NE needs a void function, so a failure is recorded here and the null return lets
        // the test stop with its own assertion.
        EXPECT_NE(chain, nullptr);
        if (!chain)
            return nullptr;
        controller->Build(chain);
        TPlate* plate = chain->PlateManager()->GetPlate(0);
        builder.PlateRows = plate->RowCount();
        builder.PlateCols = plate->ColumnCount();
        builder.DataSource = controller.get();
        builder.Grid = &grid;
        builder.Kinetic = true;
        builder.LegendInHeader = false;
        builder.ProcessType = tpRawData;
        // In seconds: 30 cycles, 30 s apart, put the last one at 29 * 30 = 870.
        builder.TotalTime = 29 * 30;
        return plate;
    }
    void build(int32_t cycle, const TPlate& plate)
    {
        builder.DataRows = TableDataRows(rows, true);
        builder.NeedsRebuild = true;
        // Dropping the previous list makes the check below prove that this build delivered one.
        grid.list.reset();
        builder.BuildTable(cycle, TLayoutTablePlate(plate), false);
        ASSERT_TRUE(grid.list);
    }
    // The record of the well; -1 when it has none.
    int record(int32_t row, int32_t col) const
    {
        // Row and column count from 1, so B03 is (2, 3).
        for (int r = 0; r < grid.list->GetRecordCount(); ++r) {
            const TTableWellRow well = GetTableWellRow(grid.list.get(), r);
            if (well.Row() == row && well.Col() == col)
                return r;
        }
        return -1;
    }

    GeneratedRuns runs;
    ScopedScriptedMessageBoxes boxes;
    TRows rows;
    FakeTreeView view;
    std::unique_ptr<TWorkflowGUIController> controller = std::make_unique<TWorkflowGUIController>();
    TWellViewController plateView {QStringLiteral("Plate")};
    RecordingTableGrid grid;
    TTableBuilder builder;
};

} // namespace workflow_table_test
using namespace workflow_table_test;

TEST_F(GeneratedTable, CellForCellWhatThePlateShows)
{
    const TPlate* plate = open();
    ASSERT_NE(plate, nullptr);
    build(4, *plate);
    // The well's own columns come first, one more when there is a group column; values start at
    // this index.
    const int32_t fixedCount = builder.GroupColumn ? 4 : 3;
    ASSERT_EQ(builder.Headers.size(), size_t(fixedCount + 2)) << "one column per chromatic";
    ASSERT_GT(grid.list->GetRecordCount(), 0);
    int compared = 0;
    for (int r = 0; r < grid.list->GetRecordCount(); ++r) {
        const TTableWellRow well = GetTableWellRow(grid.list.get(), r);
        bool deactivated = false;
        QStringList texts;
        // The column goes before the row here, unlike in record().
        plateView.GetWellTexts(well.Col(), well.Row(), deactivated, &rows, 4, texts);
        ASSERT_EQ(texts.size(), 2);
        for (int j = 0; j < 2; ++j) {
            EXPECT_EQ(grid.list->GetDisplayText(r, fixedCount + j), texts[j])
                << RowIndexToLetter(well.Row()).toStdString() << well.Col() << " line " << j;
            ++compared;
        }
    }
    EXPECT_EQ(compared, 2 * grid.list->GetRecordCount());
}

TEST_F(GeneratedTable, AllCyclesCarryTheCycleTimes)
{
    const TPlate* plate = open();
    ASSERT_NE(plate, nullptr);
    build(-1, *plate);
    const int32_t fixedCount = builder.GroupColumn ? 4 : 3;
    // Columns run by chromatic, then by cycle: 30 for chromatic 1, followed by 30 for chromatic 2.
    ASSERT_EQ(builder.Headers.size(), size_t(fixedCount + 2 * 30));
    for (int k = 0; k < 30; ++k) {
        const THeader& h = builder.Headers[size_t(fixedCount + k)];
        EXPECT_TRUE(h.Caption.startsWith(QStringLiteral("1 - %1\n").arg(k + 1))) << h.Caption.toStdString();
        EXPECT_DOUBLE_EQ(h.CycleTime, k * 0.5) << "30 s apart, in minutes";
    }
    EXPECT_TRUE(builder.Headers[size_t(fixedCount + 1)].Caption.startsWith(QStringLiteral("1 - 2\n0 min 30 s")));
    // B03 misses its value of chromatic 2 in cycle 17.
    const int b03 = record(2, 3);
    ASSERT_GE(b03, 0);
    // Skips chromatic 1's 30 columns; cycle 17 has index 16. With three fixed columns that is 3 +
    // 30 + 16 = 49.
    const int item = fixedCount + 30 + 16;
    EXPECT_EQ(grid.list->GetDisplayText(b03, item), "n.a.");
    // The missing value has a display text, yet the value itself stays invalid, so the text alone
    // would not show this.
    EXPECT_FALSE(grid.list->GetValue(b03, item).isValid());
}
