/*
 * Turns keys released in the main window into actions: zooming under any modifiers, and three
 * service functions under Ctrl+Shift. Pages, charts and the window itself are reached through the
 * host; the one thing remembered here is the page to return to from the hidden page. Editing the
 * INI file and repairing the database first check whether they are allowed, and change nothing
 * when refused.
 */
#include "app/mainwindow/commands/ShellKeys.h"

#include "app/mainwindow/pages/PageSwitch.h"
#include "charts/pages/ChartPageControls.h"
#include "core/GlobalPaths.h"
#include "core/ProgramServices.h"
#include "core/boxes/ProgressBoxes.h"
#include "core/boxes/UserMessages.h"
#include "core/users/ServicePasswords.h"
#include "core/users/UserManager.h"
#include "data/testruns/TestRun.h"
#include "settings/SettingsContracts.h"

namespace kivo {

namespace {

const QString kRepairDbCaption = QStringLiteral("RepairDB");

// Alt is part of the mask, so Ctrl+Shift+Alt does not pass. Other modifiers, such as the keypad's,
// are masked off and do no harm.
bool isCtrlShiftOnly(Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers relevant = modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    return relevant == (Qt::ControlModifier | Qt::ShiftModifier);
}

} // namespace

TShellKeys::TShellKeys(IShellKeysHost& host)
    : m_host(host)
{ }

// True means the key belongs to the window, not that something happened: "+" on a page with
// nothing to zoom and a refused repair both give true.
bool TShellKeys::KeyReleased(int key, Qt::KeyboardModifiers modifiers)
{
    // The numeric pad's keys come with the keypad modifier; any modifier is allowed for the zoom.
    if (key == Qt::Key_Plus || key == Qt::Key_Minus) {
        Zoom(key == Qt::Key_Plus);
        return true;
    }
    if (!isCtrlShiftOnly(modifiers))
        return false;
    switch (key) {
    case Qt::Key_H:
        ToggleHiddenPage();
        return true;
    case Qt::Key_I:
        EditIni();
        return true;
    case Qt::Key_R:
        RepairDatabase();
        return true;
    default:
        return false;
    }
}

void TShellKeys::Zoom(bool zoomIn)
{
    const TPageIndex page = m_host.ActivePage();
    if (page == TPageIndex::Plate) {
        m_host.ZoomPlate(zoomIn);
        return;
    }
    // Relies on the order of the enumerators: whatever lies from Signal to Enzyme is taken for a
    // chart page. A page without a chart is passed over.
    if (page >= TPageIndex::Signal && page <= TPageIndex::Enzyme)
        if (ICurvePlotController* chart = m_host.PageChart(page))
            ZoomChart(chart, zoomIn, std::nullopt);
}

void TShellKeys::ToggleHiddenPage()
{
    // The window is asked for the state, so hiding also works when the page was not shown through
    // this method. No page is remembered then, and the plate page is taken.
    if (m_host.HiddenPageShown()) {
        m_host.SetHiddenPageShown(false);
        m_host.SetActivePage(m_pageBeforeHidden.value_or(TPageIndex::Plate));
        m_pageBeforeHidden.reset();
        return;
    }
    // Has to be read before the hidden page becomes active, or the way back would lead to the
    // hidden page itself.
    m_pageBeforeHidden = m_host.ActivePage();
    m_host.SetHiddenPageShown(true);
    m_host.SetActivePage(TPageIndex::HiddenParameters);
}

void TShellKeys::EditIni()
{
    // Tested before the user's rights, so a second request during editing only beeps, without a
    // message.
    if (IniEditing) {
        Beep();
        return;
    }
    const IUserManager* users = GetUserManager();
    const TUser* user = users ? users->GetUser() : nullptr;
    // No user manager or no user counts as not allowed.
    if (!user || user->IsExecuteOnly()) {
        Beep();
        Inform(QStringLiteral("The current user may not change the program settings."), QStringLiteral("KIVO.INI"));
        return;
    }
    EditIniFile();
}

void TShellKeys::RepairDatabase()
{
    // Checked before the password is asked: the repair replaces the table under every open run.
    if (m_host.OpenTestRunCount() > 0) {
        Inform(QStringLiteral("Please close all testruns first before running repair DB process!"), kRepairDbCaption);
        return;
    }
    ITestRunManager* runs = GetTestRunManager();
    if (!runs)
        return;
    const TServiceAuthorisation authorised = AuthoriseServiceFunction(
        TServicePassword::Repair, QStringLiteral("Enter password to start repair database:"));
    // Up to here nothing has been closed, so without the right password the program goes on as
    // before.
    if (!authorised.Grants(TServicePassword::Repair))
        return;
    if (IKivoFormSettings* settings = GetKivoFormSettings())
        settings->CloseUserScope();
    m_host.CloseManagerWindow();
    TProgressBoxPtr progress = ShowProgressMessage(
        QStringLiteral("Repair Database - please wait!"), QStringLiteral("Checking database..."), 0, 100, false);
    // The manager logs the use with the user's name.
    const bool repaired = runs->RepairDatabase(authorised, progress.get());
    // Closed before the result is told, so that the progress box does not stand beside the
    // message.
    CloseProgressMessage(progress);
    m_host.FocusWindow();
    if (repaired)
        Inform(QStringLiteral("RepairDB succeded!\nApplication must be finished!"), kRepairDbCaption);
    else
        Stop(QStringLiteral("RepairDB ERROR!\nPlease contact support!"), kRepairDbCaption);
    // Reached after a failed repair too; the user scope and the manager window are closed by then.
    m_host.CloseWindow();
}

} // namespace kivo
