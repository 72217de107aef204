// The end-point pages as real widgets on the calculation dialog, driven by QTest: the channel page of a TR-FRET
// run, the replicate statistics page and the corrections page of a kinetic run, the spectrum page.
#include "calcdialogs/widgets/EndPointPageWidgets.h"
#include "calcdialogs/widgets/CalcDialogsWidgets.h"
#include "calcdialogs/widgets/CalculationsDialog.h"
#include "core/ProgramState.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "model/CalcObjects.h"
#include "tests/calcdialogs/widgets/CalcPageWidgetFixture.h"
#include "tests/support/gui/WidgetShots.h"
#include "tools/harness/EngineTestRuns.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

using namespace kivo;
using namespace kivo::test;

namespace {

// A click on a check box's or radio button's indicator (the button may be wider than its text).
void clickIndicator(QAbstractButton* button)
{
    // QTest would click the centre by default, which can lie beside the text. A button 30 pixels
    // high is clicked at (4, 15).
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
}

// Each confirmation event stores its request in a member, and a test compares that member with
// what it entered in the widgets. The optionals are empty until their event fires, so a missing
// event shows up separately from a wrong value.
class EndPointPageWidgetsTest : public CalcPageWidgetFixture {
protected:
    void Open(TMessTypID type, const TestRunBuilder& run)
    {
        // The run and the page makers come before MakeDialog, so that the dialog is built with the
        // widgets registered here. The base fixture puts the makers back afterwards.
        OpenRun(run, type);
        RegisterEndPointPageWidgets();
        RecordingRequests events;
        events.ChannelCalcConfirmed = [this](const TChannelCalcObj& s) {
            // The input is read from the page while the event is being handled, so it is the one
            // in force at the moment of confirmation.
            TProcessPageController* page = controller->CurrentPage();
            channel = s;
            input = page->InputProcess(1);
        };
        events.RepStatConfirmed = [this](const TReplStatObj& s) { replStat = s; };
        events.CorrectionConfirmed = [this](const TCorrectionRequest& r) {
            baselineFired = {r.Blank, r.Baseline, r.UseDivision, r.StartCycle, r.StopCycle};
        };
        events.SpectrumCalcConfirmed = [this](const TSpecCalcObj& s) { spectrum = s; };
        MakeDialog(events);
    }
    void TearDown() override
    {
        // The dialog goes first, while the program state it worked with is still in place.
        controller.reset();
        ResetProgramState();
    }
    // Filled by position from the correction request, so the order of these fields must match the
    // braces in the CorrectionConfirmed handler.
    struct Baseline {
        bool Blank, On, Division;
        int32_t Start, Stop;
    };
    std::optional<TChannelCalcObj> channel;
    TEvaluationProcess* input = nullptr;
    std::optional<TReplStatObj> replStat;
    std::optional<Baseline> baselineFired;
    std::optional<TSpecCalcObj> spectrum;
};

} // namespace

TEST_F(EndPointPageWidgetsTest, ChannelPageOfATrFretRun)
{
    Open(MESSID_TRF2,
        TestRunBuilder(96)
            .MeasurementType(MESSID_TRF2)
            .Channels(2)
            .Content("A", "N1", {"A01"})
            .Content("B", "N1", {"B01"})
            .Content("A", "X1", {"A02"}));
    controller->ShowDefineCalculations(tpChannelCalc, {});
    // Keyboard focus takes effect in an active window, and the slot check below depends on the
    // input box really receiving it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
    auto* inputBox = Find<QComboBox>("CChannelBase");
    auto* method = Find<QComboBox>("CalcMethod");
    auto* ratio = Find<QLineEdit>("ERFactor");
    ASSERT_TRUE(inputBox && method && ratio);
    EXPECT_FALSE(Find<QLabel>("LPlaceholder2")->isVisible());
    // The raw data is the one input on offer; the check after Apply confirms that it was used.
    EXPECT_EQ(inputBox->count(), 1);
    EXPECT_TRUE(ratio->isVisible());
    SaveWidgetShot(Form(), "channel-ratio");

    // Keyboard: the input box's focus makes it slot 1; a ratio multiplier typed in.
    inputBox->setFocus();
    EXPECT_EQ(controller->CurrentPage()->InputSlot(), 1);
    ratio->setFocus();
    ratio->selectAll();
    QTest::keyClicks(ratio, "2.5");
    // Leaving the field ends the edit, as it would for a user, before Apply is clicked.
    QTest::keyClick(ratio, Qt::Key_Tab);
    ClickApply();
    ASSERT_TRUE(channel);
    EXPECT_EQ(channel->ChannelCalcTypeID, CHCALCID_RATIO);
    EXPECT_EQ(channel->RatioFactor, 2.5);
    EXPECT_EQ(input, chain->GetRawDataProcess());

    // Delta F on two groups: the group handling and the pictures appear; "Calculate for each group".
    channel.reset();
    ChooseEntryByKeys(method, 1);
    EXPECT_FALSE(ratio->isVisible());
    EXPECT_TRUE(Find<QComboBox>("CBNegCtrl")->isVisible());
    EXPECT_TRUE(Find<QGroupBox>("RGTRFGroupHandling")->isVisible());
    EXPECT_FALSE(Find<QLabel>("IformulaDeltaF")->pixmap().isNull());
    SaveWidgetShot(Form(), "channel-deltaf");
    // The second radio button is the one for each group, as the EachGroup check confirms.
    clickIndicator(Find<QGroupBox>("RGTRFGroupHandling")->findChildren<QRadioButton*>()[1]);
    // N1 exists in both group A and group B. When each group is calculated by itself, the control
    // is chosen by content alone, so the entry names no group.
    EXPECT_FALSE(Find<QComboBox>("CBNegCtrl")->currentText().contains("group:"));
    ClickApply();
    ASSERT_TRUE(channel);
    EXPECT_EQ(channel->ChannelCalcTypeID, CHCALCID_DELTAF);
    EXPECT_TRUE(channel->EachGroup);
    EXPECT_EQ(channel->NegControlContent, "N1");
}

