// The kinetic range dialog over a headless form on a 50-cycle run: new ranges, typed cycles, deletion, signed runs
// and ranges made elsewhere.
#include "calcdialogs/ranges/RangeDialogController.h"
#include "calcdialogs/pages/SharedEntries.h"
#include "core/GlobalGui.h"
#include "core/ProgramState.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "data/testruns/TestRun.h"
#include "engine/EngineState.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/RecordingErrorManager.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Runs the range dialog's controller against a form without a window and compares three places
// that must agree: the ranges in the chain, the controller's Rows and the rows the form shows.
// SetUp opens a run of 50 cycles, and ShowForChain makes the dialog follow that chain, so later
// changes to its ranges reach the form. Message boxes are scripted: a test queues the button to
// press and reads the recorded captions and texts. Range bounds are indices from 0, while the form
// shows cycles from 1.
class RangeDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        // Set after the reset. Over the 49 steps between 50 cycles, 490 makes 10 per cycle, and
        // the new-range test expects the last cycle at 490.
        ProgramState().CurrentKineticTime = 490;
        TestRunSigned = false;
        chain = OpenTestRun(TestRunBuilder(96).Cycles(50).Content("A", "X1", {"A01", "A02"}).Build());
    }
    void TearDown() override
    {
        // Closed while the chain still lives, because closing takes the dialog out of the
        // observers of the chain's ranges.
        dialog.Close();
        TestRunSigned = false;
        ResetProgramState();
    }
    THeadlessRangeDialogView& form() { return dynamic_cast<THeadlessRangeDialogView&>(dialog.Form()); }
    TRange* range(int32_t id) { return chain->Ranges().FindByID(id); }

    ScopedScriptedMessageBoxes boxes;
    std::unique_ptr<TProcessChain> chain;
    // Declared after the chain and the boxes, so it is destroyed before both.
    TRangeDialogController dialog;
};

} // namespace

TEST_F(RangeDialogTest, NewRangeSpansEveryCycleAndOpensTheStartEditor)
{
    // Before a chain is followed the form holds neutral defaults; the caption with the cycle word
    // and the maximum of 50 come with ShowForChain.
    EXPECT_EQ(form().StartCaption, "Start interval");
    EXPECT_EQ(form().CycleMaximum, 999);
    dialog.ShowForChain(chain.get());
    EXPECT_TRUE(form().Shown);
    EXPECT_EQ(form().StartCaption, "Start " + CycleWord().toLower());
    EXPECT_EQ(dialog.CycleCount(), 50);
    EXPECT_EQ(form().CycleMaximum, 50);
    dialog.NewRange();
    ASSERT_EQ(form().Rows.size(), 1u);
    ASSERT_EQ(dialog.Rows().size(), 1u);
    const TRangeRowText& row = form().Rows[0];
    EXPECT_EQ(row.Range, "Range 1");
    EXPECT_EQ(row.StartCycle, 1);
    EXPECT_EQ(row.StopCycle, 50);
    const TRangeTimeFormat times;
    EXPECT_EQ(row.StartTime, times.Text(0));
    EXPECT_EQ(row.StopTime, times.Text(490));
    EXPECT_TRUE(row.StopTime.endsWith(times.ShortUnit));
    EXPECT_EQ(form().Editing, 0);
}

