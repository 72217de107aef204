/*
 * Keeps a page's input box in step with the held list of allowed inputs. An entry has the same
 * position in the box and in the list, which is how a selected index leads back to its process. A
 * new list refills the box and then calls the widget's hook, while a user's choice reaches the
 * controller only if this page is the one on show.
 */
#include "calcdialogs/pages/PageControls.h"

#include "calcdialogs/CalculationController.h"

namespace kivo {

void TBuiltPageController::FillInputList(TProcessCaptionList list)
{
    m_inputBox.Items.clear();
    m_inputBox.Index = -1;
    // An empty list is not taken over, so FillInputBox then rebuilds the box from the list held
    // before.
    TakeInputList(FInputList, FInput1, std::move(list));
    FillInputBox();
    Changed();
}

void TBuiltPageController::FillInputBox()
{
    m_inputBox.Items.clear();
    m_inputBox.Index = -1;
    if (!FInputList)
        return;
    for (const auto& entry : *FInputList)
        m_inputBox.Items << entry.first;
    m_inputBox.Index = int(m_inputBox.Items.size()) - 1;
    FInput1 = SelectedInput();
}

void TBuiltPageController::SelectHeldInput()
{
    if (!FInputList || !FInput1)
        return;
    for (size_t i = 0; i < FInputList->size(); ++i)
        if ((*FInputList)[i].second == FInput1) {
            m_inputBox.Index = int(i);
            return;
        }
}

TEvaluationProcess* TBuiltPageController::SelectedInput() const
{
    if (!FInputList || !m_inputBox.HasSelection() || size_t(m_inputBox.Index) >= FInputList->size())
        return nullptr;
    return (*FInputList)[size_t(m_inputBox.Index)].second;
}

TEvaluationProcess* TBuiltPageController::InputProcess(int32_t slot)
{
    if (slot != 1)
        return nullptr;
    // InputSelected moves the box index and leaves FInput1 as it was, so the box is asked first.
    TEvaluationProcess* selected = SelectedInput();
    return selected ? selected : FInput1;
}

void TBuiltPageController::InputSelected(int index)
{
    if (!m_inputBox.Enabled || index < 0 || index >= m_inputBox.Items.size())
        return;
    m_inputBox.Index = index;
    FormDataChanged(SelectedInput());
}

void TBuiltPageController::FormDataChanged(TEvaluationProcess* selected) const
{
    // Only the page on show speaks for the dialog; a page refilled in the background changes nothing there.
    if (FController && FController->CurrentPage() == this)
        FController->DataChanged(selected);
}

} // namespace kivo
