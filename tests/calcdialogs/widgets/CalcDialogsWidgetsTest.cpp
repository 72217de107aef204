// The calculation dialog and the kinetic range dialog as real widgets driven by QTest: pages and tabs, hints,
// Escape, bounds across a free, and editing ranges in the table.
#include "calcdialogs/widgets/CalcDialogsWidgets.h"
#include "calcdialogs/widgets/CalculationsDialog.h"
#include "calcdialogs/widgets/DefKinRangeDialog.h"
#include "core/ProgramState.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "core/widgets/GuiRegistry.h"
#include "core/widgets/HintWindows.h"
#include "data/testruns/TestRun.h"
#include "model/CalcObjects.h"
#include "tests/app/trees/TreeTestSupport.h"
#include "tests/calcdialogs/CalcDialogTestSupport.h"
#include "tests/support/gui/WidgetShots.h"
#include "tools/harness/EngineTestRuns.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Sets up what the dialog tests share: clean global program state, a 50-cycle run opened in the
// process manager, scripted message boxes and a factory of real views installed in the Gui slot. A
// test shows a dialog through its controller, takes the form from that controller, and then works
// the widgets while checking both what they show and what reached the run. TestRunSigned and the
// program state are global, so they are put back on both sides of a test.
class CalcDialogsWidgetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes before the assignments, so that the measurement type and kinetic time
        // set here are what a test starts from.
        ResetProgramState();
        ProgramState().CurrentMeasType = MESSID_TRF2;
        ProgramState().CurrentKineticTime = 490;
        // This global decides whether the range dialog is read-only. One test sets it to true, and
        // a value left over would disable the buttons that another test clicks.
        TestRunSigned = false;
        // The range test depends on the 50 cycles: a new range is expected to stop at cycle 50.
        // The manager owns the run and chain merely points at it.
        chain = &manager.OpenRun(TestRunBuilder(96).Cycles(50).Content("A", "X1", {"A01", "A02"}).Build());
    }
    void TearDown() override
    {
        TestRunSigned = false;
        ResetProgramState();
    }

    ScopedScriptedMessageBoxes boxes;
    ScopedProcessManager manager;
    TProcessChain* chain = nullptr;
    TCalcDialogsFactory factory {CalcDialogsViewMakers()};
    // Holds the factory's address and must stay declared after factory: members are destroyed in
    // reverse order, so this one goes while the factory still exists.
    TScopedGuiSlot<ICalcDialogsFactory> install {Gui().CalcDialogs, &factory};
};

// The controller must be a TCalculationController, because the result of the pointer cast is
// dereferenced directly; a form of another class makes the reference cast throw std::bad_cast.
// Call it again after acquiring a new controller, as the form belongs to the one passed in.
TCalculationsDialog& formOf(ICalculationController* controller)
{
    return dynamic_cast<TCalculationsDialog&>(dynamic_cast<TCalculationController*>(controller)->Form());
}

} // namespace

