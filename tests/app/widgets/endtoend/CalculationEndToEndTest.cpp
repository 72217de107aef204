// The calculation dialog's real pages driven by the keyboard, opened and confirmed through the main window's
// calculation commands on runs of the generated installation: each Apply leaves the chain holding the process
// with the page's settings on the chosen source, and Change Calculation changes it in place.
#include "app/mainwindow/commands/CalculationCommands.h"
#include "calcdialogs/CalcDialogsFactory.h"
#include "calcdialogs/CalculationController.h"
#include "calcdialogs/widgets/CalcDialogsWidgets.h"
#include "calcdialogs/widgets/CalculationsDialog.h"
#include "calcdialogs/widgets/EndPointPageWidgets.h"
#include "calcdialogs/widgets/FitPageWidgets.h"
#include "calcdialogs/widgets/FormulaPage.h"
#include "calcdialogs/widgets/RangePageWidgets.h"
#include "calcdialogs/widgets/ReferencePageWidgets.h"
#include "core/widgets/GuiRegistry.h"
#include "engine/EvaluationProcess.h"
#include "engine/Ranges.h"
#include "engine/SettingsObjects.h"
#include "engine/kinds/TableCalcProcess.h"
#include "model/CalcObjects.h"
#include "model/FitObj.h"
#include "model/Formulas.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/support/gui/WidgetShots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// The program with the real calculation dialog, a main window's workflow and the calculation commands.
struct EndToEnd {
    explicit EndToEnd(const std::vector<int32_t>& runs)
    {
        RegisterEndPointPageWidgets();
        InstallFormulaPage();
        RegisterRangePageWidgets();
        RegisterFitPageWidgets();
        RegisterReferencePageWidgets();
        started = StartProgram(program, true);
        if (!started)
            return;
        window = std::make_unique<MainWindowFixture>();
        loaded = window->Load(runs);
        run = runs.front();
        commands = std::make_unique<TCalculationCommands>(
            calcViews, window->views, window->commands, window->workflow, *window->activation, *window->lifecycle);
    }
    ~EndToEnd()
    {
        FreeCalculationController();
        commands.reset();
        window.reset();
    }
    bool Ready() const { return started && loaded; }
    TProcessChain* Chain() const { return window->Current(); }
    TEvaluationProcess* Raw() const { return Chain()->GetRawDataProcess(); }
    int Processes() const { return Chain()->GetProcessCount(); }
    TEvaluationProcess* Last() const { return Chain()->GetProcessByIndex(Processes() - 1); }
    // The newest process of a kind; nil without one.
    TEvaluationProcess* LastOf(TProcessType type) const
    {
        for (int i = Processes() - 1; i >= 0; --i)
            if (Chain()->GetProcessByIndex(i)->GetProcessType() == type)
                return Chain()->GetProcessByIndex(i);
        return nullptr;
    }
    TCalculationsDialog& Form()
    {
        auto* controller = dynamic_cast<TCalculationController*>(commands->GetCalculationController());
        EXPECT_NE(controller, nullptr);
        return dynamic_cast<TCalculationsDialog&>(controller->Form());
    }
    template <class W> W* Find(const char* name) { return Form().findChild<W*>(QString::fromUtf8(name)); }
    // The run's node (or a process's) selected, then the new-calculation command on the kind's page.
    void New(TProcessType type, TEvaluationProcess* on = nullptr)
    {
        if (on)
            window->workflow.FocusProcessNode(on);
        else
            window->Focus(window->RunNode(run));
        commands->NewCalculation(type);
    }
    void Change(TEvaluationProcess* process)
    {
        window->workflow.FocusProcessNode(process);
        commands->ChangeCalculation();
    }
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
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
    }
    // The last box's text, for the failure messages.
    std::string LastBox() const { return program.Boxes.Count() ? program.Boxes.Last().Text.toStdString() : ""; }

    // The page makers go back to what they were for the tests that follow.
    TScopedGuiMaker<std::array<TPageMaker, CalculationPageCount>> pages {
        Gui().CalculationPages, Gui().CalculationPages};
    StartedInstallation program;
    TCalcDialogsFactory factory {CalcDialogsViewMakers()};
    TScopedGuiSlot<ICalcDialogsFactory> install {Gui().CalcDialogs, &factory};
    bool started = false;
    bool loaded = false;
    int32_t run = 0;
    ICalcCommandViews calcViews;
    std::unique_ptr<MainWindowFixture> window;
    std::unique_ptr<TCalculationCommands> commands;
};

// The chain's first range that is no baseline, made over cycles 3 to 13 when there is none.
TRange* KineticRange(TProcessChain* chain)
{
    TRangeList& ranges = chain->Ranges();
    if (ranges.GetRangeCount(false) == 0)
        chain->AddRange(2, 12);
    for (int i = 0; i < ranges.Count(); ++i)
        if (!ranges.GetItem(i)->IsBaseline())
            return ranges.GetItem(i);
    return nullptr;
}

