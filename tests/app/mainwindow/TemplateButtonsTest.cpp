/*
 * Checks the list of template buttons: its limit and image slots, its stored form as two texts
 * split by semicolons, the enabled states and captions, and the way through a settings group. All
 * tests but the last work on a TTemplateButtons alone. The last one puts OneGroupSettings in the
 * place of the global settings manager and calls the captured callbacks by hand, so no settings
 * document is needed. The fake has to exist before the buttons register and has to outlive them,
 * because they detach from it when they are destroyed.
 */
#include "app/mainwindow/TemplateButtons.h"

#include "core/GlobalPaths.h"
#include "core/ProgramOptions.h"
#include "core/SettingsManager.h"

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

// The settings manager as the buttons' group sees it: the user scope open, one registration kept.
class OneGroupSettings : public ISettingsManager {
public:
    // RegisterSettings looks at this scope: with an emptied id it refuses, which the last test
    // uses.
    TIDString UserScope {QStringLiteral("OPERATOR1"), QString()};
    QString Id;
    QString ObjectClass;
    TApplySettingsProc Apply;
    TCollectSettingsProc Collect;
    TSettingDescriptions Descriptions;
    QStringList Detached;

    TRegisterResult RegisterSettingsObj(const void*, const QString& id, const QString& objectClass,
        const TApplySettingsProc& apply, const TCollectSettingsProc& collect, const TSettingDescriptions& descriptions,
        const QString&) override
    {
        // Nothing is called back during registration; the test runs Apply and Collect itself when
        // it wants them. A second registration would overwrite the first.
        Id = id;
        ObjectClass = objectClass;
        Apply = apply;
        Collect = collect;
        Descriptions = descriptions;
        return rrRegistered;
    }
    TIDString GetScopeId(TSettingsType scope) const override { return scope == stZEPUser ? UserScope : TIDString {}; }
    bool DetachObject(const QString& id, const QString&) override
    {
        // Filled when the buttons go out of scope, so it can be checked only after their block has
        // ended.
        Detached << id;
        return true;
    }
    void SaveTestrunLayoutAssignment(TSettingsType, const TIDString&) override { }
    bool CloseScope(TSettingsType, const QString&, bool) override { return true; }
    void DeleteScopeSettings(TSettingsType, const TIDString&, bool) override { }
    void CollectScopeValues(TSettingsType) override { }
    std::optional<QStringList> GetSettingsDocumentLines(TSettingsType, const TIDString&) override { return {}; }
    bool HasValidSettingsDocument(TSettingsType, const TIDString&) override { return false; }
    bool IsObjectRegistered(const QString&, const QString&) override { return false; }
    void UnregisterAllObjects() override { }
    void SetScopeId(TSettingsType, const TIDString&) override { }
    void UnloadScope(TSettingsType, const TIDString&) override { }
    void SaveTestrunLayoutIfChanged(int32_t) override { }
    void SaveScopeValues(TSettingsType, const TIDString&, bool, const QString&) override { }
    void SaveObjectToAllScopes(const QString&, const QString&, const QString&) override { }
    void ImportSettingsText(TSettingsType, const TIDString&, const QString&) override { }
    bool RebindSettingsObj(
        const QString&, const QString&, const void*, const TApplySettingsProc&, const TCollectSettingsProc&) override
    {
        return false;
    }
    void ApplyScopeValues(TSettingsType) override { }
    bool UnregisterSettingsObj(const QString&) override { return false; }

private:
    // Declared last, so it is built after the fields above and destroyed before them: the fake is
    // not reachable as the manager while its fields are missing.
    TScopedInstall<ISettingsManager> m_install {SettingsManagerInstance(), this};
};

} // namespace

