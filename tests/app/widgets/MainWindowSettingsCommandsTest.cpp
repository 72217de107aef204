// The real main window on the generated installation, offscreen: its reset commands reload the current run after
// their question, its template buttons and "Templates" drop-down reach the template commands, the layout commands
// are dispatched, the number-format commands follow the selected node, the display controls take the display
// modes and data rows, the decimal-separator box follows the separator, and the reader software's "bring to
// front" reaches the user switch.
#include "app/mainwindow/commands/CalculationCommands.h"
#include "app/mainwindow/commands/CommandLayout.h"
#include "app/mainwindow/commands/ShellCommands.h"
#include "app/mainwindow/commands/TemplateCommands.h"
#include "app/mainwindow/pages/DisplayControls.h"
#include "app/mainwindow/pages/NodeFormatController.h"
#include "app/mainwindow/pages/ViewRefresh.h"
#include "app/mainwindow/testruns/TestRunActivation.h"
#include "app/mainwindow/testruns/TestRunCommands.h"
#include "app/mainwindow/testruns/TestRunLifecycle.h"
#include "app/trees/WorkflowNodes.h"
#include "app/widgets/KivoMainWindow.h"
#include "app/widgets/pages/WorkingPageWidgets.h"
#include "app/widgets/ribbon/CommandRegistry.h"
#include "app/widgets/ribbon/MainCommandBars.h"
#include "app/widgets/ribbon/RibbonBar.h"
#include "app/widgets/startup/AboutWindow.h"
#include "app/widgets/trees/WorkflowTreeView.h"
#include "core/ProgramServices.h"
#include "core/boxes/ScriptedProgressBoxHandler.h"
#include "model/CalcObjects.h"
#include "platform/WindowMessages.h"
#include "settings/SettingsFactory.h"
#include "tests/app/mainwindow/TemplateFixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Button numbers queued for the scripted message boxes. An answer has to be queued before the
// command that asks, because Click triggers the command directly and returns only after the
// action's handlers have run.
enum : int { AnswerYes = 1, AnswerNo = 2 };

