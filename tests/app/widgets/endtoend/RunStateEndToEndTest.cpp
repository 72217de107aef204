// What the real main window keeps of each open run's own state, on copies of the generated installation: a run
// opened without stored settings shows and stores its own colour range, and closing a run asks "Save changes?"
// (or tells a user of limited rights that nothing was saved) only when its user changed something of it.
#include "app/mainwindow/LegendLabels.h"
#include "core/GlobalGui.h"
#include "engine/EvaluationProcess.h"
#include "output/PageSetup.h"
#include "settings/SettingsContracts.h"
#include "tests/app/widgets/StoredRunSettings.h"
#include "tests/support/gui/WidgetShots.h"
#include "tools/harness/FakePrinterDevice.h"
#include "tools/harness/MainWindowOnRun.h"
#include "tools/harness/PrintGeneratorFakes.h"
#include "tools/harness/PrintTestSupport.h"
#include "tools/harness/XlsxReadBack.h"
#include "views/ViewContracts.h"
#include "views/table/TableViewController.h"
#include "views/widgets/TableView.h"
#include "views/widgets/ViewPages.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>

#include <functional>
#include <map>

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;
using namespace kivo::test;

namespace run_state_test {

struct RunWindow : MainWindowOnRun {
    explicit RunWindow(const std::vector<int32_t>& runs, bool loggedIn = true)
        : MainWindowOnRun(runs, loggedIn)
    { }
    ~RunWindow()
    {
        if (form && Chain())
            form->Controller().Closer().CloseAllTestRuns(false);
    }
    bool Load(int32_t run)
    {
        const bool done = form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {run}, false).Loaded == 1;
        QApplication::processEvents();
        return done;
    }
    TPlateColorSettings Colours() const { return form->GetPlateViewController()->GetColorSettings(); }
    // A change of the user's: the plate's colour mode.
    void ChangeColourMode(uint8_t mode)
    {
        TPlateColorSettings colours = Colours();
        colours.Mode = mode;
        form->GetPlateViewController()->SetColorSettings(colours);
    }
    // The run made current by a click on its node.
    bool MakeCurrent(int32_t run)
    {
        int32_t chainId = -1;
        return GetEngineProcessManager()->FindChainOfTestRun(run, chainId)
            && ClickNode(Workflow().GetDataSource()->GetTestRunNode(chainId)) && Chain()->GetRawDataTestRunID() == run;
    }
    void ShowPage(TPageIndex page)
    {
        form->WorkingPages()->setCurrentIndex(int(page));
        QApplication::processEvents();
    }
    // The boxes shown since the last call whose caption is the text.
    int Boxes(const QString& caption)
    {
        int count = 0;
        for (const auto& record : program.Boxes.Records())
            count += record.Caption == caption ? 1 : 0;
        program.Boxes.Clear();
        return count;
    }
    // The current run closed by the window's command, every question answered No.
    bool CloseRun()
    {
        program.Boxes.EnqueueButton(2);
        const int32_t run = Chain()->GetRawDataTestRunID();
        const bool done = Trigger(TestRunCommand::CloseTestRun);
        return done && form->Controller().Lifecycle().FindOpenChain(run) < 0;
    }
};

const QString SaveQuestion = QStringLiteral("Save changes?");

// Where the display rows of the current run disagree: the plate's order of rows against the legends of the plate
// and table pages and the numbers of the tree's "Row" column. Empty when all agree.
QStringList RowNumberDisagreements(RunWindow& w)
{
    QStringList found;
    TRows& rows = w.form->Controller().Rows();
    const std::vector<int> order = rows.GetDisplayOrder(true);
    for (const TPageIndex page : {TPageIndex::Plate, TPageIndex::Table}) {
        w.ShowPage(page);
        const TLegendEntries& legend = w.form->PagesRefresh().Legend(page);
        if (legend.Rows != std::vector<int32_t>(order.begin(), order.end()))
            found << QStringLiteral("page %1: the legend's rows are in another order").arg(int(page));
        for (size_t i = 0; i < legend.Texts.size(); ++i)
            if (!legend.Texts[i].Caption.startsWith(QStringLiteral("%1. ").arg(i + 1)))
                found << QStringLiteral("page %1: legend entry %2 reads %3")
                             .arg(int(page))
                             .arg(i + 1)
                             .arg(legend.Texts[i].Caption);
    }
    TWorkflowTreeView* view = w.form->WorkflowTree();
    view->expandAll();
    QApplication::processEvents();
    for (size_t i = 0; i < order.size(); ++i) {
        const auto* node = dynamic_cast<const TWorkflowNode*>(rows.InfoObject(order[i]));
        const QModelIndex index = node ? WorkflowTreeIndexOf(view, node) : QModelIndex();
        const QString shown = index.siblingAtColumn(1).data().toString();
        if (shown != QString::number(i + 1))
            found << QStringLiteral("the tree numbers the row shown %1. as %2").arg(i + 1).arg(shown);
    }
    return found;
}

