#pragma once
// Smooths each well's curve within a range of cycles with a moving average; values outside the range pass on.

#include "engine/kinds/RangeCurveProcess.h"
#include "model/CalcObjects.h"

#include <pugixml.hpp>

namespace kivo {

class TSmoothCurveProcess : public TRangeCurveProcess {
public:
    // On the settings' range (a new one over all cycles when it is nil); computes at once.
    TSmoothCurveProcess(TProcessChain* chain, int32_t basedOnProcID, const TSmoothObj& settings);
    // From the stored "Process" element: the chain's range of "RangeID", else a new range.
    TSmoothCurveProcess(pugi::xml_node node, TProcessChain* chain);

    const TSmoothObj& Settings() const { return m_settings; }
    TSmoothTypes GetSmoothType() const { return m_settings.SmoothType; }
    // The width in use: the calculation fits it to the range.
    int32_t GetAvgWidth() const { return m_settings.AvgWidth; }
    // Settings that differ are taken with their range, the process moving to it.
    void ApplySettings(const TSmoothObj& settings);

    // "MA#" width "(" range ")": MA#5(1).
    QString GetSettingsText() const override;
    bool IsEqualProcess(TProcessType type, const TProcessSettings& settings) const override;
    bool SaveToXML(pugi::xml_node node) const override;
    TProcessSettings GetSettings() const override { return &m_settings; }
    void RangeDeleted(int32_t rangeNumber) override;

protected:
    void PrepareRange(int32_t cycles) override;
    void PrepareItem(TEvaluationData& result, const TEvaluationData& source) const override;
    bool TransformRange(std::span<const double> values, TDArray& out, double& factor) const override;
    double OutsideValue(double value, double) const override { return value; }
    // A window of two or fewer cycles smooths nothing: the values are shown but not used.
    bool ValuesUsed(bool firstUsed) const override { return firstUsed && m_settings.AvgWidth > 2; }

private:
    TSmoothObj m_settings;
};

} // namespace kivo
