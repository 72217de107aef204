// The display lines of a well that the workflow tree's store builds for the plate, the table and the charts.
#include "app/trees/WorkflowGUIController.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "engine/ProcessChain.h"
#include "engine/RawDataProcess.h"
#include "model/CalcObjects.h"
#include "model/EvaluationData.h"
#include "model/PlateLayout.h"
#include "tests/app/trees/TreeTestSupport.h"
#include "tools/harness/RecordingErrorManager.h"
#include "tools/harness/ResultRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

using namespace kivo;
using namespace kivo::test;

namespace {

// Checks the store's line building by pushing generated runs through a workflow tree without a
// window. Each test builds a run, opens it as a process chain, lets the controller build the tree
// for it and then asks the tree's data source for the lines of one well. The fixture holds the
// process manager, the rows and the fake tree view, so requests go through the same controller and
// share its selection and row order. A run therefore has to be opened before lines are requested,
// and a process created later needs its own node first. The last test compares the charts' direct
// curves with those lines.
class WorkflowLines : public ::testing::Test {
protected:
    WorkflowLines()
    {
        // Adds five rows before the controller sees them, since the tests place up to five data
        // rows and ask for up to five lines.
        for (int i = 0; i < 5; ++i)
            rows.AddRow(0, false);
        controller.Attach(&view, &rows);
    }

    // Takes the run by value and moves it into the manager. The tree is built at once because
    // lines() starts from the controller's first selected node. The reference refers to the chain
    // held by the manager, so a test can go on changing the chain after the call.
    TProcessChain& open(TestRun run, int32_t number = 7)
    {
        TProcessChain& chain = manager.OpenRun(std::move(run), number);
        controller.Build(&chain);
        return chain;
    }
    // The lines of the well for the selected node's run, sized as the views size them.
    TLines lines(int32_t row, int32_t col, int count, TWellLinesResult* result = nullptr, int32_t onlyCycle = -1)
    {
        // The caller fixes the number of lines, and the request fills this presized array together
        // with a content array of the same length. The count matters: with five visible rows a
        // request for three lines gives only empty ones.
        TLines built(static_cast<size_t>(count));
        TRowContent contents(static_cast<size_t>(count), CONTID_UNDEF);
        TWellLinesRequest request;
        request.TreeNode = controller.FirstSelected();
        request.Row = row;
        request.Column = col;
        request.OnlyCycle = onlyCycle;
        // Stands in when the caller does not want the extremes and group text, as the request
        // needs a result to write to.
        TWellLinesResult own;
        controller.GetDataSource()->GetValuesForWell(request, built, contents, result ? *result : own);
        return built;
    }
    // Needs a line with at least one entry that holds at least one cell, as both front() calls are
    // unchecked. Gives nil when the cell's source is another alternative of the variant than
    // evaluation data.
    static const TEvaluationData* sourceOf(const TValueArray& line)
    {
        const auto* item = std::get_if<const TEvaluationData*>(&line.front().front()->Source);
        return item ? *item : nullptr;
    }

    // Members are constructed from top to bottom and destroyed in reverse. The program state is
    // thus reset before anything else is set up and again after everything else is gone, and the
    // controller goes before the view and rows attached to it.
    ScopedTreeState state;
    ScopedRecordingErrors errors;
    ScopedScriptedMessageBoxes boxes;
    ScopedProcessManager manager;
    TRows rows;
    FakeTreeView view;
    TWorkflowGUIController controller;
};

} // namespace

