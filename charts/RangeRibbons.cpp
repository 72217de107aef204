/*
 * Computes how range ribbons are stacked, hit, dragged and titled, using plain numbers so that no
 * chart is needed. A click is resolved by RibbonsAtValue, whose indices FrontMost and CycleOrders
 * accept; a press then becomes a drag mode through StartedDragMode, and DragRibbonEdges applies
 * each mouse step. The order functions change the caller's list in place and rely on 1 being the
 * front.
 */
#include "charts/RangeRibbons.h"

#include "charts/AxisScale.h"
#include "core/ProgramState.h"
#include "core/formats/NumberFormats.h"
#include "engine/Ranges.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kivo {

namespace {

bool validIndex(const TRibbonOrders& orders, int index)
{
    return index >= 0 && index < int(orders.size());
}

} // namespace

int32_t GetMaxOrder(const TRibbonOrders& orders)
{
    int32_t largest = 0;
    for (int32_t order : orders)
        largest = std::max(largest, order);
    return largest;
}

int GetBackIndex(const TRibbonOrders& orders)
{
    const int32_t largest = GetMaxOrder(orders);
    if (largest <= 0)
        return -1;
    // The search cannot fail, since the largest order was just read from this list.
    return int(std::find(orders.begin(), orders.end(), largest) - orders.begin());
}

void BringToFront(TRibbonOrders& orders, int index)
{
    if (!validIndex(orders, index))
        return;
    // Copied first, because the loop compares against it. Orders behind it stay: raising the third
    // of 1, 2, 3 gives 2, 3, 1.
    const int32_t own = orders[size_t(index)];
    for (int32_t& order : orders) {
        if (order < own)
            ++order;
    }
    orders[size_t(index)] = 1;
}

void RotateOrders(TRibbonOrders& orders)
{
    // Orders 1, 2, 3 become 3, 1, 2.
    const int32_t largest = GetMaxOrder(orders);
    for (int32_t& order : orders)
        order = order == 1 ? largest : order - 1;
}

void CycleOrders(TRibbonOrders& orders, const std::vector<int>& indices)
{
    std::vector<int> sorted;
    for (int index : indices) {
        if (validIndex(orders, index))
            sorted.push_back(index);
    }
    if (sorted.size() < 2)
        return;
    std::stable_sort(
        sorted.begin(), sorted.end(), [&orders](int a, int b) { return orders[size_t(a)] < orders[size_t(b)]; });
    // The old orders are saved because the assignments below overwrite them. Only the given
    // ribbons trade orders: 4, 1, 2 becomes 2, 4, 1, and ribbons elsewhere keep their place.
    std::vector<int32_t> before;
    for (int index : sorted)
        before.push_back(orders[size_t(index)]);
    orders[size_t(sorted.front())] = before.back();
    for (size_t i = 1; i < sorted.size(); ++i)
        orders[size_t(sorted[i])] = before[i - 1];
}

int FrontMost(const TRibbonOrders& orders, const std::vector<int>& indices)
{
    int best = -1;
    for (int index : indices) {
        if (validIndex(orders, index) && (best < 0 || orders[size_t(index)] < orders[size_t(best)]))
            best = index;
    }
    return best;
}

void CompactOrders(TRibbonOrders& orders)
{
    if (GetMaxOrder(orders) <= int32_t(orders.size()))
        return;
    // Back to front: the back-most takes the number of ribbons, the next one less.
    std::vector<int> byOrder(orders.size());
    std::iota(byOrder.begin(), byOrder.end(), 0);
    std::stable_sort(
        byOrder.begin(), byOrder.end(), [&orders](int a, int b) { return orders[size_t(a)] > orders[size_t(b)]; });
    int32_t next = int32_t(orders.size());
    for (int index : byOrder) {
        // Once an order fits, the distinct ones in front of it fit too. Orders 1, 3, 4 become 1,
        // 2, 3, while in 1, 2, 5 only the 5 changes, to 3.
        if (orders[size_t(index)] <= next)
            break;
        orders[size_t(index)] = next--;
    }
}

