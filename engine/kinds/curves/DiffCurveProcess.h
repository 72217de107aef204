#pragma once
// Differentiates each well's curve within a range of cycles, order times, cycle by cycle; values outside the
// range are left out (NaN). The results are per cycle: "Units/cycle", "Units/cycle^n" for order n.

#include "engine/kinds/curves/RangeCurveProcess.h"
#include "model/CalcObjects.h"

#include <pugixml.hpp>

namespace kivo {

class TDiffCurveProcess : public TSettingsRangeCurveProcess<TDiffCurveObj> {
public:
    // On the settings' range (a new one over all cycles when it is nil); computes at once.
    TDiffCurveProcess(TProcessChain* chain, int32_t basedOnProcID, const TDiffCurveObj& settings);
    // From the stored "Process" element: the chain's range of "RangeID", else a new range.
    TDiffCurveProcess(pugi::xml_node node, TProcessChain* chain);

    int32_t GetOrder() const { return m_settings.Order; }

    // "Differentiation(" range ")" order: Differentiation(1)2.
    QString GetSettingsText() const override;
    // The same order and a range of the same bounds and number; neither range is touched.
    bool IsEqualProcess(TProcessType type, const TProcessSettings& settings) const override;
    // "Order" follows "ProcessType".
    bool SaveToXML(pugi::xml_node node) const override;

protected:
    void PrepareItem(TEvaluationData& result, const TEvaluationData& source) const override;
    bool TransformRange(std::span<const double> values, TDArray& out, double& factor) const override;
    double OutsideValue(double, double) const override { return SharedNaN; }
};

} // namespace kivo
