// The workflow tree's store: node order, data rows, cells, identities and the well-scan settings per run.
#include "app/trees/WorkflowTreeDataSource.h"
#include "engine/ProcessChain.h"
#include "model/EvaluationData.h"
#include "tests/app/trees/TreeTestSupport.h"
#include "views/ProcessDescription.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;
using namespace kivo::test;

namespace {

constexpr int kRows = 5;

class WorkflowStore : public ::testing::Test {
protected:
    WorkflowStore()
    {
        for (int i = 0; i < kRows; ++i)
            rows.AddRow(0x0000FF * quint32(i), false);
    }

    // A run's top node for a chain that belongs to no process manager.
    TWorkflowNode* run(TProcessChain* chain, int32_t chainId)
    {
        auto node = std::make_unique<TWorkflowNode>(
            QStringLiteral("Run %1").arg(chainId), nullptr, ImageTestRun, chainId, chain, nullptr, false, &rows, -1);
        TWorkflowNode* added = node.get();
        source.AddTestRunNode(std::move(node), chainId);
        return added;
    }
    TWorkflowNode* node(const QString& caption, TWorkflowNode* parent, int32_t row = -1,
        TWorkflowNodeData data = std::make_unique<TEvaluationDataList>(), TEvaluationProcess* process = nullptr)
    {
        auto made = std::make_unique<TWorkflowNode>(
            caption, parent, ImageDataNode, parent->ChainID, std::move(data), process, true, &rows, row);
        TWorkflowNode* added = made.get();
        source.InsertNode(std::move(made), false);
        return added;
    }
    int record(const TWorkflowNode* n) const { return source.FindKeyOfNode(n); }

    ScopedTreeState state;
    std::unique_ptr<TProcessChain> chainA = OpenTestRun(TestRunBuilder(96).Build(), 1);
    std::unique_ptr<TProcessChain> chainB = OpenTestRun(TestRunBuilder(96).Build(), 2);
    TRows rows;
    TWorkflowTreeDataSource source {&rows};
};

} // namespace

TEST_F(WorkflowStore, DataRowsBelongToOneRun)
{
    TWorkflowNode* a = run(chainA.get(), 1);
    TWorkflowNode* b = run(chainB.get(), 2);
    TWorkflowNode* a1 = node("a1", a, 1);
    TWorkflowNode* a2 = node("a2", a);
    TWorkflowNode* b1 = node("b1", b, 1);
    TWorkflowNode* spectrum = node("Spectrum blank corrected", a, -2, chainA->PlateManager());
    EXPECT_TRUE(a1->Checked) << "a node made with a row is checked";
    EXPECT_TRUE(rows.Visible(1));
    EXPECT_EQ(rows.InfoObject(1), static_cast<IInfoObject*>(b1));

    // Row 1 moves within run A; run B keeps its own row 1.
    source.AssignRow(record(a2), 1);
    EXPECT_EQ(a1->RowIndex, -1);
    EXPECT_EQ(a2->RowIndex, 1);
    EXPECT_EQ(b1->RowIndex, 1);
    // A spectrum node never takes a row.
    source.AssignRow(record(spectrum), 2);
    EXPECT_EQ(spectrum->RowIndex, -2);
    EXPECT_EQ(source.GetCellValue(record(spectrum), 1).toInt(), -2);
    EXPECT_FALSE(source.IsCellEditable(record(spectrum), 1));
    EXPECT_TRUE(source.IsCellEditable(record(a2), 1));
    EXPECT_FALSE(source.IsCellEditable(record(a), 1)) << "a run node takes no row";

    // Five rows held: none is free.
    EXPECT_EQ(source.FirstFreeRow(1), 0);
    for (int32_t row : {0, 2, 3, 4})
        node(QStringLiteral("r%1").arg(row), a, row);
    EXPECT_EQ(source.FirstFreeRow(1), -1);
    EXPECT_EQ(source.FirstFreeRow(2), 0);
    // Releasing row 0 hides it too.
    source.ShowRowsOfChain(1);
    ASSERT_TRUE(rows.Visible(0));
    source.ReleaseRow(1, 0);
    EXPECT_FALSE(rows.Visible(0));
    EXPECT_EQ(source.FirstFreeRow(1), 0);
    source.ClearRowsOfChain(1);
    EXPECT_EQ(a2->RowIndex, -1);
    EXPECT_EQ(spectrum->RowIndex, -2);
    EXPECT_EQ(b1->RowIndex, 1) << "only run A's rows";
    EXPECT_EQ(rows.VisibleCount(), 0);
}

