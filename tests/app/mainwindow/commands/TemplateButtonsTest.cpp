/*
 * Exercises the list of template buttons on its own, without starting a program. A button has a
 * template name, a caption and an image slot; adding, deleting and restoring must keep the three
 * in step, while names and captions are stored as two texts split at ';' and matched by position.
 * The global program options outlive a test, so the test that changes them puts them back.
 */
#include "app/mainwindow/commands/TemplateButtons.h"

#include "core/GlobalPaths.h"
#include "core/settings/ProgramOptions.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kivo;

namespace {

QStringList names(const TTemplateButtons& buttons)
{
    QStringList list;
    for (const TTemplateButton& button : buttons.Buttons())
        list << button.TemplateName;
    return list;
}

} // namespace

TEST(TemplateButtons, SixButtonsAtMostAndADeletedButtonsImageIsTakenAgain)
{
    TTemplateButtons buttons;
    for (int i = 0; i < TTemplateButtons::MaxButtons; ++i) {
        ASSERT_TRUE(buttons.HasFreeSlot());
        ASSERT_TRUE(buttons.AddTemplateButton(QStringLiteral("T%1").arg(i), QStringLiteral("C%1").arg(i)));
        EXPECT_EQ(buttons.At(i).ImageSlot, i);
        // Image numbers start at 9, so the sixth button, slot 5, shows image 14.
        EXPECT_EQ(buttons.ImageIndex(i), 9 + i);
    }
    EXPECT_FALSE(buttons.HasFreeSlot());

    buttons.DeleteTemplateButton(2);
    EXPECT_TRUE(buttons.HasFreeSlot());
    ASSERT_TRUE(buttons.AddTemplateButton(QStringLiteral("New"), QStringLiteral("N")));
    EXPECT_EQ(buttons.Count(), 6);
    // After the deletion the others keep slots 0, 1, 3, 4 and 5. The new button goes to the end of
    // the list, index 5, but takes the free slot 2, so index and slot must not be mixed up.
    EXPECT_EQ(buttons.At(5).ImageSlot, 2);
    EXPECT_EQ(buttons.At(5).Hint, QStringLiteral("Assign template 'New' to test run."));
    EXPECT_EQ(buttons.IndexOfTemplate(QStringLiteral("New")), 5);

    // Outside the list and empty names: nothing.
    buttons.DeleteTemplateButton(6);
    buttons.DeleteTemplateButton(-1);
    EXPECT_FALSE(buttons.AddTemplateButton(QString(), QStringLiteral("x")));
    EXPECT_EQ(buttons.Count(), 6);
}

