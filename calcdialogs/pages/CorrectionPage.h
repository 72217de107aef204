#pragma once
// The corrections page: content-based corrections (blanks or negative controls, per group or over all groups,
// average or median) and a baseline correction over a cycle range of a kinetic input. Apply hands the chosen
// corrections and cycles as one request. Changing a calculation edits only the baseline.

#include "calcdialogs/pages/PageControls.h"

#include <QString>

#include <vector>

namespace kivo {

struct TCheckState {
    bool Checked = false;
    bool Enabled = true;
    bool Visible = true;

    // Counts only when it can be seen being on.
    bool On() const { return Checked && Enabled; }
};

class TCorrectionPageController : public TBuiltPageController {
public:
    TCorrectionPageController(ICalculationsView* form, TCalculationController* controller);

    bool Apply() override;
    // Apply makes each correction that is on; with none on there is nothing to make.
    bool IsValid() override;
    TProcessType ProcessType() const override { return tpCorrections; }
    void ShowPage() override;

    void EditCorrection(int32_t startCycle, int32_t stopCycle);
    void EnableCorrections(bool blank, bool allBlanks, bool negControl, bool allNegControls, bool baseline);
    // Both arrays of one length, else none; cycle numbers counted from 1, times in seconds (NaN: unknown).
    void SetCycles(const std::vector<int32_t>& numbers, const std::vector<double>& times);

    // ---- the user's changes
    void CBBaselineClick(bool checked);
    void StartCycleChange(int32_t value);
    void StopCycleChange(int32_t value);
    void SetModeIndex(int index);
    void SetBlank(bool checked) { SetCheck(m_blank, checked); }
    void SetAllBlanks(bool checked) { SetCheck(m_allBlanks, checked); }
    void SetNegControl(bool checked) { SetCheck(m_negControl, checked); }
    void SetAllNegControls(bool checked) { SetCheck(m_allNegControls, checked); }
    void SetMedianIndex(int index);

    // ---- the states
    const TCheckState& Baseline() const { return m_baseline; }
    const TCheckState& Blank() const { return m_blank; }
    const TCheckState& AllBlanks() const { return m_allBlanks; }
    const TCheckState& NegControl() const { return m_negControl; }
    const TCheckState& AllNegControls() const { return m_allNegControls; }
    const TSpinState& StartCycle() const { return m_start; }
    const TSpinState& StopCycle() const { return m_stop; }
    const QString& StartCycleCaption() const { return m_startCaption; }
    const QString& StopCycleCaption() const { return m_stopCaption; }
    const QString& StartTimeText() const { return m_startTime; }
    const QString& StopTimeText() const { return m_stopTime; }
    // The group box of the baseline: caption, and whether its controls are on.
    const QString& BaselineGroupCaption() const { return m_baselineGroupCaption; }
    const QString& BaselineCheckCaption() const { return m_baselineCheckCaption; }
    bool BaselineControlsEnabled() const { return m_baselineControlsEnabled; }
    // 0 subtraction, 1 division, -1 none.
    int ModeIndex() const { return m_modeIndex; }
    bool ContentGroupVisible() const { return m_contentGroupVisible; }
    // 0 average, 1 median.
    int MedianIndex() const { return m_medianIndex; }
    bool MedianEnabled() const { return m_medianEnabled; }

private:
    void EnableBaselineControls(bool enabled);
    void SetBaselineCaption(bool editMode);
    void SetCheck(TCheckState& box, bool checked);
    // "<time> <unit>"; "- <unit>" without a time.
    QString TimeText(int index) const;
    int32_t CycleAt(int index) const;
    bool Visible() const;

    bool m_busy = false;
    int m_startIndex = 0;
    int m_stopIndex = 0;
    std::vector<int32_t> m_cycleNumbers;
    std::vector<double> m_cycleTimes;

    TCheckState m_baseline;
    TCheckState m_blank;
    TCheckState m_allBlanks;
    TCheckState m_negControl;
    TCheckState m_allNegControls;
    TSpinState m_start;
    TSpinState m_stop;
    QString m_startCaption = QStringLiteral("Startinterval:");
    QString m_stopCaption = QStringLiteral("Stopinterval:");
    QString m_startTime = QStringLiteral("0 sec.");
    QString m_stopTime = QStringLiteral("x sec.");
    QString m_baselineGroupCaption;
    QString m_baselineCheckCaption = QStringLiteral("Baseline Correction");
    bool m_baselineControlsEnabled = false;
    int m_modeIndex = 0;
    bool m_contentGroupVisible = true;
    int m_medianIndex = 0;
    bool m_medianEnabled = true;
};

} // namespace kivo
