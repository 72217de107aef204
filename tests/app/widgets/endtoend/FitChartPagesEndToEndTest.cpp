// The "Standard Curve" and "Enzyme Kinetic Fit(s)" pages of the real main window, offscreen, on runs of the
// generated installation with processes made through the window's calculation commands: run 1's 4-parameter
// standard curve shows its points and fitted curve, its groups as check boxes, and a typed EC/IC of 50 puts the
// crosshair half way between Bottom and Top; on run 2 two enzyme kinetics calculations of the Michaelis-Menten and
// Scatchard plots are stepped through with Next and Previous, and with no calculation checked the chart hides and
// the page's controls go off.
#include "app/mainwindow/pages/PageSwitch.h"
#include "app/widgets/pages/FitChartPages.h"
#include "charts/widgets/ChartControllers.h"
#include "charts/widgets/plot/Chart.h"
#include "charts/widgets/plot/ChartSeries.h"
#include "engine/SettingsObjects.h"
#include "engine/kinds/fits/EnzymKinProcess.h"
#include "engine/kinds/fits/StandardsCalcProcess.h"
#include "model/CalcObjects.h"
#include "model/FitObj.h"
#include "tests/support/gui/WidgetShots.h"
#include "tools/harness/MainWindowOnRun.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>

#include <cmath>

using namespace kivo;
using namespace kivo::test;

namespace {

struct FitPages : MainWindowOnRun {
    using MainWindowOnRun::MainWindowOnRun;

    void Apply() { QTest::mouseClick(Find<QPushButton>("BApply"), Qt::LeftButton); }
    void Choose(const char* box, int index)
    {
        auto* combo = Find<QComboBox>(box);
        ASSERT_TRUE(combo) << box;
        ASSERT_LT(index, combo->count()) << box;
        ChooseEntryByKeys(combo, index);
    }
    // A 4-parameter standard curve of the raw data made through the calculation dialog.
    void MakeFourParameterCurve(TStandardsCalcProcess*& curve)
    {
        ASSERT_TRUE(Open(Raw(), CalcCommand::StandardsCurveCalc));
        auto* method = Find<QComboBox>("FitMethod");
        ASSERT_TRUE(method);
        const int fourParameters = method->findText(GetFitTypeName(ftDoseResp));
        ASSERT_GE(fourParameters, 0);
        ChooseEntryByKeys(method, fourParameters);
        Apply();
        curve = dynamic_cast<TStandardsCalcProcess*>(LastOf(tpStandardsCalculation));
        ASSERT_NE(curve, nullptr) << LastBox();
        ASSERT_TRUE(CloseDialog());
    }
    // The process's node checked in the tree (the pages draw the checked nodes' processes).
    void Check(const TEvaluationProcess* process, bool checked)
    {
        TWorkflowNode* node = NodeOf(process);
        ASSERT_NE(node, nullptr);
        if (node->Checked != checked)
            Workflow().GetDataSource()->ToggleCheck(node);
    }
    TStandardCurvePage& Standards() const { return *form->StandardCurvePage(); }
    TEnzymeCurvePage& Enzyme() const { return *form->EnzymeCurvePage(); }
    TStandardsCurveController& StandardsChart() const
    {
        return *dynamic_cast<TStandardsCurveController*>(form->PageChart(TPageIndex::Standards));
    }
    TSaturationCurveController& Plot(int equation) const
    {
        return *dynamic_cast<TSaturationCurveController*>(form->EnzymeChart(equation));
    }
    // The active enzyme plot; -1 when none.
    int ActivePlot() const
    {
        for (int i = 0; i < EnzymePlotCount; ++i)
            if (Plot(i).IsActiveChart())
                return i;
        return -1;
    }
    // The window as the user sees it, for a look.
    void Shot(const char* name) { SaveWidgetShot(*form, QString::fromLatin1(name)); }
};

// The curves of a kind on a chart: 0 the groups' points, 1 their fitted curves.
int CurvesOfKind(const TStandardsCurveController& chart, uint8_t kind)
{
    int count = 0;
    for (const TCurveRecord& curve : chart.Curves)
        if (curve.Kind == kind)
            ++count;
    return count;
}
int LineCurves(const TStandardsCurveController& chart)
{
    return CurvesOfKind(chart, 1);
}

} // namespace