TEST_F(EndPointPageWidgetsTest, ReplicateAndCorrectionPagesOfAKineticRun)
{
    Open(MESSID_FLUO1,
        TestRunBuilder(96)
            .Cycles(10)
            .Times([](int c) { return 10.0 * c; })
            .Content("A", "B1", {"A01"})
            .Content("A", "X1", {"A02", "A03"}));
    controller->ShowDefineCalculations(tpReplicateStat, {});
    auto* method = Find<QComboBox>("RepStatMethod");
    ASSERT_TRUE(method);
    EXPECT_EQ(method->currentText(), "Average");
    // The id serves as the list position too, so the methods must be listed in the order of their
    // ids.
    ChooseEntryByKeys(method, CALCID_MAX);
    ClickApply();
    ASSERT_TRUE(replStat);
    EXPECT_EQ(replStat->CalcTypeID, CALCID_MAX);
    SaveWidgetShot(Form(), "replicates");

    // The corrections are enabled before their page is shown, since the baseline box is clicked
    // there.
    controller->EnableCorrections(true, false, false, false, true);
    controller->ShowDefineCalculations(tpCorrections, {});
    auto* baseline = Find<QCheckBox>("CBBaseline");
    auto* start = Find<QSpinBox>("EStartCycle");
    auto* stop = Find<QSpinBox>("EStopCycle");
    ASSERT_TRUE(baseline && start && stop);
    EXPECT_FALSE(start->isEnabled());
    clickIndicator(baseline);
    EXPECT_TRUE(start->isEnabled());
    // The run has 10 cycles, yet the stop is limited to 9 at first. Once the start is 3, the limit
    // is 10.
    EXPECT_EQ(stop->maximum(), 9);
    start->setFocus();
    start->selectAll();
    QTest::keyClicks(start, "3");
    EXPECT_EQ(stop->maximum(), 10);
    // The stop may not lie before the start, so it stands at 3 as well; the Up key then takes it
    // to 4.
    EXPECT_EQ(stop->value(), 3);
    stop->setFocus();
    QTest::keyClick(stop, Qt::Key_Up);
    clickIndicator(Find<QGroupBox>("RBBaselineCorrModeSelect")->findChildren<QRadioButton*>()[1]);
    SaveWidgetShot(Form(), "corrections");
    ClickApply();
    ASSERT_TRUE(baselineFired);
    EXPECT_TRUE(baselineFired->On);
    EXPECT_TRUE(baselineFired->Division);
    // The request carries the cycle numbers as shown, counted from 1, unlike the spectrum request,
    // which carries indexes from 0.
    EXPECT_EQ(baselineFired->Start, 3);
    EXPECT_EQ(baselineFired->Stop, 4);
}

TEST_F(EndPointPageWidgetsTest, SpectrumPageKeepsTheCyclesApart)
{
    Open(MESSID_SPECTRO,
        TestRunBuilder(96)
            .MeasurementType(MESSID_SPECTRO)
            .Cycles(10)
            .Spectra(400, 450, 10)
            .Content("A", "X1", {"A01"}));
    controller->ShowDefineCalculations(tpSpecCalc, {});
    auto* first = Find<QComboBox>("CBCycle1");
    auto* second = Find<QComboBox>("CBCycle2");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->currentText(), "1");
    EXPECT_EQ(second->currentText(), "10");
    // List position 9 is cycle 10, which the second box already holds. The two must differ, so the
    // second box changes to 1.
    ChooseEntryByKeys(first, 9);
    EXPECT_EQ(second->currentText(), "1");
    ChooseEntryByKeys(Find<QComboBox>("CBKinSpecMethod"), 1);
    EXPECT_EQ(Find<QLabel>("LCalcString")->text(), "divided by");
    auto* percentage = Find<QCheckBox>("CBPercentage");
    EXPECT_TRUE(percentage->isVisible());
    clickIndicator(percentage);
    SaveWidgetShot(Form(), "spectrum");
    ClickApply();
    ASSERT_TRUE(spectrum);
    EXPECT_EQ(spectrum->Method, scRatio);
    // The boxes show 10 and 1, and the request holds them as the indexes 9 and 0.
    EXPECT_EQ(spectrum->Cycle1, 9);
    EXPECT_EQ(spectrum->Cycle2, 0);
    EXPECT_TRUE(spectrum->AsPercentage);
}
