#include "app/startup/StartupSequence.h"

#include "app/startup/AppStarter.h"
#include "app/startup/CommandLine.h"
#include "app/startup/StartupWindows.h"
#include "core/GlobalPaths.h"
#include "core/ProgramServices.h"
#include "core/ProgramState.h"
#include "core/boxes/MessageBoxes.h"
#include "core/boxes/UserMessages.h"
#include "core/errors/ErrorManager.h"
#include "core/errors/HandledException.h"
#include "core/errors/LogInterface.h"
#include "core/errors/Termination.h"
#include "core/settings/SettingsManager.h"
#include "core/users/LoginService.h"
#include "core/users/UserManager.h"
#include "core/widgets/GuiRegistry.h"
#include "data/ExpImpManager.h"
#include "data/LogManager.h"
#include "data/testruns/BusinessLayer.h"
#include "data/testruns/TestRun.h"
#include "data/testruns/ViewNames.h"
#include "engine/ProcessManager.h"
#include "platform/InstallationRoot.h"
#include "platform/WindowMessages.h"
#include "settings/layouts/LayoutManager.h"

#include <QCoreApplication>

namespace kivo {

namespace {

// A box that ends the start goes to the log when there is one; without a log (no installation read yet) it is
// shown alone, not followed by the error report that a box without a log would add.
int startupBoxIcon()
{
    return LogManagerInstance().Peek() ? ICON_STOP : ICON_DEFAULT;
}

} // namespace

std::unique_ptr<IAutoModeWindow> CreateAutoModeWindow()
{
    const TAutoModeWindowMaker& maker = Gui().AutoModeWindow;
    return maker ? maker() : nullptr;
}

TStartupSequence::TStartupSequence(IStartupWindows& windows, TLockTimerFactory lockTimers)
    : m_windows(windows)
    , m_lockTimers(std::move(lockTimers))
{ }

TStartupSequence::~TStartupSequence()
{
    Finish();
}

bool TStartupSequence::Start(const QStringList& arguments)
{
    Finish();
    m_active = true;

    // The boxes: every box with the stop icon is logged, the program's windows show them.
    m_previousBoxErrors = MessageErrorManagerInstance().Peek();
    SetMessageErrorManager(GetErrorManager());
    m_windows.InstallHandlers();
    SetTerminateHandler([] {
        // Queued: a start that fails before the message loop still ends it at once.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    RegisterProgramMessages();
    QString error;
    if (!TMessagePort::instance()->open(&error))
        ReportHandledError(QStringLiteral("TStartupSequence"), error, QStringLiteral("EOSError"), QString(),
            QStringLiteral("TStartupSequence.Start"), false);

    QStringList parameters = arguments;
    if (!InitInstallationRoot(parameters, &error)) {
        Tell(error, QStringLiteral("Starting KIVO..."), startupBoxIcon());
        TerminateApplication();
        return false;
    }

    IBusinessLayer* business = InitGuiBusinessLayer();
    InstallExpImpLoginService();

    // Every start value is written, those not given empty.
    TCommandLine::Read(parameters);
    if (AutomaticMode)
        m_autoModeWindow = CreateAutoModeWindow();

    // The process manager serves the data layer as well.
    GetEngineProcessManager();
    if (business)
        business->Reset();
    GetLogManager();
    if (ISettingsManager* settings = GetSettingsManager()) {
        settings->SetScopeId(stCommon, TIDString {QStringLiteral("KIVO"), QString()});
        const QString windowsUser = GetWindowsUserName();
        if (windowsUser.isEmpty()) {
            Tell(QStringLiteral("The user name is unknown."), QStringLiteral("Starting KIVO..."), startupBoxIcon());
            TerminateApplication();
            return false;
        }
        settings->SetScopeId(stWinUser, TIDString {windowsUser, QString()});
    }

    m_windows.SetApplicationTitle(QStringLiteral("KIVO - initializing..."));
    m_main = m_windows.CreateMainWindow();
    m_starter = std::make_unique<TAppStarter>(
        m_windows, m_main, [this] { Started(); }, m_lockTimers);

    const TProgramState& state = ProgramState();
    if (state.StartReaderId.isEmpty())
        return m_starter->SelectReader();
    if (m_starter->StartWithReader(
            state.StartReaderId, state.StartUserName, state.StartUserPath, state.StartTestRunText)
        && AutomaticMode && m_autoModeWindow)
        m_autoModeWindow->StartAutoMode();
    return true;
}

void TStartupSequence::Started()
{
    // The starter's reset of the business layer stopped the monitor; in debug mode it never runs.
    if (ITestRunManager* runs = GetTestRunManager())
        runs->StartMonitor();
    m_windows.StartupFinished();
}

int TStartupSequence::Run(const QStringList& arguments)
{
    int exitCode = 1;
    if (Start(arguments) && !ApplicationTerminating())
        exitCode = QCoreApplication::exec();
    Finish();
    return exitCode;
}

void TStartupSequence::Finish()
{
    if (!m_active)
        return;
    m_active = false;
    m_starter.reset();
    m_autoModeWindow.reset();
    m_windows.ReleaseWindows();
    m_main = nullptr;

    // The users of the data access layer first, the layer with its repository after them.
    if (ITestRunManager* runs = TestRunManagerInstance().Peek())
        runs->StopMonitor();
    TestRunManagerInstance().Release();
    TestRunManagerInstance().SetFactory({});
    FreeProcessManager();
    FreeLogManager();
    LogManagerInstance().SetFactory({});
    SettingsManagerInstance().Release();
    // Its current layout and lists belong to this installation.
    LayoutManagerInstance().Release();
    SettingsTestRunServicesInstance().Install(nullptr);
    BusinessLayerInstance().Release();
    BusinessLayerInstance().SetFactory({});
    UserManagerInstance().Release();
    ExpImpManagerInstance().Release();
    LoginServiceInstance().Release();
    LoginServiceInstance().SetFactory({});

    TMessagePort::instance()->close();
    SetTerminateHandler({});
    m_windows.UninstallHandlers();
    MessageErrorManagerInstance().Install(m_previousBoxErrors);
    m_previousBoxErrors = nullptr;
}

} // namespace kivo