TEvaluationProcess* SourceOf(TEvaluationProcess* process)
{
    auto* based = dynamic_cast<TBasedOnProcess*>(process);
    return based ? based->Source() : nullptr;
}

} // namespace

// A replicate statistic chosen by the keyboard, a blank correction ticked, each applied; then the statistic
// changed through Change Calculation keeps its place and takes the new method.
TEST(CalculationEndToEnd, ReplicateStatisticAndBlankCorrectionOnRun1)
{
    EndToEnd f({1});
    ASSERT_TRUE(f.Ready());
    const int before = f.Processes();

    f.New(tpReplicateStat);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.Form()));
    ChooseEntryByKeys(f.Find<QComboBox>("RepStatMethod"), CALCID_MAX);
    f.Apply();
    ASSERT_EQ(f.Processes(), before + 1) << f.LastBox();
    TEvaluationProcess* stat = f.Last();
    ASSERT_EQ(stat->GetProcessType(), tpReplicateStat);
    EXPECT_EQ(std::get<const TReplStatObj*>(stat->GetSettings())->CalcTypeID, CALCID_MAX);
    EXPECT_EQ(SourceOf(stat), f.Raw());

    f.New(tpCorrections);
    auto* blank = f.Find<QCheckBox>("CBBlankCorr");
    ASSERT_TRUE(blank);
    ASSERT_TRUE(blank->isEnabled());
    f.Tick(blank);
    EXPECT_TRUE(blank->isChecked());
    f.Apply();
    TEvaluationProcess* correction = f.LastOf(tpCorrections);
    ASSERT_NE(correction, nullptr) << f.LastBox();
    EXPECT_EQ(f.Processes(), before + 2);
    const auto* corr = std::get<const TCorrectionObj*>(correction->GetSettings());
    EXPECT_EQ(corr->CorrTypeID, CORRID_BLANK);
    EXPECT_FALSE(corr->UseMedian);
    EXPECT_EQ(SourceOf(correction), f.Raw());

    f.Change(stat);
    EXPECT_TRUE(f.commands->GetCalculationController()->IsChangeMode());
    EXPECT_EQ(f.Find<QComboBox>("RepStatMethod")->currentIndex(), int(CALCID_MAX));
    ChooseEntryByKeys(f.Find<QComboBox>("RepStatMethod"), CALCID_MEDIAN);
    f.Apply();
    EXPECT_EQ(f.Processes(), before + 2);
    EXPECT_EQ(std::get<const TReplStatObj*>(stat->GetSettings())->CalcTypeID, CALCID_MEDIAN);
    EXPECT_EQ(SourceOf(stat), f.Raw());
}

// A 4-parameter standard curve on the raw data, then a concentration calculation on the curve.
TEST(CalculationEndToEnd, StandardCurveThenConcentrationOnRun1)
{
    EndToEnd f({1});
    ASSERT_TRUE(f.Ready());
    f.New(tpStandardsCalculation);
    auto* method = f.Find<QComboBox>("FitMethod");
    ASSERT_TRUE(method);
    const int fourParameters = method->findText(GetFitTypeName(ftDoseResp));
    ASSERT_GE(fourParameters, 0);
    ChooseEntryByKeys(method, fourParameters);
    f.Apply();
    TEvaluationProcess* curve = f.LastOf(tpStandardsCalculation);
    ASSERT_NE(curve, nullptr) << f.LastBox();
    EXPECT_EQ(std::get<const TStdCalcObj*>(curve->GetSettings())->GetFitType(), ftDoseResp);
    EXPECT_EQ(SourceOf(curve), f.Raw());

    f.New(tpConcentrations, curve);
    auto* input = f.Find<QComboBox>("CBConcBase");
    ASSERT_TRUE(input);
    EXPECT_EQ(f.commands->GetCalculationController()->GetPageInputProcess(tpConcentrations, 1), curve);
    f.Apply();
    TEvaluationProcess* concentration = f.LastOf(tpConcentrations);
    ASSERT_NE(concentration, nullptr) << f.LastBox();
    EXPECT_EQ(SourceOf(concentration), curve);
}

