// The standard-curve wizard end to end: the main window's Wizard command opens the real window on runs of the
// generated installation, OK creates the processes through the program's process manager, each on the one before,
// and a failure injected at the kinetic step leaves the chain as it was.
#include "app/mainwindow/MainWindowViews.h"
#include "app/mainwindow/commands/CalculationCommands.h"
#include "app/mainwindow/commands/StandardsCommands.h"
#include "calcdialogs/CalcDialogsFactory.h"
#include "calcdialogs/CalculationController.h"
#include "calcdialogs/widgets/CalcDialogsWidgets.h"
#include "calcdialogs/widgets/StdCurveWizardDialog.h"
#include "charts/HeadlessCharts.h"
#include "engine/EvaluationProcess.h"
#include "engine/ProcessManager.h"
#include "engine/kinds/fits/StandardsCalcProcess.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/support/gui/ScriptedEngineProcessManager.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Drives the standard-curve wizard through the main window's command objects and checks the
// process chain before and after OK. The fixture starts the program, loads one run and wires the
// calculation and standards commands to a recorder of view calls, so a test can see when the busy
// state began and ended. Each test confirms readiness, snapshots the process IDs, opens the
// wizard, clicks OK, then compares the chain, the recorded calls and the last message box. One
// test covers successful creation for two runs, the other a creation failure partway.
class RecordingViews : public ICalcCommandViews {
public:
    QStringList Calls;
    void SetWizardBusy(bool busy) override { Calls << (busy ? QStringLiteral("busy") : QStringLiteral("idle")); }
    void ShowStandardCurvePage() override { Calls << QStringLiteral("standards page"); }
};

struct WizardEndToEnd {
    explicit WizardEndToEnd(int32_t run)
    {
        // When the start fails, the constructor stops here and window stays null, so Chain() and
        // Ids() may be called only after Ready() has returned true.
        started = StartProgram(program, true);
        if (!started)
            return;
        window = std::make_unique<MainWindowFixture>();
        loaded = window->Load({run});
        charts.Standards = &chart;
        calculations = std::make_unique<TCalculationCommands>(
            views, window->views, window->commands, window->workflow, *window->activation, *window->lifecycle);
        standards = std::make_unique<TStandardsCommands>(
            views, window->views, charts, window->commands, window->workflow, *window->activation, *calculations);
    }
    ~WizardEndToEnd()
    {
        // Teardown runs from user to used: the wizard goes first, then the standards commands,
        // which were given the calculation commands, then those, and last the window whose parts
        // both were given.
        factory.FreeStdCalcWizard();
        standards.reset();
        calculations.reset();
        window.reset();
    }
    bool Ready() const { return started && loaded; }
    TProcessChain* Chain() const { return window->Current(); }
    TIArray Ids() const
    {
        TIArray ids;
        for (int i = 0; i < Chain()->GetProcessCount(); ++i)
            ids.push_back(Chain()->GetProcessByIndex(i)->GetID());
        return ids;
    }
    // Null when no wizard exists or its form is of another type; the tests assert on this before
    // they touch the form.
    TStdCurveWizardDialog* Form() const
    {
        return factory.Wizard() ? dynamic_cast<TStdCurveWizardDialog*>(&factory.Wizard()->Form()) : nullptr;
    }
    std::string LastBox() const { return program.Boxes.Count() ? program.Boxes.Last().Text.toStdString() : ""; }

    // Declaration order matters: members are destroyed in reverse, so install gives up the factory
    // slot before the factory goes, and program outlives them all.
    StartedInstallation program;
    TCalcDialogsFactory factory {CalcDialogsViewMakers()};
    TScopedGuiSlot<ICalcDialogsFactory> install {Gui().CalcDialogs, &factory};
    bool started = false;
    bool loaded = false;
    RecordingViews views;
    THeadlessStandardsCurveController chart;
    TMainCharts charts;
    std::unique_ptr<MainWindowFixture> window;
    std::unique_ptr<TCalculationCommands> calculations;
    std::unique_ptr<TStandardsCommands> standards;
};

} // namespace

