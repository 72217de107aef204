/*
 * Changes the program's user and answers the message that brings the window to the front.
 * HandleBringToFront compares the user the reader software left in the registry with the current
 * one, and ChangeUserClick asks for a login; both wait until the activation is idle and use
 * SwitchUser for the change. SwitchUser closes the test runs first, so a refusal there ends it
 * before the user's windows, controllers and settings are torn down. After that it runs to its
 * end, whether or not a new user came in.
 */
#include "app/mainwindow/UserSwitch.h"

#include "app/mainwindow/MainWindowViews.h"
#include "app/mainwindow/testruns/TestRunActivation.h"
#include "app/mainwindow/testruns/TestRunCloser.h"
#include "app/mainwindow/testruns/TestRunLifecycle.h"
#include "app/startup/AutoLock.h"
#include "core/ExportNames.h"
#include "core/GlobalPaths.h"
#include "core/ProgramServices.h"
#include "core/ProgramState.h"
#include "core/ReaderRegistry.h"
#include "core/boxes/MessageBoxes.h"
#include "core/boxes/UserMessages.h"
#include "core/errors/LogInterface.h"
#include "core/errors/Termination.h"
#include "core/settings/SettingsManager.h"
#include "core/users/UserManager.h"
#include "data/ExpImpManager.h"
#include "data/testruns/BusinessLayerInterface.h"
#include "data/testruns/TestRun.h"
#include "platform/WindowMessages.h"
#include "settings/SettingsContracts.h"

