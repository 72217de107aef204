#pragma once
// The one entry to the calculation dialogs for the main window: the program's single calculation controller (freed
// later while it is busy), the standard-curve wizard of a chain, the kinetic range dialog and the formula pictures.
// It is the registry's CalcDialogs slot, filled by InstallCalcDialogsWidgets; without widgets the headless factory
// answers (calcdialogs/HeadlessCalcDialogs.h); tests put recording fakes in front with TScopedGuiSlot on
// Gui().CalcDialogs. The routines below are the program-wide ones the main window calls.

#include "calcdialogs/CalcDialogContracts.h"
#include "core/Manager.h"
#include "core/widgets/GuiRegistry.h"

namespace kivo {

class IEngineProcessManager;
class IWorkflowProcesses;
class TProcessChain;

class ICalcDialogsFactory {
public:
    virtual ~ICalcDialogsFactory() = default;
    // nil without a process manager or when it cannot be created; the one controller otherwise. A new controller
    // takes the requests' handler for its life; one that exists keeps its own.
    virtual ICalculationController* AcquireCalculationController(
        IWorkflowProcesses* workflow, IEngineProcessManager* processManager, ICalculationRequests* requests)
        = 0;
    // Freed unless busy; then freed when next acquired.
    virtual void FreeCalculationController() = 0;
    virtual bool IsCalculationControllerOpen() const = 0;
    // nil when the chain is not ready; a wizard of another chain is closed first.
    virtual IStdCalcWizard* GetStdCalcWizard(TProcessChain* chain, bool logX, bool logY) = 0;
    virtual void FreeStdCalcWizard() = 0;
    virtual bool IsStdCalcWizardVisible() const = 0;
    virtual void ShowKineticRangeDialog(TProcessChain* chain) = 0;
    virtual void CloseKineticRangeDialog() = 0;
    virtual IFormulaPictures& GetFormulaPictures() = 0;
};

// Never nullptr.
ICalcDialogsFactory* GetCalcDialogsFactory();

inline ICalculationController* AcquireCalculationController(
    IWorkflowProcesses* workflow, IEngineProcessManager* processManager, ICalculationRequests* requests = nullptr)
{
    return GetCalcDialogsFactory()->AcquireCalculationController(workflow, processManager, requests);
}
inline void FreeCalculationController()
{
    GetCalcDialogsFactory()->FreeCalculationController();
}
inline bool IsCalculationControllerOpen()
{
    return GetCalcDialogsFactory()->IsCalculationControllerOpen();
}
inline IStdCalcWizard* GetStdCalcWizard(TProcessChain* chain, bool logX, bool logY)
{
    return GetCalcDialogsFactory()->GetStdCalcWizard(chain, logX, logY);
}
inline void FreeStdCalcWizard()
{
    GetCalcDialogsFactory()->FreeStdCalcWizard();
}
inline bool IsStdCalcWizardVisible()
{
    return GetCalcDialogsFactory()->IsStdCalcWizardVisible();
}
inline void ShowKineticRangeDialog(TProcessChain* chain)
{
    GetCalcDialogsFactory()->ShowKineticRangeDialog(chain);
}
inline void CloseKineticRangeDialog()
{
    GetCalcDialogsFactory()->CloseKineticRangeDialog();
}

} // namespace kivo
