/*
 * Tests the shell commands with a fake window and a fake settings store that write into one shared
 * list of strings, so the order between window calls and saves can be compared directly. Real
 * closers and a real lifecycle come from the main window fixture, which also loads the runs. The
 * commands covered are closing all runs, saving, printing, resetting, signing, display options,
 * chart comments and the web page. The last part leaves the shell commands and drives the spectrum
 * display settings through a scripted dialog that fires its events while it is shown.
 */
#include "app/mainwindow/commands/ShellCommands.h"

#include "charts/pages/SpectrumCurveComposer.h"
#include "core/formats/FormatSettings.h"
#include "core/settings/ProgramOptions.h"
#include "core/settings/SettingsManager.h"
#include "settings/KivoMainSettings.h"
#include "settings/SettingsContracts.h"
#include "settings/UserSettingsGroups.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/charts/pages/ChartComposerFakes.h"
#include "tests/support/gui/RecordingOutput.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Keeps a bare count in place of real comments; the mouse position is ignored. Tests set the count
// beforehand to start near the limit.
class CommentChart : public THeadlessSignalCurveController {
public:
    int32_t Comments = 0;
    int32_t GetCommentCount() const override { return Comments; }
    void InsertCommentAtMouse(QPoint) override { ++Comments; }
};

class FakeShellWindow : public IShellWindow {
public:
    explicit FakeShellWindow(QStringList& calls)
        : Calls(calls)
    { }
    // A reference to the test's own list, which must outlive this window. The settings fake can
    // write to the same list, and that gives one common order.
    QStringList& Calls;
    // When set, CloseRunningPrograms answers false, as if the user had kept the external programs
    // open.
    bool KeepPrograms = false;
    // No value means that there is no plate cycle to print.
    std::optional<int32_t> PrintCycle;
    QString RibbonTakes; // the scheme the ribbon answers; empty: the asked one
    CommentChart Chart;
    bool InsertEnabled = true;

    QObject* MainForm() override { return nullptr; }
    IPrintRun* PrintRun() override { return KeptRun; }
    IPrintRun* KeptRun = nullptr; // the window's own generator; nil: the output layer's
    // A bool is written as 1 or 0, so the lists below read "busy 1" for on and "busy 0" for off.
    void SetBusy(bool busy) override { Calls << QStringLiteral("busy %1").arg(busy); }
    void SetHourglass(bool on) override { Calls << QStringLiteral("hourglass %1").arg(on); }
    void ShowManagerWindow() override { Calls << "manager window"; }
    bool CloseRunningPrograms() override
    {
        Calls << "close programs";
        return !KeepPrograms;
    }
    void ShowSelectedData() override { Calls << "show selected data"; }
    void ShowLogo() override { Calls << "logo"; }
    void CloseWindow() override { Calls << "close window"; }
    void TestRunSigned(const QString& auditTrail) override
    {
        // Records whether a trail text arrived and not the text itself, which the tests need not
        // know.
        Calls << (auditTrail.isEmpty() ? "signed" : "signed, trail read");
    }
    void ResetTestRunSettings(bool layoutOnly, bool clear) override
    {
        Calls << QStringLiteral("reset %1 %2").arg(layoutOnly).arg(clear);
    }
    void BuildPrintLegends() override { Calls << "print legends"; }
    std::optional<int32_t> PlateCycleToPrint() override { return PrintCycle; }
    void SetPrintCycle(int32_t cycle) override { Calls << QStringLiteral("print cycle %1").arg(cycle); }
    void AlignTableSpectrumSelection() override { Calls << "align spectrum selection"; }
    void SetPlateDrawing(bool attached) override { Calls << QStringLiteral("plate drawing %1").arg(attached); }
    void ApplyDisplaySettings() override { Calls << "display settings"; }
    void ApplyBarOptions(bool fromDialog) override { Calls << QStringLiteral("bar options %1").arg(fromDialog); }
    void SetNavigationPanelVisible(bool visible) override { Calls << QStringLiteral("navigation %1").arg(visible); }
    void SetBarDockingLocked(bool locked) override { Calls << QStringLiteral("docking locked %1").arg(locked); }
    void ApplyMenuStyle(bool modern) override { Calls << QStringLiteral("menu style %1").arg(modern); }
    QString SetRibbonColorScheme(const QString& name) override
    {
        Calls << "scheme " + name;
        // The answer can differ from the name asked for, which lets a test play a ribbon that
        // falls back to another scheme.
        return RibbonTakes.isEmpty() ? name : RibbonTakes;
    }
    void ShowAboutWindow() override { Calls << "about"; }
    bool OpenUrl(const QString& url) override
    {
        Calls << "url " + url;
        return true;
    }
    // The chart is a member of this window, so the pointer is valid as long as the window and is
    // never null.
    ICurvePlotController* ActivePageChart() override { return &Chart; }
    // Kept as a state and not added to Calls, because the comment test asks for the last value.
    void SetInsertCommentEnabled(bool enabled) override { InsertEnabled = enabled; }
};

