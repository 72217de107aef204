/*
 * Exercises the table of a layout editor, and a data source that reads the same layout well by
 * well. The fixture fills a 96-well layout held by the manager, opens an editor state on it and
 * takes the table from that state. The tests report selections, mouse presses and typed text to
 * the table as a grid would, then read the result back from the wells. Table and data source must
 * follow whichever layout the manager holds at the moment, since undo, cancel or a new layout
 * replaces it. Fills and deletes need a column and rows selected first.
 */
#include "settings/layouts/LayoutTable.h"

#include "core/ProgramState.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "core/formats/NumberFormats.h"
#include "settings/layouts/LayoutEditorState.h"
#include "settings/layouts/LayoutManager.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;

namespace {

// Row A: S1 .. S6 of group A, two replicates each; B1, B2: S1 of group B; C1: X1 (dilution 2), C2: B, C3: C1.
class LayoutTableTest : public ::testing::Test {
protected:
    // The wells are written straight into the layout before the editor opens. In row A, column / 2
    // + 1 names two neighbours alike: columns 0 and 1 give S1, columns 10 and 11 give S6.
    void SetUp() override
    {
        ResetProgramState();
        manager.NewLayout(96);
        TLayoutContainer* layout = manager.CurrentLayout();
        for (int column = 0; column < 12; ++column)
            set(0, column, CONTID_STANDARD, QStringLiteral("S%1").arg(column / 2 + 1), "A", 1.0);
        set(1, 0, CONTID_STANDARD, "S1", "B", 7.0);
        set(1, 1, CONTID_STANDARD, "S1", "B", 7.0);
        set(2, 0, CONTID_SAMPLE, "X1", "A", 1.0).DilutionFactor = 2.0;
        set(2, 1, CONTID_BLANK, "B", "A", 1.0);
        set(2, 2, CONTID_CONTROL, "C1", "A", 3.0);
        // The change flags are cleared here and again after opening, so that a flag a test finds
        // set comes from its own edits and not from the fixture.
        layout->ClearChangeFlags();
        manager.ShowChangeLayoutDialog(false);
        state.Open(false, false);
        layout->ClearChangeFlags();
    }
    void TearDown() override
    {
        manager.Clear();
        ResetProgramState();
    }
    // Row and column count from 0 and must lie on the plate, because the found well is
    // dereferenced at once. The returned reference lets the caller set further fields;
    // DilutionFactor and SampleID stay as they were.
    TWellContent& set(int row, int column, TContentID kind, const QString& name, const QString& group, double conc)
    {
        TWellContent& entry = *manager.CurrentLayout()->FindWell(row, column);
        entry.ContentID = kind;
        entry.ContentName = name;
        entry.Group = group;
        entry.Concentration = conc;
        return entry;
    }
    TLayoutTable& table() { return state.Table(); }
    // The data columns are located anew on each call because they shift: with a group column they
    // start at 4, without it at 3.
    int conc() { return table().FirstDataColumn(); }
    int dil() { return table().FirstDataColumn() + 1; }
    int ids() { return table().FirstDataColumn() + 2; }
    // The table row of a well such as "A3".
    int rowOf(const QString& well)
    {
        // Column 0 shows the row letter and column 1 the plate column, so "A" and "3" join to
        // "A3". An unknown well records a failure and gives -1, and the test runs on with that
        // value.
        for (int row = 0; row < table().RowCount(); ++row)
            if (table().CellText(row, 0) + table().CellText(row, 1) == well)
                return row;
        ADD_FAILURE() << well.toStdString();
        return -1;
    }
    // Splits "A10" into letter and number: LetterToRowIndex counts from 1, so A becomes row 0, and
    // 10 becomes column 9. Each call looks the well up again, so the answer follows a layout that
    // undo or cancel has swapped in.
    TWellContent& entry(const QString& well)
    {
        return *manager.CurrentLayout()->FindWell(LetterToRowIndex(well.left(1)) - 1, well.mid(1).toInt() - 1);
    }
    // Selects the rows of the wells in the column by a drag from the first to the last.
    void dragFill(int column, const QStringList& wells)
    {
        table().SelectionChanged({column});
        std::vector<int> rows;
        for (const QString& well : wells)
            rows.push_back(rowOf(well));
        // The rows go in sorted, so MouseDown and MouseUp alone carry the direction: pressing on
        // A12 and releasing on A1 runs the series upwards. The list must not be empty, as its
        // first and last wells are used.
        std::sort(rows.begin(), rows.end());
        table().SelectRows(rows);
        table().MouseDown(rowOf(wells.first()));
        table().MouseUp(rowOf(wells.last()));
    }