TEST_F(WorkflowLines, OneLinePerDisplayRowInDisplayOrder)
{
    // Five chromatics on one channel give five data rows, one for each row of the fixture, so a
    // line's position can be checked through its chromatic index.
    TestRunBuilder builder(96);
    builder.Cycles(3).FillPlate();
    for (const char* ex : {"340", "405", "485", "544", "590"})
        builder.Chromatic(ex, "620");
    open(builder.Build());
    ASSERT_EQ(rows.VisibleCount(), 5);
    // Fewer lines than shown rows: nothing at all.
    for (const TValueArray& line : lines(1, 1, 3))
        EXPECT_TRUE(line.empty());
    TLines five = lines(1, 1, 5);
    ASSERT_EQ(five.size(), 5u);
    for (int p = 0; p < 5; ++p) {
        ASSERT_EQ(five[size_t(p)].size(), 3u) << "an entry per cycle";
        EXPECT_EQ(sourceOf(five[size_t(p)])->Chromatic()->Index(), p);
    }
    // The node holding row 3 shown at display position 0 fills line 0.
    rows.MoveRow(3, 0);
    five = lines(1, 1, 5);
    EXPECT_EQ(sourceOf(five[0])->Chromatic()->Index(), 3);
    EXPECT_EQ(sourceOf(five[1])->Chromatic()->Index(), 0);
    // The first cell names the well and the process.
    const TValue& first = *five[0].front().front();
    EXPECT_TRUE(first.Caption.startsWith("X1 A01 Raw Data (")) << first.Caption.toStdString();
    // The request counts columns from 1, the cell from 0: column 1 of the request comes back as
    // Col 0.
    EXPECT_EQ(first.Col, 0);
    EXPECT_TRUE(first.ShowUnused) << "raw data";
    EXPECT_EQ(first.ProcessType, tpRawData);
    EXPECT_DOUBLE_EQ(five[0][2].front()->XValue.toDouble(), 20.0) << "the time of cycle 3";
}

// A plate that shows one cycle gets that cycle's cells (the last one's past the end) and the first as the whole
// line has them, without the line's caption, which the plate does not show; the other entries stay empty.
TEST_F(WorkflowLines, OneShownCycleFillsItsEntryAsTheWholeLineDoes)
{
    TestRunBuilder builder(96);
    builder.Cycles(5).Channels(2).FillPlate();
    open(builder.Build());
    const TLines whole = lines(2, 3, 2);
    ASSERT_EQ(whole[1].size(), 5u);
    // Guards the comparison below: if the cycles held equal values, a cell taken from the wrong
    // cycle would go unnoticed. The caption check after it does the same for the captions expected
    // to be empty.
    ASSERT_NE(whole[0][3].front()->Value, whole[0][0].front()->Value) << "the cycles hold other values";
    ASSERT_FALSE(whole[0][0].front()->Caption.isEmpty());
    for (const int32_t cycle : {0, 2, 4, 9}) {
        SCOPED_TRACE(cycle);
        const TLines shown = lines(2, 3, 2, nullptr, cycle);
        // OnlyCycle counts from 0 and is held to the last of the five cycles: 2 fills entry 2,
        // while 9 becomes min(9, 4) = 4. For cycle 0 the shown entry and the first one coincide,
        // so a single entry is filled.
        const size_t entry = size_t(std::min(cycle, 4));
        for (size_t l = 0; l < 2; ++l)
            for (size_t i = 0; i < 5; ++i) {
                // The line keeps its full length even when one cycle is shown, so an entry's index
                // still is its cycle.
                ASSERT_EQ(shown[l].size(), 5u);
                if (i != 0 && i != entry) {
                    EXPECT_TRUE(shown[l][i].empty()) << l << " " << i;
                    continue;
                }
                ASSERT_EQ(shown[l][i].size(), 1u);
                const TValue& a = *shown[l][i].front();
                const TValue& b = *whole[l][i].front();
                EXPECT_EQ(a.Value, b.Value);
                EXPECT_EQ(a.XValue, b.XValue);
                EXPECT_TRUE(a.Caption.isEmpty());
                EXPECT_EQ(a.Color, b.Color);
                EXPECT_EQ(a.InvalidState, b.InvalidState);
                EXPECT_EQ(a.Used, b.Used);
                EXPECT_EQ(a.ShowUnused, b.ShowUnused);
                EXPECT_EQ(a.TextStyle, b.TextStyle);
                EXPECT_EQ(a.ProcessType, b.ProcessType);
                EXPECT_EQ(a.Col, b.Col);
                EXPECT_EQ(a.Row, b.Row);
            }
    }
}

