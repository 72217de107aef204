/*
 * Checks the commands around a run's standards curve: the conditions for opening the wizard, the
 * tree lock it holds, logarithmic axes, and changes of the fit model. The wizard's conditions are
 * tested on plain input values. The other tests use a fixture that starts a program, loads run 1
 * and connects the commands to a chart that keeps its scales in memory. They act as a click or a
 * dialog would, where needed on a linear fit made by the calculation commands, and then read the
 * process, the command states and the message boxes.
 */
#include "app/mainwindow/commands/StandardsCommands.h"

#include "app/CommandStates.h"
#include "app/mainwindow/commands/CalculationCommands.h"
#include "charts/HeadlessCharts.h"
#include "engine/SettingsObjects.h"
#include "engine/kinds/fits/StandardsCalcProcess.h"
#include "model/FitObj.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/support/gui/RecordingCalcDialogs.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kivo;
using namespace kivo::test;

namespace {

// Turns view requests into texts; the tests look for single entries and do not compare their
// order.
class RecordingStandardsViews : public ICalcCommandViews {
public:
    QStringList Calls;
    void RestorePlateDrawing() override { Calls << QStringLiteral("plate drawing"); }
    void SetWizardBusy(bool busy) override { Calls << (busy ? QStringLiteral("busy") : QStringLiteral("idle")); }
    void RefreshStandardsChart(bool rescale) override
    {
        Calls << (rescale ? QStringLiteral("chart rescaled") : QStringLiteral("chart"));
    }
};

// A standards chart whose axes take what they are given and whose selected curve the test sets.
class AxisChart : public THeadlessStandardsCurveController {
public:
    bool X = false;
    bool Y = false;
    // The y axis stays linear (negative values).
    bool RefuseLogY = false;
    // Each SetLogScales, with the chain's process count at that moment.
    std::function<void()> OnSet;
    TSelectedCurveData Selected;
    bool GetLogScales(bool& x, bool& y) const override
    {
        x = X;
        y = Y;
        return true;
    }
    void SetLogScales(bool x, bool y) override
    {
        X = x;
        // With RefuseLogY a request for (false, true) ends as (false, false), so the refusal shows
        // when GetLogScales reads the scales back.
        Y = y && !RefuseLogY;
        // Runs after the scales are stored. Tests that set no callback leave it empty, and calling
        // an empty std::function would throw.
        if (OnSet)
            OnSet();
    }
    TSelectedCurveData GetSelectedCurveData() const override { return Selected; }
};

// When the program does not start, window, calculations and standards stay null, so a test has to
// assert started and loaded before it uses them. The member program is declared first and
// therefore destroyed last.
struct StandardsFixture {
    StandardsFixture()
    {
        started = StartProgram(program, true);
        if (!started)
            return;
        window = std::make_unique<MainWindowFixture>();
        loaded = window->Load({1});
        charts.Standards = &chart;
        calculations = std::make_unique<TCalculationCommands>(
            views, window->views, window->commands, window->workflow, *window->activation, *window->lifecycle);
        // Built last because it takes the calculation commands; it is also the one object here
        // that is given the chart.
        standards = std::make_unique<TStandardsCommands>(
            views, window->views, charts, window->commands, window->workflow, *window->activation, *calculations);
    }
    ~StandardsFixture()
    {
        // Users go before what they use: standards was given calculations, and both were given
        // parts of window.
        standards.reset();
        calculations.reset();
        window.reset();
    }
    TProcessChain* Chain() const { return window->Current(); }
    // Relies on a new process being added at the end of the chain. After a failed creation the
    // last process is an older one and the cast gives null, unless that one is itself a standards
    // calculation; hence the null checks in the tests.
    TStandardsCalcProcess* CreateLinear()
    {
        calculations->CreateStandardsCalc(Chain()->GetRawDataProcess(), Linear());
        return dynamic_cast<TStandardsCalcProcess*>(Chain()->GetProcessByIndex(Chain()->GetProcessCount() - 1));
    }
    static TStdCalcObj Linear()
    {
        TStdCalcObj fit;
        const QString linear = QStringLiteral("Linear regression fit");
        fit.SetFitTypeClass(TFitTypeClass(FitTypeFromName(linear), linear, linear));
        return fit;
    }

    StartedInstallation program;
    bool started = false;
    bool loaded = false;
    RecordingCalcDialogs dialogs;
    RecordingStandardsViews views;
    AxisChart chart;
    TMainCharts charts;
    std::unique_ptr<MainWindowFixture> window;
    std::unique_ptr<TCalculationCommands> calculations;
    std::unique_ptr<TStandardsCommands> standards;
};

} // namespace