// The window's settings store as the shell commands use it.
class ShellSettings : public THeadlessKivoFormSettings {
public:
    explicit ShellSettings(QStringList& calls)
        : Calls(calls)
    { }
    QStringList& Calls;
    // Every open run has something to save: Close All asks its question.
    bool RunHasUnsavedChanges(const QString&, bool) override { return true; }
    bool SaveAndCloseAll() override
    {
        Calls << "save and close settings";
        return true;
    }
    bool SaveTestRunSettings(const QString& historyText) override
    {
        // The history text is put in quotes so that an empty one can be seen in the list.
        Calls << "save run settings '" + historyText + "'";
        return true;
    }
    // The callback argument is ignored; what counts is that signing takes this way and not the
    // plain save above.
    bool SaveTestRunSettingsInChange(int32_t testRunNo, std::function<void()>*) override
    {
        Calls << QStringLiteral("save run %1 settings within the change").arg(testRunNo);
        return true;
    }

private:
    // Puts this object in place as the program's form settings for as long as the object lives.
    TScopedInstall<IFormSettings> m_install {FormSettingsInstance(), this};
};

// The member order matters: the list comes before the two fakes that refer to it, and the window
// and the shell before the commands that use them. Destruction runs the other way round, so
// nothing is left referring to a member that is gone.
struct ShellFixture {
    MainWindowFixture window;
    QStringList calls;
    FakeShellWindow shell {calls};
    ShellSettings settings {calls};
    TShellCommands commands {shell, *window.closer, *window.lifecycle};
};

} // namespace

TEST(ShellCommands, CloseAllRefusedLeavesEveryRunOpenAndTheSettingsUnsaved)
{
    StartedInstallation program;
    ASSERT_TRUE(StartProgram(program, true));
    ShellFixture f;
    ASSERT_TRUE(f.window.Load({2, 3}));
    f.calls.clear();

    // The external programs kept.
    f.shell.KeepPrograms = true;
    EXPECT_FALSE(f.commands.CloseAllTestRunsClick());
    // Refusing at the external programs ends the command before the runs are asked about, so no
    // box answer is queued. The selected data is shown again, and the busy state is taken back on
    // this path as well.
    EXPECT_EQ(f.calls, (QStringList {"busy 1", "close programs", "show selected data", "busy 0"}));
    EXPECT_EQ(f.window.OpenRuns(), 2);

    // The question of the runs cancelled.
    f.shell.KeepPrograms = false;
    f.calls.clear();
    // Button 4 cancels the question, which the settings fake provokes by reporting unsaved changes
    // for every run.
    program.Boxes.EnqueueButton(4);
    EXPECT_FALSE(f.commands.CloseAllTestRunsClick());
    EXPECT_EQ(f.window.OpenRuns(), 2);
    // Cancelling must stop before the settings are saved and the logo is shown, but the busy state
    // still has to end.
    EXPECT_FALSE(f.calls.contains("save and close settings"));
    EXPECT_FALSE(f.calls.contains("logo"));
    EXPECT_EQ(f.calls.last(), "busy 0");

    // Accepted: every run closed, the settings saved, the empty window with the logo.
    f.calls.clear();
    f.window.pages.Calls.clear();
    program.Boxes.EnqueueButton(1);
    EXPECT_TRUE(f.commands.CloseAllTestRunsClick());
    EXPECT_EQ(f.window.OpenRuns(), 0);
    // One save for the whole command, although two runs are closed.
    EXPECT_EQ(f.calls.filter("save and close settings").size(), 1);
    // The logo is the last visible step and comes while the window is still busy.
    EXPECT_EQ(f.calls.mid(f.calls.size() - 2), (QStringList {"logo", "busy 0"}));
    EXPECT_TRUE(f.window.pages.Calls.contains("empty state"));
    EXPECT_FALSE(f.window.pages.Calls.contains("open manager"));
}

