/*
 * Drives the table controller through whole user actions and reads the outcome back as captions,
 * cell texts and stored column settings. Rebuild keeps the list it has until ranges are collected
 * or a column move asks for a new one, so a test that changes an outside input collects first.
 * Option setters and layout builds produce a new list by themselves. Column arguments are
 * positions in the view, which change when columns move, so tests look them up by caption through
 * viewColumn. The CSV options and the program state are shared globals; a test that changes them
 * saves them first and puts them back.
 */
#include "views/table/TableViewController.h"

#include "core/GlobalGui.h"
#include "core/GlobalPaths.h"
#include "core/Manager.h"
#include "core/ProgramState.h"
#include "core/boxes/MessageBoxes.h"
#include "core/formats/NumberFormats.h"
#include "engine/ProcessChain.h"
#include "tests/views/table/TableControllerFixture.h"
#include "tools/harness/EngineTestRuns.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace controller_test {

// Takes the place of the message boxes: it keeps each request and returns a default answer at
// once, so a test can check the text without a dialog waiting for input.
class BoxRecorder : public IMessageBoxHandler {
public:
    TMessageBoxAnswer Show(const TMessageBoxRequest& request) override
    {
        Requests.push_back(request);
        return {};
    }
    std::vector<TMessageBoxRequest> Requests;
};

// Adds nothing to the fixture. TEST_F takes the suite name from the class name, so the derived
// class gives these tests a suite of their own.
class TableViewController : public TableControllerFixture { };

// The data has nine used wells in three rows and three columns, each with the raw value row * 10 +
// column, so the first reads 11. With unused wells shown, the whole 8 x 12 plate appears as 96
// rows.
TEST_F(TableViewController, RebuildShowsTheUsedWellsAndKeepsTheTableUntilCollected)
{
    controller.Rebuild();
    ASSERT_NE(controller.List(), nullptr);
    EXPECT_EQ(captions(), QStringList({"Well\nRow", "Well\nCol", "Content", "Raw data"}));
    EXPECT_EQ(column("Content").size(), 9);
    EXPECT_EQ(column("Raw data").at(0), "11");
    EXPECT_GT(changes, 0);

    // A second rebuild without collecting keeps the list; an option setter builds anew.
    const TTableViewList* list = controller.List();
    controller.Rebuild();
    // The addresses are compared, because a newly built list with the same content would pass a
    // comparison of cells.
    EXPECT_EQ(controller.List(), list);
    controller.SetShowUnusedWells(true);
    EXPECT_EQ(column("Content").size(), 96);
    // Setting the value the option already has must not act as a toggle.
    controller.SetShowUnusedWells(true);
    EXPECT_TRUE(controller.GetShowUnusedWells());

    // Queries answer out-of-range indexes with -1, NaN and the default style.
    EXPECT_EQ(controller.GetColumnRowPosition(99), -1);
    // Position 3 is "Raw data", the first column after the three well columns, and it maps to row
    // position 0.
    EXPECT_EQ(controller.GetColumnRowPosition(3), 0);
    // NaN is unequal even to itself, so these checks need isnan instead of EXPECT_EQ.
    EXPECT_TRUE(std::isnan(controller.GetColumnTime(-1)));
    EXPECT_TRUE(std::isnan(controller.GetColumnWavelength(99)));
    EXPECT_EQ(controller.GetContentStyle(-1, 0), TTableCellStyle());
    EXPECT_EQ(controller.VisibleColumnCount(), 4);
}

