#include "charts/widgets/ChartsWidgets.h"

#include "charts/widgets/FitResForm.h"

namespace kivo {

void InstallChartsWidgets()
{
    // The fit results windows are built; the chart controllers and dialogs are still the null factory's.
    ChartsFactoryInstance().SetFactory([] { return std::make_unique<TFitResultsChartsFactory>(); });
    ChartsFactoryInstance().Release();
}

} // namespace kivo
