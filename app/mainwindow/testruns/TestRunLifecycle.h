#pragma once
// The life of a test run in the main window: the load loop's steps, the settings applied on open with the default
// kinetic ranges, closing a run, the empty window, the commands of an open run and the list of last opened runs.
// It is also what the start-up hands the program over to. The pages, charts and ribbon are behind IWorkingPages.

#include "app/mainwindow/testruns/MruList.h"
#include "app/mainwindow/testruns/TestRunCommands.h"
#include "app/mainwindow/testruns/TestRunLoadLoop.h"
#include "app/startup/StartupWindows.h"
#include "core/BaseClasses.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace kivo {

class IWorkingPages;
class TCommandStates;
class TKineticFitProcess;
class TProcessChain;
class TWorkflowGUIController;

// Settings made for a run that had none, as its opening left them.
enum class TInitialSettings { None, Stored, NotStored };

class TTestRunLifecycle : public ITestRunLoadSteps, public IStarterMainWindow {
public:
    // Registers CloseTestrun with the test-run manager, which closes open runs by it before it deletes or merges.
    TTestRunLifecycle(IWorkingPages& pages, TCommandStates& commands, TWorkflowGUIController& workflow);
    ~TTestRunLifecycle() override;
    TTestRunLifecycle(const TTestRunLifecycle&) = delete;
    TTestRunLifecycle& operator=(const TTestRunLifecycle&) = delete;

    // Opens the runs; silent: no box, failures only to the error manager.
    TTestRunLoadResult LoadTestRun(const std::vector<int32_t>& testRunNos, bool silent);
    // The settings of a run opened into a ready chain.
    void InitTestRunSettings(TProcessChain* chain, int32_t testRunNo);
    // Whether the last run opened got settings made for it, and whether they were stored.
    TInitialSettings InitialSettings() const { return m_initialSettings; }
    void ResetViews();
    // Closes the run without saving its settings changes, through the window's closer; nothing when it is not
    // open or no closer is set.
    void CloseTestrun(int32_t testRunNo);
    // The closer of the window: the one way a run is closed by its number.
    void SetRunCloser(std::function<void(int32_t testRunNo)> close) { m_closeRun = std::move(close); }
    // The window's activation of an open run that a load makes current again: the tree's own focus change is
    // ignored while a load runs, so the load asks for the whole switch (views, information, settings scope).
    void SetRunActivator(std::function<void(int32_t chainId)> activate) { m_activateRun = std::move(activate); }
    // The window's handlers around a changed layout, lent to the layout manager for a run just opened.
    void SetLayoutCallbacks(std::function<void()> before, std::function<void()> after)
    {
        m_beforeLayoutChange = std::move(before);
        m_afterLayoutChange = std::move(after);
    }
    // A kinetic fit computed again: its result processes are refreshed in the tree.
    void KineticFitChanged(TKineticFitProcess* fit, const TIArray& resultProcessIds);
    // The empty window; openManager also opens the test-run manager window. A user with limited rights is told
    // so once (again only after a user with full rights).
    void UpdateWindowState(bool openManager);
    // The title without a run: the reader's name only.
    void ShowEmptyCaption();
    void UpdateStatusBar();
    void UpdateTestRunInfo(TProcessChain* chain);
    void EnableTestRunCommands(bool enabled, bool partial);
    void EnableTreeCommands();

    // A click on an entry of the list of last opened runs: opens its run, or drops the entry with a box when the
    // run is gone. False when nothing was opened.
    bool OpenRecentEntry(const QString& entry);
    TMruList& Mru() { return m_mru; }
    // The list takes the configured length (program options) and the menu shows it.
    void ApplyMruLength();

    bool Busy() const { return m_busy; }
    bool Loading() const { return m_loading; }
    bool AutomaticMode = false;
    // The menu style of the ribbon, with the template group; the classic style shows the button bars instead.
    bool WellScanMode = false;

    // IStarterMainWindow
    void ShowMainWindow() override;
    void LoadTestRun(int32_t testRunNo, bool silent) override;
    bool OpenFirstRecentTestRun() override;
    void SetStarterHooks(std::function<void()> stopAutoLock, std::function<void()> startAutoLock) override;
    // Around a change of user.
    void StopAutoLock();
    void StartAutoLock();

    // ITestRunLoadSteps
    void CloseManagerWindow() override;
    int OpenChainCount() override;
    int MaxOpenTestRuns() override;
    int32_t CurrentReadyChain() override;
    int32_t FindOpenChain(int32_t testRunNo) override;
    bool IsChainReady(int32_t chainId) override;
    void ActivateChain(int32_t chainId) override;
    void PrepareLoading() override;
    void BeforeLoad(bool first) override;
    bool IsLargeTestRun(int32_t testRunNo) override;
    void LoadTestRunNr(int32_t& testRunNo, bool silent) override;
    void ProcessBoxEvents() override;
    void FinishLoading(bool newTestRunLoaded, int32_t chainToShow) override;
    bool SetBusy(bool busy) override;
    void SetLoading(bool loading) override;
    void SetNormalCursor() override;

private:
    TTestRunCommandContext CommandContext() const;
    void TakeProgramValues(TProcessChain* chain);
    void AddDefaultRanges(TProcessChain* chain);
    void AddToMru(const QString& testName, int32_t testRunNo);
    void WriteAudit(const QString& text, int32_t testRunNo, TProcessChain* chain);
    // Binds the layout manager to a loaded run, reading its stored layout.
    void BindLayoutManager(TProcessChain* chain);
    void TellLimitedRights();

    IWorkingPages& m_pages;
    TCommandStates& m_commands;
    TWorkflowGUIController& m_workflow;
    TMruList m_mru;
    bool m_busy = false;
    bool m_loading = false;
    // Set when the views wait to be cleared for the first run of a batch that loads: an open refused or failed
    // leaves the shown run's views and program values as they were.
    bool m_resetViewsPending = false;
    TInitialSettings m_initialSettings = TInitialSettings::None;
    QString m_toldLimitedRights; // the user last told of limited rights
    std::function<void()> m_stopAutoLock;
    std::function<void(int32_t)> m_closeRun;
    std::function<void()> m_startAutoLock;
    std::function<void(int32_t)> m_activateRun;
    std::function<void()> m_beforeLayoutChange;
    std::function<void()> m_afterLayoutChange;
};

} // namespace kivo
