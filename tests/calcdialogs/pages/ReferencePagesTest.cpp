// The reference-based pages of the calculation dialog over a headless form: assay quality, validations and data
// calculations. Round trips go through the controller's change order (the edited process, the input, the change
// page, the Edit routine, a change, OK) and compare what is fired with what went in.
#include "calcdialogs/CalculationController.h"
#include "calcdialogs/pages/GoodBadCalcPage.h"
#include "calcdialogs/pages/QualityPage.h"
#include "calcdialogs/pages/TableCalcPage.h"
#include "core/GlobalPaths.h"
#include "core/ProgramState.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "engine/ProcessManager.h"
#include "engine/RawDataProcess.h"
#include "engine/SettingsObjects.h"
#include "tests/calcdialogs/CalcDialogTestSupport.h"
#include "tests/support/ScopedFormatSettings.h"
#include "tools/harness/EngineTestRuns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using namespace kivo;
using namespace kivo::test;

namespace {

// Stands for "no number given" in fixed values and thresholds: the value then comes from a content
// reference.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Both NaN, or equal.
bool SameValue(double a, double b)
{
    // NaN is not equal to itself, so EXPECT_EQ would fail on a NaN that came back unchanged.
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

// Holds what the confirm events deliver, so that a test can compare it with the settings it put
// in, or see that nothing was fired.
class ReferencePagesTest : public CalcPageFixture {
protected:
    // The controller goes before the base class tears down its own part. The reader ID is global
    // and would otherwise carry over into the next test.
    void TearDown() override
    {
        controller.reset();
        ReaderShortId = savedReader;
        CalcPageFixture::TearDown();
    }

    // Can be called several times in one test. Each call makes a controller, so a page pointer
    // from before the call must be fetched again with PageOf.
    void Open(const TestRunBuilder& run, TMessTypID type = MESSID_FLUO1)
    {
        OpenRun(run, type);
        // The inputs are read inside the handlers, while the page still has them: after a complete
        // Apply the lists are refilled and the selection may be gone.
        RecordingRequests events;
        events.QualityCalcConfirmed = [this](const TQualityCalcObj& s) {
            TProcessPageController* page = controller->CurrentPage();
            quality = s;
            input1 = page->InputProcess(1);
        };
        events.GoodBadConfirmed = [this](const TGoodBadCalcObj& s) {
            TProcessPageController* page = controller->CurrentPage();
            goodBad = s;
            input1 = page->InputProcess(1);
        };
        events.TableCalcConfirmed = [this](const TTableCalcObj& s) {
            TProcessPageController* page = controller->CurrentPage();
            table = s;
            input1 = page->InputProcess(1);
            input2 = page->InputProcess(2);
        };
        MakeController(events);
    }

    // For settings that an Edit routine has loaded: a change is reported but no control is
    // touched, so what is fired must equal what was loaded.
    void ApplyChange()
    {
        controller->DataChanged(); // a control changed
        controller->ApplyClick();
    }

    // Needed between the cases of a loop: a result left from the case before would satisfy
    // ASSERT_TRUE, and old boxes would spoil the count. The two inputs are not cleared, so they
    // mean something only after a confirm event.
    void Reset()
    {
        quality.reset();
        goodBad.reset();
        table.reset();
        boxes.Clear();
    }

    // Initialised when the fixture is constructed, thus before a test body can change the global.
    QString savedReader = ReaderShortId;
    // Empty means that no request of this kind was confirmed since the last Reset.
    std::optional<TQualityCalcObj> quality;
    std::optional<TGoodBadCalcObj> goodBad;
    std::optional<TTableCalcObj> table;
    // Pointers to processes the fixture does not own. Only the data calculation event sets input2.
    TEvaluationProcess* input1 = nullptr;
    TEvaluationProcess* input2 = nullptr;
};

// Controls and samples in one or two groups.
TestRunBuilder ControlRun(bool twoGroups)
{
    // P2 and both blanks exist only in group A; group B has X1, N1 and P1. Tests use P2 as a
    // reference that differs from the proposed P1.
    TestRunBuilder run(96);
    run.Content("A", "X1", {"A01"}).Content("A", "B1", {"A02"}).Content("A", "N1", {"A03"});
    run.Content("A", "P1", {"A04"}).Content("A", "B2", {"A05"}).Content("A", "P2", {"A06"});
    if (twoGroups)
        run.Content("B", "X1", {"B01"}).Content("B", "N1", {"B02"}).Content("B", "P1", {"B03"});
    return run;
}

} // namespace

// ---- assay quality

TEST_F(ReferencePagesTest, QualityProposesTheControls)
{
    Open(ControlRun(false));
    auto* page = PageOf<TQualityPageController>(tpQuality);
    ASSERT_TRUE(page);
    controller->ShowDefineCalculations(tpQuality, {});
    EXPECT_EQ(
        page->MethodBox().Items, QStringList({"Z'", "Signal to blank", "Signal to noise", "Percentage calculation"}));
    EXPECT_EQ(page->InputProcess(1), raw);

    struct Case {
        int Method;
        const char* Base1;
        const char* Base2; // nullptr: hidden
        const char* Caption1;
    };
    // Method is the index in the method box, in the order of the items checked above. Both signal
    // methods propose the blank B1, even the one for noise, although the run has the control N1.
    const Case cases[] = {
        {0, "P1", "N1", "based on"},
        {1, "B1", nullptr, "select blank:"},
        {2, "B1", nullptr, "select noise:"},
        {3, "P1", "N1", "100% reference:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Method);
        page->MethodSelected(c.Method);
        // Only the start is compared, because the entry's text goes on after the content name, as
        // in "B1 Blank".
        EXPECT_TRUE(page->Base1().Text().startsWith(c.Base1)) << page->Base1().Text().toStdString();
        EXPECT_EQ(page->Base1Caption(), c.Caption1);
        EXPECT_EQ(page->Base2().Box.Visible, c.Base2 != nullptr);
        if (c.Base2) {
            EXPECT_TRUE(page->Base2().Text().startsWith(c.Base2)) << page->Base2().Text().toStdString();
        }
        EXPECT_EQ(page->PictureIndex(), c.Method);
        // The percentage calculation takes typed numbers beside its percent fields.
        const bool percent = c.Method == 3;
        EXPECT_EQ(page->Base1().Editable, percent);
        EXPECT_EQ(page->PercentFieldsVisible(), percent);
        // The fields move 30 to the right and get 30 narrower, 195 - 30 = 165, so their right edge
        // stays where it is.
        EXPECT_EQ(page->BaseLeft(), QualityPercentLeft + (percent ? 30 : 0));
        EXPECT_EQ(page->BaseWidth(), percent ? 165 : 195);
        // The run has one group, so there is nothing to choose about groups.
        EXPECT_FALSE(page->GroupHandlingVisible());
    }

    // Without controls and blanks the percentage calculation takes the last content as 0 % reference.
    Open(TestRunBuilder(96).Content("A", "X1", {"A01"}).Content("A", "X2", {"A02"}).Content("A", "X3", {"A03"}));
    page = PageOf<TQualityPageController>(tpQuality);
    controller->ShowDefineCalculations(tpQuality, {});
    page->MethodSelected(3);
    EXPECT_TRUE(page->Base1().Text().startsWith("X1"));
    EXPECT_TRUE(page->Base2().Text().startsWith("X3"));
    // Changing the method makes a new proposal instead of keeping X3: without controls the second
    // reference of Z' is the first content.
    page->MethodSelected(0);
    EXPECT_TRUE(page->Base2().Text().startsWith("X1"));
}

TEST_F(ReferencePagesTest, QualityRoundTrips)
{
    // A reference is either a content name with NaN as its fixed value, or an empty name with a
    // number. The method's unused second reference is empty with NaN.
    struct Case {
        const char* Name;
        bool TwoGroups;
        TQualityCalc Type;
        const char* Base1;
        const char* Base2;
        double Fix100, Fix0;
        bool IgnoreGroups, EachGroup;
        int32_t P100, P0;
    };
    // With both group flags false the reference names its group, as "P1 B" does, and the two
    // references may come from different groups. For each group, or when groups are ignored, the
    // name stands alone. The value 1500.123456789 must come back equal, so the page may not round
    // it on its way through the text field.
    const Case cases[] = {
        {"Z' all groups", true, QCCALCID_ZPRIME, "P1 B", "N1 A", NaN, NaN, false, false, 0, 0},
        {"Z' each group", true, QCCALCID_ZPRIME, "P1", "N1", NaN, NaN, false, true, 0, 0},
        {"Z' ignoring groups", true, QCCALCID_ZPRIME, "P2", "B2", NaN, NaN, true, false, 0, 0},
        {"percentage typed", false, QCCALCID_PERCENTRATIO, "", "", 1500, 10, false, true, 100, 0},
        {"percentage exact digits", false, QCCALCID_PERCENTRATIO, "", "", 1500.123456789, 0.5, false, true, 90, 5},
        {"percentage contents", false, QCCALCID_PERCENTRATIO, "P2", "B1", NaN, NaN, false, true, 100, 0},
        {"signal to noise", false, QCCALCID_SN, "N1", "", NaN, NaN, false, true, 0, 0},
        {"signal to blank", true, QCCALCID_SB, "B2 A", "", NaN, NaN, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Reset();
        Open(ControlRun(c.TwoGroups));
        // Filled completely from the case, so that every field compared below has a known input.
        TQualityCalcObj in;
        in.QCalcTypeID = c.Type;
        in.Base1 = QString::fromUtf8(c.Base1);
        in.Base2 = QString::fromUtf8(c.Base2);
        in.Fix100Val = c.Fix100;
        in.Fix0Val = c.Fix0;
        in.IgnoreGroups = c.IgnoreGroups;
        in.EachGroup = c.EachGroup;
        in.P100Val = c.P100;
        in.P0Val = c.P0;
        int32_t id = -1;
        // The process has to exist first, since the change page is opened on it. Its settings are
        // the same ones that EditQuality loads afterwards.
        ASSERT_EQ(manager.CreateQualityProcess(raw->GetID(), in, id), CreateOK);
        OpenChange(tpQuality, manager.GetProcess(id), raw);
        controller->EditQuality(in);
        ApplyChange();
        ASSERT_TRUE(quality);
        EXPECT_EQ(quality->QCalcTypeID, in.QCalcTypeID);
        EXPECT_EQ(quality->Base1, in.Base1);
        EXPECT_EQ(quality->Base2, in.Base2);
        // Most cases carry NaN here, hence SameValue instead of EXPECT_EQ.
        EXPECT_TRUE(SameValue(quality->Fix100Val, in.Fix100Val)) << quality->Fix100Val;
        EXPECT_TRUE(SameValue(quality->Fix0Val, in.Fix0Val)) << quality->Fix0Val;
        EXPECT_EQ(quality->IgnoreGroups, in.IgnoreGroups);
        EXPECT_EQ(quality->EachGroup, in.EachGroup);
        EXPECT_EQ(quality->P100Val, in.P100Val);
        EXPECT_EQ(quality->P0Val, in.P0Val);
        EXPECT_EQ(input1, raw);
        // A round trip must pass without any message.
        EXPECT_EQ(boxes.Count(), 0);
    }
}

TEST_F(ReferencePagesTest, QualityRefusesTextsThatAreNoNumbers)
{
    Open(ControlRun(false));
    auto* page = PageOf<TQualityPageController>(tpQuality);
    controller->ShowDefineCalculations(tpQuality, {});
    // The percentage calculation is the method whose reference boxes can be typed into.
    page->MethodSelected(3);
    struct Case {
        const char* First;
        const char* Second;
        const char* Message;
    };
    // An empty text counts as no number, like "abc". The last case has a valid 100 % value, so
    // that the check of the 0 % value is the one that speaks.
    const Case cases[] = {
        {"abc", "10", "Please insert a valid 100% value or select a content that defines the 100% value!"},
        {"", "10", "Please insert a valid 100% value or select a content that defines the 100% value!"},
        {"1500", "abc", "Please insert a valid 0% value or select a content that defines the 0% value!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.First);
        Reset();
        page->BaseTyped(1, QString::fromUtf8(c.First));
        page->BaseTyped(2, QString::fromUtf8(c.Second));
        controller->ApplyClick();
        EXPECT_FALSE(quality);
        // ASSERT, because Last() below needs a box to look at.
        ASSERT_EQ(boxes.Count(), 1);
        EXPECT_EQ(boxes.Last().Caption, "Invalid Value");
        EXPECT_EQ(boxes.Last().Text, c.Message);
        controller->DataChanged();
    }
    // Typed numbers go out as fixed values with empty references.
    Reset();
    page->BaseTyped(1, QStringLiteral("1500"));
    page->BaseTyped(2, QStringLiteral("10"));
    // Side 2 is the 0 % reference. The percentage of side 1 is left alone and goes out as its
    // initial 100.
    page->PercentEntered(2, QStringLiteral("0"));
    controller->ApplyClick();
    ASSERT_TRUE(quality);
    EXPECT_EQ(quality->Base1, "");
    EXPECT_EQ(quality->Fix100Val, 1500);
    EXPECT_EQ(quality->Fix0Val, 10);
    EXPECT_EQ(quality->P100Val, 100);
    EXPECT_EQ(quality->P0Val, 0);
    EXPECT_FALSE(quality->EachGroup); // "Use selected content for all groups"
    EXPECT_FALSE(quality->IgnoreGroups);
}

TEST_F(ReferencePagesTest, QualityKeepsReferencesAcrossInputsAndGroupHandling)
{
    Open(ControlRun(true));
    int32_t id = -1;
    TReplStatObj mean;
    // Gives the page a second input with the same contents as the raw data. It is created before
    // the page is shown, so that the input list contains it.
    ASSERT_EQ(manager.CreateReplStatProcess(raw->GetID(), mean, id), CreateOK);
    auto* page = PageOf<TQualityPageController>(tpQuality);
    controller->ShowDefineCalculations(tpQuality, {});
    ASSERT_GE(page->InputBox().Items.size(), 2);
    EXPECT_EQ(page->InputBox().Index, 0); // the first entry
    EXPECT_TRUE(page->GroupHandlingVisible());
    // P2 is chosen because it is not the proposal. If the page made a new proposal on a later
    // step, P1 would appear and the checks below would fail. The index is looked up by text, so
    // the test does not depend on the position in the list.
    page->BaseSelected(1,
        int(page->Base1().Box.Items.indexOf(*std::find_if(page->Base1().Box.Items.begin(),
            page->Base1().Box.Items.end(), [](const QString& t) { return t.startsWith("P2"); }))));
    const QString chosen = page->Base1().Text();
    ASSERT_TRUE(chosen.startsWith("P2"));
    // Another input with the same contents keeps the reference by its content name.
    page->InputSelected(1);
    // The input has really changed, so the kept reference comes from the new input's list.
    EXPECT_EQ(page->InputProcess(1), manager.GetProcess(id));
    EXPECT_TRUE(page->Base1().Text().startsWith("P2")) << page->Base1().Text().toStdString();
    // Without group names the entry is found again by its text.
    page->GroupHandlingSelected(1);
    // Entry 1 of the group handling treats each group by itself, so the contents are listed
    // without group names.
    EXPECT_FALSE(page->Base1().Text().contains("group"));
    EXPECT_TRUE(page->Base1().Text().startsWith("P2"));
    controller->ApplyClick();
    ASSERT_TRUE(quality);
    // The stored reference follows the list: with group names it would carry the group, "P2 A",
    // and here it is the content name alone.
    EXPECT_EQ(quality->Base1, "P2");
    EXPECT_TRUE(quality->EachGroup);
    EXPECT_EQ(input1, manager.GetProcess(id));
}

// ---- validations

namespace {

// Values 10, 40 and 25 in the wells of columns 1, 2 and 3, on every channel and chromatic.
TestRunBuilder TenToForty(int channels = 1)
{
    return TestRunBuilder(96)
        .Channels(channels)
        .Content("A", "N1", {"A01"})
        .Content("A", "X1", {"A02"})
        .Content("A", "P1", {"A03"})
        .Values([](const TWell& well, int, int, int) {
            // Columns count from 1, so N1 gets 10, X1 gets 40 and P1 gets 25. The smallest and the
            // largest value thus lie in a control and a sample, and the expected defaults can be
            // worked out from the range 10 to 40.
            return well.Column() == 1 ? 10.0 : well.Column() == 2 ? 40.0 : 25.0;
        });
}

} // namespace

TEST_F(ReferencePagesTest, ValidationDefaultsFromTheData)
{
    struct Case {
        const char* Name;
        TMessTypID Type;
        int Mode;
        double Lower, Upper, Percent;
    };
    // The defaults agree with dividing the range of 30: one threshold in the middle, 10 + 15 = 25,
    // or two at its thirds, 10 + 10 = 20 and 10 + 20 = 30. The TR-FRET measurement changes only
    // the percentage, from 100 to 40.
    const Case cases[] = {
        {"good / bad", MESSID_FLUO1, gbGoodBad, 25, 25, 100},
        {"with unknown", MESSID_FLUO1, gbGoodBadUnknown, 20, 30, 100},
        {"TR-FRET", MESSID_TRF2, gbGoodBad, 25, 25, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The measurement type goes into the run and into Open as well, whose default would be
        // MESSID_FLUO1.
        Open(TenToForty().MeasurementType(c.Type), c.Type);
        auto* page = PageOf<TGoodBadCalcPageController>(tpGoodBad);
        ASSERT_TRUE(page);
        controller->ShowDefineCalculations(tpGoodBad, {});
        page->ModeSelected(c.Mode);
        // One channel and one chromatic make one wavelength, thus one row. ASSERT protects the
        // index 0 used below.
        ASSERT_EQ(page->Rows().size(), 1u);
        const TGoodBadCalcObj& s = page->Settings();
        // Without the unknown range both thresholds hold the same number.
        EXPECT_EQ(s.Thresholds1[0].Value, c.Lower);
        EXPECT_EQ(s.Thresholds2[0].Value, c.Upper);
        EXPECT_EQ(s.Thresholds1[0].Percent, c.Percent);
        EXPECT_EQ(s.Thresholds2[0].Percent, c.Percent);
        EXPECT_EQ(page->Rows()[0].Threshold[0].Text(), QString::number(c.Lower));
        EXPECT_EQ(page->Rows()[0].PercentText[0], QString::number(c.Percent));
        // Applied as shown.
        Reset();
        // Nothing was typed, so this also shows that untouched defaults are valid settings.
        controller->DataChanged();
        controller->ApplyClick();
        ASSERT_TRUE(goodBad);
        EXPECT_EQ(goodBad->GoodBadTypeID, c.Mode);
        EXPECT_EQ(goodBad->Thresholds1[0].Value, c.Lower);
        EXPECT_EQ(goodBad->Thresholds2[0].Value, c.Upper);
        // A threshold given as a number has no content reference.
        EXPECT_EQ(goodBad->Thresholds1[0].BaseContent, "");
    }
}

TEST_F(ReferencePagesTest, ValidationRowsPerWavelength)
{
    // Channels A and B of one chromatic.
    Open(TenToForty(2));
    auto* page = PageOf<TGoodBadCalcPageController>(tpGoodBad);
    controller->ShowDefineCalculations(tpGoodBad, {});
    // One row for each channel, in channel order.
    ASSERT_EQ(page->Rows().size(), 2u);
    EXPECT_TRUE(page->Rows()[0].LabelText.endsWith(" / A")) << page->Rows()[0].LabelText.toStdString();
    EXPECT_TRUE(page->Rows()[1].LabelText.endsWith(" / B"));
    const TGoodBadThresholdGuis& second = page->Rows()[1];
    // The first row starts at 2 and the rows are 22 apart, so the second starts at 2 + 22 = 24.
    EXPECT_EQ(second.Top, 24);
    EXPECT_EQ(second.LabelName(), "WLLabel2");
    // The first number in the name is the threshold, the last is the row, both counted from 1. Row
    // index 1 therefore ends in _2.
    EXPECT_EQ(second.PercentName(2), "PercentEdit2_2");
    EXPECT_EQ(second.ThresholdName(1), "CBThreshold1_2");
    // The top of the last row, its height of 21 and a margin of 5: 24 + 21 + 5 = 50.
    EXPECT_EQ(page->ScrollRange(), 24 + 21 + 5);
    // Every threshold box offers the contents with their groups.
    EXPECT_EQ(second.Threshold[1].Box.Items.size(), 3);

    // Three chromatics of one channel on an extended reader carry their numbers.
    ReaderShortId = QStringLiteral("QU1");
    // The reader is set before the run is opened and the page built; TearDown puts the old one
    // back.
    Open(TestRunBuilder(96)
             .Chromatic("485", "520")
             .Chromatic("544", "590")
             .Chromatic("620", "665")
             .Content("A", "X1", {"A01"}));
    page = PageOf<TGoodBadCalcPageController>(tpGoodBad);
    controller->ShowDefineCalculations(tpGoodBad, {});
    ASSERT_EQ(page->Rows().size(), 3u);
    // The numbers in the labels count from 1, the rows from 0.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(page->Rows()[size_t(i)].LabelText.endsWith(QStringLiteral(" [%1]").arg(i + 1)))
            << page->Rows()[size_t(i)].LabelText.toStdString();
    // The third row starts at 2 * 22 + 2 = 46, which gives 46 + 21 + 5 = 72.
    EXPECT_EQ(page->ScrollRange(), 2 * 22 + 2 + 21 + 5);
}

TEST_F(ReferencePagesTest, ValidationModeSwitch)
{
    Open(TenToForty());
    auto* page = PageOf<TGoodBadCalcPageController>(tpGoodBad);
    controller->ShowDefineCalculations(tpGoodBad, {});
    EXPECT_EQ(page->ModeBox().Items, QStringList({"good / bad", "good / bad / unknown"}));
    // The display texts and colours are numbered lower, unknown, upper. The calls with 0 and 2 in
    // the later tests rely on this order.
    EXPECT_EQ(page->DisplayText(0).Text(), "-");
    EXPECT_EQ(page->DisplayText(1).Text(), "?");
    EXPECT_EQ(page->DisplayText(2).Text(), "+");
    EXPECT_EQ(page->DisplayText(0).Box.Items.size(), 9);
    EXPECT_EQ(page->Color(0), 0xFFFFFFu);
    struct Case {
        int Mode;
        bool Second;
        const char *Threshold1, *Lower, *Higher;
        int HigherLeft, UpperLeft, Width;
    };
    // The second case goes back to one threshold, so it also shows that captions and positions are
    // restored. With one threshold "<=" and ">" cover every value, and a value equal to the
    // threshold counts as lower. With two, both limits belong to the outer ranges and only values
    // strictly between them are unknown.
    const Case cases[] = {
        {gbGoodBadUnknown, true, "Lower Threshold: *", "<= Lower Threshold:", ">= Upper Threshold:", 410, 485, 589},
        {gbGoodBad, false, "Threshold: *", "<= Threshold:", "> Threshold:", BetweenLabelLeft, UnknownTextLeft, 389},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Mode);
        page->ModeSelected(c.Mode);
        EXPECT_EQ(page->SecondThresholdVisible(), c.Second);
        EXPECT_EQ(page->Threshold1Caption(), c.Threshold1);
        EXPECT_EQ(page->LowerCaption(), c.Lower);
        EXPECT_EQ(page->HigherCaption(), c.Higher);
        EXPECT_EQ(page->HigherLeft(), c.HigherLeft);
        EXPECT_EQ(page->UpperTextLeft(), c.UpperLeft);
        EXPECT_EQ(page->ThresholdsWidth(), c.Width);
    }
}

TEST_F(ReferencePagesTest, ValidationRoundTrips)
{
    // Both modes compare both threshold lists, so the second thresholds must survive even with
    // good / bad, where their fields are hidden.
    for (TGoodBad mode : {gbGoodBad, gbGoodBadUnknown}) {
        SCOPED_TRACE(int(mode));
        Reset();
        Open(TenToForty(2));
        TGoodBadCalcObj in(tpGoodBad);
        in.GoodBadTypeID = mode;
        // One entry for each of the two wavelengths. Each list mixes a content reference, stored
        // with NaN, and a plain number with an empty reference, in opposite order, so a mix-up of
        // rows or thresholds would show.
        in.Thresholds1 = {{NaN, 50, "N1 A"}, {12.345678901, 75, ""}};
        in.Thresholds2 = {{33.5, 100, ""}, {NaN, 120, "P1 A"}};
        in.LowerText = QStringLiteral("good");
        in.UpperText = QStringLiteral("pass"); // a text of one's own
        in.UnknownText = QStringLiteral("~");
        in.LowerColor = 0x008000;
        in.UpperColor = 0x800080;
        in.UnknownColor = 0x123456; // outside the offered colours
        int32_t id = -1;
        ASSERT_EQ(manager.CreateGoodBadProcess(raw->GetID(), in, id), CreateOK);
        OpenChange(tpGoodBad, manager.GetProcess(id), raw);
        controller->EditGoodBad(in);
        auto* page = PageOf<TGoodBadCalcPageController>(tpGoodBad);
        // Loading the settings must switch the page to their mode, not only store it.
        EXPECT_EQ(page->SecondThresholdVisible(), mode == gbGoodBadUnknown);
        // The stored "N1 A" is found in the list and shown with the entry's longer text.
        EXPECT_TRUE(page->Rows()[0].Threshold[0].Text().startsWith("N1"));
        ApplyChange();
        ASSERT_TRUE(goodBad);
        EXPECT_EQ(goodBad->GoodBadTypeID, in.GoodBadTypeID);
        // Pairs of pointers let one loop compare both lists without copying them.
        for (const auto& [out, expected] :
            {std::pair {&goodBad->Thresholds1, &in.Thresholds1}, std::pair {&goodBad->Thresholds2, &in.Thresholds2}}) {
            // Ends the test on different sizes, because the loop below indexes both lists with the
            // same i.
            ASSERT_EQ(out->size(), expected->size());
            for (size_t i = 0; i < out->size(); ++i) {
                SCOPED_TRACE(i);
                EXPECT_TRUE(SameValue((*out)[i].Value, (*expected)[i].Value)) << (*out)[i].Value;
                EXPECT_EQ((*out)[i].Percent, (*expected)[i].Percent);
                EXPECT_EQ((*out)[i].BaseContent, (*expected)[i].BaseContent);
            }
        }
        EXPECT_EQ(goodBad->LowerText, in.LowerText);
        EXPECT_EQ(goodBad->UpperText, in.UpperText);
        EXPECT_EQ(goodBad->UnknownText, in.UnknownText);
        EXPECT_EQ(goodBad->LowerColor, in.LowerColor);
        EXPECT_EQ(goodBad->UpperColor, in.UpperColor);
        EXPECT_EQ(goodBad->UnknownColor, in.UnknownColor);
        EXPECT_EQ(input1, raw);
    }
}

TEST_F(ReferencePagesTest, ValidationStoredThresholdsShorterThanTheRows)
{
    Open(TenToForty(2));
    TGoodBadCalcObj in(tpGoodBad);
    // One stored threshold for two rows: the first row takes the stored 11, the second has nothing
    // to take.
    in.Thresholds1 = {{11, 100, ""}};
    in.Thresholds2 = {{11, 100, ""}};
    // Here the settings are loaded into the define page; no process is being changed.
    controller->ShowDefineCalculations(tpGoodBad, {});
    controller->EditGoodBad(in);
    auto* page = PageOf<TGoodBadCalcPageController>(tpGoodBad);
    ASSERT_EQ(page->Settings().Thresholds1.size(), 2u);
    EXPECT_EQ(page->Settings().Thresholds1[0].Value, 11);
    EXPECT_EQ(page->Settings().Thresholds1[1].Value, 25); // the default of the data
    // The filled-up list is what goes out, so the fired settings cover both wavelengths although
    // the loaded ones did not.
    ApplyChange();
    ASSERT_TRUE(goodBad);
    EXPECT_EQ(goodBad->Thresholds1[1].Value, 25);
}

TEST_F(ReferencePagesTest, ValidationChoicesAndRefusals)
{
    Open(TenToForty(2));
    auto* page = PageOf<TGoodBadCalcPageController>(tpGoodBad);
    controller->ShowDefineCalculations(tpGoodBad, {});
    // With this mode the second threshold, typed into below, is visible.
    page->ModeSelected(gbGoodBadUnknown);
    // A content stores NaN and its reference; a typed value stores the number.
    page->ThresholdSelected(0, 1, 0);
    // The arguments above are row, threshold and list entry. Rows and entries count from 0 but
    // thresholds from 1, so threshold 1 of row 0 is Threshold[0] here.
    const QString content = page->Rows()[0].Threshold[0].Text();
    // Row 1, threshold 2: checked below as Thresholds2[1].
    page->ThresholdTyped(1, 2, QStringLiteral("17.5"));
    page->PercentEntered(1, 2, QStringLiteral("60"));
    page->DisplayTextTyped(2, QStringLiteral("ok"));
    page->ColorSelected(0, 4);
    controller->ApplyClick();
    ASSERT_TRUE(goodBad);
    EXPECT_TRUE(std::isnan(goodBad->Thresholds1[0].Value));
    // The reference has the form "name group". section() cuts out the part before the first blank,
    // which must begin the text shown in the box; the group is checked on the next line.
    EXPECT_TRUE(content.startsWith(goodBad->Thresholds1[0].BaseContent.section(' ', 0, 0)));
    EXPECT_TRUE(goodBad->Thresholds1[0].BaseContent.endsWith(" A"));
    EXPECT_EQ(goodBad->Thresholds2[1].Value, 17.5);
    EXPECT_EQ(goodBad->Thresholds2[1].Percent, 60);
    EXPECT_EQ(goodBad->UpperText, "ok");
    EXPECT_EQ(goodBad->LowerColor, 0x0000FFu);

    // An invalid percentage in one row and a text that is no number in the other: one box, nothing fired.
    Reset();
    // The two errors are in different rows, and the single box must contain both messages. This
    // shows that the check goes on after the first error.
    page->PercentEntered(0, 1, QStringLiteral("abc"));
    page->ThresholdTyped(1, 1, QStringLiteral("abc"));
    controller->DataChanged();
    controller->ApplyClick();
    EXPECT_FALSE(goodBad);
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().Caption, "Invalid Value");
    EXPECT_TRUE(boxes.Last().Text.contains("At least one percentage value is invalid!"));
    EXPECT_TRUE(boxes.Last().Text.contains("Please insert a valid value or select a content that defines the value!"));
    // Mended, the next Apply fires.
    page->PercentEntered(0, 1, QStringLiteral("80"));
    page->ThresholdTyped(1, 1, QStringLiteral("5"));
    controller->DataChanged();
    controller->ApplyClick();
    // The refused Apply left goodBad empty after the Reset, so a value here can only come from
    // this Apply.
    ASSERT_TRUE(goodBad);
    EXPECT_EQ(goodBad->Thresholds1[0].Percent, 80);
    EXPECT_EQ(goodBad->Thresholds1[1].Value, 5);
}

// ---- data calculations

namespace {

// Channels A and B on two chromatics: four wavelengths; two wells per content; three cycles.
TestRunBuilder FourWavelengths()
{
    // Each chromatic has one excitation and two emissions, one for each channel. The wavelengths
    // are listed as A and B of the first chromatic, then A and B of the second, so index 2 is
    // channel A of chromatic 1, counted from 0. The three cycles allow a kinetic calculation over
    // the range 0 to 2.
    return TestRunBuilder(96)
        .Cycles(3)
        .Channels(2)
        .Chromatic("485", "520", "530")
        .Chromatic("544", "590", "600")
        .Content("A", "X1", {"A01", "A02"})
        .Content("A", "X2", {"A03", "A04"});
}

} // namespace

TEST_F(ReferencePagesTest, TableCalcRoundTrips)
{
    // An empty channel together with chromatic -1 means all wavelengths.
    struct Case {
        TRangeCalc Operation;
        const char* Channel1;
        const char* Channel2;
        int32_t Chrom1, Chrom2;
        double Factor;
    };
    // The first two cases differ in channel and chromatic on the two sides, so swapped sides would
    // be noticed. The last keeps the channel and differs only in the chromatic, with a factor that
    // this operation does not show.
    const Case cases[] = {
        {RGCALCID_MINUS, "A", "B", 0, 1, 1},
        {RGCALCID_DIV, "B", "A", 0, 1, 2.5},
        {RGCALCID_PLUS, "", "", -1, -1, 1}, // "All"
        {RGCALCID_MULT, "A", "A", 1, 0, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Operation));
        Reset();
        Open(FourWavelengths());
        TTableCalcObj in;
        in.TableCalcTypeID = c.Operation;
        in.Channel1Filter = QString::fromUtf8(c.Channel1);
        in.Channel2Filter = QString::fromUtf8(c.Channel2);
        in.Chrom1Filter = c.Chrom1;
        in.Chrom2Filter = c.Chrom2;
        in.RatioFactor = c.Factor;
        int32_t id = -1;
        // The raw data serve as both sources, which is allowed because the filters tell the two
        // sides apart.
        ASSERT_EQ(manager.CreateTableCalcProcess(raw->GetID(), raw->GetID(), in, id), CreateOK);
        OpenChange(tpTableCalculation, manager.GetProcess(id), raw);
        auto* page = PageOf<TTableCalcPageController>(tpTableCalculation);
        // The sources of an existing calculation are fixed, so the first input cannot be chosen
        // while changing it.
        EXPECT_FALSE(page->InputBox().Enabled);
        // This Edit routine takes the values one by one instead of the settings object, so the
        // order of the arguments matters: both sources, operation, factor, both channels, both
        // chromatics.
        controller->EditTableCalc(raw->GetID(), raw->GetID(), c.Operation, c.Factor, in.Channel1Filter,
            in.Channel2Filter, c.Chrom1, c.Chrom2);
        EXPECT_EQ(page->FactorVisible(), c.Operation == RGCALCID_DIV);
        ApplyChange();
        ASSERT_TRUE(table);
        EXPECT_EQ(table->TableCalcTypeID, in.TableCalcTypeID);
        EXPECT_EQ(table->Channel1Filter, in.Channel1Filter);
        EXPECT_EQ(table->Channel2Filter, in.Channel2Filter);
        EXPECT_EQ(table->Chrom1Filter, in.Chrom1Filter);
        EXPECT_EQ(table->Chrom2Filter, in.Chrom2Filter);
        // Also holds for the multiplication, whose 2.5 is kept while the factor field is hidden.
        EXPECT_EQ(table->RatioFactor, in.RatioFactor);
        EXPECT_EQ(input1, raw);
        EXPECT_EQ(input2, raw);
    }
}

TEST_F(ReferencePagesTest, TableCalcInputsAndWavelengths)
{
    Open(FourWavelengths());
    TKinCalcObj slope;
    slope.SetCalcType(KINID_SLOPE);
    // AddRange returns the ID of the new range, and FindByID turns it into the range the settings
    // need.
    slope.Range = chain->Ranges().FindByID(chain->AddRange(0, 2));
    int32_t kineticId = -1;
    // Created before the page is shown, so that the input list offers it beside the raw data.
    ASSERT_EQ(manager.CreateKineticProcess(raw->GetID(), slope, kineticId), CreateOK);
    auto* page = PageOf<TTableCalcPageController>(tpTableCalculation);
    controller->ShowDefineCalculations(tpTableCalculation, {});
    EXPECT_EQ(page->OperationBox().Text(), "divided by");
    EXPECT_TRUE(page->FactorVisible());
    EXPECT_EQ(page->FactorText(), "1"); // the run has no multiplier
    // An empty first entry, then every allowed input.
    ASSERT_EQ(page->InputBox().Items.size(), 3);
    EXPECT_EQ(page->InputBox().Items[0], "");
    // No input is proposed here, unlike on the quality page; without one the wavelength label
    // shows a dash.
    EXPECT_EQ(page->InputBox().Index, -1);
    EXPECT_EQ(page->WavelengthLabel(1), "-");

    // After a first input the second list holds only what matches it: not the kinetic calculation's one value.
    page->InputSelected(1);
    EXPECT_EQ(page->InputProcess(1), raw);
    // Entry 1 of the first list is the raw data, and beside the empty entry it is the only one
    // left in the second.
    EXPECT_EQ(page->SecondInputBox().Items, QStringList({"", page->InputBox().Items[1]}));
    ASSERT_TRUE(page->WavelengthBox(1).Visible);
    // "All" and the four wavelengths.
    EXPECT_EQ(page->WavelengthBox(1).Items.size(), 5);
    EXPECT_EQ(page->WavelengthBox(1).Text(), "All");

    // The same process twice starts on two different wavelengths.
    page->SecondInputSelected(1);
    EXPECT_EQ(page->InputProcess(2), raw);
    // WavelengthIndex counts the wavelengths from 0 and gives -1 for "All". The box has "All" as
    // entry 0, so its index is one higher: 0 and 1 here are the entries 1 and 2 below.
    EXPECT_EQ(page->WavelengthIndex(1), 0);
    EXPECT_EQ(page->WavelengthIndex(2), 1);
    EXPECT_EQ(page->WavelengthBox(1).Index, 1);
    EXPECT_EQ(page->WavelengthBox(2).Index, 2);
    // "All" on one side is "All" on both.
    page->WavelengthSelected(2, 0);
    EXPECT_EQ(page->WavelengthBox(1).Index, 0);
    EXPECT_EQ(page->WavelengthIndex(1), -1);
    EXPECT_EQ(page->WavelengthIndex(2), -1);
    // A wavelength chosen beside "All" is taken over by the other side.
    page->WavelengthSelected(1, 3);
    // Entry 3 is wavelength index 2, channel A of the second chromatic. The fired filters below
    // show it as channel "A" and chromatic 1.
    EXPECT_EQ(page->WavelengthBox(2).Index, 3);
    EXPECT_EQ(page->WavelengthIndex(2), 2);

    // The factor goes out with every operation, although only the division shows it.
    page->FactorEntered(QStringLiteral("3"));
    // Entry 0 is the subtraction.
    page->OperationSelected(0);
    EXPECT_FALSE(page->FactorVisible());
    controller->ApplyClick();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->TableCalcTypeID, RGCALCID_MINUS);
    EXPECT_EQ(table->RatioFactor, 3);
    EXPECT_EQ(table->Chrom1Filter, 1);
    EXPECT_EQ(table->Channel1Filter, "A");
    // After a complete Apply the refilled lists start without inputs; every showing starts at "divided by".
    EXPECT_EQ(page->InputBox().Index, -1);
    controller->ShowDefineCalculations(tpTableCalculation, {});
    EXPECT_EQ(page->OperationBox().Text(), "divided by");
    // The factor stays over a new showing, while the operation goes back to its start.
    EXPECT_EQ(page->FactorText(), "3");
}

TEST_F(ReferencePagesTest, TableCalcSingleWavelengthShowsALabel)
{
    // One channel and one chromatic give one wavelength, so there is nothing to select and a label
    // takes the place of the box.
    Open(TestRunBuilder(96).Content("A", "X1", {"A01", "A02"}));
    auto* page = PageOf<TTableCalcPageController>(tpTableCalculation);
    controller->ShowDefineCalculations(tpTableCalculation, {});
    page->InputSelected(1);
    page->SecondInputSelected(1);
    EXPECT_FALSE(page->WavelengthBox(1).Visible);
    EXPECT_EQ(page->WavelengthLabel(1), raw->GetChromaticFilterText(QString(), 0));
    // The page counts the single wavelength as index 0, yet the request below goes out with the
    // filters of "All", an empty channel and -1.
    EXPECT_EQ(page->WavelengthIndex(1), 0);
    controller->DataChanged();
    controller->ApplyClick();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->Channel1Filter, "");
    EXPECT_EQ(table->Chrom1Filter, -1);
    EXPECT_EQ(table->Channel2Filter, "");
    EXPECT_EQ(table->Chrom2Filter, -1);
    // The request names both chosen sources itself.
    EXPECT_FALSE(requests.LastTarget.Change);
    EXPECT_EQ(requests.LastTarget.Input, raw);
    EXPECT_EQ(requests.LastTarget.SecondInput, raw);
}