TEST_F(TableViewController, SortingGroupingAndTheCsvOfTheRowsAsShown)
{
    controller.Rebuild();
    const int32_t content = viewColumn("Content");
    controller.HeaderClicked(content, false);
    EXPECT_EQ(column("Content").mid(0, 4), QStringList({"Sample X1", "Sample X1", "Sample X1", "Sample X2"}))
        << "X2 sorts before X10";
    EXPECT_EQ(TableViewContentSettings().SortOrder, soAscending);
    // A second plain click on the same header reverses the order, so X10 now leads.
    controller.HeaderClicked(content, false);
    EXPECT_EQ(column("Content").front(), "Sample X10");
    // Content, descending, stays the first key; the column number only orders the three wells
    // within X10, which gives 1, 2, 3.
    controller.HeaderClicked(viewColumn("Well\nCol"), true);
    ASSERT_EQ(controller.DisplayRows().SortKeys().size(), 2u) << "Shift adds a key";
    EXPECT_EQ(column("Well\nCol").mid(0, 3), QStringList({"1", "2", "3"}));

    // Grouping keeps the descending order of Content, so X10 is the first group. column() returns
    // group captions along with data rows, which puts the caption at index 0.
    controller.GroupByColumns({content});
    EXPECT_EQ(column("Content").front(), "[Content : Sample X10]");
    EXPECT_EQ(TableViewContentSettings().Grouped, 0);
    // Closing group 0 hides its three data rows, so the caption of the next group moves up from
    // index 4 to index 1.
    controller.SetGroupCollapsed(0, true);
    EXPECT_EQ(column("Content").at(1), "[Content : Sample X2]");

    QTemporaryDir dir;
    const QString file = dir.filePath("table.csv");
    // Both options are put back right after the export, ahead of the ASSERT lines that could leave
    // the test early.
    const QString separator = CsvSeparator;
    const bool header = CsvWithHeader;
    CsvSeparator = ";";
    // The caption line is expected in the file even with this option off, so the option does not
    // govern that line.
    CsvWithHeader = false;
    EXPECT_EQ(controller.ExportCSV(file, THeaderInfo(), {}), 0);
    CsvSeparator = separator;
    CsvWithHeader = header;
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // One caption line, nine data rows and the empty piece that split leaves after the final line
    // feed make 11.
    ASSERT_EQ(lines.size(), 11) << "the caption line and nine data rows: the collapsed group is written too";
    // A separator follows each field, the last one too. Lines end in CR LF, of which split removes
    // only the LF. The line break inside a caption is written as a blank.
    EXPECT_EQ(lines[0], "Well Row;Well Col;Content;Raw data;\r");
    EXPECT_EQ(lines[1], "C;1;Sample X10;31;\r");
    // An empty list ends the grouping, and the rows of the collapsed group show again.
    controller.GroupByColumns({});
    EXPECT_EQ(column("Content").size(), 9);
}

TEST_F(TableViewController, ContentDraggedFarRightComesBackAsTheLastWellColumn)
{
    controller.Rebuild();
    // MoveColumn returns whether the view has to be rebuilt. This move puts "Well\nCol" first, and
    // its new position 0 goes straight into its settings.
    EXPECT_FALSE(controller.MoveColumn(0, 1)) << "inside the well columns nothing is rebuilt";
    EXPECT_EQ(TableViewWellColSettings().Position, 0);
    // Position 3 lies behind "Raw data", outside the three well columns. The stored position is
    // held to 3 - 1 = 2, so view and settings differ until the rebuild.
    EXPECT_TRUE(controller.MoveColumn(viewColumn("Content"), 3));
    EXPECT_EQ(TableViewContentSettings().Position, 2);
    EXPECT_TRUE(controller.NeedsRebuild());
    // No collecting is needed here, because the move has already left NeedsRebuild set.
    controller.Rebuild();
    EXPECT_EQ(captions(), QStringList({"Well\nCol", "Well\nRow", "Content", "Raw data"}));

    // A width change of a data column is stored in its row's settings.
    controller.ColumnSizeChanged(3, 140);
    EXPECT_EQ(object.settings.Width, 140);
    EXPECT_EQ(controller.Columns()[3].Width, 140);
    // With -1 no width is stored, so the fit may work one out; a stored width would be kept.
    object.settings.Width = -1;
    controller.FitColumnWidths();
    // The first column is now "Well\nCol": 4 * 7 = 28 for the caption plus 42 gives 70.
    EXPECT_EQ(controller.Columns()[0].Width, 4 * 7 + 42) << "an unsorted column fits its caption";
}

