// The fit-based pages as real widgets on the calculation dialog, driven by QTest: the standard curve page's
// options by fit and axes, the concentration multiplier, the kinetic fit's parameter rows and the enzyme
// kinetics' per-group coefficients, each applied through the dialog's Apply button.
#include "calcdialogs/widgets/FitPageWidgets.h"
#include "calcdialogs/pages/FitPages.h"
#include "calcdialogs/widgets/CalcDialogsWidgets.h"
#include "calcdialogs/widgets/CalculationsDialog.h"
#include "core/ProgramState.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "engine/ProcessManager.h"
#include "model/CalcObjects.h"
#include "tests/calcdialogs/widgets/CalcPageWidgetFixture.h"
#include "tests/support/gui/Wait.h"
#include "tests/support/gui/WidgetShots.h"
#include "tools/harness/EngineTestRuns.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace kivo;
using namespace kivo::test;

namespace {

// Each test opens a run, shows the calculation dialog for one process type, works the controls by
// key and mouse events and clicks Apply. The settings object then arrives through one of the
// confirm callbacks that Show wires up, and lands in an optional member of the fixture. An
// optional stays empty until its callback fires, so asserting it proves that Apply went through
// before the fields are compared. Open has to come before Show, because it loads the run and
// registers the page widgets that the dialog needs.
class FitPageWidgetsTest : public CalcPageWidgetFixture {
protected:
    void Open(const TestRunBuilder& run)
    {
        OpenRun(run);
        RegisterFitPageWidgets();
    }
    // The callbacks capture the fixture, so the controller has to be gone before the fixture is;
    // TearDown sees to that.
    void Show(TProcessType type)
    {
        RecordingRequests events;
        events.StandardsCalcConfirmed = [this](const TStdCalcObj& s) { standards = s; };
        events.ConcentrationConfirmed = [this](const TConcentrCalcObj& s) { ratio = s; };
        events.KineticFitCalcConfirmed = [this](const TKinFitObj& s, const T2SArray& p) { fit = {s, p}; };
        events.EnzymKinConfirmed = [this](const TEnzymKinObj& s) { enzyme = s; };
        MakeDialog(events);
        controller->ShowDefineCalculations(type, {});
        // Accelerators such as Alt+O reach only an active window, so the wait comes before any key
        // is sent. A failed assertion here ends Show but not the calling test, which carries on to
        // its own checks.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
    }
    void TearDown() override
    {
        // The dialog goes first, so no live page is left over the program state while that is
        // reset.
        controller.reset();
        ResetProgramState();
    }
    // On the box's indicator: a check box hits only over its indicator and text.
    static void Tick(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }
    // Replaces the field's whole text, then leaves it by Tab, so that handlers which run at the
    // end of editing have run when this returns.
    void Type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
    }

    std::optional<TStdCalcObj> standards;
    std::optional<TConcentrCalcObj> ratio;
    std::optional<std::pair<TKinFitObj, T2SArray>> fit;
    std::optional<TEnzymKinObj> enzyme;
};

// Groups A and B each hold S1 to S4 in columns 01 to 04 of their own row, with the values 1, 2, 4
// and 8 from the power of two. The last argument is 2.0 for S1 and NaN for the other three.
TestRunBuilder StandardsRun()
{
    TestRunBuilder run(96);
    for (const char* group : {"A", "B"})
        for (int s = 0; s < 4; ++s)
            run.Content(group, QStringLiteral("S%1").arg(s + 1),
                {QString::fromUtf8(group) + QStringLiteral("0%1").arg(s + 1)}, std::pow(2.0, s),
                s == 0 ? 2.0 : std::nan(""));
    // The reading depends on the column alone: A01 and B01 give 10 + 3 * 1 = 13, A04 and B04 give
    // 22, so the standards rise steadily.
    return run.Values([](const TWell& well, int, int, int) { return 10.0 + 3 * well.Name().right(2).toInt(); });
}

// Puts one content in column 01 of each group: X1 in A01, X2 in B01 and so on. The group letter is
// also the plate row, so a 96-well plate with its rows A to H allows at most eight groups.
TestRunBuilder KineticRun(int groups)
{
    TestRunBuilder run = TestRunBuilder(96).Cycles(10);
    for (int g = 0; g < groups; ++g) {
        const QString group = QString(QChar('A' + g));
        run.Content(group, QStringLiteral("X%1").arg(g + 1), {group + QStringLiteral("01")});
    }
    // Each reading lies exactly on a line with slope 2 per cycle, the same in all wells.
    return run.Values([](const TWell&, int, int, int cycle) { return 5.0 + 2 * cycle; });
}

} // namespace

