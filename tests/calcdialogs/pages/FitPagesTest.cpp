// The fit-based pages of the calculation dialog over a headless form: standard curve, concentrations, kinetic curve
// fitting and enzyme kinetics. Round trips go through the controller's change order (the edited process, the
// input, the change page, the Edit routine, a change, OK) and compare what is fired with what went in.
#include "calcdialogs/CalculationController.h"
#include "calcdialogs/pages/ConcentrationPage.h"
#include "calcdialogs/pages/EnzymKinPage.h"
#include "calcdialogs/pages/KineticFitPage.h"
#include "calcdialogs/pages/StdCalcPage.h"
#include "core/GlobalPaths.h"
#include "core/ProgramState.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "engine/ProcessManager.h"
#include "engine/Ranges.h"
#include "engine/RawDataProcess.h"
#include "engine/SettingsObjects.h"
#include "engine/kinds/curves/BaselineCorrectionProcess.h"
#include "engine/kinds/fits/ConcentrationsCalcProcess.h"
#include "model/CalcObjects.h"
#include "tests/calcdialogs/CalcDialogTestSupport.h"
#include "tests/support/ScopedFormatSettings.h"
#include "tools/harness/EngineTestRuns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace kivo;
using namespace kivo::test;

namespace {

// Compares settings in which NaN stands for "not set". Two NaNs count as the same, which == alone
// would deny, while NaN against a number differs. Numbers must be exactly equal without a
// tolerance, because a round trip has to return the very value that went in.
bool SameNumber(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

// The fixture keeps one optional for each page's request. A test prepares a run and often a
// process or a range, shows a page, changes it and applies; the optional then holds what was
// fired, or stays empty when the page refused or asked and was cancelled.
class FitPagesTest : public CalcPageFixture {
protected:
    // Opens the run before the controller is made. Several tests call this more than once; each
    // call brings a new controller, so the page has to be fetched again afterwards, while the
    // optionals keep their content until they are reset.
    void Open(const TestRunBuilder& run, TMessTypID type = MESSID_FLUO1)
    {
        OpenRun(run, type);
        RecordingRequests events;
        events.StandardsCalcConfirmed = [this](const TStdCalcObj& s) { standards = s; };
        events.ConcentrationConfirmed = [this](const TConcentrCalcObj& s) { concentration = s; };
        // The kinetic fit fires two things, the settings and the list of result names with their
        // aliases, and both are kept as one pair.
        events.KineticFitCalcConfirmed = [this](const TKinFitObj& s, const T2SArray& p) { kineticFit = {s, p}; };
        events.EnzymKinConfirmed = [this](const TEnzymKinObj& s) { enzyme = s; };
        MakeController(events);
    }

    // Adds a standard curve below the raw data and returns it. An already existing curve is as
    // good as a new one, so both results are accepted. The check does not end the test on a
    // failure, so callers assert the returned pointer themselves.
    TEvaluationProcess* AddStandards(const TStdCalcObj& settings)
    {
        int32_t id = -1;
        QStringList errors;
        const int32_t result = manager.CreateStandardsCalcProcess(raw->GetID(), settings, id, errors);
        EXPECT_TRUE(result == CreateOK || result == CreateExists) << result << errors.join("; ").toStdString();
        return manager.GetProcess(id);
    }

    // Clears all four records, so that a filled one can be traced to the apply that follows. Tests
    // that look at a single page sometimes reset just that one.
    void Reset()
    {
        standards.reset();
        concentration.reset();
        kineticFit.reset();
        enzyme.reset();
    }

    std::optional<TStdCalcObj> standards;
    std::optional<TConcentrCalcObj> concentration;
    std::optional<std::pair<TKinFitObj, T2SArray>> kineticFit;
    std::optional<TEnzymKinObj> enzyme;
};

// Rising curves over 10 cycles in groups A to C (one sample each), with channels A and B and two chromatics when
// asked.
TestRunBuilder EnzymeRun(int groups, bool dual)
{
    // Builds one sample well for each group. The index gives all the names: g = 1 makes group B
    // with sample X2 in well B01.
    TestRunBuilder run = TestRunBuilder(96).Cycles(10);
    // Two channels times two chromatics give the four wavelength entries that the enzyme page is
    // expected to list. Without them the page has no wavelength to choose.
    if (dual)
        run.Channels(2).Chromatic("485", "520", "620").Chromatic("340", "615", "665");
    for (int g = 0; g < groups; ++g) {
        const QString group = QString(QChar('A' + g));
        run.Content(group, QStringLiteral("X%1").arg(g + 1), {group + QStringLiteral("01")});
    }
    return run;
}

// 20 cycles of rising curves in two wells.
TestRunBuilder KineticRun()
{
    // Both wells follow a straight line that rises by 2 per cycle, with A02 lying 1 above A01: a
    // cycle argument of 3 gives 11 and 12.
    return TestRunBuilder(96)
        .Cycles(20)
        .Content("A", "X1", {"A01", "A02"})
        .Values(
            [](const TWell& well, int, int, int cycle) { return 5 + 2.0 * cycle + (well.Name() == "A02" ? 1 : 0); });
}

// Standards 1 to 8 in group A and, with two groups, in B; C holds a sample only. The sample X1 of A is diluted.
TestRunBuilder StandardsRun(int groups, bool diluted = true)
{
    // Takes one to three groups, as many as there are names. Each group fills its own plate row:
    // the standards go into columns 1 to 4 with the concentrations 1, 2, 4 and 8, and the sample
    // goes into column 9.
    TestRunBuilder run(96);
    const QStringList names = {"A", "B", "C"};
    for (int g = 0; g < groups; ++g) {
        const QString group = names[g];
        const QString row = QString(QChar('A' + g));
        if (g < 2)
            for (int s = 0; s < 4; ++s)
                run.Content(group, QStringLiteral("S%1").arg(s + 1), {row + QStringLiteral("0%1").arg(s + 1)},
                    std::pow(2.0, s));
        // NaN means no value, here for the sample's concentration and for a missing dilution. Only
        // the sample of group A can get the factor 2, so diluted = false leaves the whole plate
        // without a dilution.
        run.Content(group, QStringLiteral("X%1").arg(g + 1), {row + QStringLiteral("09")}, std::nan(""),
            diluted && g == 0 ? 2.0 : std::nan(""));
    }
    // A dose-response curve from 0 to 100 over the standards' concentrations 1, 2, 4 and 8.
    return run.Values([](const TWell& well, int, int, int) {
        // The concentration is read back from the column in the well name: A03 gives 2^(3 − 1) = 4
        // and so 1 + 100 / (1 + (3 / 4)^1.5), about 61.6. The same column in row B lies 2 higher,
        // which keeps the curves of the two groups apart.
        const double x = std::pow(2.0, well.Name().right(2).toInt() - 1);
        return 1 + 100 / (1 + std::pow(3 / x, 1.5)) + (well.Name().startsWith('B') ? 2 : 0);
    });
}

} // namespace

// ---- standard curve

TEST_F(FitPagesTest, StandardCurveRoundTrips)
{
    // A row gives the settings for the page, and the fired ones must equal them. NaN in Bottom or
    // Top means that the value is not fixed, and an empty Group means that no group is chosen.
    struct Case {
        const char* Name;
        TFitType Fit;
        bool XLog, YLog, ForceZero;
        double Bottom, Top;
        int32_t EcIc;
        bool Toggle, Dilution;
        const char* Group;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"linear regression through zero", ftLinReg, false, false, true, nan, nan, 0, false, false, ""},
        {"4-parameter, fixed, IC, log Y", ftDoseResp, false, true, false, 0, 100, 1, false, false, ""},
        {"toggle, dilution, group B", ftLinReg, false, false, false, nan, nan, 0, true, true, "B"},
        {"the empty group as -", ftPolynom2, true, false, false, nan, nan, 0, false, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Reset();
        // Each case gets its own run and controller, so neither processes nor page settings carry
        // over from the row before.
        Open(StandardsRun(3));
        TStdCalcObj input;
        input.SetFitTypeClass(TFitTypeClass(c.Fit, GetFitTypeName(c.Fit), GetFitTypeName(c.Fit)));
        input.XValuesLog = c.XLog;
        input.YValuesLog = c.YLog;
        input.ForceTroughZero = c.ForceZero;
        input.Bottom = c.Bottom;
        input.Top = c.Top;
        input.ECNameIndex = c.EcIc;
        input.Toggle = c.Toggle;
        input.UseDilutionFactor = c.Dilution;
        input.UseResultOfGroup = QString::fromUtf8(c.Group);
        // The page shows the settings it is given; the process being changed only has to exist.
        TStdCalcObj existing;
        // A plain linear fit is used whatever the row tests, so the row's fit, limits and group
        // can only reach the page through EditStdCalc.
        existing.SetFitMethodName(GetFitTypeName(ftLinReg));
        TEvaluationProcess* edited = AddStandards(existing);
        ASSERT_TRUE(edited);
        auto* page = PageOf<TStdCalcPageController>(tpStandardsCalculation);
        ASSERT_TRUE(page);
        // The order matters: a showing puts the page back to its starting state, so the settings
        // are handed over only after it.
        OpenChange(tpStandardsCalculation, edited, raw);
        EXPECT_FALSE(page->InputBox().Enabled);
        controller->EditStdCalc(input);
        controller->DataChanged(); // a control changed
        controller->ApplyClick();
        ASSERT_TRUE(standards);
        EXPECT_EQ(standards->GetFitTypeClass().Name, input.GetFitTypeClass().Name);
        EXPECT_EQ(standards->GetFitCaption(), input.GetFitCaption());
        EXPECT_EQ(standards->GetFitType(), input.GetFitType());
        EXPECT_EQ(standards->XValuesLog, input.XValuesLog);
        EXPECT_EQ(standards->YValuesLog, input.YValuesLog);
        EXPECT_EQ(standards->ForceTroughZero, input.ForceTroughZero);
        // Bottom and Top need SameNumber, as most rows leave them at NaN and EXPECT_EQ would fail
        // on two NaNs.
        EXPECT_TRUE(SameNumber(standards->Bottom, input.Bottom)) << standards->Bottom;
        EXPECT_TRUE(SameNumber(standards->Top, input.Top)) << standards->Top;
        EXPECT_EQ(standards->ECNameIndex, input.ECNameIndex);
        EXPECT_EQ(standards->Toggle, input.Toggle);
        EXPECT_EQ(standards->UseDilutionFactor, input.UseDilutionFactor);
        // The box shows "-" for no group, but what is fired must be the empty string and not that
        // sign.
        EXPECT_EQ(standards->UseResultOfGroup, input.UseResultOfGroup);
        // The row never sets these values, so the defaults have to pass through the page
        // unchanged.
        EXPECT_EQ(standards->ECxValues, input.ECxValues);
        EXPECT_EQ(page->InputProcess(1), raw);
    }
}

TEST_F(FitPagesTest, ForceThroughZeroFollowsTheAxesAndTheFit)
{
    Open(StandardsRun(1));
    auto* page = PageOf<TStdCalcPageController>(tpStandardsCalculation);
    controller->ShowDefineCalculations(tpStandardsCalculation, {});
    // The methods are found by name, because their positions in the box are not fixed here.
    // indexOf gives -1 for a missing name, which the assertions below catch before it is used as a
    // selection.
    const int linear = int(page->FitMethodBox().Items.indexOf(GetFitTypeName(ftLinReg)));
    const int doseResponse = int(page->FitMethodBox().Items.indexOf(GetFitTypeName(ftDoseResp)));
    ASSERT_GE(linear, 0);
    ASSERT_GE(doseResponse, 0);
    // Method is a position in the method box; XLog and YLog are box positions too, with 0 for
    // linear and 1 for logarithmic.
    struct Case {
        int Method;
        int XLog, YLog;
        bool Visible, Enabled, Checked;
    };
    // One logarithmic axis is enough to disable and uncheck the box. In the last row the box is
    // hidden for the 4-parameter fit but keeps its enabled and checked state, so visibility and
    // state are separate rules.
    const Case cases[] = {
        {linear, 0, 0, true, true, true},
        {linear, 1, 0, true, false, false},
        {linear, 0, 1, true, false, false},
        {linear, 1, 1, true, false, false},
        {doseResponse, 0, 0, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Method << c.XLog << c.YLog);
        page->FitMethodSelected(c.Method);
        // Both axes go back to linear and the box is checked before the row's axes are set.
        // Without this, a row would start with the box that the row before had disabled, and the
        // expected uncheck would prove nothing.
        page->XLogSelected(0);
        page->YLogSelected(0);
        page->ForceThroughZeroClicked(true);
        page->XLogSelected(c.XLog);
        page->YLogSelected(c.YLog);
        EXPECT_EQ(page->ForceThroughZero().Visible, c.Visible);
        EXPECT_EQ(page->ForceThroughZero().Enabled, c.Enabled);
        EXPECT_EQ(page->ForceThroughZero().Checked, c.Checked);
        // The fixed asymptotes and EC/IC belong to the 4-parameter fit.
        EXPECT_EQ(page->FixedBottomTop().Switch.Visible, c.Method == doseResponse);
    }
}

TEST_F(FitPagesTest, FixedBottomAndTopOnlyTogetherAndInOrder)
{
    Open(StandardsRun(1));
    auto* page = PageOf<TStdCalcPageController>(tpStandardsCalculation);
    controller->ShowDefineCalculations(tpStandardsCalculation, {});
    const int doseResponse = int(page->FitMethodBox().Items.indexOf(GetFitTypeName(ftDoseResp)));
    const double nan = std::nan("");
    // The entries are texts because the page parses them; the expected values are the numbers
    // fired, with NaN for a free asymptote.
    struct Case {
        const char* Bottom;
        const char* Top;
        bool Checked;
        double ExpectedBottom, ExpectedTop;
    };
    const Case cases[] = {
        {"0", "100", true, 0, 100},
        {"5", "2", true, nan, nan}, // a bottom not below the top fixes neither
        {"5", "5", true, nan, nan},
        {"abc", "100", true, nan, 100}, // an invalid entry is free
        {"0", "100", false, nan, nan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Bottom << " " << c.Top << " " << c.Checked);
        // Emptied for each row, so the values compared below come from this row's apply.
        standards.reset();
        page->FitMethodSelected(doseResponse);
        page->FitParamClicked(c.Checked);
        // The entries stay in the page between rows, so each row writes both of them and does not
        // rely on what was there. The last row enters a valid pair with the switch off, and both
        // values must still be free.
        page->BottomEntered(QString::fromUtf8(c.Bottom));
        page->TopEntered(QString::fromUtf8(c.Top));
        controller->ApplyClick();
        ASSERT_TRUE(standards);
        EXPECT_TRUE(SameNumber(standards->Bottom, c.ExpectedBottom)) << standards->Bottom;
        EXPECT_TRUE(SameNumber(standards->Top, c.ExpectedTop)) << standards->Top;
    }
    // Other fits never fix them.
    standards.reset();
    // The same valid pair 0 and 100 is entered for a linear fit, so only the method can be the
    // reason that nothing is fixed.
    page->FitMethodSelected(int(page->FitMethodBox().Items.indexOf(GetFitTypeName(ftLinReg))));
    page->FitParamClicked(true);
    page->BottomEntered("0");
    page->TopEntered("100");
    controller->ApplyClick();
    ASSERT_TRUE(standards);
    EXPECT_FALSE(standards->HasFixedBottomTop());
}

TEST_F(FitPagesTest, GroupChoiceListsTheGroupsWithStandards)
{
    // Items is compared only when the box is visible. With one group there is nothing to choose,
    // so that row leaves it empty.
    struct Case {
        int Groups;
        bool Visible;
        QStringList Items;
    };
    const Case cases[] = {
        {1, false, {}}, {2, true, {"-", "A", "B"}}, {3, true, {"-", "A", "B"}}, // C holds no standard
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Groups);
        Open(StandardsRun(c.Groups));
        auto* page = PageOf<TStdCalcPageController>(tpStandardsCalculation);
        controller->ShowDefineCalculations(tpStandardsCalculation, {});
        EXPECT_EQ(page->GroupBox().Visible, c.Visible);
        if (c.Visible) {
            EXPECT_EQ(page->GroupBox().Items, c.Items);
        }
    }
}

