// Each open run's chart settings are saved from that run's own state through the real main window on copies of the
// generated installation: runs left for another one, saved by Close All > Save All without being shown again, come
// back as they were shown, their stored documents hold their own chart objects only, and a template made from a
// run that was left and made current again carries that run's axes.
#include "app/mainwindow/commands/CalcCommandStates.h"
#include "app/mainwindow/testruns/TestRunManagerController.h"
#include "app/widgets/OpenTestWindow.h"
#include "calcdialogs/widgets/StdCurveWizardDialog.h"
#include "charts/widgets/CurveController.h"
#include "charts/widgets/plot/Chart.h"
#include "core/GlobalPaths.h"
#include "core/XmlValues.h"
#include "settings/templates/Templates.h"
#include "settings/widgets/TemplateDialogs.h"
#include "tests/app/widgets/StoredRunSettings.h"
#include "tests/support/gui/WidgetShots.h"
#include "tools/harness/MainWindowOnRun.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

#include <pugixml.hpp>

#include <cmath>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// What a chart's first value axis shows.
struct AxisState {
    bool Exists = false;
    bool Visible = false;
    bool Automatic = false;
    double Minimum = 0;
    double Maximum = 0;
};

AxisState firstValueAxis(TCurveController& chart)
{
    AxisState state;
    if (chart.Axes.empty() || !chart.Axes.front()->Axis)
        return state;
    TChartAxis* axis = chart.Axes.front()->Axis;
    state.Exists = true;
    state.Visible = axis->Visible();
    state.Automatic = axis->Scale().Automatic;
    axis->GetRange(state.Minimum, state.Maximum);
    return state;
}

void expectSameAxis(const AxisState& shown, const AxisState& now)
{
    ASSERT_TRUE(now.Exists);
    EXPECT_EQ(now.Visible, shown.Visible);
    EXPECT_EQ(now.Automatic, shown.Automatic);
    EXPECT_NEAR(now.Minimum, shown.Minimum, 1e-9);
    EXPECT_NEAR(now.Maximum, shown.Maximum, 1e-9);
}

// The standard-curve wizard run with a 4-parameter fit on the current run.
bool wizardWithFourParameterFit(MainWindowOnRun& f)
{
    if (!f.Trigger(TestRunCommand::Wizard))
        return false;
    TStdCurveWizardDialog* wizard = nullptr;
    const auto shown = [&wizard] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* candidate = qobject_cast<TStdCurveWizardDialog*>(top); candidate && candidate->isVisible())
                wizard = candidate;
        return wizard != nullptr;
    };
    if (!QTest::qWaitFor(shown, 5000))
        return false;
    auto* method = wizard->findChild<QComboBox*>(QStringLiteral("CBStdMethod"));
    const int fit = method ? method->findText(QStringLiteral("4-Parameter fit")) : -1;
    if (fit < 0)
        return false;
    method->setCurrentIndex(fit);
    QTest::mouseClick(wizard->OkButton(), Qt::LeftButton);
    QApplication::processEvents();
    return f.LastOf(tpStandardsCalculation) != nullptr;
}

void showPage(MainWindowOnRun& f, TPageIndex page)
{
    f.form->WorkingPages()->setCurrentIndex(int(page));
    QApplication::processEvents();
}

bool load(MainWindowOnRun& f, int32_t run)
{
    const bool loaded = f.form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {run}, false).Loaded == 1;
    QApplication::processEvents();
    return loaded;
}

// Close All Test Runs, answered Save All.
bool closeAllSavingAll(MainWindowOnRun& f)
{
    f.program.Boxes.EnqueueButton(1);
    if (!f.Trigger(CalcCommand::CloseAll))
        return false;
    return GetEngineProcessManager()->GetChainCount() == 0;
}

// The stored document's text of a run, empty without one.
QString storedText(int32_t run)
{
    const std::optional<QStringList> lines = GetKivoFormSettings()->GetTestRunSettingsText(QString::number(run));
    return lines ? lines->join(QLatin1Char('\n')) : QString();
}

// The ids of the stored groups whose id starts with the prefix.
QStringList storedIdsStartingWith(int32_t run, const QString& prefix)
{
    pugi::xml_document document;
    QStringList ids;
    if (!LoadStoredRunSettings(run, document))
        return ids;
    for (const pugi::xpath_node& found : document.select_nodes("//Object")) {
        const QString id = QString::fromUtf8(found.node().attribute("ID").value());
        if (id.startsWith(prefix))
            ids << id;
    }
    return ids;
}

} // namespace

