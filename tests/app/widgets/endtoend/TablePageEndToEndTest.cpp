// The table page through the real main window, offscreen, on generated runs: a table of one cycle shows what the
// table of all cycles shows in that cycle; a table shown again with nothing changed is the one built before, and a
// calculation changed meanwhile shows its new values; a dragged column takes its display row along; plate, table
// and CSV file show a value alike; "Export CSV..." tells the user once; an export over a read-only file is refused
// and leaves it as it was; the cycle boxes follow the table across a run switch.
#include "app/mainwindow/pages/PageSwitch.h"
#include "app/mainwindow/pages/TablePage.h"
#include "core/GlobalPaths.h"
#include "core/StringUtils.h"
#include "core/boxes/ScriptedFileDialogHandler.h"
#include "engine/SettingsObjects.h"
#include "model/CalcObjects.h"
#include "tests/support/gui/WidgetShots.h"
#include "tools/harness/MainWindowOnRun.h"
#include "views/plate/PlateViewController.h"
#include "views/plate/WellViewController.h"
#include "views/table/TableViewController.h"
#include "views/table/TableViewList.h"
#include "views/widgets/TableView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>

#include <cmath>
#include <map>
#include <utility>

#include <sys/stat.h>

using namespace kivo;
using namespace kivo::test;

namespace {

struct TableOnRun : MainWindowOnRun {
    using MainWindowOnRun::MainWindowOnRun;