// The replicate filter is an extra entry at the head of the content column's value list. Picking
// it sets a flag besides filtering, leaves one well per content, three of nine, and is stored
// under a text of its own.
TEST_F(TableViewController, ReplicateFilterAndItsStoredForm)
{
    controller.Rebuild();
    const int32_t content = viewColumn("Content");
    const QStringList values = controller.GetFilterValues(content);
    // front() on an empty list is undefined, so the test has to stop here if there are no entries.
    ASSERT_FALSE(values.isEmpty());
    EXPECT_EQ(values.front(), ReplicateFilterEntry);
    EXPECT_EQ(values.mid(1), QStringList({"Sample X1", "Sample X2", "Sample X10"}));

    controller.PickFilterValue(content, ReplicateFilterEntry);
    EXPECT_TRUE(controller.ReplicatesOnlyOnce());
    EXPECT_EQ(column("Well\nCol"), QStringList({"1", "1", "1"}));
    EXPECT_EQ(controller.GetFilterSettingText(), ReplicateFilterSetting);
    EXPECT_EQ(controller.FilterLineText(), ReplicateFilterDisplay);
    // Collected and rebuilt, the filter stays.
    controller.CollectSelectedRanges();
    controller.Rebuild();
    EXPECT_EQ(column("Content").size(), 3);
    // The list's "all" entry clears it and the flag.
    controller.UserFiltering(QString());
    EXPECT_FALSE(controller.ReplicatesOnlyOnce());
    EXPECT_EQ(column("Content").size(), 9);

    // A value pick is stored and read back; the clear button ends it.
    controller.PickFilterValue(content, QStringLiteral("Sample X2"));
    EXPECT_EQ(column("Content").size(), 3);
    // The text must be read before ClearFilter, which leaves no filter to describe.
    const QString stored = controller.GetFilterSettingText();
    controller.ClearFilter();
    EXPECT_EQ(column("Content").size(), 9);
    controller.ApplyFilterSettingText(stored);
    EXPECT_EQ(column("Content"), QStringList({"Sample X2", "Sample X2", "Sample X2"}));
    controller.ApplyFilterSettingText(ReplicateFilterSetting);
    EXPECT_TRUE(controller.ReplicatesOnlyOnce());
    // Switching the filter off drops the flag too, not just the row selection.
    controller.SetFilterEnabled(false);
    EXPECT_FALSE(controller.ReplicatesOnlyOnce());
}