double storedNumber(int32_t run, const QString& group, const QString& name)
{
    for (const QString& pair : StoredGroup(run, group))
        if (pair.startsWith(name + QLatin1Char('=')))
            return pair.mid(name.size() + 1).replace(QLatin1Char('@'), QLatin1Char('.')).toDouble();
    return std::nan("");
}

} // namespace run_state_test

using namespace run_state_test;

// Runs opened without stored settings after another run shows them: each shows and stores its own data's colour
// range, and closes without a question, also when opened and closed a second time. The first run's range used to be
// stored into the run opened after it, and the range shown afterwards asked "Save changes?" at every close.
TEST(RunStateEndToEnd, ARunWithoutStoredSettingsKeepsItsOwnColourRangeAndClosesWithoutAQuestion)
{
    const struct {
        int32_t Before;
        int32_t Run;
    } cases[] = {{1, 2}, {2, 1}, {1, 4}, {2, 9}, {9, 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "run " << c.Run << " after run " << c.Before);
        RunWindow w({c.Before});
        ASSERT_TRUE(w.Ready());
        ASSERT_TRUE(w.Load(c.Run));
        // A spectrum run's raw data hold no values: the plate's range is then 0 to 1000, its gradient unset.
        const TEvaluationProcess* raw = w.Raw();
        const bool values = !std::isnan(raw->GetMinValue(false));
        const double minimum = values ? raw->GetMinValue(false) : 0;
        const double maximum = values ? raw->GetMaxValue(false) : 1000;
        if (values) {
            EXPECT_NEAR(w.Colours().StartValG, minimum, 1e-9);
            EXPECT_NEAR(w.Colours().EndValG, maximum, 1e-9);
        }
        SaveWidgetShot(*w.form, QStringLiteral("run%1-after-run%2").arg(c.Run).arg(c.Before));
        const QString group = QStringLiteral("Microplate.GradientValues_%1").arg(c.Run);
        EXPECT_NEAR(storedNumber(c.Run, group, QStringLiteral("StartValG")), minimum, 1e-6);
        EXPECT_NEAR(storedNumber(c.Run, group, QStringLiteral("EndValG")), maximum, 1e-6);
        w.Boxes(SaveQuestion);
        ASSERT_TRUE(w.CloseRun());
        EXPECT_EQ(w.Boxes(SaveQuestion), 0);
        ASSERT_TRUE(w.Load(c.Run));
        if (values) {
            EXPECT_NEAR(w.Colours().EndValG, maximum, 1e-9);
        }
        ASSERT_TRUE(w.CloseRun());
        EXPECT_EQ(w.Boxes(SaveQuestion), 0) << "opened again";
    }
}

