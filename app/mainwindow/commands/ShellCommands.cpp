/*
 * Carries out the main window's commands by checking what they need and passing the work to the
 * window, the test-run managers or a dialog from a factory. Commands on the current run ask for
 * its number first and end quietly when it is -1. Saving goes through one helper whose history
 * text decides about the audit-trail entry. The print and program settings dialogs detach the
 * plate drawing before they show and rely on their close callback to attach it again.
 */
#include "app/mainwindow/commands/ShellCommands.h"

#include "app/mainwindow/testruns/TestRunCloser.h"
#include "app/mainwindow/testruns/TestRunLifecycle.h"
#include "charts/ChartContracts.h"
#include "charts/pages/ChartPageControls.h"
#include "charts/pages/SpectrumCurveComposer.h"
#include "core/ProgramServices.h"
#include "core/ProgramState.h"
#include "core/settings/ProgramOptions.h"
#include "core/settings/SettingsManager.h"
#include "data/ProcessManagerInterface.h"
#include "data/testruns/BusinessLayerInterface.h"
#include "data/testruns/TestRun.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "output/OutputFactory.h"
#include "settings/SettingsContracts.h"
#include "settings/SettingsFactory.h"

#include <array>

namespace kivo {

// The page comes from a build definition; without it the result is empty. Trimming makes a
// definition of blanks count as empty too, so the command is hidden rather than opening nothing.
QString MakerWebPage()
{
#ifdef KIVO_MAKER_WEB_PAGE
    return QStringLiteral(KIVO_MAKER_WEB_PAGE).trimmed();
#else
    return {};
#endif
}

// Any separator other than a point selects the comma images: tag 3 gives 71 for a point and 60 for
// a comma. The position in both lists is the tag, so their order must be kept.
int NumberFormatImage(int tag, QChar decimalSeparator)
{
    static constexpr std::array<int, 5> PointImages {68, 69, 72, 71, 70};
    static constexpr std::array<int, 5> CommaImages {49, 58, 59, 60, 61};
    // Checked before the cast to size_t, which would turn a negative tag into a huge index.
    if (tag < 0 || tag >= int(PointImages.size()))
        return -1;
    return decimalSeparator == QLatin1Char('.') ? PointImages[size_t(tag)] : CommaImages[size_t(tag)];
}

TShellCommands::TShellCommands(IShellWindow& window, TTestRunCloser& closer, TTestRunLifecycle& lifecycle)
    : m_window(window)
    , m_closer(closer)
    , m_lifecycle(lifecycle)
{ }

// A missing manager, a missing chain and a chain that is not ready all give -1, so callers need
// only test for a negative number.
int32_t TShellCommands::CurrentTestRun() const
{
    IEngineProcessManager* manager = GetEngineProcessManager();
    TProcessChain* chain = manager ? manager->GetChain() : nullptr;
    return chain && IsChainReady(chain) ? chain->GetRawDataTestRunID() : -1;
}

void TShellCommands::SaveSettings(const QString& historyText)
{
    if (IKivoFormSettings* settings = GetKivoFormSettings())
        settings->SaveTestRunSettings(historyText);
}

void TShellCommands::OpenClick()
{
    m_window.ShowManagerWindow();
}

bool TShellCommands::CloseAllTestRunsClick()
{
    m_window.SetBusy(true);
    // The external programs are asked first; if the user keeps them, no run is closed. Either
    // refusal shows the selected data again and leaves settings and manager untouched.
    if (!m_window.CloseRunningPrograms() || !m_closer.CloseAllTestRuns(true)) {
        m_window.ShowSelectedData();
        m_window.SetBusy(false);
        return false;
    }
    // The new manager opens the same scopes, so the window's and the user's groups are registered again.
    const TUserScopeIds scopes = OpenUserScopeIds();
    // Stays true when there are no form settings to save.
    bool saved = true;
    IKivoFormSettings* settings = GetKivoFormSettings();
    // Saving has to come before the settings manager is replaced below. A failed save does not
    // stop the rest: the manager is still recreated and the logo shown, and only the result tells
    // of it.
    if (settings)
        saved = settings->SaveAndCloseAll();
    RecreateSettingsManager(scopes);
    if (settings)
        settings->RegisterWindowSettings();
    m_lifecycle.UpdateWindowState(false);
    m_window.ShowLogo();
    m_window.SetBusy(false);
    return saved;
}

void TShellCommands::ExitClick()
{
    m_window.CloseWindow();
}

void TShellCommands::ExportTestRunClick()
{
    const int32_t testRunNo = CurrentTestRun();
    ITestRunManager* runs = GetTestRunManager();
    // Left before the hourglass is set, so that it cannot stay on.
    if (testRunNo < 0 || !runs)
        return;
    m_window.SetHourglass(true);
    // The program's own save: no audit-trail entry.
    SaveSettings(QStringLiteral("no"));
    bool aborted = false;
    runs->ExportOrCopyTestRuns(false, TIArray {testRunNo}, aborted);
    m_window.SetHourglass(false);
}

bool TShellCommands::SignTestRunClick()
{
    const int32_t testRunNo = CurrentTestRun();
    ITestRunManager* runs = GetTestRunManager();
    if (ProgramState().NoUserParameters || testRunNo < 0 || !runs)
        return false;
    // The signature saves the run's settings itself, within its change: a refused one leaves them unsaved. They are
    // saved marked signed, as the run reopens from them; a refused signature takes the mark back with them.
    IEngineProcessManager* engine = GetEngineProcessManager();
    TProcessChain* chain = engine ? engine->GetChain() : nullptr;
    // Remembers an earlier mark, so that a refused signature on a run already marked signed does
    // not remove it.
    const bool markedBefore = chain && chain->IsSigned();
    if (chain)
        chain->MarkSigned();
    if (!runs->CreateSignature(testRunNo)) {
        if (chain && !markedBefore)
            chain->UnmarkSigned();
        return false;
    }
    IBusinessLayer* business = GetBusinessLayer();
    // Without a business layer the window is given an empty trail, though the run is signed.
    m_window.TestRunSigned(business ? business->ReadAuditTrail(testRunNo) : QString());
    return true;
}

void TShellCommands::SaveTestRunSettingsClick(bool fromUser)
{
    // The permission is asked only for a user's click and only when there is a run; the program's
    // own saves pass without it.
    if (CurrentTestRun() < 0
        || (fromUser && !CheckUserMayChange(TRunChange::SettingsSave, QStringLiteral("Save Test Run Settings"))))
        return;
    // Empty: the user's save with the default entry for changed settings.
    SaveSettings(fromUser ? QString() : QStringLiteral("no"));
}

void TShellCommands::ResetTestRunSettingsClick()
{
    m_window.ResetTestRunSettings(false, false);
}

void TShellCommands::ClearTestRunSettingsClick()
{
    m_window.ResetTestRunSettings(false, true);
}

void TShellCommands::ResetLayoutClick()
{
    m_window.ResetTestRunSettings(true, false);
}

void TShellCommands::PrintClick()
{
    if (CurrentTestRun() < 0)
        return;
    m_window.BuildPrintLegends();
    // Without a cycle from the plate page, the print cycle set before stays in force.
    if (const std::optional<int32_t> cycle = m_window.PlateCycleToPrint())
        m_window.SetPrintCycle(*cycle);
    m_window.AlignTableSpectrumSelection();
    // The window's own generator is only borrowed, while one from the factory belongs to this call
    // and is destroyed once Execute returns. If the factory gives none, nothing is printed.
    if (IPrintRun* kept = m_window.PrintRun())
        kept->Execute();
    else if (std::unique_ptr<IPrintRun> run = GetOutputFactory()->CreatePrintRun(m_window.MainForm()))
        run->Execute();
}

void TShellCommands::PrintSettingsClick()
{
    std::unique_ptr<IOptionsDialog> dialog = GetOutputFactory()->CreatePrintSettingsDialog();
    // Tested before the drawing is detached, as only the dialog's close callback attaches it
    // again.
    if (!dialog)
        return;
    m_window.SetPlateDrawing(false);
    dialog->ShowModalDialog([this] { m_window.SetPlateDrawing(true); });
}

void TShellCommands::ProgramSettingsClick()
{
    std::unique_ptr<IOptionsForm> dialog = GetSettingsFactory()->CreateProgramOptionsDialog();
    if (!dialog)
        return;
    TOptionsDialogEvents events;
    // The only place in this command that attaches the plate drawing again, so the events must be
    // set before the dialog is shown.
    events.OnCloseDlg = [this] { m_window.SetPlateDrawing(true); };
    events.OnTreeOptionsChanged = [this] { m_window.ApplyDisplaySettings(); };
    events.OnBarOptionsChanged = [this] { m_window.ApplyBarOptions(true); };
    dialog->SetEvents(events);
    m_window.SetPlateDrawing(false);
    dialog->ShowModalDialog();
}

void TShellCommands::FileExportSettingsClick()
{
    std::unique_ptr<IOptionsForm> dialog = GetSettingsFactory()->CreateCSVSettingsDialog();
    if (!dialog)
        return;
    TOptionsDialogEvents events;
    // The drawing is not detached for this dialog; attaching it on close serves to repaint the
    // plate.
    events.OnCloseDlg = [this] { m_window.SetPlateDrawing(true); };
    dialog->SetEvents(events);
    dialog->ShowModalDialog();
}

void TShellCommands::ExcelExportSettingsClick()
{
    // The settings' own dialog where one is built, else the output's.
    std::unique_ptr<IOptionsDialog> dialog = GetSettingsFactory()->CreateExcelSettingsDialog();
    if (!dialog)
        dialog = GetOutputFactory()->CreateExcelSettingsDialog();
    if (dialog)
        dialog->ShowModalDialog({});
}

void TShellCommands::ShowNavigationTreeClick(bool down)
{
    m_window.SetNavigationPanelVisible(down);
}

void TShellCommands::FixToolBarMenuClick(bool down)
{
    m_window.SetBarDockingLocked(down);
}

void TShellCommands::MenuStyleClick(bool modern)
{
    m_window.SetBusy(true);
    TProgramOptions options = GetProgramOptions();
    // A copy is changed and set back whole, which keeps the other options. It is set before the
    // style is applied, so code reading the options meanwhile finds the new value.
    options.Office2007RibbonMenu = modern;
    SetProgramOptions(options);
    m_window.ApplyMenuStyle(modern);
    m_window.SetBusy(false);
}

void TShellCommands::ColorSchemeChange(const QString& name)
{
    TProgramOptions options = GetProgramOptions();
    // What is stored is the scheme the window answers, not the name asked for: if it takes another
    // scheme, that one is kept.
    options.ColorScheme = m_window.SetRibbonColorScheme(name);
    SetProgramOptions(options);
}

void TShellCommands::ContentClick()
{
    ShowHelpTopic(THelpContext::Content);
}

void TShellCommands::ContactAddressesClick()
{
    ShowHelpTopic(THelpContext::ContactAddresses);
}

bool TShellCommands::WebPageClick()
{
    const QString page = MakerWebPage();
    // An empty page ends here without a call to the browser.
    return !page.isEmpty() && m_window.OpenUrl(page);
}

void TShellCommands::AboutClick()
{
    m_window.ShowAboutWindow();
}

// The limit is tested again here and the command's state refreshed afterwards, even if nothing was
// inserted. With four comments the fifth is accepted, and the refresh then finds the chart full
// and disables the command.
void TShellCommands::InsertCommentClick(QPoint screenPoint)
{
    ICurvePlotController* chart = m_window.ActivePageChart();
    // A chart holds at most five comments.
    if (chart && InsertCommentEnabled(chart))
        chart->InsertCommentAtMouse(screenPoint);
    UpdateInsertComment();
}

void TShellCommands::UpdateInsertComment()
{
    ICurvePlotController* chart = m_window.ActivePageChart();
    // A page without a chart disables the command as well.
    m_window.SetInsertCommentEnabled(chart && InsertCommentEnabled(chart));
}

void ShowSpectrumSettings(IOptionsForm* dialog, TSpectrumCurveComposer& composer, const TSpectrumSettingsHooks& hooks)
{
    if (!dialog)
        return;
    TOptionsDialogEvents events;
    // The hooks are copied into the callback, so the caller may pass a temporary. The composer is
    // held by reference below and must outlive the dialog's use of these events.
    events.OnCloseDlg = [hooks] {
        if (hooks.SetPlateDrawing)
            hooks.SetPlateDrawing(true);
    };
    events.OnSpectrumBackgroundChanged = [&composer] { composer.CheckSpectrumBar(true); };
    events.OnWLLineInColorChanged = [&composer] { composer.RepaintChromLines(); };
    events.OnSpectrumBarChanged = hooks.SpectrumBarChanged;
    dialog->SetEvents(events);
    // The drawing hook may be empty and is tested at both calls; detaching here is paired with the
    // close callback above.
    if (hooks.SetPlateDrawing)
        hooks.SetPlateDrawing(false);
    dialog->ShowModalDialog();
}

} // namespace kivo
