// The workflow tree controller over runs of the generated reader installation, opened through the real test-run
// manager and process manager as the main window opens them.
#include "app/trees/WorkflowGUIController.h"
#include "core/ProgramServices.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "engine/EngineState.h"
#include "engine/ProcessChain.h"
#include "engine/RawDataProcess.h"
#include "model/CalcObjects.h"
#include "model/EvaluationData.h"
#include "model/FitObj.h"
#include "model/FitTypes.h"
#include "model/PlateLayout.h"
#include "settings/KivoMainSettings.h"
#include "tests/app/trees/TreeTestSupport.h"
#include "tests/engine/support/WholeChain.h"
#include "views/ProcessPresentation.h"

#include <QFont>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <utility>

#include <cmath>

using namespace kivo;
using namespace kivo::test;

namespace {

// Fixture that drives one controller over runs opened by a real manager, with a fake view and a
// small set of rows. Work flows one way: a run is opened or a process created in the manager
// first, then its id is turned into a pointer and handed to the controller, which adds the nodes.
// Tests then select nodes through the model and read the results back from the tree source, the
// rows and the recorded message boxes.
class GeneratedWorkflow : public ::testing::Test {
protected:
    GeneratedWorkflow()
    {
        // Five rows are the capacity the tests count with: indexes 0 to 4 can be held, and a sixth
        // leaf asking for a row gets none.
        for (int i = 0; i < 5; ++i)
            rows.AddRow(0, false);
        // Attached before any run is built, since Build already assigns rows and expands nodes in
        // the view.
        controller->Attach(&view, &rows);
    }

    // Opens a run and builds its tree. A failed open is recorded but not fatal, because ASSERT
    // cannot be used in a function that returns a value; callers must check the result for null
    // before they use it.
    TProcessChain* build(int32_t number)
    {
        TProcessChain* chain = runs.Open(number);
        EXPECT_NE(chain, nullptr) << "run " << number;
        if (chain)
            controller->Build(chain);
        return chain;
    }
    // id by reference: read after the call that creates the process, whatever the order of the arguments.
    TEvaluationProcess* add(TProcessChain* chain, int32_t result, const int32_t& id)
    {
        // A failed create is recorded and the code goes on, so the lookup below runs with whatever
        // id holds by then.
        EXPECT_EQ(result, CreateOK);
        TEvaluationProcess* process = chain->GetProcessByID(id);
        controller->AddProcessNode(chain, process);
        return process;
    }
    // A linear standards calculation on the raw data and a concentrations calculation based on it, both shown.
    std::pair<TEvaluationProcess*, TEvaluationProcess*> standardsWithConcentrations(TProcessChain* chain)
    {
        TStdCalcObj fit;
        const QString linear = QStringLiteral("Linear regression fit");
        // The fit type is looked up by its name, and the same text serves for the other two
        // arguments.
        fit.SetFitTypeClass(TFitTypeClass(FitTypeFromName(linear), linear, linear));
        int32_t id = -1;
        QStringList errors;
        TEvaluationProcess* standards = add(chain,
            runs.Manager.CreateStandardsCalcProcess(chain->GetRawDataProcessID(), fit, id, errors, chain->GetChainID()),
            id);
        TConcentrCalcObj compare;
        // id is reused for the second create. That is fine because the first add has already
        // turned the old value into the standards pointer, which is also the source the
        // concentrations are based on.
        TEvaluationProcess* concentrations = add(chain,
            runs.Manager.CreateConcentrationsCalcProcess(standards->GetID(), compare, id, chain->GetChainID()), id);
        return {standards, concentrations};
    }
    // Adds a replicate statistic of the given kind. A negative source stands for the raw data of
    // the run; any other value is the id of the process to calculate from, which makes that
    // process a base of the new one.
    TEvaluationProcess* statistic(TProcessChain* chain, TStatCalc calc, int32_t source = -1)
    {
        TReplStatObj settings;
        settings.CalcTypeID = calc;
        int32_t id = -1;
        // The result is stored in a statement of its own, so id is certainly written before add
        // reads it.
        const int32_t result = runs.Manager.CreateReplStatProcess(
            source < 0 ? chain->GetRawDataProcessID() : source, settings, id, chain->GetChainID());
        return add(chain, result, id);
    }
    // Adds a slope calculation on the given source. Each call also adds a range to the chain, so a
    // second call on the same run would work with a further range, and captions such as "Slope of
    // Range 1" hold for the first one.
    TEvaluationProcess* slope(TProcessChain* chain, int32_t source)
    {
        TKinCalcObj settings;
        settings.SetCalcType(KINID_SLOPE);
        // AddRange gives back an id, which is resolved to the range that the settings carry.
        settings.Range = chain->Ranges().FindByID(chain->AddRange(0, 5));
        int32_t id = -1;
        return add(chain, runs.Manager.CreateKineticProcess(source, settings, id, chain->GetChainID()), id);
    }
    TWorkflowTreeDataSource& source() { return *controller->GetDataSource(); }
    // Finds a node by its caption. Fixed captions such as "Layout" occur once per run, so a test
    // with several runs open must pass the chain; without one, -1 is handed on in place of its id.
    // A failed search is recorded and returns null, which callers that dereference the result
    // directly do not check.
    TWorkflowNode* node(const QString& caption, const TProcessChain* chain = nullptr)
    {
        TWorkflowNode* found = FindWorkflowNode(source(), caption, chain ? chain->GetChainID() : -1);
        EXPECT_NE(found, nullptr) << caption.toStdString();
        return found;
    }
    // With add set, the node joins the current selection instead of replacing it, which the style
    // test uses to have nodes of two runs selected at once.
    void select(TWorkflowNode* n, bool add = false) { controller->Model()->SelectNode(n, add); }
    // Texts of the recorded boxes in the order they were shown. The records pile up through a test
    // until boxes.Clear() is called, so counts are totals since then.
    QStringList boxTexts() const
    {
        QStringList texts;
        for (const ScriptedMessageBoxHandler::Record& box : boxes.Records())
            texts << box.Text;
        return texts;
    }

    // Members are destroyed in reverse order, so the manager, declared first, goes last. The
    // controller must go before it because it takes its observers off processes the manager still
    // holds.
    GeneratedRuns runs;
    ScopedScriptedMessageBoxes boxes;
    // Rows and view are passed to the controller by address and are declared before it, so both
    // outlive it.
    TRows rows;
    FakeTreeView view;
    // Held by pointer so that a test can free the controller early while the runs stay open.
    std::unique_ptr<TWorkflowGUIController> controller = std::make_unique<TWorkflowGUIController>();
};

} // namespace

