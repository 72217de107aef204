/*
 * Creates the objects that a widget-free run gets from its charts factory, and gives access to the
 * current factory and the chart settings registry. Curve controllers and the number dialog are new
 * on each call and belong to the caller; a fit results window stays inside the factory, which
 * lends out its address.
 */
#include "charts/HeadlessCharts.h"

namespace kivo {

std::unique_ptr<ISignalCurveController> THeadlessChartsFactory::CreateSignalCurveController()
{
    return std::make_unique<THeadlessSignalCurveController>();
}

std::unique_ptr<ISpectrumCurveController> THeadlessChartsFactory::CreateSpectrumCurveController()
{
    return std::make_unique<THeadlessSpectrumCurveController>();
}

std::unique_ptr<IStandardsCurveController> THeadlessChartsFactory::CreateStandardsCurveController()
{
    return std::make_unique<THeadlessStandardsCurveController>();
}

std::unique_ptr<ISaturationCurveController> THeadlessChartsFactory::CreateSaturationCurveController(int32_t)
{
    return std::make_unique<THeadlessSaturationCurveController>();
}

// A kind other than Standards gets the enzyme window. Callback and parent are ignored, and the
// pointer is valid only as long as the factory lives.
IFitResultsWindow* THeadlessChartsFactory::GetFitResultsWindow(TFitResultsKind kind, std::function<void()>, QObject*)
{
    return kind == TFitResultsKind::Standards ? &m_standardsResults : &m_enzymeResults;
}

std::unique_ptr<INumberSettingsDialog> THeadlessChartsFactory::CreateNumberSettingsDialog()
{
    return std::make_unique<THeadlessNumberSettingsDialog>();
}

IChartsFactory* GetChartsFactory()
{
    return Gui().Charts.GetOr<THeadlessChartsFactory>();
}

TManagerInstance<IChartSettingsRegistry>& ChartSettingsRegistryInstance()
{
    // Built on the first call, so it is ready even for code that runs during static
    // initialization.
    static TManagerInstance<IChartSettingsRegistry> instance;
    return instance;
}

IChartSettingsRegistry* GetChartSettingsRegistry()
{
    return ChartSettingsRegistryInstance().Get();
}

} // namespace kivo
