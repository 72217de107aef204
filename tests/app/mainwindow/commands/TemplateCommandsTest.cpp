/*
 * Runs the template commands inside a started program: describing a run, saving it as a template,
 * assigning a template to a run, and keeping the template buttons and their menu. The window
 * fixture supplies a scripted template manager, layouts and dialogs, and its list of calls shows
 * in order what was asked for. The program has to be started before the window is built and a run
 * loaded. A test then sets the template names it needs, triggers a command, and reads the calls,
 * the boxes, the command states or the run's audit trail.
 */
#include "app/mainwindow/commands/TemplateCommands.h"

#include "core/ProgramState.h"
#include "core/boxes/ScriptedProgressBoxHandler.h"
#include "data/ExpImpManager.h"
#include "data/testruns/BusinessLayerInterface.h"
#include "data/testruns/TestRun.h"
#include "engine/EngineState.h"
#include "engine/Ranges.h"
#include "engine/SettingsObjects.h"
#include "model/CalcObjects.h"
#include "tests/app/mainwindow/TemplateFixture.h"
#include "views/ProcessPresentation.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

const QString kAssignedRunPath = QStringLiteral("C:\\Users\\Operator1\\Data\\");

QString assignTrail(int32_t run)
{
    return GetBusinessLayer()->ReadAuditTrail(run);
}

// Keeps the outcome of the start in a field, because a constructor cannot use ASSERT, which
// returns from its function. The tests declare it before the window, so the program outlives the
// window.
struct StartedForTemplates {
    StartedForTemplates() { started = StartProgram(program, true); }
    StartedInstallation program;
    bool started = false;
};

} // namespace

TEST(TemplateCommands, DescriptionNamesRangesActionsAndTheStartPage)
{
    StartedForTemplates s;
    ASSERT_TRUE(s.started);
    TemplateFixture window;
    ASSERT_TRUE(window.Load({2}));
    TProcessChain* chain = window.Current();
    ASSERT_EQ(chain->Ranges().Count(), 1);
    // Replaces the start page callback before asking for the description. The page is captured by
    // value, since the callback stays in window.templates after this lambda has returned.
    const auto describe = [&](TTemplateStartPage page) {
        window.templates.StartPage = [page] { return page; };
        QStringList lines;
        window.templates.GetTemplateDescription(lines);
        return lines;
    };
    const TTemplateStartPage plate {TPageIndex::Plate, QStringLiteral("Microplate"), TPlateViewMode::Values, false};

    // The one range spans all 30 cycles: no range line.
    EXPECT_EQ(describe(plate), QStringList({"- Start with page: Microplate", "  Display values"}));

    // One range over part of the cycles.
    chain->Ranges().GetItem(0)->SetBounds(4, 19);
    EXPECT_EQ(describe(plate).first(), QStringLiteral("- Range from 5 to 20"));

    // Several ranges with a baseline, and a process beyond the raw data.
    chain->AddBaselineRange(0, 2);
    TKinCalcObj slope;
    slope.SetCalcType(KINID_SLOPE);
    slope.Range = chain->Ranges().GetItem(0);
    int32_t id = -1;
    // The new process takes the raw data as input and is listed as action 1, so the raw data
    // itself does not count as an action.
    ASSERT_EQ(
        window.Engine().CreateKineticProcess(chain->GetRawDataProcessID(), slope, id, chain->GetChainID()), CreateOK);
    const TEvaluationProcess* process = chain->GetProcessByID(id);
    const QStringList lines = describe({TPageIndex::Table, QStringLiteral("Table"), TPlateViewMode::Values, false});
    // The expected action line is built with the caption functions and so does not depend on their
    // wording. The Table page brings no display line of its own.
    EXPECT_EQ(lines,
        QStringList({"- Ranges and Baselines:", "   Range 1 from 5 to 20", "   BaseLine 2 from 1 to 3",
            "- Performed actions:", "    1. " + GetGroupCaption(process) + ": " + GetProcessCaption(process, true),
            "- Start with page: Table"}));
    // Guards the comparison above, which would also hold with an empty group caption on both
    // sides.
    EXPECT_FALSE(GetGroupCaption(process).isEmpty());

    // The start-page lines of the plate modes.
    const struct {
        TPlateViewMode mode;
        bool wellScan;
        QStringList tail;
    } modes[] = {
        {TPlateViewMode::Values, false, {"  Display values"}},
        {TPlateViewMode::Curves, false, {"  Display signal curves"}},
        {TPlateViewMode::Colors, false, {"  Display values as colors"}},
        {TPlateViewMode::Colors, true, {"  Display values as colors", "  Display well scanning data"}},
        {TPlateViewMode::Spectra, false, {"  Display spectrum"}},
    };
    for (const auto& m : modes) {
        SCOPED_TRACE(int(m.mode));
        // By now the chain has two ranges and an action, so the start page is no longer at the
        // top; just the lines after it are compared.
        const QStringList all = describe({TPageIndex::Plate, QStringLiteral("Microplate"), m.mode, m.wellScan});
        const qsizetype at = all.indexOf(QStringLiteral("- Start with page: Microplate"));
        ASSERT_GE(at, 0);
        EXPECT_EQ(all.mid(at + 1), m.tail);
    }
}