TEST_F(RangeDialogTest, TypedCyclesAreClampedAndAStartAboveTheStopIsRefused)
{
    chain->AddRange(9, 19);
    dialog.ShowForChain(chain.get());
    struct Case {
        bool Start;
        int32_t Typed;
        int32_t StartCycle;
        int32_t StopCycle;
        const char* Message; // empty: accepted
    };
    const char* const startFirst = "The start cycle must be less or equal the stop cycle!";
    const char* const stopFirst = "The stop cycle must be higher or equal the start cycle!";
    // The cases share one range and build on each other. From cycles 1 to 20, a start of 0 is
    // clamped to 1, then a stop of 51 to 50. With the range at 30 to 50, a stop of 10 is refused
    // and both bounds stay. A start of 51 is clamped to 50 first and then accepted, since start
    // and stop may be equal.
    const Case cases[] = {
        {true, 0, 1, 20, ""},
        {false, 51, 1, 50, ""},
        {true, 30, 30, 50, ""},
        {false, 10, 30, 50, startFirst},
        {true, 51, 50, 50, ""},
        {false, 30, 50, 50, startFirst},
        {true, 10, 10, 50, ""},
        {false, 20, 10, 20, ""},
        {true, 25, 10, 20, stopFirst},
    };
    chain->Ranges().FindByID(0)->SetBounds(0, 19);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Start << " " << c.Typed);
        boxes.Clear();
        if (c.Start)
            dialog.SetStartCycle(0, c.Typed);
        else
            dialog.SetStopCycle(0, c.Typed);
        EXPECT_EQ(range(0)->GetStartIndex() + 1, c.StartCycle);
        EXPECT_EQ(range(0)->GetStopIndex() + 1, c.StopCycle);
        EXPECT_EQ(form().Rows[0].StartCycle, c.StartCycle);
        EXPECT_EQ(form().Rows[0].StopCycle, c.StopCycle);
        if (*c.Message) {
            ASSERT_EQ(boxes.Count(), 1);
            EXPECT_EQ(boxes.Last().Caption, "Define kinetic ranges");
            EXPECT_TRUE(boxes.Last().Text.startsWith(c.Message));
            EXPECT_TRUE(boxes.Last().Text.endsWith("Please change the range boundaries!"));
        } else {
            EXPECT_EQ(boxes.Count(), 0);
        }
    }
}

TEST_F(RangeDialogTest, AnEditDuringACalculationRestoresTheCell)
{
    ScopedRecordingErrors errors;
    chain->AddRange(4, 9);
    dialog.ShowForChain(chain.get());
    form().Rows[0].StartCycle = 3; // what the user typed
    {
        // The guard lives only in this block, so the edit falls into a running calculation and the
        // checks after it do not. The range starts at index 4, so the cell must go back from 3 to
        // 5.
        TCalculationGuard busy;
        dialog.SetStartCycle(0, 3);
    }
    EXPECT_EQ(range(0)->GetStartIndex(), 4);
    EXPECT_EQ(form().Rows[0].StartCycle, 5);
}

TEST_F(RangeDialogTest, DeletionKeepsUsedAndBaselineRanges)
{
    chain->AddRange(0, 9); // Range 1, used
    chain->AddBaselineRange(0, 2);
    chain->AddRange(10, 19); // Range 2
    chain->AddRange(20, 29); // Range 3
    // This process works on Range 1, which is what makes the range used and blocks its deletion.
    AddProcess<RangeCopyProcess>(*chain, RootOf(*chain)->GetID(), range(0));
    dialog.ShowForChain(chain.get());
    ASSERT_EQ(form().Rows.size(), 4u);

    // Nothing selected; one baseline alone.
    dialog.DeleteRanges();
    EXPECT_EQ(boxes.Last().Text, "Please select at least one range");
    form().Selected = {1};
    dialog.DeleteRanges();
    EXPECT_EQ(boxes.Last().Caption, "Deleting Baselines...");
    EXPECT_EQ(chain->Ranges().Count(), 4);

    // A No keeps everything.
    boxes.Clear();
    form().Selected = {0, 1, 2, 3};
    // Button 2 is No and button 1 is Yes. The selection survives the No, so the second attempt
    // runs on the same four rows.
    boxes.EnqueueButton(2);
    dialog.DeleteRanges();
    EXPECT_EQ(boxes.Last().Text, "Do you really want to delete all selected ranges?");
    EXPECT_EQ(chain->Ranges().Count(), 4);

    boxes.Clear();
    boxes.EnqueueButton(1);
    dialog.DeleteRanges();
    // Box 0 is the question, box 1 the refusal for the used range, box 2 the notice for the
    // baseline. Ranges 2 and 3 are still deleted, which leaves 4 - 2 = 2.
    ASSERT_EQ(boxes.Count(), 3);
    EXPECT_EQ(
        boxes.Records()[1].Text, "Range 1 is used and can not be deleted!\nPlease close the associated process first!");
    EXPECT_EQ(boxes.Records()[2].Caption, "Deleting Baselines...");
    EXPECT_EQ(chain->Ranges().Count(), 2);
    ASSERT_EQ(form().Rows.size(), 2u);
    EXPECT_EQ(form().Rows[0].Range, "Range 1");
    EXPECT_EQ(form().Rows[1].Range, "Baseline 1");
    EXPECT_EQ(dialog.Rows().size(), 2u);
    EXPECT_TRUE(form().Selected.empty());
}

