/*
 * Supplies the default factory for the calculation dialogs, which creates its controller on the
 * first request with a process manager, and holds the one instance that GetCalcDialogsFactory asks
 * for the factory.
 */
#include "calcdialogs/NullCalcDialogs.h"

#include "engine/ProcessChain.h"
#include "engine/SettingsObjects.h"

namespace kivo {

void TNullCalculationController::EditFormula(std::unique_ptr<TFormulaObject>) { }

ICalculationController* TNullCalcDialogsFactory::AcquireCalculationController(
    IWorkflowProcesses*, IEngineProcessManager* processManager)
{
    if (!processManager)
        return nullptr;
    if (!m_controller)
        m_controller = std::make_unique<TNullCalculationController>();
    return m_controller.get();
}

IStdCalcWizard* TNullCalcDialogsFactory::GetStdCalcWizard(TProcessChain* chain, bool, bool)
{
    return IsChainReady(chain) ? &m_wizard : nullptr;
}

TManagerInstance<ICalcDialogsFactory>& CalcDialogsFactoryInstance()
{
    // Built on the first call; the lambda tells the manager how to make its default factory.
    static TManagerInstance<ICalcDialogsFactory> instance([] { return std::make_unique<TNullCalcDialogsFactory>(); });
    return instance;
}

ICalcDialogsFactory* GetCalcDialogsFactory()
{
    return CalcDialogsFactoryInstance().Get();
}

} // namespace kivo