    TTableViewController* Table() const { return dynamic_cast<TTableViewController*>(form->GetTableViewController()); }
    void ShowPage(TPageIndex page)
    {
        form->WorkingPages()->setCurrentIndex(int(page));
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
        Apply();
    } // The plate's texts of the well's lines in the cycle.
    QStringList PlateTexts(int row, int col, int cycle) const
    {
        auto* plate = dynamic_cast<TPlateViewController*>(form->GetPlateViewController());
        bool deactivated = false;
        QStringList texts;
        plate->WellView()->GetWellTexts(col, row, deactivated, &form->Controller().Rows(), cycle, texts);
        return texts;
    }
    // The table's texts of the well's data columns.
    QStringList TableRow(int row, int col) const
    {
        QStringList texts;
        const TTableViewController* table = Table();
        for (const int32_t record : table->GetDataRows()) {
            const TTableWellRow well = GetTableWellRow(table->List(), record);
            if (well.Row() != row || well.Col() != col)
                continue;
            for (const TTableViewColumn& column : table->Columns())
                if (column.Visible && !column.WellColumn)
                    texts << table->List()->GetDisplayText(record, column.Header.DataIndex);
        }
        return texts;
    }
    void Apply() { QTest::mouseClick(Find<QPushButton>("BApply"), Qt::LeftButton); }
    void Tick(QAbstractButton* box)
    {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
    }
    // A click on the run's node in the tree makes it the current run.
    bool SwitchTo(int32_t testRunNo)
    {
        const int32_t chain = form->Controller().Lifecycle().FindOpenChain(testRunNo);
        return ClickNode(Workflow().GetDataSource()->GetTestRunNode(chain))
            && QTest::qWaitFor([&] { return Chain() && Chain()->GetChainID() == chain; }, 5000);
    }
    // A blank correction of the raw data through the calculation dialog; its node clicked, so the views show it.
    TEvaluationProcess* BlankCorrection()
    {
        if (!Open(Raw(), CalcCommand::Corrections))
            return nullptr;
        auto* blank = Find<QCheckBox>("CBBlankCorr");
        if (!blank || !blank->isEnabled())
            return nullptr;
        Tick(blank);
        Apply();
        TEvaluationProcess* correction = LastOf(tpCorrections);
        if (!correction || !CloseDialog() || !Click(correction))
            return nullptr;
        return correction;
    }
    // "Export CSV..." clicked on the table page: per well ("A12") the fields after the well columns.
    std::map<QString, QStringList> ExportedCsv()
    {
        std::map<QString, QStringList> wells;
        QString error;
        const QString file = NativePath(TableCsvExportFile(*Chain(), nullptr, &error));
        QFile::remove(file);
        QTest::mouseClick(form->TablePage()->findChild<QPushButton*>(QStringLiteral("ExportCsv")), Qt::LeftButton);
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return wells;
        const QString separator = CsvSeparator;
        int fixed = -1;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"))) {
            QStringList fields = line.split(separator);
            if (fixed < 0) {
                if (line.startsWith(QLatin1String("Well Row")))
                    fixed = fields.contains(QStringLiteral("Group")) ? 4 : 3;
                continue;
            }
            if (fields.size() <= fixed)
                continue;
            const QString well = fields[0] + fields[1];
            fields.removeLast(); // after the closing separator
            wells[well] = fields.mid(fixed);
        }
        return wells;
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
    for (const TPageIndex page : {TPageIndex::Plate, TPageIndex::Protocol}) {
        w.ShowPage(page);
        w.ShowPage(TPageIndex::Table);
        SCOPED_TRACE(int(page));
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

// A blank-corrected value reads alike on the plate, in the table and in the CSV file: in the absorbance format the
// corrections show raw data in (run 3's A12 "978.238", not "978"; run 2's values "0.966", "-0.635", not
// "966E-3" beside "2"), with two runs open.
TEST(TablePageEndToEnd, PlateTableAndCsvShowABlankCorrectedValueAlike)
{
    TableOnRun w({2, 3});
    ASSERT_TRUE(w.Ready()) << w.LastBox();
    const struct {
        int32_t run;
        QStringList a12;
    } runs[] = {{3, {"978.238", "-1144.612"}}, {2, {"0.966", "-0.635"}}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.run);
        ASSERT_TRUE(w.SwitchTo(run.run));
        ASSERT_NE(w.BlankCorrection(), nullptr) << w.LastBox();
        w.ShowPage(TPageIndex::Table);
        ASSERT_EQ(w.TableRow(1, 12), run.a12);
        const int cycle = std::max(w.form->TablePage()->CycleBox()->currentIndex(), 0);
        const std::map<QString, QStringList> csv = w.ExportedCsv();
        ASSERT_FALSE(csv.empty()) << w.LastBox();
        EXPECT_EQ(w.LastBox().rfind("Table exported to ", 0), 0u) << w.LastBox();
        int compared = 0;
        for (const auto& [well, fields] : csv) {
            const int row = LetterToRowIndex(well.left(1));
            const int col = well.mid(1).toInt();
            const QStringList table = w.TableRow(row, col);
            EXPECT_EQ(fields, table) << well.toStdString() << ": CSV and table";
            EXPECT_EQ(w.PlateTexts(row, col, cycle), table) << well.toStdString() << ": plate and table";
            compared += int(table.size());
        }
        EXPECT_GE(compared, 2 * 4) << "the wells with values";
    }
}

// "Export CSV..." tells the user once: on a table filtered to no rows "No data available for export" and nothing
// more (no error box, nothing reported), on the table shown "Table exported to <file>!".
TEST(TablePageEndToEnd, CsvExportTellsTheUserOnce)
{
    TableOnRun w({1});
    ASSERT_TRUE(w.Ready()) << w.LastBox();
    w.ShowPage(TPageIndex::Table);
    TTableViewController* table = w.Table();
    ASSERT_TRUE(table && table->List());
    int32_t content = -1;
    for (size_t i = 0; i < table->Columns().size(); ++i)
        if (table->Columns()[i].Header.Caption == u"Content")
            content = int32_t(i);
    ASSERT_GE(content, 0);
    auto* button = w.form->TablePage()->findChild<QPushButton*>(QStringLiteral("ExportCsv"));
    ASSERT_NE(button, nullptr);
    QString error;
    const QString file = TableCsvExportFile(*w.Chain(), nullptr, &error);
    ASSERT_FALSE(file.isEmpty()) << error.toStdString();
    QFile::remove(NativePath(file));

    table->PickFilterValue(content, QStringLiteral("no such content"));
    ASSERT_TRUE(table->GetDataRows().empty());
    w.program.Boxes.Clear();
    const int errors = w.program.Errors.Count();
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(w.program.Boxes.Count(), 1) << w.LastBox();
    EXPECT_EQ(w.program.Boxes.Last().Text, "No data available for export");
    EXPECT_EQ(w.program.Boxes.Last().Caption, "Create CSV File!");
    EXPECT_EQ(w.program.Errors.Count(), errors) << "nothing reported as an error";
    EXPECT_FALSE(QFile::exists(NativePath(file)));

    table->ClearFilter();
    ASSERT_FALSE(table->GetDataRows().empty());
    w.program.Boxes.Clear();
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(w.program.Boxes.Count(), 1) << w.LastBox();
    EXPECT_EQ(w.program.Boxes.Last().Text, "Table exported to " + file + "!");
    EXPECT_EQ(w.program.Boxes.Last().Caption, "Create CSV File");
    EXPECT_TRUE(QFile::exists(NativePath(file)));
}

// A file the user may not write is not replaced by an export: the CSV export (after its overwrite question) and the
// Excel export each refuse it with the reason, and the file keeps its bytes and its permissions.
TEST(TablePageEndToEnd, ExportsOverAReadOnlyFileAreRefused)
{
    TableOnRun w({1});
    ASSERT_TRUE(w.Ready()) << w.LastBox();
    w.ShowPage(TPageIndex::Table);
    ASSERT_TRUE(w.Table() && w.Table()->List());
    QString error;
    const QString csv = TableCsvExportFile(*w.Chain(), nullptr, &error);
    ASSERT_FALSE(csv.isEmpty()) << error.toStdString();
    const QString csvFile = NativePath(csv);
    const QString xlsxFile = QFileInfo(csvFile).dir().filePath(QStringLiteral("table.xlsx"));
    for (const QString& file : {csvFile, xlsxFile}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file.toStdString();
        f.write("kept");
        f.close();
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0444), 0);
    }
    const auto unchanged = [](const QString& file) {
        QFile f(file);
        struct stat st { };
        return f.open(QIODevice::ReadOnly) && f.readAll() == "kept"
            && ::stat(QFile::encodeName(file).constData(), &st) == 0 && (st.st_mode & 07777) == 0444;
    };
    const QStringList folder = QFileInfo(csvFile).dir().entryList(QDir::Files | QDir::Hidden, QDir::Name);