TEST_F(RangeDialogTest, ASignedRunIsReadOnlyEvenWhenSignedWhileHidden)
{
    chain->AddRange(0, 9);
    dialog.ShowForChain(chain.get());
    EXPECT_TRUE(form().Editable);
    dialog.Close();
    // Signed while the dialog is closed, so the form has to pick up the flag when ShowForChain
    // runs again.
    TestRunSigned = true;
    dialog.ShowForChain(chain.get());
    EXPECT_FALSE(form().Editable);

    // Refused even if a control were still enabled.
    form().Editable = true;
    dialog.NewRange();
    form().Selected = {0};
    dialog.DeleteRanges();
    dialog.SetStartCycle(0, 5);
    EXPECT_EQ(chain->Ranges().Count(), 1);
    EXPECT_EQ(range(0)->GetStartIndex(), 0);
    // A refused action also sets the form back to read-only, and it does so without a message box.
    EXPECT_FALSE(form().Editable);
    EXPECT_EQ(boxes.Count(), 0);
}

TEST_F(RangeDialogTest, ARangeMadeElsewhereGivesOneRowAndClosingLetsTheChainGo)
{
    dialog.ShowForChain(chain.get());
    // Added to the chain and not through the dialog, so the row must come from the notification; a
    // second row would mean the range was entered twice.
    const int32_t number = chain->AddFullCycleRange();
    ASSERT_EQ(form().Rows.size(), 1u);
    ASSERT_EQ(dialog.Rows().size(), 1u);
    EXPECT_EQ(dialog.Rows()[0], range(number));

    // Changes made elsewhere show in the row.
    range(number)->SetBounds(4, 9);
    EXPECT_EQ(form().Rows[0].StartCycle, 5);

    dialog.Close();
    EXPECT_FALSE(form().Shown);
    EXPECT_EQ(dialog.Chain(), nullptr);
    EXPECT_FALSE(range(number)->Observers().Contains(&dialog));
    // The chain lives on after Close, so a dialog still listening would show a row here.
    chain->AddRange(1, 2);
    EXPECT_TRUE(form().Rows.empty());
    EXPECT_TRUE(dialog.Rows().empty());
}

// A run closed while the dialog follows its chain: the process manager frees the chain without telling the dialog,
// which must forget it and its ranges instead of calling into it (when it follows the next run, when a stale row is
// edited, when it goes). Under the sanitizers a call into the freed chain fails this test.
TEST_F(RangeDialogTest, AChainFreedByTheProcessManagerIsForgotten)
{
    ScopedProcessManager manager;
    TProcessChain& first = manager.OpenRun(TestRunBuilder(96).Cycles(20).Build(), 7);
    first.AddRange(0, 9);
    auto followed = std::make_unique<TRangeDialogController>();
    auto& view = dynamic_cast<THeadlessRangeDialogView&>(followed->Form());
    followed->ShowForChain(&first);
    ASSERT_EQ(view.Rows.size(), 1u);
    // Read now, because first is a dangling reference once the chain is deleted.
    const int32_t firstId = first.GetChainID();

    ASSERT_TRUE(manager.DeleteChain(firstId));
    EXPECT_EQ(followed->Chain(), nullptr);
    EXPECT_TRUE(followed->Rows().empty());
    EXPECT_TRUE(view.Rows.empty());
    // The table's cell edited after the run went: nothing to change.
    followed->SetStartCycle(0, 3);
    followed->NewRange();
    EXPECT_TRUE(view.Rows.empty());

    // The next run, which may get the freed chain's number and even its address, is followed from the start.
    TProcessChain& second = manager.OpenRun(TestRunBuilder(96).Cycles(30).Build(), 8);
    EXPECT_EQ(second.GetChainID(), firstId);
    followed->ShowForChain(&second);
    EXPECT_EQ(followed->Chain(), &second);
    second.AddFullCycleRange();
    ASSERT_EQ(view.Rows.size(), 1u);
    EXPECT_EQ(view.Rows[0].StopCycle, 30);

    // Freed after the second run went too.
    ASSERT_TRUE(manager.DeleteChain(second.GetChainID()));
    // Destroying the controller must not reach into the second chain, which is already gone.
    followed.reset();
}
