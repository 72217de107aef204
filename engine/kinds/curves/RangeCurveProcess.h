#pragma once
// What the curve kinds on a range share: each well's values at the range's cycles are turned into a new curve of
// the range, and the values outside the range are passed on, scaled or left out. A well whose curve cannot be
// computed gets NaN values, invalid and not used, so it enters no later statistic.

#include "engine/EvaluationProcess.h"

#include <span>

namespace kivo {

class TRangeCurveProcess : public TRangeBasedProcess {
public:
    void Calculate() override;

protected:
    TRangeCurveProcess(TProcessChain* chain, TProcessType type, TRange* range);

    // Sets the unit and number format of a new result item made from the source item.
    virtual void PrepareItem(TEvaluationData& result, const TEvaluationData& source) const = 0;
    // The curve of the range's values; false when the well has none. factor: handed to OutsideValue.
    virtual bool TransformRange(std::span<const double> values, TDArray& out, double& factor) const = 0;
    // The value of a cycle outside the range.
    virtual double OutsideValue(double value, double factor) const = 0;
    // The used flag of a well's values from that of its first value.
    virtual bool ValuesUsed(bool firstUsed) const { return firstUsed; }
    // Run once before the wells: a kind that adapts its settings to the range does it here.
    virtual void PrepareRange(int32_t cycles) { }
};

// A curve kind whose settings object names its range: the settings always name the range the process is bound to.
template <class TSettings> class TSettingsRangeCurveProcess : public TRangeCurveProcess {
public:
    const TSettings& Settings() const { return m_settings; }
    // Settings that differ are taken with their range, the process moving to it; equal ones do nothing.
    void ApplySettings(const TSettings& settings)
    {
        if (m_settings.IsEqual(&settings))
            return;
        SetRange(settings.Range);
        m_settings.Assign(&settings);
        m_settings.Range = m_range;
        Recalculate();
    }
    TProcessSettings GetSettings() const override { return &m_settings; }
    // The settings follow the new range the base binds to.
    void RangeDeleted(int32_t rangeNumber) override
    {
        TRangeCurveProcess::RangeDeleted(rangeNumber);
        m_settings.Range = m_range;
    }

protected:
    // On the settings' range (a new one over all cycles when it is nil); the kind computes in its own constructor.
    TSettingsRangeCurveProcess(
        TProcessChain* chain, TProcessType type, int32_t basedOnProcID, const TSettings& settings)
        : TRangeCurveProcess(chain, type, settings.Range)
    {
        m_basedOnProcID = basedOnProcID;
        m_settings.Assign(&settings);
        m_settings.Range = m_range;
    }

    TSettings m_settings;
};

} // namespace kivo