TEST(TemplateCommands, CreateSavesTheRunFirstAndStoresTheTemplateWithItsDescription)
{
    StartedForTemplates s;
    ASSERT_TRUE(s.started);
    TemplateFixture window;
    ASSERT_TRUE(window.Load({2}));
    window.pages.Calls.clear();
    window.templates.SaveTemplateClick();
    ASSERT_TRUE(window.templateFactory.LastDialog);
    ScriptedTemplateDialog& dialog = window.Dialog();
    EXPECT_EQ(dialog.Mode, int(tdmSave));
    EXPECT_FALSE(dialog.Name.isEmpty());
    // The dialog starts with the generated description, and what the user puts in its place is
    // what gets stored.
    EXPECT_EQ(dialog.DescriptionLines.last(), QStringLiteral("  Display values"));
    dialog.Description = QStringLiteral("my description");
    dialog.Confirm(QStringLiteral("Mine"));
    EXPECT_TRUE(window.pages.Calls.contains("template from run 2"));
    EXPECT_TRUE(window.pages.Calls.contains("save template Mine: my description"));
    EXPECT_EQ(window.templates.OpenDialog(), nullptr);
}

// Every answer of the template manager, by a "Templates" drop-down item on kinetic run 2.
TEST(TemplateCommands, ResultCodesDecideBetweenABoxAReloadAndNothing)
{
    const QString refused = QStringLiteral("The template can not be assigned to the test run 2.\n");
    // Codes 0 and 1 are errors and go to the error log, 2 to 4 are refusals shown in a box alone,
    // 5 and 6 reload the run, 7 and 9 do neither. The high bit is masked off: 6 | 0x80 is 134, and
    // 134 & 0x7F is 6 again.
    const struct {
        int32_t code;
        QString box; // empty: none
        bool reported; // the stop icon goes to the error log; icon 0 shows it without
        bool reload;
    } cases[] = {
        {0, "Error saving setting file of test run 2.\nPlease contact support!", true, false},
        {1, "Unknown error generating setting file of test run 2.\nPlease contact support!", true, false},
        {2, refused + "The test run method is not part of the supported Methods of the template!", false, false},
        {3, refused + "The test run has no kinetik data but the template is a kinetik template!", false, false},
        {4, refused + "The test run has kinetik data but the template is an endpoint template!", false, false},
        {5, {}, false, true},
        {6, {}, false, true},
        {6 | 0x80, {}, false, true}, // only the low seven bits count
        {7, {}, false, false},
        {9, {}, false, false},
    };
    // A fresh program for each code, because a reload changes the run and its audit trail, which
    // would carry over into the next row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        StartedForTemplates s;
        ASSERT_TRUE(s.started);
        ScopedScriptedProgressBoxes progress;
        TemplateFixture window;
        ASSERT_TRUE(window.Load({2}));
        RecordingErrorManager errorLog;
        // Installed after the run is loaded, so that it counts errors of the assignment alone.
        TScopedInstall<IErrorManager> logged(MessageErrorManagerInstance(), &errorLog);
        window.Templates().Names = {"T1"};
        window.Templates().AssignAnswer = c.code;
        window.pages.Calls.clear();

        // Tag -1 stands for the drop-down list, where the name comes from the item's caption
        // instead of a button.
        window.templates.AssignTemplateButtonClicked(-1, QStringLiteral("T1"));

        EXPECT_TRUE(window.pages.Calls.contains("settings from T1 for 2"));
        if (c.box.isEmpty()) {
            EXPECT_EQ(s.program.Boxes.Count(), 0) << s.program.Boxes.Last().Text.toStdString();
        } else {
            ASSERT_EQ(s.program.Boxes.Count(), 1);
            EXPECT_EQ(s.program.Boxes.Last().Text, c.box);
            EXPECT_EQ(s.program.Boxes.Last().Caption, QStringLiteral("Assigning Template to test run error"));
            EXPECT_EQ(s.program.Boxes.Last().Icon, ICON_STOP);
            EXPECT_EQ(errorLog.Count(), c.reported ? 1 : 0);
        }
        EXPECT_EQ(window.pages.Calls.contains("apply on open 2 reloading"), c.reload);
        // The audit trail gets its entry just when the run is reloaded, so refusals and errors
        // leave no such line in it.
        EXPECT_EQ(assignTrail(2).contains(QStringLiteral("User assigned template T1")), c.reload);
        EXPECT_EQ(window.Engine().GetChainCount(), 1);
        EXPECT_FALSE(IsReloadingTestRun());
    }
}

