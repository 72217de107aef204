/*
 * Feeds key releases and direct calls to TShellKeys and compares what reaches a fake host, the
 * message boxes, the beeps and the log. The host appends page switches, zooms and window requests
 * as texts to one list, so a test can check their order as well as their presence. The zoom and
 * hidden-page tests need nothing but the host. The repair and settings tests first start an
 * installation, because the password, the user and the open runs come from there.
 */
#include "app/mainwindow/commands/ShellKeys.h"

#include "app/mainwindow/pages/PageSwitch.h"
#include "charts/HeadlessCharts.h"
#include "core/GlobalPaths.h"
#include "core/ProgramServices.h"
#include "core/boxes/ScriptedProgressBoxHandler.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/support/RecordingLog.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Writes its zooms into a list owned by someone else, so that list must outlive the chart.
class ZoomRecordingChart : public THeadlessSignalCurveController {
public:
    explicit ZoomRecordingChart(QStringList& calls)
        : Calls(calls)
    { }
    QStringList& Calls;
    void ZoomByPercent(bool, QPointF, double percent) override
    {
        Calls << QStringLiteral("chart zoom %1").arg(percent);
    }
};

class FakeKeysHost : public IShellKeysHost {
public:
    QStringList Calls;
    TPageIndex Page = TPageIndex::Plate;
    bool Hidden = false;
    // Bound to this host's own list, so chart zooms stand in the same sequence as the host's
    // calls.
    ZoomRecordingChart Chart {Calls};

    TPageIndex ActivePage() const override { return Page; }
    void SetActivePage(TPageIndex page) override
    {
        Page = page;
        Calls << QStringLiteral("page %1").arg(int(page));
    }
    void ZoomPlate(bool zoomIn) override { Calls << (zoomIn ? "plate zoom in" : "plate zoom out"); }
    ICurvePlotController* PageChart(TPageIndex page) override
    {
        if (page != TPageIndex::Signal)
            return nullptr;
        return &Chart;
    }
    bool HiddenPageShown() const override { return Hidden; }
    void SetHiddenPageShown(bool shown) override
    {
        Hidden = shown;
        Calls << (shown ? "hidden page shown" : "hidden page hidden");
    }
    // Counts the chains of the running engine, so a run loaded by MainWindowFixture blocks the
    // repair although this host did not open it. With no engine the count is 0.
    int OpenTestRunCount() const override
    {
        IEngineProcessManager* engine = GetEngineProcessManager();
        return engine ? engine->GetChainCount() : 0;
    }
    void CloseManagerWindow() override { Calls << "close manager window"; }
    void FocusWindow() override { Calls << "focus"; }
    void CloseWindow() override { Calls << "close window"; }
};

struct BeepCounter {
    BeepCounter()
    {
        SetBeepHandler([this] { ++Beeps; });
    }
    // The installed handler holds this object's address, so it has to go before the counter does.
    ~BeepCounter() { SetBeepHandler({}); }
    int Beeps = 0;
};

} // namespace

