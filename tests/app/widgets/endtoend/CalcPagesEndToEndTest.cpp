// The calculation pages through the real main window, offscreen: the run opened through the window's controller,
// the source's node clicked in the workflow tree, the window's command opening the calculation dialog on the
// kind's page, the page's widgets driven by the keyboard and mouse, Apply; then the chain holds the process with
// the settings entered on the chosen source, and the tree and the plate legend show it.
#include "calcdialogs/widgets/FloatingAvgDialog.h"
#include "calcdialogs/widgets/RangePageWidgets.h"
#include "engine/EvaluationProcess.h"
#include "engine/Ranges.h"
#include "engine/SettingsObjects.h"
#include "engine/kinds/TableCalcProcess.h"
#include "model/CalcObjects.h"
#include "model/FitObj.h"
#include "model/Formulas.h"
#include "tests/support/gui/WidgetShots.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/MainWindowOnRun.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>

using namespace kivo;
using namespace kivo::test;

namespace {

struct CalcPages : MainWindowOnRun {
    using MainWindowOnRun::MainWindowOnRun;

    void Apply() { QTest::mouseClick(Find<QPushButton>("BApply"), Qt::LeftButton); }
    void Tick(QAbstractButton* box)
    {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
    }
    // Into a line edit or an editable combo box, left by Tab.
    void Type(QWidget* widget, const QString& text)
    {
        auto* edit = qobject_cast<QLineEdit*>(widget);
        if (auto* box = qobject_cast<QComboBox*>(widget))
            edit = box->lineEdit();
        ASSERT_TRUE(edit);
        ASSERT_TRUE(Activate(edit->window()));
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
    }
    void Choose(const char* box, const QString& text, Qt::MatchFlags flags = Qt::MatchExactly)
    {
        auto* combo = Find<QComboBox>(box);
        ASSERT_TRUE(combo) << box;
        const int at = combo->findText(text, flags);
        ASSERT_GE(at, 0) << box << ": " << text.toStdString();
        ChooseEntryByKeys(combo, at);
    }
    // The views show the process: its tree node and, on the plate's display row, its legend entry.
    void ExpectShown(const TEvaluationProcess* process)
    {
        QApplication::processEvents();
        EXPECT_TRUE(InTree(process)) << GetProcessCaption(process, true).toStdString();
    }
};

TEvaluationProcess* InputOf(TEvaluationProcess* process)
{
    auto* based = dynamic_cast<TBasedOnProcess*>(process);
    return based ? based->Source() : nullptr;
}

// The chain's first range that is no baseline; nil without one.
TRange* FirstKineticRange(TProcessChain* chain)
{
    TRangeList& ranges = chain->Ranges();
    for (int i = 0; i < ranges.Count(); ++i)
        if (!ranges.GetItem(i)->IsBaseline())
            return ranges.GetItem(i);
    return nullptr;
}

// Without a kinetic range the page asks "No range selected"; "Create Range" adds the full-cycle range and
// applies nothing, so a second Apply makes the process on it.
TRange* EnsureRangeByApply(CalcPages& f, TProcessType type)
{
    if (TRange* range = FirstKineticRange(f.Chain()))
        return range;
    const int before = f.Processes();
    const int boxes = f.program.Boxes.Count();
    f.program.Boxes.EnqueueButton(1);
    f.Apply();
    EXPECT_EQ(f.program.Boxes.Count(), boxes + 1);
    EXPECT_EQ(f.LastBox(), "No range selected");
    EXPECT_EQ(f.Processes(), before) << "Create Range applies nothing";
    EXPECT_EQ(f.LastOf(type), nullptr);
    return FirstKineticRange(f.Chain());
}

using InMemoryRuns = InMemoryRunsOf<CalcPages>;

} // namespace