TEST(TemplateCommands, AssignReloadsTheRunOnceAndKeepsItVerifying)
{
    StartedForTemplates s;
    ASSERT_TRUE(s.started);
    ScopedScriptedProgressBoxes progress;
    TemplateFixture window;
    // Run 2 is loaded last and is the current one. Run 3 stays open beside it, so a reload that
    // lost or doubled a run would change the counts compared below.
    ASSERT_TRUE(window.Load({3, 2}));
    ASSERT_EQ(window.CurrentRun(), 2);
    const int chains = window.Engine().GetChainCount();
    window.Templates().Names = {"Kinetic"};
    window.Layouts().UserLayout = QStringLiteral("Mine");
    window.pages.Calls.clear();

    window.templates.AssignTemplateButtonClicked(-1, QStringLiteral("Kinetic"));

    EXPECT_EQ(s.program.Boxes.Count(), 0);
    // The user layout goes to the template manager, which writes it into the settings.
    EXPECT_TRUE(window.pages.Calls.contains("settings from Kinetic for 2 with layout node Mine"));
    EXPECT_EQ(assignTrail(2).count(QStringLiteral("User assigned template Kinetic")), 1);
    EXPECT_EQ(window.CurrentRun(), 2);
    EXPECT_EQ(window.Engine().GetChainCount(), chains);
    EXPECT_EQ(window.OpenRuns(), chains);
    // The assignment brings new settings and an audit entry, so the stored hash has to match the
    // new state; otherwise the run would no longer check as unchanged.
    EXPECT_EQ(GetExpImpManager()->CheckHashValue(kAssignedRunPath, 2), hcUnchanged);
    // The old settings were thrown away, the new ones read while the template manager held back, then saved.
    const QStringList order = window.CallsFrom(QStringLiteral("layout saved"));
    const auto at = [&](const QString& call) { return order.indexOf(call); };
    // The old settings must be gone before the run is read again: the layout is saved and cleared,
    // the run's scope closed, the panel hidden, the new settings applied on opening, and last the
    // working area shown.
    EXPECT_LT(at("layout saved"), at("layout cleared"));
    EXPECT_LT(at("layout cleared"), at("close scope 2: "));
    EXPECT_LT(at("close scope 2: "), at("hide working panel"));
    EXPECT_LT(at("hide working panel"), at("apply on open 2 reloading"));
    EXPECT_LT(at("apply on open 2 reloading"), at("working area"));
    EXPECT_TRUE(order.contains("layout bound 2"));
    const auto box = std::find_if(progress.Records().begin(), progress.Records().end(),
        [](const auto& r) { return r->Request.Title == QStringLiteral("Assign Template"); });
    ASSERT_NE(box, progress.Records().end());
    EXPECT_EQ((*box)->Request.Text, QStringLiteral("Assign template \rKinetic\r to test run - please wait..."));
    EXPECT_FALSE((*box)->Open);
    EXPECT_FALSE(window.activation->Activating());
    EXPECT_FALSE(window.activation->TreeEventsLocked());
}