TEST(StdCalcWizardEndToEnd, OkCreatesEachProcessOnThePreviousOne)
{
    struct Case {
        int32_t Run;
        std::vector<TProcessType> Created;
    };
    // Run 1 needs two processes, run 3 four, listed in the order they must appear in the chain.
    const std::vector<Case> cases = {
        {1, {tpCorrections, tpStandardsCalculation}},
        {3, {tpCorrections, tpChannelCalc, tpKineticCalculation, tpStandardsCalculation}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Run);
        WizardEndToEnd e(c.Run);
        ASSERT_TRUE(e.Ready());
        const TIArray before = e.Ids();
        e.standards->StdCalcWizardClick();
        TStdCurveWizardDialog* form = e.Form();
        ASSERT_NE(form, nullptr) << e.LastBox();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        QTest::mouseClick(form->OkButton(), Qt::LeftButton);

        EXPECT_FALSE(form->isVisible()) << e.LastBox();
        const TIArray after = e.Ids();
        // Fatal, because the loop below indexes after by these sizes.
        ASSERT_EQ(after.size(), before.size() + c.Created.size()) << e.LastBox();
        // The first new process must rest on the raw data, and each later one on its predecessor.
        // For run 3 the channel calculation's only source is thus the correction's ID.
        int32_t source = e.Chain()->GetRawDataProcessID();
        for (size_t i = 0; i < c.Created.size(); ++i) {
            // New processes are expected behind the existing ones, so with two IDs before, the
            // first new one is after[2].
            TEvaluationProcess* process = e.Chain()->GetProcessByID(after[before.size() + i]);
            EXPECT_EQ(process->GetProcessType(), c.Created[i]);
            EXPECT_EQ(process->GetBasedOnIDs(), TIArray {source});
            source = process->GetID();
        }
        // Reported: the standard curve page shows the new process, the main window is no longer busy.
        EXPECT_TRUE(e.views.Calls.contains("standards page"));
        EXPECT_EQ(e.views.Calls.first(), "busy");
        EXPECT_FALSE(e.window->activation->TreeEventsLocked());
    }
}

TEST(StdCalcWizardEndToEnd, AFailureAtTheKineticStepLeavesTheChainAsItWas)
{
    WizardEndToEnd e(3);
    ASSERT_TRUE(e.Ready());
    IEngineProcessManager* real = GetEngineProcessManager();
    ASSERT_NE(real, nullptr);
    ScriptedEngineProcessManager scripted(*real);
    // Only the kinetic step gets a scripted failure; the other operations get nullopt, meaning no
    // scripted answer.
    scripted.Answer = [](const QString& operation, int) -> std::optional<int32_t> {
        if (operation == QStringLiteral("CreateKineticProcess"))
            return CreateFailed;
        return std::nullopt;
    };
    // Declared after scripted, so it is undone before scripted is destroyed.
    TScopedInstall<IEngineProcessManager> over(EngineProcessManagerInstance(), &scripted);
    const TIArray before = e.Ids();
    e.standards->StdCalcWizardClick();
    TStdCurveWizardDialog* form = e.Form();
    ASSERT_NE(form, nullptr) << e.LastBox();
    QTest::mouseClick(form->OkButton(), Qt::LeftButton);

    EXPECT_EQ(e.LastBox(), "Error creating kinetic calculation based on Range1!");
    EXPECT_EQ(scripted.Operations(),
        (QStringList {"CreateCorrectionProcess", "CreateChannelCalcProcess", "CreateKineticProcess"}));
    // The correction and channel calculation were created before the failure, so equal IDs show
    // that both were removed again.
    EXPECT_EQ(e.Ids(), before);
    ASSERT_EQ(scripted.Closed.size(), 2u);
    // Closing runs backwards: the channel calculation (call 1) goes before the correction (call 0)
    // it is based on.
    EXPECT_EQ(scripted.Closed[0].first, scripted.Calls[1].Id);
    EXPECT_EQ(scripted.Closed[1].first, scripted.Calls[0].Id);
    // Unlike after a success, the wizard stays open.
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(e.views.Calls.last(), "idle");
    // Freed here while the scripted manager is still installed; the fixture was declared earlier,
    // so its destructor runs only after that manager is gone.
    e.factory.FreeStdCalcWizard();
}