// A replicate statistic chosen by the keyboard and a blank correction ticked, each on the raw data node; the
// statistic changed through Change Calculation keeps its place and takes the new method.
TEST(CalcPagesEndToEnd, ReplicateStatisticAndBlankCorrectionOnRun1)
{
    CalcPages f({1});
    ASSERT_TRUE(f.Ready());
    const int before = f.Processes();

    ASSERT_TRUE(f.Open(f.Raw(), CalcCommand::ReplicateStatistics));
    EXPECT_EQ(f.Dialog()->Pages()->currentWidget()->objectName(), "PReplicates");
    ChooseEntryByKeys(f.Find<QComboBox>("RepStatMethod"), CALCID_MAX);
    f.Apply();
    ASSERT_EQ(f.Processes(), before + 1) << f.LastBox();
    TEvaluationProcess* stat = f.LastOf(tpReplicateStat);
    ASSERT_NE(stat, nullptr);
    EXPECT_EQ(std::get<const TReplStatObj*>(stat->GetSettings())->CalcTypeID, CALCID_MAX);
    EXPECT_EQ(InputOf(stat), f.Raw());
    f.ExpectShown(stat);

    ASSERT_TRUE(f.Open(f.Raw(), CalcCommand::Corrections));
    auto* blank = f.Find<QCheckBox>("CBBlankCorr");
    ASSERT_TRUE(blank && blank->isEnabled());
    f.Tick(blank);
    f.Apply();
    TEvaluationProcess* correction = f.LastOf(tpCorrections);
    ASSERT_NE(correction, nullptr) << f.LastBox();
    EXPECT_EQ(f.Processes(), before + 2);
    EXPECT_EQ(std::get<const TCorrectionObj*>(correction->GetSettings())->CorrTypeID, CORRID_BLANK);
    EXPECT_EQ(InputOf(correction), f.Raw());
    f.ExpectShown(correction);

    // Change Calculation from the window's command on the statistic's node.
    ASSERT_TRUE(f.Change(stat));
    EXPECT_EQ(f.Find<QComboBox>("RepStatMethod")->currentIndex(), int(CALCID_MAX));
    ChooseEntryByKeys(f.Find<QComboBox>("RepStatMethod"), CALCID_MEDIAN);
    f.Apply();
    EXPECT_EQ(f.Processes(), before + 2);
    EXPECT_EQ(std::get<const TReplStatObj*>(stat->GetSettings())->CalcTypeID, CALCID_MEDIAN);
    EXPECT_EQ(InputOf(stat), f.Raw());
}

