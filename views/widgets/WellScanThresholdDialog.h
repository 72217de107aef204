#pragma once
// "Well Scanning Thresholds" (TWellScanThresholdDialog): the thin window over TWellScanThresholdRule. One instance,
// made by the main window and shown non-modally by the well-scan details window.

#include "views/wells/WellScanThresholdRule.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;

namespace kivo {

class TZEPNumberEntryField;

class TWellScanThresholdDialog : public QDialog {
    Q_OBJECT

public:
    TWellScanThresholdDialog(QWidget* owner, int32_t helpContext);

    void SetThresholds(const TWellScanThresholds& thresholds);
    // The run's process type for the raw-data decimals.
    void SetProcessType(TProcessType type) { m_processType = type; }
    // Asked each time the dialog shows, so the decimals follow the run current then; nil keeps the set type.
    std::function<TProcessType()> ProcessTypeOfRun;
    int32_t HelpContext() const { return m_helpContext; }

    // OK with valid entries.
    std::function<void(const TWellScanThresholds& thresholds)> OnThresholdsApplied;
    // The dialog was closed (the well-scan window comes to front again).
    std::function<void()> OnClosed;

    // OK: the checks in their order; false when a message refused the entries.
    bool ThresholdEntriesApplied();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void EnableFields();

    int32_t m_helpContext;
    TProcessType m_processType = tpUnknown;
    QCheckBox* m_below;
    QCheckBox* m_above;
    QCheckBox* m_between;
    TZEPNumberEntryField* m_belowValue;
    TZEPNumberEntryField* m_aboveValue;
    TZEPNumberEntryField* m_startValue;
    TZEPNumberEntryField* m_stopValue;
};

} // namespace kivo