    // The order of these members matters: each is built after those above it and destroyed before
    // them, so the message boxes outlast the manager and the state is built on a finished manager.
    ScopedScriptedMessageBoxes boxes;
    TLayoutManager manager;
    TLayoutEditorState state {manager};
};

const QStringList rowA {"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9", "A10", "A11", "A12"};

} // namespace

TEST_F(LayoutTableTest, TypedValuesGoToTheReplicatesOfTheContentInItsGroup)
{
    ASSERT_TRUE(table().HasGroupColumn());
    EXPECT_EQ(table().Captions(),
        QStringList({"Row", "Column", "Content", "Group", "Concentrations", "Dilutions", "Sample IDs"}));
    table().SelectRows({rowOf("A1")});
    ASSERT_TRUE(table().CanEdit(rowOf("A1"), conc()));
    table().CellChanged(rowOf("A1"), conc(), QStringLiteral("5"));
    // A1 and A2 are both S1 of group A and take the typed 5 together. B1 has the same name in
    // group B, and A3 is S2, so both keep their values. The two changed wells make one undo step.
    EXPECT_EQ(entry("A1").Concentration, 5.0);
    EXPECT_EQ(entry("A2").Concentration, 5.0);
    EXPECT_EQ(table().CellText(rowOf("A2"), conc()), table().CellText(rowOf("A1"), conc()));
    EXPECT_EQ(entry("B1").Concentration, 7.0);
    EXPECT_EQ(entry("A3").Concentration, 1.0);
    EXPECT_TRUE(manager.CurrentLayout()->ConcentrationsChanged);
    EXPECT_EQ(manager.UndoCount(), 1);

    table().CellChanged(rowOf("C1"), ids(), QStringLiteral("patient 7"));
    EXPECT_EQ(entry("C1").SampleID, "patient 7");
    EXPECT_TRUE(manager.CurrentLayout()->SampleIDsChanged);
}

TEST_F(LayoutTableTest, RefusedValuesChangeNothing)
{
    struct Case {
        QString Well;
        int Data; // 0 concentration, 1 dilution
        QString Text;
    };
    const Case cases[] = {{"A1", 0, "-1"}, {"C3", 0, "abc"}, {"C1", 1, "0.5"}, {"C1", 1, ""}, {"C3", 1, "x"}};
    for (const Case& c : cases) {
        SCOPED_TRACE((c.Well + " " + c.Text).toStdString());
        // Worked out before the local conc below, which hides the fixture's conc() for the rest of
        // the loop body.
        const int column = conc() + c.Data;
        const QString before = table().CellText(rowOf(c.Well), column);
        const double conc = entry(c.Well).Concentration;
        const double dilution = entry(c.Well).DilutionFactor;
        table().CellChanged(rowOf(c.Well), column, c.Text);
        // Text and stored numbers must both stay, and so must the flags: a refused text may not
        // mark the layout as changed.
        EXPECT_EQ(table().CellText(rowOf(c.Well), column), before);
        EXPECT_EQ(entry(c.Well).Concentration, conc);
        EXPECT_EQ(entry(c.Well).DilutionFactor, dilution);
        EXPECT_FALSE(manager.CurrentLayout()->ConcentrationsChanged);
        EXPECT_FALSE(manager.CurrentLayout()->DilutionsChanged);
    }
}

TEST_F(LayoutTableTest, CellsAreEditableByKind)
{
    struct Case {
        QString Well;
        bool Concentration;
        bool Dilution;
        // Empty means that the text is not compared, not that the cell should be blank.
        QString DilutionText;
    };
    const Case cases[] = {
        {"C1", false, true, ""}, // sample: no concentration
        {"C2", false, false, "1"}, // blank
        {"A1", true, false, "1"}, // standard
        {"C3", true, true, ""}, // control
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Well.toStdString());
        const int row = rowOf(c.Well);
        // CanEdit depends on the selection as well as on the kind of well, so the row asked about
        // has to be the single selected one.
        table().SelectRows({row});
        EXPECT_EQ(table().CanEdit(row, conc()), c.Concentration);
        EXPECT_EQ(table().CanEdit(row, dil()), c.Dilution);
        EXPECT_TRUE(table().CanEdit(row, ids()));
        EXPECT_FALSE(table().CanEdit(row, 2));
        if (!c.Concentration) {
            EXPECT_TRUE(table().CellText(row, conc()).isEmpty());
        }
        if (!c.DilutionText.isEmpty()) {
            EXPECT_EQ(table().CellText(row, dil()), c.DilutionText);
        }
    }
    // Two selected rows: no editing in place.
    table().SelectRows({rowOf("A1"), rowOf("A3")});
    EXPECT_FALSE(table().CanEdit(rowOf("A1"), conc()));
}

