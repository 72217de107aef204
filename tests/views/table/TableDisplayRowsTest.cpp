/*
 * Checks comparing, sorting, grouping, filtering and the stored filter text of the table's rows.
 * Wells are packed into a list, the display rows read that list and order it through a comparison
 * function, and the fixture's tests change sort keys, groups or filters and compare the resulting
 * sequence. Such changes need Update before the rows are read; collapsing a group takes effect
 * without it. Records are numbered in the order they were added, so the expected lists name
 * records 0 to 4 whatever the display order.
 */
#include "views/table/TableDisplayRows.h"

#include "core/formats/FormatSettings.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace display_test {

// Well columns as the builder makes them and one data column.
enum { cRow, cCol, cContent, cGroup, cValue, ColumnCount };

THeaderArray Headers()
{
    THeaderArray headers(ColumnCount);
    const char* captions[ColumnCount] = {"Well\nRow", "Well\nCol", "Content", "Group", "Raw Data\n1"};
    const uint8_t types[ColumnCount] = {cvtText, cvtInteger, cvtText, cvtText, cvtFloat};
    for (int i = 0; i < ColumnCount; ++i) {
        // DataIndex equals the enum value, so cContent and the others serve both as header
        // positions and as the item index in filters, sort keys and comparisons.
        headers[size_t(i)].DataIndex = i;
        headers[size_t(i)].ValueType = types[i];
        headers[size_t(i)].Caption = QString::fromLatin1(captions[i]);
    }
    return headers;
}

struct TWellData {
    const char* Row;
    int Col;
    const char* Content;
    const char* Group;
    double Value;
};

// A record's number is its well's place in data, since AddRow is called once for each entry in
// turn. The setter used for each column matches the type given in Headers().
std::unique_ptr<TTableViewList> List(const std::vector<TWellData>& data)
{
    TNumberFormatRec format;
    format.Explicit = true;
    format.Digits = 1;
    format.Format = tnFloat;
    format.Fixed = true;
    TWells wells(ColumnCount);
    for (const TWellData& d : data) {
        const int32_t r = wells.AddRow(0, d.Col, true, CONTID_SAMPLE, 0, format);
        wells.SetText(r, cRow, QString::fromLatin1(d.Row));
        wells.SetValue(r, cCol, d.Col);
        wells.SetText(r, cContent, QString::fromLatin1(d.Content));
        wells.SetText(r, cGroup, QString::fromLatin1(d.Group));
        wells.SetNumber(r, cValue, d.Value);
    }
    return std::make_unique<TTableViewList>(std::move(wells), Headers());
}

// Records in display order, "G<level>:<caption>(<count>)" for group rows.
QStringList Shown(const TTableDisplayRows& rows)
{
    QStringList shown;
    // A collapsed group gets a trailing "-", and a data row shows only its record number.
    for (const TDisplayRow& row : rows.Rows())
        shown << (row.IsGroup ? QStringLiteral("G%1:%2(%3)%4")
                                    .arg(row.Level)
                                    .arg(row.Caption)
                                    .arg(row.Count)
                                    .arg(row.Collapsed ? "-" : "")
                              : QString::number(row.Record));
    return shown;
}

class TableDisplayRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitNumberFormats();
        // X10, X2 and the value 1 each occur twice, which lets the tests see whether equal rows
        // keep their order.
        list = List({{"A", 1, "X10", "G1", 3}, {"A", 2, "X2", "G2", 1}, {"B", 1, "X10", "G1", 2},
            {"B", 2, "X2", "G1", 1}, {"C", 1, "X1", "G2", 5}});
        // The rows get a bare pointer, so list must stay alive while they are used; it is declared
        // before them and so destroyed after them.
        rows.SetList(list.get());
        rows.SetCompare(
            [](const QVariant& a, const QVariant& b, int32_t item) { return CompareTableValues(a, b, item, true); });
    }
    std::unique_ptr<TTableViewList> list;
    TTableDisplayRows rows;
};

