// The plate view over the workflow tree's store keeps each well's lines from one grid paint to the next only while
// they read as a fetch would read them: after every change that alters what a well shows, the plate paints what a
// view that never kept anything paints, and while nothing it shows changed, a paint asks the store for no well.
#include "app/trees/WorkflowGUIController.h"
#include "app/trees/WorkflowTreeDataSource.h"
#include "core/ProgramState.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "core/formats/NumberFormats.h"
#include "engine/ProcessChain.h"
#include "model/EvaluationData.h"
#include "model/PlateLayout.h"
#include "tests/app/trees/TreeTestSupport.h"
#include "tests/views/plate/FakePlateGrid.h"
#include "tools/harness/RecordingErrorManager.h"
#include "views/plate/PlateViewController.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace kivo;
using namespace kivo::test;

namespace {

// The tree controller as the plate reads it, its fetches of one cycle counted.
class CountingSource : public IPlateDataSource {
public:
    explicit CountingSource(TWorkflowGUIController& controller)
        : m_controller(controller)
    { }
    // Forwarded without counting: the test's numbers cover the fetches made through GetCycleValues
    // alone.
    bool GetValues(int32_t col, int32_t row, TLines& lines, int32_t& groupColorIndex, TRowContent& rowContent,
        double& minValue, double& maxValue, bool& deactivated, bool spectrumMode, bool withUnits, bool useSelMode,
        uint8_t selMode, int32_t plateIndex) override
    {
        return m_controller.GetValues(col, row, lines, groupColorIndex, rowContent, minValue, maxValue, deactivated,
            spectrumMode, withUnits, useSelMode, selMode, plateIndex);
    }
    // Counts the call before forwarding it, so a fetch counts whatever the controller returns.
    bool GetCycleValues(int32_t col, int32_t row, int32_t cycle, TLines& lines, int32_t& groupColorIndex,
        TRowContent& rowContent, double& minValue, double& maxValue, bool& deactivated) override
    {
        ++Fetches;
        return m_controller.GetCycleValues(
            col, row, cycle, lines, groupColorIndex, rowContent, minValue, maxValue, deactivated);
    }
    // The controller's key passes through unchanged and uncounted, so asking for it does not
    // register as fetching a well.
    bool CycleValuesKey(std::vector<uint64_t>& key) override { return m_controller.CycleValuesKey(key); }
    std::optional<QStringList> GetWellInfos(int32_t col, int32_t row, int32_t plateIndex) override
    {
        return m_controller.GetWellInfos(col, row, plateIndex);
    }
    void IgnoreSelMode(bool value) override { m_controller.IgnoreSelMode(value); }
    void SetValue(TWellScanningValue* cell, TStatCalc method) override { m_controller.SetValue(cell, method); }

    // Shared by every view attached to this source, so a reader has to reset it before a paint and
    // read it before another view paints.
    int Fetches = 0;

private:
    TWorkflowGUIController& m_controller;
};

// Wires a plate view to a real tree controller through the counting source. A test opens a run,
// changes something, paints with gridPaint and compares the image with freshGridPaint, whose view
// has no earlier paint to draw on.
class PlateKeptLines : public ::testing::Test {
protected:
    PlateKeptLines()
    {
        InitNumberFormats();
        for (int i = 0; i < 4; ++i)
            rows.AddRow(0, false);
        controller.Attach(&tree, &rows);
        view.SetGrid(&grid);
        view.Attach(&source, &rows);
        view.SetEvents(events());
    }
    // Steps edit entries of StandardFormats in place, and those outlive the fixture, so the
    // formats are set up again for whatever test follows.
    ~PlateKeptLines() override { InitNumberFormats(); }