// Run 1 gets a 4-parameter standard curve from the wizard, run 2 (with its enzyme kinetics) is opened over it and
// both are saved by Close All > Save All: run 1's standard curve page shows its Y axis, curves and error bars as
// before, and its document holds none of run 2's enzyme chart objects.
TEST(RunOwnSettingsEndToEnd, AStandardCurveRunLeftForAnotherIsSavedAsItWasShown)
{
    MainWindowOnRun f({2});
    ASSERT_TRUE(f.Ready());
    ASSERT_TRUE(f.Open(f.Raw(), CalcCommand::EnzymKinCalc));
    ChooseEntryByKeys(f.Find<QComboBox>("CBEnzymKinMethod"), 0);
    QTest::mouseClick(f.Find<QPushButton>("BApply"), Qt::LeftButton);
    ASSERT_NE(f.LastOf(tpEnzymKinetic), nullptr) << f.LastBox();
    ASSERT_TRUE(f.CloseDialog());
    ASSERT_TRUE(f.form->Controller().Closer().SaveChangedSettings(cmSave));

    ASSERT_TRUE(load(f, 1));
    ASSERT_TRUE(wizardWithFourParameterFit(f)) << f.LastBox();
    showPage(f, TPageIndex::Standards);
    auto* standards = dynamic_cast<TCurveController*>(f.form->PageChart(TPageIndex::Standards));
    auto* errorBars = f.form->findChild<QCheckBox*>(QStringLiteral("CBErrorBars"));
    ASSERT_TRUE(standards && errorBars);
    const AxisState shown = firstValueAxis(*standards);
    ASSERT_TRUE(shown.Exists && shown.Visible);
    ASSERT_GT(shown.Maximum, shown.Minimum);
    const size_t curves = standards->GetChart()->SeriesList().size();
    ASSERT_GE(curves, 2u) << "standards and their fitted curve";
    const bool errorBarsShown = errorBars->isChecked();

    ASSERT_TRUE(load(f, 2));
    showPage(f, TPageIndex::Enzyme);
    ASSERT_TRUE(closeAllSavingAll(f)) << f.LastBox();

    const QString run1 = storedText(1);
    EXPECT_FALSE(run1.contains(QStringLiteral("Vmax"))) << "run 2's enzyme curves are not run 1's";
    EXPECT_TRUE(storedIdsStartingWith(1, QStringLiteral("Michaelis-Menten fit#")).isEmpty());
    const QStringList axis = StoredGroup(1, QStringLiteral("StandardsCurveLeftYOD4_1"));
    EXPECT_TRUE(axis.contains(QStringLiteral("Visible=True"))) << axis.join(' ').toStdString();
    EXPECT_FALSE(axis.contains(QStringLiteral("MaxVal=0"))) << axis.join(' ').toStdString();

    ASSERT_TRUE(load(f, 1));
    showPage(f, TPageIndex::Standards);
    expectSameAxis(shown, firstValueAxis(*standards));
    EXPECT_EQ(standards->GetChart()->SeriesList().size(), curves);
    EXPECT_EQ(errorBars->isChecked(), errorBarsShown);
}

