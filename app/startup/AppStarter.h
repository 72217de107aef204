#pragma once
// The application starter turns a chosen reader into a started program: it sets the reader's short id, folders
// and version, marks the running instance with a per-reader mutex, establishes the program user, writes the start
// entry to the log, arms the idle auto-lock, shows the main window and opens a test run that the command line or
// the reader software asked for. A start that fails asks the application to terminate.
//
// A user named by the command line or the registry starts execute-only, and only when the reader software's user
// store knows the name; any other name leads to the login, with the name preset. Full rights come only from a
// login.

#include "app/startup/AutoLock.h"

#include <QString>

#include <functional>
#include <memory>

namespace kivo {

class IStarterMainWindow;
class IStartupWindows;
class TNamedMutex;
class TReaderListModel;
struct TReaderType;

// Instance mutex names tried per reader before the start gives up.
inline constexpr int MaxInstanceMutexNames = 1000;
// The reader number is one byte.
inline constexpr int MaxReaderNumber = 255;

// The shared splitter, with a number above MaxReaderNumber or without letters also refused.
bool SplitStarterShortId(const QString& shortId, QString& letters, int& number);

// Takes the first free name of "AlreadyRunKIVO" + letters + number, then the same with the suffix 1, 2, ... up to
// maxNames names. The held mutex; nullptr with the name and error code of the failure (EEXIST when every name was
// taken).
std::unique_ptr<TNamedMutex> TakeInstanceMutex(
    const QString& letters, int number, int maxNames, QString* failedName, int* errorCode);

class TAppStarter {
public:
    // The windows and the main window outlive the starter; started runs after each start that succeeded. An empty
    // timer factory makes QTimers.
    TAppStarter(IStartupWindows& windows, IStarterMainWindow* mainWindow, std::function<void()> started = {},
        TLockTimerFactory lockTimers = {});
    ~TAppStarter();
    TAppStarter(const TAppStarter&) = delete;
    TAppStarter& operator=(const TAppStarter&) = delete;

    // No reader on the command line: the reader selection window decides, or the one installed reader starts at
    // once. False, after a box, when the list could not be read or holds no reader: no message loop then.
    bool SelectReader();
    // A reader named on the command line. True when the program started.
    bool StartWithReader(
        const QString& readerId, const QString& userName, const QString& userPath, const QString& testRunText);
    // The reader selection window closed: starts the program for the chosen reader. True when it started;
    // otherwise the application is asked to terminate.
    bool ReaderChosen();
    // The last step of a start; true when the main window exists and was started.
    bool StartApplication(const QString& readerName);

    // The installed readers, read on first use.
    TReaderListModel& Readers();
    TAutoLock& AutoLock() { return m_autoLock; }
    void StartAutoLock() { m_autoLock.StartAutoLock(); }
    void StopAutoLock() { m_autoLock.StopAutoLock(); }
    // The mutex that marks this running instance; nullptr before a start.
    const TNamedMutex* InstanceMutex() const { return m_mutex.get(); }

    // Given on the command line.
    QString UserName;
    QString DataPath; // UserPath followed by "\Data"
    QString UserPath;
    QString TestRunText; // the test run to open after the start (command line, else registry)

private:
    bool StartReader(const TReaderType& reader);
    bool TakeMutex(const QString& letters, int number);
    // True when a login is needed; preset then names the user the login starts with.
    bool EstablishUser(const QString& letters, int number, QString& preset);
    bool Login(const QString& preset);
    void OpenStartTestRun();

    IStartupWindows& m_windows;
    IStarterMainWindow* m_main;
    std::function<void()> m_started;
    std::unique_ptr<TReaderListModel> m_readers;
    TAutoLock m_autoLock;
    // Held for the life of the process.
    std::unique_ptr<TNamedMutex> m_mutex;
};

} // namespace kivo
