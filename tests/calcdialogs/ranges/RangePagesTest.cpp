// The range-based calculation pages over a headless form on a 20-cycle run: the range boxes as ranges come, change
// and go, the smoothing width rules, the kinetic page's options, the questions of Apply, and every page's settings
// through change mode and back.
#include "calcdialogs/ranges/CurveSmoothPageController.h"
#include "calcdialogs/ranges/KineticPageController.h"
#include "core/GlobalGui.h"
#include "core/GlobalPaths.h"
#include "core/ProgramState.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "engine/SettingsObjects.h"
#include "engine/kinds/curves/BaselineCorrectionProcess.h"
#include "tests/calcdialogs/CalcDialogTestSupport.h"
#include "tools/harness/EngineTestRuns.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Drives the calculation pages that work on a range through their controllers and checks what
// leaves them on Apply. A test opens the page of one process type in a new controller; ranges
// added, changed or deleted on the chain afterwards reach the page by notification. Applying marks
// the page as changed and presses Apply, and accepted settings arrive in the callbacks of events,
// while questions and refusals go to scripted message boxes. Range bounds count from 0 and include
// both ends, so 0 to 3 is four cycles.
class RangePagesTest : public CalcPageFixture {
protected:
    void SetUp() override { OpenRun(TestRunBuilder(96).Cycles(20).Content("A", "X1", {"A01", "A02"})); }

    template <class Page> Page* open(TProcessType type)
    {
        // Makes a new controller on every call, so a page pointer from an earlier open belongs to
        // the former one. The tests fill events before they call open, because the controller is
        // made from it here.
        MakeController(events);
        controller->ShowDefineCalculations(type, {});
        return PageOf<Page>(type);
    }
    THeadlessCalculationsView& form() { return dynamic_cast<THeadlessCalculationsView&>(controller->Form()); }
    TRange* range(int32_t id) { return chain->Ranges().FindByID(id); }
    // The user changed a control and pressed Apply.
    void apply()
    {
        controller->DataChanged();
        controller->ApplyClick();
    }

    RecordingRequests events;
};

// Reads the name from the range behind each entry, not the text shown in the box, so each entry
// must point to a living range.
QStringList entryTexts(const TRangePageController& page)
{
    QStringList texts;
    for (const TRangeEntry& entry : page.RangeEntries())
        texts << entry.Range->Name();
    return texts;
}

} // namespace

