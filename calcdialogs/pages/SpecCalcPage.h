#pragma once
// The spectrum calculations page of spectral runs: the difference or the ratio of the spectra of two cycles, of
// the measured or the blank-corrected spectra, a ratio optionally in percent. Its input is the raw data; the main
// window adds the calculation to it. One settings object per kind; Apply fires the chosen one.

#include "calcdialogs/pages/PageControls.h"
#include "model/SpectraData.h"

#include <array>

namespace kivo {

class TSpecCalcPageController : public TBuiltPageController {
public:
    TSpecCalcPageController(ICalculationsView* form, TCalculationController* controller);

    bool Apply() override;
    TProcessType ProcessType() const override { return tpSpecCalc; }
    TEvaluationProcess* InputProcess(int32_t) override { return FInput1; }
    void ShowPage() override;
    // Only a list of the raw data alone: "Spectrum", and "Spectrum blank corrected" when it has those spectra.
    void FillInputList(TProcessCaptionList list) override;

    void EditSpecCalc(const TSpecCalcObj& settings);

    // ---- the user's changes
    void MethodSelected(int index);
    // box 1 or 2.
    void CycleSelected(int box, int index);
    void PercentageChange(bool checked);

    const TComboState& MethodBox() const { return m_methodBox; }
    const TComboState& CycleBox(int box) const { return box == 1 ? m_cycle1 : m_cycle2; }
    // "minus" or "divided by".
    const QString& OperatorText() const { return m_operatorText; }
    bool PercentageVisible() const { return m_percentageVisible; }
    bool PercentageChecked() const { return m_percentageChecked; }
    const TSpecCalcObj* SelectedCalculation() const { return m_selected; }

private:
    void MethodChange(bool byUser);
    void FillCycles(int count);
    void ReadCycles();

    TSpecCalcObj* m_selected = nullptr;
    std::array<TSpecCalcObj, 2> m_calculations;
    bool m_created = false;
    TComboState m_methodBox;
    TComboState m_cycle1;
    TComboState m_cycle2;
    QString m_operatorText;
    bool m_percentageVisible = false;
    bool m_percentageChecked = false;
};

} // namespace kivo