namespace kivo {

namespace {

const QString StillOpenTail = QStringLiteral(
    "\nThe window might be behind the KIVO window. Put this window to the front\nby clicking on the corresponding "
    "link on the task bar after closing this message box.");

// The registry's path has no final "\\", the user's data path has one.
QString withDelimiter(const QString& path)
{
    return path.endsWith(QLatin1Char('\\')) ? path : path + QLatin1Char('\\');
}

QString readerLetters()
{
    QString letters;
    int number = 0;
    // An id that cannot be split is used whole.
    return SplitReaderShortId(ReaderShortId, letters, number) ? letters : ReaderShortId;
}

} // namespace

TUserSwitch::TUserSwitch(
    IMainWindowViews& views, TTestRunCloser& closer, TTestRunActivation& activation, TTestRunLifecycle& lifecycle)
    : m_views(views)
    , m_closer(closer)
    , m_activation(activation)
    , m_lifecycle(lifecycle)
{
    // Calls through the hook pass false, so a login that fails there ends the program in
    // ChangeUserClick. The hook captures this object and is therefore cleared in the destructor.
    SetChangeUserHook([this] { ChangeUserClick(false); });
}

TUserSwitch::~TUserSwitch()
{
    SetChangeUserHook({});
}

void TUserSwitch::Listen(TMessagePort& port)
{
    connect(&port, &TMessagePort::messageReceived, this, [this](quint32 message, quint64 wParam, qint64) {
        if (message == BringToFrontMessage())
            HandleBringToFront(wParam);
    });
}

bool TUserSwitch::IsForThisReader(quint64 wParam, const QString& readerShortId, int readerInstance)
{
    // Only 16 bits are defined; anything wider is no message of the reader software.
    if (wParam > 0xFFFF)
        return false;
    const QString code = GetReaderCodeOfType(int((wParam >> 8) & 0xFF));
    if (code.isEmpty())
        return false;
    QString letters;
    int number = 0;
    if (!SplitReaderShortId(readerShortId, letters, number))
        return false;
    // The high byte picks the reader type and the low byte the instance: 0x0102 is type 1,
    // instance 2. The number inside the short id plays no part; the instance compared is the one
    // passed in.
    return code + QString::number(wParam & 0xFF) == letters + QString::number(readerInstance);
}

void TUserSwitch::HandleBringToFront(quint64 wParam)
{
    // In automatic mode the restore hook is the whole answer: neither the reader nor the
    // registry's user and test run are looked at.
    if (m_lifecycle.AutomaticMode && RestoreHook) {
        RestoreHook();
        m_views.ProcessPendingEvents();
        return;
    }
    if (m_views.InFirstShow())
        return;
    if (!IsForThisReader(wParam, ReaderShortId, ReaderInstance))
        return;
    if (!m_activation.IsIdle()) {
        // The whole method runs again later, so every condition is tested against the state at
        // that time.
        m_activation.RunWhenIdle([this, wParam] { HandleBringToFront(wParam); });
        return;
    }
    m_views.BringToForeground();
    if (IExpImpManager* libraries = GetExpImpManager()) {
        const auto stillOpen
            = [](const QString& first) { Warn(first + StillOpenTail, QStringLiteral("KIVO Warning!")); };
        // An open login or export window ends the handling before the registry is read, so neither
        // a user switch nor a test run load starts beneath it.
        if (libraries->LoginInUse()) {
            stillOpen(QStringLiteral("KIVO User Login or Signature window is still open. Please close this window "
                                     "first!"));
            return;
        }
        if (libraries->ExpImpInUse()) {
            stillOpen(QStringLiteral("KIVO Export/Import window is still open. Please close this window first!"));
            return;
        }
    }

    const QString code = readerLetters();
    bool declined = false;
    QString name;
    QString userPath;
    QString userRoot;
    bool executeOnly = false;
    if (ReadReaderUserSettings(code, ReaderInstance, name, userPath, userRoot, executeOnly)) {
        const TUser* current = GetUserManager()->GetUser();
        // Name and data path must both match. The delimiter is added on both sides, so a path with
        // and one without the final backslash count as equal.
        const bool sameUser = name == current->Name && withDelimiter(userPath) == withDelimiter(current->DataPath);
        if (!sameUser) {
            if (AskYesNo(
                    QStringLiteral("User changed in the reader control software!\nDo you want to switch to the same "
                                   "user?"),
                    QStringLiteral("Different User")))
                SwitchUser(name, true);
            else
                declined = true;
        } else if (executeOnly && !current->IsExecuteOnly()) {
            // A user from the registry has full rights only after a login, so only a loss of rights needs a switch.
            Inform(QStringLiteral("Read Only Setting of User changed in the reader control software!\nAll Test Runs "
                                  "have to be closed!"),
                QStringLiteral("Read Only Setting of User changed"));
            SwitchUser(name, true);
        }
    }
    const int testRunNo = ReadAutoOpenTestRunNo(code, ReaderInstance);
    // Zero or less means no run to open. Declining the switch also drops the run, since it was
    // announced along with the other user.
    if (testRunNo > 0 && !declined)
        m_lifecycle.LoadTestRun(testRunNo, true);
}

// The name only selects the way: with one the user is loaded from the registry, without one
// Relogin asks for a login. False means either that the runs were not closed or that no user was
// loaded or logged in; in the second case windows and settings have been rebuilt all the same.
bool TUserSwitch::SwitchUser(const QString& userName, bool fromMenu)
{
    if (!m_closer.CloseAllTestRuns(fromMenu))
        return false;
    // The tool windows of the user who leaves go with them.
    m_closer.CloseOpenDialogs();
    // The former state is put back at the end, so a caller that was already busy stays busy.
    const bool wasBusy = m_lifecycle.SetBusy(true);
    m_views.ResetContentFilter();
    // The window's groups go with the old manager: saved there with the user's, registered again in the new one.
    TUserScopeIds scopes = OpenUserScopeIds();
    scopes[stZEPUser] = TIDString(); // opened for the user the switch ends with
    // Has to come before RecreateSettingsManager, which replaces the manager these settings are
    // saved in. The scope ids are read earlier for the same reason.
    if (IKivoFormSettings* settings = GetKivoFormSettings())
        settings->SaveAndCloseAll();
    m_views.ReleaseUserWindows();
    m_views.SetWindowEnabled(false);
    m_views.RecreateControllers();
    RecreateSettingsManager(scopes);
    ExportDir.clear();
    ExportNamePattern = GetExportNameTag(0);

    IUserManager* users = GetUserManager();
    IBusinessLayer* business = GetBusinessLayer();
    // Read before the login, which may change the user.
    const bool hadUser = users && !users->GetUser()->Name.isEmpty();
    bool result = false;
    if (!userName.isEmpty()) {
        // The name the message announces is the registry's: confirmed by the user store and execute-only until a
        // login, as at start.
        result = users && users->LoadUserFromRegistry(readerLetters(), ReaderInstance);
        if (business)
            business->Reset();
    } else {
        // A failed login changes nothing: the previous user stays with the rights it had.
        result = business && business->Relogin();
        // Reset after a successful login, and after a failed one only if nobody was logged in
        // before; otherwise the data of the user who stays is left alone.
        if (business && (result || !hadUser))
            business->Reset();
        ProgramState().NoUserParameters = false;
    }
    // The login stopped the monitor whatever its outcome.
    if (ITestRunManager* runs = GetTestRunManager())
        runs->StartMonitor();

    if (IKivoFormSettings* settings = GetKivoFormSettings()) {
        // The scope is set before the windows register, so that they register for the user now in
        // place, who after a failed login is the previous one.
        settings->SetUserScope(users ? users->GetUser()->Name : QString());
        settings->RegisterWindowSettings();
    }
    m_lifecycle.SetBusy(wasBusy);
    m_views.SetWindowEnabled(true);
    m_lifecycle.UpdateWindowState(result);
    return result;
}

void TUserSwitch::ChangeUserClick(bool fromUser)
{
    if (!m_views.IsWindowVisible())
        return;
    if (!m_activation.IsIdle()) {
        // The origin of the call is kept, because it decides below whether a failed login ends the
        // program.
        m_activation.RunWhenIdle([this, fromUser] { ChangeUserClick(fromUser); });
        return;
    }
    // Stopped during the switch and started again only on the path that keeps the program running.
    m_lifecycle.StopAutoLock();
    // The switch is tried in either case. A user who cancels their own request carries on as
    // before; only a failed switch with fromUser false goes on to the log entry and the end of the
    // program.
    if (SwitchUser(QString(), fromUser) || fromUser) {
        m_lifecycle.StartAutoLock();
        return;
    }
    if (ILogManager* log = GetLogManager())
        log->LogInformation(QStringLiteral("Application stopped because of cancled login after AutoLock"));
    TerminateApplication();
}

} // namespace kivo
