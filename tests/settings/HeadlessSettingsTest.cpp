/*
 * Asks for the settings factory in a program where no main window installed anything, and checks
 * that its form store is a real TKivoFormSettings while its layouts, template choice and options
 * dialog hold nothing. The store counts as current just while the scoped install lives, so
 * GetKivoFormSettings answers null before and after the inner block.
 */
#include "settings/HeadlessSettings.h"
#include "settings/templates/Templates.h"

#include "settings/KivoMainSettings.h"

#include <gtest/gtest.h>

using namespace kivo;

TEST(SettingsFactory, TheStoreIsTheMainWindowsAndManagersHoldNothing)
{
    ISettingsFactory* settings = GetSettingsFactory();
    ASSERT_NE(dynamic_cast<THeadlessSettingsFactory*>(settings), nullptr);
    EXPECT_EQ(GetKivoFormSettings(), nullptr);
    const std::unique_ptr<IKivoFormSettings> store = settings->CreateFormSettings();
    EXPECT_NE(dynamic_cast<TKivoFormSettings*>(store.get()), nullptr);
    {
        TScopedInstall<IFormSettings> install(FormSettingsInstance(), store.get());
        EXPECT_EQ(GetKivoFormSettings(), store.get());
        EXPECT_TRUE(store->CloseTestRunScope(0, QStringLiteral("Save changes?")));
        EXPECT_TRUE(store->SaveAndCloseAll());
        EXPECT_FALSE(store->IsLayoutChanged());
    }
    EXPECT_EQ(GetKivoFormSettings(), nullptr);

    EXPECT_FALSE(settings->GetLayoutManager().IsUserLayout());
    EXPECT_TRUE(settings->GetLayoutManager().ReadSavedLayouts().empty());
    ITemplateManager& templates = settings->GetTemplateManager();
    EXPECT_NE(dynamic_cast<TTemplateManager*>(&templates), nullptr);
    EXPECT_EQ(&templates, &settings->GetTemplateManager());
    // Set from the close event alone: ShowModalDialog has to raise that event before it returns,
    // or the check below finds false.
    bool closed = false;
    auto options = settings->CreateProgramOptionsDialog();
    TOptionsDialogEvents events;
    events.OnCloseDlg = [&] { closed = true; };
    options->SetEvents(events);
    options->ShowModalDialog();
    EXPECT_TRUE(closed);
    EXPECT_EQ(settings->CreateTemplateDialog(QStringLiteral("T"), false, MESSID_FLUO1, tdmSave)->GetSelectedTemplate(),
        nullptr);
}
