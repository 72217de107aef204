#pragma once
// The replicate statistics page: one statistic over the replicate wells of an input (average, deviations, %CV,
// minimum, maximum, median or a quantile, sum). One settings object per statistic; Apply fires the chosen one.

#include "calcdialogs/pages/PageControls.h"
#include "core/formats/NumberEntryRule.h"
#include "model/CalcObjects.h"

#include <array>

namespace kivo {

class TReplStatPageController : public TBuiltPageController {
public:
    TReplStatPageController(ICalculationsView* form, TCalculationController* controller);

    bool Apply() override;
    TProcessType ProcessType() const override { return tpReplicateStat; }
    void ShowPage() override;

    void EditReplStat(TStatCalc statistic, int32_t quantilePercent);

    // ---- the user's changes
    void MethodSelected(int index);
    // The percent field's finished entry.
    void PercentEntered(const QString& text);

    const TComboState& MethodBox() const { return m_methodBox; }
    // The quantile percent field and its label.
    bool PercentVisible() const { return m_percentVisible; }
    QString PercentText() const { return m_percent.StoredText(); }
    bool PercentValid() const { return m_percent.IsValid(); }
    // nil without a selection.
    const TReplStatObj* SelectedStatistic() const { return m_selected; }

private:
    void MethodChange();

    TReplStatObj* m_selected = nullptr;
    std::array<TReplStatObj, CALCID_SUM + 1> m_statistics;
    TComboState m_methodBox;
    TNumberEntryRule m_percent;
    bool m_percentVisible = false;
};

} // namespace kivo
