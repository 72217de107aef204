/*
 * Checks the state behind a curve settings dialog without opening one. Most tests load looks into
 * a TCurvesSettingsState with Reload, act on it through Choose, SetSingleMode or the colour calls,
 * and read the public Controls record. What would be applied is read separately, through
 * AppliedCurves for the curve indexes and ChangeFor for the change to one curve. The last test
 * covers the free functions that turn legend titles into edit texts and back.
 */
#include "charts/CurvesSettingsState.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace {

// The point shape 3 and line style 2 differ from 0, so a test can tell a curve's own values from
// the 0 shown when the settings stand for all curves.
TCurveLook line(const char* title, quint32 color, quint32 pen, bool fit = false)
{
    TCurveLook look;
    look.Title = QString::fromLatin1(title);
    look.Color = color;
    look.PenColor = pen;
    look.Fit = fit;
    look.PointShape = 3;
    look.LineStyle = 2;
    return look;
}

TCurveLook surface()
{
    TCurveLook look;
    look.Title = QStringLiteral(" A01 ");
    look.Surface = true;
    look.Color = 0x0000FF;
    look.EndColor = 0xFF0000;
    return look;
}

TEST(CurvesSettingsStateTest, TheMarkedCurveIsChosenAndShown)
{
    TCurvesSettingsState state;
    state.Reload({line(" A01 ", 0x00FF00, 0x00FF00), line("<B01>", 0x112233, 0x445566), line(" C01 ", 1, 1, true)});
    // This is a reference into the state, so the expectations after each later call read the
    // updated controls.
    const TCurvesControls& c = state.Controls;
    EXPECT_TRUE(c.SettingsEnabled);
    // Angle brackets mark a curve and blanks leave it unmarked: "<B01>" stands at index 1, so
    // Reload chooses 1.
    EXPECT_EQ(c.Chosen, 1);
    EXPECT_EQ(state.Entries().size(), 3);
    EXPECT_EQ(c.ColorCaption, QStringLiteral("C&olor"));
    EXPECT_FALSE(c.EndColorVisible);
    EXPECT_EQ(c.Swatch, 0x112233u);
    EXPECT_EQ(c.LineStyle, 2);
    EXPECT_EQ(c.PointShape, 3);
    // Default is checked exactly when the series colour is the pen's.
    EXPECT_FALSE(c.ColorDefault);
    state.Choose(0);
    EXPECT_TRUE(c.ColorDefault);
    EXPECT_TRUE(c.PointsEnabled);
    state.Choose(2);
    // Curve 2 was built with Fit set, and a fitted curve has no points to adjust.
    EXPECT_FALSE(c.PointsEnabled);

    // Checking Default shows the pen's colour; the colour is taken only on Apply.
    state.Choose(1);
    state.ColorDefaultClicked(true);
    EXPECT_EQ(c.Swatch, 0x445566u);
    EXPECT_EQ(c.Color, 0x112233u);
    state.ColorDefaultClicked(false);
    EXPECT_EQ(c.Swatch, 0x112233u);
    state.ColorChosen(0xABCDEF, false);
    EXPECT_FALSE(c.ColorDefault);
    const TCurveLookChange change = state.ChangeFor(1);
    EXPECT_TRUE(change.WithColor);
    EXPECT_EQ(change.Color, 0xABCDEFu);
    EXPECT_EQ(state.AppliedCurves(), std::vector<size_t> {1});
}

TEST(CurvesSettingsStateTest, AllCurvesModeLeavesFittedCurvesWithoutMarkers)
{
    TCurvesSettingsState state;
    state.Reload({line(" A01 ", 0x00FF00, 0x00FF00), line(" fit ", 2, 2, true)});
    state.SetSingleMode(false);
    // The same curves are loaded again after the mode change, so the checks below see controls
    // filled for all curves rather than those left from the first load.
    state.Reload({line(" A01 ", 0x00FF00, 0x00FF00), line(" fit ", 2, 2, true)});
    const TCurvesControls& c = state.Controls;
    EXPECT_FALSE(c.ColorVisible);
    EXPECT_TRUE(state.Entries().isEmpty());
    EXPECT_EQ(c.LineStyle, 0);
    EXPECT_EQ(c.PointShape, 0);
    EXPECT_TRUE(c.ColorDefault);
    EXPECT_EQ(state.AppliedCurves(), (std::vector<size_t> {0, 1}));
    EXPECT_TRUE(state.ChangeFor(0).PointsVisible);
    EXPECT_FALSE(state.ChangeFor(0).WithColor);
    EXPECT_FALSE(state.ChangeFor(1).PointsVisible);
}

TEST(CurvesSettingsStateTest, ASurfaceHasAStartAndEndColourAndNoPoints)
{
    TCurvesSettingsState state;
    state.Reload({surface()});
    const TCurvesControls& c = state.Controls;
    EXPECT_EQ(c.ColorCaption, QStringLiteral("&Start Color"));
    EXPECT_TRUE(c.EndColorVisible);
    EXPECT_FALSE(c.PointsGroupVisible);
    EXPECT_FALSE(c.ColorDefaultVisible);
    EXPECT_FALSE(c.PointsVisible);
    EXPECT_FALSE(c.PointsEnabled);
    // The second argument picks the colour: false sets the start colour, true the end colour.
    state.ColorChosen(0x00FF00, false);
    state.ColorChosen(0x123456, true);
    const TCurveLookChange change = state.ChangeFor(0);
    EXPECT_TRUE(change.WithColor);
    EXPECT_EQ(change.Color, 0x00FF00u);
    EXPECT_EQ(change.EndColor, 0x123456u);
    EXPECT_EQ(TCurvesSettingsState::SwatchColor(-16), 0u);
}

TEST(CurvesSettingsStateTest, WithoutCurvesEverySettingIsOff)
{
    TCurvesSettingsState state;
    state.Reload({});
    EXPECT_FALSE(state.Controls.SettingsEnabled);
    EXPECT_FALSE(state.Controls.SwatchVisible);
    EXPECT_TRUE(state.AppliedCurves().empty());
}

TEST(CurvesSettingsStateTest, LegendTitlesKeepTheirMarkers)
{
    QStringList titles;
    for (int i = 0; i < 25; ++i)
        titles << QStringLiteral(" W%1 ").arg(i);
    titles[3] = QStringLiteral("<W3>");
    const QStringList texts = LegendEditTexts(titles);
    ASSERT_EQ(texts.size(), 20);
    EXPECT_EQ(texts[3], QStringLiteral("W3"));
    EXPECT_EQ(LegendWarningLines(25).size(), 2);
    EXPECT_TRUE(LegendWarningLines(20).isEmpty());
    // The old title supplies only the marker and the new text is trimmed first, so " Blank "
    // becomes "<Blank>".
    EXPECT_EQ(LegendTitle(QStringLiteral("<W3>"), QStringLiteral(" Blank ")), QStringLiteral("<Blank>"));
    EXPECT_EQ(LegendTitle(QStringLiteral(" W4 "), QStringLiteral("Sample")), QStringLiteral(" Sample "));
    // An unmarked title keeps its outer characters.
    EXPECT_EQ(LegendEditTexts({QStringLiteral("A1")}), QStringList {QStringLiteral("A1")});
    EXPECT_EQ(CurveLineStyleItems().size(), 6);
    EXPECT_EQ(CurvePointShapeItems().at(8), QStringLiteral("small dot"));
}

} // namespace