TEST_F(RangePagesTest, SmoothingWidthIsOddAndBoundedByTheRange)
{
    chain->AddRange(0, 3); // Range 1: 4 cycles
    chain->AddRange(0, 9); // Range 2: 10
    chain->AddRange(0, 10); // Range 3: 11
    chain->AddRange(0, 2); // Range 4: 3, not listed
    chain->AddRange(0, 19); // Range 5: 20
    chain->AddRange(0, 5); // Range 6: 6
    auto* page = open<TCurveSmoothPageController>(tpSmoothCurve);
    ASSERT_NE(page, nullptr);
    // Range 4 is left out, so from here on list positions and range numbers differ: position 3 is
    // Range 5 and position 4 is Range 6.
    EXPECT_EQ(entryTexts(*page), QStringList({"Range 1", "Range 2", "Range 3", "Range 5", "Range 6"}));
    EXPECT_EQ(page->RangeCaption(), "Select range (only ranges with at least 4 " + CycleWord() + "s are shown):");
    EXPECT_EQ(page->WidthCaption(), "Number of moving " + CycleWord() + "s: (box car width)");

    struct Case {
        int Index;
        int32_t Maximum;
    };
    // The maximum is the largest odd number below the cycle count: 4 cycles give 3, 10 give 9, and
    // 11 give 9 as well, since 11 itself is not below 11.
    for (const Case c : {Case {0, 3}, Case {1, 9}, Case {2, 9}}) {
        page->SelectRangeIndex(c.Index);
        EXPECT_TRUE(page->WidthEnabled());
        EXPECT_EQ(page->WidthMaximum(), c.Maximum) << c.Index;
        EXPECT_EQ(page->WidthBoundsText(), QStringLiteral("(minimum 3, maximum %1,\rodd numbers only)").arg(c.Maximum));
    }

    struct Entry {
        const char* Text;
        bool Accepted;
        const char* Error;
        const char* Held;
    };
    // The range with 11 cycles and maximum 9 is still selected. An even number within the bounds
    // is refused with a message, a fraction without one, and both stay in the box as typed. 12 is
    // even too, but is held at 9 and so accepted.
    const Entry entries[] = {
        {"4", false, "Only odd values are allowed", "4"}, {"3.5", false, "", "3.5"}, {"7", true, "", "7"},
        {"12", true, "", "9"}, // held at the maximum
    };
    for (const Entry& e : entries) {
        QString error;
        EXPECT_EQ(page->EnterWidth(QString::fromUtf8(e.Text), error), e.Accepted) << e.Text;
        EXPECT_EQ(error, e.Error) << e.Text;
        EXPECT_EQ(page->WidthText(), e.Held) << e.Text;
    }

    // From 20 cycles at 15 to 6 cycles: 3; a width of 5 stays.
    QString error;
    // Position 3 has 20 cycles, so 15 is within its maximum of 19. Position 4 has 6 cycles and a
    // maximum of 5: 15 no longer fits and falls back to 3, not to 5, while 5 just fits and stays.
    page->SelectRangeIndex(3);
    page->EnterWidth(QStringLiteral("15"), error);
    page->SelectRangeIndex(4);
    EXPECT_EQ(page->WidthText(), "3");
    page->SelectRangeIndex(3);
    page->EnterWidth(QStringLiteral("5"), error);
    page->SelectRangeIndex(4);
    EXPECT_EQ(page->WidthText(), "5");

    // No range: 3, disabled, the request.
    page->SelectRangeIndex(-1);
    EXPECT_FALSE(page->WidthEnabled());
    EXPECT_EQ(page->WidthText(), "3");
    EXPECT_EQ(page->WidthBoundsText(), "(minimum 3, maximum unknown: please select a range first!\rOdd numbers only");
    EXPECT_EQ(page->PreviewData(), nullptr);
}

TEST_F(RangePagesTest, RangeBoxesListByLengthFollowChangesAndLoseDeletedRanges)
{
    chain->AddRange(4, 4); // Range 1: one cycle
    chain->AddRange(0, 2); // Range 2: three
    chain->AddRange(0, 3); // Range 3: four
    // Scaling lists even a range of one cycle; differentiation needs four, so only Range 3
    // qualifies there.
    auto* scaling = open<TCurveScalingPageController>(tpScalingCurve);
    EXPECT_EQ(entryTexts(*scaling), QStringList({"Range 1", "Range 2", "Range 3"}));
    auto* diff = dynamic_cast<TCurveDiffPageController*>(controller->Page(DifferentiationPageIndex));
    diff->ShowPage();
    EXPECT_EQ(entryTexts(*diff), QStringList({"Range 3"}));
    EXPECT_EQ(diff->RangeCaption(), "Select range (only ranges with at least 4 " + CycleWord() + "s are shown):");

    // A changed range keeps the selected position; deleting the selected range selects the first.
    scaling->SelectRangeIndex(2);
    // Indices 0 to 5 are shown as cycles 1 to 6, hence the " - 6 (" looked for in the entry text.
    range(2)->SetBounds(0, 5);
    EXPECT_EQ(scaling->RangeIndex(), 2);
    EXPECT_EQ(scaling->RangeEntries()[2].Text, RangeEntryText(*range(2)));
    EXPECT_TRUE(scaling->RangeEntries()[2].Text.contains(QStringLiteral(" - 6 (")));
    chain->Ranges().DeleteRange(range(2));
    EXPECT_EQ(scaling->RangeIndex(), 0);
    EXPECT_EQ(scaling->CurrentRange(), range(0));
    // The differentiation page listed only the deleted range, so it has no first entry to fall
    // back to.
    EXPECT_EQ(diff->CurrentRange(), nullptr);

    // The kinetic page appends, rewrites and removes entries.
    auto* kinetic = dynamic_cast<TKineticPageController*>(controller->Page(PageIndexOfType(tpKineticCalculation)));
    kinetic->ShowPage();
    EXPECT_EQ(entryTexts(*kinetic), QStringList({"Range 1", "Range 2"}));
    chain->AddRange(0, 19);
    EXPECT_EQ(entryTexts(*kinetic), QStringList({"Range 1", "Range 2", "Range 3"}));
    range(1)->SetBounds(2, 9);
    EXPECT_EQ(kinetic->RangeEntries()[1].Text, RangeEntryText(*range(1)));
    // The range that was Range 3 reads Range 2 afterwards: the numbers in the names close up after
    // a deletion, so a name is no lasting key for a range.
    chain->Ranges().DeleteRange(range(1));
    EXPECT_EQ(entryTexts(*kinetic), QStringList({"Range 1", "Range 2"}));
}

