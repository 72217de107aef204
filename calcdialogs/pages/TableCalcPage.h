#pragma once
// The table calculation page ("Data Calculations"): the values of a first input combined value by value with those of a
// second input (minus, divided by, plus, multiplied by), each input narrowed to one wavelength or "All", a division
// multiplied by a factor. The only page with two input slots; each input list offers only what matches the other input.

#include "calcdialogs/pages/ReferencePages.h"
#include "calcdialogs/pages/SharedEntries.h"
#include "core/formats/NumberEntryRule.h"
#include "model/CalcObjects.h"

#include <array>
#include <vector>

namespace kivo {

class TTableCalcPageController : public TBuiltPageController {
public:
    TTableCalcPageController(ICalculationsView* form, TCalculationController* controller);

    bool Apply() override;
    TProcessType ProcessType() const override { return tpTableCalculation; }
    // Slot 1 the first input, any other the second.
    TEvaluationProcess* InputProcess(int32_t slot) override;
    void ShowPage() override;
    void ReapplyDecimalSeparators() override;
    void FillInputList(TProcessCaptionList list) override;
    // The first input box.
    void InputSelected(int index) override;

    void LoadSettings(int32_t firstSource, int32_t secondSource, TRangeCalc operation, double factor,
        const QString& firstChannel, const QString& secondChannel, int32_t firstChromatic, int32_t secondChromatic);

    // ---- the user's changes; k 1 or 2 for the first or second input
    void SecondInputSelected(int index);
    void WavelengthSelected(int k, int index);
    void OperationSelected(int index);
    void FactorEntered(const QString& text);

    const TComboState& SecondInputBox() const { return m_inputBox2; }
    const TComboState& OperationBox() const { return m_operationBox; }
    const TComboState& WavelengthBox(int k) const { return m_wlBox[Side(k)]; }
    // Shown in place of the box when the input has one wavelength or none.
    QString WavelengthLabel(int k) const { return m_wlLabel[Side(k)]; }
    // The selected entry of the wavelengths of input k; -1 "All".
    int WavelengthIndex(int k) const { return m_wlIndex[Side(k)]; }
    bool FactorVisible() const { return m_factorVisible; }
    QString FactorText() const { return m_factorText; }
    double Factor() const { return m_factor; }

private:
    static size_t Side(int k) { return k == 1 ? 0 : 1; }
    void SetFactor(double factor);
    void OperationChanged();
    void FillInputs(int k);
    void InputChanged(int k);
    void BuildWavelengths(int k);
    void WavelengthChanged(int k);
    TEvaluationProcess* SelectedOf(int k) const;
    TEvaluationProcess*& InputField(int k) { return k == 1 ? FInput1 : FInput2; }
    TComboState& InputBoxOf(int k) { return k == 1 ? m_inputBox : m_inputBox2; }
    // The box's index, -1 for a hidden box, no selection or "All".
    int IndexFromBox(int k) const;

    bool m_freshInputs = true;
    double m_factor = 1;
    std::array<std::vector<TWavelengthEntry>, 2> m_wavelengths;
    std::array<int, 2> m_wlIndex {-1, -1};
    TTableCalcObj* m_operation = nullptr;
    std::vector<TTableCalcObj> m_operations;
    // The processes behind the entries of the input boxes (the first entry is the empty one).
    std::array<std::vector<TEvaluationProcess*>, 2> m_candidates;
    TComboState m_inputBox2;
    TComboState m_operationBox;
    std::array<TComboState, 2> m_wlBox;
    std::array<QString, 2> m_wlLabel;
    TNumberEntryRule m_factorRule;
    QString m_factorText;
    bool m_factorVisible = false;
};

} // namespace kivo
