/*
 * Covers the state around a table: the cycle shown, the cell styles, the filter and its stored
 * text, column order and widths, and the snapshot of the rows as shown. The filter tests use nine
 * records, three per content, so expected results are mostly record numbers. A TTableFilterState
 * works on display rows it does not own; those rows need a list before a filter can take effect. A
 * filter changed directly on the rows is reported to the state with FilterChanged. The column
 * functions map view columns through their item to a header, whose settings object receives
 * position, sorting and width.
 */
#include "views/table/TableViewState.h"

#include "core/GlobalGui.h"
#include "core/Manager.h"
#include "core/errors/HandledException.h"
#include "core/formats/FormatSettings.h"
#include "views/table/CsvTableWriter.h"
#include "views/table/TableColumns.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace state_test {

enum { cRow, cCol, cContent, cValue, ColumnCount };

THeaderArray Headers()
{
    THeaderArray headers(ColumnCount);
    const char* captions[ColumnCount] = {"Well\nRow", "Well\nCol", "Content", "Raw Data\n1"};
    const uint8_t types[ColumnCount] = {cvtText, cvtInteger, cvtText, cvtFloat};
    for (int i = 0; i < ColumnCount; ++i) {
        headers[size_t(i)].DataIndex = i;
        headers[size_t(i)].ValueType = types[i];
        headers[size_t(i)].Caption = QString::fromLatin1(captions[i]);
    }
    return headers;
}

// Three samples in triplicates: S1 in row A, S2 in row B, S3 in row C, columns 1 to 3.
std::unique_ptr<TTableViewList> Triplicates()
{
    TWells wells(ColumnCount);
    for (int r = 0; r < 3; ++r)
        for (int c = 1; c <= 3; ++c) {
            // Records are added row by row, so i equals r * 3 + c - 1: S1 has records 0 to 2, S2
            // has 3 to 5 and S3 has 6 to 8.
            const int32_t i = wells.AddRow(r + 1, c, true, CONTID_SAMPLE, r, TNumberFormatRec());
            wells.SetText(i, cRow, QString(QChar(u'A' + r)));
            wells.SetValue(i, cCol, c);
            wells.SetText(i, cContent, QStringLiteral("S%1").arg(r + 1));
            // The value is one more than the record index. For S2 in column 1 it is 1 * 3 + 1 = 4,
            // in record 3.
            wells.SetNumber(i, cValue, r * 3 + c);
        }
    return std::make_unique<TTableViewList>(std::move(wells), Headers());
}

// Names the first well of each sample by the row and column texts of the table; these are records
// 0, 3 and 6. An empty optional would mean that the plate has no replicates.
std::optional<std::vector<TReplicateWell>> FirstWells()
{
    return std::vector<TReplicateWell>({{"A", "1"}, {"B", "1"}, {"C", "1"}});
}

// Counts errors instead of reporting them, so a test can tell one report from two.
class ErrorRecorder : public IErrorManager {
public:
    void HandleError(const QString&, const std::exception&) override { ++Count; }
    int Count = 0;
};

class TableFilterState : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitNumberFormats();
        // The list has to be set before Update, which works out the displayed rows from it.
        rows.SetList(list.get());
        rows.Update();
        state.SetReplicateSource(FirstWells);
    }
    // The order of these members matters: rows keeps a plain pointer to the list and state works
    // on rows, so they are destroyed in reverse, with the list last.
    std::unique_ptr<TTableViewList> list = Triplicates();
    TTableDisplayRows rows;
    TTableFilterState state {rows};
};