// The "Row" column numbers a row where legend and plate show it, also after a move; a number chosen there takes the
// row shown under it, and past the rows shown one that shows last.
TEST_F(WorkflowStore, TheRowColumnNumbersRowsAsTheyShow)
{
    TWorkflowNode* a = run(chainA.get(), 1);
    TWorkflowNode* b = run(chainB.get(), 2);
    TWorkflowNode* a0 = node("a0", a, 0);
    TWorkflowNode* a1 = node("a1", a, 1);
    TWorkflowNode* a2 = node("a2", a, 2);
    TWorkflowNode* b3 = node("b3", b);
    b3->RowIndex = 3; // run B's row, not shown while run A is
    rows.MoveRow(0, 2);
    const auto number = [&](const TWorkflowNode* n) { return source.GetCellValue(record(n), 1).toInt(); };
    EXPECT_EQ(number(a0), 2);
    EXPECT_EQ(number(a1), 0);
    EXPECT_EQ(number(a2), 1);
    EXPECT_EQ(number(b3), 3) << "a row not shown: the row held";

    // A number chosen: the node shows there in the row shown there before; past the rows shown, last.
    TWorkflowNode* a3 = node("a3", a);
    source.SetCellValue(record(a3), 1, 0);
    EXPECT_EQ(a3->RowIndex, 1) << "the row shown first";
    EXPECT_EQ(a1->RowIndex, -1);
    EXPECT_EQ(number(a3), 0);
    EXPECT_EQ(number(a2), 1);
    EXPECT_EQ(number(a0), 2);
    source.SetCellValue(record(a1), 1, 4);
    EXPECT_EQ(a1->RowIndex, 4) << "a free row";
    EXPECT_EQ(number(a1), 3);
    source.SetCellValue(record(a1), 1, 1);
    EXPECT_EQ(a1->RowIndex, 2) << "a2's row";
    EXPECT_EQ(number(a1), 1);
    EXPECT_EQ(number(a0), 2);
    EXPECT_EQ(number(a2), -1);
}

TEST_F(WorkflowStore, RowCellAndCheckState)
{
    TWorkflowNode* a = run(chainA.get(), 1);
    TWorkflowNode* a1 = node("a1", a, 2);
    struct Case {
        const char* name;
        bool checkBoxes;
        QVariant value;
        int32_t row;
        bool checked;
    };
    const Case cases[] = {
        {"hidden check boxes: -1 gives the row up, the check stays", false, -1, -1, true},
        {"a row checks", false, 3, 3, true},
        {"shown check boxes: -1 unchecks", true, -1, -1, false},
        {"a row", true, 4, 4, true},
    };
    for (const Case& c : cases) {
        source.ShowCheckBoxes = c.checkBoxes;
        source.SetCellValue(record(a1), 1, c.value);
        EXPECT_EQ(a1->RowIndex, c.row) << c.name;
        EXPECT_EQ(a1->Checked, c.checked) << c.name;
    }
    // Column 0 takes a boolean: the check alone.
    source.SetCellValue(record(a1), 0, false);
    EXPECT_FALSE(a1->Checked);
    EXPECT_EQ(a1->RowIndex, 4);
    EXPECT_EQ(source.GetCellValue(record(a1), 0).toString(), "a1");
    EXPECT_EQ(source.GetCellValue(99, 0).toString(), "");

    // Images: a folder shows as a data node while check boxes show.
    a1->ImageIndex = ImageFolder;
    source.ShowCheckBoxes = false;
    EXPECT_EQ(source.GetImageIndex(a1), ImageFolder);
    source.ShowCheckBoxes = true;
    EXPECT_EQ(source.GetImageIndex(a1), ImageDataNode);
    TWorkflowNode stranger("x", nullptr, 0, 1, {}, nullptr, false, nullptr, -1);
    EXPECT_EQ(source.GetImageIndex(&stranger), -1);

    // A smaller row model takes the rows beyond it away.
    TRows three;
    for (int i = 0; i < 3; ++i)
        three.AddRow(0, false);
    source.SetRows(&three);
    EXPECT_EQ(a1->RowIndex, -1);
    source.SetRows(&rows);
}

