/*
 * Builds the main window's controllers around recording parts that all write into the call list
 * owned by the pages, which gives a test one sequence to compare. The store and the settings
 * factory install themselves in the program's global slots when constructed, before the
 * controllers are made. The program must already be started, because the helpers dereference the
 * engine manager. A test then loads runs, moves the focus or fires timers, and reads the list.
 */
#pragma once
// The started program with the main window's controllers over the real engine and workflow tree: lifecycle,
// activation, tree events (timers fired by hand), closer and user switch. Pages, views, charts, the settings
// store and the layout manager record into one list of calls, so a test reads their order across all of them.

#include "app/CommandStates.h"
#include "app/mainwindow/UserSwitch.h"
#include "app/mainwindow/WorkflowTreeEvents.h"
#include "app/mainwindow/testruns/TestRunActivation.h"
#include "app/mainwindow/testruns/TestRunCloser.h"
#include "app/mainwindow/testruns/TestRunLifecycle.h"
#include "app/trees/WorkflowGUIController.h"
#include "app/trees/WorkflowTreeDataSource.h"
#include "core/users/UserManager.h"
#include "core/widgets/GuiRegistry.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "settings/HeadlessSettings.h"
#include "tests/app/trees/TreeTestSupport.h"
#include "tests/support/gui/RecordingMainWindowViews.h"
#include "tests/support/gui/RecordingWorkingPages.h"
#include "tools/harness/StartedInstallation.h"

#include <deque>
#include <memory>

namespace kivo::test {

// The settings store: every call one line; the asking close answers from a queue (default: saved).
class RecordingWindowSettings : public THeadlessKivoFormSettings {
public:
    // Keeps a reference to the caller's list, which therefore has to outlive this object.
    explicit RecordingWindowSettings(QStringList& calls)
        : Calls(calls)
    { }
    QStringList& Calls;
    std::deque<bool> AskAnswers;
    // Whether each open run has something to save.
    bool RunsChanged = true;
    bool RunHasUnsavedChanges(const QString&, bool) override { return RunsChanged; }
    void SetTestRunScope(const QString& testRunNo) override { Calls << "scope " + testRunNo; }
    // Logs first, then answers. Only mode 0 takes an answer from the queue; other modes and an
    // empty queue give true. With {false, true} queued, the first asking close is refused, the
    // second accepted, and a third accepted by default.
    bool CloseTestRunScope(uint8_t mode, const QString& text) override
    {
        Calls << QStringLiteral("close scope %1: %2").arg(mode).arg(text);
        if (mode != 0 || AskAnswers.empty())
            return true;
        const bool answer = AskAnswers.front();
        AskAnswers.pop_front();
        return answer;
    }
    void CollectTestRunSettings() override { Calls << QStringLiteral("collect"); }
    void RegisterTestRunSettings(const QString& testRunNo, bool) override { Calls << "register " + testRunNo; }
    void RegisterActivePageSettings() override { Calls << QStringLiteral("register active page"); }
    bool CloseUserScope() override
    {
        Calls << QStringLiteral("close user scope");
        return true;
    }
    void SetUserScope(const QString& userName) override { Calls << "user scope " + userName; }

private:
    // The last member, so the store is installed once its other members are ready and taken out
    // before they are destroyed.
    TScopedInstall<IFormSettings> m_install {FormSettingsInstance(), this};
};

class RecordingLayouts : public THeadlessLayoutManager {
public:
    explicit RecordingLayouts(QStringList& calls)
        : Calls(calls)
    { }
    QStringList& Calls;
    // Only the first callback decides which line is logged; neither is stored, so this layout
    // manager never calls back.
    void SetCallbacks(std::function<void()> before, std::function<void()>) override
    {
        Calls << (before ? QStringLiteral("layout callbacks set") : QStringLiteral("layout callbacks cleared"));
    }
    // Logs the run the layout is bound to, or -1 when the binding is released with a null chain.
    void ApplyUserLayout(TProcessChain* chain, bool) override
    {
        Calls << QStringLiteral("layout bound %1").arg(chain ? chain->GetRawDataTestRunID() : -1);
    }
};

// Replaces only the layout manager; the other settings services come from the headless base. It
// holds the layouts by value, so references to them are valid only as long as this factory.
class RecordingSettingsFactory : public THeadlessSettingsFactory {
public:
    explicit RecordingSettingsFactory(QStringList& calls)
        : Layouts(calls)
    { }
    RecordingLayouts Layouts;
    ILayoutManager& GetLayoutManager() override { return Layouts; }

private:
    TScopedGuiSlot<ISettingsFactory> m_install {Gui().Settings, this};
};

// A timer the test fires.
class ManualTreeTimer : public ITreeTimer {
public:
    explicit ManualTreeTimer(std::function<void()> timeout)
        : Timeout(std::move(timeout))
    { }
    // The interval is only remembered, nothing waits for it. A second Start while active counts
    // again, so Starts tells how often the timer was restarted.
    void Start(int intervalMs) override
    {
        Interval = intervalMs;
        Active = true;
        ++Starts;
    }
    void Stop() override { Active = false; }
    bool IsActive() const override { return Active; }
    void Fire()
    {
        // Cleared before the callback runs, so a callback that starts the timer again leaves it
        // active. Fire does not ask whether the timer was started.
        Active = false;
        Timeout();
    }
    std::function<void()> Timeout;
    int Interval = 0;
    int Starts = 0;
    bool Active = false;
};

struct MainWindowFixture {
    // The tree's control: a fake unless a test gives the window's.
    explicit MainWindowFixture(ITreeView* treeView = nullptr)
        : settings(pages.Calls)
        , factory(pages.Calls)
        , views(pages.Calls)
        , charts(pages.Calls)
    {
        // Five rows for the workflow to work with, added before Attach hands them over.
        for (int i = 0; i < 5; ++i)
            rows.AddRow(0, false);
        workflow.Attach(treeView ? treeView : &tree, &rows);
        // The order is fixed by the references: activation needs the lifecycle, events need the
        // activation, the closer needs both, and the user switch needs all but the events.
        lifecycle = std::make_unique<TTestRunLifecycle>(pages, commands, workflow);
        activation = std::make_unique<TTestRunActivation>(pages, views, charts.Charts, commands, workflow, *lifecycle);
        events = std::make_unique<TWorkflowTreeEvents>(
            pages, views, charts.Charts, commands, workflow, *activation, [this](std::function<void()> timeout) {
                auto timer = std::make_unique<ManualTreeTimer>(std::move(timeout));
                // Keeps a plain pointer before ownership goes to the tree events; it can be used
                // only until the events are destroyed.
                timers.push_back(timer.get());
                return timer;
            });
        closer = std::make_unique<TTestRunCloser>(pages, views, charts.Charts, workflow, *activation, *lifecycle);
        users = std::make_unique<TUserSwitch>(views, *closer, *activation, *lifecycle);
    }
    ~MainWindowFixture()
    {
        // Destroys the users of a controller before the controller itself, while the views, pages
        // and settings are still there to take their last calls.
        users.reset();
        closer.reset();
        events.reset();
        activation.reset();
        lifecycle.reset();
    }