// Close All makes the settings manager anew: it opens the same scopes, and the window's and the user's groups are
// registered in it again.
TEST(ShellCommands, CloseAllRegistersTheGroupsInTheNewSettingsManager)
{
    // The fixture's settings fake would save nothing real, so the real form settings are installed
    // over it. They are declared after the fixture and are therefore taken out first.
    StartedInstallation program;
    ASSERT_TRUE(StartProgram(program, true));
    ShellFixture f;
    TKivoFormSettings registry;
    TScopedInstall<IFormSettings> install {FormSettingsInstance(), &registry};
    registry.RegisterWindowSettings();
    registry.RegisterUserSettings();
    // Kept from before the command, to compare with what the new manager opens. The two asserts
    // below make sure that empty IDs are not compared with empty ones.
    const TUserScopeIds before = OpenUserScopeIds();
    ASSERT_FALSE(before[stWinUser].ID1.isEmpty());
    ASSERT_FALSE(before[stZEPUser].ID1.isEmpty());

    EXPECT_TRUE(f.commands.CloseAllTestRunsClick());

    // Fetched after the command, since a pointer taken earlier would belong to the manager that
    // was replaced.
    ISettingsManager* settings = GetSettingsManager();
    for (const TSettingsType scope : {stCommon, stWinUser, stZEPUser})
        EXPECT_EQ(settings->GetScopeId(scope).ID1, before[scope].ID1) << int(scope);
    for (const QString& id : {MainFormGroupId, TemplateButtonsGroupId, PrinterSettingsGroupId})
        EXPECT_TRUE(settings->IsObjectRegistered(id, QString())) << id.toStdString();
    // The groups call into this registry: they go with it.
    RecreateSettingsManager();
}

TEST(ShellCommands, SavePrintAndResetActOnTheCurrentRunOnly)
{
    StartedInstallation program;
    ASSERT_TRUE(StartProgram(program, true));
    ShellFixture f;
    RecordingOutputFactory output;

    // No run: nothing saved or printed.
    f.commands.SaveTestRunSettingsClick(true);
    f.commands.PrintClick();
    EXPECT_TRUE(f.calls.isEmpty());
    EXPECT_TRUE(output.Calls.isEmpty());

    ASSERT_TRUE(f.window.Load({2}));
    f.calls.clear();
    f.commands.SaveTestRunSettingsClick(true);
    f.commands.SaveTestRunSettingsClick(false);
    // The flag picks the history text: true gives an empty one, false gives "no".
    EXPECT_EQ(f.calls, (QStringList {"save run settings ''", "save run settings 'no'"}));

    f.calls.clear();
    f.shell.PrintCycle = 3;
    f.commands.PrintClick();
    // The legends are built first, then the cycle is set, then the spectrum selection is aligned.
    // The 3 comes from PrintCycle, set above.
    EXPECT_EQ(f.calls, (QStringList {"print legends", "print cycle 3", "align spectrum selection"}));
    // KeptRun is still null here, so the generator is asked of the output layer.
    EXPECT_EQ(output.Calls, QStringList {"CreatePrintRun"});

    // A window that keeps its generator runs that one, each print.
    struct CountingRun : IPrintRun {
        int Runs = 0;
        void Execute() override { ++Runs; }
    } kept;
    f.shell.KeptRun = &kept;
    output.Calls.clear();
    f.commands.PrintClick();
    f.commands.PrintClick();
    // The same object is executed twice, and the output layer is not asked for a generator at all.
    EXPECT_EQ(kept.Runs, 2);
    EXPECT_TRUE(output.Calls.isEmpty());

    f.calls.clear();
    f.commands.ResetTestRunSettingsClick();
    f.commands.ClearTestRunSettingsClick();
    f.commands.ResetLayoutClick();
    // The first digit is the layout flag, the second the clear flag: plain reset 0 0, clear 0 1,
    // layout 1 0.
    EXPECT_EQ(f.calls, (QStringList {"reset 0 0", "reset 0 1", "reset 1 0"}));
}

