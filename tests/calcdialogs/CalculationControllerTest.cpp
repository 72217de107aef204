// The calculation dialog's controller over a headless form: the first usable page, tabs by measurement type,
// define and change mode, the input lists, frees during an Apply, types without a page.
#include "calcdialogs/CalculationController.h"
#include "calcdialogs/pages/CorrectionPage.h"
#include "core/ProgramState.h"
#include "core/widgets/GuiRegistry.h"
#include "model/CalcObjects.h"
#include "tests/calcdialogs/CalcDialogTestSupport.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/RecordingErrorManager.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// A replicate statistics page that hands its request on.
class TestReplicatePage : public TUnbuiltPageController {
public:
    TestReplicatePage(ICalculationsView* form, TCalculationController* controller)
        : TUnbuiltPageController(form, controller, tpReplicateStat)
    { }
    // Without a handler there is nobody to tell, but Apply still reports success. Target()
    // supplies the chosen input for a new calculation, or the edited process for a change.
    bool Apply() override
    {
        if (ICalculationRequests* requests = Requests()) {
            TReplStatObj settings;
            requests->DlgConfirmedRepStat(Target(), settings);
        }
        return true;
    }
};

// Sets a page maker for one test.
class ScopedPageMaker {
public:
    // Tests declare this before the controller or the factory that holds it, so the page made by
    // the maker is gone before the slot's holder is destroyed.
    ScopedPageMaker(int index, TPageMaker maker)
        : m_slot(Gui().CalculationPages[size_t(index)], std::move(maker))
    { }

private:
    TScopedGuiMaker<TPageMaker> m_slot;
};

// The cast is to a reference, so a form of another kind throws std::bad_cast at once. It fits
// controllers made without view makers, which get the headless form.
THeadlessCalculationsView& formOf(TCalculationController& controller)
{
    return dynamic_cast<THeadlessCalculationsView&>(controller.Form());
}

// Holds one open run but no controller: each test makes its own, so that it can set the
// measurement type, page makers and handlers first. Such a local controller is destroyed before
// TearDown resets the program state.
class CalculationControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        ProgramState().CurrentMeasType = MESSID_FLUO1;
        // The five cycles matter to the input lists: pages that need cycles can take this raw
        // data, while the standards page cannot. The chain belongs to the manager; the fixture
        // only keeps a pointer to it.
        chain = &manager.OpenRun(TestRunBuilder(96).Cycles(5).Content("A", "X1", {"A01", "A02"}).Build());
    }
    void TearDown() override { ResetProgramState(); }

    ScopedProcessManager manager;
    TProcessChain* chain = nullptr;
    RecordingWorkflow workflow;
};

} // namespace

TEST_F(CalculationControllerTest, TheFirstUsablePageOpensAndApplyFollowsItsValidity)
{
    TCalculationController controller(&workflow, &manager);
    THeadlessCalculationsView& form = formOf(controller);
    form.SheetEnabled[0] = false; // corrections not allowed on this run
    // tpUnknown asks for no page in particular, so the controller looks for the first one that is
    // enabled. With sheet 0 switched off, that is page 1, replicate statistics.
    controller.ShowDefineCalculations(tpUnknown, {});
    EXPECT_TRUE(form.Shown);
    EXPECT_EQ(form.ActivePage, 1);
    EXPECT_EQ(controller.CurrentPage()->ProcessType(), tpReplicateStat);
    EXPECT_TRUE(form.ApplyEnabled);
    EXPECT_EQ(form.HelpContext, 3360);
    EXPECT_EQ(form.Caption, "Define Calculations...");
    EXPECT_EQ(form.ApplyCaption, "Apply");
    EXPECT_EQ(form.CancelCaption, "Close");

    // The corrections page waits for a correction to be ticked: a change of another control makes nothing to apply.
    EXPECT_TRUE(controller.PageChanging(0));
    EXPECT_FALSE(form.ApplyEnabled);
    controller.DataChanged();
    EXPECT_FALSE(form.ApplyEnabled);
    auto* corrections = dynamic_cast<TCorrectionPageController*>(controller.CurrentPage());
    ASSERT_NE(corrections, nullptr);
    // Ticking the blank correction gives the page something to apply, so Apply comes on without a
    // further DataChanged from the test.
    corrections->SetBlank(true);
    EXPECT_TRUE(form.ApplyEnabled);
    // Opening the dialog again starts with nothing to apply, even though a correction was ticked a
    // moment ago.
    controller.ShowDefineCalculations(tpCorrections, {});
    EXPECT_FALSE(form.ApplyEnabled);
}

