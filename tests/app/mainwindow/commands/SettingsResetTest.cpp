/*
 * Runs the three reset commands through one table of flags and expected texts, once answered with
 * No and once with Yes. The No test proves that the question is asked and the chain, its
 * calculations and the page calls stay untouched. The Yes test follows the reload: helpers freed
 * while the old chain exists, the template manager told the reason, and the changed layout either
 * carried over or dropped. Box answers are queued before the command is called, because the box
 * takes its answer during the call.
 */
#include "app/mainwindow/commands/SettingsReset.h"

#include "core/boxes/ScriptedProgressBoxHandler.h"
#include "data/ExpImpManager.h"
#include "data/testruns/BusinessLayerInterface.h"
#include "engine/SettingsObjects.h"
#include "model/CalcObjects.h"
#include "tests/app/mainwindow/TemplateFixture.h"

#include <gtest/gtest.h>

#include <optional>

using namespace kivo;
using namespace kivo::test;

namespace {

const QString kResetRunPath = QStringLiteral("C:\\Users\\Operator1\\Data\\");
// The button numbers queued as answers to the question box.
enum : int { ResetYes = 1, ResetNo = 2 };

struct ResetCase {
    const char* what;
    bool resetLayout;
    bool clear;
    // Holds %1 where the name of the test run goes; the test fills it in with the name read from
    // the box itself.
    QString question;
    QString caption;
    QString waitTitle;
    QString waitText;
};

// The two flags are the arguments of ResetTestRunSettings, the texts what the user must see for
// them. The first two rows keep the layout and differ in the clear flag; the third resets the
// layout as well.
const ResetCase kResetCommands[] = {
    {"Reset Test Run Settings", false, false,
        "Do you really want to reset the settings of test run: %1\nAll settings will be set to default and all "
        "calculations will be closed!",
        "Reset Test Run settings...", "Reset Test Run Settings", "Resetting test run settings - please wait..."},
    {"Clear Test Run Settings", false, true,
        "Do you really want to clear all settings of test run: %1\nAll settings and all calculations will be removed!",
        "Clear Test Run settings...", "Clear Test Run Settings", "Clearing test run settings - please wait..."},
    {"Reset Layout", true, false,
        "Do you really want to reset the settings and the layout of test run: %1\nThe layout will be reset to "
        "protocol layout.\nAll settings will be set to default and all calculations will be closed!",
        "Reset Test Run layout...", "Reset Test Run Layout", "Resetting test run layout and settings - please wait..."},
};

// A slope over cycles 1 to 5: a calculation the reset must close.
int32_t addResetSlope(TemplateFixture& window)
{
    // The range is given with zero-based cycle indexes, so 0 to 4 means cycles 1 to 5. AddRange
    // answers an ID, which FindByID turns into the range the calculation needs. The returned ID
    // starts at -1, and callers check for at least 0 to see that the calculation was really
    // created.
    TProcessChain* chain = window.Current();
    TKinCalcObj slope;
    slope.SetCalcType(KINID_SLOPE);
    slope.Range = chain->Ranges().FindByID(chain->AddRange(0, 4));
    int32_t id = -1;
    window.Engine().CreateKineticProcess(chain->GetRawDataProcessID(), slope, id, chain->GetChainID());
    return id;
}

} // namespace

TEST(SettingsReset, EachCommandAsksItsQuestionAndNoChangesNothing)
{
    for (const ResetCase& c : kResetCommands) {
        SCOPED_TRACE(c.what);
        StartedInstallation program;
        ASSERT_TRUE(StartProgram(program, true));
        TemplateFixture window;
        ASSERT_TRUE(window.Load({2}));
        const int32_t chainId = window.Current()->GetChainID();
        ASSERT_GE(addResetSlope(window), 0);
        // Counted after the slope was added, so a reset that closed it in spite of the No would
        // show.
        const int processes = window.Current()->GetProcessCount();
        window.pages.Calls.clear();
        program.Boxes.EnqueueButton(ResetNo);

        EXPECT_FALSE(window.reset.ResetTestRunSettings(c.resetLayout, c.clear));

        ASSERT_EQ(program.Boxes.Count(), 1);
        // Cuts the run's name out of the question: first what follows "test run: ", then of that
        // the part before the line break. From "...of test run: X (ID: 2)\nAll settings..."
        // remains "X (ID: 2)".
        const QString testName
            = program.Boxes.Last().Text.section(QStringLiteral("test run: "), 1).section(u'\n', 0, 0);
        EXPECT_TRUE(testName.endsWith(QStringLiteral("(ID: 2)"))) << testName.toStdString();
        EXPECT_EQ(program.Boxes.Last().Text, c.question.arg(testName));
        EXPECT_EQ(program.Boxes.Last().Caption, c.caption);
        EXPECT_EQ(program.Boxes.Last().Icon, ICON_WARNING);
        EXPECT_EQ(program.Boxes.Last().Buttons.size(), 2);
        EXPECT_TRUE(window.pages.Calls.isEmpty()) << window.pages.Calls.join(u',').toStdString();
        EXPECT_EQ(window.Current()->GetChainID(), chainId);
        EXPECT_EQ(window.Current()->GetProcessCount(), processes);
    }
}

