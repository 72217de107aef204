/*
 * Lends the layout manager three callbacks for as long as the hooks object lives, and takes them
 * back when it goes. Only one such object should live at a time, since the destructor clears the
 * callbacks whoever set them.
 */
#include "app/mainwindow/commands/LayoutManagerHooks.h"

#include "data/testruns/ViewNames.h"
#include "engine/ProcessChain.h"
#include "settings/SettingsContracts.h"
#include "settings/SettingsFactory.h"
#include "settings/layouts/LayoutManager.h"

namespace kivo {

namespace {

// Null when the factory's manager is of another class; construction and destruction then do
// nothing.
TLayoutManager* windowLayoutManager()
{
    return dynamic_cast<TLayoutManager*>(&GetSettingsFactory()->GetLayoutManager());
}

} // namespace

TLayoutManagerHooks::TLayoutManagerHooks(std::function<void()> reloadTestRunList)
{
    TLayoutManager* manager = windowLayoutManager();
    if (!manager)
        return;
    TLayoutDialogHooks& hooks = manager->DialogHooks();
    // The layout's own audit entries describe the change: no general history entry beside them.
    hooks.SaveTestRunSettings = [] {
        if (IKivoFormSettings* settings = GetKivoFormSettings())
            settings->SaveTestRunSettings(QStringLiteral("no"));
    };
    hooks.ReloadTestRunList = std::move(reloadTestRunList);
    hooks.ChainCaption = [](TProcessChain* chain) { return GetProcessNumberCaption(chain); };
}

TLayoutManagerHooks::~TLayoutManagerHooks()
{
    TLayoutManager* manager = windowLayoutManager();
    if (!manager)
        return;
    // Only the three callbacks set above are cleared, so none is called after its owner has gone.
    TLayoutDialogHooks& hooks = manager->DialogHooks();
    hooks.SaveTestRunSettings = nullptr;
    hooks.ReloadTestRunList = nullptr;
    hooks.ChainCaption = nullptr;
}

} // namespace kivo