TEST_F(CalculationControllerTest, TheChannelAndSpectrumTabsFollowTheMeasurementType)
{
    struct Case {
        TMessTypID Type;
        bool ChannelTab;
        const char* Caption;
        int32_t Help;
        bool SpectrumTab;
    };
    // The channel tab shows for two of the four types and the spectrum tab for one. Caption and
    // help number are checked for hidden tabs as well, so MESSID_FLUO1 still expects the general
    // caption and 3330.
    const Case cases[] = {
        {MESSID_POLAR1, true, "FP Calculations", 3335, false},
        {MESSID_TRF2, true, "TR-FRET Calculations", 3337, false},
        {MESSID_FLUO1, false, "Channel Calculations", 3330, false},
        {MESSID_SPECTRO, false, "Channel Calculations", 3330, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(TMessTypIDNames[c.Type]);
        // The type is set before the controller is made, and each case gets a new controller, so
        // no tab state carries over from the case before.
        ProgramState().CurrentMeasType = c.Type;
        TCalculationController controller(&workflow, &manager);
        THeadlessCalculationsView& form = formOf(controller);
        EXPECT_EQ(form.TabVisible[ChannelPageIndex], c.ChannelTab);
        EXPECT_EQ(form.TabVisible[SpectrumPageIndex], c.SpectrumTab);
        EXPECT_FALSE(form.TabVisible[DifferentiationPageIndex]);
        EXPECT_EQ(form.SheetCaptions[ChannelPageIndex], c.Caption);
        // Called directly, as a click could not reach a hidden tab; the help number follows the
        // page being changed to.
        controller.PageChanging(ChannelPageIndex);
        EXPECT_EQ(form.HelpContext, c.Help);
    }
    // The hint depends on the caption handed in, not on the current measurement type: the same
    // page index gives two different texts here.
    EXPECT_EQ(TabHintText(ChannelPageIndex, QStringLiteral("TR-FRET Calculations")), "Ratio and\rdelta F");
    EXPECT_EQ(
        TabHintText(ChannelPageIndex, QStringLiteral("FP Calculations")), "Polarisation,\ranisotropy and\rintensity");
}

TEST_F(CalculationControllerTest, DefineModeStaysOpenAndListsTheNewProcessChangeModeClosesOnOk)
{
    // Page 1 gets a page whose Apply sends a request, which is what lets the test count
    // confirmations.
    ScopedPageMaker page(1, [](ICalculationsView* form, TCalculationController* controller) {
        return std::make_unique<TestReplicatePage>(form, controller);
    });
    int confirmed = 0;
    int closed = 0;
    RecordingRequests events;
    // The handler has to exist before the controller that takes it, so the lambda captures this
    // pointer by reference and it is filled in once the controller is made.
    TCalculationController* dialog = nullptr;
    TEvaluationProcess* chosen = nullptr; // the page's input when the request came
    // The input is noted at the moment of the request, before the new process joins the chain and
    // the lists are filled again. Adding the process inside the handler imitates a calculation
    // that has finished by the time Apply goes on.
    events.RepStatConfirmed = [&](const TReplStatObj&) {
        ++confirmed;
        chosen = dialog->Page(1)->InputProcess(1);
        AddProcess<CopyProcess>(*chain, RootOf(*chain)->GetID(), tpReplicateStat);
    };
    events.OnDialogClosed = [&] { ++closed; };
    TCalculationController controller(&workflow, &manager, {}, &events);
    dialog = &controller;
    THeadlessCalculationsView& form = formOf(controller);

    controller.ShowDefineCalculations(tpReplicateStat, {});
    TProcessPageController* kinetic = controller.Page(5);
    // Size before the new process exists; the list is expected to grow by exactly one entry.
    const size_t before = kinetic->InputList()->size();
    controller.ApplyClick();
    EXPECT_EQ(confirmed, 1);
    // A new calculation's request carries the chosen input.
    EXPECT_FALSE(events.LastTarget.Change);
    EXPECT_NE(events.LastTarget.Input, nullptr);
    EXPECT_EQ(events.LastTarget.Input, chosen);
    EXPECT_TRUE(form.Shown);
    EXPECT_FALSE(form.ApplyEnabled);
    // The kinetic page takes replicate statistics as input: the new one is listed and chosen.
    EXPECT_EQ(kinetic->InputList()->size(), before + 1);
    EXPECT_EQ(kinetic->Input1()->GetProcessType(), tpReplicateStat);
    controller.ApplyClick(); // Apply is off until a control changes
    EXPECT_EQ(confirmed, 1);

    // The process added by the handler is the last of the chain, and it now serves as the one to
    // change.
    TEvaluationProcess* edited = chain->GetProcessByIndex(chain->GetProcessCount() - 1);
    // The edited process is set before change mode opens, the order in which the main window does
    // it.
    controller.SetPageEditedProcess(tpReplicateStat, edited);
    controller.ShowChangeCalculation(tpReplicateStat, {});
    EXPECT_EQ(form.Caption, "Change Calculation");
    EXPECT_EQ(form.ApplyCaption, "OK");
    EXPECT_FALSE(form.TabsVisible);
    // Loading settings into the page does not count as a change by the user, so Apply stays off
    // until DataChanged is called.
    controller.EditReplStat(CALCID_AVG, 50);
    EXPECT_FALSE(form.ApplyEnabled);
    controller.DataChanged();
    controller.ApplyClick();
    EXPECT_EQ(confirmed, 2);
    // A change's request carries the edited process and no input.
    EXPECT_TRUE(events.LastTarget.Change);
    EXPECT_EQ(events.LastTarget.Changed, edited);
    EXPECT_EQ(events.LastTarget.Input, nullptr);
    EXPECT_TRUE(form.Shown); // closed by a queued call, not inside the handler
    // Runs the queued close. Only after it is the form hidden, the close event sent once and the
    // edited process forgotten.
    QCoreApplication::processEvents();
    EXPECT_FALSE(form.Shown);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(controller.GetPageEditedProcess(tpReplicateStat), nullptr);
}

TEST_F(CalculationControllerTest, OnlyDefineModeTakesANewInputAndTellsIt)
{
    // A second process in the chain, so that change mode can edit something other than the root,
    // which the test then offers as the new input.
    TEvaluationProcess* other = AddProcess<CopyProcess>(*chain, RootOf(*chain)->GetID());
    for (const bool changeMode : {false, true}) {
        SCOPED_TRACE(changeMode);
        TCalculationController controller(&workflow, &manager);
        std::vector<TEvaluationProcess*> told;
        if (changeMode) {
            controller.SetPageEditedProcess(tpKineticCalculation, other);
            controller.ShowChangeCalculation(tpKineticCalculation, [&](TEvaluationProcess* p) { told.push_back(p); });
            controller.EditKineticCalc(TKinCalcObj(), 0);
        } else {
            controller.ShowDefineCalculations(tpKineticCalculation, [&](TEvaluationProcess* p) { told.push_back(p); });
        }
        // Opening the dialog may already have told an input; only the selection that follows is to
        // be counted.
        told.clear();
        // The two calls stand for a choice in the first input's list: first which control it was,
        // then the process chosen. In define mode the callback gets the root once and the page
        // takes it; in change mode neither happens.
        controller.ProcessCtrlSelected(1);
        controller.DataChanged(RootOf(*chain));
        TProcessPageController* page = controller.CurrentPage();
        if (changeMode) {
            EXPECT_TRUE(told.empty());
            EXPECT_NE(page->Input1(), RootOf(*chain));
        } else {
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0], RootOf(*chain));
            EXPECT_EQ(page->Input1(), RootOf(*chain));
        }
    }
}