    // A run of 96 wells in 3 cycles and 2 channels (a data row each): samples X1 ... in group A, a blank in group B.
    TProcessChain& open(int32_t number, double offset)
    {
        TestRunBuilder builder(96);
        builder.Cycles(3).Channels(2).Content("B", "B1", {"A03"}).FillPlate();
        builder.Values([offset](const TWell& well, int channel, int, int cycle) {
            // Each term has its own decimal places, so no two combinations of well, channel and
            // cycle share a value: row 2, column 3, cycle 1, channel 1 at offset 0 gives 2000 + 30
            // + 1 + 100000 + 0.25 = 102031.25. The fraction gives changes of digits or decimal
            // separator something to act on.
            return offset + well.Row() * 1000 + well.Column() * 10 + cycle + channel * 100000 + 0.25;
        });
        TProcessChain& chain = manager.OpenRun(builder.Build(), number);
        controller.Build(&chain);
        // The nodes exist only after Build, and front() needs at least one data node with a row,
        // so this cannot move up.
        controller.Model()->SelectNode(dataNodes(chain).front(), false);
        view.SetPlate(plate(chain));
        return chain;
    }
    static TPlate* plate(const TProcessChain& chain) { return chain.PlateManager()->GetPlate(0); }
    // The run's data nodes that hold a row, in tree order.
    std::vector<TWorkflowNode*> dataNodes(const TProcessChain& chain) const
    {
        std::vector<TWorkflowNode*> nodes;
        for (TWorkflowNode* node : controller.GetDataSource()->NodesOfChain(chain.GetChainID()))
            if (node->DataList() && node->RowIndex >= 0)
                nodes.push_back(node);
        return nodes;
    }
    // The value list of the node's item at the well.
    static TDataGroup& groupAt(const TWorkflowNode* node, const TPlate* plate, const QString& well)
    {
        // Takes the node's first item and returns a reference into it, so a step's edit changes
        // the stored data itself. The well name must exist on the plate and belong to the item,
        // because the result is dereferenced directly.
        const TEvaluationData* item = node->DataList()->GetData(0);
        return *item->GetDataGroup(item->FindDataGroupOfWell(plate->FindWell(well)));
    }