// One started installation with one main window, built anew by each test. When the start fails,
// the constructor stops before the window exists, so a test asserts started and exposed before it
// touches form. The factory exists only with scripted set, so only those tests may reach through
// it.
struct SettingsWindow {
    // scripted: the template and layout managers are the fixture's scripted ones.
    explicit SettingsWindow(bool scripted)
    {
        started = StartProgram(program, true);
        if (!started)
            return;
        // The scripted factory is made before the window and outlives it. It is handed the calls
        // list, in which the tests look up which manager or dialog a command reached.
        if (scripted)
            factory = std::make_unique<TemplateSettingsFactory>(calls);
        form = std::make_unique<TKivoMainWindow>();
        form->resize(1200, 800);
        form->show();
        // The result is kept rather than asserted here, since a GoogleTest ASSERT returns from its
        // function and cannot be used in a constructor.
        exposed = QTest::qWaitForWindowExposed(form.get());
    }
    ~SettingsWindow()
    {
        // The window lets go of the scripted managers before they go; the program's layout manager outlives the
        // runs the window leaves open.
        form.reset();
        // The body of a destructor runs before the members are destroyed, so program and factory
        // still exist at this point.
        if (started)
            GetSettingsFactory()->GetLayoutManager().Clear();
    }
    // Tells whether at least one run was loaded. AddSlope and Find work on the current chain
    // without a null check, so a test asserts this first.
    bool Open(int32_t run)
    {
        return form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {run}, false).Loaded > 0;
    }
    IEngineProcessManager& Engine() const { return *GetEngineProcessManager(); }
    // Asked from the engine on each call instead of being kept, so that after a reload the tests
    // see the chain that is current then and not a pointer to the one before.
    TProcessChain* Chain() const { return Engine().GetChain(); }
    // With no chain this gives -1, so a comparison with a run number fails as an ordinary
    // expectation instead of reading through null.
    int CurrentRun() const { return Chain() ? Chain()->GetRawDataTestRunID() : -1; }
    // The command's action as both bars show it, triggered as a click does.
    void Click(const QString& id) const
    {
        // The assertion leaves only this helper and the test carries on, so a missing action shows
        // up as a failure naming its id.
        QAction* action = form->Commands().Action(id);
        ASSERT_NE(action, nullptr) << id.toStdString();
        // Qt ignores trigger() on an action that was explicitly disabled, so a click on a
        // switched-off command does nothing, as it would for the user.
        action->trigger();
        // Queued events are handled before returning, so the expectations after a click see the
        // window after its deferred updates.
        QApplication::processEvents();
    }
    // A slope over cycles 1 to 5: a calculation the resets close.
    int32_t AddSlope() const
    {
        TProcessChain* chain = Chain();
        TKinCalcObj slope;
        slope.SetCalcType(KINID_SLOPE);
        // The range counts cycles from zero, so 0 to 4 stands for cycles 1 to 5. AddRange gives an
        // id, which is looked up again to get the range the calculation takes.
        slope.Range = chain->Ranges().FindByID(chain->AddRange(0, 4));
        // Preset to -1, which remains if no process id is written; the caller takes a value of 0
        // or more as success.
        int32_t id = -1;
        Engine().CreateKineticProcess(chain->GetRawDataProcessID(), slope, id, chain->GetChainID());
        return id;
    }
    // Gives the first match among the nodes below the current run's node, or null. The run node
    // itself is where the search starts, so the format test fetches that one separately.
    TWorkflowNode* Find(const std::function<bool(TWorkflowNode*)>& match) const
    {
        TWorkflowTreeDataSource& source = *form->Controller().Workflow().GetDataSource();
        for (TSelectableTreeNode* child : source.Descendants(source.GetTestRunNode(Chain()->GetChainID())))
            if (auto* node = static_cast<TWorkflowNode*>(child); match(node))
                return node;
        return nullptr;
    }
    void Focus(TWorkflowNode* node) const
    {
        TWorkflowGUIController& workflow = form->Controller().Workflow();
        // Read before FocusNode moves the selection, because the activation code is then told both
        // the node that was left and the node that was entered.
        TWorkflowNode* previous = workflow.FirstSelected();
        workflow.FocusNode(node);
        form->Controller().Activation().WorkflowTreeFocusedNodeChanged(true, previous, node);
        QApplication::processEvents();
    }
    TCommandState State(const char* id) const { return form->CommandStates().State(QString::fromLatin1(id)); }

    // Members are destroyed in reverse order, so the declaration order matters: form goes before
    // factory, factory before calls, and program last.
    StartedInstallation program;
    QStringList calls;
    std::unique_ptr<TemplateSettingsFactory> factory;
    bool started = false;
    bool exposed = false;
    std::unique_ptr<TKivoMainWindow> form;
};

} // namespace

