/*
 * Checks that the chart factory works without real charts: its controllers answer queries with
 * neutral results such as NaN, -1, false or an empty list, yet still remember simple flags. Result
 * windows are kept per kind until they are closed.
 */
#include "charts/HeadlessCharts.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;

TEST(ChartsFactory, NullControllersHaveNoSeries)
{
    IChartsFactory* charts = GetChartsFactory();
    ASSERT_NE(dynamic_cast<THeadlessChartsFactory*>(charts), nullptr);
    auto signal = charts->CreateSignalCurveController();
    EXPECT_FALSE(signal->HasSeries());
    EXPECT_TRUE(std::isnan(signal->GetMaxYValue(nullptr, true)));
    EXPECT_TRUE(std::isnan(signal->GetCrosshairX()));
    EXPECT_EQ(signal->AddRangeRibbon(nullptr), -1);
    EXPECT_EQ(signal->GetSelectedRangeID(-1), -1);
    // Plain state is kept even without a chart, so callers can set the flag and read it back.
    signal->SetPopupOpen(true);
    EXPECT_TRUE(signal->IsPopupOpen());
    // The colour is passed as a variable that a controller could change; here it must come back as
    // it was.
    quint32 color = 0xFFFFFF;
    signal->AddSignalCurve(TCurveValues(), QStringLiteral("A01"), color);
    EXPECT_EQ(color, 0xFFFFFFu);

    auto spectrum = charts->CreateSpectrumCurveController();
    EXPECT_TRUE(spectrum->FindPeakWavelengths({}, false, -1).empty());
    EXPECT_TRUE(std::isnan(spectrum->ExtremeWavelength(true, {}, -1)));
    bool xLog = true;
    bool yLog = true;
    EXPECT_FALSE(charts->CreateStandardsCurveController()->GetLogScales(xLog, yLog));
    auto enzyme = charts->CreateSaturationCurveController(0);
    enzyme->SetActiveChart(true);
    EXPECT_TRUE(enzyme->IsActiveChart());

    IFitResultsWindow* results = charts->GetFitResultsWindow(TFitResultsKind::Standards, {}, nullptr);
    // Asking again for the same kind gives the same window, while another kind gets its own.
    EXPECT_EQ(charts->GetFitResultsWindow(TFitResultsKind::Standards, {}, nullptr), results);
    EXPECT_NE(charts->GetFitResultsWindow(TFitResultsKind::EnzymeKinetic, {}, nullptr), results);
    EXPECT_EQ(results->RemoveProcessPage(3), -1);
    CloseFitResultWindows();
    CloseChartSettingsWindows();
    EXPECT_EQ(GetChartSettingsRegistry(), nullptr);
}