TEST_F(ReferencePagesTest, TableCalcRefusals)
{
    Open(FourWavelengths());
    auto* page = PageOf<TTableCalcPageController>(tpTableCalculation);
    controller->ShowDefineCalculations(tpTableCalculation, {});
    struct Case {
        int First, Second;
        const char* Factor;
        const char* Caption;
        const char* Message;
    };
    // Entry 0 is the empty one, which counts as no process. The last case has both sources, so
    // only the factor can be refused.
    const Case cases[] = {
        {0, 1, "1", "Incomplete Input", "Please select a first process!"},
        {1, 0, "1", "Incomplete Input", "Please select a second process!"},
        {1, 1, "abc", "Invalid Value", "Please insert a valid multiplication factor!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        Reset();
        // The first input is selected before the second, because the second list is filled to
        // match it.
        page->InputSelected(c.First);
        page->SecondInputSelected(c.Second);
        page->FactorEntered(QString::fromUtf8(c.Factor));
        controller->DataChanged();
        controller->ApplyClick();
        EXPECT_FALSE(table);
        ASSERT_EQ(boxes.Count(), 1);
        EXPECT_EQ(boxes.Last().Caption, c.Caption);
        EXPECT_EQ(boxes.Last().Text, c.Message);
    }

    // A source no longer listed: neither the operation nor the wavelengths are loaded.
    Reset();
    controller->SelectPageInput(tpTableCalculation, raw->GetID(), 1);
    controller->ShowChangeCalculation(tpTableCalculation, {});
    // Remembered before the Edit call, to show that the call leaves the wavelength alone.
    const int wavelengthIndex = page->WavelengthBox(1).Index;
    // 99 is the ID of no listed process, so the second source cannot be found. The first one is
    // valid, which shows that one missing source is enough to stop the loading.
    controller->EditTableCalc(raw->GetID(), 99, RGCALCID_MULT, 2, "A", "B", 0, 1);
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().Caption, "Change Calculation Settings Error");
    EXPECT_EQ(boxes.Last().Text, "Unable to change calculation settings!\rBase process not found!");
    EXPECT_EQ(page->OperationBox().Text(), "divided by");
    EXPECT_EQ(page->WavelengthBox(1).Index, wavelengthIndex);
    // The second input stays empty instead of falling back to another process.
    EXPECT_EQ(page->InputProcess(2), nullptr);
}