TEST(TableCycleChoice, BoxesDecideTheCycle)
{
    // The result is a cycle index counted from 0, or -1 for all cycles, or -2 for the cycles of
    // the selected ranges. The box state gives presence, enabled flag, number of entries and the
    // chosen entry counted from 1, so choice 3 of 5 becomes index 2.
    struct Case {
        bool IntervalBox, AllChecked;
        TCycleBoxState Box;
        int32_t Expected;
    } cases[] = {
        {true, true, {true, true, 1, 1}, 0}, // one entry
        {true, true, {true, true, 5, 3}, 2}, // the third cycle
        {true, true, {true, false, 5, 3}, -1}, // disabled: all cycles
        {true, false, {true, false, 5, 3}, -2}, // disabled: the selected ranges
        {false, false, {true, false, 5, 0}, -1}, // no interval box
        {true, false, {false, false, 0, 0}, 0}, // no cycle box
        {true, false, {true, true, 5, 0}, -2}, // nothing chosen
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseTableCycle(c.IntervalBox, c.AllChecked, c.Box), c.Expected)
            << c.IntervalBox << c.AllChecked << c.Box.Enabled << c.Box.EntryCount << c.Box.ChosenCycle;
}

TEST(TableCellStyles, DeactivatedUnusedOwnColourAndContentKinds)
{
    InitNumberFormats();
    TWells wells(3);
    const TContentID contents[] = {CONTID_SAMPLE, CONTID_BLANK, CONTID_STANDARD, CONTID_POSCONTROL, CONTID_UNDEF};
    // These five records are active and follow the order of the array, so record 1 is the blank, 2
    // the standard and 3 the positive control.
    for (TContentID content : contents)
        wells.AddRow(1, 1, true, content, 2, TNumberFormatRec());
    wells.AddRow(1, 2, false, CONTID_SAMPLE, 2, TNumberFormatRec()); // record 5: deactivated
    // Gives the deactivated record a colour of its own, to show that deactivation takes precedence
    // over it.
    wells.SetColor(5, 2, 0x0000FF);
    wells.SetUsed(0, 1, false);
    wells.SetColor(0, 2, 0x000080); // dark red: white text
    wells.SetColor(1, 2, 0x80FFFF); // light yellow: black text
    TTableViewList list(std::move(wells), THeaderArray(3));
    TBrushStyle brush;
    // The expected group colour comes from the same lookup the table uses, so the cases test which
    // colour is chosen, not the palette.
    const QColor group = ColorFromBgr(GetContentColor(2, brush));
    const QColor gray(0x80, 0x80, 0x80);

    // The cases follow the order of precedence: a deactivated well is gray throughout, an unused
    // cell keeps the group colour with gray text, then comes the cell's own colour with a
    // contrasting text. Only after these does the kind of content colour the text, and only in the
    // content column. Item -1 still gets the content style, because that depends on the record
    // alone.
    struct Case {
        int32_t Record, Value;
        bool Content;
        TTableCellStyle Expected;
    } cases[] = {
        {5, 2, false, {QColor(0xE3, 0xE3, 0xE3), gray}}, // deactivated, whatever the cell
        {5, 0, true, {QColor(0xE3, 0xE3, 0xE3), gray}}, {0, 1, false, {group, gray}}, // not used
        {0, 2, false, {ColorFromBgr(0x000080), ColorFromBgr(ContrastTextColor(0x000080))}},
        {1, 2, false, {ColorFromBgr(0x80FFFF), ColorFromBgr(ContrastTextColor(0x80FFFF))}},
        {0, 0, true, {group, Qt::black}}, {1, 0, true, {group, QColor(0, 0, 0xFF)}},
        {2, 0, true, {group, QColor(0xFF, 0, 0)}}, {3, 0, true, {group, QColor(0, 0x80, 0)}},
        {4, 0, true, {group, Qt::black}}, {1, -1, true, {group, QColor(0, 0, 0xFF)}}, // no item
        {9, 0, false, {}}, // outside the records
    };
    for (const Case& c : cases) {
        const TTableCellStyle style = TableCellStyle(&list, c.Record, c.Value, c.Content);
        EXPECT_EQ(style.Color, c.Expected.Color) << c.Record << "/" << c.Value;
        EXPECT_EQ(style.TextColor, c.Expected.TextColor) << c.Record << "/" << c.Value;
    }
    EXPECT_NE(ContrastTextColor(0x000080), ContrastTextColor(0x80FFFF)) << "the fixture shows both text colours";
    EXPECT_EQ(TableCellStyle(nullptr, 0, 0, false), TTableCellStyle());
}

