// The main window's controller over the real engine, workflow tree and settings store of the generated
// installation, with the window's widgets recorded: run 2 opened through it, its command states for each kind of
// user, the commands it routes, Close All, and a run's plate colours kept across closing and opening it again.
#include "app/mainwindow/MainController.h"
#include "app/mainwindow/commands/CalcCommandStates.h"
#include "app/mainwindow/commands/CalculationCommands.h"
#include "app/mainwindow/commands/SettingsReset.h"
#include "app/mainwindow/testruns/TestRunCloser.h"
#include "app/mainwindow/testruns/TestRunCommands.h"
#include "app/mainwindow/testruns/TestRunLifecycle.h"
#include "app/trees/WorkflowNodes.h"
#include "core/DALInterface.h"
#include "core/GlobalPaths.h"
#include "core/boxes/ScriptedProgressBoxHandler.h"
#include "data/ExpImpManager.h"
#include "data/WorkflowServices.h"
#include "data/testruns/BusinessLayerInterface.h"
#include "engine/Ranges.h"
#include "model/CalcObjects.h"
#include "model/PlateLayout.h"
#include "settings/HeadlessSettings.h"
#include "settings/KivoFormHost.h"
#include "settings/SettingsFactory.h"
#include "tests/app/mainwindow/MainControllerFixture.h"

#include <pugixml.hpp>

#include <sstream>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// The commands a run's states are checked by, with Operator1's answers on run 2.
const char* const kRunCommands[]
    = {TestRunCommand::SaveTestRunSettings, TestRunCommand::ResetTestRunSettings, TestRunCommand::ClearTestRunSettings,
        TestRunCommand::ChangeTestRunLayout, CalcCommand::KineticCalc, CalcCommand::Smoothing};

} // namespace

// Follows one run through the window: the tree outline, the plate on show, the info line, the
// parameter pages and the commands are filled by opening, and Close All has to empty them again.
TEST(MainController, Run2OpensIntoTreePlateAndCommandStatesThenCloseAllEmptiesTheWindow)
{
    ControllerOnInstallation f(true);
    ASSERT_TRUE(f.started);
    // Opening the manager window is part of this update, which the frame only counts.
    f.main->Lifecycle().UpdateWindowState(true);
    EXPECT_EQ(f.frame.ManagerOpened, 1);
    EXPECT_TRUE(f.frame.User.contains("Operator1")) << f.frame.User.toStdString();
    ASSERT_TRUE(f.Open(2));

    const QStringList outline = NodeOutline(*f.main->Workflow().GetDataSource());
    // Guards the index into outline[0] below and prints the whole outline when the tree is too
    // short.
    ASSERT_GE(outline.size(), 10) << outline.join('|').toStdString();
    EXPECT_TRUE(outline[0].endsWith("(2)")) << outline[0].toStdString();
    EXPECT_TRUE(outline.contains("  Test Settings"));
    EXPECT_TRUE(outline.contains("    Layout"));
    EXPECT_TRUE(outline.contains("    Injections"));
    EXPECT_TRUE(outline.contains("      Volume 1"));
    // The leading blanks are the node's depth in the outline, so this counts wavelength nodes on
    // that level or deeper.
    EXPECT_EQ(outline.filter("      Wavelength: ").size(), 2) << outline.join('|').toStdString();

    const TPlate* plate = f.Current()->PlateManager()->GetPlate(0);
    // Compares addresses: the view must get the plate of the chain itself, not another plate with
    // the same content.
    EXPECT_EQ(f.plate.Shown, plate);
    EXPECT_EQ(plate->RowCount() * plate->ColumnCount(), 96);
    EXPECT_TRUE(f.frame.WorkingArea);
    EXPECT_FALSE(f.frame.Info.TestNameLine.isEmpty());
    // The frame logs the run number of the chain it is given, so this shows that the parameter
    // pages were filled for run 2.
    EXPECT_TRUE(f.frame.Calls.contains("parameters 2"));

    for (const char* id : kRunCommands)
        EXPECT_TRUE(f.Enabled(id)) << id;
    // The counterpart to the loop above: not every command comes on with an open run, and a
    // command can be hidden rather than just disabled.
    EXPECT_FALSE(f.commands.State(CalcCommand::ChannelCalculation).Visible);
    EXPECT_FALSE(f.Enabled(CalcCommand::ConcentrationsCalc));

    // The answer has to be queued before the command, because the question, if it comes, is asked
    // inside RunCommand.
    f.program.Boxes.EnqueueButton(2); // do not save the changes, if asked
    EXPECT_TRUE(f.main->RunCommand(CalcCommand::CloseAll));
    EXPECT_EQ(f.OpenRuns(), 0);
    EXPECT_EQ(f.Current(), nullptr);
    EXPECT_FALSE(f.frame.WorkingArea);
    EXPECT_TRUE(f.frame.Info.TestNameLine.isEmpty());
    EXPECT_FALSE(f.Enabled(TestRunCommand::SaveTestRunSettings));
}

