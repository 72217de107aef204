/*
 * Commands sent to the dialog end as text in Calls, while queries are answered from ChangeMode,
 * Edited and Inputs. The factory owns a single controller and hands out its address on every
 * acquire that brings a manager. It also keeps the request handler, so a test can play the user's
 * part by calling Requests directly. Acquiring and freeing are only counted: a free destroys
 * nothing, and the recorded lines stay readable until the factory itself goes.
 */
#pragma once
// The calculation dialog as the main window's commands drive it: a controller that records every call as one line
// and answers change mode, the edited process and the chosen inputs from fields the test sets, and the handler of
// the dialog's requests, installed as the program's calculation dialogs for the lifetime of the object.

#include "calcdialogs/HeadlessCalcDialogs.h"
#include "core/Manager.h"
#include "core/widgets/GuiRegistry.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>

namespace kivo::test {

class RecordingCalculationController : public THeadlessCalculationController {
public:
    // Enum arguments are written as their integer values, so expected lines contain numbers and
    // change when enumerators are reordered.
    QStringList Calls;
    bool ChangeMode = false;
    // Borrowed pointers, never deleted here. SetPageEditedProcess writes to this map too and
    // replaces what the test had put in for that type.
    std::map<TProcessType, TEvaluationProcess*> Edited;
    // Keyed by type and slot together. SelectPageInput only leaves a line and does not change this
    // map.
    std::map<std::pair<TProcessType, int32_t>, TEvaluationProcess*> Inputs;

    void ShowDefineCalculations(TProcessType type, TInputChangedEvent) override
    {
        Calls << QStringLiteral("define %1").arg(int(type));
    }
    void ShowChangeCalculation(TProcessType type, TInputChangedEvent) override
    {
        Calls << QStringLiteral("change %1").arg(int(type));
    }
    void DisableAllPages() override { Calls << QStringLiteral("pages off"); }
    // A type without an entry gives null, the same answer as an entry that holds null.
    TEvaluationProcess* GetPageEditedProcess(TProcessType type) const override
    {
        const auto found = Edited.find(type);
        return found == Edited.end() ? nullptr : found->second;
    }
    TEvaluationProcess* GetPageInputProcess(TProcessType type, int32_t slot) const override
    {
        const auto found = Inputs.find({type, slot});
        return found == Inputs.end() ? nullptr : found->second;
    }
    void EditCorrection(int32_t start, int32_t stop) override
    {
        Calls << QStringLiteral("edit correction %1..%2").arg(start).arg(stop);
    }
    // Only the number of parameters reaches the line; the fit object and the flags are dropped.
    void EditKineticFit(const TKinFitObj&, const T2SArray& parameters, const TBArray&) override
    {
        Calls << QStringLiteral("edit kinetic fit %1").arg(parameters.size());
    }
    void EditReplStat(TStatCalc statistic, int32_t) override
    {
        Calls << QStringLiteral("edit repl stat %1").arg(int(statistic));
    }
    bool IsChangeMode() const override { return ChangeMode; }
    // The five flags are written as digits without separators, in parameter order: blank and
    // baseline alone give "corrections 10001".
    void EnableCorrections(bool blank, bool allBlanks, bool negControl, bool allNegControls, bool baseline) override
    {
        Calls << QStringLiteral("corrections %1%2%3%4%5")
                     .arg(int(blank))
                     .arg(int(allBlanks))
                     .arg(int(negControl))
                     .arg(int(allNegControls))
                     .arg(int(baseline));
    }
    void SetPageEnabled(TProcessType type, bool enabled) override
    {
        Calls << QStringLiteral("page %1 %2").arg(int(type)).arg(enabled ? "on" : "off");
    }
    void SetPageEditedProcess(TProcessType type, TEvaluationProcess* process) override
    {
        Edited[type] = process;
        Calls << QStringLiteral("edited %1").arg(int(type));
    }
    void SelectPageInput(TProcessType type, int32_t processNumber, int32_t slot) override
    {
        Calls << QStringLiteral("input %1 %2 %3").arg(int(type)).arg(processNumber).arg(slot);
    }
};

class RecordingCalcDialogs : public THeadlessCalcDialogsFactory {
public:
    RecordingCalculationController Controller;
    // The handler of the dialog's requests, as the last acquire gave it.
    ICalculationRequests* Requests = nullptr;
    int Acquired = 0;
    int Freed = 0;
    // A null manager gets null back, yet the call still counts in Acquired and still replaces
    // Requests.
    ICalculationController* AcquireCalculationController(
        IWorkflowProcesses*, IEngineProcessManager* manager, ICalculationRequests* requests) override
    {
        ++Acquired;
        Requests = requests;
        return manager ? &Controller : nullptr;
    }
    void FreeCalculationController() override { ++Freed; }
    bool IsCalculationControllerOpen() const override { return true; }

private:
    // As the last member it is constructed after Controller and destroyed before it, so the
    // factory is installed only while its controller exists.
    TScopedGuiSlot<ICalcDialogsFactory> m_install {Gui().CalcDialogs, this};
};

} // namespace kivo::test