TEST(MainWindowSettingsCommands, ResetCommandsAskAndReloadRun2)
{
    SettingsWindow w(false);
    ASSERT_TRUE(w.started && w.exposed);
    ScopedScriptedProgressBoxes progress;
    ASSERT_TRUE(w.Open(2));
    const struct {
        const char* id;
        const char* caption;
    } commands[] = {
        {TestRunCommand::ResetTestRunSettings, "Reset Test Run settings..."},
        {TestRunCommand::ClearTestRunSettings, "Clear Test Run settings..."},
    };
    // Both commands run on the same window, the second on the run that the first one reloaded.
    // That reload leaves a single process, so each round adds its own slope to have something to
    // lose.
    for (const auto& c : commands) {
        SCOPED_TRACE(c.id);
        ASSERT_GE(w.AddSlope(), 0);
        // The slope comes on top of the raw data's process, so the count is at least 2 here.
        // Declining must leave this number, while accepting must bring it down to 1.
        const int processes = w.Chain()->GetProcessCount();
        ASSERT_GT(processes, 1);
        // Kept as a number rather than as a chain pointer, so it can still be compared once the
        // command has run.
        const int32_t chainId = w.Chain()->GetChainID();

        // No: the run stays as it was.
        w.program.Boxes.Clear();
        w.program.Boxes.EnqueueButton(AnswerNo);
        w.Click(QString::fromLatin1(c.id));
        ASSERT_EQ(w.program.Boxes.Count(), 1);
        EXPECT_EQ(w.program.Boxes.Last().Caption, QString::fromLatin1(c.caption));
        EXPECT_EQ(w.Chain()->GetChainID(), chainId);
        EXPECT_EQ(w.Chain()->GetProcessCount(), processes);

        // Yes: run 2 is loaded again without its calculations and the window shows it.
        w.program.Boxes.EnqueueButton(AnswerYes);
        w.Click(QString::fromLatin1(c.id));
        // The boxes were not cleared after the declined question, so the total is 2: one for No
        // and one for Yes.
        EXPECT_EQ(w.program.Boxes.Count(), 2);
        EXPECT_EQ(w.CurrentRun(), 2);
        // A single chain shows that the reload replaced the open run instead of opening it a
        // second time beside the old one.
        EXPECT_EQ(w.Engine().GetChainCount(), 1);
        EXPECT_EQ(w.Chain()->GetProcessCount(), 1);
        EXPECT_TRUE(w.form->WorkingAreaVisible());
        EXPECT_TRUE(w.form->TestRunInfoGroup()->isVisible());
        // Compared by address: a page still holding the plate from before the reload would fail
        // here, even with the same contents.
        EXPECT_EQ(w.form->PlatePage()->ShownPlate(), w.Chain()->PlateManager()->GetPlate(0));
        EXPECT_TRUE(w.form->WorkflowTree()->model()->index(0, 0).data().toString().contains("(2)"));
        // Null means that no override cursor is left on Qt's stack, so a wait cursor set during
        // the reload was also taken back.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    // Reset Layout needs a changed layout: with the protocol's it is off and asks nothing.
    w.program.Boxes.Clear();
    EXPECT_FALSE(w.State(TestRunCommand::ResetLayout).Enabled);
    w.Click(QString::fromLatin1(TestRunCommand::ResetLayout));
    EXPECT_EQ(w.program.Boxes.Count(), 0);
}

TEST(MainWindowSettingsCommands, TemplateButtonAndTemplateListReachTheTemplateCommands)
{
    SettingsWindow w(true);
    ASSERT_TRUE(w.started && w.exposed);
    // Two names, so that the two ways in can be told apart: the button assigns Endpoint B and the
    // first item of the drop-down assigns Endpoint A.
    w.factory->Templates.Names = {QStringLiteral("Endpoint A"), QStringLiteral("Endpoint B")};
    ASSERT_TRUE(w.Open(2));
    TTemplateCommands& templates = w.form->Controller().Templates();
    ASSERT_TRUE(templates.Buttons().AddTemplateButton(QStringLiteral("Endpoint B"), QStringLiteral("B")));
    w.form->CommandStates().UpdateTemplateMenu();
    QApplication::processEvents();

    // The button's action shows in the bars, enabled by the listed template.
    QAction* button = w.form->Commands().Action(TemplateButtonId(0));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    EXPECT_TRUE(button->isEnabled());
    // Emptied so that the entry found below comes from this click and not from opening the run.
    w.calls.clear();
    w.Click(TemplateButtonId(0));
    EXPECT_TRUE(w.calls.contains(QStringLiteral("settings from Endpoint B for 2"))) << w.calls.join(u',').toStdString();
    EXPECT_EQ(w.CurrentRun(), 2);
    EXPECT_TRUE(w.form->WorkingAreaVisible());

    // The "Templates" drop-down lists both; its item assigns that template.
    QMenu* list = w.form->CommandBars().TemplateMenu();
    ASSERT_NE(list, nullptr);
    QStringList items;
    for (QAction* item : list->actions())
        items << item->text();
    EXPECT_EQ(items, templates.TemplateListNames());
    // Asserted, not just expected, because the first item is taken from the list right after.
    ASSERT_EQ(items.size(), 2);
    w.calls.clear();
    list->actions().front()->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(w.calls.contains(QStringLiteral("settings from Endpoint A for 2"))) << w.calls.join(u',').toStdString();

    // The create and layout commands reach their dialogs.
    w.calls.clear();
    w.Click(QString::fromLatin1(TestRunCommand::CreateTemplate));
    w.Click(QString::fromLatin1(TestRunCommand::ChangeTestRunLayout));
    w.Click(QString::fromLatin1(ShellCommand::ManageLayouts));
    // filter() finds the words anywhere in an entry, so this one may carry further text, whereas
    // contains() on the list needs the whole entry to match.
    EXPECT_EQ(w.calls.filter(QStringLiteral("template dialog")).size(), 1) << w.calls.join(u',').toStdString();
    EXPECT_TRUE(w.calls.contains(QStringLiteral("change layout dialog"))) << w.calls.join(u',').toStdString();
    EXPECT_TRUE(w.calls.contains(QStringLiteral("manage layouts")));
}

TEST(MainWindowSettingsCommands, ChangeLayoutStaysOffWhileTheCalculationDialogShows)
{
    SettingsWindow w(true);
    ASSERT_TRUE(w.started && w.exposed);
    ASSERT_TRUE(w.Open(2));
    const char* change = TestRunCommand::ChangeTestRunLayout;
    ASSERT_TRUE(w.State(change).Enabled);
    TCalculationCommands& calculations = w.form->Controller().Calculations();
    // The notification is called directly and no dialog opens, so the test covers only the effect
    // on the command's state.
    calculations.OnCalcDialogShown();
    EXPECT_FALSE(w.State(change).Enabled);
    // The rules of the run would switch it on; the dialog keeps it off.
    w.form->Controller().Lifecycle().EnableTestRunCommands(true, false);
    EXPECT_FALSE(w.State(change).Enabled);
    // Closing alone has to bring the command back; the run's rules are not applied a second time
    // in between.
    calculations.OnCalcDialogClosed();
    EXPECT_TRUE(w.State(change).Enabled);
}

TEST(MainWindowSettingsCommands, NumberFormatCommandsFollowTheSelectedNode)
{
    SettingsWindow w(false);
    ASSERT_TRUE(w.started && w.exposed);
    namespace S = ShellCommand;
    const char* formatIds[] = {S::FloatFormat, S::ScienceFormat, S::AddDot, S::ReduceDot, S::FixDigits};
    // The glyphs follow the decimal separator in force.
    const QChar separator = CurrentDecimalSeparator();
    EXPECT_EQ(w.State(S::FloatFormat).ImageIndex, NumberFormatImage(1, separator));
    EXPECT_EQ(w.State(S::ReduceDot).ImageIndex, NumberFormatImage(4, separator));
    EXPECT_EQ(w.State(TestRunCommand::ChangeFormatSettings).ImageIndex, NumberFormatImage(0, separator));

    ASSERT_TRUE(w.Open(2));
    // A node with exactly one data item leaves no doubt about which item the format commands
    // change.
    TWorkflowNode* data
        = w.Find([](TWorkflowNode* node) { return node->DataList() && node->DataList()->Count() == 1; });
    ASSERT_NE(data, nullptr);
    w.Focus(data);
    TEvaluationData* item = w.form->Controller().Workflow().GetSelectedDataItem();
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(w.State(S::FloatFormat).Enabled);
    EXPECT_TRUE(w.State(S::FloatFormat).Checked);
    // The digits in force before the click. If this is 2, for example, Increase Decimal must leave
    // 3 on the item.
    const int32_t digits = w.form->Controller().NodeFormats().Current().Digits;

    // Increase Decimal on the window's action: the node's own format, one digit more.
    w.Click(QString::fromLatin1(S::AddDot));
    EXPECT_TRUE(item->NumberFormat.Explicit);
    EXPECT_EQ(item->NumberFormat.Digits, digits + 1);
    // Scientific: the digit and fix buttons go off.
    w.Click(QString::fromLatin1(S::ScienceFormat));
    EXPECT_EQ(item->NumberFormat.Format, tnScience);
    EXPECT_TRUE(w.State(S::ScienceFormat).Checked);
    EXPECT_FALSE(w.State(S::AddDot).Enabled);
    EXPECT_FALSE(w.State(S::FixDigits).Enabled);

    // The run node carries no format: every format button is off.
    w.Focus(static_cast<TWorkflowNode*>(
        w.form->Controller().Workflow().GetDataSource()->GetTestRunNode(w.Chain()->GetChainID())));
    for (const char* id : formatIds)
        EXPECT_FALSE(w.State(id).Enabled) << id;
}

TEST(MainWindowSettingsCommands, DisplayModeAndDataRowsReachTheDisplayControls)
{
    SettingsWindow w(false);
    ASSERT_TRUE(w.started && w.exposed);
    ASSERT_NE(w.form->Controller().DisplayControls(), nullptr);
    ASSERT_TRUE(w.Open(2));
    w.Click(QString::fromLatin1(ShellCommand::CurveMode));
    EXPECT_EQ(w.form->Controller().Refresh().ViewMode(), TPlateViewMode::Curves);
    w.Click(QString::fromLatin1(ShellCommand::ValueMode));
    EXPECT_EQ(w.form->Controller().Refresh().ViewMode(), TPlateViewMode::Values);

    // Seven data rows: the tree, the plate and the table show the new rows, the run stays shown.
    w.form->Controller().DisplayControls()->ApplyDisplaySettings({7, false});
    QApplication::processEvents();
    TRows& rows = w.form->Controller().Rows();
    EXPECT_EQ(rows.Count(), 7);
    // Compared by address: the tree has to use the controller's own rows, since a copy with the
    // same count could fall out of step later.
    EXPECT_EQ(w.form->Controller().Workflow().Rows(), &rows);
    EXPECT_EQ(rows.RowMode, 1);
    EXPECT_TRUE(w.form->WorkflowTree()->model()->index(0, 0).data().toString().contains("(2)"));
    // Each page is brought to the front once with the new rows in place. No expectation follows,
    // so these steps only show that the pages can be displayed.
    w.form->WorkingPages()->setCurrentIndex(int(TPageIndex::Table));
    QApplication::processEvents();
    w.form->WorkingPages()->setCurrentIndex(int(TPageIndex::Plate));
    QApplication::processEvents();
}

TEST(MainWindowSettingsCommands, DecimalSeparatorBoxFollowsTheSeparatorInForce)
{
    SettingsWindow w(false);
    ASSERT_TRUE(w.started && w.exposed);
    QComboBox* box = w.form->CommandBars().Ribbon()->DecimalSeparatorBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parentWidget()->isVisibleTo(w.form.get()), TNodeFormatController::DecimalSeparatorBoxVisible());
    for (int index : {1, 0}) {
        // The signal is emitted by hand because QComboBox sends activated only for a user's
        // choice, not when the index is set from code.
        emit box->activated(index);
        QApplication::processEvents();
        const QChar separator = CurrentDecimalSeparator();
        // The expected index comes from the separator in force, not from the index that was sent:
        // a point gives 1 and anything else gives 0. If the separator is still a point after index
        // 0 was chosen, the box has to show 1.
        EXPECT_EQ(box->currentIndex(), separator == QLatin1Char('.') ? 1 : 0) << index;
        EXPECT_EQ(w.State(ShellCommand::FloatFormat).ImageIndex, NumberFormatImage(1, separator)) << index;
    }
    // The separator mode is set through a free function and does not belong to this window, so it
    // is put back to 0 for the tests that follow.
    SetDecimalSeparatorMode(0);
}

