// The main window's controller over the real engine, workflow tree and settings store of the generated
// installation, with the window's widgets recorded: run 2 opened through it, its command states for each kind of
// user, the commands it routes, Close All, and a run's plate colours kept across closing and opening it again.
#include "app/mainwindow/MainController.h"
#include "app/mainwindow/CalcCommandStates.h"
#include "app/mainwindow/CalculationCommands.h"
#include "app/mainwindow/SettingsReset.h"
#include "app/mainwindow/TestRunCloser.h"
#include "app/mainwindow/TestRunCommands.h"
#include "app/mainwindow/TestRunLifecycle.h"
#include "app/trees/WorkflowNodes.h"
#include "core/ScriptedProgressBoxHandler.h"
#include "model/CalcObjects.h"
#include "model/PlateLayout.h"
#include "settings/KivoFormHost.h"
#include "settings/SettingsFactory.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/app/mainwindow/PlateViewFake.h"
#include "tests/support/gui/RecordingViewRefreshWindow.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

class RecordingFrame : public IMainFrame {
public:
    QStringList Calls;
    QString Caption, Reader, User, ProcessText, Zoom = QStringLiteral("100%");
    TTestRunInfoView Info;
    bool WorkingArea = false;
    bool TreeEnabled = true;
    int Page = 0;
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
    TTestRunManagerController* OpenManagerWindow() override
    {
        ++ManagerOpened;
        return nullptr;
    }
    void CloseManagerWindow() override { Calls << QStringLiteral("manager closed"); }
    void ReleaseUserWindows() override { }
    void SetWorkingAreaVisible(bool visible) override { WorkingArea = visible; }
    bool WorkingAreaVisible() const override { return WorkingArea; }
    void SetApplicationAreaVisible(bool) override { }
    bool IsTreeEnabled() const override { return TreeEnabled; }
    void SetTreeEnabled(bool enabled) override { TreeEnabled = enabled; }
    void SetTreeEventsAttached(bool) override { }
    void HideNavigationPanel() override { }
    int ActivePage() const override { return Page; }
    void SetActivePage(int page) override { Page = page; }
    void FillParameterPages(TProcessChain* chain, bool) override
    {
        Calls << QStringLiteral("parameters %1").arg(chain ? chain->GetRawDataTestRunID() : -1);
    }
    QString ZoomText() const override { return Zoom; }
    void SetZoomText(const QString& text) override { Zoom = text; }
};

class ColourPlate : public PlateViewFake {
public:
    TPlateColorSettings Colors;
    const TPlate* Shown = nullptr;
    TPlateColorSettings GetColorSettings() const override { return Colors; }
    void SetColorSettings(const TPlateColorSettings& settings) override { Colors = settings; }
    void SetPlate(const TPlate* plate) override { Shown = plate; }
};

// The started program with the controller and the real settings store installed as the window installs it.
struct ControllerOnInstallation {
    explicit ControllerOnInstallation(bool loggedIn)
    {
        started = StartProgram(program, loggedIn);
        if (!started)
            return;
        settings = GetSettingsFactory()->CreateFormSettings();
        install = std::make_unique<TScopedInstall<IFormSettings>>(FormSettingsInstance(), settings.get());
        TMainControllerParts parts;
        parts.Frame = &frame;
        parts.RefreshWindow = &window;
        parts.Plate = &plate;
        parts.Table = &table;
        parts.Commands = &commands;
        parts.Timers = [](std::function<void()> timeout) { return std::make_unique<ManualTreeTimer>(timeout); };
        main = std::make_unique<TMainController>(std::move(parts));
    }
    ~ControllerOnInstallation()
    {
        main.reset();
        install.reset();
    }
    bool Open(int32_t run) { return main->Lifecycle().LoadTestRun(std::vector<int32_t> {run}, false).Loaded > 0; }
    TProcessChain* Current() const { return GetEngineProcessManager()->GetChain(); }
    int OpenRuns() const { return int(main->Workflow().GetDataSource()->Children(nullptr).size()); }
    bool Enabled(const char* id) const { return commands.State(QString::fromLatin1(id)).Enabled; }

    StartedInstallation program;
    bool started = false;
    RecordingFrame frame;
    RecordingViewRefreshWindow window;
    ColourPlate plate;
    TNullTableViewController table;
    TCommandStates commands;
    std::unique_ptr<IKivoFormSettings> settings;
    std::unique_ptr<TScopedInstall<IFormSettings>> install;
    std::unique_ptr<TMainController> main;
};

// The commands a run's states are checked by, with Operator1's answers on run 2.
const char* const kRunCommands[]
    = {TestRunCommand::SaveTestRunSettings, TestRunCommand::ResetTestRunSettings, TestRunCommand::ClearTestRunSettings,
        TestRunCommand::ChangeTestRunLayout, CalcCommand::KineticCalc, CalcCommand::Smoothing};

} // namespace