TEST_F(CalcDialogsWidgetsTest, EachKindOpensItsSheetAndTheButtonsFollowInOrder)
{
    ICalculationController* controller = AcquireCalculationController(nullptr, &manager);
    ASSERT_NE(controller, nullptr);
    TCalculationsDialog& form = formOf(controller);
    // The same i indexes the CalculationPages table and the tabs, so the order of the table has to
    // match the order in which the sheets are added. The trace names the process type when a check
    // fails.
    for (int i = 0; i < CalculationPageCount; ++i) {
        const TProcessType type = CalculationPages[size_t(i)].Type;
        SCOPED_TRACE(TProcessTypeNames[type]);
        controller->ShowDefineCalculations(type, {});
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.Pages()->currentIndex(), i);
        EXPECT_EQ(form.Pages()->currentWidget()->objectName(), CalculationPages[size_t(i)].SheetName);
    }
    EXPECT_EQ(form.Pages()->tabText(ChannelPageIndex), "TR-FRET Calculations");
    EXPECT_TRUE(form.Pages()->isTabVisible(ChannelPageIndex));
    // The loop has just made these two pages current in turn, yet their tabs stay out of the bar
    // for this run.
    EXPECT_FALSE(form.Pages()->isTabVisible(SpectrumPageIndex));
    EXPECT_FALSE(form.Pages()->isTabVisible(DifferentiationPageIndex));

    // Goes back to a page whose Apply button is enabled from the start, in contrast to the
    // corrections page further down.
    controller->ShowDefineCalculations(tpReplicateStat, {});
    auto* apply = form.findChild<QPushButton*>("BApply");
    auto* help = form.findChild<QPushButton*>("BHelp");
    auto* cancel = form.findChild<QPushButton*>("Cancel");
    ASSERT_TRUE(apply && help && cancel);
    EXPECT_TRUE(apply->isEnabled());
    // Tab order: the pages, Apply, Help, Close.
    QWidget* w = form.Pages();
    std::vector<QWidget*> order;
    // Walks the focus chain from the page widget and notes just the three buttons, so the controls
    // inside the pages do not matter. The chain is a ring; the limit of 200 steps ends the walk if
    // a button is not in it.
    for (int n = 0; n < 200 && order.size() < 3; ++n) {
        w = w->nextInFocusChain();
        if (w == apply || w == help || w == cancel)
            order.push_back(w);
    }
    EXPECT_EQ(order, (std::vector<QWidget*> {apply, help, cancel}));
    SaveWidgetShot(form, QStringLiteral("calculations-define"));

    // Clicking a tab changes the page through the controller: the corrections page waits for a change.
    form.Pages()->setCurrentIndex(0);
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_EQ(form.HelpContext(), 3310);

    // Change mode: no tabs, OK and Cancel.
    controller->ShowChangeCalculation(tpKineticCalculation, {});
    controller->EditKineticCalc(TKinCalcObj(), 0);
    EXPECT_FALSE(form.Pages()->tabBar()->isVisible());
    // Both pointers were found in define mode: change mode relabels the same two buttons instead
    // of making others.
    EXPECT_EQ(apply->text(), "&OK");
    EXPECT_EQ(cancel->text(), "&Cancel");
    EXPECT_EQ(form.windowTitle(), "Change Calculation");
    SaveWidgetShot(form, QStringLiteral("calculations-change"));
}

// The main window's command states disable every page before enabling the allowed ones, on every input change:
// the shown page stays the shown one and the controller's.
TEST_F(CalcDialogsWidgetsTest, PagesDisabledAndEnabledAgainKeepTheShownPage)
{
    ICalculationController* controller = AcquireCalculationController(nullptr, &manager);
    ASSERT_NE(controller, nullptr);
    TCalculationsDialog& form = formOf(controller);
    controller->ShowDefineCalculations(tpGoodBad, {});
    const int shown = form.Pages()->currentIndex();
    // Confirms that the tab index is also the index into CalculationPages, which the loop below
    // needs to leave out the right page.
    ASSERT_EQ(form.Pages()->currentWidget()->objectName(), CalculationPages[size_t(shown)].SheetName);
    // The pages change once, at the commit: the one left off is off, the shown one never was.
    const int other = shown == 0 ? 1 : 0;
    // Starts a round in which changes are collected until CommitPageStates. Qt moves the current
    // tab elsewhere when that tab is disabled, so switching the tabs off one by one at this point
    // would lose the shown page.
    controller->DisableAllPages();
    for (int i = 0; i < CalculationPageCount; ++i)
        if (i != other)
            controller->SetPageEnabled(CalculationPages[size_t(i)].Type, true);
    // The left-out page has been disabled in the round, but its tab must not show that before the
    // commit.
    EXPECT_TRUE(form.Pages()->isTabEnabled(other));
    controller->CommitPageStates();
    EXPECT_FALSE(form.Pages()->isTabEnabled(other));
    EXPECT_FALSE(form.Pages()->widget(other)->isEnabled());
    EXPECT_TRUE(form.Pages()->isTabEnabled(shown));
    EXPECT_EQ(form.Pages()->currentIndex(), shown);
    // The controller keeps its own current page, which could drift from the tab index, so it is
    // checked separately.
    EXPECT_EQ(dynamic_cast<TCalculationController*>(controller)->CurrentPage()->ProcessType(), tpGoodBad);
    // Outside such a round a page changes at once.
    controller->SetPageEnabled(CalculationPages[size_t(other)].Type, true);
    EXPECT_TRUE(form.Pages()->isTabEnabled(other));
}