// What the user changed is asked for, and only that: a run whose colours were changed asks "Save changes?" (a user of
// limited rights is told that the changes were not saved); one whose node and pages were only looked at, and shown
// again as they were, does not. A limited user was told even of the pages shown.
TEST(RunStateEndToEnd, OnlyAChangeOfTheUsersIsAskedForOrToldOf)
{
    const struct {
        const char* What;
        bool LoggedIn;
        int32_t Run;
        TPageIndex LastPage;
        const char* Box;
    } cases[] = {
        {"full rights", true, 2, TPageIndex::Plate, "Save changes?"},
        {"limited rights", false, 11, TPageIndex::Protocol, "Changes not saved"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        RunWindow w({c.Run}, c.LoggedIn);
        ASSERT_TRUE(w.Ready());
        ASSERT_TRUE(w.Click(w.Raw()));
        for (const TPageIndex page : {TPageIndex::Table, TPageIndex::Signal, c.LastPage})
            if (w.form->WorkingPages()->isTabVisible(int(page)))
                w.ShowPage(page);
        const QString box = QString::fromLatin1(c.Box);
        w.Boxes(box);
        ASSERT_TRUE(w.CloseRun());
        EXPECT_EQ(w.Boxes(box), 0);

        ASSERT_TRUE(w.Load(c.Run));
        w.ChangeColourMode(pcmTwoColors);
        ASSERT_TRUE(w.CloseRun());
        EXPECT_EQ(w.Boxes(box), 1);
    }
}

// Run 1 saved with its table shown, then run 4 opened: Close All asks nothing of run 1, which the user left as saved
// (the walk: open:0 csv:1 save:56122 open:26402 closeall:48765).
TEST(RunStateEndToEnd, ARunSavedAndLeftForAnotherIsNotAskedForAgain)
{
    RunWindow w({1});
    ASSERT_TRUE(w.Ready());
    w.ShowPage(TPageIndex::Table);
    ASSERT_TRUE(w.Trigger(TestRunCommand::SaveTestRunSettings));
    ASSERT_TRUE(w.Load(4));
    w.Boxes(SaveQuestion);
    w.program.Boxes.EnqueueButton(2); // Save None, or No
    ASSERT_TRUE(w.Trigger(CalcCommand::CloseAll));
    EXPECT_EQ(w.Boxes(SaveQuestion), 0);
}

// Runs 10 and 2 closed by Close All > Save None and opened again, run 10 made current and closed: it asks nothing,
// unless the print list the user chose for it is kept as its print settings.
TEST(RunStateEndToEnd, ARunOpenedAgainAfterSaveNoneAsksOnlyForAPrintListChosen)
{
    ScopedPageSetup pageSetup;
    const TPrintGeneratorFlags savedFlags = PrintGeneratorFlags();
    FakePrinterDevice device(600);
    for (const bool print : {false, true}) {
        SCOPED_TRACE(print ? "a print list chosen" : "nothing done");
        RunWindow w({10, 2});
        ASSERT_TRUE(w.Ready());
        w.program.Boxes.EnqueueButton(2); // Save None, or No
        ASSERT_TRUE(w.Trigger(CalcCommand::CloseAll));
        ASSERT_EQ(w.Chain(), nullptr);
        ASSERT_TRUE(w.Load(10));
        ASSERT_TRUE(w.Load(2));
        ASSERT_TRUE(w.MakeCurrent(10));
        w.Boxes(SaveQuestion);
        if (print) {
            int shown = 0;
            ScopedScriptedPrintDialogs dialogs([&](ScriptedPrintDialog& dialog) {
                dialog.Script = [&](ScriptedPrintDialog& d) {
                    ++shown;
                    d.Items.clear();
                    d.AddPrintObject((*d.Args.Kinds)[pkTableView].get(), QString(), -1, -1, -1, -1, -1, nullptr);
                };
            });
            ASSERT_TRUE(w.Trigger(TestRunCommand::Print));
            PrintGeneratorFlags() = savedFlags;
            ASSERT_EQ(shown, 1);
        }
        ASSERT_TRUE(w.CloseRun());
        EXPECT_EQ(w.Boxes(SaveQuestion), print ? 1 : 0);
    }
}

// Close All with several runs open puts the question for all of them only when more than one has something to save;
// one changed run is asked alone, runs left unchanged ask nothing.
TEST(RunStateEndToEnd, CloseAllAsksForTheChangedRunsOnly)
{
    const QString allQuestion = QStringLiteral("Close All Testruns");
    const struct {
        const char* What;
        std::vector<int32_t> Changed;
        int AllQuestions;
        int RunQuestions;
    } cases[] = {
        {"nothing changed", {}, 0, 0},
        {"run 2 changed", {2}, 0, 1},
        {"runs 1 and 2 changed", {1, 2}, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        RunWindow w({1, 2, 9});
        ASSERT_TRUE(w.Ready());
        for (const int32_t run : c.Changed) {
            ASSERT_TRUE(w.MakeCurrent(run));
            w.ChangeColourMode(pcmThreeColors);
        }
        w.Boxes(SaveQuestion);
        w.program.Boxes.EnqueueButton(2); // Save None, or No
        ASSERT_TRUE(w.Trigger(CalcCommand::CloseAll));
        EXPECT_EQ(w.Chain(), nullptr);
        int all = 0;
        int run = 0;
        for (const auto& record : w.program.Boxes.Records()) {
            all += record.Caption == allQuestion ? 1 : 0;
            run += record.Caption == SaveQuestion ? 1 : 0;
        }
        w.program.Boxes.Clear();
        EXPECT_EQ(all, c.AllQuestions);
        EXPECT_EQ(run, c.RunQuestions);
    }
}

// Run 9's first wavelength moved behind its second, by a column drag in the table or by Select/Deselect Data Row
// twice on its node: the legends of plate and table and the tree's "Row" column number the rows as the plate shows
// them, also after Close All > Save All and opening the run again. The plate's legend kept the old order after a
// drag, and the tree numbered each node by the row it holds, not by where the row shows.
TEST(RunStateEndToEnd, AMovedRowIsNumberedAlikeByLegendTreeAndPlate)
{
    const auto dragFirstBehindSecond = [](RunWindow& w) {
        w.ShowPage(TPageIndex::Table);
        auto* view = w.form->TablePage()->findChild<TTableView*>();
        auto* table = dynamic_cast<TTableViewController*>(w.form->GetTableViewController());
        const auto columnOf = [&](int32_t position) {
            for (int c = 0; view && table && c < view->Model()->columnCount(); ++c)
                if (table->GetColumnRowPosition(view->Model()->ItemAt(c)) == position)
                    return c;
            return -1;
        };
        if (columnOf(1) < 0)
            return false;
        QHeaderView* header = view->Grid()->horizontalHeader();
        header->moveSection(header->visualIndex(columnOf(1)), header->visualIndex(columnOf(0)));
        QApplication::processEvents();
        return true;
    };
    const auto toggleFirstTwice = [](RunWindow& w) {
        TRows& rows = w.form->Controller().Rows();
        auto* first = dynamic_cast<TWorkflowNode*>(rows.InfoObject(rows.GetDisplayOrder(true).front()));
        for (int toggle = 0; toggle < 2; ++toggle)
            if (!first || !w.ClickNode(first) || !w.Trigger(CalcCommand::DeselectDataRow))
                return false;
        return true;
    };
    const struct {
        const char* What;
        std::function<bool(RunWindow&)> Move;
    } cases[] = {{"a column drag", dragFirstBehindSecond}, {"Select/Deselect Data Row", toggleFirstTwice}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        RunWindow w({9});
        ASSERT_TRUE(w.Ready());
        TRows& rows = w.form->Controller().Rows();
        const std::vector<int> before = rows.GetDisplayOrder(true);
        ASSERT_EQ(before.size(), 2u);
        ASSERT_TRUE(RowNumberDisagreements(w).isEmpty());

        ASSERT_TRUE(c.Move(w));
        ASSERT_EQ(rows.GetDisplayOrder(true), (std::vector<int> {before[1], before[0]}));
        EXPECT_EQ(RowNumberDisagreements(w).join(QLatin1Char('\n')).toStdString(), "");
        SaveWidgetShot(*w.form, QStringLiteral("run9-row-moved-%1").arg(&c - cases));

        w.program.Boxes.EnqueueButton(1); // Save changes? Yes
        ASSERT_TRUE(w.Trigger(CalcCommand::CloseAll));
        ASSERT_TRUE(w.Load(9));
        EXPECT_EQ(rows.GetDisplayOrder(true), (std::vector<int> {before[1], before[0]}));
        EXPECT_EQ(RowNumberDisagreements(w).join(QLatin1Char('\n')).toStdString(), "") << "opened again";
        SaveWidgetShot(*w.form, QStringLiteral("run9-row-moved-%1-reopened").arg(&c - cases));
    }
}

// The table's workbook sheet is named from the current run's own interval ticks: run 2 with all intervals ticked names
// it "All Intervals"; run 1 (no cycles) "End point", opened after it and made current again by a click; run 2 made
// current again its ticks again. Run 1 used to take its sheet's name from run 2's ticks.
TEST(RunStateEndToEnd, TheWorkbookSheetIsNamedFromTheCurrentRunsOwnIntervals)
{
    RunWindow w({2});
    ASSERT_TRUE(w.Ready());
    const auto sheetName = [&w] {
        w.ShowPage(TPageIndex::Table);
        KeptBooks kept;
        QTest::mouseClick(
            w.form->TablePage()->findChild<QPushButton*>(QStringLiteral("TExcelExportButton")), Qt::LeftButton);
        QApplication::processEvents();
        return kept.Books.size() == 1 && kept.Books.front()->SheetCount() > 0 ? kept.Books.front()->SheetName(0)
                                                                              : QString();
    };
    ASSERT_EQ(w.Chain()->GetRawDataTestRunID(), 2);
    w.ShowPage(TPageIndex::Table);
    // All intervals ticked in the list of interval groups, by a click.
    QComboBox* groups = w.form->TablePage()->IntervalGroupBox();
    groups->showPopup();
    QAbstractItemView* list = groups->view();
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }, 5000));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    groups->hidePopup();
    const QString allIntervals = groups->itemText(0);
    ASSERT_TRUE(allIntervals.startsWith(QStringLiteral("All ")));
    EXPECT_EQ(sheetName(), allIntervals);

    ASSERT_TRUE(w.Load(1));
    EXPECT_EQ(sheetName(), QStringLiteral("End point")) << "opened after run 2";
    ASSERT_TRUE(w.MakeCurrent(2));
    EXPECT_EQ(sheetName(), allIntervals);
    ASSERT_TRUE(w.MakeCurrent(1));
    EXPECT_EQ(sheetName(), QStringLiteral("End point")) << "made current";
}