TEST_F(FitPagesTest, StandardCurveSettingsKeepWhatApplyDoesNotWrite)
{
    Open(StandardsRun(2));
    auto* page = PageOf<TStdCalcPageController>(tpStandardsCalculation);
    controller->ShowDefineCalculations(tpStandardsCalculation, {});
    EXPECT_TRUE(page->UseDilution().Visible);
    // Entry 0 is "-" for no group, so entry 2 is group B.
    page->GroupSelected(2);
    controller->ApplyClick();
    ASSERT_TRUE(standards);
    EXPECT_EQ(standards->UseResultOfGroup, "B");

    // The chart's log flags come back through the controller and stay in the page's settings.
    controller->SetStdCalcLogScales(true, false);
    // The first argument is the X axis. Making it logarithmic has the same effect as a selection
    // on the page: forcing the curve through zero is no longer available.
    EXPECT_EQ(page->XLogIndex(), 1);
    EXPECT_FALSE(page->ForceThroughZero().Enabled);
    EXPECT_TRUE(page->Settings().XValuesLog);

    // Each showing starts at the first method with the switch off.
    page->FitParamClicked(true);
    // The 4-parameter switch was turned on just before, so finding it off after this showing is a
    // real reset.
    controller->ShowDefineCalculations(tpStandardsCalculation, {});
    EXPECT_EQ(page->FitMethodBox().Index, 0);
    EXPECT_FALSE(page->FixedBottomTop().Switch.Checked);

    // Without diluted contents the dilution is not offered.
    Open(StandardsRun(2, false));
    // Fetched again, because the second Open made a new controller.
    page = PageOf<TStdCalcPageController>(tpStandardsCalculation);
    controller->ShowDefineCalculations(tpStandardsCalculation, {});
    EXPECT_FALSE(page->UseDilution().Visible);
}