TEST_F(GeneratedWorkflow, BuildOfAKineticRunWithTwoChromaticsAndAnInjection)
{
    // Created before the run is built, so that it records the registrations Build causes.
    RecordingNodeSettings settings;
    controller->NewNodeFlag = true;
    TProcessChain* chain = build(2);
    ASSERT_NE(chain, nullptr);
    const QStringList outline = NodeOutline(source());
    // Fatal, because the lines at index 8 to 10 are read below.
    ASSERT_EQ(outline.size(), 11) << outline.join('|').toStdString();
    // Each level of the tree is indented by two spaces, and a node that holds a row ends in " @"
    // and its row index.
    EXPECT_EQ(outline.mid(0, 8),
        QStringList({"FL Kinetic (2)", "  Test Settings", "    Layout", "    Standard Concentrations", "    Injections",
            "      Volume 1", "  Data", "    Temperature"}));
    EXPECT_EQ(outline[8], "    Raw Data");
    // The wavelength itself depends on the generated run, so just the start of the caption and the
    // row are compared.
    EXPECT_TRUE(outline[9].startsWith("      Wavelength: ") && outline[9].endsWith(" @0")) << outline[9].toStdString();
    EXPECT_TRUE(outline[10].startsWith("      Wavelength: ") && outline[10].endsWith(" @1"));

    struct Expected {
        const char* caption;
        int image;
        bool checkable;
        bool showsData;
    };
    // The two wavelength nodes are left out, as their captions are not fixed; the loop over the
    // children of the folder covers them.
    const Expected table[] = {
        {"FL Kinetic (2)", ImageTestRun, false, true},
        {"Test Settings", ImageTestSettings, false, false},
        {"Layout", ImageLayout, false, true},
        {"Standard Concentrations", ImageConcentrations, false, true},
        {"Injections", ImageInjections, false, true},
        {"Volume 1", ImageVolume, false, true},
        {"Data", ImageRawData, true, false},
        {"Temperature", ImageTemperature, true, true},
        {"Raw Data", ImageFolder, true, false},
    };
    for (const Expected& e : table) {
        const TWorkflowNode* n = node(e.caption, chain);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->ImageIndex, e.image) << e.caption;
        EXPECT_EQ(n->Checkable, e.checkable) << e.caption;
        EXPECT_EQ(n->ShowsData, e.showsData) << e.caption;
        EXPECT_EQ(n->ChainID, chain->GetChainID());
    }
    const TWorkflowNode* folder = node("Raw Data", chain);
    EXPECT_EQ(folder->RowIndex, -1);
    EXPECT_EQ(node("Temperature", chain)->DataList()->Temperature, true);
    // Each wavelength node carries exactly one data item, and on a fresh build its row equals the
    // index of its chromatic: chromatic 0 sits in row 0 and chromatic 1 in row 1.
    for (TSelectableTreeNode* child : source().Children(folder)) {
        const TEvaluationDataList* list = controller->AsNode(child)->DataList();
        ASSERT_EQ(list->Count(), 1);
        EXPECT_EQ(list->GetData(0)->Chromatic()->Index(), controller->AsNode(child)->RowIndex);
    }
    EXPECT_EQ(rows.VisibleCount(), 2) << "the layout shows no row beside two data rows";
    EXPECT_EQ(controller->FirstSelected(), source().GetTestRunNode(chain->GetChainID()));
    EXPECT_TRUE(view.IsExpanded(folder)) << "the run is expanded with everything below it";
    EXPECT_EQ(controller->RawGroupNodes().size(), 1u);
    // Every node but the test settings node and the run registered its stored settings.
    EXPECT_EQ(settings.Calls.size(), 9);
    EXPECT_TRUE(settings.Calls.contains("Register RN: Data: RDT"));

    // The plate view reads the values of the well through the controller.
    TLines lines(2);
    TRowContent contents(2, CONTID_UNDEF);
    int32_t group = 0;
    // Both start at 0, so the strict comparison below fails if the call leaves them as they are.
    double minimum = 0, maximum = 0;
    // Starts as true so that the false expected below proves the call has written it.
    bool unused = true;
    ASSERT_TRUE(
        controller->GetValues(1, 1, lines, group, contents, minimum, maximum, unused, false, true, false, 0, 0));
    EXPECT_EQ(lines[0].size(), 30u) << "30 cycles";
    EXPECT_EQ(contents[0], CONTID_BLANK);
    EXPECT_FALSE(unused);
    EXPECT_LT(minimum, maximum);
}

