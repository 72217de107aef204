// The chart settings groups through the real main window: a run's chart state saved with the run, closed and
// opened again. Run 2's signal chart (curves, axis, comment at its data point, title, legend), run 1's standards
// title, run 4's spectrum options (one cycle of spectra), an enzyme-kinetics chart's comment and legend, and the
// surfaces of spectra over cycles; the stored documents read back with pugixml.
#include "settings/SettingsContracts.h"

#include "app/mainwindow/testruns/TestRunCloser.h"
#include "app/widgets/pages/ChartPageWidgets.h"
#include "charts/pages/SignalCurveComposer.h"
#include "charts/widgets/CurveController.h"
#include "charts/widgets/plot/Chart.h"
#include "charts/widgets/plot/ChartSeries.h"
#include "charts/widgets/plot/SurfaceSeries.h"
#include "core/widgets/HintWindows.h"
#include "engine/kinds/fits/EnzymKinProcess.h"
#include "tests/app/widgets/StoredRunSettings.h"
#include "tests/support/gui/WidgetShots.h"
#include "tools/harness/MainWindowOnRun.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>

#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;
using namespace kivo::test;

namespace {

// Counts a pixel as red only when it is strong and nearly pure: (255, 0, 0) passes, while a half
// blend with white, about (255, 128, 128), fails on green and blue. One such pixel is enough, so a
// single visible stretch of the curve satisfies the test.
bool hasRedPixels(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                return true;
        }
    return false;
}

} // namespace

