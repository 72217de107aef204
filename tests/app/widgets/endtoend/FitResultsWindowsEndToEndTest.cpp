// The fit results windows beside the real main window: an ECx value added in the standards window reaches the
// description of the selected node, and the enzyme window goes when another run becomes current, so it never
// shows the pages of a run that is no longer the current one.
#include "app/widgets/pages/FitChartPages.h"
#include "core/widgets/FormatMemo.h"
#include "core/widgets/ZEPGuiComponents.h"
#include "engine/kinds/fits/EnzymKinProcess.h"
#include "engine/kinds/fits/StandardsCalcProcess.h"
#include "tools/harness/MainWindowOnRun.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>

using namespace kivo;
using namespace kivo::test;

namespace {

struct FitWindowsOnRuns : MainWindowOnRun {
    using MainWindowOnRun::MainWindowOnRun;

    // A calculation of the raw data made through the dialog with its first settings.
    TEvaluationProcess* Make(const char* command, TProcessType type)
    {
        if (!Open(Raw(), command))
            return nullptr;
        QTest::mouseClick(Find<QPushButton>("BApply"), Qt::LeftButton);
        TEvaluationProcess* made = LastOf(type);
        return CloseDialog() ? made : nullptr;
    }
    void Check(const TEvaluationProcess* process)
    {
        TWorkflowNode* node = NodeOf(process);
        ASSERT_NE(node, nullptr);
        if (!node->Checked)
            Workflow().GetDataSource()->ToggleCheck(node);
    }
    // The shown fit results window of that name ("FitResFormStandards", "FitResFormEnzyme").
    static QWidget* Shown(const char* name)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == QLatin1String(name))
                return w;
        return nullptr;
    }
    // The window's tab page of the process.
    static QWidget* PageOf(const QWidget* window, const TEvaluationProcess* process)
    {
        return window ? window->findChild<QWidget*>(QStringLiteral("P%1").arg(process->GetID())) : nullptr;
    }
};

} // namespace

TEST(FitResultsWindowsEndToEnd, AnECxValueAddedInTheWindowReachesTheNodesDescription)
{
    FitWindowsOnRuns f({1});
    ASSERT_TRUE(f.Ready());
    auto* curve = dynamic_cast<TStandardsCalcProcess*>(f.Make(CalcCommand::StandardsCurveCalc, tpStandardsCalculation));
    ASSERT_NE(curve, nullptr) << f.LastBox();
    // The default fit of the dialog may compute no ECx: the 4-parameter one does.
    TStdCalcObj settings = curve->Settings();
    settings.SetFitTypeClass(TFitTypeClass(ftDoseResp, GetFitTypeName(ftDoseResp), GetFitTypeName(ftDoseResp)));
    curve->ApplySettings(settings, true);
    f.Check(curve);
    ASSERT_TRUE(f.Click(curve));
    f.form->SetActivePage(TPageIndex::Standards);
    f.form->StandardCurvePage()->Refill(false);
    TZEPFormatMemo* panel = f.form->ProcessInfo();
    ASSERT_TRUE(QTest::qWaitFor([panel] { return panel->GetText().contains("EC50"); }, 5000))
        << panel->GetText().toStdString();
    EXPECT_FALSE(panel->GetText().contains("EC30"));

    QTest::mouseClick(f.form->StandardCurvePage()->Results, Qt::LeftButton);
    QWidget* window = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (window = FitWindowsOnRuns::Shown("FitResFormStandards")); }, 5000));
    QWidget* page = FitWindowsOnRuns::PageOf(window, curve);
    ASSERT_NE(page, nullptr);
    auto* entry = page->findChild<TZEPNumberEntryField*>(QStringLiteral("fpFBECxEntry%1").arg(curve->GetID()));
    auto* apply = page->findChild<QPushButton*>(QStringLiteral("fpFBECxApply%1").arg(curve->GetID()));
    ASSERT_TRUE(entry && apply);
    entry->SetValue(30);
    apply->click();
    EXPECT_TRUE(QTest::qWaitFor([panel] { return panel->GetText().contains("EC30"); }, 5000))
        << panel->GetText().toStdString();
    EXPECT_FALSE(f.form->WorkflowTree()->isEnabled()) << "the run stays as it is while the results show";

    // Another run opened meanwhile: the window goes, and the tree takes clicks again.
    QPointer<QWidget> shown = window;
    ASSERT_EQ(f.form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {2}, false).Loaded, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown || !shown->isVisible(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.form->WorkflowTree()->isEnabled(); }, 5000));
}

TEST(FitResultsWindowsEndToEnd, TheEnzymeWindowGoesWhenAnotherRunBecomesCurrent)
{
    FitWindowsOnRuns f({1, 2});
    ASSERT_TRUE(f.Ready());
    TEvaluationProcess* enzyme = f.Make(CalcCommand::EnzymKinCalc, tpEnzymKinetic);
    ASSERT_NE(enzyme, nullptr) << f.LastBox();
    f.Check(enzyme);
    f.form->SetActivePage(TPageIndex::Enzyme);
    QApplication::processEvents();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.form->EnzymeCurvePage()->Results->isEnabled(); }, 5000));
    QTest::mouseClick(f.form->EnzymeCurvePage()->Results, Qt::LeftButton);
    QPointer<QWidget> window;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (window = FitWindowsOnRuns::Shown("FitResFormEnzyme")); }, 5000));
    ASSERT_NE(FitWindowsOnRuns::PageOf(window, enzyme), nullptr);

    // Run 1 made current by a click on its node: no shown window keeps run 2's page.
    int32_t first = -1;
    ASSERT_TRUE(GetEngineProcessManager()->FindChainOfTestRun(1, first));
    ASSERT_TRUE(f.ClickNode(f.Workflow().GetDataSource()->GetTestRunNode(first)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Chain()->GetChainID() == first; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window || !window->isVisible(); }, 5000));
    EXPECT_EQ(FitWindowsOnRuns::PageOf(FitWindowsOnRuns::Shown("FitResFormEnzyme"), enzyme), nullptr);
}