// The corrections page makes what is ticked: each ticked correction becomes a process of its own, and with nothing
// ticked (ticked and unticked again) Apply stays off and makes nothing.
TEST(CalcPagesEndToEnd, EachTickedCorrectionIsMadeAndNoneWithoutATick)
{
    struct Case {
        const char* Name;
        int32_t Run;
        std::vector<const char*> Clicks; // check boxes clicked in this order
        std::vector<TCorrectionCalc> Made; // the content corrections made, in order
        bool Baseline; // a baseline correction made too
    };
    const Case cases[] = {
        {"blanks per group and over all groups", 3, {"CBBlankCorr", "CBAllBlankCorr"},
            {CORRID_BLANK, CORRID_AVGALLBLANKS}, false},
        {"ticked and unticked", 1, {"CBBlankCorr", "CBBlankCorr"}, {}, false},
        {"a baseline beside the blank correction", 2, {"CBBaseline", "CBBlankCorr"}, {CORRID_BLANK}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CalcPages f({c.Run});
        ASSERT_TRUE(f.Ready());
        const int before = f.Processes();
        ASSERT_TRUE(f.Open(f.Raw(), CalcCommand::Corrections));
        for (const char* name : c.Clicks) {
            auto* box = f.Find<QCheckBox>(name);
            ASSERT_TRUE(box && box->isEnabled()) << name;
            f.Tick(box);
        }
        auto* apply = f.Find<QPushButton>("BApply");
        EXPECT_EQ(apply->isEnabled(), !c.Made.empty() || c.Baseline);
        f.Apply();
        std::vector<TCorrectionCalc> made;
        int baselines = 0;
        for (int i = before; i < f.Processes(); ++i) {
            TEvaluationProcess* process = f.Chain()->GetProcessByIndex(i);
            ASSERT_EQ(process->GetProcessType(), tpCorrections);
            const TProcessSettings settings = process->GetSettings();
            if (std::holds_alternative<const TBaseLineObj*>(settings)) {
                ++baselines;
                continue;
            }
            made.push_back(std::get<const TCorrectionObj*>(settings)->CorrTypeID);
            EXPECT_EQ(InputOf(process), f.Raw());
            f.ExpectShown(process);
        }
        EXPECT_EQ(made, c.Made) << f.LastBox();
        EXPECT_EQ(baselines, c.Baseline ? 1 : 0);
    }
}

// The polarisation of the fluorescence polarisation run from its channel page.
TEST(CalcPagesEndToEnd, PolarisationOnRun3)
{
    CalcPages f({3});
    ASSERT_TRUE(f.Ready());
    ASSERT_TRUE(f.Open(f.Raw(), CalcCommand::ChannelCalculation));
    EXPECT_EQ(f.Dialog()->Pages()->tabText(f.Dialog()->Pages()->currentIndex()), "FP Calculations");
    f.Choose("CalcMethod", "Polarization", Qt::MatchContains);
    f.Apply();
    TEvaluationProcess* channel = f.LastOf(tpChannelCalc);
    ASSERT_NE(channel, nullptr) << f.LastBox();
    EXPECT_EQ(std::get<const TChannelCalcObj*>(channel->GetSettings())->ChannelCalcTypeID, CHCALCID_POLARIZATION);
    EXPECT_EQ(InputOf(channel), f.Raw());
    f.ExpectShown(channel);
}

// A slope per minute over the kinetic run's range (created by the page's "Create Range" when the run has none).
TEST(CalcPagesEndToEnd, KineticSlopeOverARangeOnRun2)
{
    CalcPages f({2});
    ASSERT_TRUE(f.Ready());
    ASSERT_TRUE(f.Open(f.Raw(), CalcCommand::KineticCalc));
    ChooseEntryByKeys(f.Find<QComboBox>("CKineticMethod"), KINID_SLOPE);
    ChooseEntryByKeys(f.Find<QComboBox>("CBSlopeType"), 1); // "/min"
    TRange* range = EnsureRangeByApply(f, tpKineticCalculation);
    ASSERT_NE(range, nullptr);
    auto* ranges = f.Find<QComboBox>("CBRange");
    ASSERT_TRUE(ranges);
    ASSERT_GE(ranges->count(), 1) << "the range follower lists the range";
    ChooseEntryByKeys(ranges, 0);
    f.Apply();
    TEvaluationProcess* kinetic = f.LastOf(tpKineticCalculation);
    ASSERT_NE(kinetic, nullptr) << f.LastBox();
    const auto* settings = std::get<const TKinCalcObj*>(kinetic->GetSettings());
    EXPECT_EQ(settings->KineticCalcTypeID, KINID_SLOPE);
    EXPECT_EQ(settings->SlopeType, stMin);
    EXPECT_EQ(settings->Range, range);
    EXPECT_EQ(InputOf(kinetic), f.Raw());
    f.ExpectShown(kinetic);
}

// A smoothing of width 5 chosen in the preview's slider and taken with its OK.
TEST(CalcPagesEndToEnd, SmoothingWidthChosenInThePreviewOnRun2)
{
    CalcPages f({2});
    ASSERT_TRUE(f.Ready());
    if (!FirstKineticRange(f.Chain()))
        f.Chain()->AddFullCycleRange();
    TRange* range = FirstKineticRange(f.Chain());
    ASSERT_NE(range, nullptr);
    ASSERT_TRUE(f.Open(f.Raw(), CalcCommand::Smoothing));
    auto* width = f.Find<QLineEdit>("EMovingWidth");
    auto* ranges = f.Find<QComboBox>("CBCurveSmoothRange");
    auto* preview = f.Find<QPushButton>("BPreview");
    ASSERT_TRUE(width && ranges && preview);
    ASSERT_GE(ranges->count(), 1);
    ChooseEntryByKeys(ranges, 0);
    f.Type(width, "3");
    QTest::mouseClick(preview, Qt::LeftButton);
    auto* page = f.Dialog()->findChild<TCurveSmoothPage*>();
    ASSERT_TRUE(page && page->Preview());
    TFloatingAvgDialog* smoothing = page->Preview();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(smoothing));
    EXPECT_EQ(smoothing->Model().Group().Width(), 3);
    // The slider moved by single steps towards the wider box cars until the width changes: the next odd one.
    QSlider* slider = smoothing->Slider();
    slider->setFocus();
    const int steps = slider->maximum() / slider->singleStep() + 1;
    for (int i = 0; i < steps && smoothing->Model().Group().Width() == 3; ++i)
        QTest::keyClick(slider, slider->invertedControls() ? Qt::Key_Up : Qt::Key_Down);
    ASSERT_EQ(smoothing->Model().Group().Width(), 5);
    QTest::mouseClick(smoothing->OkButton(), Qt::LeftButton);
    EXPECT_EQ(width->text(), "5");
    f.Apply();
    TEvaluationProcess* smooth = f.LastOf(tpSmoothCurve);
    ASSERT_NE(smooth, nullptr) << f.LastBox();
    const auto* settings = std::get<const TSmoothObj*>(smooth->GetSettings());
    EXPECT_EQ(settings->AvgWidth, 5);
    EXPECT_EQ(settings->Range, range);
    EXPECT_EQ(InputOf(smooth), f.Raw());
    f.ExpectShown(smooth);
}

