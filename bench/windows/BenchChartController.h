/*
 * Connects the curve logic to a given chart through a port adapter and a renderer, so benchmarks
 * can add and draw curves without a full controller; axis lookups return null, and every point
 * counts as active.
 */
#pragma once
// A chart controller for benchmarks: the base with the operations a concrete controller adds left empty.

#include "charts/curves/ChartCurveLogic.h"
#include "charts/widgets/ChartRenderer.h"
#include "charts/widgets/plot/ChartPortAdapter.h"

#include <memory>

namespace kivo {

class TBenchController : public TChartCurveLogic {
public:
    explicit TBenchController(TChart* chart)
        : TChartCurveLogic(std::make_unique<TChartPortAdapter>(chart))
    {
        // The renderer takes this controller by reference, so it is set in the body, after the
        // base is constructed.
        SetRenderPort(std::make_unique<TChartRenderer>(*this, chart));
    }
    TChartRenderer& Renderer() const { return *ChartRendererOf(*this); }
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