TEST(TemplateCommands, AMissingTemplateIsReportedAndAssignsNothing)
{
    StartedForTemplates s;
    ASSERT_TRUE(s.started);
    TemplateFixture window;
    ASSERT_TRUE(window.Load({2}));
    window.Templates().Unreadable = {"Broken"};
    window.templates.Buttons().AddTemplateButton(QStringLiteral("Gone"), QStringLiteral("g"));
    // Two ways to a missing template: tag 0 takes the name 'Gone' from the button, tag -1 takes
    // 'Broken' from the caption, which the manager holds as unreadable. Both end in the same box.
    for (const auto& [tag, caption] : std::vector<std::pair<int, QString>> {{0, {}}, {-1, "Broken"}}) {
        window.pages.Calls.clear();
        window.templates.AssignTemplateButtonClicked(tag, caption);
        EXPECT_EQ(s.program.Boxes.Last().Text, QStringLiteral("Templatefile does not exist"));
        EXPECT_EQ(s.program.Boxes.Last().Caption, QStringLiteral("Error opening Template"));
        EXPECT_EQ(s.program.Boxes.Last().Icon, ICON_STOP);
        // Joined into one text, so a request for settings is found whatever template it names.
        EXPECT_FALSE(window.pages.Calls.join(u'|').contains(QStringLiteral("settings from")));
    }
    // A tag that is no button does nothing at all.
    const int boxes = s.program.Boxes.Count();
    // There is one button, so 3 lies beyond it; -2 is not the list's tag, so its caption is
    // ignored.
    window.templates.AssignTemplateButtonClicked(3);
    window.templates.AssignTemplateButtonClicked(-2, QStringLiteral("Broken"));
    EXPECT_EQ(s.program.Boxes.Count(), boxes);
}

TEST(TemplateCommands, ButtonFlowsRefuseDuplicatesAndTheSeparator)
{
    StartedForTemplates s;
    ASSERT_TRUE(s.started);
    TemplateFixture window;
    ASSERT_TRUE(window.Load({2}));
    window.Templates().Names = {"A", "B", "C"};
    TTemplateButtons& buttons = window.templates.Buttons();

    // Add A, then B; a second button for A is refused and its dialog stays open.
    for (const char* name : {"A", "B"}) {
        window.templates.BAddTemplateClick();
        EXPECT_EQ(window.Dialog().Mode, int(tdmNewButton));
        window.Dialog().Confirm(QString::fromLatin1(name), QStringLiteral("caption ") + QString::fromLatin1(name));
        EXPECT_EQ(window.templates.OpenDialog(), nullptr);
    }
    window.templates.BAddTemplateClick();
    window.Dialog().Confirm(QStringLiteral("A"), QStringLiteral("again"));
    EXPECT_EQ(s.program.Boxes.Last().Text, QStringLiteral("Template already assigned to a template button!"));
    EXPECT_EQ(s.program.Boxes.Last().Caption, QStringLiteral("Creating template button..."));
    EXPECT_NE(window.templates.OpenDialog(), nullptr);
    // A name holding the separator is refused too.
    window.Dialog().Confirm(QStringLiteral("X;Y"), QStringLiteral("x"));
    EXPECT_TRUE(s.program.Boxes.Last().Text.contains(QStringLiteral("';'")));
    EXPECT_EQ(buttons.Count(), 2);

    // Changing B to its own template is allowed, to A is refused.
    window.templates.BEditTButtonClick(1);
    EXPECT_EQ(window.Dialog().Mode, int(tdmChangeButton));
    // In this mode Name holds the button's caption, and the template stands in Preselected.
    EXPECT_EQ(window.Dialog().Name, QStringLiteral("caption B"));
    EXPECT_EQ(window.Dialog().Preselected, QStringLiteral("B"));
    window.Dialog().Confirm(QStringLiteral("A"), QStringLiteral("b"));
    EXPECT_EQ(s.program.Boxes.Last().Caption, QStringLiteral("Edit template button settings..."));
    EXPECT_EQ(buttons.At(1).TemplateName, QStringLiteral("B"));
    // The duplicate check has to leave out the button being edited, or its own template would be
    // refused.
    window.Dialog().Confirm(QStringLiteral("B"), QStringLiteral("renamed"));
    EXPECT_EQ(buttons.At(1).Caption, QStringLiteral("renamed"));
    EXPECT_EQ(window.templates.OpenDialog(), nullptr);

    // A button whose template went: the dialog opens with a box and without a preselection.
    window.Templates().Names = {"A", "C"};
    const int boxes = s.program.Boxes.Count();
    window.templates.BEditTButtonClick(1);
    // The box warns but does not stop the change, so the user can choose another template.
    EXPECT_EQ(s.program.Boxes.Count(), boxes + 1);
    EXPECT_EQ(s.program.Boxes.Last().Text, QStringLiteral("Templatefile assigned to the button does not exist"));
    EXPECT_TRUE(window.Dialog().Preselected.isEmpty());

    // Six buttons: the seventh is refused with the maximum box; a deleted one frees its image.
    window.templates.BDeleteTButtonClick(1); // its change dialog goes with it
    EXPECT_EQ(window.templates.OpenDialog(), nullptr);
    // A is the one button left, and these five bring the list to six. They go straight into the
    // list, so it does not matter that D to G are not listed templates.
    for (const char* name : {"C", "D", "E", "F", "G"})
        buttons.AddTemplateButton(QString::fromLatin1(name), QString());
    ASSERT_EQ(buttons.Count(), 6);
    window.templates.BAddTemplateClick();
    EXPECT_EQ(s.program.Boxes.Last().Text,
        QStringLiteral("Maximum number of user defined template buttons reached!\rPlease delete a template button "
                       "first."));
    EXPECT_EQ(s.program.Boxes.Last().Caption, QStringLiteral("Assigning Template Button"));
    EXPECT_EQ(window.templates.OpenDialog(), nullptr);
}