// ---- concentrations

TEST_F(FitPagesTest, ConcentrationCalculationsRoundTrip)
{
    Open(StandardsRun(1));
    TStdCalcObj fit;
    fit.SetFitMethodName(GetFitTypeName(ftLinReg));
    // The concentrations are calculated from a standard curve and not from the raw data, so this
    // process is the input of each case below.
    TEvaluationProcess* curve = AddStandards(fit);
    ASSERT_TRUE(curve);
    auto* page = PageOf<TConcentrationCalcPageController>(tpConcentrations);
    ASSERT_TRUE(page);
    // Walks through all calculations by number, which relies on the enumerators running without
    // gaps from 0 to CCCALCID_PERCENTDEV. A calculation inserted between them is then tested as
    // well.
    for (int i = 0; i <= CCCALCID_PERCENTDEV; ++i) {
        SCOPED_TRACE(i);
        Reset();
        TConcentrCalcObj input;
        input.ConcentrCalcTypeID = TConcentrCalc(i);
        // A fractional value shows that the multiplier survives the way through the text field.
        input.RatioFactor = 2.5;
        int32_t id = -1;
        // The process really has the calculation under test, and its parent is the curve, just as
        // the page will see it in the change.
        ASSERT_EQ(manager.CreateConcentrationsCalcProcess(curve->GetID(), input, id), CreateOK);
        OpenChange(tpConcentrations, manager.GetProcess(id), curve);
        controller->EditConcentrationCalc(input.ConcentrCalcTypeID, input.RatioFactor);
        // Only the two quotients use the multiplier. The field is hidden for the others but still
        // filled, which is why its text is checked in each case.
        const bool ratio = i == CCCALCID_DIV_K_C || i == CCCALCID_DIV_C_K;
        EXPECT_EQ(page->RatioFactorVisible(), ratio);
        EXPECT_EQ(page->RatioFactorText(), "2.5");
        EXPECT_EQ(page->MethodBox().Text(), TConcentrCalcObj(input).GetCalcCaption());
        controller->DataChanged();
        controller->ApplyClick();
        ASSERT_TRUE(concentration);
        EXPECT_EQ(concentration->ConcentrCalcTypeID, input.ConcentrCalcTypeID);
        // Sent for all, shown for the ratios only.
        EXPECT_EQ(concentration->RatioFactor, input.RatioFactor);
        EXPECT_EQ(page->InputProcess(1), curve);
        // The dialog is closed so that the next case opens it again for another process.
        controller->CloseDialog();
    }
}

