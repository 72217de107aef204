/*
 * Exercises a memo that keeps text lines and paints them, with pictures and rules, onto one
 * surface. Each call places its content at the next line top, so the expected positions add up
 * from call to call and depend on the order within a test. A text line takes the font height plus
 * 2 pixels. The fixture's memo is only 300 by 120, so that the last test can overflow it and look
 * at the scroll bars.
 */
#include "core/widgets/FormatMemo.h"
#include "core/widgets/GuiHelpers.h"

#include <QFontMetrics>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace kivo;

namespace {

class FormatMemo : public ::testing::Test {
protected:
    void SetUp() override
    {
        memo.resize(300, 120);
        memo.show();
    }
    // Taken from the memo's own font, so the expected positions hold whatever font the platform
    // supplies.
    int lineHeight() const { return QFontMetrics(memo.font()).height(); }

    TZEPFormatMemo memo;
};

} // namespace

TEST_F(FormatMemo, TextsAppendToTheCurrentLineOrStartNewOnes)
{
    memo.AddText("a", 0);
    EXPECT_EQ(memo.LineTop(), 0);
    EXPECT_EQ(memo.Lines(), QStringList {"a"});
    memo.AddText("b", 50);
    EXPECT_EQ(memo.Lines(), QStringList {"a b"});
    // Text starts 2 pixels right of its position, so "b" at 50 begins at 52.
    EXPECT_EQ(memo.GetLastSignPos(), 52 + memo.TextWidth("b"));
    EXPECT_EQ(memo.NextLineTop(), lineHeight() + 2);

    memo.AddLine("second", 10);
    EXPECT_EQ(memo.LineTop(), lineHeight() + 2);
    EXPECT_EQ(memo.NextLineTop(), 2 * (lineHeight() + 2));
    EXPECT_EQ(memo.ContentWidth(), std::max(52 + memo.TextWidth("b"), 12 + memo.TextWidth("second")));
    EXPECT_GE(memo.GetDrawWidth(), memo.ContentWidth());
    EXPECT_EQ(memo.DrawHeight(), memo.LineTop() + lineHeight() + 2);

    memo.NewLine();
    EXPECT_EQ(memo.GetLastSignPos(), 0);
    EXPECT_EQ(memo.GetText(), "a b\rsecond\r");
}

TEST_F(FormatMemo, WithoutRedrawLinesAreKeptButNothingIsDrawn)
{
    memo.SetAllowRedraw(false);
    memo.AddLine("hidden", 0);
    EXPECT_EQ(memo.Lines(), QStringList {"hidden"});
    EXPECT_EQ(memo.NextLineTop(), lineHeight() + 2);
    EXPECT_EQ(memo.ContentWidth(), 0);
    EXPECT_TRUE(memo.Surface().isNull());
    // Unlike the text line above, a rule or picture with redraw off does not even move the next
    // line top.
    memo.DrawLine(0, 100, 1, 0);
    memo.DrawGraphic(0, {2, 2, {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000}});
    EXPECT_EQ(memo.NextLineTop(), lineHeight() + 2);
}

TEST_F(FormatMemo, SetTextAndGetTextRoundTrip)
{
    struct Case {
        const char* text;
        QStringList lines;
    };
    // A trailing \r only ends its line, so "one\r" is one line, while leading ones count as empty
    // lines: "\r\rx" gives three.
    const Case cases[] = {{"one\rtwo", {"one", "two"}}, {"one\r", {"one"}}, {"\r\rx", {"", "", "x"}}, {"", {}}};
    for (const Case& c : cases) {
        memo.SetText(c.text);
        EXPECT_EQ(memo.Lines(), c.lines) << c.text;
        const QString again = memo.GetText();
        memo.SetText(again);
        EXPECT_EQ(memo.Lines(), c.lines) << c.text;
    }
    memo.Clear();
    // -1 means there is no current line, as opposed to 0 for a first line at the top.
    EXPECT_EQ(memo.LineTop(), -1);
    EXPECT_EQ(memo.NextLineTop(), 0);
    EXPECT_EQ(memo.DrawHeight(), 0);
    EXPECT_EQ(memo.GetDrawWidth(), 0);
}

TEST_F(FormatMemo, GraphicsAndRulesTakeLinesOfTheirOwn)
{
    memo.AddLine("Title", 0);
    const int top = memo.NextLineTop();
    TDisplayGraphic g {3, 4, std::vector<quint32>(12, 0xFF0000FFu)}; // blue
    memo.DrawGraphic(20, g);
    EXPECT_EQ(memo.LineTop(), top);
    EXPECT_EQ(memo.NextLineTop(), top + 4); // no gap after a picture
    // Position 20 plus the picture's width of 3, without the 2 pixels that text adds.
    EXPECT_EQ(memo.GetLastSignPos(), 23);
    EXPECT_EQ(GetPixelSafe(20, top, memo.Surface()), RGBColor(0, 0, 255));
    EXPECT_EQ(GetPixelSafe(22, top + 3, memo.Surface()), RGBColor(0, 0, 255));

    const int ruleTop = memo.NextLineTop();
    memo.DrawLine(5, 40, 1, clRed);
    // The rule's thickness of 1 plus the usual gap of 2.
    EXPECT_EQ(memo.NextLineTop(), ruleTop + 3);
    EXPECT_EQ(memo.GetLastSignPos(), 40);
    EXPECT_EQ(GetPixelSafe(5, ruleTop, memo.Surface()), clRed);
    EXPECT_EQ(GetPixelSafe(40, ruleTop, memo.Surface()), clRed); // the end is included
    EXPECT_NE(GetPixelSafe(41, ruleTop, memo.Surface()), clRed);

    // Formatted text uses its font and colours.
    TDisplayFont f;
    f.Font.Bold = true;
    f.Font.PointSize = 14;
    f.Font.Color = clBlue;
    memo.AddLineFormatted("Big", 0, f);
    EXPECT_EQ(memo.TextWidth("Big"), QFontMetrics(ToQFont(f.Font)).horizontalAdvance("Big"));
}

TEST_F(FormatMemo, TallDescriptionsScrollInSmallSteps)
{
    for (int i = 0; i < 400; ++i)
        memo.AddLine(QStringLiteral("Line %1").arg(i), 0);
    // A rule across the usable width asks for no horizontal bar.
    memo.DrawLine(0, memo.GetInternalWidth(), 1, 0);
    memo.Show();
    ASSERT_TRUE(memo.VertBar()->isVisible());
    EXPECT_FALSE(memo.HorzBar()->isVisible());
    EXPECT_EQ(memo.VertBar()->singleStep(), 1);
    EXPECT_EQ(memo.VertBar()->pageStep(), 33);
    memo.VertBar()->setValue(memo.VertBar()->maximum());
    // At the end of the bar the surface is shifted up by just the part that does not fit.
    EXPECT_EQ(memo.SurfacePos().y(), -(memo.DrawHeight() - memo.VisibleHeight()));
    memo.VertBar()->setValue(0);
    EXPECT_EQ(memo.SurfacePos().y(), 0);

    memo.Clear();
    EXPECT_FALSE(memo.VertBar()->isVisible());
    EXPECT_TRUE(memo.Lines().isEmpty());
}