TEST(MainWindowSettingsCommands, BringToFrontFromTheReaderSoftwareReachesTheUserSwitch)
{
    SettingsWindow w(false);
    ASSERT_TRUE(w.started && w.exposed);
    ASSERT_TRUE(TMessagePort::instance()->isOpen());
    // The registry names another user: the question comes and is declined.
    w.program.Boxes.Clear();
    w.program.Boxes.EnqueueButton(AnswerNo);
    ASSERT_GE(BroadcastWindowMessage(BringToFrontMessage(), 0x0801), 1);
    // The message is handled in the event loop, so the test waits for the box, for up to ten
    // seconds, instead of expecting it as soon as the broadcast returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.program.Boxes.Count() > 0; }, 10000));
    ASSERT_EQ(w.program.Boxes.Count(), 1);
    EXPECT_EQ(w.program.Boxes.Last().Caption, QStringLiteral("Different User"));
}

TEST(MainWindowSettingsCommands, FirstShowSetsTheHelpContextsAndAboutShowsItsWindow)
{
    SettingsWindow w(false);
    ASSERT_TRUE(w.started && w.exposed);
    w.form->FirstShow();
    // The contexts are kept as text in each widget's whatsThis. The table is filled after
    // FirstShow, and a page index without a page would put a null in it, which the loop asserts
    // against first.
    const struct {
        QWidget* widget;
        const char* context;
    } cases[] = {
        {w.form->WorkingPages()->widget(int(TPageIndex::Plate)), "100"},
        {w.form->WorkingPages()->widget(int(TPageIndex::Table)), "200"},
        {w.form->WorkingPages()->widget(int(TPageIndex::Signal)), "400"},
        {w.form->WorkingPages()->widget(int(TPageIndex::Spectrum)), "500"},
        {w.form->WorkingPages()->widget(int(TPageIndex::Standards)), "600"},
        {w.form->WorkingPages()->widget(int(TPageIndex::Enzyme)), "650"},
        {w.form->ContentFilterTree(), "700"},
        {w.form->Navigation(), "800"},
        {w.form->WorkingPages()->widget(int(TPageIndex::Protocol)), "900"},
        {w.form->WorkingPages()->widget(int(TPageIndex::UserParameters)), "950"},
        {w.form->CommandBars().MenuBar(), "24"},
        {w.form->CommandBars().Ribbon(), "22"},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.widget, nullptr) << c.context;
        EXPECT_EQ(c.widget->whatsThis(), QString::fromLatin1(c.context)) << c.widget->objectName().toStdString();
    }

    w.Click(QString::fromLatin1(ShellCommand::About));
    ASSERT_NE(AboutForm(), nullptr);
    EXPECT_TRUE(AboutForm()->isVisible());
    // The window is reached through a free function and not through w, so the test closes it
    // itself.
    AboutForm()->close();
}