TEST(MainController, Run2OpensIntoTreePlateAndCommandStatesThenCloseAllEmptiesTheWindow)
{
    ControllerOnInstallation f(true);
    ASSERT_TRUE(f.started);
    f.main->Lifecycle().UpdateWindowState(true);
    EXPECT_EQ(f.frame.ManagerOpened, 1);
    EXPECT_TRUE(f.frame.User.contains("Operator1")) << f.frame.User.toStdString();
    ASSERT_TRUE(f.Open(2));

    const QStringList outline = NodeOutline(*f.main->Workflow().GetDataSource());
    ASSERT_GE(outline.size(), 10) << outline.join('|').toStdString();
    EXPECT_TRUE(outline[0].endsWith("(2)")) << outline[0].toStdString();
    EXPECT_TRUE(outline.contains("  Test Settings"));
    EXPECT_TRUE(outline.contains("    Layout"));
    EXPECT_TRUE(outline.contains("    Injections"));
    EXPECT_TRUE(outline.contains("      Volume 1"));
    EXPECT_EQ(outline.filter("      Wavelength: ").size(), 2) << outline.join('|').toStdString();

    const TPlate* plate = f.Current()->PlateManager()->GetPlate(0);
    EXPECT_EQ(f.plate.Shown, plate);
    EXPECT_EQ(plate->RowCount() * plate->ColumnCount(), 96);
    EXPECT_TRUE(f.frame.WorkingArea);
    EXPECT_FALSE(f.frame.Info.TestNameLine.isEmpty());
    EXPECT_TRUE(f.frame.Calls.contains("parameters 2"));

    for (const char* id : kRunCommands)
        EXPECT_TRUE(f.Enabled(id)) << id;
    EXPECT_FALSE(f.commands.State(CalcCommand::ChannelCalculation).Visible);
    EXPECT_FALSE(f.Enabled(CalcCommand::ConcentrationsCalc));

    f.program.Boxes.EnqueueButton(2); // do not save the changes, if asked
    EXPECT_TRUE(f.main->RunCommand(CalcCommand::CloseAll));
    EXPECT_EQ(f.OpenRuns(), 0);
    EXPECT_EQ(f.Current(), nullptr);
    EXPECT_FALSE(f.frame.WorkingArea);
    EXPECT_TRUE(f.frame.Info.TestNameLine.isEmpty());
    EXPECT_FALSE(f.Enabled(TestRunCommand::SaveTestRunSettings));
}

TEST(MainController, ExecuteOnlyUserGetsFewerCommandsOnRun2)
{
    auto enabledOn2 = [](bool loggedIn) {
        ControllerOnInstallation f(loggedIn);
        EXPECT_TRUE(f.started);
        if (!f.started || !f.Open(2))
            return -1;
        int enabled = 0;
        for (const char* id : kRunCommands)
            enabled += f.Enabled(id);
        return enabled;
    };
    const int full = enabledOn2(true);
    const int executeOnly = enabledOn2(false);
    EXPECT_EQ(full, int(std::size(kRunCommands)));
    EXPECT_GE(executeOnly, 0);
    EXPECT_LT(executeOnly, full);
}

TEST(MainController, RoutesItsCommandsAndLeavesOthers)
{
    ControllerOnInstallation f(true);
    ASSERT_TRUE(f.started);
    ASSERT_TRUE(f.Open(2));
    TProcessChain* chain = f.Current();
    TReplStatObj settings;
    f.main->Calculations().CreateRepStat(chain->GetRawDataProcess(), settings);
    const int processes = chain->GetProcessCount();
    TEvaluationProcess* stat = chain->GetProcessByIndex(processes - 1);
    ASSERT_EQ(stat->GetProcessType(), tpReplicateStat);

    EXPECT_FALSE(f.main->RunCommand(QStringLiteral("actNoSuchCommand")));
    EXPECT_TRUE(f.main->RunCommand(CalcCommand::OpenMeasurement));
    EXPECT_EQ(f.frame.ManagerOpened, 1);

    // Delete (Del and the popup) reaches the calculation commands: the selected statistic goes after the question.
    f.main->Workflow().FocusProcessNode(stat);
    f.program.Boxes.EnqueueButton(1);
    EXPECT_TRUE(f.main->RunCommand(TestRunCommand::DeleteNode));
    EXPECT_EQ(chain->GetProcessCount(), processes - 1);
}

TEST(MainController, IsTheSettingsHostAndRestoresARunsPlateColoursWhenItOpensAgain)
{
    ControllerOnInstallation f(true);
    ASSERT_TRUE(f.started);
    EXPECT_EQ(GetKivoFormHost(), &f.main->FormHost());
    ASSERT_TRUE(f.Open(2));
    TPlateColorSettings colours = f.plate.Colors;
    colours.Mode = 1;
    colours.UpperBound3 = 1234;
    f.plate.Colors = colours;

    ASSERT_TRUE(f.main->Closer().SaveChangedSettings(cmSave));
    EXPECT_EQ(f.OpenRuns(), 0);
    f.plate.Colors = TPlateColorSettings();

    ASSERT_TRUE(f.Open(2));
    EXPECT_EQ(f.plate.Colors.Mode, 1);
    EXPECT_EQ(f.plate.Colors.UpperBound3, 1234);
    f.main.reset();
    EXPECT_EQ(GetKivoFormHost(), nullptr);
}

TEST(MainController, ResetAndCloseAllLetTheLayoutManagerGoOfTheirChain)
{
    ControllerOnInstallation f(true);
    ASSERT_TRUE(f.started);
    ScopedScriptedProgressBoxes progress;
    ASSERT_TRUE(f.Open(2));
    // Reset reloads run 2 (the first button says yes): the load asks the layout manager about the new chain,
    // not the one that went.
    f.program.Boxes.EnqueueButton(1);
    ASSERT_TRUE(f.main->SettingsReset().ResetTestRunSettings(false, false));
    EXPECT_EQ(f.Current()->GetRawDataTestRunID(), 2);
    // The same after Close All with another run opened.
    f.program.Boxes.EnqueueButton(2);
    ASSERT_TRUE(f.main->RunCommand(CalcCommand::CloseAll));
    EXPECT_EQ(f.Current(), nullptr);
    ASSERT_TRUE(f.Open(3));
    EXPECT_EQ(f.Current()->GetRawDataTestRunID(), 3);
    EXPECT_FALSE(GetSettingsFactory()->GetLayoutManager().IsLayoutChanged());
}