// The "(Custom...)" choices as a table: two conditions on "Raw data" (row * 10 + column) joined by and or or.
TEST_F(TableViewController, CustomFilterChoicesFilterTheColumn)
{
    controller.Rebuild();
    const int32_t raw = viewColumn("Raw data");
    // The choice holds its operators as plain integers, so that -1 can stand for a missing second
    // condition.
    const auto op = [](TFilterOperator o) { return int32_t(o); };
    struct Case {
        TCustomFilterChoice Choice;
        QStringList Values;
    };
    // After the caption come the two operator and value pairs, then a flag that is true for "or"
    // and false for "and". "> 9 and < 12" must find 11, which a text comparison would miss since
    // "11" sorts before "9". In the pattern case, "%1" takes out 11, 21 and 31 and the second
    // condition 22, which leaves five values.
    const std::vector<Case> cases = {
        {{{}, op(TFilterOperator::Equal), "12", op(TFilterOperator::Equal), "31", true}, {"12", "31"}},
        {{{}, op(TFilterOperator::GreaterEqual), "13", op(TFilterOperator::LessEqual), "22", false},
            {"13", "21", "22"}},
        {{{}, op(TFilterOperator::Greater), "9", op(TFilterOperator::Less), "12", false}, {"11"}},
        {{{}, op(TFilterOperator::Like), "3_", -1, "ignored", true}, {"31", "32", "33"}},
        {{{}, op(TFilterOperator::NotLike), "%1", op(TFilterOperator::NotEqual), "22", false},
            {"12", "13", "23", "32", "33"}},
        {{{}, op(TFilterOperator::NonBlank), "dropped", -1, {}, false},
            {"11", "12", "13", "21", "22", "23", "31", "32", "33"}},
    };
    for (const Case& c : cases) {
        // Each call replaces the column's earlier conditions, so no ClearFilter is needed between
        // the cases.
        controller.ApplyCustomFilter(raw, c.Choice);
        QStringList shown = column("Raw data");
        // Only the set of rows matters here; with two-digit texts, sorting as text gives the
        // numeric order.
        shown.sort();
        EXPECT_EQ(shown, c.Values) << controller.FilterLineText().toStdString();
    }
    // The dialog opens on the column's filter, the caption on one line; the stored form keeps both conditions.
    const TCustomFilterChoice last = controller.CustomFilterChoice(raw);
    EXPECT_EQ(last.FirstOperator, op(TFilterOperator::NonBlank));
    EXPECT_TRUE(last.FirstValue.isEmpty()) << "blank tests take no value";
    EXPECT_EQ(last.SecondOperator, -1);
    controller.ApplyCustomFilter(raw, cases[1].Choice);
    EXPECT_EQ(controller.CustomFilterChoice(raw).SecondValue, "22");
    EXPECT_EQ(controller.CustomFilterChoice(viewColumn("Well\nCol")).Caption, "Well Col");
    EXPECT_EQ(controller.FilterLineText(), "(Raw data >= 13 and Raw data <= 22)");
    const QString stored = controller.GetFilterSettingText();
    controller.ClearFilter();
    controller.ApplyFilterSettingText(stored);
    EXPECT_EQ(column("Raw data").size(), 3);
    // The cases leave the caption empty while the choice read back carries the column's own, so it
    // is filled in before the two are compared as a whole.
    TCustomFilterChoice restored = cases[1].Choice;
    restored.Caption = QStringLiteral("Raw data");
    EXPECT_EQ(controller.CustomFilterChoice(raw), restored);

    // A first operator outside the list changes nothing; a column outside the view neither.
    controller.ApplyCustomFilter(raw, {{}, 42, "1", -1, {}, false});
    controller.ApplyCustomFilter(99, cases[0].Choice);
    // The rows 13, 21 and 22 of the restored filter remain, so neither call replaced or cleared
    // it.
    EXPECT_EQ(column("Raw data").size(), 3);
    EXPECT_EQ(controller.CustomFilterChoice(99), TCustomFilterChoice());
}

TEST_F(TableViewController, LayoutTableForTheLayoutEditor)
{
    auto* chain = dynamic_cast<TProcessChain*>(GetEngineProcessManager()->GetChain(-1));
    ASSERT_NE(chain, nullptr);
    const TPlate* plate = chain->PlateManager()->GetPlate(0);
    ASSERT_NE(plate, nullptr);
    const TLayoutTablePlate layout(*plate);
    controller.BuildLayoutTable(8, 12, false, layout);
    ASSERT_NE(controller.List(), nullptr);
    EXPECT_EQ(column("Content").size(), 9);
    // Without a settings object a column has nowhere to store a width, sort order or position.
    for (const TTableViewColumn& c : controller.Columns())
        EXPECT_EQ(c.Header.Settings, nullptr) << "no column settings: " << c.Header.Caption.toStdString();
    // Each call builds anew, without collecting ranges.
    controller.BuildLayoutTable(8, 12, false, layout);
    ASSERT_NE(controller.List(), nullptr);
    EXPECT_EQ(column("Content").size(), 9);
    EXPECT_FALSE(controller.NeedsRebuild());
}