TEST_F(FitPageWidgetsTest, StandardCurveOptionsFollowFitAndAxes)
{
    Open(StandardsRun());
    Show(tpStandardsCalculation);
    auto* method = Find<QComboBox>("FitMethod");
    ASSERT_TRUE(method);
    ASSERT_GT(method->count(), 1);
    auto* forceZero = Find<QCheckBox>("CBForceThroughZero");
    // The linear fit is the page's initial choice; the visibility checks that follow describe that
    // state before anything is clicked.
    EXPECT_EQ(method->currentText(), GetFitTypeName(ftLinReg));
    EXPECT_TRUE(forceZero->isVisible());
    EXPECT_TRUE(Find<QCheckBox>("CBUseDilution")->isVisible());
    EXPECT_TRUE(Find<QComboBox>("CGroup")->isVisible());
    EXPECT_FALSE(Find<QGroupBox>("GBFitParams")->isVisible());
    SaveWidgetShot(Form(), "standards-linear");

    // The log X radio by its accelerator switches force through zero off.
    Tick(forceZero);
    EXPECT_TRUE(forceZero->isChecked());
    // The accelerator's click takes effect with a delay, so the next line polls instead of
    // checking at once.
    QTest::keyClick(&Form(), Qt::Key_O, Qt::AltModifier);
    KIVO_WAIT_TRUE(!forceZero->isEnabled());
    // Disabling is not enough: the tick set just before has to be cleared as well.
    EXPECT_FALSE(forceZero->isChecked());

    // The 4-parameter fit with Bottom 0 and Top 100, IC, group B.
    ChooseEntryByKeys(method, method->findText(GetFitTypeName(ftDoseResp)));
    EXPECT_FALSE(forceZero->isVisible());
    ASSERT_TRUE(Find<QGroupBox>("GBFitParams")->isVisible());
    auto* fitParam = Find<QCheckBox>("CBFitParam");
    // The parameter box is visible but disabled until CBFitParam is ticked, so the tick has to
    // come before anything is typed into Bottom and Top.
    EXPECT_FALSE(Find<QGroupBox>("GBFitParams")->isEnabled());
    Tick(fitParam);
    EXPECT_TRUE(Find<QGroupBox>("GBFitParams")->isEnabled());
    Type(Find<QLineEdit>("EBottomValEntry"), "0");
    Type(Find<QLineEdit>("ETopValEntry"), "100");
    QTest::keyClick(&Form(), Qt::Key_I, Qt::AltModifier);
    // Index 1 is the second radio button in the box, and the same number comes back as ECNameIndex
    // after Apply.
    KIVO_WAIT_TRUE(Find<QGroupBox>("RGUseECIC")->findChildren<QRadioButton*>().at(1)->isChecked());
    // Entry 2 of the group list is the one that Apply reports as "B".
    ChooseEntryByKeys(Find<QComboBox>("CGroup"), 2);
    SaveWidgetShot(Form(), "standards-4pl");
    ClickApply();
    ASSERT_TRUE(standards);
    EXPECT_EQ(standards->GetFitType(), ftDoseResp);
    // The log setting was made under the linear fit and has to survive the change to the
    // 4-parameter fit.
    EXPECT_TRUE(standards->XValuesLog);
    EXPECT_EQ(standards->Bottom, 0);
    EXPECT_EQ(standards->Top, 100);
    EXPECT_EQ(standards->UseResultOfGroup, "B");
    EXPECT_EQ(standards->ECNameIndex, 1);
}

TEST_F(FitPageWidgetsTest, ConcentrationMultiplierShownForTheRatios)
{
    Open(StandardsRun());
    TStdCalcObj curve;
    curve.SetFitMethodName(GetFitTypeName(ftLinReg));
    int32_t id = -1;
    QStringList errors;
    // The concentration page is shown only after a standard curve exists on the raw data. Creation
    // is asserted, because the rest of the test would mean nothing without the curve.
    ASSERT_EQ(manager.CreateStandardsCalcProcess(chain->GetRawDataProcess()->GetID(), curve, id, errors), CreateOK);
    Show(tpConcentrations);
    auto* method = Find<QComboBox>("CBConcMethod");
    auto* factor = Find<QLineEdit>("ERatioFactor");
    ASSERT_TRUE(method && factor);
    EXPECT_EQ(method->count(), 4);
    EXPECT_FALSE(factor->isVisible());
    // The constant serves here as the list index and below as the expected type ID, so the entry's
    // position and its ID have to stay equal.
    ChooseEntryByKeys(method, CCCALCID_DIV_C_K);
    EXPECT_TRUE(factor->isVisible());
    Type(factor, "2.5");
    SaveWidgetShot(Form(), "concentrations-ratio");
    ClickApply();
    ASSERT_TRUE(ratio);
    EXPECT_EQ(ratio->ConcentrCalcTypeID, CCCALCID_DIV_C_K);
    // 2.5 has an exact binary form, so comparing for equality is sound.
    EXPECT_EQ(ratio->RatioFactor, 2.5);
}