// A 4-parameter fit of run 1's standards made by the command shows on the page; typing 50 into EC/IC moves the
// crosshair (locked to the curve) to Bottom + (Top - Bottom) x 0.5, and the read-out shows 50 again.
TEST(FitChartPagesEndToEnd, FourParameterStandardCurveOnRun1)
{
    FitPages f({1});
    ASSERT_TRUE(f.Ready());
    TStandardsCalcProcess* curve = nullptr;
    ASSERT_NO_FATAL_FAILURE(f.MakeFourParameterCurve(curve));

    EXPECT_TRUE(f.form->WorkingPages()->isTabVisible(int(TPageIndex::Standards)));
    f.form->SetActivePage(TPageIndex::Standards);
    f.Check(curve, true);
    f.Standards().Refill(false);
    TStandardsCurveController& chart = f.StandardsChart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return chart.HasSeries() && f.Standards().Chart->isVisible(); }, 5000));
    EXPECT_FALSE(f.Standards().EmptyLabel->isVisible());
    EXPECT_TRUE(f.Standards().Results->isEnabled());
    EXPECT_TRUE(f.Standards().AxisSettings->isEnabled());
    // Each displayed group with results: its points and its fitted curve.
    int displayed = 0;
    int withResults = 0;
    for (int g = 0; g < curve->GetGroupCount(); ++g) {
        withResults += curve->GroupHasResults(g) ? 1 : 0;
        displayed += curve->GroupHasResults(g) && curve->IsGroupDisplayed(g) ? 1 : 0;
    }
    ASSERT_GE(displayed, 1);
    EXPECT_EQ(LineCurves(chart), displayed);
    EXPECT_EQ(CurvesOfKind(chart, 0), displayed);
    // Groups: check boxes up to five, named after the scroll box and the group index.
    if (withResults >= 2 && withResults < MaxGroupCheckBoxes) {
        EXPECT_TRUE(f.Standards().Groups->isVisible());
        EXPECT_EQ(int(f.Standards().Groups->CheckBoxes.size()), withResults);
        EXPECT_FALSE(f.Standards().Groups->Combo->isVisible());
        EXPECT_TRUE(f.Standards().Groups->SelectAll->isVisible());
        // Unchecking the first group draws one curve less.
        QCheckBox* first = f.Standards().Groups->CheckBoxes.front();
        const int group = first->property("kivoGroup").toInt();
        EXPECT_EQ(first->objectName(), QStringLiteral("SBStandardsGroups%1").arg(group));
        QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(6, first->height() / 2));
        EXPECT_FALSE(curve->IsGroupDisplayed(group));
        EXPECT_EQ(LineCurves(chart), displayed - 1);
        QTest::mouseClick(f.Standards().Groups->SelectAll, Qt::LeftButton);
        EXPECT_TRUE(curve->IsGroupDisplayed(group));
        EXPECT_EQ(LineCurves(chart), displayed);
    } else {
        EXPECT_EQ(withResults >= MaxGroupCheckBoxes, f.Standards().Groups->Combo->isVisible());
    }
    f.Shot("StandardCurvePage");

    // The selected curve is the first group's fit, whose Top and Bottom the EC/IC entry uses.
    const TSelectedCurveData selected = chart.GetSelectedCurveData();
    const auto* data = std::get_if<const TCurveData*>(&selected);
    const auto* fit = data ? dynamic_cast<const TStdCurveData*>(*data) : nullptr;
    ASSERT_NE(fit, nullptr);
    ASSERT_FALSE(std::isnan(fit->Top));
    ASSERT_FALSE(std::isnan(fit->Bottom));
    ASSERT_TRUE(f.Standards().EcIcValue->isVisible());
    QTest::mouseClick(f.Standards().Crosshair, Qt::LeftButton, {}, QPoint(6, f.Standards().Crosshair->height() / 2));
    ASSERT_TRUE(f.Standards().Crosshair->isChecked());
    QTest::mouseClick(f.Standards().LockCurve, Qt::LeftButton, {}, QPoint(6, f.Standards().LockCurve->height() / 2));
    ASSERT_TRUE(f.Standards().EcIcValue->isEnabled());
    QLineEdit* ecIc = f.Standards().EcIcValue;
    ASSERT_TRUE(f.Activate(f.form.get()));
    ecIc->setFocus();
    ecIc->selectAll();
    QTest::keyClicks(ecIc, "50");
    QTest::keyClick(ecIc, Qt::Key_Return);
    ASSERT_TRUE(chart.CrosshairHLine && chart.CrosshairHLine->Count() > 0);
    const double expected = fit->Bottom + (fit->Top - fit->Bottom) * 0.5;
    EXPECT_NEAR(chart.CrosshairHLine->YValue(0), expected, std::fabs(fit->Top - fit->Bottom) * 1e-6);
    EXPECT_DOUBLE_EQ(ecIc->text().toDouble(), 50.0);
    EXPECT_FALSE(f.Standards().YValue->text().isEmpty());

    // The popup's fit types: the process's one is checked; a signed run keeps the deselect item off.
    f.Standards().PreparePopup(QPoint(1, 1));
    int checked = 0;
    for (QAction* action : f.Standards().FitTypeActions)
        checked += action->isChecked() ? 1 : 0;
    EXPECT_EQ(checked, 1);
    EXPECT_FALSE(f.Standards().DeselectAction->isEnabled()) << "no point under the mouse";
}