TEST(MainWindowSettingsCommands, F1ShowsTheHelpTopicOfTheFocusedControlElseOfTheActivePage)
{
    SettingsWindow w(false);
    ASSERT_TRUE(w.started && w.exposed);
    w.form->FirstShow();
    std::vector<int> shown;
    // Replaced by a recorder, so a test sees which context was asked for and how often.
    w.form->ShowHelp = [&shown](int context) { shown.push_back(context); };
    w.form->activateWindow();
    QApplication::setActiveWindow(w.form.get());
    // A widget has keyboard focus only while its window is active, so pressF1 would fail for every
    // control without this wait.
    ASSERT_TRUE(QTest::qWaitFor([&w] { return QApplication::activeWindow() == w.form.get(); }, 5000));
    // Gives the context that was asked for, -2 if the control never got the focus, or -1 if help
    // was called not at all or more than once. Neither is a topic number, so a failed comparison
    // tells which step went wrong.
    const auto pressF1 = [&](QWidget* focus) {
        shown.clear();
        focus->setFocus(Qt::OtherFocusReason);
        if (!QTest::qWaitFor([focus] { return focus->hasFocus(); }, 5000))
            return -2;
        QTest::keyClick(focus, Qt::Key_F1);
        return shown.size() == 1 ? shown.front() : -1;
    };
    // The content filter tree has its own topic; the workflow tree takes the navigation panel's.
    EXPECT_EQ(pressF1(w.form->ContentFilterTree()), 700);
    EXPECT_EQ(pressF1(w.form->WorkflowTree()), 800);

    ASSERT_TRUE(w.Open(2));
    QApplication::processEvents();
    // A control without a topic of its own takes its page's.
    w.form->WorkingPages()->setCurrentIndex(int(TPageIndex::Plate));
    // The page is switched before its grid is focused, because a control on a hidden tab cannot
    // take the focus.
    EXPECT_EQ(pressF1(w.form->PlatePage()->Grid()), 100);
    w.form->WorkingPages()->setCurrentIndex(int(TPageIndex::Table));
    EXPECT_EQ(pressF1(w.form->TablePage()->CycleBox()), 200);
}