TEST_F(TableFilterState, ReplicatesOnlyOnceShowsTheFirstWellOfEachContent)
{
    EXPECT_TRUE(state.OffersReplicateEntry());
    state.UserFiltering(ReplicateFilterValue);
    EXPECT_TRUE(state.ReplicatesOnlyOnce());
    // The wells A1, B1 and C1 are the records 0, 3 and 6.
    EXPECT_EQ(rows.DataRecords(), std::vector<int32_t>({0, 3, 6}));
    EXPECT_EQ(state.FilterLineText(), ReplicateFilterDisplay);
    EXPECT_EQ(state.GetFilterSettingText(), "Replicates only once");

    state.UserFiltering(QString()); // the list's "all" entry
    EXPECT_FALSE(state.ReplicatesOnlyOnce()) << "the flag no longer outlives the filter";
    EXPECT_EQ(rows.DataRecords().size(), 9u);
    EXPECT_EQ(state.GetFilterSettingText(), QString());

    // With no other filter set, switching the filter on brings in the replicate filter, which cuts
    // nine rows to three.
    state.SetFilterEnabled(true);
    EXPECT_EQ(rows.DataRecords().size(), 3u);
    state.SetFilterEnabled(false);
    EXPECT_FALSE(state.ReplicatesOnlyOnce());
    EXPECT_EQ(rows.DataRecords().size(), 9u);
}

TEST_F(TableFilterState, TakingTheFilterUpAgainNeedsReplicatesAndWellColumns)
{
    // Without a table only the flag is kept; a build then takes it up.
    TTableDisplayRows empty;
    TTableFilterState early(empty);
    early.SetReplicateSource(FirstWells);
    // There are no rows to filter yet, so the request must survive as a flag until a list arrives.
    early.SetFilterEnabled(true);
    EXPECT_TRUE(early.ReplicatesOnlyOnce());
    empty.SetList(list.get());
    // Setting the list does not apply the waiting filter by itself; this call turns the flag into
    // the three rows.
    early.TakeUpReplicateFilter();
    EXPECT_TRUE(early.ReplicatesOnlyOnce());
    EXPECT_EQ(empty.DataRecords(), std::vector<int32_t>({0, 3, 6}));

    // A plate without replicates: the flag is cleared rather than naming an absent filter.
    TTableDisplayRows other;
    TTableFilterState none(other);
    none.SetReplicateSource([] { return std::optional<std::vector<TReplicateWell>>(); });
    none.SetFilterEnabled(true);
    other.SetList(list.get());
    // The source has no replicates to offer, so taking up the filter fails and the flag set above
    // must go.
    none.TakeUpReplicateFilter();
    EXPECT_FALSE(none.ReplicatesOnlyOnce());
    EXPECT_FALSE(none.OffersReplicateEntry());
    EXPECT_EQ(none.GetFilterSettingText(), QString());
}

TEST_F(TableFilterState, StoredFilterRoundTrips)
{
    // This pick goes to the filter of the rows directly, so Update has to recompute the rows and
    // FilterChanged has to inform the state before its text is read.
    rows.Filter().PickValue(cContent, "Content", "S2");
    rows.Update();
    state.FilterChanged();
    const QString stored = state.GetFilterSettingText();
    EXPECT_FALSE(stored.isEmpty());

    // A second set of rows over the same list starts without a filter, so only the stored text can
    // bring the selection back.
    TTableDisplayRows again;
    again.SetList(list.get());
    TTableFilterState restored(again);
    restored.ApplyFilterSettingText(stored);
    EXPECT_EQ(again.DataRecords(), std::vector<int32_t>({3, 4, 5}));
    // Storing the restored filter again gives the same text, so repeated saving and loading does
    // not alter it.
    EXPECT_EQ(restored.GetFilterSettingText(), stored);

    restored.SetReplicateSource(FirstWells);
    restored.ApplyFilterSettingText("Replicates only once");
    EXPECT_TRUE(restored.ReplicatesOnlyOnce());
    // The S2 filter allows records 3, 4 and 5 and the replicate list 0, 3 and 6; only record 3,
    // well B1, is in both.
    EXPECT_EQ(again.DataRecords(), std::vector<int32_t>({3})) << "the replicate list joins the column filter";

    ErrorRecorder errors;
    TScopedInstall<IErrorManager> install(ErrorManagerInstance(), &errors);
    restored.ApplyFilterSettingText("[Content] = 'S1'"); // a form we cannot read
    // The same text a second time must not raise another report.
    restored.ApplyFilterSettingText("[Content] = 'S1'");
    EXPECT_EQ(errors.Count, 1) << "reported once";
    EXPECT_FALSE(restored.ReplicatesOnlyOnce());
    EXPECT_EQ(again.DataRecords().size(), 9u) << "the filter is off";
    restored.ApplyFilterSettingText(QString());
    EXPECT_EQ(restored.GetFilterSettingText(), QString());
}

} // namespace state_test

