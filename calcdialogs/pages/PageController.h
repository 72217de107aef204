#pragma once
// The common base of the calculation dialog's pages: what every page holds (the dialog, the controller, the process
// being changed, the allowed inputs and the chosen ones) and the operations through which the controller drives a
// page without knowing its kind. Pages never create processes: Apply fills a settings object and hands it to the main
// window's handler of its kind (Requests()).

#include "calcdialogs/CalcDialogContracts.h"
#include "core/BaseClasses.h"
#include "core/Enumerations.h"
#include "views/ViewContracts.h"

#include <optional>

namespace kivo {

class ICalculationsView;
class TCalculationController;

class TProcessPageController : public TNoRefCountInterfacedObject {
public:
    TProcessPageController(ICalculationsView* form, TCalculationController* controller);
    TProcessPageController(const TProcessPageController&) = delete;
    TProcessPageController& operator=(const TProcessPageController&) = delete;
    ~TProcessPageController() override = default;

    // Whether Apply may be offered; most pages validate in Apply instead.
    virtual bool IsValid() { return true; }
    // The result is not used by the controller.
    virtual bool Apply() = 0;
    virtual TProcessType ProcessType() const = 0;
    virtual TEvaluationProcess* InputProcess(int32_t slot) = 0;
    virtual void ShowPage() = 0;
    // Back to define mode.
    virtual void Reset() { FEditedProcess = nullptr; }
    // The program's display decimal separator changed: number fields show their kept values with it.
    virtual void ReapplyDecimalSeparators() { }
    // The allowed inputs, captions with their processes; the page owns the list from now on.
    virtual void FillInputList(TProcessCaptionList list) = 0;

    // The first input of that process number becomes input 1 (slot 1) or input 2 (any other slot); no match, or no
    // list yet, changes nothing.
    void SelectInput(int32_t processNumber, int32_t slot);

    TEvaluationProcess* EditedProcess() const { return FEditedProcess; }
    void SetEditedProcess(TEvaluationProcess* process) { FEditedProcess = process; }
    int32_t PageIndex() const { return FPageIndex; }
    void SetPageIndex(int32_t index) { FPageIndex = index; }
    int32_t InputSlot() const { return FInputSlot; }
    void SetInputSlot(int32_t slot) { FInputSlot = slot; }
    TEvaluationProcess* Input1() const { return FInput1; }
    TEvaluationProcess* Input2() const { return FInput2; }
    void SetInput1(TEvaluationProcess* process) { FInput1 = process; }
    void SetInput2(TEvaluationProcess* process) { FInput2 = process; }
    // Empty until the first list arrives.
    const std::optional<TProcessCaptionList>& InputList() const { return FInputList; }
    TCalculationController* Controller() const { return FController; }

protected:
    // The handler of the requests, the controller's for its life; nil without one (nothing is then applied).
    ICalculationRequests* Requests() const;
    // Where Apply leads now: in change mode the edited process, otherwise the chosen input (InputProcess(1)).
    TCalcTarget Target();

    TEvaluationProcess* FEditedProcess = nullptr;
    int32_t FPageIndex = -1;
    ICalculationsView* FForm;
    std::optional<TProcessCaptionList> FInputList;
    TEvaluationProcess* FInput1 = nullptr;
    TEvaluationProcess* FInput2 = nullptr;
    TCalculationController* FController;
    int32_t FInputSlot = 0;
};

// A page whose own controls are not there yet: it keeps the allowed inputs (the last one chosen) and applies
// nothing.
class TUnbuiltPageController : public TProcessPageController {
public:
    TUnbuiltPageController(ICalculationsView* form, TCalculationController* controller, TProcessType type)
        : TProcessPageController(form, controller)
        , m_type(type)
    { }
    bool Apply() override { return true; }
    TProcessType ProcessType() const override { return m_type; }
    TEvaluationProcess* InputProcess(int32_t) override { return FInput1; }
    void ShowPage() override { }
    void FillInputList(TProcessCaptionList list) override;

private:
    TProcessType m_type;
};

// The usual way a page takes a new input list: an empty list leaves everything as it was; otherwise it replaces the
// old one and its last entry (the first with selectFirst) becomes input 1.
void TakeInputList(std::optional<TProcessCaptionList>& inputList, TEvaluationProcess*& input1, TProcessCaptionList list,
    bool selectFirst = false);

} // namespace kivo