TEST_F(LayoutTableTest, AutoFillRunsTheSeriesInTheDragDirection)
{
    // Mode 0 multiplies by the step once per content, not once per row: from 100 with 0.5, A1 and
    // A2 get 100, A3 and A4 get 50, and A11 and A12 end at 3.125.
    ASSERT_TRUE(table().SetConcStart("100"));
    ASSERT_TRUE(table().SetConcStep("0.5"));
    table().SetConcFillMode(0);
    dragFill(conc(), rowA);
    const double expected[] = {100, 50, 25, 12.5, 6.25, 3.125};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(entry(rowA[i]).Concentration, expected[i / 2]) << rowA[i].toStdString();
    // The start moves on to the value after the last one used, 3.125 * 0.5 = 1.5625, so a further
    // fill would continue the series.
    EXPECT_EQ(manager.CurrentLayout()->ConcStart, 1.5625);
    EXPECT_EQ(table().ConcStartText(), FormatConcentration(1.5625));
    EXPECT_EQ(entry("B1").Concentration, 7.0);

    // The first fill moved the start, so it is set back to 100. Dragged upwards, S6 in A11 and A12
    // comes first and S1 gets 3.125.
    ASSERT_TRUE(table().SetConcStart("100"));
    QStringList upwards = rowA;
    std::reverse(upwards.begin(), upwards.end());
    dragFill(conc(), upwards);
    EXPECT_EQ(entry("A12").Concentration, 100.0);
    EXPECT_EQ(entry("A11").Concentration, 100.0);
    EXPECT_EQ(entry("A1").Concentration, 3.125);

    // Increment and decrement on the dilutions of the sample and the control.
    ASSERT_TRUE(table().SetDilStart("2"));
    ASSERT_TRUE(table().SetDilStep("3"));
    // Mode 1 adds the step: C1 gets 2 and C3 gets 2 + 3 = 5. Mode 2, checked at the end, subtracts
    // it: 10 - 3 = 7.
    table().SetDilFillMode(1);
    dragFill(dil(), {"C1", "C3"});
    EXPECT_EQ(entry("C1").DilutionFactor, 2.0);
    EXPECT_EQ(entry("C3").DilutionFactor, 5.0);
    EXPECT_FALSE(table().SetDilStart("0.5"));
    EXPECT_EQ(NextSeriesValue(10, 3, 2), 7.0);
}

TEST_F(LayoutTableTest, SelectionKeepsOneColumnAndDeleteRestoresNumbers)
{
    table().SelectionChanged({ids()});
    // A second column does not join the selection: the one focused first is kept.
    EXPECT_EQ(table().SelectionChanged({ids(), conc()}), std::vector<int>({ids()}));
    EXPECT_EQ(table().FocusedColumn(), ids());
    EXPECT_EQ(table().SelectionChanged({}), std::vector<int>());
    EXPECT_EQ(table().FocusedColumn(), -1);

    table().SelectRows({rowOf("C1")});
    table().CellChanged(rowOf("C1"), ids(), "id");
    // Delete works on the focused column in the selected rows, so both are set before the key
    // press.
    table().SelectionChanged({ids()});
    table().SelectRows({rowOf("C1"), rowOf("A1")});
    table().DeletePressed();
    EXPECT_TRUE(entry("C1").SampleID.isEmpty());

    table().SelectionChanged({conc()});
    table().SelectRows({rowOf("A1")});
    table().DeletePressed();
    EXPECT_EQ(entry("A1").Concentration, 1.0);
    EXPECT_EQ(table().CellText(rowOf("A1"), conc()), FormatConcentration(1.0));
}

