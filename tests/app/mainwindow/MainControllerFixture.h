/*
 * Starts the program, installs a settings store and builds the main controller on recorded parts,
 * so that a test drives the controller and then reads what reached the frame, the plate and the
 * command states. The frame keeps the last value of most things set on it and logs a few calls by
 * text. A test has to check the started flag before it uses the controller, which exists only
 * after a successful start. Teardown runs the other way round: controller, installed store, then
 * the rest.
 */
#pragma once
// The main window's controller on a started copy of the generated installation: the real engine, workflow tree,
// test-run manager and settings store, the window's frame, views and commands recorded.

#include "app/CommandStates.h"
#include "app/mainwindow/MainController.h"
#include "core/settings/FormSettings.h"
#include "settings/SettingsContracts.h"
#include "settings/SettingsFactory.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/app/mainwindow/PlateViewFake.h"
#include "tests/support/gui/RecordingViewRefreshWindow.h"
#include "views/HeadlessViews.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace kivo::test {

// Getters such as WorkingAreaVisible and ActivePage answer with what the matching setter stored
// last, so the controller reads back its own changes. Window questions have fixed answers:
// visible, no modal dialog, not in the first show.
class RecordingFrame : public IMainFrame {
public:
    QStringList Calls;
    QString Caption, Reader, User, ProcessText, Zoom = QStringLiteral("100%");
    TTestRunInfoView Info;
    bool WorkingArea = false;
    bool TreeEnabled = true;
    TPageIndex Page = TPageIndex::Plate;
    int ManagerOpened = 0;

    void SetCaption(const QString& caption) override { Caption = caption; }
    void SetStatusPanels(const QString& reader, const QString& user) override
    {
        Reader = reader;
        User = user;
    }
    void SetTestRunInfo(const TTestRunInfoView& info) override { Info = info; }
    void FillMruMenu(const QStringList&) override { }
    void SetProcessInfo(const QString& text) override { ProcessText = text; }
    void ShowNodeHint(const QString&) override { }
    void HideNodeHint() override { }
    void SetHourglass(bool) override { }
    void ProcessEvents() override { }
    bool ModalRunning() const override { return false; }
    bool IsWindowVisible() const override { return true; }
    bool InFirstShow() const override { return false; }
    void BringToForeground() override { }
    void SetWindowEnabled(bool) override { }
    // Counts the request and gives no controller back, so the tests see that the manager was asked
    // for without a window being made.
    TTestRunManagerController* OpenManagerWindow() override
    {
        ++ManagerOpened;
        return nullptr;
    }
    void CloseManagerWindow() override { Calls << QStringLiteral("manager closed"); }
    void ReleaseUserWindows() override { }
    void CloseToolWindows() override { Calls << QStringLiteral("tool windows closed"); }
    void SetWorkingAreaVisible(bool visible) override { WorkingArea = visible; }
    bool WorkingAreaVisible() const override { return WorkingArea; }
    void SetApplicationAreaVisible(bool) override { }
    bool IsTreeEnabled() const override { return TreeEnabled; }
    void SetTreeEnabled(bool enabled) override { TreeEnabled = enabled; }
    void SetTreeEventsAttached(bool) override { }
    void HideNavigationPanel() override { }
    TPageIndex ActivePage() const override { return Page; }
    void SetActivePage(TPageIndex page) override { Page = page; }
    // Logs the run of the chain, for example "parameters 2" for run 2, and "parameters -1" when
    // there is no chain.
    void FillParameterPages(TProcessChain* chain, bool) override
    {
        Calls << QStringLiteral("parameters %1").arg(chain ? chain->GetRawDataTestRunID() : -1);
    }
    QString ZoomText() const override { return Zoom; }
    void SetZoomText(const QString& text) override { Zoom = text; }
};

// Hands back the colours it was last given, so a test can set Colors directly as if the user had
// chosen them. Shown is a borrowed pointer, meant for comparing with the current chain's plate.
class ColourPlate : public PlateViewFake {
public:
    TPlateColorSettings Colors;
    const TPlate* Shown = nullptr;
    TPlateColorSettings GetColorSettings() const override { return Colors; }
    void SetColorSettings(const TPlateColorSettings& settings) override { Colors = settings; }
    void SetPlate(const TPlate* plate) override { Shown = plate; }
};

// The started program with the controller and the real settings store installed as the window installs it.
// The table view is a null one unless a test gives its own; startParameters, when given, start the program
// with them (the automatic mode's "-3") instead of logging Operator1 in or not.
struct ControllerOnInstallation {
    // On a failed start the constructor returns early: started stays false and settings, install
    // and main stay null, so Open and the other helpers that go through main must not be called.
    explicit ControllerOnInstallation(bool loggedIn, ITableViewController* ownTable = nullptr,
        const std::optional<QStringList>& startParameters = std::nullopt)
    {
        // A start with parameters also has to leave an engine manager and a test-run manager
        // behind, as the helpers below dereference the engine manager.
        started = startParameters ? program.Start(*startParameters) && GetEngineProcessManager() && GetTestRunManager()
                                  : StartProgram(program, loggedIn);
        if (!started)
            return;
        settings = GetSettingsFactory()->CreateFormSettings();
        // Installed before the controller is built, so the controller finds this store from its
        // constructor on.
        install = std::make_unique<TScopedInstall<IFormSettings>>(FormSettingsInstance(), settings.get());
        TMainControllerParts parts;
        parts.Frame = &frame;
        parts.RefreshWindow = &window;
        parts.Plate = &plate;
        parts.Table = ownTable ? ownTable : &table;
        parts.Commands = &commands;
        // The timers are manual ones and no pointer to them is kept here, so work the controller
        // puts on a timer does not run by itself during a test.
        parts.Timers = [](std::function<void()> timeout) { return std::make_unique<ManualTreeTimer>(timeout); };
        main = std::make_unique<TMainController>(std::move(parts));
    }
    ~ControllerOnInstallation()
    {
        // The controller goes first, while the store it may still use is installed; the
        // installation ends before the store itself is destroyed.
        main.reset();
        install.reset();
    }
    // True when at least one run was loaded; the request names a single run, so that means this
    // run.
    bool Open(int32_t run) { return main->Lifecycle().LoadTestRun(std::vector<int32_t> {run}, false).Loaded > 0; }
    TProcessChain* Current() const { return GetEngineProcessManager()->GetChain(); }
    // Counts the top-level nodes of the tree, which stand for the open runs.
    int OpenRuns() const { return int(main->Workflow().GetDataSource()->Children(nullptr).size()); }
    bool Enabled(const char* id) const { return commands.State(QString::fromLatin1(id)).Enabled; }

    // Members are destroyed from the last to the first, so the program outlives all the recorded
    // parts and the controller that points to them.
    StartedInstallation program;
    bool started = false;
    RecordingFrame frame;
    RecordingViewRefreshWindow window;
    ColourPlate plate;
    THeadlessTableViewController table;
    TCommandStates commands;
    std::unique_ptr<IKivoFormSettings> settings;
    std::unique_ptr<TScopedInstall<IFormSettings>> install;
    std::unique_ptr<TMainController> main;
};

} // namespace kivo::test
