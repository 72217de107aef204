#pragma once
// What the start-up asks of the windows, which live in the widget layer (app/widgets) and in tests are fakes: the
// program's boxes and dialogs, the hidden main window, the reader selection window, the start window and the
// automatic-mode window.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace kivo {

class TReaderListModel;

// The main window as the starter hands the program over to it.
class IStarterMainWindow {
public:
    virtual ~IStarterMainWindow() = default;
    virtual void ShowMainWindow() = 0;
    // Opens the test run; silent: no box, failures only to the error manager.
    virtual void LoadTestRun(int32_t testRunNo, bool silent) = 0;
    // Opens the first entry of the list of last opened test runs; false when the list is empty.
    virtual bool OpenFirstRecentTestRun() = 0;
    // The main window stops the auto-lock before its own user change and starts it again after.
    virtual void SetStarterHooks(std::function<void()> stopAutoLock, std::function<void()> startAutoLock) = 0;
};

class IStartupWindows {
public:
    virtual ~IStartupWindows() = default;
    // The program's message, progress, file and credentials boxes and the built windows of the GUI folders.
    virtual void InstallHandlers() = 0;
    virtual void UninstallHandlers() = 0;
    virtual void SetApplicationTitle(const QString& title) = 0;
    // Created hidden, owned by the windows until ReleaseWindows.
    virtual IStarterMainWindow* CreateMainWindow() = 0;
    // The reader selection window over the list, not modal. closed runs once, from the event loop, however the
    // window was closed; the list then holds the reader chosen, or none.
    virtual void ShowReaderSelection(TReaderListModel& readers, std::function<void()> closed) = 0;
    virtual void HideReaderSelection() = 0;
    // The start window; the main window closes it when it is first shown.
    virtual void ShowStartWindow() = 0;
    // The start is over: closing the last window ends the program from now on.
    virtual void StartupFinished() = 0;
    // Frees every window the start-up made.
    virtual void ReleaseWindows() = 0;
};

// The automatic-mode window, created minimised and shown when the command line asks for the automatic mode.
class IAutoModeWindow {
public:
    virtual ~IAutoModeWindow() = default;
    virtual void StartAutoMode() = 0;
};
// The window of the registry's maker (Gui().AutoModeWindow, filled by the main window); nullptr without one.
std::unique_ptr<IAutoModeWindow> CreateAutoModeWindow();

} // namespace kivo