TEST(ChartSettingsEndToEnd, Run2SignalChartComesBackAfterSaveAndReopen)
{
    // The whole test stays in this one window. The controller and chart pointers taken below are
    // used again after the second opening, so whatever is left on them from before could pass for
    // a restored value unless it is changed in between.
    MainWindowOnRun f({2});
    ASSERT_TRUE(f.Ready());
    auto* signal = dynamic_cast<TCurveController*>(f.form->PageChart(TPageIndex::Signal));
    ASSERT_NE(signal, nullptr);
    TChart* chart = signal->GetChart();
    ASSERT_NE(chart, nullptr);
    // The curves are read by index below, so the chart must hold at least two before GetSeries(0)
    // and GetSeries(1) are called.
    ASSERT_GE(f.FillSignalChart(), 2);
    ASSERT_TRUE(signal->SettingsActive);
    auto* first = qobject_cast<TLineSeries*>(signal->GetSeries(0));
    auto* second = qobject_cast<TLineSeries*>(signal->GetSeries(1));
    ASSERT_TRUE(first && second);
    // The first curve is red by the palette: it turns green, the second red and dashed.
    first->SetSeriesColor(0x008000);
    // Colours carry red in the lowest byte: 0x0000FF is red, not blue, and the rendered picture is
    // searched for exactly that at the end.
    second->SetSeriesColor(0x0000FF);
    // The pen is replaced as a whole, so the present width is handed back in and only the style,
    // 1, is a new value to look for after reopening.
    second->SetLinePen({true, 1, second->LinePen().Width});
    TChartAxis* axis = signal->Axes.front()->Axis;
    double minimum = 0;
    double maximum = 0;
    axis->GetRange(minimum, maximum);
    // Three times the present maximum, far enough that an axis back on its automatic range would
    // not match: 2.5 would become 7.5.
    const double newMaximum = maximum * 3;
    // The automatic scaling of the axis and of its maximum is switched off before the range is
    // set, so the maximum counts as a fixed value and not as one worked out from the curves.
    axis->SetAutomatic(false);
    axis->SetAutomaticMaximum(false);
    axis->SetMinMax(minimum, newMaximum);
    // The position is copied out of the series now, because the comparison comes after the curves
    // have been filled again.
    const double commentX = second->XValue(1);
    const double commentY = second->YValue(1);
    signal->AddComment(QStringLiteral("the slope (start)"), commentX, commentY);
    chart->SetTitleLines({QStringLiteral("Kinetics of run 2")});

    // The stored groups are read from the saved run, so the save has to succeed before anything
    // below means something.
    ASSERT_TRUE(f.form->Controller().Closer().SaveChangedSettings(cmSave));
    // Cleared only after the save: the title found after reopening can then come from the stored
    // group alone and not from the chart object, which lives on.
    chart->SetTitleLines({});
    QString objectClass;
    // Group ids end in the run number, here _2. The entries come back as Name=Value texts, and the
    // class of the stored object goes to the last argument when it is not null.
    const QStringList stored = StoredGroup(2, QStringLiteral("TSignalCurveController_2"), &objectClass);
    EXPECT_EQ(objectClass, QStringLiteral("SignalCurveController"));
    EXPECT_TRUE(stored.contains(QStringLiteral("Title=Kinetics of run 2"))) << stored.join(' ').toStdString();
    EXPECT_FALSE(StoredGroup(2, QStringLiteral("SignalCurveLegend_2"), nullptr).isEmpty());
    // The entries are joined first because the comment text is only a part of one of them;
    // contains on the list itself would need a whole entry to match.
    EXPECT_TRUE(StoredGroup(2, QStringLiteral("SignalCurve_2"), nullptr).join(' ').contains("the slope (start)"));

    // Loaded must be exactly 1, the one run asked for. Events are then processed so that work
    // queued by the opening is done before the chart is looked at.
    ASSERT_EQ(f.form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {2}, false).Loaded, 1);
    QApplication::processEvents();
    EXPECT_EQ(chart->TitleLines(), QStringList {QStringLiteral("Kinetics of run 2")});
    ASSERT_EQ(signal->GetCommentCount(), 1);
    EXPECT_EQ(signal->GetComment(0)->Memo()->toPlainText(), QStringLiteral("the slope (start)"));
    // At the data point it was put on.
    EXPECT_NEAR(signal->GetComment(0)->XValue(), commentX, std::fabs(commentX) * 1e-6);
    // The tolerance is one millionth of the value, so 2.0 may be off by 0.000002. A coordinate of
    // exactly 0 leaves no tolerance and has to come back as 0.
    EXPECT_NEAR(signal->GetComment(0)->YValue(), commentY, std::fabs(commentY) * 1e-6);
    ASSERT_GE(f.FillSignalChart(), 2);
    // Fetched again after the refill: the pointer from before the reopening must not be used for
    // the newly filled curves.
    second = qobject_cast<TLineSeries*>(signal->GetSeries(1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->SeriesColor(), 0x0000FFu);
    EXPECT_EQ(second->LinePen().Style, 1);
    EXPECT_EQ(qobject_cast<TLineSeries*>(signal->GetSeries(0))->SeriesColor(), 0x008000u);
    // This overwrites both variables, which is why the expected maximum is kept apart in
    // newMaximum.
    signal->Axes.front()->Axis->GetRange(minimum, maximum);
    EXPECT_DOUBLE_EQ(maximum, newMaximum);
    // The first curve is green by now, so red in the picture shows that the second curve's stored
    // colour reaches the drawing and not just the property.
    EXPECT_TRUE(hasRedPixels(chart->RenderImage(QSize(640, 400), QImage::Format_RGB32)));
}