// Takes one run through the three row modes in turn. Each step starts from the rows the step
// before left, so the order of the statistics matters.
TEST_F(GeneratedWorkflow, NewDataNodesTakeRowsByRowMode)
{
    TProcessChain* chain = build(2);
    ASSERT_NE(chain, nullptr);
    // Append mode: the next free rows.
    rows.RowMode = 1;
    statistic(chain, CALCID_AVG);
    QStringList outline = NodeOutline(source());
    // The raw data hold rows 0 and 1 from the build, so the two average nodes get 2 and 3, and
    // four outline lines carry a row.
    EXPECT_TRUE(outline.filter(" @").size() == 4) << outline.join('|').toStdString();
    EXPECT_TRUE(outline.last().endsWith(" @3"));
    EXPECT_TRUE(outline[outline.size() - 2].endsWith(" @2"));
    EXPECT_EQ(controller->FirstSelected(), node("Statistics", chain));
    // Replace mode: the run's rows anew from row 0.
    rows.RowMode = 0;
    statistic(chain, CALCID_MEDIAN);
    outline = NodeOutline(source());
    // The four rows held so far are given up and the two median nodes take 0 and 1, which leaves
    // two lines with a row.
    EXPECT_EQ(outline.filter(" @").size(), 2);
    EXPECT_TRUE(outline.last().endsWith(" @1"));
    // While stored settings are applied (they set the rows themselves): the run's rows are cleared, the new nodes
    // take none.
    rows.RowMode = 2;
    statistic(chain, CALCID_MAX);
    EXPECT_EQ(NodeOutline(source()).filter(" @").size(), 0);
    // Leaves ask for the next free row; with every row held the sixth asks in vain.
    TWorkflowNodeArray leaves;
    // Leaves are nodes with a data list and no children. They are collected in tree order, and
    // that order decides which leaf gets which row below.
    for (TWorkflowNode* n : source().NodesOfChain(chain->GetChainID()))
        if (n->DataList() && !source().HasChildren(n))
            leaves.push_back(n);
    // Fatal, since six leaves are indexed below.
    ASSERT_GE(leaves.size(), 6u);
    int beeps = 0;
    // The handler holds a reference to the local counter, so it is taken out again right after the
    // loop, before the counter goes out of scope.
    SetBeepHandler([&beeps] { ++beeps; });
    // All rows are free at this point, so leaf i gets row i for 0 to 4. The sixth call finds none,
    // beeps once and leaves its node at -1.
    for (size_t i = 0; i < 6; ++i)
        controller->ShowNodeInNextRow(leaves[i]);
    SetBeepHandler({});
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(source().FirstFreeRow(chain->GetChainID()), -1);
    EXPECT_EQ(controller->CountShownNodes(chain->GetChainID(), true), 5);
    EXPECT_EQ(leaves[4]->RowIndex, 4);
    EXPECT_EQ(leaves[5]->RowIndex, -1);
    // A toggle of the selected leaf gives its row up; a node with children toggles nothing.
    select(leaves[0]);
    EXPECT_TRUE(controller->ToggleSelectedRow());
    EXPECT_EQ(leaves[0]->RowIndex, -1);
    EXPECT_FALSE(leaves[0]->Checked);
    // Leaf 0 held row 0, so giving it up makes 0 the first free row again although 1 to 4 are
    // still held.
    EXPECT_EQ(source().FirstFreeRow(chain->GetChainID()), 0);
    select(node("Average", chain));
    EXPECT_FALSE(controller->ToggleSelectedRow());
}

// The slope and its group are in the run so that the table can show them staying uncheckable in
// every mode it lists.
TEST_F(GeneratedWorkflow, DisplayModesChooseTheCheckableNodes)
{
    TProcessChain* chain = build(2);
    ASSERT_NE(chain, nullptr);
    statistic(chain, CALCID_AVG);
    slope(chain, chain->GetRawDataProcessID());
    const QStringList captions = {"Test Settings", "Data", "Temperature", "Raw Data", "Statistics", "Average",
        "Kinetic calculations", "Slope of Range 1"};
    // Collects the checkable nodes in the order of the captions list, so the expected lists have
    // to keep that order too.
    auto checkable = [&] {
        QStringList result;
        for (const QString& caption : captions)
            if (const TWorkflowNode* n = FindWorkflowNode(source(), caption); n && n->Checkable)
                result << caption;
        return result;
    };
    struct Case {
        uint8_t mode;
        QStringList checkable;
    };
    const Case cases[] = {
        {dmSpectrum, {"Data", "Raw Data"}},
        {dmSignalCurves, {"Data", "Temperature", "Raw Data", "Statistics", "Average"}},
        {dmStandardCurves, {}},
        {dmEnzymeKinetics, {}},
    };
    // The modes are set one after another on the same tree, so each case also shows that flags
    // from the mode before are taken back.
    for (const Case& c : cases) {
        controller->SetDisplayMode(c.mode);
        EXPECT_EQ(checkable(), c.checkable) << int(c.mode);
    }
    // The same mode again changes nothing; plate and table change nothing at all.
    node("Average", chain)->Checkable = true;
    // The loop ended in this very mode, whose list of checkable nodes is empty. The flag set by
    // hand would be cleared if the nodes were worked out again, so its survival shows that nothing
    // was done.
    controller->SetDisplayMode(dmEnzymeKinetics);
    EXPECT_TRUE(node("Average", chain)->Checkable);
    controller->SetDisplayMode(dmPlateAndTable);
    EXPECT_TRUE(node("Average", chain)->Checkable);
    // The mode is stored all the same, even though it leaves the nodes alone.
    EXPECT_EQ(controller->DisplayMode(), dmPlateAndTable);
}

TEST_F(GeneratedWorkflow, CheckBoxesTellTheTreeOnlyOfAChange)
{
    // Every page switch sets the check boxes; the tree repaints and refits for a change only, and the store and
    // the controller agree on the mode whatever the order.
    ASSERT_NE(build(2), nullptr);
    int announced = 0;
    QObject::connect(&source(), &TTreeDataSource::ContentChanged, [&] { ++announced; });
    // Announced is the running total, not the count of one step. The boxes start hidden, so the
    // first false announces nothing; the total then rises at the two real changes, to 1 and to 2,
    // and stays put at the repeats.
    const struct {
        bool Show;
        int Announced;
    } steps[] = {{false, 0}, {true, 1}, {true, 1}, {false, 2}, {false, 2}};
    for (const auto& step : steps) {
        controller->SetShowCheckBoxes(step.Show);
        EXPECT_EQ(announced, step.Announced) << step.Show;
        EXPECT_EQ(controller->ShowCheckBoxes(), step.Show);
        EXPECT_EQ(source().ShowCheckBoxes, step.Show);
    }
    // A store that differs from the controller is told.
    source().ShowCheckBoxes = true;
    // The controller already holds false here, so comparing with its own value alone would skip
    // the call. The store differs, which makes it a change, and the total goes from 2 to 3.
    controller->SetShowCheckBoxes(false);
    EXPECT_FALSE(source().ShowCheckBoxes);
    EXPECT_EQ(announced, 3);
}

