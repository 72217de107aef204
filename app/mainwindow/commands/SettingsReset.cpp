/*
 * Throws away the stored settings of the current test run after a question and loads the run again
 * so that its settings are made anew. The two flags choose the texts and whether the present
 * layout is carried over in a temporary XML document. Deleting and restoring happen in hooks
 * inside the reload: the one before the load deletes and marks the reset at the template manager,
 * the one after it removes the mark and puts the layout back. A shared flag for the deletion
 * decides whether the mark is set, whether the layout returns, which message appears and what the
 * caller gets.
 */
#include "app/mainwindow/commands/SettingsReset.h"

#include "app/mainwindow/ChainParameters.h"
#include "app/mainwindow/WorkingPages.h"
#include "app/mainwindow/pages/ViewRefresh.h"
#include "app/mainwindow/testruns/TestRunLifecycle.h"
#include "app/mainwindow/testruns/TestRunReload.h"
#include "core/boxes/ProgressBoxes.h"
#include "core/boxes/UserMessages.h"
#include "core/settings/SettingsManager.h"
#include "data/testruns/BusinessLayerInterface.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "settings/KivoMainSettings.h"
#include "settings/SettingsFactory.h"

#include <pugixml.hpp>

namespace kivo {

namespace {

// The question box joins Question, the run's name and number, a line break and Consequence.
// Caption also heads the permission check and the outcome messages.
struct TResetTexts {
    QString Question; // before the line break
    QString Consequence;
    QString Caption;
    QString WaitTitle;
    QString WaitText;
};

// The layout flag is tested first, so it wins if both flags are set.
TResetTexts textsFor(bool resetLayout, bool clear)
{
    if (resetLayout)
        return {QStringLiteral("Do you really want to reset the settings and the layout of test run: "),
            QStringLiteral("The layout will be reset to protocol layout.\nAll settings will be set to default and all "
                           "calculations will be closed!"),
            QStringLiteral("Reset Test Run layout..."), QStringLiteral("Reset Test Run Layout"),
            QStringLiteral("Resetting test run layout and settings - please wait...")};
    if (clear)
        return {QStringLiteral("Do you really want to clear all settings of test run: "),
            QStringLiteral("All settings and all calculations will be removed!"),
            QStringLiteral("Clear Test Run settings..."), QStringLiteral("Clear Test Run Settings"),
            QStringLiteral("Clearing test run settings - please wait...")};
    return {QStringLiteral("Do you really want to reset the settings of test run: "),
        QStringLiteral("All settings will be set to default and all calculations will be closed!"),
        QStringLiteral("Reset Test Run settings..."), QStringLiteral("Reset Test Run Settings"),
        QStringLiteral("Resetting test run settings - please wait...")};
}

// The template manager knows why the run is loaded again until the load is over.
class TSettingsResetNotice {
public:
    // The mark is set on construction and taken back on destruction, so an early return in the
    // hook after the load can't leave it standing.
    TSettingsResetNotice(ITemplateManager& templates, bool clear)
        : m_templates(templates)
    {
        m_templates.SetSettingsReset(true, clear);
    }
    ~TSettingsResetNotice() { m_templates.SetSettingsReset(false, false); }
    // A copy would take the mark back when it was destroyed, while the load might still need it.
    TSettingsResetNotice(const TSettingsResetNotice&) = delete;
    TSettingsResetNotice& operator=(const TSettingsResetNotice&) = delete;

private:
    ITemplateManager& m_templates;
};

} // namespace

// A failed deletion is told alone, because the state of the initial settings matters only once the
// reset took place. A reset that went through completely gives no message.
void TSettingsReset::TellResetOutcome(int32_t testRunNo, bool deleted, const QString& caption) const
{
    if (!deleted) {
        Stop(QStringLiteral("The settings of test run %1 were not reset.").arg(testRunNo), caption);
        return;
    }
    // The reset stands; settings made again on the next open replace the ones that could not be stored.
    if (m_reload.InitialSettings() == TInitialSettings::NotStored)
        Warn(QStringLiteral("The reset of the settings of test run %1 was finished. The initialized settings could "
                            "not be stored; they are initialized again when the test run is opened.")
                 .arg(testRunNo),
            caption);
}

TSettingsReset::TSettingsReset(IWorkingPages& pages, TTestRunReload& reload)
    : m_pages(pages)
    , m_reload(reload)
{ }

bool TSettingsReset::ResetTestRunSettings(bool resetLayout, bool clear)
{
    TProcessChain* chain = CurrentReadyChain();
    if (!chain)
        return false;
    // Reset Layout has no clearing variant: (true, true) runs as (true, false), and the template
    // manager is then told false for clear.
    if (resetLayout)
        clear = false;
    // Number and name are read from the chain before the reload. A run "Assay" with number 12
    // appears as "Assay(ID: 12)".
    const int32_t testRunNo = chain->GetRawDataTestRunID();
    const QString name
        = ChainStringParameter(chain, SP_TestName) + QStringLiteral("(ID: ") + QString::number(testRunNo) + u')';
    const TResetTexts texts = textsFor(resetLayout, clear);
    // The commands are greyed for such a user; whatever reaches here all the same deletes nothing.
    if (!CheckUserMayChange(TRunChange::ResetSettings, texts.Caption))
        return false;
    if (!AskYesNo(texts.Question + name + u'\n' + texts.Consequence, texts.Caption, ICON_WARNING))
        return false;

    ILayoutManager& layouts = GetSettingsFactory()->GetLayoutManager();
    // Done only after the user's Yes, so a No leaves the layout manager's callbacks as they were.
    layouts.SetCallbacks({}, {});
    // The changed layout survives the reset in a temporary document.
    pugi::xml_document tmpLayout;
    // Only a handle into tmpLayout, which therefore has to live until the reload is over. It stays
    // empty for Reset Layout, and the hook after the load takes that as nothing to put back.
    pugi::xml_node layoutNode;
    if (resetLayout) {
        if (IBusinessLayer* business = GetBusinessLayer()) {
            // A refused write is reported by the business layer; the reset goes on.
            business->WriteAuditTrail(QStringLiteral("All layout changes reset to protocol layout"), testRunNo, chain);
            business->ResetModifiedFlag(testRunNo);
        }
        layouts.Clear();
    } else {
        pugi::xml_node root = tmpLayout.append_child("ROOTNODE");
        layouts.SaveLayoutToNode(root, false, false, false);
        // If no "Layout" element was written, the handle is empty and the freshly loaded layout is
        // left alone.
        layoutNode = root.child("Layout");
    }

    TProgressBoxPtr wait = ShowWaitMessage(texts.WaitTitle, texts.WaitText);
    TTestRunReload::THooks hooks;
    std::unique_ptr<TSettingsResetNotice> notice;
    bool deleted = true;
    // Both hooks refer to locals of this method, so they must not be kept or called after it has
    // returned.
    hooks.BeforeLoad = [&] {
        if (ISettingsManager* settings = GetSettingsManager())
            deleted = settings->DeleteScopeSettings(
                stTestrun, TKivoFormSettings::TestRunId(QString::number(testRunNo)), true);
        // Settings that stay are read back as they are stored: the reset stops there.
        if (deleted)
            notice = std::make_unique<TSettingsResetNotice>(GetSettingsFactory()->GetTemplateManager(), clear);
    };
    hooks.AfterLoad = [&](int32_t loaded) {
        // Removed before the checks below, so the mark also goes when the load failed.
        notice.reset();
        // The layout is not put back in three cases: no run was loaded, there is no saved layout,
        // or the stored settings stayed and the run shows them again.
        if (loaded <= 0 || !layoutNode || !deleted)
            return;
        // The chain is asked for again, since the one from before the reload must not be used for
        // the new run.
        TProcessChain* fresh = CurrentReadyChain();
        if (!fresh)
            return;
        // Stays 0 when the new chain has no parameters.
        double wellWidth = 0;
        if (fresh->GetParameters())
            fresh->GetParameters()->GetDoubleValue(SP_WellWidth, 0, wellWidth);
        // The saved layout is loaded last, so that this hook applies nothing after it.
        layouts.ApplyUserLayout(fresh, false);
        layouts.LoadLayoutFromNode(layoutNode, ChainIntParameter(fresh, SP_WellShape), wellWidth, true);
    };
    // From here on only the run number is used, not the old chain.
    const int32_t loaded = m_reload.Reload(chain, hooks);

    m_reload.Window().ReloadManagerWindowIfShown();
    if (loaded > 0)
        m_pages.ReleaseFloatingPlate();
    TellResetOutcome(testRunNo, deleted, texts.Caption);
    // Tells about the deletion, not the load: settings deleted from a run that then failed to load
    // still give true.
    return deleted;
}

} // namespace kivo