// Counts the enabled commands of the same list for both kinds of user and compares the counts, so
// the test does not fix which commands the restricted user loses.
TEST(MainController, ExecuteOnlyUserGetsFewerCommandsOnRun2)
{
    // Gives -1 when the program or the run does not open. Without the check for at least 0 below,
    // -1 would pass as "fewer than full". The fixture lives inside the lambda, so the first
    // program is gone before the second one starts.
    auto enabledOn2 = [](bool loggedIn) {
        ControllerOnInstallation f(loggedIn);
        EXPECT_TRUE(f.started);
        if (!f.started || !f.Open(2))
            return -1;
        int enabled = 0;
        // Each enabled command adds 1, so a user with all six gets 6, the size of the list.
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

// Covers both results of RunCommand: true for a command the controller routes, false for an id it
// does not know, which leaves the caller free to handle it.
TEST(MainController, RoutesItsCommandsAndLeavesOthers)
{
    ControllerOnInstallation f(true);
    ASSERT_TRUE(f.started);
    ASSERT_TRUE(f.Open(2));
    TProcessChain* chain = f.Current();
    TReplStatObj settings;
    f.main->Calculations().CreateRepStat(chain->GetRawDataProcess(), settings);
    const int processes = chain->GetProcessCount();
    // A new process is appended to the chain, so it is the last one. The type is checked at once,
    // since the deletion below must hit the statistic and not another process.
    TEvaluationProcess* stat = chain->GetProcessByIndex(processes - 1);
    ASSERT_EQ(stat->GetProcessType(), tpReplicateStat);

    EXPECT_FALSE(f.main->RunCommand(QStringLiteral("actNoSuchCommand")));
    EXPECT_TRUE(f.main->RunCommand(CalcCommand::OpenMeasurement));
    // Exactly one request in the whole test, so neither starting nor opening run 2 asked for the
    // manager window; the command did.
    EXPECT_EQ(f.frame.ManagerOpened, 1);

    // Delete (Del and the popup) reaches the calculation commands: the selected statistic goes after the question.
    f.main->Workflow().FocusProcessNode(stat);
    // Delete works on the focused node, so the focus is set first, and the first button then
    // confirms the question.
    f.program.Boxes.EnqueueButton(1);
    EXPECT_TRUE(f.main->RunCommand(TestRunCommand::DeleteNode));
    EXPECT_EQ(chain->GetProcessCount(), processes - 1);
}

// Besides the colours, this checks how long the controller is registered as the form host: from
// its construction until it is destroyed.
TEST(MainController, IsTheSettingsHostAndRestoresARunsPlateColoursWhenItOpensAgain)
{
    ControllerOnInstallation f(true);
    ASSERT_TRUE(f.started);
    EXPECT_EQ(GetKivoFormHost(), &f.main->FormHost());
    ASSERT_TRUE(f.Open(2));
    TPlateColorSettings colours = f.plate.Colors;
    // Only two fields are changed, on top of the colours the run opened with, and both are
    // compared after reopening.
    colours.Mode = 1;
    colours.UpperBound3 = 1234;
    f.plate.Colors = colours;

    ASSERT_TRUE(f.main->Closer().SaveChangedSettings(cmSave));
    EXPECT_EQ(f.OpenRuns(), 0);
    // Puts the view back to default colours, so the values found later can only have come from the
    // store and not from the view itself.
    f.plate.Colors = TPlateColorSettings();

    ASSERT_TRUE(f.Open(2));
    EXPECT_EQ(f.plate.Colors.Mode, 1);
    EXPECT_EQ(f.plate.Colors.UpperBound3, 1234);
    // Destroys the controller early to see the host slot cleared; the fixture's own reset
    // afterwards finds an empty pointer and does nothing.
    f.main.reset();
    EXPECT_EQ(GetKivoFormHost(), nullptr);
}

namespace {

// The settings store that cannot keep the program's settings at the end.
class UnsavableProgramSettings : public THeadlessKivoFormSettings {
public:
    int Saves = 0;
    // Reports failure each time and counts the attempts, so the test can tell a refused close from
    // one that never tried to save.
    bool SaveAndCloseAll() override
    {
        ++Saves;
        return false;
    }

private:
    // Takes the slot of the form settings for as long as this object lives; the inner block of the
    // test ends that before the second CloseQuery.
    TScopedInstall<IFormSettings> m_install {FormSettingsInstance(), this};
};

// The program-wide closing flag back to false, whatever the test did.
struct ProgramClosingReset {
    ~ProgramClosingReset() { ProgramClosing = false; }
};

} // namespace

// Closing the window: while the program's settings cannot be saved the window stays open and the program is not
// closing; once they are kept it closes.
TEST(MainController, TheWindowStaysOpenWhileItsSettingsCannotBeSaved)
{
    ControllerOnInstallation f(true);
    ASSERT_TRUE(f.started);
    ASSERT_TRUE(f.Open(2));
    // Declared after the fixture and so destroyed before it: the flag is false again while the
    // controller is torn down, and also when an assertion leaves the test early.
    ProgramClosingReset reset;
    ASSERT_FALSE(ProgramClosing);
    {
        UnsavableProgramSettings failing;
        EXPECT_FALSE(f.main->CloseQuery());
        // One attempt per close: the failed save is not repeated, and the flag must not stay true
        // after the refusal.
        EXPECT_EQ(failing.Saves, 1);
        EXPECT_FALSE(ProgramClosing);
    }
    EXPECT_TRUE(f.main->CloseQuery());
    EXPECT_TRUE(ProgramClosing);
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
    // The first button has to be queued before this call, which asks its question and reloads the
    // run before it returns.
    ASSERT_TRUE(f.main->SettingsReset().ResetTestRunSettings(false, false));
    EXPECT_EQ(f.Current()->GetRawDataTestRunID(), 2);
    // The same after Close All with another run opened.
    f.program.Boxes.EnqueueButton(2);
    ASSERT_TRUE(f.main->RunCommand(CalcCommand::CloseAll));
    EXPECT_EQ(f.Current(), nullptr);
    // Another run than before, so a layout manager still bound to run 2's chain could not pass as
    // bound to the right one.
    ASSERT_TRUE(f.Open(3));
    EXPECT_EQ(f.Current()->GetRawDataTestRunID(), 3);
    EXPECT_FALSE(GetSettingsFactory()->GetLayoutManager().IsLayoutChanged());
}

// Changes a calculation, a range, the view mode and the row order of run 2, closes it with saving,
// and compares each after reopening. Then it looks at the stored XML and the audit trail, to show
// that the values went through the file and were written once.
TEST(MainController, ARunsEvaluationRangeViewModeAndRowsComeBackWhenItOpensAgain)
{
    ControllerOnInstallation f(true);
    ASSERT_TRUE(f.started);
    ASSERT_TRUE(f.Open(2));
    TProcessChain* chain = f.Current();
    f.main->Calculations().CreateCorrection(chain->GetRawDataProcess(), TCorrectionObj {});
    // Raw data plus the correction make two processes. The slope is calculated from the process at
    // index 1, the correction, and brings the count to three.
    ASSERT_EQ(chain->GetProcessCount(), 2);
    TRange* range = nullptr;
    // Stops at the first range that is not a baseline; the extra condition in the loop head ends
    // the search once one is found.
    for (int i = 0; i < chain->Ranges().Count() && !range; ++i)
        if (!chain->Ranges().GetItem(i)->IsBaseline())
            range = chain->Ranges().GetItem(i);
    ASSERT_NE(range, nullptr);
    TKinCalcObj slope;
    slope.SetCalcType(KINID_SLOPE);
    slope.Range = range;
    f.main->Calculations().CreateKineticCalc(chain->GetProcessByIndex(1), slope);
    ASSERT_EQ(chain->GetProcessCount(), 3);
    // The bounds are set after the calculation was created and before the chain is written to
    // text, so both the text and the store have to hold 3 to 17.
    range->SetBounds(3, 17);
    f.main->FormHost().SetViewMode(2);
    f.main->Rows().MoveRow(0, 1);
    // Keeps the whole order of the rows after the move, as the comparison after reopening goes row
    // by row.
    std::vector<int32_t> positions;
    for (int i = 0; i < f.main->Rows().Count(); ++i)
        positions.push_back(f.main->Rows().Position(i));
    QString text;
    ASSERT_TRUE(chain->SaveProcessChainToText(false, text));
    // Read before the save, since the run may already have entries; only the difference counts at
    // the end.
    const QString trailBefore = GetBusinessLayer()->ReadAuditTrail(2);

    ASSERT_TRUE(f.main->Closer().SaveChangedSettings(cmSave));
    ASSERT_EQ(f.OpenRuns(), 0);
    // Moves the view mode away from 2 while no run is open, so finding 2 later proves that
    // reopening restored it.
    f.main->FormHost().SetViewMode(0);

    ASSERT_TRUE(f.Open(2));
    // The earlier pointer belongs to the chain that was closed and must not be used any more; the
    // reopened run has a chain of its own.
    chain = f.Current();
    QString reopened;
    ASSERT_TRUE(chain->SaveProcessChainToText(false, reopened));
    // Carriage returns are dropped on both sides, so the texts are compared by their content and
    // not by their line ends.
    EXPECT_EQ(reopened.remove('\r'), text.remove('\r'));
    // Needed before the loop, which would pass without checking a bound if no such range had come
    // back.
    ASSERT_EQ(chain->Ranges().GetRangeCount(false), 1);
    for (int i = 0; i < chain->Ranges().Count(); ++i)
        if (!chain->Ranges().GetItem(i)->IsBaseline()) {
            EXPECT_EQ(chain->Ranges().GetItem(i)->GetStartIndex(), 3);
            EXPECT_EQ(chain->Ranges().GetItem(i)->GetStopIndex(), 17);
        }
    EXPECT_EQ(f.main->FormHost().GetViewModeControls().ViewMode, 2);
    // The sizes must agree before the loop, which indexes the remembered positions by the current
    // row count.
    ASSERT_EQ(f.main->Rows().Count(), int(positions.size()));
    for (int i = 0; i < f.main->Rows().Count(); ++i)
        EXPECT_EQ(f.main->Rows().Position(i), positions[size_t(i)]) << i;

    // The stored document under the names the groups use; the save wrote one audit entry and kept the run whole.
    pugi::xml_document stored;
    const QString path = NativePath(GetDALInterface()->GetDirPath(QStringLiteral("TestrunSettings")))
        + QStringLiteral("/TestrunProp2.xml");
    ASSERT_TRUE(stored.load_file(path.toStdString().c_str())) << path.toStdString();
    // Writes the parsed document back to one string, so the names below can be searched at any
    // depth, whether they are elements, attributes or values.
    const std::string document = [&] {
        std::ostringstream out;
        stored.save(out);
        return out.str();
    }();
    for (const char* name :
        {"TProcessChain", "SettingString", "NumRanges", "PlateNumberFormats", "KivoForm", "FViewMode", "RowPositions"})
        EXPECT_NE(document.find(name), std::string::npos) << name;
    const QString trail = GetBusinessLayer()->ReadAuditTrail(2);
    // Subtracts the entries that were there before: with 2 earlier entries the trail must now hold
    // 3, so a save that logs twice fails as well as one that logs nothing.
    EXPECT_EQ(trail.count(QStringLiteral("Settings have been changed."))
            - trailBefore.count(QStringLiteral("Settings have been changed.")),
        1)
        << trail.toStdString();
    EXPECT_EQ(GetExpImpManager()->CheckHashValue(QStringLiteral("C:\\Users\\Operator1\\Data\\"), 2), hcUnchanged);
}