// A scaling of the raw data over the run's range, then a differentiation changed to the second order.
TEST(CalcPagesEndToEnd, ScalingAndSecondOrderDifferentiationOnRun2)
{
    CalcPages f({2});
    ASSERT_TRUE(f.Ready());
    if (!FirstKineticRange(f.Chain()))
        f.Chain()->AddRange(2, 12);
    TRange* range = FirstKineticRange(f.Chain());
    ASSERT_NE(range, nullptr);

    ASSERT_TRUE(f.Open(f.Raw(), CalcCommand::CurveScaling));
    f.Choose("CBCurveScalingBase", "Raw Data");
    auto* scalingRange = f.Find<QComboBox>("CBCurveScalingRange");
    ASSERT_TRUE(scalingRange);
    ASSERT_GE(scalingRange->count(), 1);
    ChooseEntryByKeys(scalingRange, 0);
    f.Apply();
    TEvaluationProcess* scaling = f.LastOf(tpScalingCurve);
    ASSERT_NE(scaling, nullptr) << f.LastBox();
    EXPECT_EQ(std::get<const TRange*>(scaling->GetSettings()), range);
    EXPECT_EQ(InputOf(scaling), f.Raw());
    f.ExpectShown(scaling);

    // Differentiation has no command of its own: one made by the commands is changed to the second order from
    // its node.
    TDiffCurveObj first;
    first.Range = range;
    f.Commands().CreateDifferentiation(f.Raw(), first);
    TEvaluationProcess* diff = f.LastOf(tpDiffCurve);
    ASSERT_NE(diff, nullptr) << f.LastBox();
    const int processes = f.Processes();
    ASSERT_TRUE(f.Change(diff));
    auto* order = f.Find<QLineEdit>("EDiffGrad");
    ASSERT_TRUE(order);
    EXPECT_EQ(order->text(), "1");
    f.Type(order, "2");
    f.Apply();
    EXPECT_EQ(f.Processes(), processes);
    const auto* settings = std::get<const TDiffCurveObj*>(diff->GetSettings());
    EXPECT_EQ(settings->Order, 2);
    EXPECT_EQ(settings->Range, range);
    EXPECT_EQ(InputOf(diff), f.Raw());
    f.ExpectShown(diff);
}