// Run 2's signal axis set by hand, run 9 opened over it with its own signal curves, both saved by Close All > Save
// All while run 9 shows its curves: run 2 opened again shows its axis, and a template made from it carries the axis; so
// does one made from run 2 made current again by a click on its node after run 9 showed its curves.
TEST(RunOwnSettingsEndToEnd, ASignalAxisOfARunLeftGoesIntoItsSettingsAndItsTemplates)
{
    MainWindowOnRun f({2});
    ASSERT_TRUE(f.Ready());
    auto* signal = dynamic_cast<TCurveController*>(f.form->PageChart(TPageIndex::Signal));
    ASSERT_NE(signal, nullptr);
    const auto setAxis = [&] {
        TChartAxis* axis = signal->Axes.front()->Axis;
        double minimum = 0;
        double maximum = 0;
        axis->GetRange(minimum, maximum);
        axis->SetAutomatic(false);
        axis->SetAutomaticMaximum(false);
        axis->SetMinMax(minimum, maximum * 3);
        return maximum * 3;
    };
    const auto shownMaximum = [&] {
        double minimum = 0;
        double maximum = 0;
        signal->Axes.front()->Axis->GetRange(minimum, maximum);
        return maximum;
    };
    // A template made from the current run: the maximum its signal value axis stores.
    const auto templateMaximum = [&](const QString& name) {
        if (!f.Trigger(TestRunCommand::CreateTemplate))
            return -1.0;
        QPointer<TOpenOrSaveTemplateDialog> create = OpenOrSaveTemplateDialog();
        if (create.isNull() || !QTest::qWaitForWindowExposed(create.data()))
            return -1.0;
        create->NameEdit()->selectAll();
        QTest::keyClicks(create->NameEdit(), name);
        QTest::mouseClick(create->ConfirmButton(), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return create.isNull() || !create->isVisible(); }, 5000))
            return -1.0;
        const std::unique_ptr<TTemplateXMLFile> made
            = TTemplateManager::LoadTemplateFile(name, true, false, UserTemplateDBName);
        if (!made)
            return -1.0;
        for (const auto& object : made->Objects)
            if (object->ID.startsWith(QStringLiteral("SignalCurveLeftY")))
                for (const TAttribute& attribute : object->Attributes)
                    if (attribute.Name == QLatin1String("MaxVal"))
                        return XMLStrToFloatOrZero(attribute.Value);
        return -1.0;
    };

    ASSERT_GE(f.FillSignalChart(), 2);
    const double maximum2 = setAxis();
    showPage(f, TPageIndex::Plate);
    ASSERT_TRUE(load(f, 9));
    ASSERT_GE(f.FillSignalChart(), 1);
    ASSERT_TRUE(closeAllSavingAll(f)) << f.LastBox();
    ASSERT_TRUE(load(f, 2));
    ASSERT_GE(f.FillSignalChart(), 2);
    EXPECT_NEAR(shownMaximum(), maximum2, maximum2 * 1e-9);
    EXPECT_TRUE(signal->Axes.front()->Axis->Visible());
    EXPECT_NEAR(templateMaximum(QStringLiteral("Run 2 opened again")), maximum2, maximum2 * 1e-9);

    showPage(f, TPageIndex::Plate);
    const int32_t run2Chain = f.Chain()->GetChainID();
    ASSERT_TRUE(load(f, 9));
    ASSERT_GE(f.FillSignalChart(), 1);
    showPage(f, TPageIndex::Plate);
    ASSERT_TRUE(f.ClickNode(f.Workflow().GetDataSource()->GetTestRunNode(run2Chain)));
    ASSERT_EQ(f.Chain()->GetRawDataTestRunID(), 2);
    EXPECT_NEAR(templateMaximum(QStringLiteral("Run 2 made current again")), maximum2, maximum2 * 1e-9);
}

namespace {

// The current run's raw-data lists (the measured channels): caption, ticked, and the table row each holds.
QStringList checkedRawLists(MainWindowOnRun& f)
{
    QStringList checked;
    TWorkflowTreeDataSource& tree = *f.Workflow().GetDataSource();
    for (TSelectableTreeNode* child : tree.Descendants(f.NodeOf(nullptr))) {
        auto* node = static_cast<TWorkflowNode*>(child);
        if (node->NodeProcess == f.Raw() && node->DataList() && !node->DataList()->Temperature)
            checked << QStringLiteral("%1 checked %2 row %3").arg(node->Caption).arg(node->Checked).arg(node->RowIndex);
    }
    return checked;
}

} // namespace