// The column index decides the rule. In Content, X2 comes before X10 because the digits count as a
// number, while in Group G10 comes before G2 as plain text. In the value column the strings 10 and
// 9 compare as numbers, giving 1 where text order would give -1.
TEST(TableCompareValues, ColumnsCompareByTheirKind)
{
    struct Case {
        QVariant A, B;
        int32_t Index;
        bool GroupColumn;
        int Expected;
    } cases[] = {
        {QStringLiteral("X2"), QStringLiteral("X10"), cContent, false, -1}, // sample names
        {QStringLiteral("Std B10"), QStringLiteral("Std B2"), cContent, false, 1},
        {QStringLiteral("B"), QStringLiteral("A"), cRow, false, 1},
        {QStringLiteral("G10"), QStringLiteral("G2"), cGroup, true, -1}, // generic: texts in locale order
        {QStringLiteral("10"), QStringLiteral("9"), cValue, false, 1}, // numbers
        {QVariant(), 1.0, cValue, false, -1}, // NaN (no value) first
        {2.5, 2.5, cValue, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareTableValues(c.A, c.B, c.Index, c.GroupColumn), c.Expected)
            << c.A.toString().toStdString() << " vs " << c.B.toString().toStdString();
}

TEST_F(TableDisplayRows, HeaderClicksSortStablyAndShiftAddsKeys)
{
    rows.Update();
    EXPECT_EQ(Shown(rows), QStringList({"0", "1", "2", "3", "4"})) << "unsorted: in record order";

    rows.SortByHeaderClick(cContent, false);
    rows.Update();
    EXPECT_EQ(Shown(rows), QStringList({"4", "1", "3", "0", "2"})) << "X1, X2 before X10, equal ones kept in order";

    // Turning the order swaps the blocks of equal contents but not the records in them: X10 gives
    // 0, 2, then X2 gives 1, 3, then X1 gives 4. Reversing the whole list would give 2, 0, 3, 1,
    // 4.
    rows.SortByHeaderClick(cContent, false);
    rows.Update();
    EXPECT_EQ(rows.SortKeys(), std::vector<TSortKey>({{cContent, true}}));
    EXPECT_EQ(Shown(rows), QStringList({"0", "2", "1", "3", "4"})) << "a second click turns the order, still stable";

    // The content key stays first and descending, and the value only decides among equal contents:
    // in X10, record 2 with value 2 now precedes record 0 with 3. Records 1 and 3 tie on both keys
    // and stay in record order.
    rows.SortByHeaderClick(cValue, true); // Shift+click: a second key
    rows.Update();
    EXPECT_EQ(Shown(rows), QStringList({"2", "0", "1", "3", "4"}));

    // The value was already an ascending key, yet this click does not turn it: as one of two keys
    // it becomes the only one and starts ascending.
    rows.SortByHeaderClick(cValue, false); // a plain click: the only key
    rows.Update();
    EXPECT_EQ(rows.SortKeys(), std::vector<TSortKey>({{cValue, false}}));
    EXPECT_EQ(Shown(rows), QStringList({"1", "3", "2", "0", "4"}));
}

TEST_F(TableDisplayRows, GroupsCarryLevelCaptionCountAndCollapse)
{
    // Groups are nested from the first item inwards and order the rows before the sort key does.
    // G1 holds records 0, 2 and 3; its contents follow name order, X2 before X10, and within X10
    // the value sort puts record 2 before 0.
    rows.SetGroupItems({cGroup, cContent});
    rows.SortByHeaderClick(cValue, false);
    rows.Update();
    // The count covers data records, not subgroups, so G1 shows 3 though it has two content
    // groups.
    EXPECT_EQ(Shown(rows),
        QStringList({"G0:Group : G1(3)", "G1:Content : X2(1)", "3", "G1:Content : X10(2)", "2", "0", "G0:Group : G2(2)",
            "G1:Content : X1(1)", "4", "G1:Content : X2(1)", "1"}));
    EXPECT_EQ(rows.DataRecords(), std::vector<int32_t>({3, 2, 0, 4, 1})) << "what the exports write";
    EXPECT_EQ(rows.Rows()[0].Value, QVariant(QStringLiteral("G1")));
    EXPECT_EQ(rows.Rows()[2].Level, 2);

    // The index counts displayed rows, group rows included, so it fits only the current sequence.
    rows.SetCollapsed(0, true);
    EXPECT_EQ(Shown(rows),
        QStringList({"G0:Group : G1(3)-", "G0:Group : G2(2)", "G1:Content : X1(1)", "4", "G1:Content : X2(1)", "1"}));
    EXPECT_EQ(rows.DataRecords().size(), 5u) << "collapsed rows are still exported";
    rows.SortByHeaderClick(cValue, false); // a rebuild of the rows keeps the group collapsed
    rows.Update();
    EXPECT_TRUE(rows.Rows()[0].Collapsed);
    rows.SetCollapsed(0, false);
    // Six group rows plus five records.
    EXPECT_EQ(rows.Rows().size(), 11u);
    rows.SetCollapsed(2, true); // a data row: nothing
    EXPECT_EQ(rows.Rows().size(), 11u);

    rows.SetGroupItems({});
    rows.Update();
    EXPECT_EQ(Shown(rows), QStringList({"4", "0", "2", "1", "3"}))
        << "no groups: sorted only (descending since the second click)";
}

// Like ignores case and takes % for a run of characters, even an empty one, and _ for exactly one:
// x1% matches X1 and X10, while X_ matches X1 and X2, so "not like" leaves records 0 and 2. The
// values by record are 3, 1, 2, 1 and 5, so "and" with at least 2 and less than 5 keeps records 0
// and 2.
TEST_F(TableDisplayRows, ColumnConditionsFilter)
{
    struct Case {
        const char* Name;
        // Holds the column index, its caption, the first condition, an optional second one and a
        // flag that joins the two with "or" when true and with "and" when false.
        TColumnFilter Filter;
        QStringList Expected;
    } cases[] = {
        {"pick", {cContent, "Content", {TFilterOperator::Equal, "X10"}, std::nullopt, false}, {"0", "2"}},
        {"not equal", {cRow, "Well\nRow", {TFilterOperator::NotEqual, "A"}, std::nullopt, false}, {"2", "3", "4"}},
        {"numeric greater", {cValue, "Raw Data\n1", {TFilterOperator::Greater, "2"}, std::nullopt, false}, {"0", "4"}},
        {"and",
            {cValue, "Raw Data\n1", {TFilterOperator::GreaterEqual, "2"}, TFilterCondition {TFilterOperator::Less, "5"},
                false},
            {"0", "2"}},
        {"or",
            {cValue, "Raw Data\n1", {TFilterOperator::LessEqual, "1"}, TFilterCondition {TFilterOperator::Equal, "5.0"},
                true},
            {"1", "3", "4"}},
        {"like", {cContent, "Content", {TFilterOperator::Like, "x1%"}, std::nullopt, false}, {"0", "2", "4"}},
        {"not like", {cContent, "Content", {TFilterOperator::NotLike, "X_"}, std::nullopt, false}, {"0", "2"}},
        {"blank", {cContent, "Content", {TFilterOperator::Blank, ""}, std::nullopt, false}, {}},
    };
    for (const Case& c : cases) {
        // Without this, a condition on another column from an earlier case would narrow the next
        // one as well.
        rows.Filter().Clear();
        rows.Filter().SetColumnFilter(c.Filter);
        rows.Update();
        EXPECT_EQ(Shown(rows), c.Expected) << c.Name;
    }
    // The blank condition of the last case matches no row and is still set, so five rows show that
    // the switch brings them back.
    rows.SetFilterEnabled(false);
    rows.Update();
    EXPECT_EQ(rows.Rows().size(), 5u) << "a filter switched off shows all rows";
}

TEST_F(TableDisplayRows, ReplicateListAndConditionsTogether)
{
    TTableFilter& filter = rows.Filter();
    // The text pairs are matched against the well row and well column; they are joined with "or",
    // and the list as a whole with "and" to the column conditions.
    filter.SetReplicateWells({{"A", "1"}, {"A", "2"}, {"C", "1"}}, cRow, cCol);
    rows.Update();
    EXPECT_EQ(Shown(rows), QStringList({"0", "1", "4"}));
    EXPECT_EQ(filter.ReplicateText(),
        "((Well Row = A and Well Col = 1) or (Well Row = A and Well Col = 2) or (Well Row = C and Well Col = 1))");
    // X2 is in records 1 and 3, but record 3 is well B2, which is not in the list.
    filter.PickValue(cContent, "Content", "X2");
    rows.Update();
    EXPECT_EQ(Shown(rows), QStringList({"1"}));
    EXPECT_TRUE(filter.Text().startsWith("Content = X2 and ((Well Row = A"));
    // Replicate wells and column conditions are kept apart, so each needs its own call before the
    // filter is empty.
    filter.ClearReplicateWells();
    filter.ClearColumn(cContent);
    EXPECT_TRUE(filter.IsEmpty());
    EXPECT_EQ(filter.Text(), QString());
}

TEST(TableFilterText, StoredFormRoundTripsAndRejectsWhatItCannotRead)
{
    const QStringList captions = {"Well\nRow", "Well\nCol", "Content", "Group", "Raw Data\n1"};
    TTableFilter filter;
    // The semicolon and quotes check that a value survives storing even with characters that could
    // be taken for syntax.
    filter.PickValue(cContent, "Content", "Sample; \"1\"");
    filter.SetColumnFilter(
        {cValue, "Raw Data\n1", {TFilterOperator::Greater, "2"}, TFilterCondition {TFilterOperator::Blank, ""}, true});
    filter.SetReplicateWells({{"A", "1"}}, cRow, cCol); // stored by its own name, not in the text
    const QString text = filter.ToSettingText();
    EXPECT_FALSE(text.contains('\n'));
    // The captions turn stored column names back into indices, so their order must be that of the
    // columns.
    const auto back = TTableFilter::FromSettingText(text, captions);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->ColumnFilters(), filter.ColumnFilters());
    EXPECT_FALSE(back->HasReplicateWells());
    EXPECT_EQ(back->Text(), "Content = Sample; \"1\" and (Raw Data 1 > 2 or Raw Data 1 is blank)");

    EXPECT_EQ(TTableFilter().ToSettingText(), QString());
    // One unreadable part rejects the whole text. In turn these are no JSON, an object instead of
    // an array, an unknown column, an unknown operator and an unknown join word.
    for (const QString& bad :
        {QStringLiteral("Replicates"), QStringLiteral("{}"),
            QStringLiteral("[{\"column\":\"Other\",\"first\":{\"op\":\"=\",\"value\":\"x\"}}]"),
            QStringLiteral("[{\"column\":\"Content\",\"first\":{\"op\":\"~\",\"value\":\"x\"}}]"),
            QStringLiteral("[{\"column\":\"Content\",\"first\":{\"op\":\"=\",\"value\":\"x\"},\"second\":{\"op\":\"=\","
                           "\"value\":\"y\"},\"join\":\"xor\"}]")})
        EXPECT_FALSE(TTableFilter::FromSettingText(bad, captions).has_value()) << bad.toStdString();
}

} // namespace display_test