// At the dialog's first size every tab shows whole, its caption level and unclipped, with the channel page's tab
// too; the keyboard walks them.
TEST_F(CalcDialogsWidgetsTest, EveryTabFitsTheFirstSizeAndReadsLevel)
{
    ICalculationController* controller = AcquireCalculationController(nullptr, &manager);
    TCalculationsDialog& form = formOf(controller);
    controller->ShowDefineCalculations(tpReplicateStat, {});
    form.resize(794, 372);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // One turn of the event loop lets the layout settle after the resize, before tab rectangles
    // are read.
    QTest::qWait(0);
    QTabBar* bar = form.Pages()->tabBar();
    int shown = 0;
    for (int i = 0; i < CalculationPageCount; ++i) {
        if (!bar->isTabVisible(i))
            continue;
        SCOPED_TRACE(bar->tabText(i).toStdString());
        ++shown;
        const QRect tab = bar->tabRect(i);
        EXPECT_TRUE(bar->rect().contains(tab)) << tab.y() << "+" << tab.height() << " of " << bar->height();
        // A tab wider than its text leaves room for the whole caption. A caption drawn sideways
        // would make the tab about as tall as the text is long, so a height under two text lines
        // shows that it runs level.
        EXPECT_GT(tab.width(), bar->fontMetrics().horizontalAdvance(bar->tabText(i)));
        EXPECT_LT(tab.height(), 2 * bar->fontMetrics().height());
    }
    // Hidden tabs were skipped, so this counts what a TR-FRET run shows. Adding a page that is
    // visible for such a run changes the number.
    EXPECT_EQ(shown, 14);
    SaveWidgetShot(form, QStringLiteral("calculations-first-size"));

    bar->setFocus();
    // Starts from the replicates page: Down must reach the channel page and Up must lead back.
    QTest::keyClick(bar, Qt::Key_Down);
    EXPECT_EQ(form.Pages()->currentWidget()->objectName(), "PChannel");
    QTest::keyClick(bar, Qt::Key_Up);
    EXPECT_EQ(form.Pages()->currentWidget()->objectName(), "PReplicates");
    FreeCalculationController();
}

TEST_F(CalcDialogsWidgetsTest, TabHintsEscapeAndBoundsAcrossAFree)
{
    int closed = 0;
    RecordingRequests events;
    events.OnDialogClosed = [&] { ++closed; };
    // The dialog reports its closing through events, which is passed by address and therefore has
    // to outlive this controller.
    ICalculationController* controller = AcquireCalculationController(nullptr, &manager, &events);
    controller->ShowDefineCalculations(tpReplicateStat, {});
    TCalculationsDialog& form = formOf(controller);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    QTabBar* tabs = form.Pages()->tabBar();
    // Sends the move straight to the widget and returns after it is handled, so the result does
    // not depend on where the real pointer is. The position is given both in widget and in screen
    // coordinates.
    const auto moveTo = [](QWidget* widget, QPoint at) {
        QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    };
    moveTo(tabs, tabs->tabRect(ChannelPageIndex).center());
    EXPECT_EQ(form.ShownHintIndex(), ChannelPageIndex);
    EXPECT_TRUE(form.HintWindow()->isVisible());
    auto* timer = form.findChild<QTimer*>("TabHintTimer");
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    SaveWidgetShot(form, QStringLiteral("calculations-hint"));
    // Stopped by hand so that a restart would be noticed: after a move of one pixel within the
    // same tab, an active timer would mean that the hint had started again.
    timer->stop();
    moveTo(tabs, tabs->tabRect(ChannelPageIndex).center() + QPoint(1, 1));
    EXPECT_FALSE(timer->isActive()); // the same tab does not start the hint again
    // This move goes to a group box and not to the tab bar, so the dialog must also notice the
    // mouse over its contents to take the hint away. An index of -1 means no hint.
    moveTo(form.Group(1), QPoint(5, 5));
    EXPECT_EQ(form.ShownHintIndex(), -1);
    EXPECT_FALSE(form.HintWindow()->isVisible());

    // Escape hides the dialog and reports the closing once. The controller survives it and shows
    // the dialog again below without being acquired anew.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(closed, 1);

    controller->ShowDefineCalculations(tpReplicateStat, {});
    // Bounds inside the offscreen screen: restored bounds are kept inside the screen that holds them.
    formOf(controller).setGeometry(60, 70, 720, 400);
    // The bounds have to outlast the controller and its form: the next controller opens at 720 by
    // 400. The size alone is compared, not the position.
    FreeCalculationController();
    controller = AcquireCalculationController(nullptr, &manager);
    controller->ShowDefineCalculations(tpReplicateStat, {});
    EXPECT_EQ(formOf(controller).size(), QSize(720, 400));
    FreeCalculationController();
}