// Run 12 has standards in groups A and B: a standard curve made by the command fits both, so the page offers one
// check box per group (no combo), unchecking one draws its curve no more and "Select all" brings it back; a curve
// chosen on the chart focuses its process's node in the workflow tree.
TEST(FitChartPagesEndToEnd, StandardCurveGroupsOnRun12)
{
    FitPages f({12});
    ASSERT_TRUE(f.Ready());
    TStandardsCalcProcess* curve = nullptr;
    ASSERT_NO_FATAL_FAILURE(f.MakeFourParameterCurve(curve));
    int withResults = 0;
    for (int g = 0; g < curve->GetGroupCount(); ++g)
        withResults += curve->GroupHasResults(g) ? 1 : 0;
    ASSERT_EQ(withResults, 2);

    f.form->SetActivePage(TPageIndex::Standards);
    f.Check(curve, true);
    f.Standards().Refill(false);
    TStandardsCurveController& chart = f.StandardsChart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return chart.HasSeries() && f.Standards().Chart->isVisible(); }, 5000));
    EXPECT_EQ(LineCurves(chart), 2);
    TFitGroupSelector& groups = *f.Standards().Groups;
    EXPECT_TRUE(groups.isVisible());
    ASSERT_EQ(groups.CheckBoxes.size(), 2u);
    EXPECT_FALSE(groups.Combo->isVisible());
    EXPECT_TRUE(groups.SelectAll->isVisible());
    for (QCheckBox* box : groups.CheckBoxes) {
        EXPECT_TRUE(box->isVisible());
        EXPECT_TRUE(box->isChecked());
        EXPECT_GE(box->width(), box->sizeHint().width()) << box->text().toStdString();
    }
    EXPECT_FALSE(groups.CheckBoxes[0]->geometry().intersects(groups.CheckBoxes[1]->geometry()));
    f.Shot("StandardCurvePageTwoGroups");

    // Group B unchecked by a click: its curve goes; "Select all" brings it back.
    QCheckBox* second = groups.CheckBoxes[1];
    const int group = second->property("kivoGroup").toInt();
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(6, second->height() / 2));
    EXPECT_FALSE(curve->IsGroupDisplayed(group));
    EXPECT_EQ(LineCurves(chart), 1);
    EXPECT_FALSE(second->isChecked());
    QTest::mouseClick(groups.SelectAll, Qt::LeftButton);
    EXPECT_TRUE(curve->IsGroupDisplayed(group));
    EXPECT_EQ(LineCurves(chart), 2);

    // A curve chosen on the chart: the workflow tree focuses the standard curve's node.
    f.Click(f.Raw());
    ASSERT_EQ(f.Workflow().FirstSelected(), f.NodeOf(f.Raw()));
    int fitted = -1;
    for (size_t i = 0; i < chart.Curves.size(); ++i)
        if (chart.Curves[i].Kind == 1)
            fitted = int(i);
    ASSERT_GE(fitted, 0);
    chart.SelectCurve(fitted);
    QApplication::processEvents();
    EXPECT_EQ(f.Workflow().FirstSelected(), f.NodeOf(curve));
}