// Chromatic 1 divided by chromatic 2 of the raw data: both sources in order and the chosen chromatics.
TEST(CalculationEndToEnd, TableCalculationOfTwoChromaticsOnRun2)
{
    EndToEnd f({2});
    ASSERT_TRUE(f.Ready());
    f.New(tpTableCalculation, f.Raw());
    auto* first = f.Find<QComboBox>("CDataCalcBase1");
    auto* second = f.Find<QComboBox>("CDataCalcBase2");
    ASSERT_TRUE(first && second);
    // The boxes start empty; the raw data follows the empty entry.
    EXPECT_EQ(first->currentText(), "");
    ChooseEntryByKeys(first, 1);
    ChooseEntryByKeys(second, 1);
    auto* chr1 = f.Find<QComboBox>("CDataCalcChr1");
    auto* chr2 = f.Find<QComboBox>("CDataCalcChr2");
    ASSERT_TRUE(chr1->isVisible()) << "run 2 reads two chromatics";
    ChooseEntryByKeys(chr1, 1);
    ChooseEntryByKeys(chr2, 2);
    SaveWidgetShot(f.Form(), "e2e-datacalc");
    f.Apply();
    auto* table = dynamic_cast<TTableCalcProcess*>(f.LastOf(tpTableCalculation));
    ASSERT_NE(table, nullptr) << f.LastBox();
    EXPECT_EQ(table->GetCalcType(), RGCALCID_DIV);
    EXPECT_EQ(table->GetChrom1Filter(), 0);
    EXPECT_EQ(table->GetChrom2Filter(), 1);
    EXPECT_EQ(table->BasedOnProcID(), f.Raw()->GetID());
    EXPECT_EQ(table->BasedOnProc2ID(), f.Raw()->GetID());
}

// A slope over the run's range of the kinetic run: the chain holds it on that range.
TEST(CalculationEndToEnd, KineticSlopeOnRun2)
{
    EndToEnd f({2});
    ASSERT_TRUE(f.Ready());
    TRange* range = KineticRange(f.Chain());
    ASSERT_NE(range, nullptr);

    f.New(tpKineticCalculation, f.Raw());
    auto* method = f.Find<QComboBox>("CKineticMethod");
    ASSERT_TRUE(method);
    ChooseEntryByKeys(method, KINID_SLOPE);
    ChooseEntryByKeys(f.Find<QComboBox>("CBSlopeType"), 1); // "/min"
    f.Apply();
    TEvaluationProcess* kinetic = f.LastOf(tpKineticCalculation);
    ASSERT_NE(kinetic, nullptr) << f.LastBox();
    const auto* settings = std::get<const TKinCalcObj*>(kinetic->GetSettings());
    EXPECT_EQ(settings->KineticCalcTypeID, KINID_SLOPE);
    EXPECT_EQ(settings->SlopeType, stMin);
    EXPECT_EQ(settings->Range, range);
    EXPECT_EQ(SourceOf(kinetic), f.Raw());
}

// "x*2" for every content with the unit "OD": the chain's formula reads the same, and the change page hands it
// back unchanged.
TEST(CalculationEndToEnd, UserFormulaOnRun1AndItsChangeReturnsItUnchanged)
{
    EndToEnd f({1});
    ASSERT_TRUE(f.Ready());
    f.New(tpFormula, f.Raw());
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
    EXPECT_EQ(SourceOf(formula), f.Raw());

    const int processes = f.Processes();
    const int boxes = f.program.Boxes.Count();
    f.Change(formula);
    ASSERT_TRUE(f.commands->GetCalculationController()->IsChangeMode());
    f.Apply();
    EXPECT_EQ(f.Processes(), processes);
    EXPECT_EQ(f.program.Boxes.Count(), boxes) << f.LastBox();
    const TFormulaObject* kept = std::get<const TFormulaObject*>(formula->GetSettings());
    EXPECT_TRUE(kept->IsEqual(&made));
    EXPECT_EQ(kept->UnitString, "OD");
}

// Z' over two chosen contents and a validation with a typed threshold, on the run of two groups.
TEST(CalculationEndToEnd, ZPrimeAndValidationOnRun3)
{
    EndToEnd f({3});
    ASSERT_TRUE(f.Ready());
    f.New(tpQuality, f.Raw());
    auto* base1 = f.Find<QComboBox>("CBBase1");
    auto* base2 = f.Find<QComboBox>("CBBase2");
    ASSERT_TRUE(base1 && base2);
    ASSERT_GE(base1->count(), 2);
    ChooseEntryByKeys(base1, 1);
    ChooseEntryByKeys(base2, 0);
    // The boxes read "B Blank group: B"; the settings hold the content and its group.
    EXPECT_EQ(base1->currentText(), "B Blank group: B");
    EXPECT_EQ(base2->currentText(), "B Blank group: A");
    f.Apply();
    TEvaluationProcess* quality = f.LastOf(tpQuality);
    ASSERT_NE(quality, nullptr) << f.LastBox();
    const auto* zPrime = std::get<const TQualityCalcObj*>(quality->GetSettings());
    EXPECT_EQ(zPrime->QCalcTypeID, QCCALCID_ZPRIME);
    EXPECT_EQ(zPrime->Base1, "B B");
    EXPECT_EQ(zPrime->Base2, "B A");
    EXPECT_EQ(SourceOf(quality), f.Raw());

    // The dialog stays open with the new process as its input; the raw data is chosen in the page's box.
    f.New(tpGoodBad, f.Raw());
    auto* input = f.Find<QComboBox>("CValidationBase");
    ASSERT_TRUE(input);
    EXPECT_TRUE(input->currentText().startsWith("Z'")) << input->currentText().toStdString();
    const int raw = input->findText("Raw Data");
    ASSERT_GE(raw, 0);
    ChooseEntryByKeys(input, raw);
    auto* threshold = f.Find<QComboBox>("CBThreshold1_1");
    ASSERT_TRUE(threshold);
    f.Type(threshold, "150");
    f.Apply();
    TEvaluationProcess* validation = f.LastOf(tpGoodBad);
    ASSERT_NE(validation, nullptr) << f.LastBox();
    const auto* goodBad = std::get<const TGoodBadCalcObj*>(validation->GetSettings());
    ASSERT_FALSE(goodBad->Thresholds1.empty());
    EXPECT_EQ(goodBad->Thresholds1[0].Value, 150);
    EXPECT_EQ(SourceOf(validation), f.Raw());
}

