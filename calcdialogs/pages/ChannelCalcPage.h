#pragma once
// The channel calculations page of dual-channel runs: polarization, anisotropy and intensity for polarisation
// runs; the ratio (with a multiplier) and delta F against a negative control for TR-FRET runs. One settings object
// per offered calculation; Apply fires the chosen one.

#include "calcdialogs/pages/PageControls.h"
#include "calcdialogs/pages/PageLists.h"
#include "core/formats/NumberEntryRule.h"
#include "model/CalcObjects.h"

#include <vector>

namespace kivo {

inline constexpr int DeltaFFormulaPicture = 4;
inline constexpr double MaxRatioFactor = 1000000;

class TChannelCalcPageController : public TBuiltPageController {
public:
    TChannelCalcPageController(ICalculationsView* form, TCalculationController* controller);

    bool Apply() override;
    TProcessType ProcessType() const override { return tpChannelCalc; }
    void ShowPage() override;
    void ReapplyDecimalSeparators() override;
    // Only inputs with exactly two channels.
    void FillInputList(TProcessCaptionList list) override;
    void InputSelected(int index) override;

    void EditChannelCalc(TChannelCalc calculation, int32_t chromaticNumber, bool ignoreGroups, bool eachGroup,
        const QString& negControlContent, const QString& negControlGroup, double ratioFactor);

    // ---- the user's changes
    void MethodSelected(int index);
    void ChromaticSelected(int index);
    void NegControlSelected(int index);
    void GroupHandlingSelected(int index);
    // The multiplier field's finished entry.
    void RatioFactorEntered(const QString& text);

    const TComboState& MethodBox() const { return m_methodBox; }
    const TComboState& ChromaticBox() const { return m_chromBox; }
    const TComboState& NegControlBox() const { return m_negBox; }
    // 0 all groups, 1 each group, 2 ignore groups.
    int GroupHandling() const { return m_groupHandling; }
    bool GroupHandlingVisible() const { return m_groupHandlingVisible; }
    bool RatioFactorVisible() const { return m_ratioVisible; }
    QString RatioFactorText() const { return m_ratioText; }
    // The delta F formula and its explanation.
    bool PicturesVisible() const { return m_picturesVisible; }
    const TChannelCalcObj* SelectedCalculation() const { return m_selected; }
    // The multiplier a new page starts with.
    double DefaultRatioFactor() const { return m_defaultRatio; }

private:
    void InputChange();
    void FillChromatics(const TEvaluationProcess* process);
    void FillNegControls();
    void SelectDefaultNegControl();
    void CalcMethodChange();
    void ShowRatioFactor(double value);

    bool m_severalGroups = false;
    int m_chromIndex = 0;
    int m_firstBlank = -1;
    int m_firstNegControl = -1;
    TChannelCalcObj* m_selected = nullptr;
    std::vector<TChannelCalcObj> m_calculations;
    std::vector<TContentObj> m_negEntries;
    TComboState m_methodBox;
    TComboState m_chromBox;
    TComboState m_negBox;
    int m_groupHandling = 0;
    bool m_groupHandlingVisible = false;
    TNumberEntryRule m_ratio;
    QString m_ratioText;
    bool m_ratioVisible = false;
    bool m_picturesVisible = false;
    double m_defaultRatio = 1.0;
};

} // namespace kivo