// Runs with two measured channels opened after another run and saved by Close All > Save All come back with the same
// channels checked, whichever run was current when the runs were saved and in whichever order they are opened again.
TEST(RunOwnSettingsEndToEnd, ARunWithTwoRawListsComesBackWithTheSameListsChecked)
{
    MainWindowOnRun f(std::vector<int32_t> {});
    ASSERT_TRUE(f.started && f.exposed);
    // Opened as the user opens them: from the manager window, one or several at a time.
    const auto open = [&f](const std::vector<int32_t>& runs) {
        f.form->Controller().OpenManagerWindow();
        TOpenTestWindow* window = f.form->ManagerWindow();
        if (!window)
            return false;
        TTestRunManagerController& manager = window->Controller();
        if (!QTest::qWaitFor([&] { return manager.AvailableTestRuns() > 0 && !manager.ReloadPending(); }, 5000))
            return false;
        std::vector<int> rows;
        for (const int32_t run : runs)
            rows.push_back(manager.Model().RowOfTestRun(run));
        window->SelectRows(rows);
        manager.OpenSelected(true);
        QApplication::processEvents();
        const auto allOpen = [&f, &runs] {
            return std::all_of(runs.begin(), runs.end(),
                [&f](int32_t run) { return f.form->Controller().Lifecycle().FindOpenChain(run) >= 0; });
        };
        if (!QTest::qWaitFor(allOpen, 10000))
            return false;
        // The last one made current by a click on its node.
        int32_t chainId = -1;
        return GetEngineProcessManager()->FindChainOfTestRun(runs.back(), chainId)
            && f.ClickNode(f.Workflow().GetDataSource()->GetTestRunNode(chainId))
            && QTest::qWaitFor([&f, &runs] { return f.Chain()->GetRawDataTestRunID() == runs.back(); }, 5000);
    };
    for (const int32_t twoLists : {2, 9}) {
        SCOPED_TRACE(twoLists);
        ASSERT_TRUE(open({1}));
        ASSERT_TRUE(open({twoLists}));
        const QStringList shown = checkedRawLists(f);
        ASSERT_EQ(shown.size(), 2);
        ASSERT_TRUE(shown[1].endsWith(QStringLiteral("checked 1 row 1"))) << shown[1].toStdString();
        ASSERT_TRUE(closeAllSavingAll(f)) << f.LastBox();
        ASSERT_TRUE(open({1}));
        ASSERT_TRUE(open({twoLists}));
        EXPECT_EQ(checkedRawLists(f), shown);
        ASSERT_TRUE(closeAllSavingAll(f)) << f.LastBox();
        ASSERT_TRUE(open({1, twoLists}));
        EXPECT_EQ(checkedRawLists(f), shown);
        ASSERT_TRUE(closeAllSavingAll(f)) << f.LastBox();
    }
}

// A Z' made on run 2 and changed to another first content takes another name: its nodes checked before Close All >
// Save All are checked again when the run is opened again (they were stored under the name the calculation had when
// it was made, and came back unchecked).
TEST(RunOwnSettingsEndToEnd, AChangedCalculationsCheckedNodesComeBackUnderItsNewName)
{
    MainWindowOnRun f({2});
    ASSERT_TRUE(f.Ready());
    TEvaluationProcess* quality = f.MakeCalculation(f.Raw(), CalcCommand::QualityCalc, tpQuality);
    ASSERT_NE(quality, nullptr) << f.LastBox();
    const QString made = quality->GetFullName();
    ASSERT_TRUE(f.Change(quality));
    auto* base1 = f.Find<QComboBox>("CBBase1");
    ASSERT_TRUE(base1 && base1->count() >= 2);
    ChooseEntryByKeys(base1, base1->currentIndex() == 0 ? 1 : 0);
    QTest::mouseClick(f.Find<QPushButton>("BApply"), Qt::LeftButton);
    ASSERT_TRUE(f.CloseDialog());
    const QString changed = quality->GetFullName();
    ASSERT_NE(changed, made);

    // The node of the run's Z' and the nodes below it; empty when the Z' has another name.
    const auto subtreeOf = [&f](const QString& name) {
        std::vector<TWorkflowNode*> nodes;
        TEvaluationProcess* process = f.LastOf(tpQuality);
        TWorkflowNode* node = process && process->GetFullName() == name ? f.NodeOf(process) : nullptr;
        if (!node)
            return nodes;
        nodes.push_back(node);
        for (TSelectableTreeNode* child : f.Workflow().GetDataSource()->Descendants(node))
            nodes.push_back(static_cast<TWorkflowNode*>(child));
        return nodes;
    };
    std::vector<TWorkflowNode*> nodes = subtreeOf(changed);
    ASSERT_GE(nodes.size(), 2u) << "the calculation's node and its wavelength lists";
    for (TWorkflowNode* node : nodes)
        node->Checked = true;
    ASSERT_TRUE(closeAllSavingAll(f)) << f.LastBox();

    ASSERT_TRUE(load(f, 2));
    nodes = subtreeOf(changed);
    ASSERT_GE(nodes.size(), 2u);
    for (TWorkflowNode* node : nodes)
        EXPECT_TRUE(node->Checked) << node->GetUniqueId().toStdString();
}
