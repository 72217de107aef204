#pragma once
// Making an open test run current: the focus change of the workflow tree, forced by loading and closing runs too,
// and the ordered refill of every view and command state for the run. It holds the main window's two guards:
// Activating (focus changes are ignored) and TreeEventsLocked (clicks and selection changes are ignored), set by
// scoped guards. Work that arrives while either is set, or while a load runs, waits in a queue and runs once the
// window is idle again.

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace kivo {

class IMainWindowViews;
class IWorkingPages;
class TCommandStates;
class TProcessChain;
class TTestRunLifecycle;
class TWorkflowGUIController;
class TWorkflowNode;
struct TMainCharts;

// Sets the flag for its lifetime and puts the value before back; Restore does so early.
class TScopedFlag {
public:
    explicit TScopedFlag(bool& flag, bool value = true)
        : m_flag(&flag)
        , m_previous(flag)
    {
        flag = value;
    }
    ~TScopedFlag() { Restore(); }
    TScopedFlag(const TScopedFlag&) = delete;
    TScopedFlag& operator=(const TScopedFlag&) = delete;
    void Restore()
    {
        if (m_flag)
            *m_flag = m_previous;
        m_flag = nullptr;
    }

private:
    bool* m_flag;
    bool m_previous;
};

// The popup items that follow the test-run commands' state (visible when enabled).
namespace WorkflowPopupItem {
inline constexpr const char* SaveTestRunSettings = "popSaveTestRunSettings";
inline constexpr const char* ResetTestRunSettings = "popResetTestRunSettings";
inline constexpr const char* ClearTestRunSettings = "popClearTestRunSettings";
inline constexpr const char* AssignTemplate = "popAssignTemplate";
inline constexpr const char* ChangeProcessSettings = "popChangeProcessSettings";
} // namespace WorkflowPopupItem
inline constexpr const char* ExcelExportCommand = "actExcelExport";

class TTestRunActivation : public QObject {
    Q_OBJECT

public:
    TTestRunActivation(IWorkingPages& pages, IMainWindowViews& views, const TMainCharts& charts,
        TCommandStates& commands, TWorkflowGUIController& workflow, TTestRunLifecycle& lifecycle);
    ~TTestRunActivation() override;

    // fromTree: the tree's own event (previous and focused as it reports them); otherwise a forced activation of
    // the current run, where previous only says whether a node was focused before.
    void WorkflowTreeFocusedNodeChanged(bool fromTree, TWorkflowNode* previous, TWorkflowNode* focused);
    // An open run made current by a load (opened again from the manager window or the recent list): the whole
    // switch a click on its node makes.
    void ActivateOpenChain(int32_t chainId);
    // Refills every view from the chain; nothing unless it is ready and has raw data.
    void ActivateTestRun(TProcessChain* chain);
    // The test-run commands that a signed run or an execute-only user does not allow.
    void UpdateTestRunCommandState();

    bool Activating() const { return m_activating; }
    bool TreeEventsLocked() const { return m_treeEventsLocked; }
    bool& ActivatingFlag() { return m_activating; }
    bool& TreeEventsLockedFlag() { return m_treeEventsLocked; }

    // Idle: no activation, no refill, no load and no modal box running.
    bool IsIdle() const;
    // A modal box or an event loop of the window is running (the window tells).
    void SetModalCheck(std::function<bool()> modal) { m_modal = std::move(modal); }
    // Runs the work now when idle, else once the window is idle again (checked from the event loop).
    void RunWhenIdle(std::function<void()> work);
    int PendingCount() const { return int(m_pending.size()); }

    // Around a layout change the layout manager applies to the bound chain.
    std::function<void()> BeforeLayoutChange;
    std::function<void()> AfterLayoutChange;

private:
    void ScheduleReplay();
    void Replay();

    IWorkingPages& m_pages;
    IMainWindowViews& m_views;
    const TMainCharts& m_charts;
    TCommandStates& m_commands;
    TWorkflowGUIController& m_workflow;
    TTestRunLifecycle& m_lifecycle;
    bool m_activating = false;
    bool m_treeEventsLocked = false;
    bool m_replayScheduled = false;
    std::function<bool()> m_modal;
    std::vector<std::function<void()>> m_pending;
};

} // namespace kivo
