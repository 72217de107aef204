/*
 * Drives the plain-text display through its IDisplayInfo interface, checking how added text and
 * line breaks accumulate and how a set width pads or cuts the result.
 */
#include "core/settings/DisplayInfo.h"

#include <gtest/gtest.h>

using namespace kivo;

TEST(TextInfo, CollectsPlainText)
{
    TTextInfo info;
    IDisplayInfo& d = info;
    d.AddLine("Blank correction", 0);
    d.AddText("of", 50);
    TDisplayFont bold;
    bold.Font.Bold = true;
    d.AddTextFormatted("group A", 80, bold);
    d.NewLine();
    d.AddLineFormatted("Formula", 0, bold);
    d.DrawLine(0, 100, 2, 0xFF);
    d.DrawGraphic(0, TDisplayGraphic {2, 2, {0, 0, 0, 0}});
    d.SetFont(bold);
    // Added lines start with \r and added text with a blank; NewLine contributes one more \r,
    // while the drawing and font calls leave no text.
    EXPECT_EQ(d.GetText(), "\rBlank correction of group A\r\rFormula");
    EXPECT_FALSE(d.CanDrawGraphics());
    EXPECT_EQ(d.GetDrawWidth(), -1);
    EXPECT_EQ(d.GetInternalWidth(), -1);
    EXPECT_EQ(d.TextWidth("abcd"), 4);
    EXPECT_EQ(d.GetLastSignPos(), d.GetText().size());

    d.SetText("abc");
    d.SetWidth(5);
    EXPECT_EQ(d.GetText(), "abc  ");
    d.SetWidth(2);
    EXPECT_EQ(d.GetText(), "ab");
    EXPECT_EQ(d.GetWidth(), 2);
    d.SetWidth(-3);
    EXPECT_EQ(d.GetText(), "");
    d.AddLine("x", 0);
    d.Clear();
    EXPECT_EQ(d.GetText(), "");
}
