// The chart pages of the real main window as a user first sees them: the signal and spectrum pages open on the
// current run's curves (the first measured node at the wells of the run's first content) and keep what the user
// unticks afterwards; a spectrum of one cycle says in 3-D why it has no surface, one of ten cycles shows its
// surfaces; the value axes and read-outs are named after the run's measurement; the content filter tree has one
// root per open run, the current run's first.
#include "app/trees/ContentFilterTree.h"
#include "app/widgets/pages/ChartPageWidgets.h"
#include "app/widgets/pages/FitChartPages.h"
#include "charts/widgets/CurveController.h"
#include "charts/widgets/plot/Chart.h"
#include "charts/widgets/plot/SurfaceSeries.h"
#include "data/testruns/ViewNames.h"
#include "engine/kinds/fits/EnzymKinProcess.h"
#include "engine/kinds/fits/StandardsCalcProcess.h"
#include "tools/harness/MainWindowOnRun.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

template <class Base = MainWindowOnRun> struct FirstShowOf : Base {
    using Base::Base;

    TCurveController& ChartOf(TPageIndex page) const
    {
        return *dynamic_cast<TCurveController*>(this->form->PageChart(page));
    }
    TContentFilterTreeController& Filter() const { return this->form->Controller().ContentFilter(); }
    void ClickTab(TPageIndex page)
    {
        QTabBar* bar = this->form->WorkingPages()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(int(page)).center());
        QApplication::processEvents();
    }
    // The wells of the first content of the current run, as the content filter lists them.
    TCellArray FirstContentWells() const
    {
        TContentFilterTreeDataSource& source = *Filter().GetDataSource();
        for (TSelectableTreeNode* node : source.Descendants(Filter().CurrentRoot()))
            if (const auto* well = dynamic_cast<const TWellTreeNode*>(node)) {
                TCellArray cells;
                for (TSelectableTreeNode* sibling : source.Children(well->Parent))
                    if (const auto* w = dynamic_cast<const TWellTreeNode*>(sibling))
                        cells.push_back({w->Well->Row(), w->Well->Column()});
                return cells;
            }
        return {};
    }
    // The title of the chart's value axis.
    QString ValueAxisTitle(TPageIndex page) const
    {
        const TCurveController& chart = ChartOf(page);
        return chart.Axes.empty() ? QString() : chart.Axes.front()->Title;
    }
    // A calculation of the raw data made through the dialog with its first settings, its node ticked and clicked.
    TEvaluationProcess* Make(const char* command, TProcessType type)
    {
        if (!this->Open(this->Raw(), command))
            return nullptr;
        QTest::mouseClick(this->template Find<QPushButton>("BApply"), Qt::LeftButton);
        TEvaluationProcess* made = this->LastOf(type);
        if (!this->CloseDialog() || !made)
            return nullptr;
        TWorkflowNode* node = this->NodeOf(made);
        if (node && !node->Checked)
            this->Workflow().GetDataSource()->ToggleCheck(node);
        return node && this->Click(made) ? made : nullptr;
    }
};

} // namespace

TEST(ChartPagesFirstShow, TheSignalPageOpensOnTheFirstContentsCurvesAndKeepsWhatIsUnticked)
{
    FirstShowOf<> w({2});
    ASSERT_TRUE(w.Ready());
    TSignalCurvePage& page = *w.form->SignalPage();
    ASSERT_TRUE(w.Filter().GetDataSource()->GetCheckedWells().empty()) << "nothing chosen before the page shows";
    const TCellArray first = w.FirstContentWells();
    ASSERT_FALSE(first.empty());

    w.ClickTab(TPageIndex::Signal);
    const TCellArray chosen = w.Filter().GetDataSource()->GetCheckedWells();
    ASSERT_FALSE(chosen.empty());
    // A few wells: with run 2's two ticked wavelengths below the count that opens a progress box.
    EXPECT_LT(2 * chosen.size(), size_t(ChartProgressThreshold));
    EXPECT_EQ(chosen, TCellArray(first.begin(), first.begin() + std::ptrdiff_t(chosen.size())));
    // Run 2 opens with both its measured wavelengths ticked: two curves per chosen well, thirty cycles each.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.ChartOf(TPageIndex::Signal).Curves.size() == 2 * chosen.size(); }, 5000))
        << w.ChartOf(TPageIndex::Signal).Curves.size();

    EXPECT_EQ(w.ChartOf(TPageIndex::Signal).GetSeries(0)->Count(), 30);
    EXPECT_FALSE(page.EmptyLabel->isVisible());
    EXPECT_FALSE(page.EmptyHint->isVisible());
    EXPECT_TRUE(page.AxisSettings->isEnabled());

    // What the user unticks stays unticked when the page shows again: the empty chart says how to choose.
    for (const TCell& cell : chosen)
        w.Filter().UncheckWell(cell.Row, cell.Col);
    w.ClickTab(TPageIndex::Plate);
    w.ClickTab(TPageIndex::Signal);
    EXPECT_TRUE(w.Filter().GetDataSource()->GetCheckedWells().empty());
    EXPECT_FALSE(w.ChartOf(TPageIndex::Signal).HasSeries());
    EXPECT_TRUE(page.EmptyLabel->isVisible());
    EXPECT_TRUE(page.EmptyHint->isVisible());
    EXPECT_TRUE(page.EmptyHint->text().contains(QStringLiteral("content filter tree")));

    // Closed and opened again (its chain may take the old number), the run's page chooses its curves anew.
    w.form->Controller().Closer().CloseAllTestRuns(false);
    ASSERT_EQ(w.form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {2}, false).Loaded, 1);
    QApplication::processEvents();
    w.ClickTab(TPageIndex::Signal);
    EXPECT_EQ(w.Filter().GetDataSource()->GetCheckedWells(), chosen);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.ChartOf(TPageIndex::Signal).HasSeries(); }, 5000));
}

