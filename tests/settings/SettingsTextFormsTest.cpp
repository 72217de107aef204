/*
 * Each text form is written from values and parsed back, then fed damaged, out-of-range and
 * overlong input. The readers return the entries that were usable together with a count of the
 * skipped ones and the first skipped text. That result is what the reporting test passes on to the
 * error manager.
 */
#include "settings/SettingsTextForms.h"

#include "tools/harness/RecordingErrorManager.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace {

// Lets the tables below state their expected cells as text, so an empty result compares equal to
// "".
QString cells(const TCellArray& list)
{
    return CellListText(list);
}

} // namespace

TEST(SettingsTextForms, ListsReadBackAsWritten)
{
    // Cells are row before column and count from 1. (8;12) is the last well of an 8 x 12 plate, so
    // both limits are inclusive.
    const TCellArray plate {{1, 1}, {8, 12}, {3, 5}};
    EXPECT_EQ(CellListText(plate), QStringLiteral("(1;1)(8;12)(3;5)"));
    const TReadList<TCell> read = ReadCellList(CellListText(plate), 8, 12);
    EXPECT_EQ(read.Items, plate);
    EXPECT_EQ(read.Skipped, 0);

    // The empty value in the middle has to come back as an entry; dropping it would shift the ones
    // behind it.
    const QStringList values {QStringLiteral("450"), QString(), QStringLiteral("520@5")};
    EXPECT_EQ(ReadValueList(ValueListText(values)), values);

    // Wells count from 1 but points from 0: with a matrix size of 5, point coordinates run from 0
    // to 4.
    const TWellScanSettingArray scans {{2, 3, {{0, 0}, {4, 1}}}, {8, 12, {{2, 2}}}};
    EXPECT_EQ(ScanPointsText(scans), QStringLiteral("(2;3;[0,0][4,1])(8;12;[2,2])"));
    const TReadList<TWellScanSetting> scanRead = ReadScanPoints(ScanPointsText(scans), 8, 12, 5);
    ASSERT_EQ(scanRead.Items.size(), 2u);
    EXPECT_EQ(scanRead.Items[0].Points, scans[0].Points);
    EXPECT_EQ(scanRead.Items[1].Row, 8);

    // The text ends in a semicolon, yet four entries come back, so the closing separator must not
    // read as a fifth, empty position.
    const std::vector<int32_t> rows {2, 0, -1, 1};
    EXPECT_EQ(RowPositionsText(rows), QStringLiteral("2;0;-1;1;"));
    EXPECT_EQ(ReadRowPositions(RowPositionsText(rows)).Items, rows);

    EXPECT_EQ(CheckText({true, false, true}), QStringLiteral("x-x"));
    // A short text unchecks the rest.
    EXPECT_EQ(ReadChecks(QStringLiteral("-x"), 3), (std::vector<bool> {false, true, false}));
    EXPECT_EQ(ReadChecks(QStringLiteral("x-x"), 3), (std::vector<bool> {true, false, true}));
    EXPECT_EQ(ReadChecks(QString(), 2), (std::vector<bool> {false, false}));
}

// A damaged entry is skipped and counted; the entries around it still read.
TEST(SettingsTextForms, DamagedEntriesAreSkippedAndTheRestReads)
{
    // What is skipped counts per piece: (1;1;1), (1) and () give 3. Stray text such as "junk"
    // counts once, while a blank between two entries counts nothing.
    const struct {
        const char* text;
        const char* cells; // what reads on an 8 x 12 plate
        int skipped;
    } rows[] = {
        {"(1;1)(x;2)(2;2)", "(1;1)(2;2)", 1},
        {"(1;1)(2;2", "(1;1)", 1}, // left open at the end
        {"(0;1)(9;1)(1;13)(1;-1)(8;12)", "(8;12)", 4}, // outside the plate
        {"(1;1;1)(1)()(1;2)", "(1;2)", 3},
        {"junk(1;1) (2;2)", "(1;1)(2;2)", 1},
        {"(99999999999;1)(3;3)", "(3;3)", 1}, // out of the integer range
        {"", "", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const TReadList<TCell> read = ReadCellList(QString::fromUtf8(row.text), 8, 12);
        EXPECT_EQ(cells(read.Items), QString::fromUtf8(row.cells));
        EXPECT_EQ(read.Skipped, row.skipped);
        EXPECT_EQ(read.FirstSkipped.isEmpty(), row.skipped == 0);
    }

    // A bad point costs only itself. When it was the well's sole point the well disappears too,
    // but the count stays at 1: [a,0] is counted, well (1;1) is not counted again.
    const struct {
        const char* text;
        const char* wells;
        int skipped;
    } scans[] = {
        {"(1;1;[0,0][9,9][1,1])", "(1;1;[0,0][1,1])", 1}, // a point outside the 5 x 5 matrix
        {"(1;1;[a,0])(2;2;[1,1])", "(2;2;[1,1])", 1}, {"(20;1;[0,0])", "", 1}, // a well off the plate
        {"(1;1;[0,0]", "", 1}, {"(1;1;[0,0]x)", "(1;1;[0,0])", 1},
        {"(1;1;)", "", 0}, // a well without points says nothing
    };
    for (const auto& row : scans) {
        SCOPED_TRACE(row.text);
        const TReadList<TWellScanSetting> read = ReadScanPoints(QString::fromUtf8(row.text), 8, 12, 5);
        EXPECT_EQ(ScanPointsText(read.Items), QString::fromUtf8(row.wells));
        EXPECT_EQ(read.Skipped, row.skipped);
    }

    // A bad position keeps its place (hidden), so the rows after it get theirs.
    const TReadList<int32_t> positions = ReadRowPositions(QStringLiteral("0;x;2;;4"));
    // Five entries go in and five come out. "x" and the empty text both become -1 and both count,
    // so the 4 stays at index 4.
    EXPECT_EQ(positions.Items, (std::vector<int32_t> {0, -1, 2, -1, 4}));
    EXPECT_EQ(positions.Skipped, 2);
    EXPECT_EQ(positions.FirstSkipped, QStringLiteral("x"));
}

TEST(SettingsTextForms, SkippedEntriesAreReportedOncePerAttribute)
{
    test::ScopedRecordingErrors errors;
    // Two damaged entries make one message with the count 2. The second call has nothing skipped
    // and must stay silent, which keeps the total at 1.
    ReportSkippedEntries(ReadCellList(QStringLiteral("(a;1)(b;2)(1;1)"), 8, 12), QStringLiteral("TProcessChain_12"),
        QStringLiteral("InaktiveWells"));
    ReportSkippedEntries(ReadCellList(QStringLiteral("(1;1)"), 8, 12), QStringLiteral("TProcessChain_12"),
        QStringLiteral("InaktiveWells"));
    ASSERT_EQ(errors.Count(), 1);
    EXPECT_TRUE(errors.Last().Message.contains(QStringLiteral("InaktiveWells"))) << errors.Last().Message.toStdString();
    EXPECT_TRUE(errors.Last().Message.contains(QStringLiteral("2 entries"))) << errors.Last().Message.toStdString();
}

TEST(SettingsTextForms, AnOverlongListStopsAtItsLimit)
{
    QString text;
    for (int i = 0; i < MaxListEntries + 5; ++i)
        text += QStringLiteral("(1;1)");
    const TReadList<TCell> read = ReadCellList(text, 8, 12);
    EXPECT_EQ(int(read.Items.size()), MaxListEntries);
    // Reading stops at the limit, so the five surplus entries count as one skip, not as five.
    EXPECT_EQ(read.Skipped, 1);
}