// The group list has one leading item followed by one item per range, so item n + 1 belongs to the
// range with ID n, and two ranges make three items.
TEST_F(TableViewController, IntervalGroupsFollowTheChainsRanges)
{
    TProgramState& state = ProgramState();
    const TProgramState savedState = state;
    state.IsKineticRun = true;
    TProcessChain& chain = *dynamic_cast<TProcessChain*>(manager.GetChain(-1));
    chain.Ranges().Add(std::make_unique<TRange>(&chain, false, 0));
    chain.Ranges().Add(std::make_unique<TRange>(&chain, false, 1));
    chain.AddRangeCreationObserver(&controller);
    // The ranges were added before the controller began to observe the chain, so the list is
    // brought up to date by hand. The deletions further down need no such call.
    controller.UpdateIntervalGroups();
    ASSERT_EQ(groups.Texts.size(), 3);
    EXPECT_EQ(groups.Names.mid(1), QStringList({"Range 1", "Range 2"}));
    EXPECT_EQ(groups.Texts[1], "Range 1 " + CycleWord() + "s: 1 (0 s) - 1 (0 s)");

    // Checking item 2 selects that range; checking item 0 clears the selection.
    groups.Checks = {false, false, true};
    controller.CollectSelectedRanges();
    ASSERT_EQ(controller.SelectedRanges().size(), 1u);
    EXPECT_EQ(controller.SelectedRanges()[0].ID, 1);
    // Item 2 is still checked at this point; item 0 overrides it.
    groups.Checks[0] = true;
    controller.UpdateIntervalGroups();
    EXPECT_TRUE(controller.SelectedRanges().empty());

    // Renumbering keeps the range checked; deleting the only selected one rebuilds without a range.
    groups.Checks = {false, false, true};
    controller.CollectSelectedRanges();
    // Deleting ID 0 turns the selected range from ID 1 into ID 0, and its check mark moves from
    // item 2 to item 1 along with it.
    chain.Ranges().DeleteRange(chain.Ranges().GetItem(0));
    ASSERT_EQ(controller.SelectedRanges().size(), 1u);
    EXPECT_EQ(controller.SelectedRanges()[0].ID, 0) << "renumbered";
    ASSERT_EQ(groups.Texts.size(), 2);
    EXPECT_EQ(groups.Checks, std::vector<bool>({false, true}));
    chain.Ranges().DeleteRange(chain.Ranges().GetItem(0));
    EXPECT_TRUE(controller.SelectedRanges().empty());
    EXPECT_EQ(groups.Texts.size(), 1);
    // The chain has been given the controller's address, so it is taken out before the fixture
    // destroys the controller.
    chain.RemoveRangeCreationObserver(&controller);
    state = savedState;
}

TEST_F(TableViewController, CycleChoiceReadsTheBoxes)
{
    // The chosen cycle of an enabled box is shown; a disabled box shows all cycles, here none of a row without
    // cycle data.
    TTableCycleBoxes b = boxes();
    TTableCycleBox cycleBox {true, 3, 1};
    // The lambda captures cycleBox by reference, so the later change of Enabled is seen without
    // setting the boxes again.
    b.GetCycleBox = [&] { return cycleBox; };
    controller.SetCycleBoxes(b);
    controller.Rebuild();
    EXPECT_EQ(captions().size(), 4);
    cycleBox.Enabled = false;
    // Without collecting, Rebuild would keep the list with four columns and the changed box would
    // go unnoticed.
    controller.CollectSelectedRanges();
    controller.Rebuild();
    EXPECT_EQ(captions().size(), 3);
    BoxRecorder messages;
    // Declared after messages, so it is destroyed first, while the recorder still exists.
    TScopedInstall<IMessageBoxHandler> install {MessageBoxHandlerInstance(), &messages};
    // Attaching the source again leaves the controller without a table, which is the state the
    // export has to refuse.
    controller.Attach(&source, &rows);
    EXPECT_EQ(controller.ExportCSV(QStringLiteral("/nonexistent/x.csv"), THeaderInfo(), {}), -2)
        << "without a table nothing is written";
    ASSERT_EQ(messages.Requests.size(), 1u);
    EXPECT_EQ(messages.Requests[0].Text, "No data available for export");
}

} // namespace controller_test
