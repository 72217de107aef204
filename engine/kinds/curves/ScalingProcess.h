#pragma once
// Scales each well's curve so that the value of largest magnitude within a range of cycles becomes 100 %; the
// values outside the range take the same factor and may exceed 100.

#include "engine/kinds/curves/RangeCurveProcess.h"

#include <pugixml.hpp>

namespace kivo {

class TScalingProcess : public TRangeCurveProcess {
public:
    // On the range (a new one over all cycles when it is nil); computes at once.
    TScalingProcess(TProcessChain* chain, int32_t basedOnProcID, TRange* range);
    // From the stored "Process" element: the chain's range of "RangeID", else a new range.
    TScalingProcess(pugi::xml_node node, TProcessChain* chain);

    // The range is the only setting: moving to a range of other bounds or number recalculates.
    void ApplySettings(TRange* range);

    // "PercentScaling(" range ")".
    QString GetSettingsText() const override;
    // A range of the same bounds and number; neither range is touched.
    bool IsEqualProcess(TProcessType type, const TProcessSettings& settings) const override;
    bool SaveToXML(pugi::xml_node node) const override;
    TProcessSettings GetSettings() const override { return static_cast<const TRange*>(m_range); }

protected:
    void PrepareItem(TEvaluationData& result, const TEvaluationData& source) const override;
    bool TransformRange(std::span<const double> values, TDArray& out, double& factor) const override;
    double OutsideValue(double value, double factor) const override { return value * factor; }
};

// Whether the ranges have the same bounds and number (both nil counts as the same).
bool SameRangeBounds(const TRange* a, const TRange* b);

} // namespace kivo
