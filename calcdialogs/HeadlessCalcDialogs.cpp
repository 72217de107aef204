/*
 * Creates the widget-free controller when it is first asked for with a process manager, and offers
 * the wizard for chains that are ready.
 */
#include "calcdialogs/HeadlessCalcDialogs.h"

#include "engine/ProcessChain.h"
#include "engine/SettingsObjects.h"

namespace kivo {

void THeadlessCalculationController::EditFormula(std::unique_ptr<TFormulaObject>) { }

ICalculationController* THeadlessCalcDialogsFactory::AcquireCalculationController(
    IWorkflowProcesses*, IEngineProcessManager* processManager, ICalculationRequests*)
{
    // Without a process manager callers get null, even while a controller exists from an earlier
    // call.
    if (!processManager)
        return nullptr;
    if (!m_controller)
        m_controller = std::make_unique<THeadlessCalculationController>();
    return m_controller.get();
}

IStdCalcWizard* THeadlessCalcDialogsFactory::GetStdCalcWizard(TProcessChain* chain, bool, bool)
{
    return IsChainReady(chain) ? &m_wizard : nullptr;
}

ICalcDialogsFactory* GetCalcDialogsFactory()
{
    return Gui().CalcDialogs.GetOr<THeadlessCalcDialogsFactory>();
}

} // namespace kivo