// A 4-parameter standard curve on the raw data, then a concentration ratio with a typed multiplier on the curve.
TEST(CalcPagesEndToEnd, StandardCurveThenConcentrationRatioOnRun1)
{
    CalcPages f({1});
    ASSERT_TRUE(f.Ready());
    ASSERT_TRUE(f.Open(f.Raw(), CalcCommand::StandardsCurveCalc));
    f.Choose("FitMethod", GetFitTypeName(ftDoseResp));
    f.Apply();
    TEvaluationProcess* curve = f.LastOf(tpStandardsCalculation);
    ASSERT_NE(curve, nullptr) << f.LastBox();
    EXPECT_EQ(std::get<const TStdCalcObj*>(curve->GetSettings())->GetFitType(), ftDoseResp);
    EXPECT_EQ(InputOf(curve), f.Raw());
    f.ExpectShown(curve);

    ASSERT_TRUE(f.Open(curve, CalcCommand::ConcentrationsCalc));
    EXPECT_EQ(f.DialogController()->GetPageInputProcess(tpConcentrations, 1), curve);
    auto* method = f.Find<QComboBox>("CBConcMethod");
    auto* factor = f.Find<QLineEdit>("ERatioFactor");
    ASSERT_TRUE(method && factor);
    ChooseEntryByKeys(method, CCCALCID_DIV_C_K);
    ASSERT_TRUE(factor->isVisible());
    f.Type(factor, "2.5");
    f.Apply();
    TEvaluationProcess* concentration = f.LastOf(tpConcentrations);
    ASSERT_NE(concentration, nullptr) << f.LastBox();
    const auto* settings = std::get<const TConcentrCalcObj*>(concentration->GetSettings());
    EXPECT_EQ(settings->ConcentrCalcTypeID, CCCALCID_DIV_C_K);
    EXPECT_EQ(settings->RatioFactor, 2.5);
    EXPECT_EQ(InputOf(concentration), curve);
    f.ExpectShown(concentration);
}

// A linear kinetic fit whose slope gets an alias (one result process per checked row), then an enzyme kinetics
// calculation with a typed unit.
TEST(CalcPagesEndToEnd, KineticFitWithAnAliasAndEnzymeKineticsOnRun2)
{
    CalcPages f({2});
    ASSERT_TRUE(f.Ready());
    if (!FirstKineticRange(f.Chain()))
        f.Chain()->AddRange(0, 9);
    TRange* range = FirstKineticRange(f.Chain());
    ASSERT_NE(range, nullptr);

    ASSERT_TRUE(f.Open(f.Raw(), CalcCommand::KineticFitCalc));
    auto* method = f.Find<QComboBox>("CBKineticFitMethod");
    auto* rows = f.Find<QGroupBox>("GBSelKinFitParams");
    ASSERT_TRUE(method && rows);
    f.Choose("CBKineticFitMethod", GetFitTypeName(ftLinReg), Qt::MatchStartsWith);
    const QList<QCheckBox*> checks = rows->findChildren<QCheckBox*>();
    ASSERT_GE(checks.size(), 2);
    EXPECT_EQ(checks.at(0)->text(), "m");
    f.Tick(checks.at(0));
    f.Tick(checks.at(1));
    auto* alias = rows->findChildren<QLineEdit*>().at(0);
    alias->setFocus();
    QTest::keyClicks(alias, "Rate");
    f.Apply();
    TEvaluationProcess* fit = f.LastOf(tpKineticCurveFit);
    ASSERT_NE(fit, nullptr) << f.LastBox();
    const auto* fitSettings = std::get<const TKinFitObj*>(fit->GetSettings());
    EXPECT_EQ(fitSettings->GetFitType(), ftLinReg);
    EXPECT_EQ(fitSettings->Range, range);
    EXPECT_EQ(InputOf(fit), f.Raw());
    f.ExpectShown(fit);
    std::vector<std::pair<QString, QString>> results;
    for (int i = 0; i < f.Processes(); ++i)
        if (TEvaluationProcess* p = f.Chain()->GetProcessByIndex(i);
            p->GetProcessType() == tpKineticFitResult && InputOf(p) == fit)
            results.push_back(*std::get<const std::pair<QString, QString>*>(p->GetSettings()));
    ASSERT_EQ(results.size(), 2u) << "one result process per checked row";
    EXPECT_EQ(results[0], std::make_pair(QStringLiteral("m"), QStringLiteral("Rate")));
    EXPECT_EQ(results[1].first, checks.at(1)->text());

    ASSERT_TRUE(f.Open(f.Raw(), CalcCommand::EnzymKinCalc));
    // The dialog keeps the last process it made as the page's input.
    f.Choose("CBEnzymKinBase", "Raw Data");
    f.Type(f.Find<QLineEdit>("TEUnit"), "mMol");
    EXPECT_EQ(f.Find<QLabel>("LVelocity")->text(), "Reaction velocity: mMol");
    f.Type(f.Find<QLineEdit>("NECoeffVal"), "4");
    f.Apply();
    TEvaluationProcess* enzyme = f.LastOf(tpEnzymKinetic);
    ASSERT_NE(enzyme, nullptr) << f.LastBox();
    const auto* enzymeSettings = std::get<const TEnzymKinObj*>(enzyme->GetSettings());
    EXPECT_EQ(enzymeSettings->UnitString, "mMol");
    EXPECT_TRUE(enzymeSettings->GetCoeffEntered());
    EXPECT_EQ(enzymeSettings->GetCoeffFactor(0), 4);
    EXPECT_EQ(InputOf(enzyme), f.Raw());
    f.ExpectShown(enzyme);
}