TEST(ChartPagesFirstShow, TheSpectrumPageOpensOnCurvesAndItsOneCycleSpectrumSaysWhyIn3D)
{
    FirstShowOf<> w({4});
    ASSERT_TRUE(w.Ready());
    TSpectrumCurvePage& page = *w.form->SpectrumPage();
    ASSERT_FALSE(page.ThreeD->isChecked());
    w.ClickTab(TPageIndex::Spectrum);
    const size_t wells = w.Filter().GetDataSource()->GetCheckedWells().size();
    ASSERT_GT(wells, 0u);
    // Run 4 holds one cycle of spectra: one curve per chosen well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.ChartOf(TPageIndex::Spectrum).Curves.size() == wells; }, 5000))
        << w.ChartOf(TPageIndex::Spectrum).Curves.size();
    EXPECT_FALSE(page.EmptyLabel->isVisible());
    // The read-out is named as the axis beside it, not as transmission.
    const QString axis = w.ValueAxisTitle(TPageIndex::Spectrum);
    auto* readOut = page.findChild<QLabel*>(QStringLiteral("LSpectrumYValue"));
    ASSERT_NE(readOut, nullptr);
    EXPECT_FALSE(readOut->text().contains(QStringLiteral("Transmission"))) << readOut->text().toStdString();
    if (!axis.isEmpty()) {
        EXPECT_EQ(readOut->text(), axis + QLatin1Char(':'));
    }

    page.ThreeD->setChecked(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.EmptyLabel->isVisible(); }, 5000));
    EXPECT_EQ(page.EmptyLabel->text(), QString::fromLatin1(SpectrumPageText::NoSurface));
    EXPECT_FALSE(page.EmptyHint->isVisible()) << "choosing wells would not help";
    page.ThreeD->setChecked(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.ChartOf(TPageIndex::Spectrum).Curves.size() == wells; }, 5000));
}

TEST(ChartPagesFirstShow, ASpectrumOfTenCyclesShowsOneSurfacePerWellIn3D)
{
    FirstShowOf<InMemoryRunsOf<>> w(40, TenCycleSpectra());
    ASSERT_TRUE(w.Ready());
    TSpectrumCurvePage& page = *w.form->SpectrumPage();
    w.ClickTab(TPageIndex::Spectrum);
    ASSERT_EQ(w.Filter().GetDataSource()->GetCheckedWells(), (TCellArray {{1, 1}, {1, 2}}));
    const auto surfaces = [&] {
        int count = 0;
        for (const auto& curve : w.ChartOf(TPageIndex::Spectrum).Curves)
            count += qobject_cast<TSurfaceSeries*>(curve.Series) ? 1 : 0;
        return count;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.ChartOf(TPageIndex::Spectrum).Curves.size() == 2; }, 5000))
        << "in 2-D, one curve per well";
    EXPECT_EQ(surfaces(), 0);
    page.ThreeD->setChecked(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return surfaces() == 2; }, 5000)) << surfaces();
    EXPECT_FALSE(page.EmptyLabel->isVisible());
    EXPECT_TRUE(w.ChartOf(TPageIndex::Spectrum).GetChart()->isVisible());
    page.ThreeD->setChecked(false);
}

