/*
 * Checks the plain rules beneath the plate view: which colour a value gets, how colour modes map
 * to names, where the marks for unused points come from, how cells read as numbers or texts, and
 * how a well's lines are fetched. The fetching tests run one TWellValuesRequest through several
 * wells in a row, because what one well leaves in its buffers must not show in the next. The marks
 * are shared program state, so their test clears them at both ends.
 */
#include "views/plate/PlateViewDefs.h"

#include "tests/support/gui/ScriptedPlateDataSource.h"
#include "tests/views/plate/PlateCells.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kivo;
using namespace kivo::test;

// Colours carry red in the low byte, so 0x0000FF is red, 0x00FF00 green and 0xFF0000 blue.
TEST(PlateColorRule, OneTableOverTheModes)
{
    TPlateColorSettings defaults;
    InitPlateColorSettings(defaults);
    // With the end at 100 and the start left at 0, x reads as a percentage of the rainbow.
    void (*const rainbow)(TPlateColorSettings&) = [](TPlateColorSettings& s) {
        s.RainbowG = true;
        s.EndValG = 100;
    };
    // Start and end coincide, so the place within the gradient cannot be had by dividing by its
    // width: below it the start colour is expected, at it the end colour.
    void (*const noWidth)(TPlateColorSettings&) = [](TPlateColorSettings& s) { s.StartValG = s.EndValG = 100; };
    struct Case {
        const char* name;
        uint8_t mode;
        double x;
        quint32 expected;
        void (*edit)(TPlateColorSettings&) = nullptr;
    };
    // The halfway case works out as 32500 / 65000 = 0.5: red climbs from 0 and green falls from
    // 255 by 127.5, which rounds to 128, leaving red 128 (0x80) and green 255 - 128 = 127 (0x7F).
    const Case cases[] = {
        {"two colours, NaN is bad", pcmTwoColors, NoValue, 0x0000FF},
        {"two colours, at the threshold is bad", pcmTwoColors, 30000, 0x0000FF},
        {"two colours, above is good", pcmTwoColors, 30000.5, 0x00FF00},
        {"three colours, NaN is below", pcmThreeColors, NoValue, 0x0000FF},
        {"three colours, below", pcmThreeColors, 19999.9, 0x0000FF},
        {"three colours, lower bound is inside", pcmThreeColors, 20000, 0x00FFFF},
        {"three colours, upper bound is inside", pcmThreeColors, 40000, 0x00FFFF},
        {"three colours, above", pcmThreeColors, 40000.1, 0x00FF00},
        {"gradient, NaN is the start", pcmGradient, NoValue, 0x00FF00},
        {"gradient, halfway rounds halves to even", pcmGradient, 32500, 0x007F80},
        {"gradient, at the end", pcmGradient, 65000, 0x0000FF},
        {"gradient without width, below", pcmGradient, 99, 0x00FF00, noWidth},
        {"gradient without width, at the end", pcmGradient, 100, 0x0000FF, noWidth},
        {"rainbow 0 magenta", pcmGradient, 0, 0xFF00FF, rainbow},
        {"rainbow 20 blue", pcmGradient, 20, 0xFF0000, rainbow},
        {"rainbow 50 between cyan and green", pcmGradient, 50, 0x80FF00, rainbow},
        {"rainbow 100 red", pcmGradient, 100, 0x0000FF, rainbow},
        {"unknown mode is black", 3, 50000, 0x000000},
    };
    for (const Case& c : cases) {
        TPlateColorSettings s = defaults;
        s.Mode = c.mode;
        if (c.edit)
            c.edit(s);
        EXPECT_EQ(PlateValueColor(s, c.x), c.expected) << c.name;
    }
}

TEST(PlateColorRule, DefaultsKeepTheDataRange)
{
    // These fields are moved off their defaults first, so one that InitPlateColorSettings forgets
    // would show in the comparison.
    TPlateColorSettings s;
    s.Mode = pcmTwoColors;
    s.Threshold2 = 1;
    s.RainbowG = true;
    s.ShowValues = wsvChart;
    s.DataMinimum = -3;
    s.DataMaximum = 17;
    InitPlateColorSettings(s);
    TPlateColorSettings expected;
    expected.DataMinimum = -3;
    expected.DataMaximum = 17;
    EXPECT_EQ(s, expected);
    // The comparison above shows that a newly made object and InitPlateColorSettings agree; these
    // literals pin the default values themselves.
    EXPECT_EQ(s.Mode, pcmGradient);
    EXPECT_EQ(s.EndValG, 65000);
    EXPECT_EQ(s.LowerBound3, 20000);
}

