#pragma once
// The program's start-up, in its fixed order: the installation root, the error manager and the boxes, the
// business layer with the INI file and the user manager, the command line, the data services and the settings
// scopes, the hidden main window, then the application starter with the reader from the command line or from the
// reader selection. Run adds the message loop and the end; tests call Start and Finish themselves.

#include "app/startup/AutoLock.h"

#include <QStringList>

#include <memory>

namespace kivo {

class IAutoModeWindow;
class IErrorManager;
class IStarterMainWindow;
class IStartupWindows;
class TAppStarter;

class TStartupSequence {
public:
    // The windows outlive the sequence. An empty timer factory gives the auto-lock QTimers.
    explicit TStartupSequence(IStartupWindows& windows, TLockTimerFactory lockTimers = {});
    // Finishes what was started.
    ~TStartupSequence();
    TStartupSequence(const TStartupSequence&) = delete;
    TStartupSequence& operator=(const TStartupSequence&) = delete;

    // Everything up to the message loop; arguments as the application object leaves them, the program's path
    // first. True when the message loop is to run: the program started, or the reader selection window is open.
    bool Start(const QStringList& arguments);
    // Start, the message loop unless the start failed, and Finish; the process's exit code.
    int Run(const QStringList& arguments);
    // The end: frees the starter, the windows and the program-wide services in the reverse order of their
    // creation; a later Start builds them anew.
    void Finish();

    TAppStarter* Starter() const { return m_starter.get(); }
    IStarterMainWindow* MainWindow() const { return m_main; }
    IAutoModeWindow* AutoModeWindow() const { return m_autoModeWindow.get(); }

private:
    // The program started: the test-run monitor runs from now on.
    void Started();

    IStartupWindows& m_windows;
    TLockTimerFactory m_lockTimers;
    bool m_active = false;
    // What stop-icon boxes reported to before the start; the end puts it back.
    IErrorManager* m_previousBoxErrors = nullptr;
    std::unique_ptr<IAutoModeWindow> m_autoModeWindow;
    IStarterMainWindow* m_main = nullptr;
    std::unique_ptr<TAppStarter> m_starter;
};

} // namespace kivo
