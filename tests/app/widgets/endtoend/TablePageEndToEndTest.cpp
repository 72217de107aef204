// The table page through the real main window, offscreen, on generated runs: a table of one cycle shows what the
// table of all cycles shows in that cycle; a table shown again with nothing changed is the one built before, and a
// calculation changed meanwhile shows its new values; a dragged column takes its display row along.
#include "app/mainwindow/pages/PageSwitch.h"
#include "engine/SettingsObjects.h"
#include "model/CalcObjects.h"
#include "tests/app/widgets/MainWindowOnRun.h"
#include "tests/support/gui/WidgetShots.h"
#include "views/table/TableViewController.h"
#include "views/table/TableViewList.h"
#include "views/widgets/TableView.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>

#include <cmath>
#include <map>
#include <utility>

using namespace kivo;
using namespace kivo::test;

namespace {

struct TableOnRun : MainWindowOnRun {
    using MainWindowOnRun::MainWindowOnRun;

    TTableViewController* Table() const { return dynamic_cast<TTableViewController*>(form->GetTableViewController()); }
    void ShowPage(int page)
    {
        form->WorkingPages()->setCurrentIndex(page);
        QApplication::processEvents();
    }
    // What the table's data rows show, column after column of the visible ones.
    QStringList TableTexts() const
    {
        QStringList texts;
        const TTableViewController* table = Table();
        if (!table || !table->List())
            return texts;
        for (const int32_t record : table->GetDataRows())
            for (const TTableViewColumn& column : table->Columns())
                if (column.Visible)
                    texts << table->List()->GetDisplayText(record, column.Header.DataIndex);
        return texts;
    }
    // Per well ("B1") and data column caption, the text the table shows.
    std::map<std::pair<QString, QString>, QString> CellTexts() const
    {
        std::map<std::pair<QString, QString>, QString> texts;
        const TTableViewController* table = Table();
        if (!table || !table->List())
            return texts;
        for (const int32_t record : table->GetDataRows()) {
            const TTableWellRow row = GetTableWellRow(table->List(), record);
            const QString well = RowIndexToLetter(row.Row()) + QString::number(row.Col());
            for (size_t i = size_t(table->FixedCount()); i < table->Headers().size(); ++i)
                texts[{well, table->Headers()[i].Caption}] = table->List()->GetDisplayText(record, int32_t(i));
        }
        return texts;
    }
    void ChooseStatistic(int method)
    {
        ChooseEntryByKeys(Find<QComboBox>("RepStatMethod"), method);
        QTest::mouseClick(Find<QPushButton>("BApply"), Qt::LeftButton);
    }
};

} // namespace

// The table of one cycle reads that cycle alone; each cell is the one the table of all cycles shows in its cycle,
// the last cycle and a missing value included.
TEST(TablePageEndToEnd, OneCycleShowsWhatTheTableOfAllCyclesShows)
{
    // Well A2 has no value in cycle 3.
    const auto values = [](const TWell& well, int, int, int cycle) {
        return well.Row() == 1 && well.Column() == 2 && cycle == 2 ? std::nan("") : well.Row() * 1000.0 + cycle;
    };
    InMemoryRunsOf<TableOnRun> w(
        44, TestRunBuilder(96).Cycles(4).Values(values).Content("A", "S1", {"A01", "A02", "B01"}).FillPlate());
    ASSERT_TRUE(w.Ready()) << w.LastBox();
    w.ShowPage(TPageIndex::Table);
    QComboBox* cycles = w.form->TablePage()->CycleBox();
    ASSERT_EQ(cycles->count(), 4);
    std::map<std::pair<QString, QString>, QString> oneByOne;
    for (const int cycle : {0, 2, 3}) {
        ChooseEntryByKeys(cycles, cycle);
        QApplication::processEvents();
        const auto texts = w.CellTexts();
        ASSERT_FALSE(texts.empty()) << "cycle " << cycle;
        oneByOne.insert(texts.begin(), texts.end());
    }

    std::vector<bool> all(w.form->TableIntervalGroups().Checks.size(), false);
    ASSERT_FALSE(all.empty());
    all.front() = true;
    w.form->TablePage()->IntervalGroupsClicked(all);
    QApplication::processEvents();
    const auto allCycles = w.CellTexts();
    int compared = 0;
    for (const auto& [cell, text] : oneByOne) {
        const auto found = allCycles.find(cell);
        ASSERT_NE(found, allCycles.end()) << cell.first.toStdString() << " " << cell.second.toStdString();
        EXPECT_EQ(text, found->second) << cell.first.toStdString() << " " << cell.second.toStdString();
        ++compared;
    }
    EXPECT_GE(compared, 3 * 3);
}