// Pages hold their inputs as plain pointers; an input that is no process of the chain (here one of another run)
// is found before Apply fires anything, in debug builds.
TEST_F(CalculationControllerTest, AnInputOutsideTheChainIsCaughtAtApply)
{
    ScopedPageMaker page(1, [](ICalculationsView* form, TCalculationController* controller) {
        return std::make_unique<TestReplicatePage>(form, controller);
    });
    int confirmed = 0;
    RecordingRequests events;
    events.RepStatConfirmed = [&](const TReplStatObj&) { ++confirmed; };
    TCalculationController controller(&workflow, &manager, {}, &events);
    controller.ShowDefineCalculations(tpReplicateStat, {});
    TProcessPageController* replicates = controller.CurrentPage();
    EXPECT_TRUE(controller.InputsInChain(*replicates));
    // This run has a chain of its own in the same manager, so its root is a valid process that
    // merely belongs elsewhere.
    TProcessChain& other = manager.OpenRun(TestRunBuilder(96).Cycles(2).Build(), 8);
    // Only the second input is replaced and the first stays valid, which shows that the check
    // looks at both.
    replicates->SetInput2(RootOf(other));
    EXPECT_FALSE(controller.InputsInChain(*replicates));

    ScopedRecordingErrors errors;
    // Apply does nothing while it is off, so a change has to be reported before the click can
    // reach the check.
    controller.DataChanged();
    controller.ApplyClick();
#ifdef NDEBUG
    // With NDEBUG defined the check is not made at Apply: the request goes out and nothing is
    // reported. Otherwise the request is held back and one error is recorded.
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(errors.Count(), 0);
#else
    EXPECT_EQ(confirmed, 0);
    ASSERT_EQ(errors.Count(), 1);
    EXPECT_TRUE(errors.Last().Message.contains("no process of the chain"));
#endif
    // The count so far is 1 with NDEBUG and 0 without, so the last check compares against it and
    // not against a fixed number.
    const int before = confirmed;
    // A null second input means that there is none, and the chain check accepts it.
    replicates->SetInput2(nullptr);
    controller.DataChanged();
    controller.ApplyClick();
    EXPECT_EQ(confirmed, before + 1);
}

