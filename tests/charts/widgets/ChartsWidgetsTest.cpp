// The factory of the chart widgets: the signal, spectrum, standard-curve and five enzyme-kinetic controllers, each on a
// chart of its own that goes with it, also after a page that took the chart deleted it.
#include "charts/widgets/ChartsWidgets.h"

#include "charts/ChartsFactory.h"
#include "charts/widgets/ChartControllers.h"
#include "charts/widgets/SignalCurveController.h"
#include "charts/widgets/SpectrumCurveController.h"
#include "charts/widgets/plot/Chart.h"
#include "core/ProgramState.h"
#include "core/formats/NumberFormats.h"

#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

using namespace kivo;

TEST(ChartsWidgets, FactoryHandsOutTheChartControllersEachOnItsOwnChart)
{
    InitNumberFormats();
    ResetProgramState();
    InstallChartsWidgets();
    IChartsFactory* charts = GetChartsFactory();

    auto signal = charts->CreateSignalCurveController();
    ASSERT_NE(dynamic_cast<TSignalCurveController*>(signal.get()), nullptr);
    ASSERT_NE(signal->GetChart(), nullptr);
    EXPECT_EQ(signal->GetChart()->objectName(), "SignalCurve");
    auto standards = charts->CreateStandardsCurveController();
    ASSERT_NE(dynamic_cast<TStandardsCurveController*>(standards.get()), nullptr);
    EXPECT_EQ(dynamic_cast<TSaturationCurveController*>(standards.get()), nullptr);
    EXPECT_EQ(standards->GetChart()->objectName(), "StandardsCurve");
    EXPECT_NE(standards->GetChart(), signal->GetChart());
    auto spectrum = charts->CreateSpectrumCurveController();
    ASSERT_NE(dynamic_cast<TSpectrumCurveController*>(spectrum.get()), nullptr);
    EXPECT_EQ(spectrum->GetChart()->objectName(), "SpectrumCurve");

    const char* const names[][2] = {{"MichaelisChart", "Michaelis-Menten fit"}, {"LineweaverChart", "Lineweaver-Burk"},
        {"EadieHofsteeChart", "Eadie-Hofstee"}, {"ScatchardChart", "Scatchard"}, {"HanesWoolfChart", "Hanes-Woolf"}};
    for (int i = 0; i < 5; ++i) {
        auto enzyme = charts->CreateSaturationCurveController(i);
        auto* real = dynamic_cast<TSaturationCurveController*>(enzyme.get());
        ASSERT_NE(real, nullptr) << i;
        EXPECT_EQ(real->Prefix, "SaturationCurve");
        EXPECT_EQ(real->ChartName, names[i][0]);
        EXPECT_EQ(enzyme->GetChart()->objectName(), names[i][0]);
        EXPECT_EQ(enzyme->GetChart()->TitleLines(), QStringList {names[i][1]});
    }

    // The chart goes with its controller.
    const QPointer<TChart> signalChart = signal->GetChart();
    signal.reset();
    EXPECT_TRUE(signalChart.isNull());
    // A page that took the chart may go first.
    auto* page = new QWidget;
    const QPointer<TChart> standardsChart = standards->GetChart();
    standardsChart->setParent(page);
    delete page;
    EXPECT_TRUE(standardsChart.isNull());
    standards->ClearSeries(true);
    standards.reset();
    // The spectrum chart's page goes first too, in 3-D view with a wavelength line and its label.
    auto* spectrumPage = new QWidget;
    spectrum->GetChart()->setParent(spectrumPage);
    spectrum->Set3DView(true);
    delete spectrumPage;
    spectrum->Set3DView(false);
    spectrum->ClearSeries(true);
    spectrum->RemoveChromaticLines();
    spectrum.reset();
}
