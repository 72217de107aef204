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

// The stored source of a range kind ("BasedOnProcID", 0 when missing), through the chain's missing sources.
int32_t ReadRangeKindSource(pugi::xml_node node, TProcessChain* chain);

} // namespace kivo