TEST_F(RangePagesTest, ApplyWithoutRangeOffersToCreateOneAndAppliesNothing)
{
    int confirmed = 0;
    events.KineticCalcConfirmed = [&](const TKinCalcObj&) { ++confirmed; };
    events.SmoothingConfirmed = [&](const TSmoothObj&) { ++confirmed; };
    events.ScalingConfirmed = [&](TRange*) { ++confirmed; };
    events.DifferentiationConfirmed = [&](const TDiffCurveObj&) { ++confirmed; };
    struct Case {
        TProcessType Type;
        const char* Text;
    };
    const Case cases[] = {
        {tpKineticCalculation, "Please select a range for the calculation!"},
        {tpSmoothCurve, "Please select a range for the moving average!"},
        {tpScalingCurve, "Please select a range for scaling!"},
        {tpDiffCurve, "Please select a range for the calculation!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Type));
        // Removes the range the previous case created; taking item 0 until none is left works
        // while the list shrinks.
        while (chain->Ranges().Count() > 0)
            chain->Ranges().DeleteRange(chain->Ranges().GetItem(0));
        auto* page = open<TRangePageController>(c.Type);
        ASSERT_NE(page, nullptr);
        boxes.Clear();
        boxes.EnqueueButton(2);
        apply();
        EXPECT_EQ(boxes.Last().Caption, "No range selected");
        EXPECT_EQ(boxes.Last().Icon, ICON_INFORMATION);
        EXPECT_TRUE(boxes.Last().Text.startsWith(QString::fromUtf8(c.Text)));
        EXPECT_EQ(chain->Ranges().Count(), 0);

        // Button 1 accepts the offer: the range is created and selected on the page, yet this
        // Apply still confirms nothing and the counter stays 0.
        boxes.EnqueueButton(1);
        apply();
        ASSERT_EQ(chain->Ranges().Count(), 1);
        EXPECT_EQ(page->CurrentRange(), chain->Ranges().GetItem(0));
        EXPECT_EQ(confirmed, 0);
    }
}

TEST_F(RangePagesTest, ABaselineOverlapIsAskedOnlyOnTheKineticAndSmoothingPages)
{
    TBaseLineObj baseline;
    // The baseline covers indices 0 to 2 and the range added below 0 to 9, so they share three
    // cycles and the pages that check have something to ask.
    baseline.Range = range(chain->AddBaselineRange(0, 2));
    AddProcess<TBaselineCorrectionProcess>(*chain, RootOf(*chain)->GetID(), baseline);
    chain->AddRange(0, 9);
    int confirmed = 0;
    events.KineticCalcConfirmed = [&](const TKinCalcObj&) { ++confirmed; };
    events.SmoothingConfirmed = [&](const TSmoothObj&) { ++confirmed; };
    events.ScalingConfirmed = [&](TRange*) { ++confirmed; };
    events.DifferentiationConfirmed = [&](const TDiffCurveObj&) { ++confirmed; };
    struct Case {
        TProcessType Type;
        bool Asks;
    };
    for (const Case c : {Case {tpKineticCalculation, true}, Case {tpSmoothCurve, true}, Case {tpScalingCurve, false},
             Case {tpDiffCurve, false}}) {
        SCOPED_TRACE(int(c.Type));
        auto* page = open<TRangePageController>(c.Type);
        // Makes sure the page really works on the corrected data; on another input the two cases
        // without a question could pass for the wrong reason.
        ASSERT_TRUE(dynamic_cast<TBaselineCorrectionProcess*>(page->InputProcess(1)));
        boxes.Clear();
        confirmed = 0;
        boxes.EnqueueButton(2);
        apply();
        EXPECT_EQ(boxes.Count(), c.Asks ? 1 : 0);
        EXPECT_EQ(confirmed, c.Asks ? 0 : 1);
        if (!c.Asks)
            continue;
        EXPECT_EQ(boxes.Last().Text, "The selected Range overlaps the baseline!\rContinue anyway?");
        boxes.EnqueueButton(1);
        apply();
        EXPECT_EQ(confirmed, 1);
    }
}

TEST_F(RangePagesTest, KineticOptionsFollowTheCalculationAndTheRun)
{
    chain->AddRange(5, 5); // one cycle
    EnableQuantile = true;
    auto* page = open<TKineticPageController>(tpKineticCalculation);
    ASSERT_EQ(page->Calculations().size(), 14u);
    EXPECT_EQ(page->Calculations()[KINID_MEDIAN].Caption, "Median / Quantile");
    EXPECT_EQ(page->Calculations()[KINID_SLOPE].ThresholdValue, -1.0);
    EXPECT_EQ(page->SlopeTypes()[size_t(page->SlopeIndex())].Name, "/sec");

    // Threshold, slope unit, slope width and direction, percent.
    const std::array<const char*, 14> shown = {
        "-U--", "T---", "----", "----", "----", "----", "----", "----", "----", "----", "----", "-UW-", "--W-", "---P"};
    for (int id = 0; id < 14; ++id) {
        page->SelectCalcIndex(id);
        // A dash in the mask means hidden, and hidden controls are checked as strictly as visible
        // ones. Id 11, "-UW-", must show the slope unit and the slope width but neither threshold
        // nor percent.
        const QString expected = QString::fromUtf8(shown[size_t(id)]);
        EXPECT_EQ(page->ThresholdVisible(), expected[0] == 'T') << id;
        EXPECT_EQ(page->SlopeTypeVisible(), expected[1] == 'U') << id;
        EXPECT_EQ(page->SlopeWidthVisible(), expected[2] == 'W') << id;
        EXPECT_EQ(page->PercentVisible(), expected[3] == 'P') << id;
    }
    // A single-cycle range allows width 2 only.
    EXPECT_EQ(page->SlopeWidthMaximum(), 2);
    EXPECT_EQ(page->SlopeWidth(), 2);

    // The caption keeps what the switch said at the first fill; the units start by measurement type.
    EnableQuantile = false;
    struct Case {
        TMessTypID Type;
        const char* Unit;
    };
    for (const Case c : {Case {MESSID_ALPHA, "/ms"}, Case {MESSID_TRF, "/µs"}, Case {MESSID_TRF2, "/µs"},
             Case {MESSID_ABSORP, "/sec"}}) {
        // Set before open, as the page picks its starting unit from the measurement type when it
        // is set up; each case therefore needs a fresh page.
        ProgramState().CurrentMeasType = c.Type;
        auto* fresh = open<TKineticPageController>(tpKineticCalculation);
        EXPECT_EQ(fresh->SlopeTypes()[size_t(fresh->SlopeIndex())].Name, QString::fromUtf8(c.Unit));
        EXPECT_EQ(fresh->Calculations()[KINID_MEDIAN].Caption, "Median");
        fresh->SelectCalcIndex(KINID_MEDIAN);
        EXPECT_FALSE(fresh->PercentVisible());
    }
}

TEST_F(RangePagesTest, ChangeModeHandsBackWhatEachPageWasGiven)
{
    chain->AddRange(0, 3);
    chain->AddRange(2, 11); // Range 2: 10 cycles
    TEvaluationProcess* input = RootOf(*chain);
    std::vector<TKinCalcObj> kinetics;
    std::vector<TSmoothObj> smoothings;
    std::vector<TDiffCurveObj> diffs;
    std::vector<TRange*> scalings;
    events.KineticCalcConfirmed = [&](const TKinCalcObj& s) { kinetics.push_back(s); };
    events.SmoothingConfirmed = [&](const TSmoothObj& s) { smoothings.push_back(s); };
    events.DifferentiationConfirmed = [&](const TDiffCurveObj& s) { diffs.push_back(s); };
    events.ScalingConfirmed = [&](TRange* r) { scalings.push_back(r); };
    // The order counts: open makes the new controller, the edited process is set before change
    // mode is shown, and the input is chosen last. The test's Edit call comes after this, and
    // apply after that.
    auto change = [&](TProcessType type) {
        open<TRangePageController>(type);
        controller->SetPageEditedProcess(type, input);
        controller->ShowChangeCalculation(type, {});
        controller->SelectPageInput(type, input->GetID(), 1);
    };

    for (int id = KINID_SLOPE; id <= KINID_MEDIAN; ++id) {
        TKinCalcObj settings;
        settings.SetCalcType(TKineticCalc(id));
        // Nine decimals, so a value that went through a shortened text would not compare equal
        // below.
        settings.ThresholdValue = 0.123456789;
        settings.SlopeWidthValue = 6;
        settings.RisingValue = false;
        settings.SlopeType = stmSec;
        settings.QuantilePercent = 30;
        change(tpKineticCalculation);
        controller->EditKineticCalc(settings, 1);
        apply();
        ASSERT_EQ(kinetics.size(), size_t(id + 1));
        // The settings went in without a range; the 1 in the Edit call chose it. It is filled in
        // now so that IsEqual compares against the range the page must have added.
        settings.Range = range(1);
        EXPECT_TRUE(kinetics.back().IsEqual(settings)) << id;
        EXPECT_EQ(kinetics.back().ThresholdValue, 0.123456789);
    }

    change(tpSmoothCurve);
    // 7 is odd and within the maximum of 9 for the 10 cycles of range(1), so it passes the page
    // unchanged.
    controller->EditCurveSmooth(7, 1);
    apply();
    ASSERT_EQ(smoothings.size(), 1u);
    EXPECT_EQ(smoothings[0].AvgWidth, 7);
    EXPECT_EQ(smoothings[0].Range, range(1));

    change(tpDiffCurve);
    controller->EditCurveDiff(2, 1);
    apply();
    ASSERT_EQ(diffs.size(), 1u);
    EXPECT_EQ(diffs[0].Order, 2);
    EXPECT_EQ(diffs[0].Range, range(1));

    change(tpScalingCurve);
    controller->EditCurveScaling(1);
    apply();
    EXPECT_EQ(scalings, std::vector<TRange*>({range(1)}));

    // Orders outside 1 .. cycles - 1 are refused.
    for (const char* order : {"0", "x", "10"}) {
        // range(1) has 10 cycles, so 9 is the highest order allowed and "10" the first one too
        // high; "0" is just below the lowest and "x" is no number. The valid order 2 is set first,
        // so only the typed text can cause the refusal.
        change(tpDiffCurve);
        controller->EditCurveDiff(2, 1);
        dynamic_cast<TCurveDiffPageController*>(controller->Page(DifferentiationPageIndex))
            ->SetOrderText(QString::fromUtf8(order));
        boxes.Clear();
        apply();
        EXPECT_EQ(boxes.Last().Text, "Please insert a valid differentiation grade!") << order;
    }
    // Still the one entry from the valid order: none of the refused texts got through to the
    // callback.
    EXPECT_EQ(diffs.size(), 1u);
}

TEST_F(RangePagesTest, ARangeDeletedWhileHiddenLeavesThePageAtOnce)
{
    chain->AddRange(0, 9);
    auto* page = open<TCurveSmoothPageController>(tpSmoothCurve);
    ASSERT_EQ(page->CurrentRange(), range(0));
    ASSERT_NE(page->PreviewData(), nullptr);
    EXPECT_EQ(page->PreviewData()->size(), 96u);
    // The page outlives the closed form and must still hear of the deletion, or it would keep a
    // pointer to a freed range.
    form().CloseForm();
    chain->Ranges().DeleteRange(range(0));
    EXPECT_EQ(page->CurrentRange(), nullptr);
    EXPECT_TRUE(page->RangeEntries().empty());
    // Change mode reads the page's range when the input is chosen: nothing freed is reached.
    controller->SetPageEditedProcess(tpSmoothCurve, RootOf(*chain));
    controller->SelectPageInput(tpSmoothCurve, RootOf(*chain)->GetID(), 1);
    EXPECT_EQ(page->PreviewData(), nullptr);
}