TEST_F(FitPagesTest, ConcentrationMultiplierLimits)
{
    Open(StandardsRun(1));
    TStdCalcObj fit;
    fit.SetFitMethodName(GetFitTypeName(ftLinReg));
    ASSERT_TRUE(AddStandards(fit));
    auto* page = PageOf<TConcentrationCalcPageController>(tpConcentrations);
    controller->ShowDefineCalculations(tpConcentrations, {});
    // The box lists the engine's own names in the engine's order, so a position in the box can
    // stand for the calculation in the cases below.
    EXPECT_EQ(page->MethodBox().Items, TConcentrationsCalcProcess::GetCalcNames());
    // Method is a box position: 0 is the difference, while 1 and 2 are used with a visible
    // multiplier.
    struct Case {
        const char* Entry;
        int Method;
        const char* Message; // nil: accepted
    };
    const Case cases[] = {
        {"1000000", 1, nullptr}, {"1000000.5", 1, "Please insert a ratio factor <= 1000000 !"},
        {"abc", 2, "Please insert a valid ratio factor!"},
        {"abc", 0, "Please insert a valid ratio factor!"}, // checked although the difference hides it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Entry);
        Reset();
        // Cleared together with the request, because each case counts its own messages.
        boxes.Clear();
        page->MethodSelected(c.Method);
        page->RatioFactorEntered(QString::fromUtf8(c.Entry));
        controller->ApplyClick();
        // The accepted row shows that the limit belongs to the allowed range: 1000000 is fired,
        // while 1000000.5 in the next row is refused.
        if (!c.Message) {
            ASSERT_TRUE(concentration);
            EXPECT_EQ(concentration->RatioFactor, 1000000);
            EXPECT_EQ(boxes.Count(), 0);
            continue;
        }
        // A refused entry must do both: fire nothing and show one message, not one for each check.
        EXPECT_FALSE(concentration);
        ASSERT_EQ(boxes.Count(), 1);
        EXPECT_EQ(boxes.Last().Caption, "Invalid Value");
        EXPECT_EQ(boxes.Last().Text, c.Message);
    }
}

// The program's display separator: entries typed with it are taken, and a change while the dialog shows moves the
// kept values' texts over to the new one (an invalid entry stays as typed).
TEST_F(FitPagesTest, NumberFieldsFollowTheDisplayDecimalSeparator)
{
    // Set before the run and the controller, so the page writes and reads its texts with a comma
    // from the start.
    const ScopedFormatSettings comma(WithDecimalSeparator(QLatin1Char(',')));
    Open(StandardsRun(1));
    TStdCalcObj fit;
    fit.SetFitMethodName(GetFitTypeName(ftLinReg));
    ASSERT_TRUE(AddStandards(fit));

    auto* concentrations = PageOf<TConcentrationCalcPageController>(tpConcentrations);
    controller->ShowDefineCalculations(tpConcentrations, {});
    EXPECT_FALSE(concentrations->RatioFactorText().contains(QLatin1Char('.')));
    concentrations->MethodSelected(1);
    // Typed with the comma and fired as the number 2.5. With the separator ignored, this would be
    // an invalid entry and show a message.
    concentrations->RatioFactorEntered(QStringLiteral("2,5"));
    controller->ApplyClick();
    ASSERT_TRUE(concentration);
    EXPECT_EQ(concentration->RatioFactor, 2.5);
    EXPECT_EQ(boxes.Count(), 0);

    auto* stdPage = PageOf<TStdCalcPageController>(tpStandardsCalculation);
    controller->ShowDefineCalculations(tpStandardsCalculation, {});
    stdPage->FitMethodSelected(int(stdPage->FitMethodBox().Items.indexOf(GetFitTypeName(ftDoseResp))));
    stdPage->FitParamClicked(true);
    stdPage->BottomEntered(QStringLiteral("0,5"));
    stdPage->TopEntered(QStringLiteral("abc"));
    // The concentration page is not the one showing now. Its text is set to check that the change
    // of the separator reaches hidden pages as well.
    concentrations->RatioFactorEntered(QStringLiteral("1,25"));

    const ScopedFormatSettings point(WithDecimalSeparator(QLatin1Char('.')));
    // The update call comes after the new format is in force. It has to turn "0,5" into "0.5" and
    // "1,25" into "1.25", while "abc" is not a number and has nothing to convert.
    controller->UpdateDecimalSeparators();
    EXPECT_EQ(stdPage->FixedBottomTop().BottomText(), "0.5");
    EXPECT_EQ(stdPage->FixedBottomTop().TopText(), "abc");
    EXPECT_EQ(concentrations->RatioFactorText(), "1.25");
    // Replaces the invalid entry with a value typed in the new form. As 0.5 lies below 99.5, both
    // asymptotes are fired as fixed.
    stdPage->TopEntered(QStringLiteral("99.5"));
    standards.reset();
    controller->ApplyClick();
    ASSERT_TRUE(standards);
    EXPECT_EQ(standards->Bottom, 0.5);
    EXPECT_EQ(standards->Top, 99.5);
}

TEST_F(FitPagesTest, ConcentrationsWithoutStandardCurveApplyNothing)
{
    // No standard curve is added, so the chain holds nothing that concentrations could be
    // calculated from.
    Open(StandardsRun(1));
    auto* page = PageOf<TConcentrationCalcPageController>(tpConcentrations);
    controller->ShowDefineCalculations(tpConcentrations, {});
    EXPECT_TRUE(page->InputBox().Items.isEmpty());
    // A change is reported so that the apply is really tried; the missing input must then end it
    // silently, with neither a request nor a message.
    controller->DataChanged();
    controller->ApplyClick();
    EXPECT_FALSE(concentration);
    EXPECT_EQ(boxes.Count(), 0);
}

// ---- kinetic curve fitting