TEST(SettingsReset, YesLoadsTheRunAgainWithTheTemplateManagerToldWhy)
{
    for (const ResetCase& c : kResetCommands) {
        SCOPED_TRACE(c.what);
        StartedInstallation program;
        ASSERT_TRUE(StartProgram(program, true));
        ScopedScriptedProgressBoxes progress;
        TemplateFixture window;
        // Run 2 is loaded last and so is the current one. Run 3 stays open beside it, which lets
        // the chain count show that the reset replaces one chain and leaves the other.
        ASSERT_TRUE(window.Load({3, 2}));
        const int chains = window.Engine().GetChainCount();
        ASSERT_GE(addResetSlope(window), 0);
        // A layout that differs from the empty one, to tell carrying over from dropping it.
        window.Layouts().UserLayout = QStringLiteral("Changed");
        window.pages.Calls.clear();
        program.Boxes.EnqueueButton(ResetYes);
        // The calculation dialog and the wizard hold the chain: they must go while it is still there.
        const int32_t oldChain = window.Current()->GetChainID();
        // Three outcomes are kept apart: no value when the helpers were never freed, false when
        // the chain was already gone, true when it was still there. Later calls do not overwrite
        // the first answer.
        std::optional<bool> chainAtFirstFree;
        window.pages.OnFreeHelpers = [&] {
            if (!chainAtFirstFree)
                chainAtFirstFree = window.Engine().GetChain(oldChain) != nullptr;
        };

        // Reset Layout ignores the clear flag.
        EXPECT_TRUE(window.reset.ResetTestRunSettings(c.resetLayout, c.resetLayout || c.clear));
        // The callback refers to locals that are destroyed before the window, so it is taken off
        // while they still exist.
        window.pages.OnFreeHelpers = nullptr;
        EXPECT_EQ(chainAtFirstFree, std::optional<bool>(true));

        EXPECT_EQ(program.Boxes.Count(), 1);
        EXPECT_EQ(window.CurrentRun(), 2);
        EXPECT_EQ(window.Engine().GetChainCount(), chains);
        EXPECT_EQ(window.OpenRuns(), chains);
        // Every calculation is gone.
        EXPECT_EQ(window.Current()->GetProcessCount(), 1);
        // For run 2 the Clear row expects "apply on open 2 resetting clearing", the other two end
        // after "resetting".
        const QString told = QStringLiteral("apply on open 2 resetting") + (c.clear ? " clearing" : "");
        EXPECT_TRUE(window.pages.Calls.contains(told)) << window.pages.Calls.join(u',').toStdString();
        // The flag must not outlast the reset, or a later ordinary load would be taken for one.
        EXPECT_FALSE(window.Templates().Resetting);

        const QString trail = GetBusinessLayer()->ReadAuditTrail(2);
        if (c.resetLayout) {
            EXPECT_TRUE(window.pages.Calls.contains("layout cleared"));
            EXPECT_FALSE(window.pages.Calls.contains("layout saved"));
            EXPECT_TRUE(window.Layouts().UserLayout.isEmpty());
            // Exactly one entry: the layout reset is written to the audit trail once, and the
            // other two commands must not write it.
            EXPECT_EQ(trail.count(QStringLiteral("All layout changes reset to protocol layout")), 1);
        } else {
            // The changed layout is saved before and put into the new chain after the load.
            const QStringList& calls = window.pages.Calls;
            EXPECT_LT(calls.indexOf(QStringLiteral("layout saved")), calls.indexOf(told));
            EXPECT_EQ(window.Layouts().UserLayout, QStringLiteral("Changed"));
            const QStringList restoredCalls = calls.filter(QStringLiteral("layout restored Changed"));
            ASSERT_EQ(restoredCalls.size(), 1);
            // The layout has to come after the message to the template manager, which belongs to
            // the load; put in earlier it would go into the chain that is being replaced.
            EXPECT_GT(calls.indexOf(restoredCalls.first()), calls.indexOf(told));
            EXPECT_TRUE(restoredCalls.first().endsWith(QStringLiteral(" changed")));
            EXPECT_FALSE(trail.contains(QStringLiteral("All layout changes reset to protocol layout")));
        }
        // The run's stored hash must still match after the reset, also in the row that added an
        // audit trail entry.
        EXPECT_EQ(GetExpImpManager()->CheckHashValue(kResetRunPath, 2), hcUnchanged);
        // The box is searched by its title, as the reload may show progress boxes of its own.
        const auto box = std::find_if(progress.Records().begin(), progress.Records().end(),
            [&](const auto& r) { return r->Request.Title == c.waitTitle; });
        ASSERT_NE(box, progress.Records().end());
        EXPECT_EQ((*box)->Request.Text, c.waitText);
        EXPECT_FALSE((*box)->Open);
        EXPECT_TRUE(window.pages.Calls.contains("reload manager list"));
        EXPECT_TRUE(window.pages.Calls.contains("release plate"));
        EXPECT_FALSE(window.activation->Activating());
    }
}

TEST(SettingsReset, NothingWithoutAReadyRun)
{
    StartedInstallation program;
    ASSERT_TRUE(StartProgram(program, true));
    TemplateFixture window;
    // With no run loaded the command gives false before it asks anything, so no answer is queued
    // here.
    EXPECT_FALSE(window.reset.ResetTestRunSettings(false, false));
    EXPECT_EQ(program.Boxes.Count(), 0);
}