TEST(PlateColorRule, ModeNamesMapBothWays)
{
    // The mode doubles as the index into PlateColorModeNames, so the order of the names must
    // follow the mode values.
    for (int mode = pcmTwoColors; mode <= pcmGradient; ++mode)
        EXPECT_EQ(PlateColorModeFromText(QString::fromLatin1(PlateColorModeNames[mode])), mode);
    EXPECT_EQ(PlateColorModeNames[pcmThreeColors], QStringLiteral("Three colors (range)"));
    EXPECT_EQ(PlateColorModeFromText(QStringLiteral("color gradient")), -1);
}

TEST(PlateViewDefs, UnusedMarksComeFromTheImageList)
{
    SetUnusedMarkImages(nullptr);
    EXPECT_EQ(GetUnusedMarkBitmap(true), nullptr);
    EXPECT_EQ(GetUnusedMarkBitmap(false), nullptr);

    const TImageList images = UnusedMarkImages();
    ASSERT_EQ(images.size(), 2u);
    // With equal pictures a swap of the two marks would go unnoticed below: index 0 serves true,
    // index 1 false.
    EXPECT_NE(images[0], images[1]);
    SetUnusedMarkImages(&images);
    ASSERT_NE(GetUnusedMarkBitmap(true), nullptr);
    EXPECT_EQ(*GetUnusedMarkBitmap(true), images[0]);
    EXPECT_EQ(*GetUnusedMarkBitmap(false), images[1]);
    // The marks are copies: the list may go.
    TImageList other {QImage(2, 2, QImage::Format_RGB32), QImage(3, 3, QImage::Format_RGB32)};
    SetUnusedMarkImages(&other);
    other.clear();
    EXPECT_EQ(GetUnusedMarkBitmap(false)->width(), 3);
    SetUnusedMarkImages(nullptr);
    EXPECT_EQ(GetUnusedMarkBitmap(false), nullptr);
}

TEST(PlateViewDefs, CellsReadAsNumbersOrTexts)
{
    EXPECT_EQ(CellNumber(*MakeCell(2.5)), 2.5);
    EXPECT_EQ(CellNumber(*MakeCell(7)), 7);
    // A text is not parsed, even one that looks like a number.
    EXPECT_TRUE(std::isnan(CellNumber(*MakeCell(QStringLiteral("2.5")))));
    EXPECT_TRUE(std::isnan(CellNumber(*MakeCell(QVariant()))));
    EXPECT_TRUE(CellHoldsText(*MakeCell(QStringLiteral("x"))));
    EXPECT_FALSE(CellHoldsText(*MakeCell(NoValue)));
    EXPECT_TRUE(VariantIsNumber(NoValue));

    const TValueArray line = MakeLine({1.0, 2.0});
    EXPECT_EQ(CellNumber(*ShownCell(line, 1)), 2.0);
    EXPECT_EQ(CellNumber(*ShownCell(line, 5)), 1.0); // outside: point 0
    EXPECT_EQ(ShownCell(TValueArray(), 0), nullptr);
    // Here both points exist but hold no cell, so a caller must be ready for null even with an
    // index in range.
    EXPECT_EQ(ShownCell(TValueArray(2), 1), nullptr);
}

// A source holding every well whole: its lines are read in place, its other answers as GetValues gives them.
class KeepingSource : public ScriptedPlateDataSource {
public:
    // Two lines for a request of three: one with a point, one empty, and none for the last index.
    TLines Kept {MakeLine({7.0}), {}};
    int KeptCalls = 0;
    const TLines* KeptLines(
        int32_t, int32_t row, int32_t& group, TRowContent& contents, double&, double&, bool& deactivated) override
    {
        ++KeptCalls;
        if (row == 9)
            return nullptr;
        group = 3;
        // Writing by index relies on the caller having sized contents to at least one line.
        contents[0] = CONTID_SAMPLE;
        deactivated = true;
        return &Kept;
    }
};