TEST_F(CalculationControllerTest, InputListsAskForWhatEachKindNeeds)
{
    TCalculationController controller(&workflow, &manager);
    // Earlier fills may have left requests behind. After clearing, one fill records one request
    // per page in page order, so a page's index also finds its request.
    workflow.Requests.clear();
    controller.FillInputLists();
    ASSERT_EQ(workflow.Requests.size(), size_t(CalculationPageCount));
    struct Case {
        int Page;
        bool NeedsData;
        bool NeedsCycles;
        bool LeaveOutBaseline;
    };
    // The flags differ between pages: page 5 needs data groups and cycles but may take baselines,
    // while page 15 needs cycles, leaves baselines out and does not ask for data groups.
    const Case cases[] = {
        {0, true, true, true}, // corrections: wide set, cycles, no baselines
        {1, true, false, false}, {5, true, true, false}, {6, true, false, false}, {12, true, true, false},
        {15, false, true, true}, // spectra need no data groups
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Page);
        const RecordingWorkflow::Request& request = workflow.Requests[size_t(c.Page)];
        EXPECT_EQ(request.NeedsData, c.NeedsData);
        EXPECT_EQ(request.NeedsCycles, c.NeedsCycles);
        EXPECT_EQ(request.LeaveOutBaseline, c.LeaveOutBaseline);
        // The second argument is true for the corrections page alone and asks for its wider set of
        // source types.
        EXPECT_EQ(request.Allowed,
            GetAllowedSourceTypes(
                CalculationPages[size_t(c.Page)].Type, CalculationPages[size_t(c.Page)].Type == tpCorrections));
    }

    // A left-out process is dropped; the standards page keeps end-point data only (the raw data has 5 cycles).
    TEvaluationProcess* stat = AddProcess<CopyProcess>(*chain, RootOf(*chain)->GetID());
    controller.FillInputLists(stat);
    // A page may have no list at all; it then counts as an empty one and passes.
    for (int i = 0; i < CalculationPageCount; ++i)
        for (const auto& entry : controller.Page(i)->InputList().value_or(TProcessCaptionList()))
            EXPECT_NE(entry.second, stat) << i;
    // No list is expected here, not an empty one: the raw data has several cycles and the only
    // other process was left out.
    EXPECT_FALSE(controller.Page(6)->InputList().has_value());

    // The controller refills the lists, then the page picks the number.
    TProcessPageController* kinetic = controller.Page(5);
    controller.SelectPageInput(tpKineticCalculation, RootOf(*chain)->GetID(), 1);
    EXPECT_EQ(kinetic->Input1(), RootOf(*chain));
    // No process has this number, so the page falls back to the last entry of its list and does
    // not stay without an input.
    controller.SelectPageInput(tpKineticCalculation, 9999, 1);
    EXPECT_EQ(kinetic->Input1(), kinetic->InputList()->back().second);
}

