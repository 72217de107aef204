#pragma once
// The concentrations page: calculations between the known and the calculated concentrations of a standard curve
// calculation (difference, the two ratios with a multiplier, percentage deviation). One settings object per
// calculation; Apply fires the chosen one with the multiplier last entered.

#include "calcdialogs/pages/PageControls.h"
#include "core/formats/NumberEntryRule.h"
#include "model/CalcObjects.h"

#include <array>

namespace kivo {

class TConcentrationCalcPageController : public TBuiltPageController {
public:
    TConcentrationCalcPageController(ICalculationsView* form, TCalculationController* controller);

    bool Apply() override;
    TProcessType ProcessType() const override { return tpConcentrations; }
    void ShowPage() override;
    void ReapplyDecimalSeparators() override;

    void EditConcentrationCalc(TConcentrCalc calculation, double ratioFactor);

    // ---- the user's changes
    void MethodSelected(int index);
    // The multiplier field's finished entry.
    void RatioFactorEntered(const QString& text);

    const TComboState& MethodBox() const { return m_methodBox; }
    // The multiplier field and its label: the two ratios only.
    bool RatioFactorVisible() const { return m_ratioVisible; }
    QString RatioFactorText() const { return m_ratioText; }
    double RatioFactor() const { return m_ratioFactor; }
    const TConcentrCalcObj* SelectedCalculation() const { return m_selected; }

private:
    void MethodChange();
    void ShowRatioFactor(double value);

    TConcentrCalcObj* m_selected = nullptr;
    std::array<TConcentrCalcObj, CCCALCID_PERCENTDEV + 1> m_calculations;
    TComboState m_methodBox;
    TNumberEntryRule m_ratio;
    QString m_ratioText;
    double m_ratioFactor = 1.0;
    bool m_ratioVisible = false;
};

} // namespace kivo