TEST_F(WorkflowLines, ChannelBCaptionNamesFilterChannelAndChromatic)
{
    TestRunBuilder builder(96);
    builder.Cycles(2).Channels(2).Chromatic("485", "520", "620").FillPlate();
    TProcessChain& chain = open(builder.Build());
    const TLines two = lines(1, 1, 2);
    ASSERT_FALSE(two[1].empty());
    // The filter text is taken from the process instead of being spelled out, so the test fixes
    // only how the caption is put together. It must not be empty, or the check of the ending would
    // say nothing about the filter.
    const QString filter = chain.GetRawDataProcess()->GetChromaticFilterText("B", 0);
    ASSERT_FALSE(filter.isEmpty());
    EXPECT_TRUE(two[1].front().front()->Caption.endsWith(" (" + filter + " B [1] )"))
        << two[1].front().front()->Caption.toStdString();
    EXPECT_EQ(sourceOf(two[1])->GetChannelName(), "B");
}

TEST_F(WorkflowLines, ExtremesComeFromCycleDataOnly)
{
    TestRunBuilder builder(96);
    builder.Cycles(4).FillPlate();
    TProcessChain& chain = open(builder.Build());
    TWellLinesResult result;
    ASSERT_FALSE(lines(2, 3, 5, &result)[0].empty());
    EXPECT_FALSE(std::isnan(result.Minimum));
    EXPECT_FALSE(std::isnan(result.Maximum));
    EXPECT_EQ(result.GroupText, "A");

    // A slope per well is end-point data: the rows it holds give no extremes.
    TKinCalcObj slope;
    // The slope runs over cycles 0 to 3, all four of the run. AddRange gives an id, which FindByID
    // turns into the range the calculation needs.
    slope.SetCalcType(KINID_SLOPE);
    slope.Range = chain.Ranges().FindByID(chain.AddRange(0, 3));
    int32_t id = -1;
    ASSERT_EQ(manager.CreateKineticProcess(chain.GetRawDataProcessID(), slope, id, chain.GetChainID()), CreateOK);
    // The process was created directly through the manager, so its node is added here before its
    // lines are requested.
    controller.AddProcessNode(&chain, chain.GetProcessByID(id));
    // The same result object is passed again on purpose. It still holds the numbers of the raw
    // data, so the NaN checks below also prove that a request clears old extremes.
    const TLines built = lines(2, 3, 5, &result);
    ASSERT_EQ(built[0].size(), 1u) << "one entry";
    EXPECT_EQ(sourceOf(built[0]), chain.GetProcessByID(id)->GetData(0));
    EXPECT_TRUE(std::isnan(result.Minimum));
    EXPECT_TRUE(std::isnan(result.Maximum));
}

TEST_F(WorkflowLines, ScanCellsOnlyForMatrixAndUserDefinedScans)
{
    TProcessChain& orbital = open(ScanRun(gtOrbital), 1);
    TLines built = lines(1, 1, 5);
    ASSERT_FALSE(built[0].empty());
    EXPECT_EQ(dynamic_cast<TWellScanningValue*>(built[0].front().front().get()), nullptr);
    EXPECT_EQ(controller.GetDataSource()->CachedScanCellCount(orbital.GetChainID()), 0);

    TProcessChain& matrix = open(ScanRun(gtMatrix), 2);
    built = lines(1, 1, 5);
    // A plain pointer into a cell that the built lines keep alive. Do not assign to built again
    // while the pointer is in use.
    auto* cell = dynamic_cast<TWellScanningValue*>(built[0].front().front().get());
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->MatrixDim, 3);
    EXPECT_DOUBLE_EQ(cell->Value.toDouble(), built[0].front().front()->Value.toDouble());
    EXPECT_EQ(controller.GetDataSource()->CachedScanCellCount(matrix.GetChainID()), 2) << "one per cycle";
    // The next request hands out the same cells, written anew.
    const TLines again = lines(1, 1, 5);
    // Compares addresses, not contents: the cells are cached per run, and lines handed out earlier
    // share them with later ones. This is also why the statistic set below shows up in a cell
    // fetched before.
    EXPECT_EQ(again[0].front().front().get(), built[0].front().front().get());
    EXPECT_EQ(again[0].front().front()->Caption, built[0].front().front()->Caption);
    // The statistic of the run reaches its cells.
    controller.GetDataSource()->SetScanStatistic(matrix.GetChainID(), CALCID_MAX);
    EXPECT_EQ(cell->Statistic, CALCID_MAX);
    controller.GetDataSource()->FreeScanCells(matrix.GetChainID());
    EXPECT_EQ(controller.GetDataSource()->CachedScanCellCount(matrix.GetChainID()), 0);
    EXPECT_EQ(cell->MatrixDim, 3) << "the lines still hold their cells";
}