namespace run_state_test {

// Every stored group of the run with its "Name=Value" pairs.
std::map<QString, QStringList> StoredGroups(int32_t run)
{
    std::map<QString, QStringList> groups;
    pugi::xml_document document;
    if (!LoadStoredRunSettings(run, document))
        return groups;
    for (const pugi::xpath_node& found : document.select_nodes("//Object")) {
        const QString id = QString::fromUtf8(found.node().attribute("ID").value());
        groups[id] = StoredGroup(run, id);
    }
    return groups;
}

// The groups stored before that are dropped or stored with other values after, one line each; empty when none. A
// group stored for the first time (a page shown for the first time) is no difference.
QString GroupDifferences(const std::map<QString, QStringList>& before, const std::map<QString, QStringList>& after)
{
    QStringList lines;
    for (const auto& [id, values] : before)
        if (const auto found = after.find(id); found == after.end())
            lines << id + QStringLiteral(": dropped");
        else if (found->second != values)
            lines << id + QStringLiteral(": ") + values.join(QLatin1Char(' ')) + QStringLiteral(" -> ")
                    + found->second.join(QLatin1Char(' '));
    return lines.join(QLatin1Char('\n'));
}

} // namespace run_state_test

// Run 4's spectrum chart settings, stored while its page was shown, stay stored when the run is opened again and saved
// without that page: unchanged by a save of nothing, and kept by a save of a colour change. The page not built left
// its groups out of the document, and the save dropped them without a word in the audit trail (the walk: open:86510
// open:53760 clickrun:69101 save:0 closeall:9750 open:87062 reopen:7515).
TEST(RunStateEndToEnd, ASaveKeepsTheStoredGroupsOfPagesNotShown)
{
    const QString axis = QStringLiteral("SpectrumCurveBottomX_4");
    RunWindow w({4});
    ASSERT_TRUE(w.Ready());
    w.ShowPage(TPageIndex::Spectrum);
    w.ShowPage(TPageIndex::Plate);
    ASSERT_TRUE(w.Trigger(TestRunCommand::SaveTestRunSettings));
    const std::map<QString, QStringList> stored = StoredGroups(4);
    ASSERT_TRUE(stored.contains(axis));
    EXPECT_TRUE(stored.at(axis).contains(QStringLiteral("Autoscale=True")));
    w.program.Boxes.EnqueueButton(2);
    ASSERT_TRUE(w.Trigger(CalcCommand::CloseAll));

    ASSERT_TRUE(w.Load(4));
    ASSERT_EQ(w.form->WorkingPages()->currentIndex(), int(TPageIndex::Plate));
    ASSERT_TRUE(w.Trigger(TestRunCommand::SaveTestRunSettings));
    EXPECT_EQ(GroupDifferences(stored, StoredGroups(4)).toStdString(), "") << "saved unchanged";

    w.ChangeColourMode(pcmTwoColors);
    ASSERT_TRUE(w.Trigger(TestRunCommand::SaveTestRunSettings));
    const std::map<QString, QStringList> changed = StoredGroups(4);
    ASSERT_TRUE(changed.contains(axis));
    EXPECT_EQ(changed.at(axis), stored.at(axis)) << "saved with a colour change";
}