// Michaelis-Menten and Scatchard calculations on run 2: the page shows plot 0 first, Next and Previous step
// between plots 0 and 3 only; with neither checked the chart hides and its controls go off.
TEST(FitChartPagesEndToEnd, EnzymePlotsSteppedOnRun2)
{
    FitPages f({2});
    ASSERT_TRUE(f.Ready());
    std::vector<TEvaluationProcess*> made;
    for (const int equation : {0, 3}) {
        ASSERT_TRUE(f.Open(f.Raw(), CalcCommand::EnzymKinCalc));
        f.Choose("CBEnzymKinMethod", equation);
        f.Apply();
        TEvaluationProcess* enzyme = f.LastOf(tpEnzymKinetic);
        ASSERT_NE(enzyme, nullptr) << f.LastBox();
        ASSERT_EQ(dynamic_cast<TEnzymKinProcess*>(enzyme)->Settings().EnzymEquation, equation);
        made.push_back(enzyme);
    }
    ASSERT_TRUE(f.CloseDialog());
    ASSERT_NE(made[0], made[1]);
    EXPECT_TRUE(f.form->WorkingPages()->isTabVisible(int(TPageIndex::Enzyme)));
    for (TEvaluationProcess* process : made)
        f.Check(process, true);

    f.form->SetActivePage(TPageIndex::Enzyme);
    QApplication::processEvents();
    EXPECT_EQ(f.ActivePlot(), 0);
    EXPECT_TRUE(f.Enzyme().Next->isVisible());
    EXPECT_TRUE(f.Enzyme().Previous->isVisible());
    const bool drawn = f.Plot(0).HasSeries();
    EXPECT_EQ(f.Enzyme().Charts[0]->isVisible(), drawn);
    EXPECT_EQ(f.Enzyme().Results->isEnabled(), drawn);
    f.Shot("EnzymeKineticPage");

    const std::vector<std::pair<QPushButton*, int>> steps {
        {f.Enzyme().Next, 3}, {f.Enzyme().Next, 0}, {f.Enzyme().Previous, 3}, {f.Enzyme().Previous, 0}};
    for (const auto& [button, plot] : steps) {
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(f.ActivePlot(), plot) << button->objectName().toStdString();
        for (int i = 0; i < EnzymePlotCount; ++i)
            EXPECT_EQ(f.Enzyme().Charts[size_t(i)]->isVisible(), i == plot && f.Plot(i).HasSeries()) << i;
    }

    // Neither calculation checked: nothing to draw on the active plot.
    for (TEvaluationProcess* process : made)
        f.Check(process, false);
    f.Enzyme().Refill(false);
    EXPECT_FALSE(f.Plot(0).HasSeries());
    EXPECT_FALSE(f.Enzyme().Charts[0]->isVisible());
    EXPECT_TRUE(f.Enzyme().EmptyLabel->isVisible());
    for (QWidget* control : std::initializer_list<QWidget*> {
             f.Enzyme().AxisSettings, f.Enzyme().CurveSettings, f.Enzyme().ShowLegend, f.Enzyme().Results})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
}
