// The value ranges of chart series, which the axes ask for on every scale: gaps left out, error bars counted, and
// kept right through adds, clears and series removed from or switched off on the chart.
#include "charts/widgets/plot/ChartSeries.h"
#include "charts/widgets/plot/Chart.h"
#include "core/BaseClasses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace kivo;

namespace {

struct TSeriesRange {
    double Minimum, Maximum, Positive;
};

void expectSeriesRange(const TChartSeries& series, bool horizontal, const TSeriesRange& expected, const char* name)
{
    double minimum, maximum, positive;
    series.GetValueRange(horizontal, minimum, maximum, positive);
    const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    EXPECT_TRUE(same(minimum, expected.Minimum)) << name << (horizontal ? " x " : " y ") << minimum;
    EXPECT_TRUE(same(maximum, expected.Maximum)) << name << (horizontal ? " x " : " y ") << maximum;
    EXPECT_TRUE(same(positive, expected.Positive)) << name << (horizontal ? " x " : " y ") << positive;
}

struct TErrorPoint {
    double X, Y, Error;
};

} // namespace

TEST(ChartSeriesRange, GapsLeftOutErrorBarsCountedAndClearsForgetTheOldPoints)
{
    struct Case {
        const char* Name;
        bool ErrorBars;
        std::vector<TErrorPoint> Points;
        TSeriesRange X, Y;
    };
    const Case cases[] = {
        {"gaps", false, {{0, 5, 0}, {kNaN, 100, 0}, {2, kNaN, 0}, {3, -1, 0}}, {0, 3, 3}, {-1, 5, 5}},
        {"only gaps", false, {{kNaN, 1, 0}, {1, kNaN, 0}}, {kNaN, kNaN, kNaN}, {kNaN, kNaN, kNaN}},
        {"below zero", false, {{-3, -2, 0}, {-1, -4, 0}}, {-3, -1, kNaN}, {-4, -2, kNaN}},
        {"unordered", false, {{5, 0.5, 0}, {1, 2, 0}, {3, 0.25, 0}}, {1, 5, 1}, {0.25, 2, 0.25}},
        // Bars widen y only; a bar reaching below 0 gives no positive minimum, an unknown error no bar.
        {"error bars", true, {{1, 10, 2}, {2, 1, -3}, {3, 5, kNaN}, {kNaN, 50, 1}}, {1, 3, 1}, {-2, 12, 1}},
        {"bar ends", true, {{1, 4, 1}, {2, 8, 1}}, {1, 2, 1}, {3, 9, 3}},
    };
    TChart chart;
    for (const Case& c : cases) {
        TChartSeries* series = c.ErrorBars ? static_cast<TChartSeries*>(new TErrorBarSeries(&chart))
                                           : static_cast<TChartSeries*>(new TLineSeries(&chart));
        for (const TErrorPoint& p : c.Points) {
            if (c.ErrorBars)
                static_cast<TErrorBarSeries*>(series)->AddXYError(p.X, p.Y, p.Error);
            else
                series->AddXY(p.X, p.Y);
        }
        expectSeriesRange(*series, true, c.X, c.Name);
        expectSeriesRange(*series, false, c.Y, c.Name);

        series->Clear();
        expectSeriesRange(*series, false, {kNaN, kNaN, kNaN}, c.Name);
        if (c.ErrorBars)
            static_cast<TErrorBarSeries*>(series)->AddXYError(-7, 0.5, 0.25);
        else
            series->AddXY(-7, 0.5);
        expectSeriesRange(*series, true, {-7, -7, kNaN}, c.Name);
        expectSeriesRange(
            *series, false, c.ErrorBars ? TSeriesRange {0.25, 0.75, 0.25} : TSeriesRange {0.5, 0.5, 0.5}, c.Name);
        chart.RemoveSeries(series);
    }
}

TEST(ChartSeriesRange, AxisDataRangeFollowsSeriesAddedRemovedAndSwitchedOff)
{
    TChart chart;
    auto* upper = new TLineSeries(&chart);
    upper->AddXY(0, 10);
    upper->AddXY(1, 2);
    auto* lower = new TLineSeries(&chart);
    lower->AddXY(5, -5);
    lower->AddXY(6, kNaN);
    const auto dataRange = [&chart](TChartAxis* axis) {
        const TAxisScale scale = axis->Scale();
        return std::vector<double> {scale.DataMinimum, scale.DataMaximum, scale.DataPositiveMinimum};
    };
    EXPECT_EQ(dataRange(chart.LeftAxis()), (std::vector<double> {-5, 10, 2}));
    EXPECT_EQ(dataRange(chart.BottomAxis()), (std::vector<double> {0, 5, 1}));

    lower->AddXY(7, 20);
    EXPECT_EQ(dataRange(chart.LeftAxis()), (std::vector<double> {-5, 20, 2}));
    chart.RemoveSeries(lower);
    EXPECT_EQ(dataRange(chart.LeftAxis()), (std::vector<double> {2, 10, 2}));

    upper->SetActive(false);
    EXPECT_TRUE(std::isnan(dataRange(chart.LeftAxis())[0]));
    upper->SetActive(true);
    upper->Clear();
    EXPECT_TRUE(std::isnan(dataRange(chart.LeftAxis())[0]));
    upper->AddXY(3, 4);
    EXPECT_EQ(dataRange(chart.LeftAxis()), (std::vector<double> {4, 4, 4}));
    EXPECT_EQ(dataRange(chart.BottomAxis()), (std::vector<double> {3, 3, 3}));
}

// Each new series of a chart takes the colour a scan of the chart's series gives, also after series were removed
// (from the end and from the middle), recoloured or the palette was changed.
TEST(ChartSeriesColor, ANewSeriesTakesTheColourTheScanOfTheChartsSeriesGives)
{
    TChart chart;
    chart.SetPalette({0x0000FF, 0xFF0000, 0x008000});
    const auto scanned = [&chart] {
        std::vector<quint32> used;
        for (const TChartSeries* series : chart.SeriesList())
            used.push_back(series->SeriesColor());
        return FreePaletteColor(chart.Palette(), used);
    };
    const std::vector<std::function<void()>> steps = {
        [&] {
            for (int i = 0; i < 5; ++i)
                new TLineSeries(&chart);
        },
        [&] { chart.RemoveSeries(chart.Series(1)); },
        [&] { chart.RemoveSeries(chart.Series(chart.SeriesCount() - 1)); },
        [&] { chart.Series(0)->SetSeriesColor(0xFF0000); },
        [&] { chart.Series(0)->SetSeriesColor(0x123456); },
        [&] {
            chart.SetPalette({0x123456, 0x00FFFF});
        },
        [&] {
            while (chart.SeriesCount() > 0)
                chart.RemoveSeries(chart.Series(0));
        },
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        steps[i]();
        const quint32 expected = scanned();
        const auto* added = new TLineSeries(&chart);
        EXPECT_EQ(added->SeriesColor(), expected);
    }
}