TEST_F(CalcDialogsWidgetsTest, TheRangeDialogMakesEditsAndDeletesRanges)
{
    ShowKineticRangeDialog(chain);
    ASSERT_NE(factory.RangeDialog(), nullptr);
    auto& form = dynamic_cast<TDefKinRangeDialog&>(factory.RangeDialog()->Form());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTableWidget* table = form.Table();
    EXPECT_EQ(table->horizontalHeaderItem(TDefKinRangeDialog::ColStartCycle)->text(), "Start " + CycleWord().toLower());

    QTest::mouseClick(form.findChild<QPushButton*>("BNewRange"), Qt::LeftButton);
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, TDefKinRangeDialog::ColStopCycle)->text(), "50");
    // No cell was clicked: adding the row must itself open the editor for the start cycle.
    auto* editor = table->findChild<QSpinBox*>("StartCycleEdit");
    ASSERT_NE(editor, nullptr);
    // Selecting the old text makes the typed 7 replace it instead of being added to its digits.
    editor->selectAll();
    QTest::keyClicks(editor, "7");
    EXPECT_EQ(editor->value(), 7);
    QTest::keyClick(editor, Qt::Key_Return); // the view commits by a queued call
    // The table counts cycles from 1 and the range stores indexes from 0, so a typed 7 arrives as
    // 6.
    EXPECT_TRUE(QTest::qWaitFor([&] { return chain->Ranges().GetItem(0)->GetStartIndex() == 6; }, 5000));
    EXPECT_EQ(table->item(0, TDefKinRangeDialog::ColStartCycle)->text(), "7");
    SaveWidgetShot(form, QStringLiteral("range-dialog"));

    table->selectRow(0);
    // The answer must be queued before the click, because the question is asked and answered while
    // the click is being handled. Button 1 confirms the deletion.
    boxes.EnqueueButton(1);
    QTest::mouseClick(form.findChild<QPushButton*>("BDelRange"), Qt::LeftButton);
    EXPECT_EQ(boxes.Last().Text, "Do you really want to delete Range 1?");
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_EQ(chain->Ranges().Count(), 0);

    // Hidden, signed, shown again: read-only.
    CloseKineticRangeDialog();
    // Closing this way hides the form but keeps it, which is why form and table can still be used
    // below.
    EXPECT_FALSE(form.isVisible());
    // Set while the dialog is hidden, so the read-only state has to be worked out at each showing
    // and not once when the form is made.
    TestRunSigned = true;
    ShowKineticRangeDialog(chain);
    EXPECT_FALSE(form.findChild<QPushButton*>("BNewRange")->isEnabled());
    EXPECT_FALSE(form.findChild<QPushButton*>("BDelRange")->isEnabled());
    EXPECT_FALSE(table->isEnabled());
    SaveWidgetShot(form, QStringLiteral("range-dialog-signed"));

    // Escape is the Close button: the controller goes after its handler.
    QTest::keyClick(&form, Qt::Key_Escape);
    // The pointer is cleared by later event processing, hence the wait. Unlike
    // CloseKineticRangeDialog, Escape ends the controller, so form and table must not be used from
    // here on.
    EXPECT_TRUE(QTest::qWaitFor([&] { return factory.RangeDialog() == nullptr; }, 5000));
}