TEST_F(WorkflowStore, InsertionOrder)
{
    TWorkflowNode* a = run(chainA.get(), 1);
    TWorkflowNode* folder = node("Raw Data", a, -1, {});
    TWorkflowNode* temperature = node("Temperature", folder);
    temperature->SortRank = 0;
    node("Spectrum", folder, -2, chainA->PlateManager());
    auto wavelength = [&](const char* caption, const char* sortText) {
        auto made = std::make_unique<TWorkflowNode>(
            caption, folder, ImageDataNode, 1, std::make_unique<TEvaluationDataList>(), nullptr, true, &rows, -1);
        made->SortText = sortText;
        source.InsertNode(std::move(made), false);
    };
    wavelength("Wavelength: 2", "B");
    wavelength("Wavelength: 4", "D");
    // Before the first sibling of a greater sort text, never before "Temperature" or a spectrum node.
    wavelength("Wavelength: 3", "C");
    wavelength("Wavelength: 1", "A");
    // No greater sibling: the end of the list.
    wavelength("Wavelength: 5", "E");
    EXPECT_EQ(NodeOutline(source),
        QStringList({"Run 1", "  Raw Data", "    Temperature", "    Spectrum", "    Wavelength: 1", "    Wavelength: 2",
            "    Wavelength: 3", "    Wavelength: 4", "    Wavelength: 5"}));

    // A new run goes to the insert position: the top, unless the controller named the place of a rebuilt run.
    TWorkflowNode* b = run(chainB.get(), 2);
    EXPECT_EQ(source.IndexOfNode(b), 0);
    node("b data", b);
    EXPECT_EQ(source.GetNode(1)->Caption, "b data") << "after the run's last node";
    auto chainC = OpenTestRun(TestRunBuilder(96).Build(), 3);
    source.InsertPosition = source.IndexOfNode(a);
    TWorkflowNode* c = run(chainC.get(), 3);
    EXPECT_EQ(source.IndexOfNode(c), 2);
    EXPECT_EQ(source.InsertPosition, 0);
    EXPECT_TRUE(source.IsTestRunNode(source.IndexOfNode(c)));
    EXPECT_EQ(source.GetTestRunNode(3), c);
    EXPECT_EQ(source.GetChainOfRecord(source.IndexOfNode(c)), 3);
    EXPECT_EQ(source.LastIndexOfChain(9), source.Count());
    source.DeleteNode(source.IndexOfNode(c), false);
    EXPECT_EQ(source.GetTestRunNode(3), nullptr) << "its category went with it";
}

TEST_F(WorkflowStore, UniqueIdsAndSettingsRegistration)
{
    RecordingNodeSettings settings;
    TWorkflowNode* a = run(chainA.get(), 1);
    TEvaluationProcess* raw = chainA->GetRawDataProcess();
    auto group = std::make_unique<TWorkflowNode>(
        "Data", a, ImageRawData, 1, std::make_unique<TProcessGroupNode>(), nullptr, true, &rows, -1);
    TWorkflowNode* data = group.get();
    source.InsertNode(std::move(group), true);
    auto made = std::make_unique<TWorkflowNode>(
        "Temperature", data, ImageTemperature, 1, std::make_unique<TEvaluationDataList>(), raw, true, &rows, -1);
    TWorkflowNode* temperature = made.get();
    source.InsertNode(std::move(made), true);
    EXPECT_EQ(temperature->GetUniqueId(), "RN: Data: " + raw->GetFullName() + "T");
    auto parallel = std::make_unique<TWorkflowNode>(
        "parallel (485)", data, ImageDataNode, 1, std::make_unique<TEvaluationDataList>(), raw, true, &rows, -1);
    EXPECT_EQ(parallel->GetUniqueId(), "RN: Data: RD||");
    // The identity stays when the caption changes.
    temperature->SetCaption("Renamed");
    EXPECT_EQ(temperature->GetNodeSettingsId(), "RN: Data: RDT");
    EXPECT_FALSE(data->ShowsData) << "a group node";
    EXPECT_TRUE(temperature->ShowsData);

    source.DeleteNode(record(data), false);
    // Kept settings too: the node lets go of its group before it goes.
    source.DeleteNode(record(a), true);
    EXPECT_EQ(settings.Calls,
        QStringList({"Register RN: Data", "Register RN: Data: RDT", "Unregister RN: Data", "Unregister RN: Data: RDT",
            "Unregister RN"}));
}