TEST(ChartSettingsEndToEnd, Run1StandardsTitleSurvivesTwoSaveAndReopenCycles)
{
    MainWindowOnRun f({1});
    ASSERT_TRUE(f.Ready());
    auto* standards = dynamic_cast<TCurveController*>(f.form->PageChart(TPageIndex::Standards));
    ASSERT_NE(standards, nullptr);
    TChart* chart = standards->GetChart();
    ASSERT_NE(chart, nullptr);
    // Saved, closed and opened again with its title cleared in between.
    const auto reopen = [&] {
        // The lambda returns a bool, where the ASSERT macros cannot be used, so failures are
        // handed back and asserted by the caller.
        if (!f.form->Controller().Closer().SaveChangedSettings(cmSave))
            return false;
        // The order matters: cleared before the save, the empty title would be what is stored.
        chart->SetTitleLines({});
        const bool loaded = f.form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {1}, false).Loaded == 1;
        QApplication::processEvents();
        return loaded;
    };
    // The run has to own a standards calculation first. It is made through the dialog as a user
    // would do it, and the dialog is closed before the run is saved.
    ASSERT_TRUE(f.Open(f.Raw(), CalcCommand::StandardsCurveCalc));
    QTest::mouseClick(f.Find<QPushButton>("BApply"), Qt::LeftButton);
    ASSERT_NE(f.LastOf(tpStandardsCalculation), nullptr);
    ASSERT_TRUE(f.CloseDialog());
    // A run that holds a standard curve when it opens.
    ASSERT_TRUE(reopen());
    ASSERT_NE(f.LastOf(tpStandardsCalculation), nullptr);
    EXPECT_TRUE(standards->SettingsActive);

    // Set once, outside the loop. The second cycle therefore saves what the first one loaded, and
    // fails if a restored title is shown but not written again.
    chart->SetTitleLines({QStringLiteral("Standards of run 1")});
    for (int cycle = 1; cycle <= 2; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_TRUE(reopen());
        EXPECT_EQ(chart->TitleLines(), QStringList {QStringLiteral("Standards of run 1")});
    }
}

TEST(ChartSettingsEndToEnd, Run4SpectrumOptionsComeBackAfterSaveAndReopen)
{
    MainWindowOnRun f({4});
    ASSERT_TRUE(f.Ready());
    auto* spectrum = dynamic_cast<TCurveController*>(f.form->PageChart(TPageIndex::Spectrum));
    ASSERT_NE(spectrum, nullptr);
    // One cycle of spectra: the spectrum chart's groups are kept all the same.
    EXPECT_TRUE(spectrum->SettingsActive);
    TSpectrumCurvePage& page = *f.form->SpectrumPage();
    // These values differ from the 65, 310 and 320 set before the reopening, so a control that is
    // not restored is noticed.
    page.Zoom3D->setValue(120);
    page.Elevation->setValue(300);
    page.Rotation->setValue(200);
    page.ThreeD->setChecked(true);
    ASSERT_TRUE(f.form->Controller().Closer().SaveChangedSettings(cmSave));
    QString objectClass;
    const QStringList stored = StoredGroup(4, QStringLiteral("TSpectrumCurveController_4"), &objectClass);
    EXPECT_EQ(objectClass, QStringLiteral("SpectrumCurveController"));
    // Whole entries are compared, so ZoomVal3D=1200 would not pass for ZoomVal3D=120; only upper
    // and lower case may differ, as in True and true.
    for (const char* value : {"ZoomVal3D=120", "Elevation=300", "Rotation=200", "Show3D=true"})
        EXPECT_TRUE(stored.contains(QString::fromLatin1(value), Qt::CaseInsensitive))
            << value << " in " << stored.join(' ').toStdString();

    // Back to the page's defaults, the run opened again: the sliders and the 3-D view come back.
    page.ThreeD->setChecked(false);
    page.Zoom3D->setValue(65);
    page.Elevation->setValue(310);
    page.Rotation->setValue(320);
    ASSERT_EQ(f.form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {4}, false).Loaded, 1);
    QApplication::processEvents();
    EXPECT_EQ(page.Zoom3D->value(), 120);
    EXPECT_EQ(page.Elevation->value(), 300);
    EXPECT_EQ(page.Rotation->value(), 200);
    EXPECT_TRUE(page.ThreeD->isChecked());
    // The controls alone are not enough: the chart itself must have taken over the restored view.
    TChart* chart = spectrum->GetChart();
    EXPECT_TRUE(chart->View3D());
    EXPECT_EQ(chart->Elevation3D(), 300);
    EXPECT_EQ(chart->Rotation3D(), 200);
    EXPECT_EQ(chart->Zoom3D(), 120);
}