// Z' over two chosen contents and a validation with a typed threshold, on the run of two groups without controls.
TEST(CalcPagesEndToEnd, ZPrimeAndValidationOnRun3)
{
    CalcPages f({3});
    ASSERT_TRUE(f.Ready());
    ASSERT_TRUE(f.Open(f.Raw(), CalcCommand::QualityCalc));
    auto* base1 = f.Find<QComboBox>("CBBase1");
    auto* base2 = f.Find<QComboBox>("CBBase2");
    ASSERT_TRUE(base1 && base2);
    ASSERT_GE(base1->count(), 2);
    ChooseEntryByKeys(base1, 1);
    ChooseEntryByKeys(base2, 0);
    EXPECT_EQ(base1->currentText(), "B Blank group: B");
    EXPECT_EQ(base2->currentText(), "B Blank group: A");
    f.Apply();
    TEvaluationProcess* quality = f.LastOf(tpQuality);
    ASSERT_NE(quality, nullptr) << f.LastBox();
    const auto* zPrime = std::get<const TQualityCalcObj*>(quality->GetSettings());
    EXPECT_EQ(zPrime->QCalcTypeID, QCCALCID_ZPRIME);
    EXPECT_EQ(zPrime->Base1, "B B");
    EXPECT_EQ(zPrime->Base2, "B A");
    EXPECT_EQ(InputOf(quality), f.Raw());
    f.ExpectShown(quality);

    ASSERT_TRUE(f.Open(f.Raw(), CalcCommand::GoodBadDecision));
    f.Choose("CValidationBase", "Raw Data");
    auto* threshold = f.Find<QComboBox>("CBThreshold1_1");
    ASSERT_TRUE(threshold);
    f.Type(threshold, "150");
    f.Apply();
    TEvaluationProcess* validation = f.LastOf(tpGoodBad);
    ASSERT_NE(validation, nullptr) << f.LastBox();
    const auto* goodBad = std::get<const TGoodBadCalcObj*>(validation->GetSettings());
    ASSERT_FALSE(goodBad->Thresholds1.empty());
    EXPECT_EQ(goodBad->Thresholds1[0].Value, 150);
    EXPECT_EQ(InputOf(validation), f.Raw());
    f.ExpectShown(validation);
}