// Recalculation replaces the data items of a process. The controller watches the process and has
// to renew the caption and the data lists of its nodes, or they would go on pointing at the old
// items.
TEST_F(GeneratedWorkflow, ARecalculationRefreshesCaptionsAndListsOfItsRun)
{
    TProcessChain* two = build(2);
    ASSERT_NE(two, nullptr);
    TEvaluationProcess* average = statistic(two, CALCID_AVG);
    TProcessChain* one = build(1);
    ASSERT_NE(one, nullptr);
    // Run 1 is selected; run 2's nodes follow their own processes all the same.
    ASSERT_EQ(controller->FirstSelected()->ChainID, one->GetChainID());
    TWorkflowNode* averageNode = node("Average", two);
    int redraws = 0;
    // Set after both builds, so that just the redraws from here on are counted.
    controller->OnRedraw = [&redraws] { ++redraws; };
    // A wrong caption put in by hand; its return to "Average" shows that the recalculation rewrote
    // it.
    averageNode->SetCaption("renamed");
    const std::vector<TSelectableTreeNode*> children = source().Children(averageNode);
    ASSERT_EQ(children.size(), 2u);
    // Kept for comparing addresses and not to be dereferenced after the recalculation, which
    // replaces the item.
    const TEvaluationData* before = controller->AsNode(children[0])->DataList()->GetData(0);
    average->Recalculate();
    EXPECT_EQ(averageNode->Caption, "Average");
    const TEvaluationDataList* list = controller->AsNode(children[0])->DataList();
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->GetData(0), average->GetData(0));
    EXPECT_NE(list->GetData(0), before);
    // The text counts chromatics from 1, so the first child, with index 0, reads "1". In the same
    // way the hint of the second child below says "No. 2".
    EXPECT_EQ(list->ChromaticText, "1");
    EXPECT_GE(redraws, 1) << "its nodes hold rows";
    // The hint names the process and the chromatic.
    select(controller->AsNode(children[1]));
    EXPECT_EQ(controller->GetHintText(controller->AsNode(children[1])), "Average based on Raw Data  (No. 2)");
    EXPECT_TRUE(controller->GetHintText(source().GetTestRunNode(two->GetChainID())).startsWith("FL Kinetic (2) "));
}

// Each row of the table selects one node and asks four questions about it, which shows what a run,
// a group, a settings node and a process node each answer.
TEST_F(GeneratedWorkflow, SelectionQueries)
{
    TProcessChain* chain = build(2);
    ASSERT_NE(chain, nullptr);
    TEvaluationProcess* average = statistic(chain, CALCID_AVG);
    struct Case {
        QString caption;
        bool process; // the selected process is the average
        int settingsKind; // -2: no settings plate
        bool canChange;
        bool canDelete;
    };
    const Case cases[] = {
        {"FL Kinetic (2)", false, -2, false, false},
        {"Layout", false, -1, false, false},
        {"Standard Concentrations", false, 1, false, false},
        {"Injections", false, 2, false, false},
        {"Data", false, -2, false, false},
        {"Temperature", false, -2, false, false},
        {"Statistics", false, -2, false, true},
        {"Average", true, -2, true, true},
    };
    for (const Case& c : cases) {
        select(node(c.caption, chain));
        EXPECT_EQ(controller->GetSelectedProcess() == average, c.process) << c.caption.toStdString();
        // Set to a value that no case expects, so a plate returned without its kind being written
        // fails the comparison.
        int kind = -5;
        const TPlate* plate = controller->GetSelectedSettingsPlate(kind);
        // A null plate is turned into -2, which keeps "no plate" apart from the layout, whose kind
        // is -1.
        EXPECT_EQ(plate ? kind : -2, c.settingsKind) << c.caption.toStdString();
        EXPECT_EQ(controller->CanChangeSelected(), c.canChange) << c.caption.toStdString();
        EXPECT_EQ(controller->CanDeleteSelected(), c.canDelete) << c.caption.toStdString();
    }
    select(controller->AsNode(source().Children(node("Average", chain)).front()));
    // Selecting one wavelength node below the process gives the single item it shows: the first
    // child stands for data item 0.
    EXPECT_EQ(controller->GetSelectedDataItem(), average->GetData(0));
    EXPECT_EQ(controller->GetShownProcesses(chain->GetChainID()), TProcessList({average}));
    const TProcessCaptionList list
        = controller->GetProcessesOfTypes(chain, {tpRawData, tpReplicateStat}, true, true, true);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].first, "Raw Data");
    EXPECT_EQ(list[1].second, average);
}

// The steps build on each other: the slope based on the average is what keeps the average from
// being deleted, and deleting the slope at the end takes its group node along.
TEST_F(GeneratedWorkflow, DeletingAskFirstAndKeepsWhatOthersNeed)
{
    TProcessChain* chain = build(2);
    ASSERT_NE(chain, nullptr);
    TEvaluationProcess* average = statistic(chain, CALCID_AVG);
    // The id is kept instead of the pointer, because the median is deleted below and can then be
    // looked up by id but not dereferenced.
    const int32_t medianId = statistic(chain, CALCID_MEDIAN)->GetID();
    slope(chain, average->GetID());
    const int nodes = source().Count();

    // The raw-data group: no question, nothing deleted.
    select(node("Data", chain));
    EXPECT_FALSE(controller->DeleteNode());
    EXPECT_TRUE(boxTexts().isEmpty());
    EXPECT_EQ(source().Count(), nodes);

    // The statistics group: one question; the median goes, the average feeds the slope and stays, said once.
    boxes.EnqueueButton(kYes);
    select(node("Statistics", chain));
    // True although the average stays: deleting part of a group counts as done.
    EXPECT_TRUE(controller->DeleteNode());
    ASSERT_EQ(boxTexts().size(), 2) << boxTexts().join('|').toStdString();
    EXPECT_EQ(boxTexts()[0], "Do you really want to delete Process Group \rStatistics");
    EXPECT_EQ(boxTexts()[1],
        "Process Average based on Raw Data is not deletable!\rEither it contains raw data or it is a base process of "
        "an other process!");
    EXPECT_EQ(boxes.Last().Caption, "Delete Node");
    EXPECT_EQ(chain->GetProcessByID(medianId), nullptr);
    EXPECT_EQ(FindWorkflowNode(source(), "Median"), nullptr);
    ASSERT_NE(FindWorkflowNode(source(), "Average"), nullptr);
    EXPECT_EQ(controller->FirstSelected(), source().GetTestRunNode(chain->GetChainID())) << "the parent is selected";

    // A refused close (a calculation is running) keeps the node and its process.
    boxes.Clear();
    boxes.EnqueueButton(kYes);
    select(node("Slope of Range 1", chain));
    ScopedRecordingErrors errors;
    {
        // The guard marks a calculation as running for the length of this block. It has to end
        // before the next attempt, which is expected to succeed.
        TCalculationGuard guard;
        EXPECT_FALSE(controller->DeleteNode());
    }
    ASSERT_NE(FindWorkflowNode(source(), "Slope of Range 1"), nullptr);
    // Raw data, average and slope are left; the median went with the group.
    EXPECT_EQ(chain->GetProcessCount(), 3);
    // Without the guard it goes, and its group with it.
    boxes.EnqueueButton(kYes);
    select(node("Slope of Range 1", chain));
    EXPECT_TRUE(controller->DeleteNode());
    EXPECT_EQ(FindWorkflowNode(source(), "Kinetic calculations"), nullptr);
    EXPECT_EQ(chain->GetProcessCount(), 2);
    // The controller watches just the two processes that remain, raw data and average, so the
    // observer on the slope went with it.
    EXPECT_EQ(controller->WatchedProcessCount(chain->GetChainID()), 2);
}

