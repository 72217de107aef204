#include "views/table/TablePrintColumns.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace {

// Ten pixels a character, pads of 1, gaps of 2: a word of n characters is measured as 10 (n + 1) with its "X".
TTablePrintColumns rule()
{
    return TTablePrintColumns([](const QString& text) { return int32_t(text.size() * 10); }, 1, 2);
}

} // namespace

TEST(TablePrintColumns, CaptionsWrapAtWordsAndBreakOnlyWordsLongerThanTheRoom)
{
    const struct {
        const char* Caption;
        int32_t Room;
        QStringList Lines;
    } cases[] = {
        {"Raw Data (485, 520 1)", 120, {"Raw Data", "(485, 520", "1)"}},
        {"Raw Data (485, 520 1)", 1000, {"Raw Data (485, 520 1)"}},
        {"Well\nRow", 1000, {"Well", "Row"}},
        {"\nContent", 1000, {"Content"}},
        {"Concentrations", 60, {"Conce", "ntrat", "ions"}},
        {"a Concentrations b", 60, {"a", "Conce", "ntrat", "ions", "b"}},
        {"", 100, {""}},
        {"Wide", 5, {"W", "i", "d", "e"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Caption);
        const QStringList lines = rule().WrapCaption(QString::fromLatin1(c.Caption), c.Room);
        EXPECT_EQ(lines, c.Lines);
        for (const QString& line : lines)
            EXPECT_TRUE(line.size() == 1 || (line.size() + 1) * 10 <= c.Room) << line.toStdString();
    }
}

// Columns: "Well Row" (value "A"), "Content" ("Standard 10"), a value column "Raw Concentration" ("1234.5"). A
// column prints as wide as its widest value and caption word need (plus pads and a gap's slack), whatever the screen
// made of it; one wider than the room beside the well columns gives up caption width down to its values, breaking its
// long word; a page that cannot hold that refuses the table.
TEST(TablePrintColumns, WidthsFollowTheTextsAndOnlyTooNarrowAPageRefuses)
{
    const std::vector<TPrintColumnText> table {
        {QStringLiteral("Well\nRow"), 10, true},
        {QStringLiteral("Content"), 110, true},
        {QStringLiteral("Raw Concentration"), 70, false},
    };
    // Needs: max(value, longest word + X) + 2 + 2.
    const int32_t row = 50 + 4;
    const int32_t content = 110 + 4;
    const int32_t value = 140 + 4;
    const int32_t valueLeast = 70 + 2;
    const int32_t fixed = row + 2 + content + 2;
    const auto page = [fixed](int32_t room) { return 4 + fixed + room + 2; };
    const struct {
        const char* Name;
        int32_t Page;
        int32_t Indent;
        int32_t Value;
        bool Fits;
        QStringList Caption;
    } cases[] = {
        {"a page with room to spare", 1000, 0, value, true, {"Raw", "Concentration"}},
        {"just room for the column", page(value), 0, value, true, {"Raw", "Concentration"}},
        {"less room: the caption gives way", page(100), 0, 100, true, {"Raw", "Concentr", "ation"}},
        {"room for the values only", page(valueLeast), 0, valueLeast, true, {"Raw", "Concen", "tratio", "n"}},
        {"the group indent takes room", page(valueLeast) + 30, 30, valueLeast, true, {"Raw", "Concen", "tratio", "n"}},
        {"too narrow for the values", page(valueLeast - 1), 0, valueLeast, false, {"Raw", "Concen", "tratio", "n"}},
        {"narrower than the well columns", fixed - 10, 0, valueLeast, false, {"Raw", "Concen", "tratio", "n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TPrintColumnsLayout layout = rule().Layout(table, c.Page, c.Indent);
        ASSERT_EQ(layout.Widths.size(), 3u);
        EXPECT_EQ(layout.Widths[0], row);
        EXPECT_EQ(layout.Widths[1], content);
        EXPECT_EQ(layout.Widths[2], c.Value);
        EXPECT_EQ(layout.Fits, c.Fits);
        EXPECT_EQ(layout.Captions[0], (QStringList {"Well", "Row"}));
        EXPECT_EQ(layout.Captions[1], QStringList {"Content"});
        EXPECT_EQ(layout.Captions[2], c.Caption);
    }
    // Well columns alone fit or not by their own widths.
    const std::vector<TPrintColumnText> wellsOnly(table.begin(), table.begin() + 2);
    EXPECT_TRUE(rule().Layout(wellsOnly, fixed, 0).Fits);
    EXPECT_FALSE(rule().Layout(wellsOnly, fixed - 3, 0).Fits);
}
