#pragma once
// Corrects each well's kinetic curve by its own baseline: the average of its used values over a baseline range of
// cycles is subtracted from every value (or every value is divided by it). The baseline range belongs to the
// process: it is added when the process is read and removed from the chain with the process.

#include "engine/SettingsObjects.h"
#include "engine/kinds/CorrectionProcess.h"

#include <pugixml.hpp>

namespace kivo {

class TBaselineCorrectionProcess : public TCorrectionProcess, public IRangeObserver {
public:
    // Observes the settings' baseline range; computes at once.
    TBaselineCorrectionProcess(TProcessChain* chain, int32_t basedOnProcID, const TBaseLineObj& settings);
    // From the stored "Process" element: a new baseline range of "RangeStart" .. "RangeStop".
    TBaselineCorrectionProcess(pugi::xml_node node, TProcessChain* chain);
    ~TBaselineCorrectionProcess() override;

    TRange* GetRange() const { return m_baseLine.Range; }
    int32_t GetRangeStart() const { return m_baseLine.Range ? m_baseLine.Range->GetStartIndex() : -1; }
    int32_t GetRangeStop() const { return m_baseLine.Range ? m_baseLine.Range->GetStopIndex() : -1; }
    double GetRangeStartTime() const { return m_baseLine.Range ? m_baseLine.Range->StartTime() : 0; }
    double GetRangeStopTime() const { return m_baseLine.Range ? m_baseLine.Range->StopTime() : 0; }
    bool GetUseDivision() const { return m_baseLine.UseDivision; }
    TRange* BaselineRange() const override { return m_baseLine.Range; }
    // Nothing when all three stay; else the range is moved and tells this process even when its times stay.
    void ChangeSettings(bool useDivision, int32_t startIndex, int32_t stopIndex);

    void Calculate() override;
    // The correction text, "(" baseline range ")", "#1" for division: BLC#0(-1)#1.
    QString GetSettingsText() const override;
    bool IsEqualProcess(TProcessType type, const TProcessSettings& settings) const override;
    bool SaveToXML(pugi::xml_node node) const override;
    TProcessSettings GetSettings() const override { return &m_baseLine; }

    // IRangeObserver
    bool NotifyAlways() override { return m_notifyOnce; }
    TEvaluationProcess* GetProcess() override { return this; }
    void RangeChanged(int32_t rangeNumber) override;
    // Takes a new baseline range with the same bounds.
    void RangeDeleted(int32_t rangeNumber) override;
    void RangeRenumbered(int32_t, int32_t) override { }

protected:
    void DoRelease() override;

private:
    // Stops observing the baseline range and removes it from the chain.
    void DropRange() noexcept;

    TBaseLineObj m_baseLine;
    bool m_notifyOnce = false;
};

// The range bookkeeping of a new baseline correction. The range that stays of a range (start, stop, counted from 0)
// beside a baseline in a run of that many cycles: the cycles after it, or before it when it reaches the last cycle;
// false when they do not overlap or when no cycle would stay.
bool ShrinkRangeBesideBaseline(
    int32_t baselineStart, int32_t baselineStop, int32_t cycles, int32_t& rangeStart, int32_t& rangeStop);
// The baseline range over first..last (counted from 0) added to the chain, after a lone range that no process uses
// made room for it; nil when the chain refused it.
TRange* AddBaselineRangeFor(TProcessChain& chain, int32_t first, int32_t last);
// A correction that was not made leaves no baseline range behind (nil: nothing to drop).
void DropBaselineRange(TProcessChain& chain, TRange* baseline);

} // namespace kivo
