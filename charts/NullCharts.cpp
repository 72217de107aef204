/*
 * Supplies the do-nothing chart objects and holds the program's charts factory and chart settings
 * registry. Each holder is a function-local static that the matching Get function reads. The
 * factory holder is given a function that makes a TNullChartsFactory, while controllers and number
 * dialogs made by that factory pass to the caller.
 */
#include "charts/NullCharts.h"

namespace kivo {

std::unique_ptr<ISignalCurveController> TNullChartsFactory::CreateSignalCurveController()
{
    return std::make_unique<TNullSignalCurveController>();
}

std::unique_ptr<ISpectrumCurveController> TNullChartsFactory::CreateSpectrumCurveController()
{
    return std::make_unique<TNullSpectrumCurveController>();
}

std::unique_ptr<IStandardsCurveController> TNullChartsFactory::CreateStandardsCurveController()
{
    return std::make_unique<TNullStandardsCurveController>();
}

std::unique_ptr<ISaturationCurveController> TNullChartsFactory::CreateSaturationCurveController(int32_t)
{
    return std::make_unique<TNullSaturationCurveController>();
}

// Both windows are members of the factory: repeated calls for one kind give the same address, and
// it must not be deleted. The callback is not kept.
IFitResultsWindow* TNullChartsFactory::GetFitResultsWindow(TFitResultsKind kind, std::function<void()>, QObject*)
{
    return kind == TFitResultsKind::Standards ? &m_standardsResults : &m_enzymeResults;
}

std::unique_ptr<INumberSettingsDialog> TNullChartsFactory::CreateNumberSettingsDialog()
{
    return std::make_unique<TNullNumberSettingsDialog>();
}

TManagerInstance<IChartsFactory>& ChartsFactoryInstance()
{
    // The holder receives a creating function, not a finished factory.
    static TManagerInstance<IChartsFactory> instance([] { return std::make_unique<TNullChartsFactory>(); });
    return instance;
}

IChartsFactory* GetChartsFactory()
{
    return ChartsFactoryInstance().Get();
}

TManagerInstance<IChartSettingsRegistry>& ChartSettingsRegistryInstance()
{
    // No creating function is passed here, unlike for the charts factory.
    static TManagerInstance<IChartSettingsRegistry> instance;
    return instance;
}

IChartSettingsRegistry* GetChartSettingsRegistry()
{
    return ChartSettingsRegistryInstance().Get();
}

} // namespace kivo