// The range dialog over copies of the generated installation, the runs opened as the main window opens them: the
// kinetic run 2 takes a new range, a typed start and a deletion; the signed run 5 takes nothing.
TEST(RangeDialogOnGeneratedRuns, AKineticRunIsEditedASignedRunIsReadOnly)
{
    // Declared first and so destroyed last, after the slot and the factory whose dialog shows
    // these runs.
    GeneratedRuns runs;
    TCalcDialogsFactory factory {CalcDialogsViewMakers()};
    TScopedGuiSlot<ICalcDialogsFactory> install {Gui().CalcDialogs, &factory};
    TProcessChain* kinetic = runs.Open(2);
    ASSERT_NE(kinetic, nullptr);
    EXPECT_FALSE(TestRunSigned);
    // The run may already have ranges, so later checks are relative to this count.
    const int rangesBefore = kinetic->Ranges().Count();

    ShowKineticRangeDialog(kinetic);
    ASSERT_NE(factory.RangeDialog(), nullptr);
    auto& form = dynamic_cast<TDefKinRangeDialog&>(factory.RangeDialog()->Form());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTableWidget* table = form.Table();
    ASSERT_EQ(table->rowCount(), rangesBefore);
    QTest::mouseClick(form.findChild<QPushButton*>("BNewRange"), Qt::LeftButton);
    ASSERT_EQ(table->rowCount(), rangesBefore + 1);
    // A new range goes to the end. Rows count from 0, so with two ranges before, the new one is
    // row 2, in the table as well as in the run's list.
    const int row = rangesBefore;
    EXPECT_EQ(table->item(row, TDefKinRangeDialog::ColStartCycle)->text(), "1");
    EXPECT_EQ(table->item(row, TDefKinRangeDialog::ColStopCycle)->text(), "30");
    auto* editor = table->findChild<QSpinBox*>("StartCycleEdit");
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "12");
    QTest::keyClick(editor, Qt::Key_Return);
    // Held across the edit, so the typed start must change this very object: 12 becomes index 11.
    // The deletion below ends its use.
    TRange* made = kinetic->Ranges().GetItem(row);
    EXPECT_TRUE(QTest::qWaitFor([&] { return made->GetStartIndex() == 11; }, 5000));
    EXPECT_EQ(table->item(row, TDefKinRangeDialog::ColStartCycle)->text(), "12");
    EXPECT_FALSE(table->item(row, TDefKinRangeDialog::ColStartTime)->text().isEmpty());
    SaveWidgetShot(form, QStringLiteral("range-dialog-run2"));

    table->selectRow(row);
    // This test has no fixture; the scripted boxes come with the opened runs.
    runs.Opening.Boxes.EnqueueButton(1);
    QTest::mouseClick(form.findChild<QPushButton*>("BDelRange"), Qt::LeftButton);
    EXPECT_EQ(table->rowCount(), rangesBefore);
    EXPECT_EQ(kinetic->Ranges().Count(), rangesBefore);
    CloseKineticRangeDialog();

    // The signed run: shown, nothing to press, nothing to edit.
    TProcessChain* signedRun = runs.Open(5);
    ASSERT_NE(signedRun, nullptr);
    // Opening the run sets this flag, which was false for run 2; the test does not set it itself.
    ASSERT_TRUE(TestRunSigned);
    const int signedRanges = signedRun->Ranges().Count();
    ShowKineticRangeDialog(signedRun);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_FALSE(form.findChild<QPushButton*>("BNewRange")->isEnabled());
    EXPECT_FALSE(form.findChild<QPushButton*>("BDelRange")->isEnabled());
    EXPECT_FALSE(table->isEnabled());
    // Goes past the disabled button straight to the controller, which must refuse the new range by
    // itself.
    factory.RangeDialog()->NewRange();
    EXPECT_EQ(signedRun->Ranges().Count(), signedRanges);
    SaveWidgetShot(form, QStringLiteral("range-dialog-run5-signed"));
    CloseKineticRangeDialog();
    FreeCalculationController();
}