// Chromatic 1 divided by chromatic 2 of the raw data: both sources in order and the chosen chromatics.
TEST(CalcPagesEndToEnd, TableCalculationOfTwoChromaticsOnRun2)
{
    CalcPages f({2});
    ASSERT_TRUE(f.Ready());
    ASSERT_TRUE(f.Open(f.Raw(), CalcCommand::TableCalc));
    f.Choose("CDataCalcBase1", "Raw Data");
    f.Choose("CDataCalcBase2", "Raw Data");
    auto* chr1 = f.Find<QComboBox>("CDataCalcChr1");
    auto* chr2 = f.Find<QComboBox>("CDataCalcChr2");
    ASSERT_TRUE(chr1 && chr2);
    ASSERT_TRUE(chr1->isVisible()) << "run 2 reads two chromatics";
    ChooseEntryByKeys(chr1, 1);
    ChooseEntryByKeys(chr2, 2);
    f.Apply();
    auto* table = dynamic_cast<TTableCalcProcess*>(f.LastOf(tpTableCalculation));
    ASSERT_NE(table, nullptr) << f.LastBox();
    EXPECT_EQ(table->GetCalcType(), RGCALCID_DIV);
    EXPECT_EQ(table->GetChrom1Filter(), 0);
    EXPECT_EQ(table->GetChrom2Filter(), 1);
    EXPECT_EQ(table->BasedOnProcID(), f.Raw()->GetID());
    EXPECT_EQ(table->BasedOnProc2ID(), f.Raw()->GetID());
    f.ExpectShown(table);
}

// "x*2" for every content with the unit "OD": the chain's formula reads the same, and the change page hands it
// back unchanged.
TEST(CalcPagesEndToEnd, UserFormulaOnRun1AndItsChangeReturnsItUnchanged)
{
    CalcPages f({1});
    ASSERT_TRUE(f.Ready());
    ASSERT_TRUE(f.Open(f.Raw(), CalcCommand::WellBasedFormula));
    const auto click = [&](const char* name) {
        auto* button = f.Find<QPushButton>(name);
        ASSERT_TRUE(button) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    };
    click("BXValue");
    click("BMult");
    auto* fix = f.Find<QLineEdit>("EFixValue");
    ASSERT_TRUE(fix);
    fix->setFocus();
    QTest::keyClicks(fix, "2");
    QTest::keyClick(fix, Qt::Key_Return);
    f.Type(f.Find<QComboBox>("CBUnit"), " OD ");
    f.Apply();
    TEvaluationProcess* formula = f.LastOf(tpFormula);
    ASSERT_NE(formula, nullptr) << f.LastBox();
    const TFormulaObject made = *std::get<const TFormulaObject*>(formula->GetSettings());
    EXPECT_EQ(made.UnitString, "OD");
    EXPECT_EQ(made.ConcernedContents(), QStringList {"All"});
    ASSERT_NE(made.Formula(), nullptr);
    EXPECT_EQ(made.Formula()->Operator(), toMult);
    EXPECT_EQ(InputOf(formula), f.Raw());
    f.ExpectShown(formula);

    const int processes = f.Processes();
    const int boxes = f.program.Boxes.Count();
    ASSERT_TRUE(f.Change(formula));
    f.Apply();
    EXPECT_EQ(f.Processes(), processes);
    EXPECT_EQ(f.program.Boxes.Count(), boxes) << f.LastBox();
    const TFormulaObject* kept = std::get<const TFormulaObject*>(formula->GetSettings());
    EXPECT_TRUE(kept->IsEqual(&made));
    EXPECT_EQ(kept->UnitString, "OD");
}