TEST(ShellKeys, PlusAndMinusZoomThePlateOrTheChartWhateverTheModifiers)
{
    const Qt::KeyboardModifiers any = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;
    const struct {
        TPageIndex page;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* expected; // empty: nothing
    } cases[] = {
        {TPageIndex::Plate, Qt::Key_Plus, Qt::NoModifier, "plate zoom in"},
        {TPageIndex::Plate, Qt::Key_Plus, any, "plate zoom in"},
        {TPageIndex::Plate, Qt::Key_Plus, Qt::KeypadModifier, "plate zoom in"},
        {TPageIndex::Plate, Qt::Key_Minus, Qt::ControlModifier, "plate zoom out"},
        {TPageIndex::Plate, Qt::Key_Minus, Qt::KeypadModifier | Qt::AltModifier, "plate zoom out"},
        {TPageIndex::Signal, Qt::Key_Plus, Qt::ShiftModifier, "chart zoom 125"},
        {TPageIndex::Signal, Qt::Key_Minus, any, "chart zoom 80"},
        {TPageIndex::Spectrum, Qt::Key_Plus, Qt::NoModifier, ""}, // no chart controller yet
        {TPageIndex::Table, Qt::Key_Plus, Qt::NoModifier, ""},
        {TPageIndex::Protocol, Qt::Key_Minus, Qt::NoModifier, ""},
    };
    // A new host for each row keeps the calls of one row out of the next. The expected 125 and 80
    // percent are reciprocal, 1.25 x 0.8 = 1, so as factors a zoom in and a zoom out cancel each
    // other.
    for (const auto& c : cases) {
        FakeKeysHost host;
        host.Page = c.page;
        TShellKeys keys(host);
        // The key counts as handled even when nothing can zoom: plus on Spectrum returns true and
        // leaves the list empty.
        EXPECT_TRUE(keys.KeyReleased(c.key, c.modifiers)) << int(c.page) << " " << c.key;
        EXPECT_EQ(host.Calls, *c.expected ? QStringList {c.expected} : QStringList {}) << int(c.page) << " " << c.key;
    }

    // The service keys need exactly Ctrl and Shift.
    FakeKeysHost host;
    TShellKeys keys(host);
    // In turn Shift is missing, Alt is one too many, and X has no function here. False tells the
    // caller that the key was not used.
    EXPECT_FALSE(keys.KeyReleased(Qt::Key_H, Qt::ControlModifier));
    EXPECT_FALSE(keys.KeyReleased(Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier));
    EXPECT_FALSE(keys.KeyReleased(Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_TRUE(host.Calls.isEmpty());
}

TEST(ShellKeys, CtrlShiftHShowsTheHiddenPageAndAgainReturnsToThePreviousOne)
{
    FakeKeysHost host;
    // Starting on Table instead of the host's default Plate proves that the second release goes
    // back to the remembered page and not to a fixed one.
    host.Page = TPageIndex::Table;
    TShellKeys keys(host);
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    ASSERT_TRUE(keys.KeyReleased(Qt::Key_H, ctrlShift));
    // The page is made visible before it is activated; on the way back it is hidden first and then
    // Table, number 1, is activated.
    EXPECT_EQ(host.Calls, (QStringList {"hidden page shown", "page 8"}));
    host.Calls.clear();
    // The host knows just the current page, so the one to return to is remembered by the shell
    // keys; both releases must go to the same object.
    ASSERT_TRUE(keys.KeyReleased(Qt::Key_H, ctrlShift));
    EXPECT_EQ(host.Calls, (QStringList {"hidden page hidden", "page 1"}));
    EXPECT_FALSE(host.Hidden);
}

TEST(ShellKeys, CtrlShiftRRepairsOnlyWithNoRunOpenAndTheRepairPassword)
{
    // Runs open: refused before any password is asked.
    {
        StartedInstallation program;
        ASSERT_TRUE(StartProgram(program, true));
        MainWindowFixture window;
        ASSERT_TRUE(window.Load({2}));
        FakeKeysHost host;
        TShellKeys keys(host);
        program.Boxes.Clear();
        ASSERT_TRUE(keys.KeyReleased(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier));
        ASSERT_EQ(program.Boxes.Count(), 1);
        EXPECT_EQ(program.Boxes.Last().Text, "Please close all testruns first before running repair DB process!");
        EXPECT_EQ(program.Boxes.Last().Caption, "RepairDB");
        EXPECT_TRUE(host.Calls.isEmpty());
    }
    // Without the [Service] setting nothing is asked and nothing repaired.
    {
        StartedInstallation program;
        program.SetIniValue(QStringLiteral("Service"), QStringLiteral("RepairPassword"), QString());
        ASSERT_TRUE(StartProgram(program, true));
        RecordingLog log;
        TScopedInstall<ILogManager> logInstall {LogManagerInstance(), &log};
        FakeKeysHost host;
        TShellKeys keys(host);
        program.Boxes.Clear();
        keys.RepairDatabase();
        // A password prompt is recorded as a box too, as the next block shows, so one box means
        // that no prompt came before the refusal.
        ASSERT_EQ(program.Boxes.Count(), 1);
        EXPECT_EQ(program.Boxes.Last().Text, ServicePasswordRefusedText(TServicePassword::Repair));
        EXPECT_TRUE(host.Calls.isEmpty());
        EXPECT_TRUE(log.errors.filter(QStringLiteral("started by user")).isEmpty());
    }
    // "Repair-1": the repair behind a progress box, logged with the user; then the program ends.
    {
        StartedInstallation program;
        ASSERT_TRUE(StartProgram(program, true));
        RecordingLog log;
        TScopedInstall<ILogManager> logInstall {LogManagerInstance(), &log};
        ScopedScriptedProgressBoxes progress;
        FakeKeysHost host;
        TShellKeys keys(host);
        program.Boxes.Clear();
        // The answer has to be queued first, because the prompt is answered while RepairDatabase
        // runs.
        program.Boxes.EnqueuePassword(QStringLiteral("Repair-1"));
        keys.RepairDatabase();
        EXPECT_EQ(program.Boxes.RefusedPasswords(), 0);
        EXPECT_EQ(program.Boxes.Records().front().Text, "Enter password to start repair database:");
        // The installation holds a manipulated run (no. 7), whose hash check the repair reports as failed.
        EXPECT_EQ(program.Boxes.Last().Text, "RepairDB ERROR!\nPlease contact support!");
        EXPECT_EQ(program.Boxes.Last().Caption, "RepairDB");
        EXPECT_EQ(program.Boxes.Last().Icon, ICON_STOP);
        ASSERT_EQ(progress.Count(), 1);
        EXPECT_EQ(progress.Last().Request.Title, "Repair Database - please wait!");
        EXPECT_EQ(progress.Last().Request.Text, "Checking database...");
        EXPECT_FALSE(progress.Last().Open);
        // The window is closed although the repair reported an error, and the manager window goes
        // first.
        EXPECT_EQ(host.Calls, (QStringList {"close manager window", "focus", "close window"}));
        EXPECT_EQ(log.errors.filter(QStringLiteral("Database check and repair started by user Operator1")).size(), 1)
            << log.errors.join('\n').toStdString();
    }
}

TEST(ShellKeys, CtrlShiftIIsRefusedForAnExecuteOnlyUserAndBeepsWhileTheFileIsOpen)
{
    StartedInstallation program;
    program.SetIniValue(QStringLiteral("AppPath"), QStringLiteral("Editor"), QStringLiteral("true"));
    ASSERT_TRUE(StartProgram(program, false)); // the registry's execute-only user
    BeepCounter beeps;
    FakeKeysHost host;
    TShellKeys keys(host);
    program.Boxes.Clear();
    // A refused command still uses up the key, so the release returns true.
    ASSERT_TRUE(keys.KeyReleased(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(beeps.Beeps, 1);
    ASSERT_EQ(program.Boxes.Count(), 1);
    EXPECT_EQ(program.Boxes.Last().Text, "The current user may not change the program settings.");

    // While the file is open already: a beep and nothing else.
    program.Boxes.Clear();
    // Setting the global flag by hand imitates an open editor. The same refused user gets no box
    // this time, so the flag is checked before the user's rights. It is put back at once because
    // the next test reads it.
    IniEditing = true;
    keys.EditIni();
    IniEditing = false;
    EXPECT_EQ(beeps.Beeps, 2);
    EXPECT_EQ(program.Boxes.Count(), 0);
}

TEST(ShellKeys, CtrlShiftIOpensTheIniFileForAUserWhoMayChangeSettings)
{
    StartedInstallation program;
    program.SetIniValue(QStringLiteral("AppPath"), QStringLiteral("Editor"), QStringLiteral("true"));
    ASSERT_TRUE(StartProgram(program, true));
    BeepCounter beeps;
    FakeKeysHost host;
    TShellKeys keys(host);
    program.Boxes.Clear();
    keys.EditIni();
    EXPECT_EQ(beeps.Beeps, 0);
    EXPECT_EQ(program.Boxes.Count(), 0);
    // The flag must be down once EditIni has returned; left up, it would turn the next call into a
    // mere beep.
    EXPECT_FALSE(IniEditing);
}