TEST(ChartSettingsEndToEnd, Run2SignalLegendComesBackAfterSaveAndReopen)
{
    MainWindowOnRun f({2});
    ASSERT_TRUE(f.Ready());
    auto* signal = dynamic_cast<TCurveController*>(f.form->PageChart(TPageIndex::Signal));
    ASSERT_NE(signal, nullptr);
    ASSERT_GE(f.FillSignalChart(), 2);
    TChartLegend* legend = signal->GetChart()->Legend();
    legend->SetVisible(true);
    legend->SetCustomPosition(false);
    // The alignment is stored as its number, laBottom as 3. Renumbering the enumeration would
    // change the meaning of runs already saved.
    legend->SetAlignment(laBottom);
    ASSERT_TRUE(f.form->Controller().Closer().SaveChangedSettings(cmSave));
    QString objectClass;
    const QStringList stored = StoredGroup(2, QStringLiteral("SignalCurveLegend_2"), &objectClass);
    EXPECT_EQ(objectClass, QStringLiteral("ChartLegend"));
    for (const char* value : {"Visible=true", "CustomPosition=false", "Alignment=3"})
        EXPECT_TRUE(stored.contains(QString::fromLatin1(value), Qt::CaseInsensitive))
            << value << " in " << stored.join(' ').toStdString();

    legend->SetVisible(false);
    legend->SetAlignment(laRight);
    ASSERT_EQ(f.form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {2}, false).Loaded, 1);
    QApplication::processEvents();
    // The curves are filled before the legend is checked, so the restored legend must also survive
    // a refill.
    ASSERT_GE(f.FillSignalChart(), 2);
    EXPECT_TRUE(legend->Visible());
    EXPECT_FALSE(legend->CustomPosition());
    EXPECT_EQ(legend->Alignment(), laBottom);
}

// A Michaelis-Menten calculation on run 2: its chart's comment and legend are kept with the run.
TEST(ChartSettingsEndToEnd, Run2EnzymeChartCommentAndLegendComeBack)
{
    MainWindowOnRun f({2});
    ASSERT_TRUE(f.Ready());
    ASSERT_TRUE(f.Open(f.Raw(), CalcCommand::EnzymKinCalc));
    auto* method = f.Find<QComboBox>("CBEnzymKinMethod");
    ASSERT_NE(method, nullptr);
    ChooseEntryByKeys(method, 0);
    QTest::mouseClick(f.Find<QPushButton>("BApply"), Qt::LeftButton);
    ASSERT_NE(f.LastOf(tpEnzymKinetic), nullptr) << f.LastBox();
    ASSERT_TRUE(f.CloseDialog());
    // Saved once and opened again: the run now holds the calculation when its groups register.
    ASSERT_TRUE(f.form->Controller().Closer().SaveChangedSettings(cmSave));
    ASSERT_EQ(f.form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {2}, false).Loaded, 1);
    QApplication::processEvents();
    auto* plot = dynamic_cast<TCurveController*>(f.form->EnzymeChart(0));
    ASSERT_NE(plot, nullptr);
    ASSERT_TRUE(plot->SettingsActive);
    // The chart's group id is its object name with the run number added, so renaming the chart
    // object would lose the settings stored under the old name.
    const QString chartName = plot->GetChart()->objectName();
    // Both numbers are exact in binary, so they can be compared without the tolerance a measured
    // point needs.
    plot->AddComment(QStringLiteral("Km (about)"), 12.5, 7.25);
    plot->GetChart()->Legend()->SetVisible(true);
    ASSERT_TRUE(f.form->Controller().Closer().SaveChangedSettings(cmSave));
    EXPECT_TRUE(StoredGroup(2, chartName + QStringLiteral("_2"), nullptr).join(' ').contains("Km (about)"));
    EXPECT_TRUE(StoredGroup(2, QStringLiteral("SaturationCurveLegendMM_2"), nullptr)
                    .contains(QStringLiteral("Visible=true"), Qt::CaseInsensitive));

    plot->GetChart()->Legend()->SetVisible(false);
    ASSERT_EQ(f.form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {2}, false).Loaded, 1);
    QApplication::processEvents();
    // The comment was not removed before the reopening, so a count of 1 also shows that loading
    // does not add a second copy beside it.
    ASSERT_EQ(plot->GetCommentCount(), 1);
    EXPECT_EQ(plot->GetComment(0)->Memo()->toPlainText(), QStringLiteral("Km (about)"));
    EXPECT_DOUBLE_EQ(plot->GetComment(0)->XValue(), 12.5);
    EXPECT_DOUBLE_EQ(plot->GetComment(0)->YValue(), 7.25);
    EXPECT_TRUE(plot->GetChart()->Legend()->Visible());
}

