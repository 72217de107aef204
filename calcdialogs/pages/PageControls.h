#pragma once
// What the built calculation pages share: the states of their controls (the controller decides them, the page's
// widget shows them and reports the user's changes back) and the input box over a page's allowed inputs.

#include "calcdialogs/pages/PageController.h"

#include <QStringList>

#include <functional>

namespace kivo {

struct TComboState {
    QStringList Items;
    int Index = -1; // -1: no selection
    bool Enabled = true;
    bool Visible = true;

    bool HasSelection() const { return Index >= 0 && Index < Items.size(); }
    QString Text() const { return HasSelection() ? Items[Index] : QString(); }
};

struct TSpinState {
    int32_t Minimum = 0;
    int32_t Maximum = 0;
    int32_t Value = 0;
    bool Enabled = true;
};

// A page with its own controls: the input box over the allowed inputs and the state-changed hook of its widget.
class TBuiltPageController : public TProcessPageController {
public:
    using TProcessPageController::TProcessPageController;

    // The widget re-reads the states.
    std::function<void()> OnStateChanged;

    const TComboState& InputBox() const { return m_inputBox; }
    // The user chose an input entry (slot 1).
    virtual void InputSelected(int index);
    // The slot 1 input: the process of the selected entry, otherwise the one held.
    TEvaluationProcess* InputProcess(int32_t slot) override;
    void FillInputList(TProcessCaptionList list) override;

protected:
    // The box refilled from the held list, the last entry selected; FInput1 follows.
    void FillInputBox();
    // FInput1 selected in the box when it is listed.
    void SelectHeldInput();
    TEvaluationProcess* SelectedInput() const;
    void Changed() const
    {
        if (OnStateChanged)
            OnStateChanged();
    }
    // The dialog's DataChanged.
    void FormDataChanged(TEvaluationProcess* selected = nullptr) const;

    TComboState m_inputBox;
};

} // namespace kivo