// A process node of one chromatic shows its data in a row: No and a refusal leave the row (so plate, legend and table
// keep it) and the process; only Yes gives the row up with the process.
TEST_F(GeneratedWorkflow, ADataNodeKeepsItsRowUnlessItsDeletionGoesAhead)
{
    TProcessChain* chain = build(1);
    ASSERT_NE(chain, nullptr);
    // New nodes take no rows of their own: the test gives them.
    rows.RowMode = 2;
    // Set before the processes are added. In this mode each addition clears the rows of the run,
    // so the first node looked up below has none yet.
    TEvaluationProcess* average = statistic(chain, CALCID_AVG);
    const int32_t averageId = average->GetID();
    // A standards calculation that concentrations are based on cannot go.
    const auto [standards, concentrations] = standardsWithConcentrations(chain);
    ASSERT_NE(concentrations, nullptr);
    // Finds the leaf that shows the data of a process and gives it a row if it has none. A node
    // that kept its row from an earlier case is returned unchanged. Null means that the process
    // has no such leaf.
    const auto shownNode = [&](const TEvaluationProcess* process) -> TWorkflowNode* {
        for (TWorkflowNode* n : source().NodesOfChain(chain->GetChainID()))
            if (n->NodeProcess == process && n->DataList() && !source().HasChildren(n)) {
                if (n->RowIndex < 0)
                    controller->ShowNodeInNextRow(n);
                return n;
            }
        return nullptr;
    };
    // The case that deletes comes last, because the average is needed alive for "No" and its
    // pointer must not be used once "Yes" has gone through.
    const struct {
        const char* What;
        TEvaluationProcess* Process;
        int Answer;
        bool Deleted;
    } cases[] = {
        {"No", average, kNo, false},
        {"not deletable: concentrations are based on it", standards, kYes, false},
        {"Yes", average, kYes, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TWorkflowNode* node = shownNode(c.Process);
        ASSERT_NE(node, nullptr) << NodeOutline(source()).join('|').toStdString();
        // Read before the deletion, since the node no longer exists in the case that goes ahead.
        const int32_t row = node->RowIndex;
        ASSERT_GE(row, 0);
        select(node);
        boxes.EnqueueButton(c.Answer);
        EXPECT_EQ(controller->DeleteNode(), c.Deleted);
        if (c.Deleted) {
            // Looked up by the id saved at the start; the process pointer in the table is no
            // longer valid here.
            EXPECT_EQ(chain->GetProcessByID(averageId), nullptr);
            // The nodes are fetched anew and none may hold the freed row, which would otherwise
            // still show data of the deleted process.
            for (TWorkflowNode* n : source().NodesOfChain(chain->GetChainID()))
                EXPECT_NE(n->RowIndex, row) << n->Caption.toStdString() << " holds the row of the deleted node";
        } else {
            EXPECT_EQ(node->RowIndex, row);
            EXPECT_EQ(chain->GetProcessByID(c.Process->GetID()), c.Process);
        }
    }
}

// A single process that others depend on is refused at once: the one box is the notice, no
// question comes first, and so no answer is queued.
TEST_F(GeneratedWorkflow, AStandardsCalculationFeedingConcentrationsIsNotDeletable)
{
    TProcessChain* chain = build(1);
    ASSERT_NE(chain, nullptr);
    const auto [standards, concentrations] = standardsWithConcentrations(chain);
    ASSERT_NE(concentrations, nullptr);
    // The short caption is the one the node carries; the long form used in the message below also
    // names what the process is based on.
    const QString caption = GetProcessCaption(standards, false);
    select(node(caption, chain));
    EXPECT_FALSE(controller->CanDeleteSelected());
    const int nodes = source().Count();
    EXPECT_FALSE(controller->DeleteNode());
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_EQ(boxTexts()[0],
        "Process " + GetProcessCaption(standards, true)
            + " is not deletable!\rEither it contains raw data or it is a base process of an other process!");
    EXPECT_EQ(boxes.Last().Caption, "Delete Node");
    EXPECT_EQ(source().Count(), nodes);
    EXPECT_NE(chain->GetProcessByID(standards->GetID()), nullptr);
}

// With nodes of two runs selected, the one selected later decides which run is highlighted. The
// codes tell run nodes from ordinary rows and the later selection from the earlier one.
TEST_F(GeneratedWorkflow, StyleCodesFollowTheLaterSelectedNode)
{
    TProcessChain* one = build(1);
    TProcessChain* two = build(2);
    ASSERT_TRUE(one && two);
    TWorkflowNode* runOne = source().GetTestRunNode(one->GetChainID());
    TWorkflowNode* runTwo = source().GetTestRunNode(two->GetChainID());
    TWorkflowNode* layoutOne = node("Layout", one);
    TWorkflowNode* layoutTwo = node("Layout", two);
    select(layoutOne);
    // Added to the selection, not replacing it, which makes the layout of run 2 the later of the
    // two.
    select(layoutTwo, true);
    struct Case {
        const char* name;
        TWorkflowNode* node;
        int code;
    };
    const Case cases[] = {
        {"the later node's run", runTwo, StyleSelectedCat},
        {"the earlier node's run", runOne, StyleUnselectedCat},
        {"the later node", layoutTwo, StyleSelectedRow},
        {"the earlier node", layoutOne, StyleUnselectedRow},
    };
    for (const Case& c : cases)
        EXPECT_EQ(controller->GetStyleCode(c.node), c.code) << c.name;
    controller->Model()->ClearSelection();
    // With nothing selected no run is highlighted, so the code falls back to 0.
    EXPECT_EQ(controller->GetStyleCode(runOne), 0);
    // The model gives the style as font and colours.
    select(layoutTwo);
    EXPECT_TRUE(controller->Model()->data(controller->Model()->IndexOf(runTwo), Qt::FontRole).value<QFont>().bold());
}

// The run is opened but not built into the tree, so the texts have to come from the open run and
// not from nodes.
TEST_F(GeneratedWorkflow, WellInfosNameTheContentAndTheSampleId)
{
    TestRunBuilder builder(96);
    // A content without a number keeps the space after its name: "B3" reads "Blank 3" while "B"
    // reads "Blank " with nothing behind it.
    builder.Content("A", "B3", {"A01"}).Content("A", "B", {"A02"}).Content("A", "S1", {"A03"});
    TProcessChain& chain = runs.Manager.OpenRun(builder.Build(), 9);
    // Set on the plate after opening; the sample id then follows the content name as a second
    // text.
    chain.PlateManager()->GetPlate(0)->FindWell("A03")->SetSampleId("Cal 1");
    struct Case {
        int32_t col;
        QStringList infos;
    };
    const Case cases[] = {
        {1, {"Blank 3"}}, {2, {"Blank "}}, {3, {"Standard 1", "Cal 1"}}, {4, {}}, // no content
        {20, {}}, // no such well
    };
    // A result without a value is turned into "none", so the cases 4 and 20 pass just when a list
    // is returned that is empty. Columns count from 1, so column 3 is well A03.
    for (const Case& c : cases)
        EXPECT_EQ(controller->GetWellInfos(c.col, 1, 0).value_or(QStringList {"none"}), c.infos) << c.col;
}

// Takes excluded points from the cell to the settings and back: switch one off, read it, reset the
// cell, then apply what was read and look at cell and data again.
TEST_F(GeneratedWorkflow, ExcludedScanPointsRoundTrip)
{
    TProcessChain& chain = runs.Manager.OpenRun(ScanRun(gtMatrix), 9);
    controller->Build(&chain);
    TEvaluationProcess* raw = chain.GetRawDataProcess();
    // Entries exist even when nothing is switched off; each then has an empty point list. That is
    // why the entries are filtered by their points below.
    TWellScanSettingArray settings = controller->GetExcludedScanPoints(raw);
    ASSERT_FALSE(settings.empty());
    for (const TWellScanSetting& s : settings)
        EXPECT_TRUE(s.Points.empty());
    // Switch off one point of well A01, cycle 1.
    const TDataGroup* group = raw->GetData(0)->GetDataGroup(0);
    ASSERT_EQ(group->GetWell(0)->Name(), "A01");
    const TSingleData value = group->GetSingleData(0);
    // The shared cell is the place where points are switched. Its well and cycle are given by
    // indexes from 0, while the settings read below count rows and columns from 1.
    std::shared_ptr<TWellScanningValue> cell
        = controller->GetDataSource()->GetWellScanCell(chain.GetChainID(), 0, 0, 0, 0, chain.GetParameters(), &value);
    cell->SetPointUsed(0, 1, false);
    settings = controller->GetExcludedScanPoints(raw);
    TWellScanSettingArray off;
    std::copy_if(settings.begin(), settings.end(), std::back_inserter(off), [](auto& s) { return !s.Points.empty(); });
    // Just the entry of cycle 1 has a point off, since the cell belongs to one cycle.
    ASSERT_EQ(off.size(), 1u);
    // Well A01 has index 0 in the data but is row 1, column 1 here. The point itself keeps its
    // position in the grid, 0 and 1.
    EXPECT_EQ(off[0].Row, 1);
    EXPECT_EQ(off[0].Col, 1);
    EXPECT_EQ(off[0].Points, TCellArray({{0, 1}}));

    // Clears the cell so that whatever is off afterwards comes from the saved settings alone.
    cell->UseAllPoints();
    for (const TWellScanSetting& s : controller->GetExcludedScanPoints(raw))
        ASSERT_TRUE(s.Points.empty());
    RecalcCounter recalculations;
    // Watches the raw data just for the one call and is taken off again before it goes out of
    // scope.
    raw->AddObserver(&recalculations);
    controller->ApplyExcludedScanPoints(raw, off);
    raw->RemoveObserver(&recalculations);
    // One recalculation for the whole call, although points change in two cycles.
    EXPECT_EQ(recalculations.Count, 1);
    settings = controller->GetExcludedScanPoints(raw);
    off.clear();
    std::copy_if(settings.begin(), settings.end(), std::back_inserter(off), [](auto& s) { return !s.Points.empty(); });
    // The single saved entry applies to its well in each cycle, so one entry in gives two entries
    // out for this run of two cycles.
    ASSERT_EQ(off.size(), 2u) << "the point is off in both cycles now";
    EXPECT_EQ(off[0].Points, TCellArray({{0, 1}}));
    // The grid position is translated into the index the scan data use before the point is looked
    // up.
    EXPECT_FALSE(value.AsWellScan().IsScanPointUsed(cell->Grid[0][1].Index)) << "the data follow the cell";
}

// Observers are the link from processes back to the controller, so each must be taken off when its
// run is closed or the controller goes.
TEST_F(GeneratedWorkflow, ClosingARunOrFreeingTheControllerLeavesNoObserver)
{
    TProcessChain* one = build(1);
    TProcessChain* two = build(2);
    ASSERT_TRUE(one && two);
    TEvaluationProcess* average = statistic(two, CALCID_AVG);
    TEvaluationProcess* raw = two->GetRawDataProcess();
    // The number is remembered because the comparison below is relative: freeing the controller
    // must take off exactly one observer.
    const int rawObservers = raw->Observers().Count();
    // Raw data and average are watched in run 2, and just the raw data in run 1.
    EXPECT_EQ(controller->WatchedProcessCount(two->GetChainID()), 2);
    EXPECT_EQ(controller->WatchedProcessCount(one->GetChainID()), 1);

    // Closing run 1 while keeping its chain: the chain stays, unwatched.
    select(node("Layout", one));
    // False because run 2 is still open; the result tells whether any run is left in the tree.
    EXPECT_FALSE(controller->CloseTestRun(true));
    EXPECT_EQ(source().GetTestRunNode(one->GetChainID()), nullptr);
    ASSERT_NE(runs.Manager.GetChain(one->GetChainID()), nullptr);
    EXPECT_EQ(one->GetRawDataProcess()->Observers().Count(), 0);
    EXPECT_EQ(controller->FirstSelected(), source().GetTestRunNode(two->GetChainID()));

    // The window frees the controller before the process manager.
    controller.reset();
    EXPECT_EQ(raw->Observers().Count(), rawObservers - 1);
    EXPECT_EQ(average->Observers().Count(), 0);
    // The process still works without the controller. An observer left behind would be called here
    // on a freed object.
    average->Recalculate();
}

TEST_F(GeneratedWorkflow, ClosingARunForgetsItsScanSettings)
{
    TProcessChain* chain = build(1);
    ASSERT_NE(chain, nullptr);
    // Copied now because the chain is gone after the close, while the settings are still asked for
    // by its id.
    const int32_t chainId = chain->GetChainID();
    TWellScanThresholds thresholds;
    thresholds.UseBelow = true;
    thresholds.Below = 3;
    // The three setters name no run and act on the current one, which is this run, the sole one
    // open.
    controller->SetWellScanThresholds(thresholds);
    controller->SetScanStatisticOfCurrentRun(CALCID_MAX);
    controller->SetWellBorder(false, 2.5);
    EXPECT_EQ(controller->GetScanStatisticOfCurrentRun(), CALCID_MAX);
    EXPECT_EQ(controller->GetWellBorder(), 2.5);
    EXPECT_TRUE(controller->GetWellScanThresholds().UseBelow);
    select(node("Layout", chain));
    // With false the chain is closed along with its nodes, where true would keep it in the
    // manager.
    EXPECT_TRUE(controller->CloseTestRun(false)) << "no run left";
    EXPECT_EQ(runs.Manager.GetChain(chainId), nullptr);
    EXPECT_EQ(source().Count(), 0);
    // Asking by the old id gives the defaults again: average as the statistic, -1 as the border
    // and NaN as the threshold. Settings left in the store would show up as maximum, 2.5 and 3.
    EXPECT_EQ(source().GetScanStatistic(chainId), CALCID_AVG);
    EXPECT_EQ(source().GetScanBorder(chainId), -1);
    EXPECT_TRUE(std::isnan(source().GetScanThresholds(chainId).Below)) << "the default";
    EXPECT_TRUE(controller->RawGroupNodes().empty());
}

TEST_F(GeneratedWorkflow, ExtremesOfANodeListComeFromItsOwnRun)
{
    // The first run holds end-point data only, the second cycle data.
    TProcessChain& endPoint = runs.Manager.OpenRun(TestRunBuilder(96).FillPlate().Build(), 8);
    controller->Build(&endPoint);
    TProcessChain& kinetic = runs.Manager.OpenRun(TestRunBuilder(96).Cycles(3).FillPlate().Build(), 9);
    controller->Build(&kinetic);
    // The end-point run has the lower chain id, so taking the extremes from the first run instead
    // of the one the nodes belong to would show up below.
    ASSERT_LT(endPoint.GetChainID(), kinetic.GetChainID());
    TWorkflowNodeArray nodes;
    for (TWorkflowNode* n : source().NodesOfChain(kinetic.GetChainID()))
        if (n->DataList() && n->DataList()->Count() == 1 && !n->DataList()->Temperature)
            nodes.push_back(n);
    ASSERT_EQ(nodes.size(), 1u);
    TLines lines(1);
    TRowContent contents(1, CONTID_UNDEF);
    int32_t group = 0;
    double minimum = 0, maximum = 0;
    bool unused = true;
    ASSERT_TRUE(
        controller->GetValuesForNodes(2, 1, lines, group, contents, minimum, maximum, unused, false, false, nodes, 0));
    // One point for each of the three cycles.
    ASSERT_EQ(lines[0].size(), 3u);
    // NaN here would mean that the extremes were not found in the run of the nodes, so that a
    // scale could not be drawn from them.
    EXPECT_FALSE(std::isnan(minimum));
    EXPECT_FALSE(std::isnan(maximum));
    EXPECT_EQ(group, 1);
}

// A wavelength cut out of spectra is deleted on its own: the raw data process stays, drops one
// data item, and the tree of the run is built again.
TEST_F(GeneratedWorkflow, DeletingAWavelengthCutOutOfSpectra)
{
    TestRunBuilder builder(96);
    builder.Cycles(2).Spectra(400, 600, 10).Content("A", "S1", {"A01", "A02"});
    TProcessChain& chain = runs.Manager.OpenRun(builder.Build(), 8);
    auto* raw = dynamic_cast<TRawDataProcess*>(chain.GetRawDataProcess());
    ASSERT_NE(raw, nullptr);
    // Added before Build, so that the tree has a node for the cut-out wavelength from the start.
    ASSERT_EQ(raw->AddSpectrumWavelength(450), 0);
    controller->Build(&chain);
    TWorkflowNode* slice = nullptr;
    for (TWorkflowNode* n : source().NodesOfChain(chain.GetChainID()))
        if (n->DataList() && n->DataList()->OnlySlices())
            slice = n;
    ASSERT_NE(slice, nullptr) << NodeOutline(source()).join('|').toStdString();
    select(slice);
    EXPECT_TRUE(controller->CanDeleteSelected());
    // No: the wavelength stays.
    boxes.EnqueueButton(kNo);
    controller->DeleteNode();
    // The cut-out wavelength is the one data item. The spectra are not counted, which is why the
    // count falls to 0 below while the "Spectrum" node is still there.
    EXPECT_EQ(raw->GetDataCount(), 1);
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_EQ(
        boxTexts()[0], "Do you really want to delete Wavelength \r" + raw->GetData(0)->Chromatic()->ExcitationFilter());
    EXPECT_EQ(boxes.Last().Caption, "Delete Wavelength");
    // Yes: the process drops it and the run's tree is built again without it.
    boxes.EnqueueButton(kYes);
    // The rebuild replaces the nodes, so the slice pointer must not be used from here on.
    EXPECT_TRUE(controller->DeleteNode());
    EXPECT_EQ(raw->GetDataCount(), 0);
    for (TWorkflowNode* n : source().NodesOfChain(chain.GetChainID()))
        EXPECT_FALSE(n->DataList() && n->DataList()->Count() > 0) << n->Caption.toStdString();
    EXPECT_NE(FindWorkflowNode(source(), "Spectrum", chain.GetChainID()), nullptr);
    EXPECT_EQ(controller->WatchedProcessCount(chain.GetChainID()), 1) << "the raw data is watched again";
}

// Checks the ids under which nodes are found in the settings store, which depend on captions,
// ancestors and process path, and then that closing a run unregisters each of its nodes.
TEST_F(GeneratedWorkflow, NodesGiveTheSettingsStoreTheirOldIdsAndLetGoOfItBeforeTheyGo)
{
    RecordingNodeSettings settings;
    TProcessChain* chain = build(2);
    ASSERT_NE(chain, nullptr);
    TEvaluationProcess* average = statistic(chain, CALCID_AVG);
    const QString rawPath = GetProcessPath(chain->GetRawDataProcess());
    const QString averagePath = GetProcessPath(average);
    ASSERT_FALSE(rawPath.isEmpty());
    ASSERT_TRUE(averagePath.startsWith(rawPath)) << averagePath.toStdString();
    // The first part of the scope ends up as the "_2" at the end of each id.
    const TIDString scope {QStringLiteral("2"), QString()};

    TWorkflowNode* wavelength = nullptr;
    // The caption prefix alone is not enough, since nodes below the average are wavelength nodes
    // too; the parent must be the raw data folder. The search stops at the first match.
    for (int i = 0; i < source().Count() && !wavelength; ++i)
        if (TWorkflowNode* n = source().GetWorkflowNode(i); n->Caption.startsWith(QLatin1String(WavelengthPrefix))
            && n->ParentNode() && n->ParentNode()->Caption == QLatin1String("Raw Data"))
            wavelength = n;
    ASSERT_NE(wavelength, nullptr);
    TWorkflowNode* averageNode = nullptr;
    for (int i = 0; i < source().Count() && !averageNode; ++i)
        if (TWorkflowNode* n = source().GetWorkflowNode(i); n->NodeProcess == average && !n->GroupData())
            averageNode = n;
    ASSERT_NE(averageNode, nullptr);

    struct Row {
        TWorkflowNode* node;
        QString oldId, removeId;
        bool rowCapable, formatData;
    };
    const QString w = wavelength->Caption;
    // Hides the row list of the fixture within this test. An empty oldId means that the ids of the
    // row are not compared in the loop; the average is checked by its ending afterwards.
    const Row rows[] = {
        // The top node: no ancestors, its caption up to the bracket, a chain is no process.
        {source().GetTestRunNode(chain->GetChainID()), "FL Kinetic _2", "FL Kinetic (2)_2", true, false},
        // Under the test settings' plate manager: no process path, but the remove form always has it.
        {node("Layout", chain), "Test Settings: Layout_2", "Test Settings: Layout" + rawPath + "_2", true, false},
        // Two ancestors with parents, nearest first, then the process path.
        {wavelength, "Raw Data: Data: " + w + ": " + rawPath + "_2", "Raw Data: Data: " + w + rawPath + "_2", true,
            true},
        // A process node over its wavelength nodes shows no data of its own.
        {averageNode, QString(), QString(), false, false},
    };
    for (const Row& row : rows) {
        ASSERT_NE(row.node, nullptr);
        SCOPED_TRACE(row.node->Caption.toStdString());
        EXPECT_EQ(row.node->GetNodeCaption(), row.node->Caption);
        if (!row.oldId.isEmpty()) {
            EXPECT_EQ(NodeOldId(*row.node, scope), row.oldId);
            EXPECT_EQ(NodeRemoveOldId(*row.node, scope), row.removeId);
        }
        EXPECT_EQ(row.node->IsRowCapable(), row.rowCapable);
        EXPECT_EQ(row.node->HasFormatData(), row.formatData);
    }
    // The ending is enough here: the process path of the average, which itself starts with that of
    // the raw data, and then the scope.
    EXPECT_TRUE(NodeOldId(*averageNode, scope).endsWith(": " + averagePath + "_2"))
        << NodeOldId(*averageNode, scope).toStdString();

    // A format reaches the one item of a node; a node of several items or none keeps its items as they are.
    TNumberFormatRec format;
    format.Digits = 7;
    format.Explicit = true;
    wavelength->SetNumberFormat(format);
    EXPECT_EQ(wavelength->GetNumberFormat().Digits, 7);

    // Closing the run while keeping its chain frees every node, each unregistered first.
    const int nodes = int(source().NodesOfChain(chain->GetChainID()).size());
    // Removes the registrations from the build, so that the list holds just what the close causes.
    settings.Calls.clear();
    select(node("Layout", chain));
    controller->CloseTestRun(true);
    EXPECT_EQ(settings.Calls.filter(QRegularExpression("^Unregister ")).size(), nodes)
        << settings.Calls.join('|').toStdString();
}

// The tree's selection moves to another run only after the views were refilled for it: until then the rows and
// the values the views read are the current run's, never those of the run whose node is still selected.
TEST_F(GeneratedWorkflow, ViewsReadTheCurrentRunWhileTheSelectionStillNamesTheRunLeft)
{
    // End-point data in the run left and three cycles in the current one, so the number of points
    // tells which run the values came from.
    TProcessChain& left = runs.Manager.OpenRun(TestRunBuilder(96).FillPlate().Build(), 8);
    controller->Build(&left);
    TProcessChain& current = runs.Manager.OpenRun(TestRunBuilder(96).Cycles(3).FillPlate().Build(), 9);
    controller->Build(&current);
    // -1 asks for the current run, which is the one opened last. Opening it is what makes the
    // selection below name a run that is no longer current.
    ASSERT_EQ(GetEngineProcessManager()->GetChain(-1), &current);
    TWorkflowNode* leftRaw = nullptr;
    for (TWorkflowNode* n : source().NodesOfChain(left.GetChainID()))
        if (n->DataList() && n->DataList()->Count() == 1 && !n->DataList()->Temperature)
            leftRaw = n;
    ASSERT_NE(leftRaw, nullptr);
    select(leftRaw);
    ASSERT_EQ(controller->FirstSelected(), leftRaw);

    // Refresh fills the rows anew and Renumber follows before the visible rows are counted and
    // read.
    controller->Refresh();
    rows.Renumber();
    ASSERT_GT(rows.VisibleCount(), 0);
    for (const int index : rows.GetDisplayOrder(true)) {
        const auto* shown = dynamic_cast<const TWorkflowNode*>(rows.InfoObject(index));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->ChainID, current.GetChainID()) << "row " << index << " " << shown->Caption.toStdString();
    }
    // Sized by the visible rows, so the refill above has to come first.
    TLines lines(size_t(rows.VisibleCount()));
    TRowContent contents(lines.size(), CONTID_UNDEF);
    int32_t group = 0;
    double minimum = 0, maximum = 0;
    bool unused = true;
    ASSERT_TRUE(
        controller->GetValues(1, 1, lines, group, contents, minimum, maximum, unused, false, false, true, 0, 0));
    EXPECT_EQ(lines[0].size(), 3u) << "the current run's three cycles";
}