namespace state_test {

// Well columns with settings of their own and two data items of two cycles each.
struct TColumnsFixture {
    TColSettingsObj row, col, content, data1, data2;
    THeaderArray headers;
    TColumnsFixture()
    {
        // Headers 3 and 4 are two cycles of one data item and share a settings object and a width
        // group, as do 5 and 6. The layout header has no settings, so code that walks the headers
        // must expect a null pointer. The pointers lead to members of this object; a copy of the
        // fixture would still point into the original.
        const char* captions[] = {"Well\nRow", "Well\nCol", "Content", "D1\n1", "D1\n2", "D2\n1", "D2\n2", "Layout"};
        TColSettingsObj* settings[] = {&row, &col, &content, &data1, &data1, &data2, &data2, nullptr};
        const int32_t groups[] = {0, 1, 2, 3, 3, 4, 4, 5};
        for (int i = 0; i < 8; ++i) {
            THeader h;
            h.Caption = captions[i];
            h.DataIndex = i;
            h.Settings = settings[i];
            h.WidthGroup = groups[i];
            h.IsLayout = i == 7;
            headers.push_back(h);
        }
    }
    // The order of items is the order in the view. Each column starts ungrouped (-1), unsorted and
    // 50 wide.
    std::vector<TViewColumn> Columns(std::vector<int32_t> items) const
    {
        std::vector<TViewColumn> columns;
        for (int32_t item : items)
            columns.push_back({item, -1, soNone, 50});
        return columns;
    }
};

TEST(TableColumnSettings, ContentDraggedFarRightComesBackAsLastWellColumn)
{
    TColumnsFixture f;
    std::vector<TViewColumn> columns = f.Columns({0, 1, 2, 3, 4, 5, 6});
    columns[2].SortOrder = soDescending;
    columns[0].GroupIndex = 0;
    // The 3 is the number of well columns. The result is true only when the view no longer fits
    // the stored positions and has to be rebuilt.
    EXPECT_FALSE(StoreWellColumnSettings(f.headers, columns, 3));
    EXPECT_EQ(f.row.Position, 0);
    EXPECT_EQ(f.row.Grouped, 0);
    EXPECT_EQ(f.content.Position, 2);
    EXPECT_EQ(f.content.SortOrder, soDescending);

    columns = f.Columns({2, 0, 1, 3, 4, 5, 6}); // Content moved first
    EXPECT_FALSE(StoreWellColumnSettings(f.headers, columns, 3));
    EXPECT_EQ(f.content.Position, 0);
    EXPECT_EQ(f.row.Position, 1);
    EXPECT_EQ(f.col.Position, 2);

    columns = f.Columns({0, 1, 3, 4, 5, 6, 2}); // Content dragged to the far right
    // Content stands at view position 6, but 3 - 1 = 2 is the highest position a well column may
    // store. Row and Col return from 1 and 2 to 0 and 1.
    EXPECT_TRUE(StoreWellColumnSettings(f.headers, columns, 3));
    EXPECT_EQ(f.content.Position, 2) << "FixedCount - 1";
    EXPECT_EQ(WellColumnOrder(f.headers, 3), std::vector<int32_t>({0, 1, 2})) << "rebuilt as the last well column";
}

TEST(TableColumnSettings, WidthGroupsShareTheirWidth)
{
    TColumnsFixture f;
    std::vector<TViewColumn> columns = f.Columns({0, 1, 2, 3, 4, 5, 6, 7});
    columns[4].Width = 80;
    // The result lists the other columns of the width group, which the view has to resize too:
    // changing column 4 affects column 3.
    EXPECT_EQ(ColumnSizeChanged(f.headers, columns, 4, 3), std::vector<int32_t>({3}));
    EXPECT_EQ(f.data1.Width, 80);
    columns[1].Width = 33;
    EXPECT_TRUE(ColumnSizeChanged(f.headers, columns, 1, 3).empty()) << "well columns have no group";
    EXPECT_EQ(f.col.Width, 33);
    EXPECT_TRUE(ColumnSizeChanged(f.headers, columns, 99, 3).empty());

    // A fit: stored widths stay, the rest of an auto-fitted group takes the width of the column before it.
    f.data1.Width = -1;
    f.col.Width = -1;
    std::vector<int32_t> fitted;
    // Columns 4 and 6 take over 73 and 75 from the column before them without a call of their own,
    // and column 7 keeps its 50. Column 1 gets 71 despite its current width of 33, since only the
    // stored width counts.
    const auto widths = FitColumnWidths(f.headers, columns, [&](int32_t i) {
        fitted.push_back(i);
        return 70 + i;
    });
    EXPECT_EQ(widths, std::vector<int32_t>({70, 71, 72, 73, 73, 75, 75, 50}));
    EXPECT_EQ(fitted, std::vector<int32_t>({0, 1, 2, 3, 5}))
        << "one fit per width group; the layout column keeps its width";
    // The callback would give 1, so 90 shows that the stored width wins.
    f.data2.Width = 90;
    EXPECT_EQ(FitColumnWidths(f.headers, columns, [](int32_t) { return 1; })[5], 90);

    // An unsorted column takes the caption width plus 42, but no less than a minimum: 10 + 42 = 52
    // is raised to 65 in column 0, to 60 under "Group" and to 100 under "D1". 200 + 42 = 242
    // exceeds the minimum and stays. In the sorted case the caption does not count, and 100
    // remains.
    struct Case {
        int32_t Column;
        const char* Caption;
        bool Sorted;
        int32_t CaptionWidth, Expected;
    } cases[] = {{0, "Well\nRow", false, 10, 65}, {2, "Content", false, 40, 82}, {3, "Group", false, 10, 60},
        {3, "D1", false, 10, 100}, {5, "D1", true, 200, 100}, {5, "D1", false, 200, 242}};
    for (const Case& c : cases)
        EXPECT_EQ(AutoFitColumnWidth(c.Column, c.Caption, c.Sorted, c.CaptionWidth), c.Expected) << c.Column;
}

} // namespace state_test

