#pragma once
// A chart controller for benchmarks: the base with the operations a concrete controller adds left empty.

#include "charts/widgets/ChartCurveController.h"

namespace kivo {

class TBenchController : public TChartCurveController {
public:
    using TChartCurveController::TChartCurveController;
    TAxisReference* FindAxisByID(int32_t) override { return nullptr; }
    TAxisReference* GetXAxisReference() override { return nullptr; }
    TAxisReference* GetDepthAxisReference() override { return nullptr; }
    bool IsPointActive(const TCurveRecord&, int32_t) override { return true; }
    void ScrollX(int32_t) override { }
    void ScrollY(int32_t) override { }
    void StoreLabelWidths() override { }
    void RestoreLabelWidths(bool) override { }
};

} // namespace kivo