TEST(TemplateButtons, SixButtonsAtMostAndADeletedButtonsImageIsTakenAgain)
{
    TTemplateButtons buttons;
    for (int i = 0; i < TTemplateButtons::MaxButtons; ++i) {
        ASSERT_TRUE(buttons.HasFreeSlot());
        ASSERT_TRUE(buttons.AddTemplateButton(QStringLiteral("T%1").arg(i), QStringLiteral("C%1").arg(i)));
        EXPECT_EQ(buttons.At(i).ImageSlot, i);
        // The image index is the slot plus 9, so the six buttons use 9 to 14.
        EXPECT_EQ(buttons.ImageIndex(i), 9 + i);
    }
    EXPECT_FALSE(buttons.HasFreeSlot());

    // Removing index 2 frees image slot 2, while the other buttons keep theirs: the slots left are
    // 0, 1, 3, 4, 5. The next button is appended at index 5 but takes the free slot 2, so from
    // here on index and slot differ.
    buttons.DeleteTemplateButton(2);
    EXPECT_TRUE(buttons.HasFreeSlot());
    ASSERT_TRUE(buttons.AddTemplateButton(QStringLiteral("New"), QStringLiteral("N")));
    EXPECT_EQ(buttons.Count(), 6);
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
    // Made after the three additions, so that it counts the signal of the deletion alone.
    QSignalSpy changed(&buttons, &TTemplateButtons::Changed);
    buttons.DeleteTemplateButton(1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(names(buttons), QStringList({"A", "C"}));
    EXPECT_EQ(buttons.At(1).Caption, QStringLiteral("c"));
    // The button moved from index 2 to 1, but its image slot stays 2; renumbering it would change
    // the picture the user knows the button by.
    EXPECT_EQ(buttons.At(1).ImageSlot, 2);
    EXPECT_EQ(buttons.IndexOfTemplate(QStringLiteral("C")), 1);
    // Each entry is written with a separator in front of it, so two names give ";A;C". The
    // captions follow the same order, since position is the only link between the two texts.
    EXPECT_EQ(buttons.CollectNames(), QStringLiteral(";A;C"));
    EXPECT_EQ(buttons.CollectCaptions(), QStringLiteral(";a;c"));
}

TEST(TemplateButtons, RestoreSplitsNamesAndCaptionsByPosition)
{
    // The texts are matched part by part. For ";A;B" with ";only", A gets "only" and B, having no
    // part of its own, gets an empty caption. The last case shows that a text without the leading
    // separator is read as well.
    const struct {
        const char* names;
        const char* captions;
        QStringList expectedNames;
        QStringList expectedCaptions;
    } cases[] = {
        {";A;B", ";First;Second", {"A", "B"}, {"First", "Second"}},
        {";A;;B", ";x;y;z", {"A", "B"}, {"x", "z"}}, // an empty name adds nothing, its caption is skipped
        {";A;B", ";only", {"A", "B"}, {"only", ""}},
        {"A", "", {"A"}, {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names);
        TTemplateButtons buttons;
        // A button from before shows that restoring replaces the list: if it only added, "Old"
        // would still be the first name and hold slot 0.
        buttons.AddTemplateButton(QStringLiteral("Old"), QStringLiteral("old"));
        QSignalSpy changed(&buttons, &TTemplateButtons::Changed);
        buttons.RestoreTemplateButtons(QString::fromLatin1(c.names), QString::fromLatin1(c.captions));
        // One signal for the whole restore, however many buttons were dropped and added.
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
    // A separator inside a text would shift the positions when it is read back: "A;B" would return
    // as two names, and the captions after it would go to the wrong buttons.
    EXPECT_FALSE(buttons.AddTemplateButton(QStringLiteral("A;B"), QStringLiteral("c")));
    EXPECT_FALSE(buttons.AddTemplateButton(QStringLiteral("A"), QStringLiteral("c;d")));
    ASSERT_TRUE(buttons.AddTemplateButton(QStringLiteral("A"), QStringLiteral("c")));
    EXPECT_FALSE(buttons.ChangeTemplateButton(0, QStringLiteral("X;Y"), QStringLiteral("c")));
    // A refused change leaves the button as it was, not half changed.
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
    // The states are set before there is a button. The list has to be remembered and applied to
    // buttons added later, so A starts enabled and B does not.
    buttons.SetEnabledStates({"A"}, false);
    buttons.AddTemplateButton(QStringLiteral("A"), QStringLiteral("a"));
    buttons.AddTemplateButton(QStringLiteral("B"), QStringLiteral("b"));
    EXPECT_TRUE(buttons.At(0).Enabled);
    EXPECT_FALSE(buttons.At(1).Enabled);
    // The true flag wins over the list: both names are in it, yet both buttons are disabled.
    buttons.SetEnabledStates({"A", "B"}, true);
    EXPECT_FALSE(buttons.At(0).Enabled);
    EXPECT_FALSE(buttons.At(1).Enabled);
    buttons.ChangeTemplateButton(1, QStringLiteral("A2"), QStringLiteral("b"));
    // The hint is built from the new name, so a change has to renew it along with the name.
    EXPECT_EQ(buttons.At(1).Hint, QStringLiteral("Assign Template 'A2'"));

    // The options are shared by the whole program, so they are kept here and put back at the end
    // for the tests that follow.
    const TProgramOptions before = GetProgramOptions();
    TProgramOptions options = before;
    options.ShowQuickCaptions = false;
    SetProgramOptions(options);
    // Only the shown caption is emptied. The stored one stays, which is why "a" is back as soon as
    // the option is on again, without touching the button.
    EXPECT_EQ(buttons.ShownCaption(0), QString());
    options.ShowQuickCaptions = true;
    SetProgramOptions(options);
    EXPECT_EQ(buttons.ShownCaption(0), QStringLiteral("a"));
    SetProgramOptions(before);
}

TEST(TemplateButtons, TheUserGroupRestoresAndCollectsBothTexts)
{
    OneGroupSettings settings;
    {
        // The inner block ends the life of the buttons while the settings are still there to
        // record the detaching.
        TTemplateButtons buttons;
        ASSERT_TRUE(buttons.RegisterSettings());
        EXPECT_EQ(settings.Id, QStringLiteral("TemplateButtons"));
        // The order counts: the names come first and the captions second, and the array passed to
        // Collect below is laid out the same way.
        ASSERT_EQ(settings.Descriptions.size(), 2u);
        EXPECT_EQ(settings.Descriptions[0].Name, QStringLiteral("TemplateNames"));
        EXPECT_EQ(settings.Descriptions[1].Name, QStringLiteral("TemplateButtonNames"));
        EXPECT_EQ(settings.Descriptions[0].Scope, stZEPUser);

        settings.Apply({{QStringLiteral("TemplateNames"), QStringLiteral(";A;B")},
            {QStringLiteral("TemplateButtonNames"), QStringLiteral(";One;Two")}});
        EXPECT_EQ(names(buttons), QStringList({"A", "B"}));
        // Blank names leave the buttons as they are.
        settings.Apply({{QStringLiteral("TemplateNames"), QStringLiteral("  ")}});
        EXPECT_EQ(buttons.Count(), 2);

        buttons.DeleteTemplateButton(0);
        TSVArray values {
            {QStringLiteral("TemplateNames"), QString()}, {QStringLiteral("TemplateButtonNames"), QString()}};
        // Collect fills the values in the array it is given. With A deleted, one entry is left in
        // each text, and the caption "Two" has stayed with B.
        settings.Collect(values);
        EXPECT_EQ(values[0].Value.toString(), QStringLiteral(";B"));
        EXPECT_EQ(values[1].Value.toString(), QStringLiteral(";Two"));
    }
    EXPECT_EQ(settings.Detached, QStringList({"TemplateButtons"}));

    // The user scope closed: nothing registers.
    settings.UserScope = {};
    TTemplateButtons buttons;
    EXPECT_FALSE(buttons.RegisterSettings());
}