TEST_F(LayoutTableTest, GridFillsPropagateTheFirstValueOfEachContent)
{
    // Written past the table, so the replicates A1 and A2 now disagree. The fill below has to
    // settle on the value of A1, the first well of S1 in group A, for the old replicate and both
    // new wells.
    entry("A1").Concentration = 9.0; // differs from its replicate A2
    state.ButtonClicked(TContentButton::Standard, true);
    state.SetIndexIncrease(false);
    state.SelectCells({1, 4, 2, 4}, 1, 4); // D1, D2 become S1 of group A
    state.DoubleClick();
    EXPECT_EQ(entry("A2").Concentration, 9.0);
    EXPECT_EQ(entry("D1").Concentration, 9.0);
    EXPECT_EQ(entry("D2").Concentration, 9.0);
    EXPECT_EQ(entry("B1").Concentration, 7.0);
    // The fixture fills 12 + 2 + 3 = 17 wells, and the two new ones make 19 rows.
    EXPECT_EQ(table().RowCount(), 19);
}

TEST_F(LayoutTableTest, EditsAfterUndoAndCancelReachTheLayoutThatReplacedTheOldOne)
{
    state.ButtonClicked(TContentButton::Control, true);
    state.SelectCells({5, 3, 5, 3}, 5, 3);
    state.DoubleClick(); // the undo copy holds the layout before; undo frees the edited one
    state.Undo();
    // No Refresh stands between the undo and this edit, so the table has to reach the replacing
    // layout by itself. CancelEdit below goes to the manager directly, and there the table is
    // refreshed by hand.
    table().SelectRows({rowOf("A1")});
    table().CellChanged(rowOf("A1"), conc(), QStringLiteral("42"));
    EXPECT_EQ(entry("A1").Concentration, 42.0);

    manager.CancelEdit();
    table().Refresh();
    table().SelectRows({rowOf("A1")});
    table().CellChanged(rowOf("A1"), conc(), QStringLiteral("43"));
    EXPECT_EQ(entry("A1").Concentration, 43.0);
}

// The data source per well: the kind in every content element, the group's number, a value per asked line with
// its editable flag; nothing for a well without entry, and a layout replaced under it is read anew.
// The grid's records are the table's rows; a rebuild keeps the user's sort order and filter, found again by caption
// when the group column goes and the data columns move.
TEST_F(LayoutTableTest, RefreshKeepsTheGridsSortAndFilterByCaption)
{
    TTableViewController& view = table().View();
    ASSERT_NE(view.List(), nullptr);
    // A record number of the view equals the table row, which is why the records can be passed to
    // CellText below.
    ASSERT_EQ(view.List()->GetRecordCount(), table().RowCount());
    for (int row = 0; row < table().RowCount(); ++row)
        EXPECT_EQ(view.List()->GetDisplayText(row, 0) + view.List()->GetDisplayText(row, 1),
            table().CellText(row, 0) + table().CellText(row, 1));
    const auto viewColumn = [&](int item) {
        for (size_t i = 0; i < view.Columns().size(); ++i)
            if (view.Columns()[i].Header.DataIndex == item)
                return int32_t(i);
        return -1;
    };
    const auto shown = [&] {
        QStringList wells;
        for (const int32_t record : view.GetDataRows())
            wells << table().CellText(record, 0) + table().CellText(record, 1);
        return wells;
    };
    view.SetSortKeys({{1, true}});
    // The grid shows numbers trimmed, as views does.
    QString seven;
    // The filter takes the text as the grid shows it, so the entry is found by its number, 7, and
    // not by a fixed spelling.
    for (const QString& value : view.GetFilterValues(viewColumn(conc())))
        if (StrToValue(value) == 7.0)
            seven = value;
    ASSERT_FALSE(seven.isEmpty());
    view.PickFilterValue(viewColumn(conc()), seven);
    EXPECT_EQ(shown(), QStringList({"B2", "B1"}));
    // A caption click selects the rows the grid shows, in its order.
    table().HeaderClick(conc());
    EXPECT_EQ(table().SelectedRows(), std::vector<int>({rowOf("B2"), rowOf("B1")}));

    // With B1 and B2 in group A one group is left, so the refresh drops the group column and the
    // concentrations move from table column 4 to 3. A filter remembered by the number 4 would then
    // test the dilutions.
    manager.CurrentLayout()->FindWell(1, 0)->Group = QStringLiteral("A");
    manager.CurrentLayout()->FindWell(1, 1)->Group = QStringLiteral("A");
    table().Refresh();
    ASSERT_FALSE(table().HasGroupColumn());
    EXPECT_EQ(shown(), QStringList({"B2", "B1"}));
    table().SelectRows({rowOf("B1")});
    table().CellChanged(rowOf("B1"), ids(), QStringLiteral("lot 4"));
    EXPECT_EQ(entry("B1").SampleID, "lot 4");
    EXPECT_EQ(shown(), QStringList({"B2", "B1"}));
    EXPECT_EQ(table().SelectedRows(), std::vector<int>({rowOf("B1")})) << "an edit keeps the selection";
}

