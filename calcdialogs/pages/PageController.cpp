/*
 * Holds what a calculation page needs whatever its kind: the way to the request handler, the
 * target of a calculation and the list of allowed inputs. Handler and change mode are asked of the
 * controller at each call, so a page without a controller gets a null handler and a target in
 * define mode. SelectInput has something to search only once a list has been stored.
 */
#include "calcdialogs/pages/PageController.h"

#include "calcdialogs/CalculationController.h"
#include "engine/EvaluationProcess.h"

namespace kivo {

TProcessPageController::TProcessPageController(ICalculationsView* form, TCalculationController* controller)
    : FForm(form)
    , FController(controller)
{ }

ICalculationRequests* TProcessPageController::Requests() const
{
    return FController ? FController->Requests() : nullptr;
}

TCalcTarget TProcessPageController::Target()
{
    TCalcTarget target;
    target.Change = FController && FController->IsChangeMode();
    if (target.Change)
        target.Changed = FEditedProcess;
    else
        target.Input = InputProcess(1);
    return target;
}

void TProcessPageController::SelectInput(int32_t processNumber, int32_t slot)
{
    if (!FInputList)
        return;
    for (const auto& [caption, process] : *FInputList) {
        if (process && process->GetID() == processNumber) {
            (slot == 1 ? FInput1 : FInput2) = process;
            return;
        }
    }
}

void TakeInputList(std::optional<TProcessCaptionList>& inputList, TEvaluationProcess*& input1, TProcessCaptionList list,
    bool selectFirst)
{
    if (list.empty())
        return;
    // Read before the move below, which may leave the list empty.
    input1 = selectFirst ? list.front().second : list.back().second;
    inputList = std::move(list);
}

void TUnbuiltPageController::FillInputList(TProcessCaptionList list)
{
    TakeInputList(FInputList, FInput1, std::move(list));
}

} // namespace kivo