    TPlateViewEvents events()
    {
        TPlateViewEvents e;
        // Reads shownCycle at each call through the captured fixture, so one assignment moves both
        // the kept view and a fresh one to the new cycle.
        e.OnGetViewState = [this](int32_t& cycle, int32_t& mode) {
            cycle = shownCycle;
            mode = pvmValues;
        };
        return e;
    }
    // The grid as the plate grid paints it: the header row and column and every well, 65 x 25 apart.
    static QImage gridPaint(TPlateViewController& on, const TPlate* shown)
    {
        // One extra column and row make space for the headers: a plate of 8 x 12 wells gives 13 *
        // 65 = 845 by 9 * 25 = 225 pixels.
        QImage image(
            (shown->ColumnCount() + 1) * 65, (shown->RowCount() + 1) * 25, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels, and the cells of 64 x 24 leave a one pixel gap
        // between them. Without the fill, comparing two images would be meaningless.
        image.fill(Qt::gray);
        QPainter painter(&image);
        on.BeginGridPaint();
        // Index 0 is the header row or column and the wells start at 1, hence the inclusive
        // bounds.
        for (int32_t row = 0; row <= shown->RowCount(); ++row)
            for (int32_t col = 0; col <= shown->ColumnCount(); ++col)
                on.DrawGridCell(painter, col, row, QRect(col * 65, row * 25, 64, 24), 1);
        on.EndGridPaint();
        return image;
    }
    // The grid as a view that never painted before paints it.
    QImage freshGridPaint(const TPlate* shown)
    {
        // The new view gets the same source, rows, plate, events and selection as the fixture's
        // view, so its painting history is the one intended difference. Its fetches also go into
        // the shared counter.
        FakeGrid freshGrid;
        TPlateViewController fresh {QStringLiteral("Fresh")};
        fresh.SetGrid(&freshGrid);
        fresh.Attach(&source, &rows);
        fresh.SetPlate(shown);
        fresh.SetEvents(events());
        for (const TCell& cell : view.GetSelected())
            fresh.SelectCell(cell.Row, cell.Col, true);
        return gridPaint(fresh, shown);
    }

    ScopedTreeState state;
    ScopedRecordingErrors errors;
    ScopedScriptedMessageBoxes boxes;
    ScopedProcessManager manager;
    TRows rows;
    FakeTreeView tree;
    TWorkflowGUIController controller;
    // Holds a reference to the controller declared just above. The view comes after the rows,
    // source and grid it is given, so it is destroyed before them; keep this order when adding
    // members.
    CountingSource source {controller};
    FakeGrid grid;
    TPlateViewController view {QStringLiteral("Plate")};
    int32_t shownCycle = 0;
};

} // namespace

// Each change below alters what some well shows; each step without one keeps every well's lines.
TEST_F(PlateKeptLines, EveryChangeOfAWellsTextsShowsAtTheNextPaint)
{
    TProcessChain& run = open(7, 0);
    // Captured by reference and reassigned when a step opens run 8, so later paints use the new
    // plate. The nodes list below stays that of run 7, which is why the steps using it come before
    // that switch.
    TPlate* shown = plate(run);
    const std::vector<TWorkflowNode*> nodes = dataNodes(run);
    ASSERT_EQ(nodes.size(), 2u);
    // The constructor added four rows, but the two channels show two of them; the step that moves
    // row 0 to 1 needs both.
    ASSERT_EQ(rows.VisibleCount(), 2);
    TWorkflowTreeDataSource& store = *controller.GetDataSource();
    const auto formatOf = [](TValueClass valueClass) {
        // Iterates by reference and returns the address of the shared entry, so writing through
        // the pointer alters the program's format and not a copy.
        for (TUserChangableFormat& format : StandardFormats())
            if (format.CoversClass(valueClass))
                return &format;
        return static_cast<TUserChangableFormat*>(nullptr);
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        bool shownAnew; // false: nothing a well shows changed, so no well is fetched
        bool marked = false; // the wells' texts stay, their marks change
    };
    // The steps run in this order on the same state and build on each other. For example, the run
    // becomes an absorbance run before the absorbance format is altered, and the first node's data
    // is replaced only after the steps that edit its values and format.
    const Step steps[] = {
        {"the first paint", [] {}, true},
        {"painted again", [] {}, false},
        {"another node of the run selected", [&] { controller.Model()->SelectNode(nodes[1], false); }, false},
        {"wells selected",
            [&] {
                view.SelectCell(0, 1, true);
                view.SelectCell(2, 3, true);
            },
            false, true},
        {"a well's selection undone", [&] { view.UnselectCell(0, 1, true); }, false, true},
        {"a value", [&] { groupAt(nodes[0], shown, "A01").GetSingleData(0).SetRawValue(4242); }, true},
        {"a value made invalid", [&] { groupAt(nodes[0], shown, "A02").GetSingleData(0).SetInvalid(1); }, true},
        {"a value's colour", [&] { groupAt(nodes[1], shown, "A04").GetSingleData(0).SetColor(0x0000FF); }, true},
        {"an absorbance run", [] { ProgramState().CurrentMeasType = MESSID_ABSORP; }, true},
        {"the program's absorbance format",
            [&] {
                TUserChangableFormat* od = formatOf(vOd);
                // Inside a lambda this assertion leaves only the lambda. The failure is recorded,
                // but the loop goes on to paint and check this step.
                ASSERT_NE(od, nullptr);
                od->UserDefined = true;
                od->Format = tnFloat;
                od->Digits = 1;
                RecomputeCurrentFormats();
            },
            true},
        {"the item's own number format",
            [&] {
                // Belongs to the first node's item alone, so just one of the two lines in a well
                // is affected, yet the step still expects every well to be fetched.
                TNumberFormatRec& format = nodes[0]->DataList()->GetData(0)->NumberFormat;
                format.Explicit = true;
                format.Format = tnFloat;
                format.Digits = 3;
            },
            true},
        {"the decimal separator",
            [] {
                TFormatSettings settings = GetFormatSettings();
                settings.DecimalSeparator = QLatin1Char(',');
                SetFormatSettings(settings);
            },
            true},
        {"painted again", [] {}, false},
        {"another cycle", [&] { shownCycle = 2; }, true},
        {"the rows in another order", [&] { rows.MoveRow(0, 1); }, true},
        {"a well's content", [&] { shown->FindWell("A01")->SetContent(shown->FindWell("A03")->Content()); }, true},
        {"a well's group", [&] { shown->FindWell("A02")->SetGroup(shown->FindGroup("B")); }, true},
        {"a group renamed", [&] { shown->FindGroup("B")->SetName(QStringLiteral("D")); }, true},
        {"a well switched off", [&] { shown->FindWell("A05")->SetState(1); }, true},
        {"a row's node released", [&] { store.AssignRow(store.FindKeyOfNode(nodes[1]), -1); }, true},
        {"a node's data replaced",
            [&] { nodes[0]->SetData(TWorkflowNodeData(std::make_unique<TEvaluationDataList>())); }, true},
        {"painted again", [] {}, false},
        {"another run", [&] { shown = plate(open(8, 50000)); }, true},
        {"painted again", [] {}, false},
    };
    QImage before;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // Reset after the change, so that fetches the change itself may cause are not charged to
        // the paint.
        source.Fetches = 0;
        const QImage painted = gridPaint(view, shown);
        // Fetching is all or nothing: even a new value in A01 alone expects 96 fetches, one per
        // well and not one per row, while an unchanged plate expects 0. This has to be read before
        // freshGridPaint, which adds to the same counter.
        EXPECT_EQ(source.Fetches, step.shownAnew ? shown->WellCount() : 0);
        EXPECT_EQ(painted, freshGridPaint(shown));
        // The first step has no earlier image to compare with. From then on the picture must
        // differ exactly when texts or marks changed, which also catches a step whose change has
        // no visible effect and would prove nothing.
        if (!before.isNull()) {
            EXPECT_EQ(painted != before, step.shownAnew || step.marked);
        }
        before = painted;
    }
}
