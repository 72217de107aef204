/*
 * Ties the controllers of the calculation dialogs to their Qt forms. The view makers build a form
 * around the controller they are given and hand its ownership to the caller. Installing registers
 * the page widgets, then puts the factory into the global dialog slot and renews it, and renews it
 * once more when the application quits.
 */
#include "calcdialogs/widgets/CalcDialogsWidgets.h"

#include "calcdialogs/CalculationController.h"
#include "calcdialogs/widgets/CalculationsDialog.h"
#include "calcdialogs/widgets/DefKinRangeDialog.h"
#include "calcdialogs/widgets/EndPointPageWidgets.h"
#include "calcdialogs/widgets/FitPageWidgets.h"
#include "calcdialogs/widgets/FormulaPage.h"
#include "calcdialogs/widgets/RangePageWidgets.h"
#include "calcdialogs/widgets/ReferencePageWidgets.h"
#include "calcdialogs/widgets/StdCurveWizardDialog.h"

#include <QCoreApplication>

namespace kivo {

TCalcDialogsFactory::TViewMakers CalcDialogsViewMakers()
{
    TCalcDialogsFactory::TViewMakers makers;
    // The lambda captures nothing, so it can be stored and called later; it depends only on the
    // controller passed in.
    makers.Calculations = [](TCalculationController& controller) -> std::unique_ptr<ICalculationsView> {
        return std::make_unique<TCalculationsDialog>(controller);
    };
    makers.RangeDialog = [](TRangeDialogController& controller) -> std::unique_ptr<IRangeDialogView> {
        return std::make_unique<TDefKinRangeDialog>(controller);
    };
    makers.StdCalcWizard = [](TStdCalcWizard& wizard) -> std::unique_ptr<IStdCalcWizardView> {
        return std::make_unique<TStdCurveWizardDialog>(wizard);
    };
    return makers;
}

void InstallCalcDialogsWidgets()
{
    // The page widgets are registered before the factory is filled, so the new factory never runs
    // ahead of them.
    RegisterEndPointPageWidgets();
    InstallFormulaPage();
    RegisterRangePageWidgets();
    RegisterFitPageWidgets();
    RegisterReferencePageWidgets();
    // Every install starts with a new one: dialogs of an earlier start go.
    Gui().CalcDialogs.Fill<TCalcDialogsFactory>(CalcDialogsViewMakers());
    Gui().CalcDialogs.Renew();
    // The dialogs are windows: they go while the application still exists.
    if (QCoreApplication* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { Gui().CalcDialogs.Renew(); });
}

} // namespace kivo