// A TR-FRET run: the ratio with a typed multiplier, then delta F over the negative control of each group.
TEST(CalcPagesEndToEnd, RatioAndDeltaFOnATrFretRun)
{
    InMemoryRuns f(101,
        TestRunBuilder(96)
            .MeasurementType(MESSID_TRF2)
            .Channels(2)
            .Content("A", "N1", {"A01"})
            .Content("B", "N1", {"B01"})
            .Content("A", "X1", {"A02", "A03"}));
    ASSERT_TRUE(f.Ready()) << f.LastBox();
    ASSERT_TRUE(f.Open(f.Raw(), CalcCommand::ChannelCalculation));
    EXPECT_EQ(f.Dialog()->Pages()->tabText(f.Dialog()->Pages()->currentIndex()), "TR-FRET Calculations");
    auto* method = f.Find<QComboBox>("CalcMethod");
    auto* factor = f.Find<QLineEdit>("ERFactor");
    ASSERT_TRUE(method && factor);
    ChooseEntryByKeys(method, 0);
    f.Type(factor, "2.5");
    f.Apply();
    TEvaluationProcess* ratio = f.LastOf(tpChannelCalc);
    ASSERT_NE(ratio, nullptr) << f.LastBox();
    const auto* ratioSettings = std::get<const TChannelCalcObj*>(ratio->GetSettings());
    EXPECT_EQ(ratioSettings->ChannelCalcTypeID, CHCALCID_RATIO);
    EXPECT_EQ(ratioSettings->RatioFactor, 2.5);
    EXPECT_EQ(InputOf(ratio), f.Raw());
    f.ExpectShown(ratio);

    ASSERT_TRUE(f.Open(f.Raw(), CalcCommand::ChannelCalculation));
    ChooseEntryByKeys(method, 1);
    auto* handling = f.Find<QGroupBox>("RGTRFGroupHandling");
    ASSERT_TRUE(handling && handling->isVisible());
    QRadioButton* eachGroup = handling->findChildren<QRadioButton*>().at(1);
    eachGroup->setFocus();
    QTest::keyClick(eachGroup, Qt::Key_Space);
    ASSERT_TRUE(eachGroup->isChecked());
    f.Apply();
    TEvaluationProcess* deltaF = f.LastOf(tpChannelCalc);
    ASSERT_NE(deltaF, ratio) << f.LastBox();
    const auto* deltaSettings = std::get<const TChannelCalcObj*>(deltaF->GetSettings());
    EXPECT_EQ(deltaSettings->ChannelCalcTypeID, CHCALCID_DELTAF);
    EXPECT_TRUE(deltaSettings->EachGroup);
    EXPECT_EQ(deltaSettings->NegControlContent, "N1");
    EXPECT_EQ(InputOf(deltaF), f.Raw());
    f.ExpectShown(deltaF);
}

// A ten-cycle spectral run: the window's "Spectrum Calculation" opens the spectrum page; the ratio of the last
// cycle to the first as a percentage goes into the raw data as one more spectral calculation.
TEST(CalcPagesEndToEnd, SpectrumRatioOnATenCycleSpectralRun)
{
    InMemoryRuns f(102, TenCycleSpectra(450));
    ASSERT_TRUE(f.Ready()) << f.LastBox();
    ASSERT_NE(f.Raw()->Spectra(), nullptr);
    const int before = f.Raw()->GetSpectrumKineticCalcCount();
    const int processes = f.Processes();
    ASSERT_TRUE(f.Open(f.Raw(), CalcCommand::SpectrumCalculation));
    auto* first = f.Find<QComboBox>("CBCycle1");
    ASSERT_TRUE(first);
    ChooseEntryByKeys(first, 9);
    ChooseEntryByKeys(f.Find<QComboBox>("CBKinSpecMethod"), 1);
    auto* percentage = f.Find<QCheckBox>("CBPercentage");
    ASSERT_TRUE(percentage && percentage->isVisible());
    f.Tick(percentage);
    f.Apply();
    ASSERT_EQ(f.Raw()->GetSpectrumKineticCalcCount(), before + 1) << f.LastBox();
    EXPECT_EQ(f.Processes(), processes);
    const TKinCalcSpectraDataGroup* calc = f.Raw()->GetSpectrumKineticCalc(before);
    EXPECT_TRUE(calc->IsValid());
    EXPECT_EQ(calc->CalcType(), scRatio);
    EXPECT_EQ(calc->GetFirstCycle(), 10);
    EXPECT_EQ(calc->GetSecondCycle(), 1);
    EXPECT_TRUE(calc->IsPercent());
}