TEST(TemplateCommands, TheMenuFollowsTheListedTemplatesAndASignedRunDisablesAll)
{
    StartedForTemplates s;
    ASSERT_TRUE(s.started);
    ScopedScriptedProgressBoxes progress;
    TemplateFixture window;
    window.Templates().Names = {"A", "B"};
    TTemplateButtons& buttons = window.templates.Buttons();
    buttons.AddTemplateButton(QStringLiteral("A"), QStringLiteral("a"));
    buttons.AddTemplateButton(QStringLiteral("Other"), QStringLiteral("o"));
    ASSERT_TRUE(window.Load({2}));
    // Called by hand as if the tree's focus had moved, which brings the commands in line with the
    // loaded run.
    window.activation->WorkflowTreeFocusedNodeChanged(false, nullptr, nullptr);
    const auto enabled = [&](const QString& id) { return window.commands.State(id).Enabled; };
    const QString list = QString::fromLatin1(TemplateCommand::TemplateList);

    EXPECT_EQ(window.templates.TemplateListNames(), QStringList({"A", "B"}));
    EXPECT_TRUE(enabled(list));
    EXPECT_TRUE(enabled(TemplateButtonId(0)));
    EXPECT_FALSE(enabled(TemplateButtonId(1))); // its template is not listed
    // Beyond the last button a command is hidden, not just disabled.
    EXPECT_FALSE(window.commands.State(TemplateButtonId(2)).Visible);
    // Images start at 9, so slot 1 shows image 10.
    EXPECT_EQ(window.commands.State(TemplateButtonId(1)).ImageIndex, 10);

    // Deleting the first moves "Other" to tag 0 with its state.
    window.templates.BDeleteTButtonClick(0);
    EXPECT_FALSE(enabled(TemplateButtonId(0)));
    EXPECT_FALSE(window.commands.State(TemplateButtonId(1)).Visible);

    // No templates: the list is off.
    window.Templates().Names.clear();
    window.templates.UpdateTemplateMenu();
    EXPECT_FALSE(enabled(list));

    // Signed run 5: the list and every button are off.
    window.Templates().Names = {"A", "Other"};
    ASSERT_TRUE(window.Load({5}));
    window.activation->WorkflowTreeFocusedNodeChanged(false, nullptr, nullptr);
    ASSERT_TRUE(TestRunSigned);
    EXPECT_FALSE(enabled(list));
    EXPECT_FALSE(enabled(TemplateButtonId(0)));
}