// Spectra over ten cycles shown as surfaces: a surface's colours and the 3-D view are kept with the run.
TEST(ChartSettingsEndToEnd, SurfaceColoursComeBackAfterSaveAndReopen)
{
    // A function rather than a value, because the same run has to be built twice, once for each
    // opening.
    const auto run = [] { return TenCycleSpectra(700, {"A01"}); };
    InMemoryRunsOf<MainWindowOnRun> f(104, run());
    ASSERT_TRUE(f.Ready()) << f.LastBox();
    auto* spectrum = dynamic_cast<TCurveController*>(f.form->PageChart(TPageIndex::Spectrum));
    ASSERT_NE(spectrum, nullptr);
    TSpectrumCurvePage& page = *f.form->SpectrumPage();
    // Searches the controller's curves afresh at each call; the cast gives null for curves of
    // other kinds, which are skipped.
    const auto surfaces = [&] {
        std::vector<TSurfaceSeries*> found;
        for (const TCurveRecord& curve : spectrum->Curves)
            if (auto* surface = qobject_cast<TSurfaceSeries*>(curve.Series))
                found.push_back(surface);
        return found;
    };
    const auto showSurfaces = [&] {
        f.form->Controller().ContentFilter().CheckWell(1, 1);
        f.form->SetActivePage(TPageIndex::Spectrum);
        if (!page.ThreeD->isChecked())
            page.ThreeD->setChecked(true);
        f.form->Controller().RefillChart(TPageIndex::Spectrum, false);
        // The surfaces may appear only after the refill call has returned, so up to five seconds
        // are allowed before this gives false.
        return QTest::qWaitFor([&] { return !surfaces().empty(); }, 5000);
    };
    ASSERT_TRUE(showSurfaces());
    TSurfaceSeries* surface = surfaces().front();
    surface->SetStartColor(0x00FF00);
    surface->SetEndColor(0xFF00FF);
    ASSERT_TRUE(f.form->Controller().Closer().SaveChangedSettings(cmSave));
    const QStringList ids = StoredIdsOfClass(104, "SpectrumSurface");
    ASSERT_FALSE(ids.isEmpty());
    const QStringList stored = StoredGroup(104, ids.front(), nullptr);
    // The colours are stored as decimal numbers: 0x00FF00 is looked for as 65280 and 0xFF00FF as
    // 16711935.
    EXPECT_TRUE(stored.contains(QStringLiteral("StartColor=%1").arg(0x00FF00))) << stored.join(' ').toStdString();
    EXPECT_TRUE(stored.contains(QStringLiteral("EndColor=%1").arg(0xFF00FF))) << stored.join(' ').toStdString();

    // Switched off after the save, so that only the stored setting can switch it on again.
    page.ThreeD->setChecked(false);
    // The in-memory run hands its data out once: the same run again for the second opening.
    f.runs->Add(104, run().Build());
    ASSERT_EQ(f.form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {104}, false).Loaded, 1);
    QApplication::processEvents();
    // The stored 3-D view is on again; the surface drawn for it takes the stored colours.
    EXPECT_TRUE(page.ThreeD->isChecked());
    // Called after the check of the 3-D box, since showSurfaces ticks the box itself when it is
    // off and would hide a setting that was not restored.
    ASSERT_TRUE(showSurfaces());
    surface = surfaces().front();
    EXPECT_EQ(surface->StartColor(), 0x00FF00u);
    EXPECT_EQ(surface->EndColor(), 0xFF00FFu);
}
