#include "calcdialogs/widgets/CalcDialogsWidgets.h"

#include "calcdialogs/CalculationController.h"
#include "calcdialogs/widgets/Calculations.h"
#include "calcdialogs/widgets/DefKinRangeForm.h"

namespace kivo {

TCalcDialogsFactory::TViewMakers CalcDialogsViewMakers()
{
    TCalcDialogsFactory::TViewMakers makers;
    makers.Calculations = [](TCalculationController& controller) -> std::unique_ptr<ICalculationsView> {
        return std::make_unique<TCalculations>(controller);
    };
    makers.RangeDialog = [](TRangeDialogController& controller) -> std::unique_ptr<IRangeDialogView> {
        return std::make_unique<TDefKinRangeForm>(controller);
    };
    return makers;
}

void InstallCalcDialogsWidgets()
{
    CalcDialogsFactoryInstance().SetFactory(
        [] { return std::make_unique<TCalcDialogsFactory>(CalcDialogsViewMakers()); });
    CalcDialogsFactoryInstance().Release();
}

} // namespace kivo