void DragRibbonEdges(TRibbonDragMode& mode, double& x0, double& x1, double v, double previous)
{
    switch (mode) {
    case rdLeftEdge:
        if (v < x1) {
            x0 = v;
        } else {
            // The old right edge becomes the fixed left one before x1 is overwritten. With edges 2
            // and 5, dragging the left one to 7 gives 5 and 7, and the right edge is dragged from
            // then on.
            x0 = x1;
            x1 = v;
            mode = rdRightEdge;
        }
        break;
    case rdRightEdge:
        if (v > x0) {
            x1 = v;
        } else {
            x1 = x0;
            x0 = v;
            mode = rdLeftEdge;
        }
        break;
    case rdMove:
        // Both edges shift by the same step, which keeps the width.
        x0 += v - previous;
        x1 += v - previous;
        break;
    default:
        break;
    }
}

QString GetRibbonTitle(const TRange& range)
{
    const TProgramState& state = ProgramState();
    double factor = 1;
    TValueClass valueClass = vCycleTimeS;
    QString longUnit;
    QString unit = QStringLiteral("s");
    // Fills factor, value class and unit by reference; the range's times are in seconds and are
    // multiplied by the factor before formatting.
    ChooseTimeUnit(state.CurrentMeasType, false, state.CurrentKineticTime, factor, valueClass, longUnit, unit);
    const TNumberFormatRec format = InitNumberFormat(valueClass, ChartProcessType);
    const auto time = [&](double seconds) { return FormatValue(seconds * factor, format, true, ChartProcessType); };
    return range.Name() + QLatin1Char(' ') + QString::number(range.GetStartIndex() + 1) + QStringLiteral(" (")
        + time(range.StartTime()) + QLatin1Char(' ') + unit + QStringLiteral(") - ")
        + QString::number(range.GetStopIndex() + 1) + QStringLiteral(" (") + time(range.StopTime()) + QLatin1Char(' ')
        + unit + QStringLiteral(" )");
}

bool RibbonHoldsPixel(double left, double right, double x)
{
    return x >= left && x <= right;
}

bool OnRibbonLeftEdge(double left, double, double x)
{
    // For a left edge at pixel 10 this holds from 10 to just below 13. On a ribbon under 6 pixels
    // wide both edge tests can hold at once.
    return x >= left && x < left + RibbonEdgeGrab;
}

bool OnRibbonRightEdge(double, double right, double x)
{
    return x > right - RibbonEdgeGrab && x <= right;
}

std::vector<int> RibbonsAtValue(const std::vector<TRibbonSpan>& ribbons, double value, double x)
{
    std::vector<int> indices;
    for (int i = 0; i < int(ribbons.size()); ++i) {
        const TRibbonSpan& r = ribbons[size_t(i)];
        if (!r.Shown)
            continue;
        const double x0 = std::min(r.X0, r.X1);
        const double x1 = std::max(r.X0, r.X1);
        // A value would hardly ever match a single point exactly, so pixels decide: with the left
        // pixel at 100, 101.5 hits and 102 does not.
        if (x0 == x1) {
            if (std::fabs(r.PixelLeft - x) < ThinRibbonGrab)
                indices.push_back(i);
        } else if (value >= x0 && value <= x1) {
            // Both ends count, so neighbours that share an edge are both hit there.
            indices.push_back(i);
        }
    }
    return indices;
}

TRibbonDragMode StartedDragMode(TRibbonDragMode mode, bool onLeftEdge, bool onRightEdge)
{
    // A drag already under way keeps its mode on later mouse moves. If both edges are hit, the
    // left one wins.
    if (mode != rdFirstPress && mode != rdSecondPress)
        return mode;
    if (onLeftEdge)
        return rdLeftEdge;
    return onRightEdge ? rdRightEdge : rdMove;
}

void RibbonHeightRange(double& minimum, double& maximum)
{
    // The minimum must be settled first, since the maximum may be derived from it: NaN and 0
    // become 0 and 1.
    if (std::isnan(minimum))
        minimum = 0;
    if (std::isnan(maximum) || maximum == minimum)
        maximum = minimum + 1;
}

} // namespace kivo
