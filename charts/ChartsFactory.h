#pragma once
// The one entry to the charts for the layers above: it makes the chart controllers, the fit results windows and
// the number format dialogs, and closes the program's chart dialogs and fit result windows. It is the registry's
// Charts slot, filled by InstallChartsWidgets; without widgets the headless factory answers (charts/HeadlessCharts.h);
// tests put recording fakes in front with TScopedGuiSlot on Gui().Charts.

#include "charts/ChartContracts.h"
#include "core/Manager.h"
#include "core/widgets/GuiRegistry.h"

#include <QObject>

#include <memory>

namespace kivo {

class IChartsFactory {
public:
    virtual ~IChartsFactory() = default;
    virtual std::unique_ptr<ISignalCurveController> CreateSignalCurveController() = 0;
    virtual std::unique_ptr<ISpectrumCurveController> CreateSpectrumCurveController() = 0;
    virtual std::unique_ptr<IStandardsCurveController> CreateStandardsCurveController() = 0;
    // One of the five enzyme-kinetic plots (index 0 to 4).
    virtual std::unique_ptr<ISaturationCurveController> CreateSaturationCurveController(int32_t index) = 0;
    // onFitChanged: a page changed a fit (its process description is refreshed); mainForm: the main window.
    virtual IFitResultsWindow* GetFitResultsWindow(
        TFitResultsKind kind, std::function<void()> onFitChanged, QObject* mainForm)
        = 0;
    // Both windows close without calling their close handlers and are forgotten.
    virtual void CloseFitResultWindows() = 0;
    // The axis and curve settings windows.
    virtual void CloseChartSettingsWindows() = 0;
    virtual IFormatSettingsDialog* GetFormatSettingsDialog() = 0;
    virtual std::unique_ptr<INumberSettingsDialog> CreateNumberSettingsDialog() = 0;
};

// Never nullptr.
IChartsFactory* GetChartsFactory();

inline void CloseFitResultWindows()
{
    GetChartsFactory()->CloseFitResultWindows();
}
inline void CloseChartSettingsWindows()
{
    GetChartsFactory()->CloseChartSettingsWindows();
}

} // namespace kivo