// The factor is typed with the program's display separator, and a change of it while the dialog shows moves the
// field's text over.
TEST_F(ReferencePagesTest, TableCalcFactorInTheDisplaySeparator)
{
    // In force to the end of the test. The second object below lies over it, and C++ destroys the
    // two in reverse order.
    const ScopedFormatSettings comma(WithDecimalSeparator(QLatin1Char(',')));
    Open(FourWavelengths());
    auto* page = PageOf<TTableCalcPageController>(tpTableCalculation);
    controller->ShowDefineCalculations(tpTableCalculation, {});
    page->InputSelected(1);
    page->SecondInputSelected(1);
    page->FactorEntered(QStringLiteral("0,5"));
    controller->DataChanged();
    controller->ApplyClick();
    ASSERT_TRUE(table);
    // The comma is read as the decimal separator: "0,5" becomes 0.5.
    EXPECT_EQ(table->RatioFactor, 0.5);

    const ScopedFormatSettings point(WithDecimalSeparator(QLatin1Char('.')));
    // The field holds text, so it has to be told of the new separator. The value stays the same
    // and only its spelling changes, from "0,5" to "0.5".
    controller->UpdateDecimalSeparators();
    EXPECT_EQ(page->FactorText(), "0.5");
}

TEST_F(ReferencePagesTest, ValidationInputWithoutData)
{
    // A run without any content, so there are no values from which a threshold could be derived.
    Open(TestRunBuilder(96));
    auto* page = PageOf<TGoodBadCalcPageController>(tpGoodBad);
    controller->ShowDefineCalculations(tpGoodBad, {});
    // The wavelength exists without data, so its row is shown all the same.
    ASSERT_EQ(page->Rows().size(), 1u);
    // The default is then 0 for both thresholds, a real number and not NaN, so the box can show it
    // as "0".
    EXPECT_EQ(page->Settings().Thresholds1[0].Value, 0);
    EXPECT_EQ(page->Settings().Thresholds2[0].Value, 0);
    EXPECT_EQ(page->Rows()[0].Threshold[0].Text(), "0");
}
