#pragma once
// Range ribbons over the time axis (TRangedCurveController): every range of the current process chain drawn as a
// rectangle over the plot's height from its start to its end time, titled with its name, cycles and times. The
// user selects a ribbon by a click (repeated clicks cycle through overlapping ribbons), moves it or drags one of
// its edges; the release writes the new times into the range, whose observers then recalculate. The controller
// follows the chain's ranges (created, moved, renumbered, deleted elsewhere) through a chain follower. In range
// mode the ribbons show and the chart does not zoom by mouse; in zoom mode the ribbons hide. The ribbons are shapes
// of the chart port; a ribbon's shape goes with the chart.

#include "charts/RangeRibbons.h"
#include "charts/curves/ChartCurveLogic.h"
#include "engine/RangeChainFollower.h"

#include <memory>
#include <vector>

namespace kivo {

class TRange;

// One ribbon: its shape on the chart (freed with it) and the range it shows (not owned).
struct TRangeRibbon {
    TChartSeries* Shape = nullptr;
    TRange* Range = nullptr;
    int32_t Order = -1; // 1 the front-most; -1 until placed
};

// The ribbons in creation order; a removed ribbon's slot takes the last ribbon.
class TRangeRibbonList {
public:
    // The shapes are the port's chart's; the port outlives the list.
    explicit TRangeRibbonList(IChartPort& port)
        : m_port(port)
    { }
    TRangeRibbonList(const TRangeRibbonList&) = delete;
    TRangeRibbonList& operator=(const TRangeRibbonList&) = delete;
    ~TRangeRibbonList() { Clear(); }

    int Count() const { return int(m_items.size()); }
    TRangeRibbon* GetRibbon(int index) const;
    // The ribbon whose range has that number; -1 when none.
    int IndexOfRange(int32_t id) const;
    int32_t GetMaxOrder() const;
    int GetBackIndex() const;
    // A ribbon for the range from x0 to x1 drawn against the axis (none yet for the range's number: a new one,
    // behind the curves); it becomes the back-most of the ribbons before the orders rotate. Its index.
    int AddRibbon(TRange* range, TChartAxis* axis, double x1, double x0);
    // Frees the ribbon of the range; the last one takes its slot. Its former index, -1 when none.
    int RemoveRibbon(int32_t id);
    void Clear();
    void BringToFront(int index);
    void RotateOrders();
    void CycleOrders(const std::vector<int>& indices);
    int FrontMost(const std::vector<int>& indices) const;
    void CompactOrders();
    void SetRibbonsActive(bool active);
    // The ribbon after its range changed: its times times factor, its title.
    void MoveRibbon(int index, double factor);
    void DrawSelected(int index);
    void DrawUnselected(int index);
    // The ribbon has a shape on a chart that is there.
    bool HasShape(const TRangeRibbon* ribbon) const { return ribbon && ribbon->Shape && m_port.Alive(); }
    IChartPort& Port() const { return m_port; }
    static QString GetRibbonTitle(const TRange& range) { return kivo::GetRibbonTitle(range); }

private:
    TRibbonOrders Orders() const;
    void SetOrders(const TRibbonOrders& orders);

    IChartPort& m_port;
    std::vector<std::unique_ptr<TRangeRibbon>> m_items;
};

class TRangedCurveController : public TChartCurveLogic,
                               public virtual IRangedCurveController,
                               public IRangeCreationObserver {
public:
    // A port that is not Alive: a controller without chart.
    explicit TRangedCurveController(std::unique_ptr<IChartPort> port);
    ~TRangedCurveController() override;

    // IRangedCurveController.
    // Rebuilds the ribbons from the ranges and follows the current chain; the selection stays where it was.
    void ShowRanges(TRangeList* ranges) override;
    int32_t AddRangeRibbon(TRange* range) override;
    // -1 clears the selection.
    void SelectRibbon(int32_t index) override;
    bool HasActiveRibbon() const override;
    int32_t GetSelectedRangeID(int32_t index = -1) const override;
    // On: ribbons shown and editable, no mouse zoom; off: zoom mode.
    void SetRangeMode(bool on) override;
    void SetZoomMode(bool zoom) override;
    bool RangesShown() const override { return RangeMode; }
    void ZoomToRibbon(int32_t index = -1) override;

    void ClearRibbons();
    // Range mode only: no ribbon at pixel x clears the selection, one is selected, of several the next one in turn.
    void SelectRibbonAt(int32_t x);
    // The ribbons whose x range holds the value at pixel x (one of no width within 2 pixels).
    void RibbonsAt(int32_t x, std::vector<int>& indices) const;
    // In pixels, of the ribbon (-1: the selected one); false without one.
    bool IsInsideRibbon(int32_t x, int32_t index = -1) const;
    bool IsOnLeftEdge(int32_t x, int32_t index = -1) const;
    bool IsOnRightEdge(int32_t x, int32_t index = -1) const;
    void FitRibbonHeights();
    void ResetRibbonAxis();

    int32_t AddLineSeries(const double* x, const double* y, int32_t count) override;
    using TChartCurveLogic::AddLineSeries;
    void ChartMouseDown(int32_t x, int32_t y, Qt::KeyboardModifiers shift) override;
    void ChartMouseMove(int32_t x, int32_t y) override;
    void ChartMouseUp() override;
    // The ribbons hide and stay; the curves go.
    void ClearSeries(bool unregisterSettings = true) override;

    // IRangeCreationObserver, through the follower.
    bool NotifyAlways() override { return true; }
    TEvaluationProcess* GetProcess() override { return nullptr; }
    void RangeChanged(int32_t id) override;
    void RangeDeleted(int32_t id) override;
    // The ribbon shows only the range's name until the range changes again.
    void RangeRenumbered(int32_t oldId, int32_t newId) override;
    void RangeCreated(int32_t id) override;

    // State.
    int32_t SelectedRibbon = -1;
    int32_t DragStartX = -1; // pixel; -1 when no drag
    int32_t PressX = -1; // pixel of the last press; -1 once the mouse moved
    TRibbonDragMode DragMode = rdNone;
    TRangeRibbonList Ribbons {ChartPort()};
    bool RangeMode = true;
    TChartAxis* RibbonAxis = nullptr; // hidden, 0 .. 200; the chart's

protected:
    bool RangeMouse() const;
    // The chain whose ranges the ribbons show; nil when none.
    TProcessChain* FollowedChain() const { return m_follower.Chain(); }
    // The axis value at pixel x on the ribbons' horizontal axis.
    double RibbonValueAt(int32_t x) const;

private:
    TRangeRibbon* Ribbon(int32_t index) const;
    // Left and right pixel of the ribbon's shape.
    bool PixelSpan(int32_t index, double& left, double& right) const;
    void SetCursorAt(int32_t x);

    TRangeChainFollower m_follower {this};
};

} // namespace kivo
