/*
 * Takes a start from the choice of a reader to the running main window. SelectReader and
 * StartWithReader lead to ReaderChosen, which runs StartReader on the reader list's selected entry
 * and asks for termination when nothing is selected or the start fails. StartReader sets the
 * reader's names and folders, takes the instance mutex, settles the user, logs in where needed and
 * hands over to StartApplication. UserName and TestRunText must be set before ReaderChosen,
 * because the later steps read them; the mutex comes before any user or login work.
 */
#include "app/startup/AppStarter.h"

#include "app/startup/ReaderListModel.h"
#include "app/startup/StartupWindows.h"
#include "core/GlobalPaths.h"
#include "core/ReaderRegistry.h"
#include "core/StringUtils.h"
#include "core/boxes/MessageBoxes.h"
#include "core/boxes/UserMessages.h"
#include "core/errors/LogInterface.h"
#include "core/errors/Termination.h"
#include "core/settings/SettingsManager.h"
#include "core/users/Credentials.h"
#include "core/users/UserManager.h"
#include "data/testruns/BusinessLayerInterface.h"
#include "data/testruns/TestRun.h"
#include "data/testruns/ViewNames.h"
#include "platform/NamedMutex.h"

#include <QCoreApplication>

#include <cerrno>

namespace kivo {

namespace {

// Follows a \r in the boxes for an id that is not registered or cannot be split.
const QString kSetupHint = QStringLiteral("Please run setup to install and register the reader");

// The login starts with the refused name: the login library presets none, and the dialog would otherwise start
// with the current user, who does not exist yet.
class TPresetLoginName : public ICredentialsHandler {
public:
    explicit TPresetLoginName(const QString& name)
        : m_name(name)
        , m_handler(CredentialsHandlerInstance().Peek())
    { }
    bool AskCredentials(const TCredentialsRequest& request, QString& user, TPassword& password) override
    {
        // The request is const, so the name goes into a copy; a name the request already brings is
        // kept.
        TCredentialsRequest preset = request;
        if (preset.PresetUser.isEmpty())
            preset.PresetUser = m_name;
        // Without an earlier handler nobody can ask, and the login counts as refused.
        return m_handler && m_handler->AskCredentials(preset, user, password);
    }

private:
    QString m_name;
    ICredentialsHandler* m_handler;
    // Must stay declared after m_handler: members are initialized in this order, so the earlier
    // handler is read before this object takes its place. The other way round, AskCredentials
    // could forward to itself.
    TScopedInstall<ICredentialsHandler> m_install {CredentialsHandlerInstance(), this};
};

} // namespace

bool SplitStarterShortId(const QString& shortId, QString& letters, int& number)
{
    // Split into locals, so that the caller's values stay untouched when the id is refused. A
    // number of 255 passes, 256 does not.
    QString l;
    int n = 0;
    if (!SplitReaderShortId(shortId, l, n) || l.isEmpty() || n < 0 || n > MaxReaderNumber)
        return false;
    letters = l;
    number = n;
    return true;
}

std::unique_ptr<TNamedMutex> TakeInstanceMutex(
    const QString& letters, int number, int maxNames, QString* failedName, int* errorCode)
{
    const QString base = QStringLiteral("AlreadyRunKIVO") + letters + QString::number(number);
    QString name;
    for (int i = 0; i < maxNames; ++i) {
        name = i == 0 ? base : base + QString::number(i);
        // Lives for one pass of the loop: the object for a name already taken is destroyed before
        // the next name is tried.
        auto mutex = std::make_unique<TNamedMutex>(name);
        switch (mutex->status()) {
        case TNamedMutex::Created:
            return mutex;
        case TNamedMutex::AlreadyExists:
            continue;
        // A real failure ends the search at once; only a taken name moves on to the next one.
        case TNamedMutex::Failed:
            if (failedName)
                *failedName = name;
            if (errorCode)
                *errorCode = mutex->errorCode();
            return nullptr;
        }
    }
    // All names were taken, and name still holds the last one tried: with letters AB, number 5 and
    // 1000 names that is AlreadyRunKIVOAB5999.
    if (failedName)
        *failedName = name;
    if (errorCode)
        *errorCode = EEXIST;
    return nullptr;
}

TAppStarter::TAppStarter(IStartupWindows& windows, IStarterMainWindow* mainWindow, std::function<void()> started,
    TLockTimerFactory lockTimers)
    : m_windows(windows)
    , m_main(mainWindow)
    , m_started(std::move(started))
    , m_autoLock([this] { return m_main != nullptr; }, std::move(lockTimers))
{ }

// Defined here because the header only forward-declares the types its unique_ptr members must
// delete.
TAppStarter::~TAppStarter() = default;

TReaderListModel& TAppStarter::Readers()
{
    // The model is kept even when the read failed, so a later call does not read again; ListRead
    // tells the outcome.
    if (!m_readers) {
        m_readers = std::make_unique<TReaderListModel>();
        m_readers->Read();
    }
    return *m_readers;
}

bool TAppStarter::SelectReader()
{
    TReaderListModel& readers = Readers();
    const QString caption = QStringLiteral("Finding Reader Error");
    if (!readers.ListRead()) {
        Stop(QStringLiteral("Error reading ZEP Reader list! Please run setup to install and register a reader or "
                            "call support"),
            caption);
        TerminateApplication();
        return false;
    }
    switch (readers.GetReaderCount()) {
    case 0:
        Stop(QStringLiteral("No ZEP Reader registered! Please run setup to install and register a reader"), caption);
        TerminateApplication();
        return false;
    case 1:
        // True means here that the reader was handed on, not that the program started;
        // ReaderChosen deals with a failed start itself.
        ReaderChosen();
        return true;
    default:
        // Returns before a reader is chosen; the start continues in the callback.
        m_windows.ShowReaderSelection(readers, [this] { ReaderChosen(); });
        return true;
    }
}

bool TAppStarter::StartWithReader(
    const QString& readerId, const QString& userName, const QString& userPath, const QString& testRunText)
{
    UserName = userName;
    DataPath = userPath + QStringLiteral("\\Data");
    UserPath = userPath;
    TestRunText = testRunText;
    TReaderListModel& readers = Readers();
    QString letters;
    int number = 0;
    if (!SplitStarterShortId(readerId.toUpper(), letters, number)) {
        Stop(QStringLiteral("Reader shortID \"%1\" invalid!").arg(readerId),
            QStringLiteral("Reading registered Readers..."));
        TerminateApplication();
        return false;
    }
    // ReaderChosen takes no argument and starts what SelectedReader gives, so it relies on this
    // search to leave the found reader selected.
    if (!readers.FindReader(letters, number)) {
        Stop(QStringLiteral("Reader with shortID \"%1\" not registered!\r").arg(readerId) + kSetupHint,
            QStringLiteral("Reading registered Readers..."));
        TerminateApplication();
        return false;
    }
    return ReaderChosen();
}

bool TAppStarter::ReaderChosen()
{
    // Null when no reader was chosen, which ends like a failed start. StartReader hides the
    // selection window on its own paths, so only the null case hides it here.
    const TReaderType* chosen = Readers().SelectedReader();
    bool result = false;
    if (chosen)
        result = StartReader(*chosen);
    else
        m_windows.HideReaderSelection();
    if (!result) {
        StopAutoLock();
        TerminateApplication();
    } else if (m_started) {
        m_started();
    }
    return result;
}

bool TAppStarter::StartReader(const TReaderType& reader)
{
    ReaderDisplayName = reader.Name;
    ConfigDir = MainDir + QStringLiteral("Config\\") + reader.Name + QLatin1Char('\\');
    // Code "ab" with instance 3 gives "AB3". It is split again below, so an installed reader
    // passes the same letter and range checks as an id from the command line.
    const QString shortId = (reader.Code + QString::number(reader.Instance)).toUpper();
    ReaderVersionText = QString::number(reader.MajorVersion) + QLatin1Char('.') + QString::number(reader.MinorVersion);
    QString letters;
    int number = 0;
    if (!SplitStarterShortId(shortId, letters, number)) {
        ConfigDir.clear();
        m_windows.HideReaderSelection();
        Stop(QStringLiteral("Reader ShortID \"%1\" syntax error!\r").arg(shortId) + kSetupHint,
            QStringLiteral("Searching Reader..."));
        return false;
    }
    ReaderInstance = number;
    ReaderShortId = letters;
    if (!AutomaticMode) {
        m_windows.ShowStartWindow();
        // Lets the start window paint before the steps below block the event loop.
        QCoreApplication::processEvents();
    }
    if (!TakeMutex(letters, number)) {
        ConfigDir.clear();
        m_windows.HideReaderSelection();
        return false;
    }
    // The reader libraries' folder and the user store follow from here (GetReaderLibraryDir, GetUserDBPath).
    ControlSoftwareDir = reader.MainDir;
    m_windows.HideReaderSelection();
    QString preset;
    const bool loginNeeded = EstablishUser(letters, number, preset);
    // A test run from the command line wins over the registry. Registry values below 1 are
    // dropped, so the special values -1 and -2 cannot come from there.
    if (TestRunText.isEmpty()) {
        const int autoOpen = ReadAutoOpenTestRunNo(letters, number);
        if (autoOpen >= 1)
            TestRunText = QString::number(autoOpen);
    }
    // Tested before the login, so that nobody is asked for a password when a folder is not set.
    if (ConfigDir.isEmpty() || ControlSoftwareDir.isEmpty())
        return false;
    if (loginNeeded && !Login(preset))
        return false;
    return StartApplication(reader.Name);
}

bool TAppStarter::TakeMutex(const QString& letters, int number)
{
    QString name;
    int errorCode = 0;
    m_mutex = TakeInstanceMutex(letters, number, MaxInstanceMutexNames, &name, &errorCode);
    if (m_mutex)
        return true;
    Stop(QStringLiteral("Unknown error starting Kivo!\rMutex creation failed! Error No.: %1\rMutexName: %2")
             .arg(errorCode)
             .arg(name),
        QStringLiteral("Creating Mutex..."));
    return false;
}

bool TAppStarter::EstablishUser(const QString& letters, int number, QString& preset)
{
    IUserManager* users = GetUserManager();
    if (!UserName.isEmpty()) {
        // A name from the command line is settled here alone: if it is refused, or there is no
        // user manager, it becomes the login's preset and the registry is not asked.
        if (users && users->SetExternalUser(UserName, DataPath, UserPath))
            return false;
        preset = UserName;
        return true;
    }
    if (users && users->LoadUserFromRegistry(letters, number))
        return false;
    QString userPath, userRoot;
    bool executeOnly = false;
    // Only the preset name is used; the paths and the execute-only flag are read because the call
    // returns them too.
    ReadReaderUserSettings(letters, number, preset, userPath, userRoot, executeOnly);
    return true;
}

bool TAppStarter::Login(const QString& preset)
{
    // Has to be a named local that lives until Relogin returns, since the preset handler is
    // installed for its lifetime.
    TPresetLoginName presetName(TUserManager::StripUserCode(preset));
    IBusinessLayer* business = GetBusinessLayer();
    return business && business->Relogin();
}

bool TAppStarter::StartApplication(const QString& readerName)
{
    if (IBusinessLayer* business = GetBusinessLayer())
        business->Reset();
    const IUserManager* users = GetUserManager();
    const QString userName = users ? users->GetUser()->Name : QString();
    // From here the user settings scope carries the name of the user just established or logged
    // in.
    if (ISettingsManager* settings = GetSettingsManager())
        settings->SetScopeId(stZEPUser, TIDString {userName, QString()});
    if (ILogManager* log = GetLogManager())
        log->LogInformation(QStringLiteral("Application startet (WinUser: ") + GetWindowsUserName()
            + QStringLiteral(" Reader: ") + readerName + QLatin1Char('[') + ControlSoftwareDir + QLatin1Char(']')
            + QStringLiteral(" ZEPUser: ") + userName + QLatin1Char(')'));
    if (!m_main)
        return false;
    StartAutoLock();
    // The first hook stops the auto-lock, the second arms it again. Both capture this, so they may
    // be called only while the starter lives.
    m_main->SetStarterHooks([this] { StopAutoLock(); }, [this] { StartAutoLock(); });
    if (!AutomaticMode)
        m_main->ShowMainWindow();
    OpenStartTestRun();
    return true;
}

void TAppStarter::OpenStartTestRun()
{
    int number = 0;
    // Empty or non-numeric text means that no test run was asked for.
    if (!TryStrToInt(TestRunText, number))
        return;
    if (number == -1) {
        // -1 asks for the highest test run number; without a manager it becomes 0 and nothing is
        // loaded.
        ITestRunManager* runs = GetTestRunManager();
        number = runs ? runs->GetMaxTestRunNo() : 0;
    } else if (number == -2) {
        // The main window opens the run itself; number stays -2, so the load below is skipped.
        m_main->OpenFirstRecentTestRun();
    }
    if (number > 0) {
        // Handles waiting events, such as the main window's first painting, before the load
        // starts.
        QCoreApplication::processEvents();
        m_main->LoadTestRun(number, AutomaticMode);
    }
}

} // namespace kivo