TEST_F(FitPagesTest, KineticFitRoundTrips)
{
    // Parameters pairs the name of a fit result with its alias, and an empty alias means that the
    // result keeps its own name.
    struct Case {
        const char* Name;
        TFitType Fit;
        double Bottom, Top;
        T2SArray Parameters;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"linear, m as Rate, r² unaliased", ftLinReg, nan, nan, {{"m", "Rate"}, {"r²", ""}}},
        {"4-parameter, fixed Bottom and Top", ftDoseResp, 0, 100, {{"IP", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Reset();
        Open(KineticRun());
        // Two ranges exist so that the box offers a choice. The page must pick the one in the
        // settings, and the full-length range is there to be picked by mistake.
        const int32_t first = chain->AddRange(2, 15);
        chain->AddRange(0, 19);
        TRange* range = chain->Ranges().FindByID(first);
        ASSERT_TRUE(range);
        TKinFitObj input;
        input.SetFitTypeClass(TFitTypeClass(c.Fit, GetFitTypeName(c.Fit), GetFitTypeName(c.Fit)));
        input.Bottom = c.Bottom;
        input.Top = c.Top;
        input.Range = range;
        // The process being changed only has to exist.
        TKinFitObj existing;
        // The process is a plain linear fit with the single result m, whatever the row tests, so
        // the values checked below come from the settings passed to EditKineticFit.
        existing.SetFitType(ftLinReg);
        existing.Range = range;
        int32_t id = -1;
        TIArray results;
        QStringList errors;
        ASSERT_EQ(manager.CreateKineticFitProcess(raw->GetID(), existing, {{"m", ""}}, id, results, errors), CreateOK)
            << errors.join("; ").toStdString();
        auto* page = PageOf<TKineticFitPageController>(tpKineticCurveFit);
        ASSERT_TRUE(page);
        OpenChange(tpKineticCurveFit, manager.GetProcess(id), raw);
        // The flags run parallel to the parameters and tell which results are in use elsewhere.
        // All are false here, so no row is locked and the method can be changed.
        controller->EditKineticFit(input, c.Parameters, TBArray(c.Parameters.size(), false));
        EXPECT_EQ(page->CurrentRange(), range);
        controller->DataChanged();
        controller->ApplyClick();
        ASSERT_TRUE(kineticFit);
        const TKinFitObj& fired = kineticFit->first;
        EXPECT_EQ(fired.GetFitType(), input.GetFitType());
        EXPECT_EQ(fired.GetFitMethodName(), input.GetFitMethodName());
        EXPECT_EQ(fired.XValuesLog, input.XValuesLog);
        EXPECT_EQ(fired.YValuesLog, input.YValuesLog);
        EXPECT_TRUE(SameNumber(fired.Bottom, input.Bottom)) << fired.Bottom;
        EXPECT_TRUE(SameNumber(fired.Top, input.Top)) << fired.Top;
        // This compares pointers: the fired settings must refer to the same range object, not to
        // an equal copy.
        EXPECT_EQ(fired.Range, input.Range);
        EXPECT_EQ(fired.ECxValues, input.ECxValues);
        // Compares names, aliases and their order, so an empty alias has to come back empty and
        // not filled with the result's name.
        EXPECT_EQ(kineticFit->second, c.Parameters);
        EXPECT_EQ(page->InputProcess(1), raw);
    }
}

TEST_F(FitPagesTest, KineticFitMethodsMarkTheirLogAxes)
{
    Open(KineticRun());
    auto* page = PageOf<TKineticFitPageController>(tpKineticCurveFit);
    controller->ShowDefineCalculations(tpKineticCurveFit, {});
    // The methods and the entries of the box run in parallel, so position i means the same in
    // both; the size check that follows guards the access by index.
    const TFitTypesArray& methods = page->Methods();
    ASSERT_EQ(int(methods.size()), page->MethodBox().Items.size());
    int checked = 0;
    for (size_t i = 0; i < methods.size(); ++i) {
        const TFitTypeClass& m = methods[i];
        const QString text = page->MethodBox().Items[int(i)];
        SCOPED_TRACE(text.toStdString());
        // Only the text after the caption is searched, so an asterisk inside a caption would not
        // be counted as a mark.
        const QString tail = text.mid(m.Caption.size());
        const int stars = int(tail.count('*'));
        // The marks start three blanks after the caption padded to 190 pixels (27 fixed-pitch characters).
        const int column = 190 / 7 + 1 + 3;
        // The integer division 190 / 7 gives 27, so column is 31. A linear fit with both axes
        // logarithmic has its marks at positions 31 and 56; the 4-parameter fit with only Y
        // logarithmic has its single mark at 57, one further to the right.
        if (m.FitType == ftLinReg && m.XValuesLog && m.YValuesLog) {
            EXPECT_EQ(stars, 2);
            EXPECT_EQ(text.indexOf('*'), column);
            EXPECT_EQ(text.lastIndexOf('*'), column + 25);
            ++checked;
        } else if (m.FitType == ftDoseResp && !m.XValuesLog && m.YValuesLog) {
            EXPECT_EQ(stars, 1);
            EXPECT_EQ(text.indexOf('*'), column + 26);
            ++checked;
        } else if (m.FitType == ftExponential || (m.FitType == ftLinReg && !(m.XValuesLog && m.YValuesLog))) {
            EXPECT_EQ(stars, 0);
            EXPECT_EQ(text, m.Caption);
            ++checked;
        }
    }
    // Entries that match no branch are passed over without a check, so this count makes sure that
    // the loop has tested something at all.
    EXPECT_GE(checked, 4);
}

TEST_F(FitPagesTest, KineticFitParameterRows)
{
    Open(KineticRun());
    // Without a range, the apply at the end would ask for one and fire nothing.
    chain->AddFullCycleRange();
    auto* page = PageOf<TKineticFitPageController>(tpKineticCurveFit);
    controller->ShowDefineCalculations(tpKineticCurveFit, {});
    // Finds the entry of a fit type with two linear axes. The list can hold the same type several
    // times with other axes, so the type alone is not enough. -1 means that there is no such
    // entry.
    auto methodOf = [page](TFitType type) {
        for (size_t i = 0; i < page->Methods().size(); ++i)
            if (page->Methods()[i].FitType == type && !page->Methods()[i].XValuesLog && !page->Methods()[i].YValuesLog)
                return int(i);
        return -1;
    };
    page->MethodSelected(methodOf(ftSegmReg));
    const auto& rows = page->ParameterRows();
    // The segmented fit has eight parameters. The 9 in the height below is those eight rows plus
    // one, and 9 × 18.75 + 15 = 183.75 rounds to 184.
    ASSERT_EQ(rows.Count(), 8);
    EXPECT_EQ(rows.GetName(0), "m1");
    EXPECT_EQ(rows.GetName(7), "IntSectY");
    EXPECT_EQ(rows.GroupHeight(), 184); // Round(9 × 18.75 + 15)
    EXPECT_EQ(rows.Rows()[1].Top, 38); // Round(2 × 18.75) = 37.5 to the even neighbour
    EXPECT_TRUE(page->ParameterGroupVisible());

    // Only checked rows go, with the alias as typed; an unchecked row's alias is not sent.
    page->MethodSelected(methodOf(ftLinReg));
    // Row 0 is checked and named, row 1 gets an alias without being checked. This way the two
    // conditions are tested apart, and only m may be sent.
    page->RowChecked(0, true);
    page->AliasEdited(0, "Rate");
    page->AliasEdited(1, "Offset");
    controller->ApplyClick();
    ASSERT_TRUE(kineticFit);
    EXPECT_EQ(kineticFit->second, (T2SArray {{"m", "Rate"}}));
    EXPECT_FALSE(page->FixedBottomTop().Switch.Visible);
}

TEST_F(FitPagesTest, KineticFitUsedResultLocksItsRowAndTheMethod)
{
    Open(KineticRun());
    const int32_t rangeId = chain->AddFullCycleRange();
    auto* page = PageOf<TKineticFitPageController>(tpKineticCurveFit);
    controller->ShowDefineCalculations(tpKineticCurveFit, {});
    TKinFitObj settings;
    settings.SetFitType(ftLinReg);
    settings.Range = chain->Ranges().FindByID(rangeId);
    // The settings go straight to the page, since only its locking is tested. The flags match the
    // parameters by position: m is used elsewhere, b is not.
    page->LoadSettings(settings, {{"m", "Rate"}, {"b", ""}}, {true, false});
    // A reference into the page, so the checks after the later calls see the current rows and not
    // a copy taken here.
    const auto& rows = page->ParameterRows();
    // The linear fit has three rows although only two parameters were loaded; the third is not
    // among the loaded ones.
    ASSERT_EQ(rows.Count(), 3);
    EXPECT_TRUE(rows.IsChecked(0));
    // A used result stays checked and can't be unchecked, while b is checked but free. One used
    // result is also enough to lock the method, because another method would have other results.
    EXPECT_FALSE(rows.Rows()[0].Enabled);
    EXPECT_EQ(rows.GetAlias(0), "Rate");
    EXPECT_TRUE(rows.IsChecked(1));
    EXPECT_TRUE(rows.Rows()[1].Enabled);
    EXPECT_FALSE(page->MethodBox().Enabled);
    const int before = page->MethodBox().Index;
    // The page is called directly, past the disabled controls. Both calls must have no effect, so
    // the lock lies in the page itself and not only in the state of its controls.
    page->MethodSelected(before + 1);
    page->RowChecked(0, false);
    EXPECT_EQ(page->MethodBox().Index, before);
    EXPECT_TRUE(rows.IsChecked(0));
    // The next definition starts free.
    controller->ShowDefineCalculations(tpKineticCurveFit, {});
    EXPECT_TRUE(page->MethodBox().Enabled);
}

TEST_F(FitPagesTest, KineticFitWithoutRangeAsks)
{
    Open(KineticRun());
    auto* page = PageOf<TKineticFitPageController>(tpKineticCurveFit);
    controller->ShowDefineCalculations(tpKineticCurveFit, {});
    EXPECT_EQ(page->CurrentRange(), nullptr);
    // The answer is queued before the apply, because the box is shown and answered inside that
    // call.
    boxes.EnqueueButton(2); // Cancel
    controller->DataChanged();
    controller->ApplyClick();
    EXPECT_FALSE(kineticFit);
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().Caption, "No range selected");
    // Cancel must leave the chain as it was, without a range created in passing.
    EXPECT_EQ(chain->Ranges().Count(), 0);
    boxes.EnqueueButton(1); // Create Range
    controller->DataChanged();
    controller->ApplyClick();
    // Creating the range answers the question but does not carry on with the apply, so nothing is
    // fired although the chain now has its range.
    EXPECT_FALSE(kineticFit);
    EXPECT_EQ(chain->Ranges().Count(), 1);
}

// ---- enzyme kinetics

TEST_F(FitPagesTest, EnzymeKineticsRoundTrips)
{
    // A row tells whether the coefficients are entered by the user or calculated, and gives one
    // number for each of the three groups.
    struct Case {
        const char* Name;
        bool Entered;
        TDArray Coefficients; // calculated: the calibration slopes the engine stored
    };
    const double nan = std::nan("");
    // The second row includes a NaN, which has to come back as NaN. A page that replaced it with 1
    // or checked it like a user's entry would fail.
    const Case cases[] = {
        {"entered per group", true, {5, 6, 7}},
        {"calculated slopes go back unchanged", false, {0.5, nan, 0.25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Reset();
        Open(EnzymeRun(3, true));
        // The range under test is added first and a full-length one after it, so the page has to
        // choose by the id it is given.
        const int32_t rangeId = chain->AddRange(1, 8);
        chain->AddRange(0, 9);
        TEnzymKinObj input(3);
        input.EnzymEquation = EE_MICHAELIS;
        input.SlopeType = stmSec;
        input.UnitString = QStringLiteral("mMol");
        input.ChannelFilter = QStringLiteral("B");
        // The chromatic filter counts from 0, so 1 together with channel B means the last of the
        // four wavelength entries.
        input.ChromFilter = 1;
        input.Range = chain->Ranges().FindByID(rangeId);
        // Dilutions and groups run in parallel: A has 2, B has 3 and C has 4. Different numbers
        // reveal a swapped order.
        input.EnzymeDilutions = {2, 3, 4};
        input.DilutionGroups = {"A", "B", "C"};
        input.SetCoeffEntered(c.Entered);
        for (int i = 0; i < 3; ++i)
            input.SetCoeffFactor(i, c.Coefficients[size_t(i)]);
        // The process being changed only has to be in the chain.
        int32_t standIn = -1;
        // A scaling process serves as the one being changed. EditEnzymKin brings all the settings,
        // so its kind does not matter here.
        ASSERT_EQ(manager.CreateScalingProcess(raw->GetID(), input.Range, standIn), CreateOK);
        auto* page = PageOf<TEnzymKinPageController>(tpEnzymKinetic);
        ASSERT_TRUE(page);
        OpenChange(tpEnzymKinetic, manager.GetProcess(standIn), raw);
        controller->EditEnzymKin(input.ChannelFilter, input.ChromFilter, rangeId, input);
        // The field and its per-group switch follow the mode: open for entered coefficients, off
        // for calculated ones. The dilutions do not depend on the mode and are per group in both
        // rows.
        EXPECT_EQ(page->CoefficientEnabled(), c.Entered);
        EXPECT_EQ(page->CoefficientForEachGroup().Checked, c.Entered);
        EXPECT_TRUE(page->DilutionForEachGroup().Checked);
        controller->DataChanged();
        controller->ApplyClick();
        ASSERT_TRUE(enzyme);
        EXPECT_EQ(enzyme->EnzymEquation, input.EnzymEquation);
        EXPECT_EQ(enzyme->SlopeType, input.SlopeType);
        EXPECT_EQ(enzyme->UnitString, input.UnitString);
        EXPECT_EQ(enzyme->ChannelFilter, input.ChannelFilter);
        EXPECT_EQ(enzyme->ChromFilter, input.ChromFilter);
        EXPECT_EQ(enzyme->Range, input.Range);
        EXPECT_EQ(enzyme->EnzymeDilutions, input.EnzymeDilutions);
        EXPECT_EQ(enzyme->DilutionGroups, input.DilutionGroups);
        EXPECT_EQ(enzyme->GetCoeffEntered(), input.GetCoeffEntered());
        // Stops on a different count, since the loop below reads both lists by the same index.
        ASSERT_EQ(enzyme->GetCoeffCount(), input.GetCoeffCount());
        for (int i = 0; i < input.GetCoeffCount(); ++i)
            EXPECT_TRUE(SameNumber(enzyme->CoeffFactors()[size_t(i)], input.CoeffFactors()[size_t(i)])) << i;
        EXPECT_EQ(page->InputProcess(1), raw);
    }
}

TEST_F(FitPagesTest, EnzymeKineticsWavelengths)
{
    // One channel and one chromatic: no choice and no filter.
    Open(EnzymeRun(1, false));
    // Needed for the apply below, which would otherwise ask for a range.
    chain->AddFullCycleRange();
    auto* page = PageOf<TEnzymKinPageController>(tpEnzymKinetic);
    controller->ShowDefineCalculations(tpEnzymKinetic, {});
    EXPECT_TRUE(page->WavelengthBox().Items.isEmpty());
    EXPECT_FALSE(page->WavelengthBox().Enabled);
    controller->DataChanged();
    controller->ApplyClick();
    ASSERT_TRUE(enzyme);
    // An empty channel and the chromatic -1 mean "no filter", which is different from channel A
    // and chromatic 0.
    EXPECT_EQ(enzyme->ChannelFilter, "");
    EXPECT_EQ(enzyme->ChromFilter, -1);

    // Two channels, two chromatics: per chromatic A then B.
    Open(EnzymeRun(1, true));
    page = PageOf<TEnzymKinPageController>(tpEnzymKinetic);
    controller->ShowDefineCalculations(tpEnzymKinetic, {});
    const QStringList items = page->WavelengthBox().Items;
    // Checked before the entries are read by index. The channel changes fastest, so an entry's
    // position is 2 × chromatic + channel.
    ASSERT_EQ(items.size(), 4);
    EXPECT_TRUE(items[0].endsWith(" / A"));
    EXPECT_TRUE(items[1].endsWith(" / B"));
    EXPECT_TRUE(items[2].endsWith(" / A"));
    EXPECT_TRUE(items[3].endsWith(" / B"));
    // The same channel appears twice, so the text in front of it has to tell the two chromatics
    // apart.
    EXPECT_NE(items[0], items[2]);
    EXPECT_TRUE(page->WavelengthBox().Enabled);
    EXPECT_EQ(page->WavelengthBox().Index, 0);

    // The extended reader types number the chromatics.
    const QString reader = ReaderShortId;
    // The reader id is a global, so it is changed before the run is opened and put back right
    // after the showing. No assertion that could leave the test lies between the two, and the
    // other tests keep their reader.
    ReaderShortId = QStringLiteral("QU1");
    Open(EnzymeRun(1, true));
    page = PageOf<TEnzymKinPageController>(tpEnzymKinetic);
    controller->ShowDefineCalculations(tpEnzymKinetic, {});
    ReaderShortId = reader;
    const QStringList numbered = page->WavelengthBox().Items;
    ASSERT_EQ(numbered.size(), 4);
    EXPECT_TRUE(numbered[0].endsWith(" / A [1]"));
    EXPECT_TRUE(numbered[1].endsWith(" / B [1]"));
    EXPECT_TRUE(numbered[2].endsWith(" / A [2]"));
    EXPECT_TRUE(numbered[3].endsWith(" / B [2]"));
    // The chosen entry becomes the filter.
    chain->AddFullCycleRange();
    controller->ShowDefineCalculations(tpEnzymKinetic, {});
    // Entry 3 is 2 × 1 + 1: the chromatic with index 1, labelled [2], and the second channel. The
    // filter takes the index and not the label's number.
    page->WavelengthSelected(3);
    // The first part of this test already filled the record, so it is emptied before the new
    // filter is checked.
    enzyme.reset();
    controller->DataChanged();
    controller->ApplyClick();
    ASSERT_TRUE(enzyme);
    EXPECT_EQ(enzyme->ChannelFilter, "B");
    EXPECT_EQ(enzyme->ChromFilter, 1);
}

TEST_F(FitPagesTest, EnzymeKineticsDilutionsPerGroup)
{
    Open(EnzymeRun(3, false));
    chain->AddFullCycleRange();
    auto* page = PageOf<TEnzymKinPageController>(tpEnzymKinetic);
    controller->ShowDefineCalculations(tpEnzymKinetic, {});
    EXPECT_TRUE(page->DilutionGroupBox().Visible);
    // With several groups the box is visible from the start, but it can't be used until the
    // dilutions are set for each group.
    EXPECT_FALSE(page->DilutionGroupBox().Enabled);
    EXPECT_EQ(page->DilutionGroupBox().Items, (QStringList {"A", "B", "C"}));
    page->DilutionEntered("2");
    // The 2 entered for all groups is not spread over them: each group starts at 1.
    page->DilutionForEachGroupClicked(true);
    EXPECT_EQ(page->Settings().EnzymeDilutions, (TDArray {1, 1, 1}));
    EXPECT_EQ(page->Settings().DilutionGroups, (TSArray {"A", "B", "C"}));
    // An entry goes to the group that is selected, so the selection comes first. The values 5, 6
    // and 7 differ so that an entry written to the wrong group would show.
    for (int g = 0; g < 3; ++g) {
        page->DilutionGroupSelected(g);
        page->DilutionEntered(QString::number(g + 5));
    }
    EXPECT_EQ(page->Settings().EnzymeDilutions, (TDArray {5, 6, 7}));
    // Unchecking keeps the first value only.
    page->DilutionForEachGroupClicked(false);
    // The first group's 5 becomes the value for all, 6 and 7 are dropped, and the list of groups
    // is emptied along with them.
    EXPECT_EQ(page->Settings().EnzymeDilutions, (TDArray {5}));
    EXPECT_TRUE(page->Settings().DilutionGroups.empty());
    EXPECT_EQ(page->DilutionText(), "5");

    // One group: the per-group controls are hidden, one dilution and one coefficient.
    Open(EnzymeRun(1, false));
    // The second Open made a new controller, so the pointer from above must not be used any more.
    page = PageOf<TEnzymKinPageController>(tpEnzymKinetic);
    controller->ShowDefineCalculations(tpEnzymKinetic, {});
    EXPECT_FALSE(page->DilutionGroupBox().Visible);
    EXPECT_FALSE(page->CoefficientGroupBox().Visible);
    EXPECT_EQ(page->Settings().EnzymeDilutions.size(), 1u);
    EXPECT_EQ(page->Settings().GetCoeffCount(), 1);
}

TEST_F(FitPagesTest, EnzymeKineticsCoefficients)
{
    // Two groups are the smallest number for which one value for all and one per group can be told
    // apart.
    Open(EnzymeRun(2, false));
    chain->AddFullCycleRange();
    auto* page = PageOf<TEnzymKinPageController>(tpEnzymKinetic);
    controller->ShowDefineCalculations(tpEnzymKinetic, {});
    EXPECT_TRUE(page->CoefficientsEntered());
    EXPECT_EQ(page->CoefficientText(), "1"); // unset shows as 1

    // Refused entries: the error box (a stop box, reported to the error manager) and nothing fired.
    for (const char* entry : {"0", "abc"}) {
        SCOPED_TRACE(entry);
        boxes.Clear();
        Reset();
        // The entry is checked at once, so the first message appears here and not only with OK.
        page->CoefficientEntered(QString::fromUtf8(entry));
        ASSERT_EQ(boxes.Count(), 1);
        EXPECT_EQ(boxes.Last().Caption, "Invalid Exctinction Coefficient");
        EXPECT_EQ(boxes.Last().Text, "Please enter a valid exctiction coefficient > 0!");
        EXPECT_EQ(boxes.Last().Icon, ICON_STOP);
        // Cleared between the two steps, so the count at the end of the loop is the message of the
        // apply alone. The apply has to check the field again, because the refused entry is still
        // in it.
        boxes.Clear();
        controller->DataChanged();
        controller->ApplyClick();
        EXPECT_FALSE(enzyme);
        EXPECT_EQ(boxes.Count(), 1);
    }

    // Calculated coefficients: the field and the per-group choice are off and no longer checked.
    boxes.Clear();
    // The invalid "abc" from the loop is still the last entry, so the request fired below shows
    // that the field is not checked in this mode.
    page->CoeffModeSelected(false);
    EXPECT_FALSE(page->CoefficientEnabled());
    EXPECT_FALSE(page->CoefficientForEachGroup().Enabled);
    EXPECT_FALSE(page->CoefficientGroupBox().Enabled);
    controller->DataChanged();
    controller->ApplyClick();
    ASSERT_TRUE(enzyme);
    EXPECT_FALSE(enzyme->GetCoeffEntered());
    EXPECT_EQ(boxes.Count(), 0);

    // Back to entered: one value for all, or one per group.
    Reset();
    page->CoeffModeSelected(true);
    page->CoefficientEntered("3");
    // With the per-group switch off, a single entry is written to all groups.
    EXPECT_EQ(page->Settings().GetCoeffFactor(0), 3);
    EXPECT_EQ(page->Settings().GetCoeffFactor(1), 3);
    page->CoefficientForEachGroupClicked(true);
    EXPECT_TRUE(page->CoefficientGroupBox().Enabled);
    // Only the second group is changed now. The first must keep its 3, and selecting it again has
    // to bring that stored value back into the field.
    page->CoefficientGroupSelected(1);
    page->CoefficientEntered("4");
    EXPECT_EQ(page->Settings().GetCoeffFactor(0), 3);
    EXPECT_EQ(page->Settings().GetCoeffFactor(1), 4);
    page->CoefficientGroupSelected(0);
    EXPECT_EQ(page->CoefficientText(), "3");
}

TEST_F(FitPagesTest, EnzymeKineticsSlopeUnitsAndLabels)
{
    // The slope is given per time unit, and the measurement type decides the unit that the page
    // starts with.
    const struct {
        TMessTypID Type;
        const char* Unit;
    } cases[] = {{MESSID_ALPHA, "/ms"}, {MESSID_TRF, "/µs"}, {MESSID_ABSORP, "/sec"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Unit);
        // The type is given twice, to the run and to Open, and both have to agree.
        Open(EnzymeRun(1, false).MeasurementType(c.Type), c.Type);
        auto* page = PageOf<TEnzymKinPageController>(tpEnzymKinetic);
        controller->ShowDefineCalculations(tpEnzymKinetic, {});
        // The expected unit holds a µ, so it is converted as UTF-8 like the other texts of these
        // tables.
        EXPECT_EQ(page->SlopeTypeBox().Text(), QString::fromUtf8(c.Unit));
        EXPECT_EQ(page->MethodBox().Items.size(), 5);
        EXPECT_EQ(page->MethodBox().Text(), "Michaelis-Menten fit");
    }
    // Fetched again, because the pointer inside the loop ended with it. This page belongs to the
    // controller of the last case.
    auto* page = PageOf<TEnzymKinPageController>(tpEnzymKinetic);
    page->UnitEdited("mMol");
    // The unit is only edited once, and both captions have to follow it.
    EXPECT_EQ(page->VelocityCaption(), "Reaction velocity: mMol");
    EXPECT_EQ(page->CoefficientCaption(), "Extinction Coefficient: OD/mMol");
}

TEST_F(FitPagesTest, EnzymeKineticsRangeBox)
{
    Open(EnzymeRun(1, false));
    // The two ranges do not overlap, and their ids are kept so that each can be deleted on its own
    // below.
    const int32_t first = chain->AddRange(0, 4);
    const int32_t second = chain->AddRange(5, 9);
    auto* page = PageOf<TEnzymKinPageController>(tpEnzymKinetic);
    controller->ShowDefineCalculations(tpEnzymKinetic, {});
    ASSERT_EQ(page->RangeEntries().size(), 2u);
    // A baseline created while the dialog is open is not offered.
    chain->AddBaselineRange(0, 2);
    EXPECT_EQ(page->RangeEntries().size(), 2u);
    // A range deleted while the dialog is hidden leaves the box at once.
    page->SelectRangeIndex(1);
    controller->CloseDialog();
    chain->Ranges().DeleteRange(chain->Ranges().FindByID(second));
    // Read without showing the page again, so the box has to follow the chain even while the
    // dialog is closed.
    ASSERT_EQ(page->RangeEntries().size(), 1u);
    EXPECT_EQ(page->CurrentRange(), chain->Ranges().FindByID(first));
    // Without a range: "No range selected"; Cancel applies nothing.
    chain->Ranges().DeleteRange(chain->Ranges().FindByID(first));
    EXPECT_EQ(page->CurrentRange(), nullptr);
    controller->ShowDefineCalculations(tpEnzymKinetic, {});
    // Queued before the apply, which shows the box and waits for its answer.
    boxes.EnqueueButton(2);
    controller->DataChanged();
    controller->ApplyClick();
    EXPECT_FALSE(enzyme);
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().Caption, "No range selected");
}

TEST_F(FitPagesTest, OnlyTheKineticFitAsksAboutABaselineOverlap)
{
    Open(KineticRun());
    TBaseLineObj baseline;
    // The baseline covers the first three cycles and the range added below covers all twenty, so
    // the two overlap in cycles 0 to 2.
    baseline.Range = chain->Ranges().FindByID(chain->AddBaselineRange(0, 2));
    // The correction is added directly below the root, so that both pages get it as their input.
    AddProcess<TBaselineCorrectionProcess>(*chain, RootOf(*chain)->GetID(), baseline);
    chain->AddRange(0, 19);
    // Both pages work on the same chain, so the different behaviour can only come from the page.
    for (TProcessType type : {tpKineticCurveFit, tpEnzymKinetic}) {
        SCOPED_TRACE(int(type));
        const bool asks = type == tpKineticCurveFit;
        controller->ShowDefineCalculations(type, {});
        // Makes sure of the premise: the question about the overlap makes sense only when the
        // input is the baseline-corrected process.
        ASSERT_TRUE(
            dynamic_cast<TBaselineCorrectionProcess*>(controller->Page(PageIndexOfType(type))->InputProcess(1)));
        // Without this, the kinetic fit fired at the end of the first turn would satisfy the check
        // of the enzyme turn.
        Reset();
        boxes.Clear();
        // Queued in both turns, although only the kinetic fit is expected to ask. The enzyme page
        // fires without using the answer.
        boxes.EnqueueButton(2); // Cancel
        controller->DataChanged();
        controller->ApplyClick();
        EXPECT_EQ(boxes.Count(), asks ? 1 : 0);
        // Cancel must stop the kinetic fit, while the enzyme kinetics go through at once.
        EXPECT_EQ(kineticFit.has_value() || enzyme.has_value(), !asks);
        if (!asks)
            continue;
        EXPECT_EQ(boxes.Last().Text, "The selected Range overlaps the baseline!\rContinue anyway?");
        // The second attempt confirms the overlap, which shows that the question is a warning and
        // not a refusal.
        boxes.EnqueueButton(1); // OK
        controller->DataChanged();
        controller->ApplyClick();
        EXPECT_TRUE(kineticFit);
    }
}