// A scaling and a second-order differentiation of the raw data over the run's range.
TEST(CalculationEndToEnd, ScalingAndSecondOrderDifferentiationOnRun2)
{
    EndToEnd f({2});
    ASSERT_TRUE(f.Ready());
    TRange* range = KineticRange(f.Chain());
    ASSERT_NE(range, nullptr);
    const auto chooseRaw = [&](const char* name) {
        auto* input = f.Find<QComboBox>(name);
        ASSERT_TRUE(input) << name;
        const int raw = input->findText("Raw Data");
        ASSERT_GE(raw, 0) << name;
        ChooseEntryByKeys(input, raw);
    };

    f.New(tpScalingCurve, f.Raw());
    chooseRaw("CBCurveScalingBase");
    auto* scalingRange = f.Find<QComboBox>("CBCurveScalingRange");
    ASSERT_TRUE(scalingRange);
    ASSERT_GE(scalingRange->count(), 1);
    ChooseEntryByKeys(scalingRange, 0);
    f.Apply();
    TEvaluationProcess* scaling = f.LastOf(tpScalingCurve);
    ASSERT_NE(scaling, nullptr) << f.LastBox();
    EXPECT_EQ(std::get<const TRange*>(scaling->GetSettings()), range);
    EXPECT_EQ(SourceOf(scaling), f.Raw());

    // Differentiation has no command of its own and its tab stays hidden: a differentiation made by the
    // commands is changed to the second order through Change Calculation.
    TDiffCurveObj first;
    first.Range = range;
    f.commands->CreateDifferentiation(f.Raw(), first);
    TEvaluationProcess* diff = f.LastOf(tpDiffCurve);
    ASSERT_NE(diff, nullptr) << f.LastBox();
    const int processes = f.Processes();
    f.Change(diff);
    ASSERT_TRUE(f.commands->GetCalculationController()->IsChangeMode());
    auto* order = f.Find<QLineEdit>("EDiffGrad");
    ASSERT_TRUE(order);
    EXPECT_TRUE(order->isEnabled());
    EXPECT_EQ(order->text(), "1");
    f.Type(order, "2");
    f.Apply();
    EXPECT_EQ(f.Processes(), processes);
    const auto* settings = std::get<const TDiffCurveObj*>(diff->GetSettings());
    EXPECT_EQ(settings->Order, 2);
    EXPECT_EQ(settings->Range, range);
    EXPECT_EQ(SourceOf(diff), f.Raw());
}

// The polarisation of the fluorescence polarisation run, from its channel page.
TEST(CalculationEndToEnd, PolarisationOnRun3)
{
    EndToEnd f({3});
    ASSERT_TRUE(f.Ready());
    f.New(tpChannelCalc, f.Raw());
    EXPECT_EQ(f.Form().Pages()->tabText(f.Form().Pages()->currentIndex()), "FP Calculations");
    auto* method = f.Find<QComboBox>("CalcMethod");
    ASSERT_TRUE(method);
    const int polarisation = method->findText("Polarization", Qt::MatchContains);
    ASSERT_GE(polarisation, 0);
    ChooseEntryByKeys(method, polarisation);
    f.Apply();
    TEvaluationProcess* channel = f.LastOf(tpChannelCalc);
    ASSERT_NE(channel, nullptr) << f.LastBox();
    EXPECT_EQ(std::get<const TChannelCalcObj*>(channel->GetSettings())->ChannelCalcTypeID, CHCALCID_POLARIZATION);
    EXPECT_EQ(SourceOf(channel), f.Raw());
}