TEST_F(WorkflowStore, WellScanSettingsPerRun)
{
    TWellScanThresholds thresholds;
    thresholds.Below = 5;
    thresholds.UseBelow = true;
    struct Case {
        const char* name;
        int32_t chain;
        TStatCalc statistic;
        double border;
        bool useBelow;
    };
    source.SetScanStatistic(7, CALCID_MAX);
    source.SetScanBorder(7, 2.5);
    source.SetScanThresholds(7, thresholds);
    source.SetScanStatistic(-1, CALCID_MIN);
    const Case before[] = {
        {"a run with settings", 7, CALCID_MAX, 2.5, true},
        {"a run without", 3, CALCID_AVG, -1, false},
        {"a negative chain reads the defaults", -1, CALCID_AVG, -1, false},
    };
    for (const Case& c : before) {
        EXPECT_EQ(source.GetScanStatistic(c.chain), c.statistic) << c.name;
        EXPECT_EQ(source.GetScanBorder(c.chain), c.border) << c.name;
        EXPECT_EQ(source.GetScanThresholds(c.chain).UseBelow, c.useBelow) << c.name;
    }
    // Closing the run frees its cells, its border and its switches; the limits stay.
    source.FreeScanCells(7);
    EXPECT_EQ(source.GetScanBorder(7), -1);
    EXPECT_FALSE(source.GetScanThresholds(7).UseBelow);
    EXPECT_EQ(source.GetScanThresholds(7).Below, 5);
    EXPECT_EQ(source.GetScanStatistic(7), CALCID_MAX);
    // The raw data's caption reads the run's statistic through the store.
    EXPECT_EQ(source.GetWellScanCell(7, -1, 0, 0, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(source.CachedScanCellCount(7), 0);
    // A closed run forgets its limits and statistic too.
    source.ForgetScanSettings(7);
    EXPECT_TRUE(std::isnan(source.GetScanThresholds(7).Below)) << "the default";
    EXPECT_EQ(source.GetScanStatistic(7), CALCID_AVG);
}

// The raw data's description of a well-scanning run names the statistic and the left-out scan points this store
// keeps for the run; another run's settings do not show.
TEST_F(WorkflowStore, RawDataDescriptionNamesTheRunsScanSettings)
{
    std::unique_ptr<TProcessChain> scan = OpenTestRun(TestRunBuilder(96).WellScan(gtMatrix).Build(), 3);
    ASSERT_TRUE(scan && scan->IsWellScanRun());
    TWellScanThresholds thresholds;
    thresholds.Below = 5;
    thresholds.UseBelow = true;
    thresholds.BetweenStart = 10;
    thresholds.BetweenStop = 20;
    thresholds.UseBetween = true;
    const int32_t id = scan->GetChainID();
    ASSERT_GE(id, 0);
    source.SetScanThresholds(id, thresholds);
    source.SetScanStatistic(id, CALCID_MAX);
    source.SetScanThresholds(id + 1, TWellScanThresholds {7, 8, 9, 10, true, true, true});

    TTextInfo info;
    WriteProcessDescription(scan->GetRawDataProcess(), {}, info);
    QStringList lines = info.GetText().split(QChar(13), Qt::SkipEmptyParts);
    for (QString& line : lines)
        line = line.simplified();
    const qsizetype at = lines.indexOf(QStringLiteral("Maximum"));
    ASSERT_GE(at, 0) << lines.join('|').toStdString();
    EXPECT_EQ(lines.mid(at + 1),
        (QStringList {"of all valid scan points used", "Values below 5 are not used!",
            "Values between 10 and 20 are not used!"}));
}