    // True if at least one of the runs was loaded, so a test that needs all of them has to check
    // OpenRuns as well.
    bool Load(const std::vector<int32_t>& runs) { return lifecycle->LoadTestRun(runs, false).Loaded > 0; }
    IEngineProcessManager& Engine() const { return *GetEngineProcessManager(); }
    TProcessChain* Current() const { return Engine().GetChain(); }
    int CurrentRun() const { return Current() ? Current()->GetRawDataTestRunID() : -1; }
    TWorkflowNode* RunNode(int testRunNo) const
    {
        // Null when the run is not open; otherwise the engine's chain id leads to the run's node
        // in the tree.
        int32_t chainId = -1;
        return Engine().FindChainOfTestRun(testRunNo, chainId) ? workflow.GetDataSource()->GetTestRunNode(chainId)
                                                               : nullptr;
    }
    int OpenRuns() const { return int(workflow.GetDataSource()->Children(nullptr).size()); }
    // The tree's own focus change from the selected node to the node, as the window reports it.
    void Focus(TWorkflowNode* node)
    {
        // Read before FocusNode, which changes the selection; afterwards the previous node could
        // no longer be told.
        TWorkflowNode* previous = workflow.FirstSelected();
        workflow.FocusNode(node);
        activation->WorkflowTreeFocusedNodeChanged(true, previous, node);
    }
    // The index is the order in which the tree events ask for their timers, so a change of that
    // order there has to be followed in these three helpers.
    ManualTreeTimer& HintStarter() const { return *timers.at(0); }
    ManualTreeTimer& HintHide() const { return *timers.at(1); }
    ManualTreeTimer& Redraw() const { return *timers.at(2); }

    // Has to stay the first member: the settings, factory, views and charts below are constructed
    // with a reference to its call list.
    RecordingWorkingPages pages;
    RecordingWindowSettings settings;
    RecordingSettingsFactory factory;
    RecordingMainWindowViews views;
    RecordingCharts charts;
    TCommandStates commands;
    FakeTreeView tree;
    TRows rows;
    TWorkflowGUIController workflow;
    std::vector<ManualTreeTimer*> timers;
    std::unique_ptr<TTestRunLifecycle> lifecycle;
    std::unique_ptr<TTestRunActivation> activation;
    std::unique_ptr<TWorkflowTreeEvents> events;
    std::unique_ptr<TTestRunCloser> closer;
    std::unique_ptr<TUserSwitch> users;
};

} // namespace kivo::test