TEST_F(LayoutTableTest, DataSourceGivesEachWellsThreeValuesAsTheTableShowsThem)
{
    // C1 keeps the dilution factor 2.0 from the fixture, which the third case expects, since set
    // does not touch that field.
    TTableDataController source(manager);
    set(2, 0, CONTID_SAMPLE, "X1", "A", 1.0).SampleID = QStringLiteral("id-7");
    struct Case {
        int row, col; // 1-based
        TContentID kind;
        int group;
        QVariant conc, dil, sampleId;
        bool concEditable, dilEditable;
    };
    const Case cases[] = {
        {1, 1, CONTID_STANDARD, 1, 1.0, qint64(1), QString(), true, false},
        {2, 1, CONTID_STANDARD, 2, 7.0, qint64(1), QString(), true, false},
        {3, 1, CONTID_SAMPLE, 1, QString(), 2.0, QStringLiteral("id-7"), false, true},
        {3, 2, CONTID_BLANK, 1, QString(), qint64(1), QString(), false, false},
        {3, 3, CONTID_CONTROL, 1, 3.0, 1.0, QString(), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "/" << c.col);
        // The number of lines passed in says how many values are wanted, in the order
        // concentration, dilution, sample ID. Group and notInLayout start with values that differ
        // from the expected ones, so a call that leaves them alone is noticed.
        TLines lines(3);
        TRowContent contents(3, CONTID_UNDEF);
        int32_t group = -1;
        double low = -1, high = -1;
        bool notInLayout = true;
        ASSERT_TRUE(
            source.GetValues(c.col, c.row, lines, group, contents, low, high, notInLayout, false, true, false, 0, 0));
        EXPECT_FALSE(notInLayout);
        EXPECT_EQ(contents, TRowContent(3, c.kind));
        EXPECT_EQ(group, c.group);
        const QVariant expected[3] = {c.conc, c.dil, c.sampleId};
        const bool editable[3] = {c.concEditable, c.dilEditable, true};
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(lines[size_t(i)].size(), 1u);
            const TValue& value = *lines[size_t(i)][0][0];
            EXPECT_EQ(value.Value, expected[i]) << i;
            EXPECT_EQ(value.Editable, editable[i]) << i;
        }
    }
    // Two lines asked: two given. A well past the plate: nothing, every output cleared.
    TLines two(2, TValueArray(1));
    TRowContent contents(2, CONTID_UNDEF);
    int32_t group = -1;
    double low = -1, high = -1;
    bool notInLayout = false;
    ASSERT_TRUE(source.GetValues(1, 1, two, group, contents, low, high, notInLayout, false, true, false, 0, 0));
    EXPECT_EQ(two[1][0][0]->Value, QVariant(qint64(1)));
    // Column 13 lies past the 12 columns of a 96-well plate. The lines still hold the values of
    // the call before, so finding them empty shows that a failing call clears them.
    EXPECT_FALSE(source.GetValues(13, 1, two, group, contents, low, high, notInLayout, false, true, false, 0, 0));
    EXPECT_TRUE(notInLayout);
    EXPECT_TRUE(two[0].empty() && two[1].empty());
    EXPECT_EQ(group, 0);
    EXPECT_FALSE(source.GetWellInfos(1, 1, 0).has_value());

    // The layout the manager holds now is the one read.
    manager.NewLayout(96);
    // The source was built before this layout, yet reads it: A1 was a standard and is now
    // undefined. A well without content still counts as a success, unlike one past the plate.
    EXPECT_TRUE(source.GetValues(1, 1, two, group, contents, low, high, notInLayout, false, true, false, 0, 0));
    EXPECT_EQ(contents[0], CONTID_UNDEF);
}