TEST(ChartPagesFirstShow, SignalAxesAreNamedAfterTheRunsMeasurement)
{
    static const struct {
        TMessTypID Type;
        const char* Title;
    } kinds[] = {
        {MESSID_ABSORP, "OD"},
        {MESSID_FLUO1, "Fluorescence in RFU"},
        {MESSID_LUMI, "Luminescence in RLU"},
        {MESSID_ALPHA, "Alphascreen signal"},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.Title);
        FirstShowOf<InMemoryRunsOf<>> w(
            41, TestRunBuilder(96).MeasurementType(kind.Type).Cycles(5).Content("A", "X1", {"A01", "A02", "A03"}));
        ASSERT_TRUE(w.Ready());
        w.ClickTab(TPageIndex::Signal);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.ChartOf(TPageIndex::Signal).Curves.size() == 3; }, 5000))
            << w.ChartOf(TPageIndex::Signal).Curves.size();
        EXPECT_EQ(w.ValueAxisTitle(TPageIndex::Signal), QLatin1String(kind.Title));
    }
}

TEST(ChartPagesFirstShow, FitPagesNameTheirAxesAfterTheRunAndTheEnzymePlot)
{
    {
        // Run 1 measures absorbance: its standard curve's signal axis is OD, not a fluorescence.
        FirstShowOf<> w({1});
        ASSERT_TRUE(w.Ready());
        ASSERT_NE(w.Make(CalcCommand::StandardsCurveCalc, tpStandardsCalculation), nullptr) << w.LastBox();
        w.ClickTab(TPageIndex::Standards);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.ChartOf(TPageIndex::Standards).HasSeries(); }, 5000));
        EXPECT_EQ(w.ValueAxisTitle(TPageIndex::Standards), QStringLiteral("OD"));
    }
    {
        // Run 2's enzyme plot (Michaelis-Menten by default) names both axes with the process's units.
        FirstShowOf<> w({2});
        ASSERT_TRUE(w.Ready());
        auto* enzyme = dynamic_cast<TEnzymKinProcess*>(w.Make(CalcCommand::EnzymKinCalc, tpEnzymKinetic));
        ASSERT_NE(enzyme, nullptr) << w.LastBox();
        w.ClickTab(TPageIndex::Enzyme);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.form->EnzymeCurvePage()->Results->isEnabled(); }, 5000));
        QString x, y;
        GetEnzymeAxisCaptions(
            enzyme->Settings().EnzymEquation, enzyme->Settings().SlopeType, enzyme->Settings().UnitString, false, x, y);
        ASSERT_FALSE(x.isEmpty());
        auto* chart = dynamic_cast<TCurveController*>(w.form->PageChart(TPageIndex::Enzyme));
        ASSERT_NE(chart, nullptr);
        ASSERT_FALSE(chart->Axes.empty());
        EXPECT_EQ(chart->Axes.front()->Title, y);
        EXPECT_EQ(chart->GetXAxisReference()->Title, x);
        EXPECT_EQ(chart->GetXAxisReference()->Axis->Title(), x);
    }
}

TEST(ChartPagesFirstShow, TheContentFilterHasOneRootPerRunTheCurrentFirst)
{
    // Runs that show the tree: a spectral run and a kinetic one.
    FirstShowOf<> w({4, 2});
    ASSERT_TRUE(w.Ready());
    const auto roots = [&] {
        QStringList texts;
        TContentFilterTreeDataSource& source = *w.Filter().GetDataSource();
        for (TSelectableTreeNode* node : source.Children(nullptr))
            texts << source.GetCellValue(source.FindKeyOfNode(node), 0).toString();
        return texts;
    };
    TProcessChain* second = w.Chain();
    ASSERT_EQ(second->GetRawDataTestRunID(), 2);
    const QString run2 = GetProcessNumberCaption(second);
    ASSERT_EQ(roots().size(), 2) << roots().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(roots().front(), run2) << "the current run first";
    EXPECT_TRUE(roots().back().contains(QStringLiteral("(4)"))) << roots().back().toStdString();
    EXPECT_EQ(w.Filter().CurrentRoot()->ChainID, second->GetChainID());
    // Run 4 made current by a click on its node: it goes to the top, still one root per run.
    TWorkflowTreeDataSource& tree = *w.Workflow().GetDataSource();
    TWorkflowNode* run4 = nullptr;
    for (TSelectableTreeNode* top : tree.Children(nullptr))
        if (auto* node = dynamic_cast<TWorkflowNode*>(top); node && node->ChainID != second->GetChainID())
            run4 = node;
    ASSERT_NE(run4, nullptr);
    ASSERT_TRUE(w.ClickNode(run4));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Chain() && w.Chain()->GetRawDataTestRunID() == 4; }, 5000));
    ASSERT_EQ(roots().size(), 2) << roots().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(roots().front(), GetProcessNumberCaption(w.Chain()));
    EXPECT_EQ(roots().back(), run2);
}
