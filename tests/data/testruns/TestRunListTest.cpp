// The test-run list and the questions about one run on copies of the generated reader installation: columns and
// captions, the columns a table or a map lacks, rows that cannot be read, the highest number, wells and size.
#include "data/testruns/TestRunList.h"
#include "tests/data/testruns/ReaderOpening.h"

#include <gtest/gtest.h>

namespace kivo::test {
namespace {

// Checks the test-run list and the queries about single runs against a fresh ReaderOpening in each
// test that needs a table. Most tests change record fields or the opening's store first, then take
// a Listing through ListRuns and read its cells as text through Cell. A listing is a snapshot, so
// whatever a test changes must be written before the call whose rows it compares. The busy state,
// the current reader and the column visibility are shared beyond one manager, so tests hold them
// in scoped objects or put them back by hand.
struct Listing {
    TADispDataRecord Columns;
    uint8_t Code = 99;
    TTestRuns Rows;

    // Returns a pointer into Rows, so it is valid only as long as this listing. With duplicate
    // numbers the first row wins; an unknown number gives null, which Cell accepts.
    const TTestRunRow* Run(int32_t number) const
    {
        for (const TTestRunRow& row : Rows)
            if (row.TestRunNo == number)
                return &row;
        return nullptr;
    }
};

Listing ListRuns(ITestRunManager& manager)
{
    // Code starts at 99 in each new listing, so a call that never sets it can be told from one
    // that reports 0.
    Listing listing;
    manager.GetTestRunList(listing.Columns, listing.Code, listing.Rows);
    return listing;
}

// A missing row gives a marker text instead of an empty string, because an empty cell is a valid
// result in many checks. The text is returned by value, so the row may belong to a temporary
// listing.
QString Cell(const TTestRunRow* row, TTestRunColumn column)
{
    return row ? row->Value(column).toString() : QStringLiteral("<no row>");
}

TEST(TestRunList, ListsEveryRunNewestFirstWithColumnsAndCaptions)
{
    ReaderOpening opening;
    const Listing list = ListRuns(*opening.Manager);
    ASSERT_EQ(list.Code, 0);
    // Also guards front() below, which must not be called on an empty list.
    ASSERT_GE(list.Rows.size(), 9u);
    EXPECT_EQ(opening.Manager->GetTestRunCount(), int32_t(list.Rows.size()));
    // Strictly greater, so the order is descending and no number occurs twice.
    for (size_t i = 1; i < list.Rows.size(); ++i)
        EXPECT_GT(list.Rows[i - 1].TestRunNo, list.Rows[i].TestRunNo);
    EXPECT_EQ(list.Rows.front().TestRunNo, opening.Manager->GetMaxTestRunNo());

    // Stops the test here on a wrong size, since the checks below index Columns by column number.
    ASSERT_EQ(list.Columns.size(), size_t(TestRunColumnCount));
    const QString captions[] = {QStringLiteral("Signed"), QStringLiteral("Test Name"), QStringLiteral("ID 1"),
        QStringLiteral("ID 2"), QStringLiteral("ID 3")};
    // Column 0 is left out: captions[0] belongs to column 1, so column j is compared with
    // captions[j - 1].
    for (int j = 1; j <= 5; ++j)
        EXPECT_EQ(list.Columns[size_t(j)].Caption, captions[j - 1]);
    EXPECT_EQ(list.Columns[size_t(TTestRunColumn::TestId)].Caption, QStringLiteral("Test ID"));
    EXPECT_EQ(list.Columns[size_t(TTestRunColumn::TestName)].Width, 140);
    // Columns without a caption of their own take the map's title.
    QString dateTitle;
    GetTestrunSemaMap()->GetSemaTitle(SP_Date, dateTitle);
    EXPECT_FALSE(dateTitle.isEmpty());
    EXPECT_EQ(list.Columns[size_t(TTestRunColumn::Date)].Caption, dateTitle);
    for (int j = 0; j < TestRunColumnCount; ++j) {
        EXPECT_EQ(list.Columns[size_t(j)].Column, TTestRunColumn(j));
        EXPECT_TRUE(TestRunColumnAvailable(TTestRunColumn(j))) << j;
    }

    const TTestRunRow* run1 = list.Run(1);
    const TTestRunRow* run5 = list.Run(5);
    const TTestRunRow* run12 = list.Run(12);
    // Must stop the test: a null row would read as "<no row>", and the checks for "not INVALID"
    // and "not empty" would pass without a row.
    ASSERT_TRUE(run1 && run5 && run12);
    EXPECT_EQ(Cell(run1, TTestRunColumn::TestId), QStringLiteral("1"));
    EXPECT_EQ(Cell(run1, TTestRunColumn::MeasType), QStringLiteral("Absorbance"));
    EXPECT_EQ(Cell(run1, TTestRunColumn::Comment), QStringLiteral("Probe 25 µl"));
    EXPECT_EQ(Cell(run1, TTestRunColumn::Wells), QStringLiteral("96"));
    EXPECT_EQ(Cell(run1, TTestRunColumn::Signed), QString());
    EXPECT_EQ(Cell(run5, TTestRunColumn::Signed), QStringLiteral("yes"));
    EXPECT_EQ(Cell(run1, TTestRunColumn::Settings), QStringLiteral("*"));
    EXPECT_TRUE(Cell(run5, TTestRunColumn::Settings).startsWith(QStringLiteral("<?xml")));
    EXPECT_FALSE(Cell(run1, TTestRunColumn::Date).isEmpty());
    EXPECT_FALSE(Cell(run1, TTestRunColumn::Date).contains(QLatin1Char('-')))
        << Cell(run1, TTestRunColumn::Date).toStdString(); // the local format
    EXPECT_EQ(Cell(run12, TTestRunColumn::WellScan), QString()); // an orbital scan is no well scan
    EXPECT_NE(Cell(run1, TTestRunColumn::Modified), QStringLiteral("INVALID"));
    // Listing must give the busy state back, or the next query on the table would be refused.
    EXPECT_FALSE(DatabaseBusy);
}

// A table without the signature and settings fields, and a map without a scan-mode field: those columns stay empty
// in every row, and the columns after them keep their numbers although the query's fields shift.
TEST(TestRunList, MissingFieldsLeaveTheirColumnsEmpty)
{
    struct Case {
        const char* variant;
        // Column numbers, as in TTestRunColumn, that must be unavailable in this variant.
        std::vector<int> missing;
    };
    const Case cases[] = {{"legacy-schema", {1, 15}}, {"map-without-scanmode", {13}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        ReaderOpening opening {QLatin1String(c.variant)};
        const Listing list = ListRuns(*opening.Manager);
        ASSERT_EQ(list.Code, 0);
        const TTestRunRow* run2 = list.Run(2);
        ASSERT_TRUE(run2);
        for (int j = 0; j < TestRunColumnCount; ++j) {
            const bool missing = std::find(c.missing.begin(), c.missing.end(), j) != c.missing.end();
            // The function takes only a column and no manager, so it is asked after this case's
            // own listing.
            EXPECT_EQ(TestRunColumnAvailable(TTestRunColumn(j)), !missing) << j;
            for (const TTestRunRow& row : list.Rows)
                EXPECT_EQ(row.Values[size_t(j)].isValid(), !missing) << j << " of run " << row.TestRunNo;
        }
        // These cells lie on both sides of the gaps. Were values stored by query position, the
        // cells after a missing field would show their neighbour's value.
        EXPECT_EQ(Cell(run2, TTestRunColumn::TestId), QStringLiteral("2"));
        EXPECT_EQ(Cell(run2, TTestRunColumn::MeasType), MeasTypeText(QStringLiteral("1")));
        EXPECT_EQ(Cell(run2, TTestRunColumn::Wells), QStringLiteral("96"));
        EXPECT_EQ(Cell(run2, TTestRunColumn::TimeResolved), QStringLiteral("0"));
    }
}

// A row whose number is not a number is listed, with number 0 and "INVALID" in the first column.
TEST(TestRunList, UnreadableNumberMarksTheRowInvalid)
{
    ReaderOpening opening;
    // An empty text is enough to make the number unreadable. Run 3 then can't be found under its
    // own number, only under 0.
    WriteRecordField(*opening.Manager, 3, opening.Manager->FieldName(SP_MeasDBNr), QString());
    const Listing list = ListRuns(*opening.Manager);
    ASSERT_EQ(list.Code, 0);
    EXPECT_EQ(list.Run(3), nullptr);
    const TTestRunRow* invalid = list.Run(0);
    ASSERT_TRUE(invalid);
    EXPECT_EQ(Cell(invalid, TTestRunColumn::Modified), QStringLiteral("INVALID"));
    EXPECT_NE(Cell(list.Run(1), TTestRunColumn::Modified), QStringLiteral("INVALID"));
}

// Time-resolved runs of that reader type are listed under the method they were measured with; the modified mark
// is shown upper-case.
TEST(TestRunList, ReaderTypeAndModifiedMarkChangeTheShownTexts)
{
    ReaderOpening opening;
    WriteRecordField(*opening.Manager, 2, opening.Manager->FieldName(SP_TimeResolved), QStringLiteral("1"));
    WriteRecordField(*opening.Manager, 1, opening.Manager->FieldName(SP_ModifState), QStringLiteral("m"));
    // Taken before the reader is switched, as the text to compare with; the same record must read
    // differently afterwards.
    const QString plain = Cell(ListRuns(*opening.Manager).Run(2), TTestRunColumn::MeasType);
    // Stays in force to the end of the test, so the listing below is made under this reader.
    ScopedReader reader {QStringLiteral("VP1"), QStringLiteral("5.20")};
    const Listing list = ListRuns(*opening.Manager);
    EXPECT_EQ(Cell(list.Run(2), TTestRunColumn::MeasType), MeasTypeText(QString::number(MESSID_TRF)));
    EXPECT_NE(Cell(list.Run(2), TTestRunColumn::MeasType), plain);
    EXPECT_EQ(Cell(list.Run(1), TTestRunColumn::MeasType), QStringLiteral("Absorbance")); // not time-resolved
    EXPECT_EQ(Cell(list.Run(1), TTestRunColumn::Modified), QStringLiteral("M"));
}

// A modified run shows the plate IDs of the layout stored for it; an unmodified one those of its record.
TEST(TestRunList, ModifiedRunShowsTheStoredPlateIds)
{
    ReaderOpening opening;
    WriteRecordField(*opening.Manager, 1, opening.Manager->FieldName(SP_ModifState), QStringLiteral("X"));
    opening.Store.PlateIds[1] = {QStringLiteral("Plate A"), QStringLiteral("Plate B")};
    // Run 2 has stored IDs but no modified mark, so they must not appear in its row.
    opening.Store.PlateIds[2] = {QStringLiteral("Plate C")};
    const QString recordId3 = Cell(ListRuns(*opening.Manager).Run(1), TTestRunColumn::Id3);
    const QString run2Id1 = Cell(ListRuns(*opening.Manager).Run(2), TTestRunColumn::Id1);
    const Listing list = ListRuns(*opening.Manager);
    EXPECT_EQ(Cell(list.Run(1), TTestRunColumn::Id1), QStringLiteral("Plate A"));
    EXPECT_EQ(Cell(list.Run(1), TTestRunColumn::Id2), QStringLiteral("Plate B"));
    // Only two IDs are stored for run 1, so the third column has no stored ID to show.
    EXPECT_EQ(Cell(list.Run(1), TTestRunColumn::Id3), recordId3);
    EXPECT_EQ(Cell(list.Run(2), TTestRunColumn::Id1), run2Id1);
    EXPECT_NE(run2Id1, QStringLiteral("Plate C"));
}

// While another section holds the table, the queries return at once with fallback values: count 0
// and highest number -1. The list call leaves the code alone, so a caller has to preset it to
// something other than 0 to tell a busy table from an empty one.
TEST(TestRunList, BusyTableAnswersNothing)
{
    ReaderOpening opening;
    TDatabaseBusySection busy;
    ASSERT_TRUE(busy.Held());
    Listing list = ListRuns(*opening.Manager);
    EXPECT_EQ(list.Code, 99); // untouched
    EXPECT_TRUE(list.Rows.empty());
    EXPECT_EQ(opening.Manager->GetTestRunCount(), 0);
    EXPECT_EQ(opening.Manager->GetMaxTestRunNo(), -1);
    // Released by hand so that the same manager can be seen to answer again within this test.
    busy.Release();
    EXPECT_EQ(opening.Manager->GetMaxTestRunNo(), 12);
}

TEST(TestRunList, ConvertersAndVisibility)
{
    struct Case {
        TColumnConverter converter;
        const char* text;
        const char* shown;
    };
    // Text that is no number counts as no well scan, and as an unknown method. For the method only
    // the low seven bits count: 131 is 128 + 3, so it reads as 3, while 12 stays 12 and has no
    // name here.
    const Case cases[] = {
        {SignedText, "", ""},
        {SignedText, "[Signature 1]", "yes"},
        {WellScanText, "2", "yes"},
        {WellScanText, "3", "yes"},
        {WellScanText, "1", ""},
        {WellScanText, "x", ""},
        {MeasTypeText, "3", "Absorbance"},
        {MeasTypeText, "131", "Absorbance"}, // 131 AND 127
        {MeasTypeText, "12", "Unknown"},
        {MeasTypeText, "", "Unknown"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.converter(QLatin1String(c.text)), QLatin1String(c.shown)) << c.text;

    // The visibility list is global. It is copied here and put back on the last line, so use only
    // EXPECT in between: a failing ASSERT would return early and leave the changed list to later
    // tests.
    const QList<QPair<TSemaId, bool>> saved = TestrunTableColumns;
    TestrunTableColumns = {{SP_NoOfChroma, true}, {SP_TestName, false}};
    EXPECT_TRUE(GetColumnVisible(TTestRunColumn::Chromatics));
    EXPECT_FALSE(GetColumnVisible(TTestRunColumn::TestName));
    EXPECT_TRUE(GetColumnVisible(TTestRunColumn::Modified)); // the default
    // Also not in the list, yet hidden: the default differs from column to column.
    EXPECT_FALSE(GetColumnVisible(TTestRunColumn::WellScan));
    // One past the last column and -1 are both out of range and must answer false.
    EXPECT_FALSE(GetColumnVisible(TTestRunColumn(TestRunColumnCount)));
    EXPECT_FALSE(GetColumnVisible(TTestRunColumn(-1)));
    TestrunTableColumns = saved;
}

TEST(TestRunQueries, WellsSizeAndRecordOfOneRun)
{
    ReaderOpening opening;
    TTestRunManager& manager = *opening.Manager;
    // Starts at -1, so that the 96 below can only come from the call.
    int32_t wells = -1;
    const std::optional<QStringList> names = manager.GetWellNames(2, wells);
    ASSERT_TRUE(names);
    EXPECT_EQ(wells, 96); // the plate's wells; 48 of them measured
    // Rows A to D with 12 wells each: 4 * 12 = 48, from A01 to D12.
    EXPECT_EQ(names->size(), 48);
    EXPECT_EQ(names->first(), QStringLiteral("A01"));
    EXPECT_EQ(names->last(), QStringLiteral("D12"));
    // removeDuplicates returns how many entries it removed, so 0 means the names are unique. It
    // works on a copy because it changes the list.
    EXPECT_EQ(QStringList(*names).removeDuplicates(), 0);

    // Run 8 has a record but no measurement table.
    EXPECT_FALSE(manager.GetWellNames(8, wells));
    // Without a readable well count there are no names, even though run 1 has its measurement
    // table, and the output is set to 0 instead of keeping an earlier value.
    WriteRecordField(manager, 1, manager.FieldName(SP_NoOfWells), QString());
    EXPECT_FALSE(manager.GetWellNames(1, wells));
    EXPECT_EQ(wells, 0);

    EXPECT_TRUE(manager.IsLargeTestRun(9));
    EXPECT_FALSE(manager.IsLargeTestRun(1));
    // An unknown run is answered with false, just like a small one, so false doesn't prove that
    // the run exists.
    EXPECT_FALSE(manager.IsLargeTestRun(99));
    EXPECT_TRUE(manager.MeasurementTableExists(1));
    EXPECT_FALSE(manager.MeasurementTableExists(8));
    EXPECT_TRUE(manager.GetTestRunRecord(2));
    EXPECT_FALSE(manager.GetTestRunRecord(99));
}

} // namespace
} // namespace kivo::test