TEST_F(FitPageWidgetsTest, KineticFitRowsFollowTheMethod)
{
    Open(KineticRun(1));
    // Cycles 0 to 9 are the whole ten-cycle run.
    chain->AddRange(0, 9);
    Show(tpKineticCurveFit);
    auto* method = Find<QComboBox>("CBKineticFitMethod");
    auto* rows = Find<QGroupBox>("GBSelKinFitParams");
    ASSERT_TRUE(method && rows);
    // One check box per fit parameter: three for the linear fit, eight for the segmented one
    // further down.
    EXPECT_EQ(rows->findChildren<QCheckBox*>().size(), 3);
    EXPECT_FALSE(Find<QLabel>("IKinFitFormula")->pixmap().isNull());
    SaveWidgetShot(Form(), "kinetic-fit-linear");
    auto* m = rows->findChildren<QCheckBox*>().at(0);
    EXPECT_EQ(m->text(), "m");
    Tick(m);
    // The first edit field belongs to the same row as the first check box, so this is the alias of
    // "m".
    auto* alias = rows->findChildren<QLineEdit*>().at(0);
    alias->setFocus();
    QTest::keyClicks(alias, "Rate");
    ClickApply();
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->first.GetFitType(), ftLinReg);
    // Two of the three parameters were left unticked and must not appear; the ticked one comes as
    // a pair of name and alias.
    EXPECT_EQ(fit->second, (T2SArray {{"m", "Rate"}}));

    // The entry is found by the start of its text, so a longer caption still matches. Without a
    // match nothing is chosen, and the row count after the loop fails.
    for (int i = 0; i < method->count(); ++i)
        if (method->itemText(i).startsWith(GetFitTypeName(ftSegmReg))) {
            ChooseEntryByKeys(method, i);
            break;
        }
    EXPECT_EQ(rows->findChildren<QCheckBox*>().size(), 8);
    // The layout settles only after events have run, so the height is polled.
    KIVO_WAIT_EQ(rows->height(), 184);
    SaveWidgetShot(Form(), "kinetic-fit-segmented");
}

TEST_F(FitPageWidgetsTest, EnzymeKineticsCoefficientsPerGroup)
{
    Open(KineticRun(2));
    chain->AddRange(0, 9);
    Show(tpEnzymKinetic);
    auto* coeff = Find<QLineEdit>("NECoeffVal");
    auto* perGroup = Find<QCheckBox>("CBCoeffForEachGrp");
    ASSERT_TRUE(coeff && perGroup);
    EXPECT_TRUE(perGroup->isVisible());
    EXPECT_FALSE(Find<QComboBox>("CBEnzKinWL")->isEnabled());
    // One typed unit has to show up in both the velocity and the coefficient caption.
    Type(Find<QLineEdit>("TEUnit"), "mMol");
    EXPECT_EQ(Find<QLabel>("LVelocity")->text(), "Reaction velocity: mMol");
    EXPECT_EQ(Find<QLabel>("LCoeffVal")->text(), "Extinction Coefficient: OD/mMol");
    Tick(perGroup);
    // The group is chosen before the coefficient is typed, because the value goes to the group
    // selected at that moment.
    ChooseEntryByKeys(Find<QComboBox>("CBCoeffGroup"), 1);
    Type(coeff, "4");
    SaveWidgetShot(Form(), "enzyme-kinetics");
    ClickApply();
    ASSERT_TRUE(enzyme);
    EXPECT_EQ(enzyme->UnitString, "mMol");
    EXPECT_TRUE(enzyme->GetCoeffEntered());
    // Group 0 was never edited and keeps the factor 1, which shows that the 4 did not spread to
    // both groups.
    EXPECT_EQ(enzyme->GetCoeffFactor(0), 1);
    EXPECT_EQ(enzyme->GetCoeffFactor(1), 4);

    // Calculated coefficients disable the field and apply without it.
    enzyme.reset();
    QTest::mouseClick(Find<QRadioButton>("RBCalcCoeff"), Qt::LeftButton);
    EXPECT_FALSE(coeff->isEnabled());
    ClickApply();
    ASSERT_TRUE(enzyme);
    EXPECT_FALSE(enzyme->GetCoeffEntered());
}