namespace state_test {

TEST_F(TableFilterState, SnapshotHoldsVisibleColumnsAndDataRowsAsShown)
{
    rows.SetGroupItems({cContent});
    rows.SortByHeaderClick(cValue, false);
    rows.SortByHeaderClick(cValue, false); // descending
    rows.Filter().PickValue(cCol, "Well\nCol", "2");
    rows.Update();
    // Without a group row here, the check that the snapshot leaves such rows out would prove
    // nothing.
    ASSERT_TRUE(rows.Rows().front().IsGroup);
    // The value column moved first, the content column hidden.
    const TTableSnapshot snapshot = TableSnapshot(rows, {cValue, cRow, cCol});
    EXPECT_EQ(snapshot.Captions, QStringList({"Raw Data\n1", "Well\nRow", "Well\nCol"}));
    ASSERT_EQ(snapshot.Rows.size(), 3u) << "group rows are left out";
    // The filter leaves one well per group, with the values 2, 5 and 8. The group order comes
    // before the descending value sort, so row A is still first.
    EXPECT_EQ(snapshot.Rows[0][1], "A");
    EXPECT_EQ(snapshot.Rows[2][1], "C");
    EXPECT_EQ(snapshot.Rows[1][2], "2");
    // Display rows without a list give an empty snapshot, even though an item is asked for.
    EXPECT_TRUE(TableSnapshot(TTableDisplayRows(), {0}).Captions.isEmpty());
}

} // namespace state_test