TEST_F(WorkflowLines, SettingsLines)
{
    TestRunBuilder builder(96);
    builder.Content("A", "S1", {"A01"}, 2.5, 4, "ng/ml").Content("A", "X1", {"A02"}, std::nan(""), 1);
    // A second group on the plate, which the Layout case below needs: the group name stands beside
    // the content there.
    builder.Content("B", "B", {"A03"});
    TProcessChain& chain = open(builder.Build());
    TPlate* plate = chain.PlateManager()->GetPlate(0);
    TWell* standard = plate->FindWell("A01");
    TWell* sample = plate->FindWell("A02");
    // The first argument counts pumps from 0, the captions from 1: pump 1 here is "Volume 2", and
    // pump 0 of the sample is "Volume 1" with its 20. The NaN volume leads to "-", which differs
    // from the empty text of a well without such an injection.
    standard->AddInjection(std::make_unique<TInjection>(1, std::nan(""), 1, 0, 1, 100));
    sample->AddInjection(std::make_unique<TInjection>(0, 20, 1, 0, 0, 100));
    sample->SetSampleId("P-17");
    struct Case {
        const char* caption;
        const TWell* well;
        bool withUnits;
        QString value;
    };
    const Case cases[] = {
        {"Layout", standard, false, "S1  A"}, // two groups: the group after two blanks
        {"Standard Concentrations", standard, true, "2.5 ng/ml"},
        {"Standard Concentrations", standard, false, "2.5"},
        {"Standard Concentrations", sample, true, ""},
        {"Dilutions", standard, false, "4"},
        {"Sample IDs", sample, false, "P-17"},
        {"Volume 2", standard, false, "-"}, // a pump-2 injection without volume
        {"Volume 2", sample, false, ""}, // no pump-2 injection
        {"Volume 1", sample, false, "20"},
    };
    for (const Case& c : cases) {
        // New outputs for each case, so that nothing left over from the case before can satisfy a
        // check.
        TValueArray line;
        QString groupText;
        TContentID content = CONTID_UNDEF;
        controller.GetDataSource()->BuildSettingsLine(c.well, c.caption, c.withUnits, plate, groupText, content, line);
        ASSERT_EQ(line.size(), 1u) << c.caption;
        EXPECT_EQ(line[0][0]->Value.toString(), c.value) << c.caption << " " << c.well->Name().toStdString();
        EXPECT_EQ(groupText, "A");
        EXPECT_TRUE(line[0][0]->ShowUnused);
    }
}