    w.program.Boxes.Clear();
    w.program.Boxes.EnqueueButton(1); // "Overwrite File?": OK
    QTest::mouseClick(w.form->TablePage()->findChild<QPushButton*>(QStringLiteral("ExportCsv")), Qt::LeftButton);
    ASSERT_EQ(w.program.Boxes.Count(), 2) << w.LastBox();
    EXPECT_TRUE(w.program.Boxes.Records()[0].Text.endsWith(QStringLiteral("already exists!\rOverwrite File?")));
    EXPECT_EQ(w.program.Boxes.Last().Caption, "Error Creating File!");
    EXPECT_TRUE(w.program.Boxes.Last().Text.contains(QStringLiteral("read-only"))) << w.LastBox();
    EXPECT_TRUE(unchanged(csvFile));

    ScopedScriptedFileDialogs dialogs;
    dialogs.EnqueueFile(xlsxFile);
    w.program.Boxes.Clear();
    QTest::mouseClick(
        w.form->TablePage()->findChild<QPushButton*>(QStringLiteral("TExcelExportButton")), Qt::LeftButton);
    ASSERT_EQ(w.program.Boxes.Count(), 1) << w.LastBox();
    EXPECT_EQ(w.program.Boxes.Last().Caption, "Excel Export");
    EXPECT_TRUE(w.program.Boxes.Last().Text.startsWith(QStringLiteral("The workbook could not be saved as ")));
    EXPECT_TRUE(w.program.Boxes.Last().Text.contains(QStringLiteral("read-only"))) << w.LastBox();
    EXPECT_TRUE(unchanged(xlsxFile));
    EXPECT_EQ(QFileInfo(csvFile).dir().entryList(QDir::Files | QDir::Hidden, QDir::Name), folder);
}

// The table's cycle box and interval-group box show the state the table is built from, also after the runs
// switch: run 9 with "All Cycles" ticked shows its 220 data columns and a disabled cycle box when it is current
// again after run 2; unticked, it shows the chosen cycle's two columns and the cycle box takes a choice.
TEST(TablePageEndToEnd, CycleBoxesFollowTheTableAcrossARunSwitch)
{
    TableOnRun w({2, 9});
    ASSERT_TRUE(w.Ready()) << w.LastBox();
    QComboBox* cycles = w.form->TablePage()->CycleBox();
    QComboBox* groups = w.form->TablePage()->IntervalGroupBox();
    // A click on the first item ("All Cycles") of the open group box, as the user ticks it.
    const auto clickAllCycles = [&] {
        groups->showPopup();
        QAbstractItemView* list = groups->view();
        ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }, 5000));
        const QRect item = list->visualRect(list->model()->index(0, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
        groups->hidePopup();
        QApplication::processEvents();
    };
    const auto dataColumns = [&] {
        int count = 0;
        for (const TTableViewColumn& column : w.Table()->Columns())
            count += column.Visible && !column.WellColumn ? 1 : 0;
        return count;
    };
    const auto expectAllCycles = [&](bool all, const char* when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(w.Chain()->GetChainID(), w.form->Controller().Lifecycle().FindOpenChain(9));
        ASSERT_EQ(w.form->WorkingPages()->currentIndex(), int(TPageIndex::Table));
        ASSERT_FALSE(w.form->TableIntervalGroups().Checks.empty());
        EXPECT_EQ(w.form->TableIntervalGroups().Checks.front(), all) << "All Cycles ticked";
        EXPECT_EQ(dataColumns(), all ? 2 * 110 : 2) << "the table's columns";
        EXPECT_EQ(cycles->isEnabled(), !all) << "the cycle box: " << cycles->currentText().toStdString();
        EXPECT_TRUE(groups->isVisibleTo(w.form->TablePage()));
    };

    w.ShowPage(TPageIndex::Table);
    expectAllCycles(false, "run 9 shown");
    clickAllCycles();
    expectAllCycles(true, "All Cycles ticked");
    ASSERT_TRUE(w.SwitchTo(2));
    ASSERT_TRUE(w.SwitchTo(9));
    w.ShowPage(TPageIndex::Table);
    expectAllCycles(true, "run 9 current again");
    w.ShowPage(TPageIndex::Plate);
    w.ShowPage(TPageIndex::Table);
    expectAllCycles(true, "the table page shown again");
    clickAllCycles();
    expectAllCycles(false, "All Cycles unticked");
}
