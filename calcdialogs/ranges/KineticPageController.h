#pragma once
// The kinetic calculations page: an input, a range, one of fourteen calculations and the options that calculation
// uses (threshold, slope unit, slope width and direction, quantile). Apply fires a copy of the chosen calculation's
// settings with the range.

#include "calcdialogs/ranges/RangePageController.h"
#include "core/formats/NumberEntryRule.h"
#include "model/CalcObjects.h"

namespace kivo {

class TKineticPageController : public TRangePageController {
public:
    TKineticPageController(ICalculationsView* form, TCalculationController* controller);

    bool Apply() override;
    TProcessType ProcessType() const override { return tpKineticCalculation; }
    void ShowPage() override;
    void LoadKinCalcObj(const TKinCalcObj& settings, int32_t rangeNumber);

    // ---- the calculation box, in the order of the calculations; filled at the first ShowPage
    const std::vector<TKinCalcObj>& Calculations() const { return m_calcs; }
    int CalcIndex() const { return m_calcIndex; }
    void SelectCalcIndex(int index);
    const TKinCalcObj* CurrentCalc() const;

    // ---- the slope units
    const std::vector<TSlopeTypeObj>& SlopeTypes() const { return m_slopeTypes; }
    int SlopeIndex() const { return m_slopeIndex; }
    void SelectSlopeIndex(int index);

    // ---- the fields, as their texts (the threshold shown in the raw-data format keeps its exact value until
    // edited)
    const QString& ThresholdText() const { return m_thresholdText; }
    void SetThresholdText(const QString& text);
    bool ThresholdAllowsDecimals() const { return m_thresholdDecimals; }
    int32_t SlopeWidth() const { return m_slopeWidth; }
    int32_t SlopeWidthMaximum() const { return m_slopeWidthMax; }
    // Held within 2 and the range's cycle count.
    void SetSlopeWidth(int32_t width);
    bool Rising() const { return m_rising; }
    void SetRising(bool rising);
    const QString& PercentText() const { return m_percentText; }
    void SetPercentText(const QString& text);

    // ---- which options the chosen calculation shows
    bool ThresholdVisible() const;
    bool SlopeTypeVisible() const;
    bool SlopeWidthVisible() const;
    bool PercentVisible() const;

protected:
    void RangeSelected() override;

private:
    void MethodChanged();
    void UpdateSlopeWidthBounds();
    // The quantile percent, or none when the text is not a whole number from 1 to 99.
    bool PercentValue(int32_t& percent) const;

    std::vector<TKinCalcObj> m_calcs;
    int m_calcIndex = -1;
    bool m_quantile = false;
    std::vector<TSlopeTypeObj> m_slopeTypes;
    int m_slopeIndex = -1;
    QString m_thresholdText;
    double m_threshold = -1.0;
    bool m_thresholdValid = true;
    bool m_thresholdDecimals = true;
    int32_t m_slopeWidth = 4;
    int32_t m_slopeWidthMax = TNumberEntryRule::NoMaxInt;
    bool m_rising = true;
    QString m_percentText = QStringLiteral("50");
};

} // namespace kivo