// The curves a chart takes straight from the data are what it reads from the lines of the same nodes: the first
// cell's caption, kind, format, data group and item, and per cycle the time and the number (NaN where the cell holds
// none); a node whose line has fewer than two entries draws nothing.
TEST_F(WorkflowLines, CurvesOfNodesAreWhatTheirLinesSay)
{
    struct Case {
        const char* name;
        // A function instead of a finished run, so each run is built only when its case is opened.
        std::function<TestRun()> run;
        // wells asked for: row, column
        std::vector<std::pair<int32_t, int32_t>> wells;
    };
    const Case cases[] = {
        {"two channels and chromatics, no time for one cycle, a NaN value",
            [] {
                TestRunBuilder builder(96);
                builder.Cycles(4).Channels(2).Chromatic("485", "520", "620").Chromatic("340", "405", "410");
                // One cycle without a time and, for one column, one without a value, so both
                // coordinates of a point meet NaN. The other values are 10 * channel + cycle,
                // which keeps channels and cycles apart.
                builder.Times([](int cycle) { return cycle == 2 ? std::nan("") : 7.5 * cycle; });
                builder.Values([](const TWell& well, int channel, int, int cycle) {
                    return well.Column() == 2 && cycle == 1 ? std::nan("") : 10.0 * channel + cycle;
                });
                return builder.FillPlate().Content("B", "S1", {"H12"}).Build();
            },
            {{1, 1}, {1, 2}, {8, 12}}},
        {"temperatures beside the values, a well without content, an unmeasured well",
            [] {
                TestRunBuilder builder(96);
                builder.Cycles(3).CycleTemperatures([](int cycle) { return 25.0 + cycle; });
                return builder.Content("A", "S1", {"A01", "A02"}).Content("A", "X1", {"B01"}).Build();
            },
            {{1, 1}, {1, 2}, {2, 1}, {3, 3}}},
        {"one cycle: no curve", [] { return TestRunBuilder(96).FillPlate().Build(); }, {{1, 1}}},
    };
    int32_t number = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TProcessChain& chain = open(c.run(), number++);
        TWorkflowTreeDataSource& source = *controller.GetDataSource();
        TWorkflowNodeArray nodes;
        // Only nodes with a data list are asked for. Both requests below get this same array, so
        // index n means the same node in the lines and in the curves.
        for (TWorkflowNode* node : source.NodesOfChain(chain.GetChainID()))
            if (node->DataList())
                nodes.push_back(node);
        ASSERT_FALSE(nodes.empty());
        for (const auto& [row, column] : c.wells) {
            SCOPED_TRACE(QStringLiteral("row %1 column %2").arg(row).arg(column).toStdString());
            TLines built(nodes.size());
            TRowContent contents(nodes.size(), CONTID_UNDEF);
            TWellLinesRequest request;
            // The nodes are named directly instead of through the selected node, which is why
            // lines() is not used here. The request holds only the address, so the array has to
            // stay alive during the call.
            request.NodeList = &nodes;
            request.Row = row;
            request.Column = column;
            TWellLinesResult result;
            source.GetValuesForWell(request, built, contents, result);
            std::vector<TWellCurveLine> curves;
            // Takes the column before the row, the reverse of the pairs in the case table.
            // Swapping them would compile and ask for another well.
            ASSERT_TRUE(source.GetCurvesForWell(nodes, column, row, curves));
            ASSERT_EQ(curves.size(), nodes.size());
            for (size_t n = 0; n < nodes.size(); ++n) {
                const TValueArray& line = built[n];
                const TWellCurveLine& curve = curves[n];
                // The rule is worked out from the line alone and then compared with the curve's
                // flag. The run of one cycle ends here, as its line has no second entry to draw
                // to.
                const bool drawable = line.size() >= 2 && !line.front().empty();
                ASSERT_EQ(curve.Drawable, drawable) << nodes[n]->Caption.toStdString();
                if (!drawable)
                    continue;
                const TValue& first = *line.front().front();
                EXPECT_EQ(curve.Caption, first.Caption);
                EXPECT_EQ(curve.UnitId, first.UnitId);
                EXPECT_EQ(curve.UnitText, first.UnitText);
                EXPECT_EQ(curve.NumberFormat, first.NumberFormat);
                EXPECT_EQ(curve.Row, first.Row);
                EXPECT_EQ(curve.Source, std::get<const TEvaluationData*>(first.Source));
                ASSERT_EQ(curve.Points.size(), line.size());
                // Hides the run counter of the same name within this block. A value that does not
                // convert to a number becomes NaN, as in the curve's points.
                const auto number = [](const QVariant& value) {
                    bool ok = false;
                    const double d = value.toDouble(&ok);
                    return ok ? d : std::nan("");
                };
                for (size_t i = 0; i < line.size(); ++i) {
                    const double x = number(line[i].front()->XValue);
                    const double y = number(line[i].front()->Value);
                    // NaN never equals itself, so a missing number on both sides needs its own
                    // test beside the plain comparison.
                    EXPECT_TRUE(curve.Points[i].first == x || (std::isnan(x) && std::isnan(curve.Points[i].first)))
                        << i;
                    EXPECT_TRUE(curve.Points[i].second == y || (std::isnan(y) && std::isnan(curve.Points[i].second)))
                        << i;
                }
            }
        }
    }
    // Matrix scans: the cells are needed.
    TProcessChain& matrix = open(ScanRun(gtMatrix), number);
    TWorkflowNodeArray nodes;
    for (TWorkflowNode* node : controller.GetDataSource()->NodesOfChain(matrix.GetChainID()))
        if (node->DataList())
            nodes.push_back(node);
    std::vector<TWellCurveLine> curves;
    // False tells the caller that these nodes cannot be drawn straight from the data, so it has to
    // go through the lines instead.
    EXPECT_FALSE(controller.GetDataSource()->GetCurvesForWell(nodes, 1, 1, curves));
}