TEST(ShellCommands, SettingsDialogsStopThePlateDrawingWhileOpen)
{
    QStringList calls;
    FakeShellWindow shell(calls);
    RecordingOutputFactory output;
    // Closers and lifecycle are not reached by the dialogs.
    MainWindowFixture window;
    TShellCommands commands(shell, *window.closer, *window.lifecycle);
    commands.PrintSettingsClick();
    // The plate drawing is detached before the print settings open and attached again afterwards.
    // The Excel settings below leave it alone.
    EXPECT_EQ(calls, (QStringList {"plate drawing 0", "plate drawing 1"}));
    calls.clear();
    commands.ExcelExportSettingsClick();
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(output.Calls, (QStringList {"CreatePrintSettingsDialog", "CreateExcelSettingsDialog"}));
}

TEST(ShellCommands, MenuStyleAndColourSchemeAreStoredAsTheWindowTakesThem)
{
    // The program options are shared by the whole process. The destructor resets them however the
    // test ends, so the following tests start from the defaults.
    struct Restore {
        ~Restore() { ResetProgramOptions(); }
    } restore;
    QStringList calls;
    FakeShellWindow shell(calls);
    MainWindowFixture window;
    TShellCommands commands(shell, *window.closer, *window.lifecycle);

    commands.MenuStyleClick(false);
    EXPECT_FALSE(GetProgramOptions().Office2007RibbonMenu);
    // The change of menu style is wrapped in the busy state; the option is stored as well.
    EXPECT_EQ(calls, (QStringList {"busy 1", "menu style 0", "busy 0"}));

    shell.RibbonTakes = QStringLiteral("Blue"); // a scheme the ribbon does not know
    commands.ColorSchemeChange(QStringLiteral("Purple"));
    // "Purple" was asked for and the ribbon answered "Blue": the option takes the answer, so it
    // names the scheme that is really shown.
    EXPECT_EQ(GetProgramOptions().ColorScheme, "Blue");
    // Empty again, the fake answers with the name it is asked for, and "Black" is stored as it is.
    shell.RibbonTakes.clear();
    commands.ColorSchemeChange(QStringLiteral("Black"));
    EXPECT_EQ(GetProgramOptions().ColorScheme, "Black");

    calls.clear();
    commands.ShowNavigationTreeClick(false);
    commands.FixToolBarMenuClick(true);
    EXPECT_EQ(calls, (QStringList {"navigation 0", "docking locked 1"}));
}

TEST(ShellCommands, AChartTakesAtMostFiveComments)
{
    QStringList calls;
    FakeShellWindow shell(calls);
    MainWindowFixture window;
    TShellCommands commands(shell, *window.closer, *window.lifecycle);
    // Starts two below the limit: the first insertion gives 4 and leaves the command on, the
    // second gives 5 and switches it off. The third call comes in spite of that and must not add a
    // comment.
    shell.Chart.Comments = 3;
    commands.InsertCommentClick({10, 10});
    EXPECT_EQ(shell.Chart.Comments, 4);
    EXPECT_TRUE(shell.InsertEnabled);
    commands.InsertCommentClick({10, 10});
    EXPECT_EQ(shell.Chart.Comments, 5);
    EXPECT_FALSE(shell.InsertEnabled);
    commands.InsertCommentClick({10, 10}); // a sixth is refused
    EXPECT_EQ(shell.Chart.Comments, 5);
}

TEST(ShellCommands, TheWebPageIsABuildSettingAndHiddenWhileEmpty)
{
    QStringList calls;
    FakeShellWindow shell(calls);
    MainWindowFixture window;
    TShellCommands commands(shell, *window.closer, *window.lifecycle);
    // The expectations are derived from MakerWebPage() and hold no fixed address, so the test fits
    // a build with a page and one without. With none, the click answers false and opens nothing.
    EXPECT_EQ(TShellCommands::WebPageVisible(), !MakerWebPage().isEmpty());
    EXPECT_EQ(commands.WebPageClick(), TShellCommands::WebPageVisible());
    EXPECT_EQ(calls, TShellCommands::WebPageVisible() ? QStringList {"url " + MakerWebPage()} : QStringList {});
}

