#pragma once
// The rules of range ribbons that need no chart: their front-to-back orders, how a dragged ribbon's edges follow
// the mouse, and a ribbon's title. A ribbon's order is its place among all ribbons, 1 the front-most; the order
// operations work on the orders of a ribbon list, one per ribbon in list order.

#include <QString>

#include <cstdint>
#include <vector>

namespace kivo {

class TRange;

using TRibbonOrders = std::vector<int32_t>;

// The largest order; 0 for no ribbons.
int32_t GetMaxOrder(const TRibbonOrders& orders);
// The first ribbon with the largest order above 0; -1 when none.
int GetBackIndex(const TRibbonOrders& orders);
// The ribbon gets order 1; every ribbon in front of it moves one back. Nothing for an index outside the list.
void BringToFront(TRibbonOrders& orders, int index);
// The front ribbon (order 1) goes to the back; every other ribbon moves one forward.
void RotateOrders(TRibbonOrders& orders);
// The given ribbons, front first (stable for equal orders): the front one takes the order of the back one and each
// other the order of the one before it, so repeated clicks at one spot bring each in turn to the front.
void CycleOrders(TRibbonOrders& orders, const std::vector<int>& indices);
// The ribbon among the given ones with the smallest order (the first one found on ties); -1 for none.
int FrontMost(const TRibbonOrders& orders, const std::vector<int>& indices);
// After a removal: orders stay between 1 and the number of ribbons, the back-most taking the number of ribbons.
void CompactOrders(TRibbonOrders& orders);

// What a press on the selected ribbon does while the mouse moves.
enum TRibbonDragMode : uint8_t {
    rdNone,
    rdMove, // the whole ribbon
    rdLeftEdge,
    rdRightEdge,
    rdFirstPress, // pressed on the selected ribbon, not moved yet
    rdSecondPress
};

// The ribbon's edges x0 <= x1 after the mouse went to v (previous: the value at the last mouse position). A dragged
// edge that passes the other one makes that one the dragged edge: the mode changes, the ribbon keeps its other
// edge and never gets a negative width.
void DragRibbonEdges(TRibbonDragMode& mode, double& x0, double& x1, double v, double previous);

// Pixels of an edge that grab it, counted inwards from the edge.
inline constexpr double RibbonEdgeGrab = 3;
// A ribbon of no width is hit this close, in pixels.
inline constexpr double ThinRibbonGrab = 2;

// Where pixel x lies on a ribbon drawn from pixel left to right: on it, on its left edge, on its right edge.
bool RibbonHoldsPixel(double left, double right, double x);
bool OnRibbonLeftEdge(double left, double right, double x);
bool OnRibbonRightEdge(double left, double right, double x);
// A ribbon as the hit test sees it: its edges in values and its left pixel; Shown false for one without a shape.
struct TRibbonSpan {
    double X0 = 0;
    double X1 = 0;
    double PixelLeft = 0;
    bool Shown = true;
};
// The ribbons whose value range holds the value at pixel x; one of no width when its left pixel lies within
// ThinRibbonGrab of x.
std::vector<int> RibbonsAtValue(const std::vector<TRibbonSpan>& ribbons, double value, double x);
// A press on the selected ribbon becomes a drag once the mouse moves: of the edge it was on, else of the ribbon.
TRibbonDragMode StartedDragMode(TRibbonDragMode mode, bool onLeftEdge, bool onRightEdge);
// The vertical range of a ribbon over an axis shown from minimum to maximum: 0 for a missing minimum, one unit
// high for a missing or equal maximum.
void RibbonHeightRange(double& minimum, double& maximum);

// "<name> <start cycle> (<start time> <unit>) - <end cycle> (<end time> <unit> )": cycles counted from 1, times in
// the time unit that the current time settings choose for the run's measurement type and length.
QString GetRibbonTitle(const TRange& range);

} // namespace kivo