TEST(TablePageEndToEnd, KeptAcrossPageSwitchesAndBuiltAnewAfterACalculationChange)
{
    TableOnRun w({1});
    ASSERT_TRUE(w.Ready()) << w.LastBox();
    ASSERT_TRUE(w.Open(w.Raw(), CalcCommand::ReplicateStatistics));
    w.ChooseStatistic(CALCID_MAX);
    TEvaluationProcess* stat = w.LastOf(tpReplicateStat);
    ASSERT_NE(stat, nullptr) << w.LastBox();
    ASSERT_TRUE(w.CloseDialog());
    ASSERT_TRUE(w.Click(stat));

    w.ShowPage(TPageIndex::Table);
    const TTableViewList* built = w.Table()->List();
    ASSERT_NE(built, nullptr);
    const QStringList maxima = w.TableTexts();
    ASSERT_FALSE(maxima.isEmpty());
    for (const int page : {int(TPageIndex::Plate), int(TPageIndex::Protocol)}) {
        w.ShowPage(page);
        w.ShowPage(TPageIndex::Table);
        SCOPED_TRACE(page);
        EXPECT_EQ(w.Table()->List(), built) << "nothing changed, yet the table was built again";
        EXPECT_EQ(w.TableTexts(), maxima);
    }

    // The statistic changed while the plate page shows: the table page shows the medians.
    w.ShowPage(TPageIndex::Plate);
    ASSERT_TRUE(w.Change(stat));
    w.ChooseStatistic(CALCID_MEDIAN);
    ASSERT_EQ(std::get<const TReplStatObj*>(stat->GetSettings())->CalcTypeID, CALCID_MEDIAN);
    ASSERT_TRUE(w.CloseDialog());
    w.ShowPage(TPageIndex::Table);
    const QStringList medians = w.TableTexts();
    EXPECT_NE(medians, maxima) << "the table still shows the maxima";
    // What a table built from scratch shows.
    w.Table()->CollectSelectedRanges();
    w.Table()->Rebuild();
    EXPECT_EQ(w.TableTexts(), medians);
}

// A value column dragged in the table's header takes its display row along: dropped before the first row's column,
// the second row becomes the first. A key column dragged moves no row.
TEST(TablePageEndToEnd, ADraggedColumnMovesItsDisplayRow)
{
    TableOnRun w({1});
    ASSERT_TRUE(w.Ready()) << w.LastBox();
    TEvaluationProcess* stat = w.MakeCalculation(w.Raw(), CalcCommand::ReplicateStatistics, tpReplicateStat);
    ASSERT_NE(stat, nullptr) << w.LastBox();
    // The statistic shows in the first display row; the raw data takes the next.
    const TRows& rows = w.form->Controller().Rows();
    ASSERT_GE(w.NodeOf(stat)->RowIndex, 0);
    TWorkflowNode* raw = nullptr;
    TWorkflowTreeDataSource& tree = *w.Workflow().GetDataSource();
    for (TSelectableTreeNode* child : tree.Descendants(w.NodeOf(nullptr)))
        if (auto* node = static_cast<TWorkflowNode*>(child); !raw && node->NodeProcess == w.Raw() && node->DataList()
            && !node->DataList()->Temperature && node->RowIndex < 0)
            raw = node;
    ASSERT_NE(raw, nullptr);
    ASSERT_TRUE(w.ClickNode(raw));
    ASSERT_TRUE(w.Trigger(CalcCommand::DeselectNodes));
    ASSERT_GE(raw->RowIndex, 0);
    // The nodes of the shown rows in display order.
    const auto shownRows = [&rows] {
        std::vector<IInfoObject*> nodes;
        for (const int row : rows.GetDisplayOrder(true))
            nodes.push_back(rows.InfoObject(row));
        return nodes;
    };
    const std::vector<IInfoObject*> before = shownRows();
    ASSERT_EQ(before.size(), 2u);
    w.ShowPage(TPageIndex::Table);

    auto* view = w.form->TablePage()->findChild<TTableView*>();
    ASSERT_NE(view, nullptr);
    QHeaderView* header = view->Grid()->horizontalHeader();
    // The first model column of a display row, or of the key column "Content" for -1.
    const auto columnOf = [&](int32_t row) {
        for (int c = 0; c < view->Model()->columnCount(); ++c) {
            const int32_t item = view->Model()->ItemAt(c);
            if (row >= 0 ? w.Table()->GetColumnRowPosition(item) == row
                         : w.Table()->Headers()[size_t(item)].Caption == QLatin1String("Content"))
                return c;
        }
        return -1;
    };
    const struct {
        const char* What;
        int32_t Dragged; // the display row whose column is dragged; -1 the key column
        int32_t Onto; // dropped where this row's column stands
        std::vector<IInfoObject*> After;
    } cases[] = {
        {"a key column", -1, 1, before},
        {"the second row's column before the first's", 1, 0, {before[1], before[0]}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const int from = columnOf(c.Dragged);
        const int onto = columnOf(c.Onto);
        ASSERT_GE(from, 0);
        ASSERT_GE(onto, 0);
        // What the header does when a section is dropped there.
        header->moveSection(header->visualIndex(from), header->visualIndex(onto));
        QApplication::processEvents();
        EXPECT_EQ(shownRows(), c.After);
    }
}