TEST(WellValuesRequest, ReadsTheLinesASourceKeepsInPlace)
{
    KeepingSource source;
    source.Value = [](int32_t, int32_t) { return QVariant(1.0); };
    TWellValuesRequest request;
    ASSERT_TRUE(request.Fetch(&source, 1, 1, 3, false));
    EXPECT_TRUE(source.Calls.filter("GetValues").isEmpty()) << "no copy asked";
    // Equal addresses, not equal values, are what prove that the line was not copied.
    EXPECT_EQ(&request.Line(0), &source.Kept[0]);
    EXPECT_TRUE(request.HasData(0));
    EXPECT_FALSE(request.HasData(1));
    EXPECT_TRUE(request.Line(2).empty()) << "past the source's lines";
    // The count is the three lines asked for, not the two the source has.
    EXPECT_EQ(request.LineCount(), 3);
    EXPECT_EQ(request.GroupColorIndex, 3);
    EXPECT_TRUE(request.Deactivated);
    // A well it does not keep falls back to GetValues; the kept lines are no longer shown.
    ASSERT_TRUE(request.Fetch(&source, 1, 9, 3, false));
    EXPECT_EQ(source.Calls.filter("GetValues").size(), 1);
    EXPECT_NE(&request.Line(0), &source.Kept[0]);
    request.Release();
    EXPECT_EQ(source.Kept[0].size(), 1u) << "releasing leaves the source's lines alone";
}

TEST(WellValuesRequest, KeepsTheCallingRules)
{
    ScriptedPlateDataSource source;
    int destroyed = 0;
    const auto scan = std::make_shared<CountedScanCell>(2, 5.0, &destroyed);
    source.Answer = [&](int32_t row, int32_t) -> std::optional<ScriptedPlateDataSource::TWellAnswer> {
        if (row == 9)
            return std::nullopt;
        ScriptedPlateDataSource::TWellAnswer answer;
        answer.GroupColorIndex = 4;
        // Three lines answer a request for four; the empty second one has a content entry all the
        // same, to test which of the two decides.
        answer.Lines = {MakeLine({1.0}), {}, {{scan}}};
        answer.RowContent = {CONTID_BLANK, CONTID_STANDARD, CONTID_SAMPLE};
        answer.Deactivated = true;
        return answer;
    };

    TWellValuesRequest request;
    ASSERT_TRUE(request.Fetch(&source, 3, 2, 4, true));
    // Fetch takes the column before the row, while the log and Answer name the row first.
    EXPECT_EQ(source.Calls.last(), QStringLiteral("GetValues 2,3"));
    const auto& asked = source.LastRequest;
    EXPECT_EQ(asked.LineCount, 4u);
    EXPECT_TRUE(asked.LinesEmpty);
    EXPECT_EQ(asked.RowContentIn, TRowContent(4, CONTID_UNDEF));
    EXPECT_TRUE(asked.SpectrumMode);
    EXPECT_FALSE(asked.WithUnits);
    EXPECT_TRUE(asked.UseSelMode);
    EXPECT_EQ(asked.SelMode, 0);
    EXPECT_EQ(asked.PlateIndex, 0);

    EXPECT_EQ(request.GroupColorIndex, 4);
    EXPECT_TRUE(request.Deactivated);
    EXPECT_TRUE(request.HasData(0));
    // The source had nothing for line 1 (its content entry is ignored) and does not know line 3.
    EXPECT_TRUE(request.Lines[1].empty());
    EXPECT_FALSE(request.HasData(1));
    EXPECT_EQ(request.Content(3), CONTID_UNDEF);
    EXPECT_FALSE(request.HasData(3));
    EXPECT_EQ(request.FirstLineWithPoints(), 0);
    EXPECT_EQ(ScanCellWithMinimum(request.Lines[2], 0), scan);

    // The next well reuses the buffers; the previous cells are gone from them, the scan cell stays with the source.
    ASSERT_FALSE(request.Fetch(&source, 1, 9, 4, false));
    EXPECT_FALSE(source.LastRequest.SpectrumMode);
    EXPECT_EQ(request.LineCount(), 4);
    EXPECT_EQ(request.FirstLineWithPoints(), -1);
    // One owner left means that neither the request's buffers nor the answer still hold the cell;
    // Answer itself captures it by reference and adds no count.
    EXPECT_EQ(scan.use_count(), 1);
    EXPECT_EQ(destroyed, 0);

    EXPECT_FALSE(request.Fetch(nullptr, 1, 1, 2, false));
    EXPECT_FALSE(request.Fetch(&source, 1, 1, 0, false));
    EXPECT_EQ(request.LineCount(), 0);

    TRows rows;
    EXPECT_EQ(RowModelLineCount(nullptr), 1);
    rows.AddRow(clRed, true);
    rows.AddRow(clRed, false);
    rows.AddRow(clRed, true);
    EXPECT_EQ(RowModelLineCount(&rows), 2);
    const TRows& single = request.SingleRow(clBlue);
    EXPECT_EQ(single.VisibleCount(), 1);
    EXPECT_EQ(single.Color(single.GetDisplayOrder(true).front()), clBlue);
}