TEST(TemplateButtons, DeletingTheSecondOfThreeMovesTheThirdToIndexOne)
{
    TTemplateButtons buttons;
    for (const char* name : {"A", "B", "C"})
        buttons.AddTemplateButton(QString::fromLatin1(name), QString::fromLatin1(name).toLower());
    QSignalSpy changed(&buttons, &TTemplateButtons::Changed);
    buttons.DeleteTemplateButton(1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(names(buttons), QStringList({"A", "C"}));
    EXPECT_EQ(buttons.At(1).Caption, QStringLiteral("c"));
    // C moves to index 1 but keeps the image it was created with.
    EXPECT_EQ(buttons.At(1).ImageSlot, 2);
    EXPECT_EQ(buttons.IndexOfTemplate(QStringLiteral("C")), 1);
    EXPECT_EQ(buttons.CollectNames(), QStringLiteral(";A;C"));
    EXPECT_EQ(buttons.CollectCaptions(), QStringLiteral(";a;c"));
}

TEST(TemplateButtons, RestoreSplitsNamesAndCaptionsByPosition)
{
    // Pairing goes by position: ';A;;B' gives empty, A, empty, B against empty, x, y, z, hence A
    // with x and B with z. In the last row the empty text still counts as one empty caption at
    // position 0, so A does not fall back to its name.
    const struct {
        const char* names;
        const char* captions;
        QStringList expectedNames;
        QStringList expectedCaptions;
    } cases[] = {
        {";A;B", ";First;Second", {"A", "B"}, {"First", "Second"}},
        {";A;;B", ";x;y;z", {"A", "B"}, {"x", "z"}}, // an empty name adds nothing, its caption is skipped
        {";A;B", ";only", {"A", "B"}, {"only", "B"}}, // a missing caption reads as the template's name
        {"A", "", {"A"}, {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names);
        TTemplateButtons buttons;
        // An older button shows that restoring replaces the list instead of adding to it.
        buttons.AddTemplateButton(QStringLiteral("Old"), QStringLiteral("old"));
        QSignalSpy changed(&buttons, &TTemplateButtons::Changed);
        buttons.RestoreTemplateButtons(QString::fromLatin1(c.names), QString::fromLatin1(c.captions));
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(names(buttons), c.expectedNames);
        QStringList captions;
        for (const TTemplateButton& b : buttons.Buttons())
            captions << b.Caption;
        EXPECT_EQ(captions, c.expectedCaptions);
        // Slots start again at the first image.
        EXPECT_EQ(buttons.At(0).ImageSlot, 0);
    }
}

TEST(TemplateButtons, NamesAndCaptionsHoldingTheSeparatorAreRefused)
{
    TTemplateButtons buttons;
    // Stored as it stands, 'A;B' would come back as two buttons, so the separator is refused in
    // names and captions alike.
    EXPECT_FALSE(buttons.AddTemplateButton(QStringLiteral("A;B"), QStringLiteral("c")));
    EXPECT_FALSE(buttons.AddTemplateButton(QStringLiteral("A"), QStringLiteral("c;d")));
    ASSERT_TRUE(buttons.AddTemplateButton(QStringLiteral("A"), QStringLiteral("c")));
    EXPECT_FALSE(buttons.ChangeTemplateButton(0, QStringLiteral("X;Y"), QStringLiteral("c")));
    EXPECT_EQ(buttons.At(0).TemplateName, QStringLiteral("A"));
    // What is stored reads back unchanged.
    ASSERT_TRUE(buttons.AddTemplateButton(QStringLiteral("B b"), QStringLiteral("second")));
    TTemplateButtons restored;
    restored.RestoreTemplateButtons(buttons.CollectNames(), buttons.CollectCaptions());
    EXPECT_EQ(names(restored), names(buttons));
}

TEST(TemplateButtons, EnabledByTheListedTemplatesAndCaptionsByTheOption)
{
    TTemplateButtons buttons;
    // Given before there are buttons, the listed names must be remembered and applied to buttons
    // added later.
    buttons.SetEnabledStates({"A"}, false);
    buttons.AddTemplateButton(QStringLiteral("A"), QStringLiteral("a"));
    buttons.AddTemplateButton(QStringLiteral("B"), QStringLiteral("b"));
    EXPECT_TRUE(buttons.At(0).Enabled);
    EXPECT_FALSE(buttons.At(1).Enabled);
    // The second argument disables the buttons even though both templates are listed.
    buttons.SetEnabledStates({"A", "B"}, true);
    EXPECT_FALSE(buttons.At(0).Enabled);
    EXPECT_FALSE(buttons.At(1).Enabled);
    buttons.ChangeTemplateButton(1, QStringLiteral("A2"), QStringLiteral("b"));
    EXPECT_EQ(buttons.At(1).Hint, QStringLiteral("Assign Template 'A2'"));

    const TProgramOptions before = GetProgramOptions();
    TProgramOptions options = before;
    options.ShowQuickCaptions = false;
    SetProgramOptions(options);
    // The caption follows the option at the moment of the call; the buttons need no update in
    // between.
    EXPECT_EQ(buttons.ShownCaption(0), QString());
    options.ShowQuickCaptions = true;
    SetProgramOptions(options);
    EXPECT_EQ(buttons.ShownCaption(0), QStringLiteral("a"));
    // Reached after a failed EXPECT too, as that does not end the test; an ASSERT above would
    // leave the options changed.
    SetProgramOptions(before);
}

TEST(TemplateButtons, RestoreAndCollectBothTexts)
{
    TTemplateButtons buttons;
    const struct {
        const char* names;
        const char* captions;
        QStringList templates;
        QStringList shown;
    } rows[] = {
        {";A;B", ";One;Two", {"A", "B"}, {"One", "Two"}},
        // More names than captions: a missing caption reads as the template's name.
        {";A;B;C", ";One", {"A", "B", "C"}, {"One", "B", "C"}},
        {"C;B;A;", "", {"C", "B", "A"}, {"", "B", "A"}}, // an empty text is one empty caption
    };
    for (const auto& row : rows) {
        buttons.RestoreTemplateButtons(QString::fromLatin1(row.names), QString::fromLatin1(row.captions));
        EXPECT_EQ(names(buttons), row.templates) << row.names;
        QStringList captions;
        for (const TTemplateButton& button : buttons.Buttons())
            captions << button.Caption;
        EXPECT_EQ(captions, row.shown) << row.names;
    }
    ASSERT_EQ(buttons.Count(), 3);
    buttons.DeleteTemplateButton(0);
    // The last row left C, B, A, and the names that filled in for the missing captions of B and A
    // are now stored as real captions.
    EXPECT_EQ(buttons.CollectNames(), QStringLiteral(";B;A"));
    EXPECT_EQ(buttons.CollectCaptions(), QStringLiteral(";B;A"));
}