TEST(MainWindowSettingsCommands, NavigationPanelAndRowColumnFollowTheirSwitches)
{
    SettingsWindow w(false);
    ASSERT_TRUE(w.started && w.exposed);
    ASSERT_TRUE(w.Open(2));
    QAction* showTree = w.form->CommandAction(QString::fromLatin1(ShellCommand::ShowNavTree));
    ASSERT_NE(showTree, nullptr);
    // "Show Navigation Tree" follows the panel however it was hidden or shown.
    for (const bool visible : {false, true, false, true}) {
        // The panel is switched directly and not through the action, so the check mark can only be
        // right if it follows the panel. Going round twice also catches a link that works once.
        w.form->Navigation()->setVisible(visible);
        QApplication::processEvents();
        EXPECT_EQ(showTree->isChecked(), visible) << visible;
    }
    // The "Row" column goes while the table shows spectra; the names take its width.
    TWorkflowTreeView* tree = w.form->WorkflowTree();
    ASSERT_GE(tree->header()->count(), 2);
    for (const bool visible : {false, true}) {
        tree->SetSelectionColumnVisible(visible);
        QApplication::processEvents();
        EXPECT_EQ(tree->isColumnHidden(1), !visible);
        // A hidden column counts as 0. With a viewport 300 wide and a Row column of 60, the names
        // need at least 240; with the column hidden they need the full 300.
        const int rowColumn = visible ? tree->header()->sectionSize(1) : 0;
        EXPECT_GE(tree->header()->sectionSize(0), tree->viewport()->width() - rowColumn) << visible;
    }
}

TEST(MainWindowSettingsCommands, MenuStyleSwitchKeepsTheNavigationPanelAsItWas)
{
    SettingsWindow w(false);
    ASSERT_TRUE(w.started && w.exposed);
    // Both starting states are needed: a style switch that always showed the panel would pass with
    // it shown, and one that always hid it would pass with it hidden.
    for (const bool docked : {true, false}) {
        w.form->Navigation()->setVisible(docked);
        for (const char* id : {ShellCommand::ClassicMenu, ShellCommand::ModernMenu}) {
            w.Click(QString::fromLatin1(id));
            EXPECT_EQ(w.form->Navigation()->isVisible(), docked) << id;
        }
    }
    // ModernMenu is the last id clicked in each round, so the modern style must be the one left in
    // force.
    EXPECT_TRUE(w.form->CommandBars().IsModern());
}