TEST_F(CalculationControllerTest, ATypeWithoutAPageIsRefusedAndReported)
{
    ScopedRecordingErrors errors;
    TCalculationController controller(&workflow, &manager);
    // Each of the three calls names a type without a page and reports one error, which makes the
    // count of 3 below. Nothing opens and the input asked for is null. tpUnknown is accepted when
    // the dialog is opened, where it means the first usable page, but not when a page is to be
    // enabled or disabled.
    controller.ShowDefineCalculations(tpWellStat, {});
    EXPECT_FALSE(formOf(controller).Shown);
    EXPECT_EQ(controller.GetPageInputProcess(tpRawData, 1), nullptr);
    controller.SetPageEnabled(tpUnknown, false);
    EXPECT_EQ(errors.Count(), 3);
    EXPECT_TRUE(errors.Last().Message.contains("no page"));
    // Both fit kinds share the fitting page.
    EXPECT_EQ(PageIndexOfType(tpKineticFitResult), PageIndexOfType(tpKineticCurveFit));
}

// The pages' requests go to the handler the controller was made with, however often it is acquired; a new
// controller takes the handler of its acquire.
TEST_F(CalculationControllerTest, AControllerKeepsTheHandlerItWasMadeWith)
{
    ScopedPageMaker page(1, [](ICalculationsView* form, TCalculationController* controller) {
        return std::make_unique<TestReplicatePage>(form, controller);
    });
    int first = 0;
    int second = 0;
    RecordingRequests firstHandler;
    firstHandler.RepStatConfirmed = [&](const TReplStatObj&) { ++first; };
    RecordingRequests secondHandler;
    secondHandler.RepStatConfirmed = [&](const TReplStatObj&) { ++second; };
    TCalcDialogsFactory factory;
    // The free functions reach the factory through this slot. It is declared after the factory, so
    // the slot lets go of it before the factory is destroyed.
    TScopedGuiSlot<ICalcDialogsFactory> install(Gui().CalcDialogs, &factory);

    ICalculationController* controller = AcquireCalculationController(&workflow, &manager, &firstHandler);
    ASSERT_NE(controller, nullptr);
    // A second acquire returns the controller that exists, and the handler passed with it is
    // ignored.
    EXPECT_EQ(AcquireCalculationController(&workflow, &manager, &secondHandler), controller);
    controller->ShowDefineCalculations(tpReplicateStat, {});
    factory.Controller()->ApplyClick();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);

    // No Apply is running, so the controller goes at once and the next acquire makes a new one,
    // which takes the second handler.
    FreeCalculationController();
    controller = AcquireCalculationController(&workflow, &manager, &secondHandler);
    ASSERT_NE(controller, nullptr);
    controller->ShowDefineCalculations(tpReplicateStat, {});
    factory.Controller()->ApplyClick();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    FreeCalculationController();
}

TEST_F(CalculationControllerTest, AFreeDuringTheConfirmEventWaitsForTheNextAcquire)
{
    ScopedPageMaker page(1, [](ICalculationsView* form, TCalculationController* controller) {
        return std::make_unique<TestReplicatePage>(form, controller);
    });
    TCalcDialogsFactory factory;
    TScopedGuiSlot<ICalcDialogsFactory> install(Gui().CalcDialogs, &factory);

    // A free without a controller leaves the next controller alone.
    FreeCalculationController();
    // Had the free been remembered here, the first controller acquired below would be dropped at
    // the next acquire.
    EXPECT_FALSE(factory.FreePending());
    RecordingRequests events;
    // The handler runs inside the controller's own ApplyClick, so destroying the controller here
    // would leave that call working on a dead object. The factory notes the free and carries it
    // out later.
    events.RepStatConfirmed = [&](const TReplStatObj&) { FreeCalculationController(); };
    ICalculationController* first = AcquireCalculationController(&workflow, &manager, &events);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(AcquireCalculationController(&workflow, &manager), first);

    first->ShowDefineCalculations(tpReplicateStat, {});
    factory.Controller()->ApplyClick();
    // After the click the controller is still there and the free is still waiting.
    EXPECT_TRUE(IsCalculationControllerOpen());
    EXPECT_TRUE(factory.FreePending());
    // This acquire carries out the waiting free and makes a new controller. The two pointers are
    // not compared, because the new object may get the same address; the cleared flag and define
    // mode are checked instead.
    ICalculationController* second = AcquireCalculationController(&workflow, &manager);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(factory.FreePending());
    EXPECT_FALSE(second->IsChangeMode());
    EXPECT_EQ(second->GetChainIdentNr(), chain->GetChainID());
    FreeCalculationController();
    EXPECT_FALSE(IsCalculationControllerOpen());
    // Without a process manager no controller is made, and the caller has to expect null.
    EXPECT_EQ(AcquireCalculationController(&workflow, nullptr), nullptr);
}