TEST(ShellCommands, NumberFormatImagesFollowTheDecimalSeparator)
{
    const struct {
        int tag;
        int point;
        int comma;
    } cases[] = {{0, 68, 49}, {1, 69, 58}, {2, 72, 59}, {3, 71, 60}, {4, 70, 61}, {5, -1, -1}, {-1, -1, -1}};
    // Tags 0 to 4 have one image for each separator; tag 2, for example, gives 72 with a point and
    // 59 with a comma. The tags 5 and -1, just outside the range, give -1 for both.
    for (const auto& c : cases) {
        EXPECT_EQ(NumberFormatImage(c.tag, QLatin1Char('.')), c.point) << c.tag;
        EXPECT_EQ(NumberFormatImage(c.tag, QLatin1Char(',')), c.comma) << c.tag;
    }
}

TEST(ShellCommands, SigningMarksTheCurrentRunSignedAfterAProgramSaveWithinIt)
{
    StartedInstallation program;
    ASSERT_TRUE(StartProgram(program, true));
    ShellFixture f;
    EXPECT_FALSE(f.commands.SignTestRunClick()); // no run
    ASSERT_TRUE(f.window.Load({2}));
    f.calls.clear();
    // Cleared so that a failure message below shows the box of the signing and not one left from
    // loading.
    program.Boxes.Clear();
    program.Credentials.EnqueueCredentials(QStringLiteral("Reviewer1"), QStringLiteral("Reviewer-1"));
    ASSERT_TRUE(f.commands.SignTestRunClick()) << program.Boxes.Last().Text.toStdString();
    // The settings of run 2 are saved first, through the call meant for saving inside a running
    // change, and the window is told afterwards, with the audit trail already read.
    EXPECT_EQ(f.calls, (QStringList {"save run 2 settings within the change", "signed, trail read"}));
    // The signature has to show in both places: on the loaded chain and in the test run manager.
    EXPECT_TRUE(f.window.Current()->IsSigned());
    EXPECT_TRUE(GetTestRunManager()->HasSignatures(2));
}

namespace {

class ScriptedOptionsForm : public IOptionsForm {
public:
    // Filled by SetEvents, which must be called before the dialog is shown, because
    // ShowModalDialog calls the stored events without checking them.
    TOptionsDialogEvents Events;
    void SetEvents(const TOptionsDialogEvents& events) override { Events = events; }
    // The user turns the background, the line colour and the plate's bar, then closes.
    void ShowModalDialog() override
    {
        Events.OnSpectrumBackgroundChanged();
        Events.OnWLLineInColorChanged();
        Events.OnSpectrumBarChanged();
        // The close event comes last and within the modal call, as it would when the user closes
        // the dialog.
        Events.OnCloseDlg();
    }
};

} // namespace

TEST(SpectrumCurveComposer, DisplaySettingsRedrawTheBarTheLinesAndThePlate)
{
    SpectrumChartRecorder chart;
    ScriptedSpectrumSource source;
    source.Chart = &chart;
    // The one scripted source fills both source parameters, and the chart is handed over through a
    // function.
    TSpectrumCurveComposer composer(source, source, [&] { return &chart; });
    // Another page is shown: the lines are renewed all the same.
    composer.PageActive = [] { return false; };
    source.Lines = {SpectrumRows(1)};
    // Two other series are put on the chart beforehand; they must survive when the lines are
    // renewed.
    chart.Series = 2;
    std::vector<bool> plateDrawing;
    int barChanges = 0;
    TSpectrumSettingsHooks hooks;
    hooks.SetPlateDrawing = [&](bool attached) { plateDrawing.push_back(attached); };
    hooks.SpectrumBarChanged = [&] { ++barChanges; };

    // With no dialog the call must do nothing, not even detach the plate drawing.
    ShowSpectrumSettings(nullptr, composer, hooks);
    EXPECT_TRUE(plateDrawing.empty());

    ScriptedOptionsForm dialog;
    ShowSpectrumSettings(&dialog, composer, hooks);
    // The drawing is off while the dialog is open and on again after it, in this order and once
    // each.
    EXPECT_EQ(plateDrawing, (std::vector<bool> {false, true}));
    EXPECT_EQ(barChanges, 1);
    // The background forced from the dialog first, then the lines' refill redraws it as usual.
    ASSERT_FALSE(chart.Backgrounds.empty());
    // Just the first entry is compared, as the refill adds further background calls after it.
    EXPECT_EQ(chart.Backgrounds.front(), std::make_pair(true, true));
    EXPECT_EQ(chart.LinesRemoved, 1);
    EXPECT_EQ(chart.Series, 2) << "only the lines are renewed";
    EXPECT_TRUE(source.Requests.empty());
}