TEST(StandardsCommands, WizardRefusesRunsItCannotServe)
{
    // The plainest input that is accepted: no cycles, one wavelength, one channel. The rows change
    // just what their name says, and the first one leaves it as it is.
    const auto base = [] {
        TStdCalcWizardInput input;
        input.ChainReady = true;
        input.Standards = true;
        input.Chromatics = 1;
        input.Channels = 1;
        return input;
    };
    struct Row {
        const char* name;
        std::function<void(TStdCalcWizardInput&)> change;
        const char* refusal; // part of the text; nil: it opens
    };
    // For a run with cycles, injections with a volume may fall on a single cycle: {3, 20} with {5,
    // 20} is refused, {3, 20} with {5, 0} passes. Without Kinetic the same two filled cycles pass.
    const std::vector<Row> rows = {
        {"end point with standards", [](TStdCalcWizardInput&) {}, nullptr},
        {"no chain", [](TStdCalcWizardInput& i) { i.ChainReady = false; }, "ERROR, no test run informations"},
        {"no standards", [](TStdCalcWizardInput& i) { i.Standards = false; }, "No standards defined in the Layout!"},
        {"no wavelength", [](TStdCalcWizardInput& i) { i.Chromatics = 0; }, "No wavelengths defined!"},
        {"three pairs", [](TStdCalcWizardInput& i) { i.Chromatics = 3; }, "More than two wavelengths used!"},
        {"kinetic with two chromatics",
            [](TStdCalcWizardInput& i) {
                i.Kinetic = true;
                i.Chromatics = 2;
                i.MeasType = MESSID_FLUO1;
            },
            "More than one wavelength in combination with cycles/intervals used!"},
        {"kinetic polarisation with two channels",
            [](TStdCalcWizardInput& i) {
                i.Kinetic = true;
                i.Channels = 2;
                i.MeasType = MESSID_POLAR1;
            },
            nullptr},
        {"injections at cycles 3 and 5",
            [](TStdCalcWizardInput& i) {
                i.Kinetic = true;
                i.Injections = {{3, 20.0}, {3, 20.0}, {5, 20.0}};
            },
            "More than one injection in combination with cycles/intervals used!"},
        {"another cycle without volume",
            [](TStdCalcWizardInput& i) {
                i.Kinetic = true;
                i.Injections = {{3, 20.0}, {5, 0.0}};
            },
            nullptr},
        {"injections of an end-point run do not count",
            [](TStdCalcWizardInput& i) {
                i.Injections = {{3, 20.0}, {5, 20.0}};
            },
            nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TStdCalcWizardInput input = base();
        row.change(input);
        const TWizardRefusal refusal = CheckStdCalcWizard(input);
        EXPECT_EQ(refusal.Refused(), row.refusal != nullptr);
        if (row.refusal) {
            EXPECT_TRUE(refusal.Text.contains(QString::fromLatin1(row.refusal))) << refusal.Text.toStdString();
        }
    }
}

TEST(StandardsCommands, LeavingTheWizardWithoutResultReleasesTheLock)
{
    StandardsFixture f;
    ASSERT_TRUE(f.started && f.loaded);
    f.window->activation->TreeEventsLockedFlag() = true;
    // Two null arguments mean that the wizard ends without a result; the lock has to go all the
    // same, and the plate is drawn again.
    f.standards->DlgConfirmedStdCalcWizard(nullptr, nullptr);
    EXPECT_FALSE(f.window->activation->TreeEventsLocked());
    EXPECT_TRUE(f.views.Calls.contains("plate drawing"));

    // The click on a run with standards opens the wizard and holds the lock until it reports back.
    f.standards->StdCalcWizardClick();
    EXPECT_TRUE(f.window->activation->TreeEventsLocked()) << f.program.Boxes.Last().Text.toStdString();
}

TEST(StandardsCommands, LogarithmicYAxisTurnsTheErrorBarsOff)
{
    StandardsFixture f;
    ASSERT_TRUE(f.started && f.loaded);
    TStandardsCalcProcess* process = f.CreateLinear();
    ASSERT_NE(process, nullptr) << f.program.Boxes.Last().Text.toStdString();
    const QString bars = QString::fromLatin1(ErrorBarsCommand);
    // Checked first, so that the logarithmic axis has something to switch off.
    f.window->commands.SetChecked(bars, true);

    bool flag = false;
    EXPECT_TRUE(f.standards->SetStandardsLogScale(0, true, flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(process->GetYValuesLog());
    EXPECT_FALSE(f.window->commands.State(bars).Checked);
    EXPECT_FALSE(f.window->commands.State(bars).Enabled);
    EXPECT_TRUE(f.views.Calls.contains("chart rescaled"));

    // Turning the scale off makes the error bars available again but does not check them: the
    // earlier state is not brought back.
    EXPECT_TRUE(f.standards->SetStandardsLogScale(1, false, flag));
    EXPECT_FALSE(flag);
    EXPECT_TRUE(f.window->commands.State(bars).Enabled);
    EXPECT_FALSE(f.window->commands.State(bars).Checked);

    // While the tree's events are locked nothing happens.
    f.window->activation->TreeEventsLockedFlag() = true;
    EXPECT_FALSE(f.standards->SetStandardsLogScale(2, true, flag));
    EXPECT_FALSE(process->GetXValuesLog());
}

TEST(StandardsCommands, FitModelFromThePopupAndAFailedChange)
{
    StandardsFixture f;
    ASSERT_TRUE(f.started && f.loaded);
    TStandardsCalcProcess* process = f.CreateLinear();
    ASSERT_NE(process, nullptr);
    const TFitTypesArray types = TStandardsCalcProcess::GetAvailableFitTypes();
    int current = -1;
    for (size_t i = 0; i < types.size(); ++i)
        if (types[i].Name == process->Settings().GetFitMethodName())
            current = int(i);
    // The index is still -1 when the name is not in the list, and using it below would read out of
    // bounds.
    ASSERT_GE(current, 0);
    TStdCurveData curve;
    curve.Process = process;
    // The chart hands out this curve as the selected one, so curve has to live until the last
    // click.
    f.chart.Selected = static_cast<const TCurveData*>(&curve);
    const int boxes = f.program.Boxes.Count();

    // The model the curve already uses: nothing.
    f.standards->StandardFitTypeClick(current + 2);
    EXPECT_EQ(process->Settings().GetFitMethodName(), types[size_t(current)].Name);
    EXPECT_EQ(f.program.Boxes.Count(), boxes);
    // Tags out of range: nothing.
    f.standards->StandardFitTypeClick(1);
    f.standards->StandardFitTypeClick(int(types.size()) + 2);
    EXPECT_EQ(f.program.Boxes.Count(), boxes);

    // A change whose fit fails goes back to the old settings and names the failing groups.
    TStdCalcObj failing = process->Settings();
    // An unknown model name makes the fit fail while the other settings stay as they are.
    failing.SetFitMethodName(QStringLiteral("No such fit"));
    f.standards->ChangeStandardsCalcSettings(process, failing, nullptr);
    EXPECT_EQ(process->Settings().GetFitMethodName(), types[size_t(current)].Name);
    // Going back covers results as well as settings, so the process still holds data.
    EXPECT_GT(process->GetDataCount(), 0);
    ASSERT_GT(f.program.Boxes.Count(), boxes);
    EXPECT_TRUE(f.program.Boxes.Last().Text.startsWith("Error changing standards calculations process settings:"));
    EXPECT_TRUE(f.program.Boxes.Last().Text.endsWith("!\rReset to old process settings!"));
    EXPECT_EQ(f.program.Boxes.Last().Caption, "Changing Process...");
}

TEST(StandardsCommands, ANewCurveSetsTheChartsLogScalesFirst)
{
    struct Case {
        bool RefuseLogY;
        bool CreatedYLog;
        QString Box; // the new box's text; empty: none
    };
    const std::vector<Case> cases = {
        {false, true, {}},
        {true, false,
            "Setting Chart to logarithmic scaling failed: \rLogarithmic y scaling not possible (negative "
            "values)!\rReset to old scaling settings!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.RefuseLogY);
        StandardsFixture f;
        ASSERT_TRUE(f.started && f.loaded);
        f.chart.RefuseLogY = c.RefuseLogY;
        const int before = f.Chain()->GetProcessCount();
        std::vector<int> countsAtSet;
        f.chart.OnSet = [&] { countsAtSet.push_back(f.Chain()->GetProcessCount()); };
        const int boxes = f.program.Boxes.Count();
        TStdCalcObj settings = StandardsFixture::Linear();
        settings.YValuesLog = true;
        TCalcTarget onRaw;
        onRaw.Input = f.Chain()->GetRawDataProcess();
        // The dialog's result goes to the calculation commands, but the chart was given to the
        // standards commands. These took the calculation commands when they were built, and
        // through that link the chart is asked before the process is created.
        f.calculations->DlgConfirmedStandardsCalc(onRaw, settings);

        ASSERT_EQ(f.Chain()->GetProcessCount(), before + 1);
        auto* process = dynamic_cast<TStandardsCalcProcess*>(f.Chain()->GetProcessByIndex(before));
        ASSERT_NE(process, nullptr);
        // The chart took the scales before the process was made.
        ASSERT_FALSE(countsAtSet.empty());
        // Just the first entry is compared, since the scales may be set again once the process
        // exists.
        EXPECT_EQ(countsAtSet.front(), before);
        // The settings ask for a logarithmic y axis in both rows. When the chart refuses, the
        // process is still created, but with the linear scale the chart really has, and one box
        // tells of it.
        EXPECT_EQ(process->GetYValuesLog(), c.CreatedYLog);
        EXPECT_FALSE(process->GetXValuesLog());
        if (c.Box.isEmpty()) {
            EXPECT_EQ(f.program.Boxes.Count(), boxes);
        } else {
            ASSERT_EQ(f.program.Boxes.Count(), boxes + 1);
            EXPECT_EQ(f.program.Boxes.Last().Text, c.Box);
            EXPECT_EQ(f.program.Boxes.Last().Caption, "Creating/Changing Process...");
        }
    }
}
