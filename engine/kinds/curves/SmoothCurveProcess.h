#pragma once
// Smooths each well's curve within a range of cycles with a moving average; values outside the range pass on.

#include "engine/kinds/curves/RangeCurveProcess.h"
#include "model/CalcObjects.h"

#include <pugixml.hpp>

namespace kivo {

class TSmoothCurveProcess : public TSettingsRangeCurveProcess<TSmoothObj> {
public:
    // On the settings' range (a new one over all cycles when it is nil); computes at once.
    TSmoothCurveProcess(TProcessChain* chain, int32_t basedOnProcID, const TSmoothObj& settings);
    // From the stored "Process" element: the chain's range of "RangeID", else a new range.
    TSmoothCurveProcess(pugi::xml_node node, TProcessChain* chain);

    TSmoothTypes GetSmoothType() const { return m_settings.SmoothType; }
    // The width in use: the calculation fits it to the range.
    int32_t GetAvgWidth() const { return m_settings.AvgWidth; }

    // "MA#" width "(" range ")": MA#5(1).
    QString GetSettingsText() const override;
    bool IsEqualProcess(TProcessType type, const TProcessSettings& settings) const override;
    bool SaveToXML(pugi::xml_node node) const override;

protected:
    void PrepareRange(int32_t cycles) override;
    void PrepareItem(TEvaluationData& result, const TEvaluationData& source) const override;
    bool TransformRange(std::span<const double> values, TDArray& out, double& factor) const override;
    double OutsideValue(double value, double) const override { return value; }
    // A window of two or fewer cycles smooths nothing: the values are shown but not used.
    bool ValuesUsed(bool firstUsed) const override { return firstUsed && m_settings.AvgWidth > 2; }
};

} // namespace kivo
