/*
 * Keeps a chart rectangle for each range shown and turns mouse presses, moves and releases into
 * selections and new range times. TRangeRibbonList owns the ribbon records and their stacking
 * orders; the controller adds the selection, the drag state and the range or zoom mode. A drag
 * changes only the shape until the release writes its edges into the range and redraws the ribbon
 * from it. Changes from elsewhere come through the follower and find their ribbon by range number,
 * since slots shift on removal. Chart positions are range times multiplied by TimeFactor.
 */
#include "charts/curves/RangedCurveController.h"

#include "charts/CurveRules.h"
#include "core/GlobalGui.h"
#include "data/testruns/TestRun.h"
#include "engine/ProcessChain.h"

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

// Frame and text colours: red for baseline ranges, blue for the others.
constexpr quint32 BaselineRibbonColor = clRed;
constexpr quint32 RangeRibbonColor = clBlue;

// The titles of overlapping ribbons stand at the top, the middle and the bottom in turn.
Qt::Alignment verticalAlignmentOf(int index)
{
    switch (index % 3) {
    case 0:
        return Qt::AlignTop;
    case 1:
        return Qt::AlignVCenter;
    default:
        return Qt::AlignBottom;
    }
}

} // namespace

// Ribbon list.

TRangeRibbon* TRangeRibbonList::GetRibbon(int index) const
{
    // An index outside the list gives null, -1 included, which lets callers pass an empty
    // selection or a failed lookup straight in.
    return index >= 0 && index < Count() ? m_items[size_t(index)].get() : nullptr;
}

int TRangeRibbonList::IndexOfRange(int32_t id) const
{
    for (int i = 0; i < Count(); ++i) {
        const TRange* range = m_items[size_t(i)]->Range;
        if (range && range->GetID() == id)
            return i;
    }
    return -1;
}

TRibbonOrders TRangeRibbonList::Orders() const
{
    TRibbonOrders result;
    result.reserve(m_items.size());
    for (const auto& ribbon : m_items)
        result.push_back(ribbon->Order);
    return result;
}

// Writes back by position. The order methods below copy the orders out, let the rule function of
// the same name change the copy and store it here.
void TRangeRibbonList::SetOrders(const TRibbonOrders& orders)
{
    for (size_t i = 0; i < m_items.size() && i < orders.size(); ++i)
        m_items[i]->Order = orders[i];
}

int32_t TRangeRibbonList::GetMaxOrder() const
{
    return kivo::GetMaxOrder(Orders());
}

int TRangeRibbonList::GetBackIndex() const
{
    return kivo::GetBackIndex(Orders());
}

// A range number that already has a ribbon keeps its shape and only gets a new place in the
// stacking order; x0 and x1 are then ignored. A dead port adds nothing, so an unknown range gives
// -1.
int TRangeRibbonList::AddRibbon(TRange* range, TChartAxis* axis, double x1, double x0)
{
    if (!range)
        return -1;
    int index = IndexOfRange(range->GetID());
    if (index < 0 && m_port.Alive()) {
        auto ribbon = std::make_unique<TRangeRibbon>();
        ribbon->Range = range;
        TChartSeries* shape = m_port.AddShape(
            axis, range->IsBaseline() ? BaselineRibbonColor : RangeRibbonColor, verticalAlignmentOf(Count()));
        ribbon->Shape = shape;
        ISeriesPort& series = m_port.Series();
        series.SetShapeText(shape, GetRibbonTitle(*range));
        series.SetShapeXRange(shape, x0, x1);
        // The ribbon stays one unit inside the axis at both ends: an axis of 0 to 200 gives 1 to
        // 199. Without an axis port both ends are NaN.
        double minimum = 0, maximum = HelperAxisMaximum;
        if (IAxisPort* vertical = m_port.AxisPort(axis))
            vertical->GetRange(minimum, maximum);
        else
            minimum = maximum = kNaN;
        series.SetShapeYRange(shape, minimum + 1, maximum - 1);
        m_items.push_back(std::move(ribbon));
        index = Count() - 1;
        DrawUnselected(index);
    }
    if (index < 0)
        return -1;
    m_items[size_t(index)]->Order = GetMaxOrder() + 1;
    RotateOrders();
    return index;
}

int TRangeRibbonList::RemoveRibbon(int32_t id)
{
    const int index = IndexOfRange(id);
    if (index < 0)
        return -1;
    // Filling the gap with the last ribbon changes that ribbon's index: removing slot 1 of four
    // puts the ribbon from slot 3 there, which RangeDeleted must follow. When the removed ribbon
    // is itself the last, its slot is already empty and pop_back drops it.
    std::unique_ptr<TRangeRibbon> removed = std::move(m_items[size_t(index)]);
    m_items[size_t(index)] = std::move(m_items.back());
    m_items.pop_back();
    if (HasShape(removed.get()))
        m_port.RemoveSeries(removed->Shape);
    CompactOrders();
    return index;
}

void TRangeRibbonList::Clear()
{
    // The list is already empty while the shapes are removed, so nothing that asks it then meets a
    // ribbon whose shape is going.
    std::vector<std::unique_ptr<TRangeRibbon>> old;
    old.swap(m_items);
    for (auto& ribbon : old) {
        if (HasShape(ribbon.get()))
            m_port.RemoveSeries(ribbon->Shape);
    }
}

void TRangeRibbonList::BringToFront(int index)
{
    TRibbonOrders o = Orders();
    kivo::BringToFront(o, index);
    SetOrders(o);
}

void TRangeRibbonList::RotateOrders()
{
    TRibbonOrders o = Orders();
    kivo::RotateOrders(o);
    SetOrders(o);
}

void TRangeRibbonList::CycleOrders(const std::vector<int>& indices)
{
    TRibbonOrders o = Orders();
    kivo::CycleOrders(o, indices);
    SetOrders(o);
}

int TRangeRibbonList::FrontMost(const std::vector<int>& indices) const
{
    return kivo::FrontMost(Orders(), indices);
}

void TRangeRibbonList::CompactOrders()
{
    TRibbonOrders o = Orders();
    kivo::CompactOrders(o);
    SetOrders(o);
}

void TRangeRibbonList::SetRibbonsActive(bool active)
{
    for (const auto& ribbon : m_items) {
        if (HasShape(ribbon.get()))
            m_port.Series().SetActive(ribbon->Shape, active);
    }
}

// Index -1 from a failed lookup does nothing. Times scale to axis units: a range from 60 to 120
// with factor 0.5 is drawn from 30 to 60.
void TRangeRibbonList::MoveRibbon(int index, double factor)
{
    TRangeRibbon* ribbon = GetRibbon(index);
    if (!HasShape(ribbon) || !ribbon->Range)
        return;
    ISeriesPort& series = m_port.Series();
    series.SetShapeXRange(ribbon->Shape, ribbon->Range->StartTime() * factor, ribbon->Range->StopTime() * factor);
    series.SetShapeText(ribbon->Shape, GetRibbonTitle(*ribbon->Range));
}

void TRangeRibbonList::DrawSelected(int index)
{
    TRangeRibbon* ribbon = GetRibbon(index);
    if (HasShape(ribbon))
        m_port.Series().SetShapeSelected(ribbon->Shape, true);
}

void TRangeRibbonList::DrawUnselected(int index)
{
    TRangeRibbon* ribbon = GetRibbon(index);
    if (HasShape(ribbon))
        m_port.Series().SetShapeSelected(ribbon->Shape, false);
}

// Controller.

TRangedCurveController::TRangedCurveController(std::unique_ptr<IChartPort> port)
    : TChartCurveLogic(std::move(port))
{
    if (!ChartAlive())
        return;
    RibbonAxis = ChartPort().AddHelperAxis(false);
    ResetRibbonAxis();
    ChartPort().SetAllowZoom(false);
}

TRangedCurveController::~TRangedCurveController()
{
    // The follower leaves first so that no range notice arrives while the ribbons are torn down.
    // The ribbons go before the helper axis because their shapes are drawn against it.
    m_follower.Leave();
    if (ChartAlive()) {
        Ribbons.Clear();
        ChartPort().RemoveAxis(RibbonAxis);
    }
    RibbonAxis = nullptr;
}

TRangeRibbon* TRangedCurveController::Ribbon(int32_t index) const
{
    return Ribbons.GetRibbon(index < 0 ? SelectedRibbon : index);
}

void TRangedCurveController::ResetRibbonAxis()
{
    if (IAxisPort* axis = ChartAlive() ? ChartPort().AxisPort(RibbonAxis) : nullptr)
        axis->SetMinMax(0, HelperAxisMaximum);
}

void TRangedCurveController::ShowRanges(TRangeList* ranges)
{
    if (!ChartAlive())
        return;
    ResetRibbonAxis();
    // ClearRibbons resets SelectedRibbon, so the index is saved first. It is a slot, not a range
    // number: the same position is selected after the rebuild, whatever range stands there, and a
    // slot past the new count leaves nothing selected.
    const int32_t selected = SelectedRibbon;
    ClearRibbons();
    if (ranges) {
        for (int i = 0; i < ranges->Count(); ++i)
            AddRangeRibbon(ranges->GetItem(i));
    }
    // The chain shown before keeps its ranges to itself from now on.
    TProcessChain* chain = CurrentProcessChain();
    m_follower.Follow(chain);
    if (chain && selected < Ribbons.Count())
        SelectRibbon(selected);
}

int32_t TRangedCurveController::AddRangeRibbon(TRange* range)
{
    if (!range || !ChartAlive())
        return -1;
    const int index
        = Ribbons.AddRibbon(range, RibbonAxis, range->StopTime() * TimeFactor, range->StartTime() * TimeFactor);
    if (TRangeRibbon* added = Ribbons.GetRibbon(index); Ribbons.HasShape(added))
        ChartPort().Series().SetActive(added->Shape, RangeMode);
    return index;
}

void TRangedCurveController::ClearRibbons()
{
    Ribbons.Clear();
    SelectedRibbon = -1;
}

void TRangedCurveController::SelectRibbon(int32_t index)
{
    // -1 passes and clears the selection; an index outside the list keeps the current one. The old
    // ribbon is unmarked before the index changes, and drawing -1 does nothing because GetRibbon
    // gives null.
    if (index < -1 || index >= Ribbons.Count())
        return;
    Ribbons.DrawUnselected(SelectedRibbon);
    SelectedRibbon = index;
    Ribbons.DrawSelected(index);
}

bool TRangedCurveController::HasActiveRibbon() const
{
    return Ribbons.GetRibbon(SelectedRibbon) != nullptr;
}

int32_t TRangedCurveController::GetSelectedRangeID(int32_t index) const
{
    const TRangeRibbon* r = Ribbon(index);
    return r && r->Range ? r->Range->GetID() : -1;
}

void TRangedCurveController::SetZoomMode(bool zoom)
{
    if (zoom)
        SelectRibbon(-1);
    Ribbons.SetRibbonsActive(!zoom);
    RangeMode = !zoom;
    if (ChartAlive())
        ChartPort().SetAllowZoom(zoom);
}

void TRangedCurveController::SetRangeMode(bool on)
{
    SetZoomMode(!on);
}

void TRangedCurveController::ZoomToRibbon(int32_t index)
{
    const TRangeRibbon* r = Ribbon(index);
    if (!Ribbons.HasShape(r))
        return;
    ChartPort().ZoomRect(ChartPort().Series().ShapePixelRect(r->Shape).toAlignedRect());
}

double TRangedCurveController::RibbonValueAt(int32_t x) const
{
    IAxisPort* axis = ChartAlive() ? ChartPort().AxisPort(ChartPort().BottomAxis()) : nullptr;
    return axis ? axis->PixelToValue(x) : kNaN;
}

// left and right stay unset when there is no shape; the callers below read them only behind the &&
// that checks the result.
bool TRangedCurveController::PixelSpan(int32_t index, double& left, double& right) const
{
    const TRangeRibbon* r = Ribbon(index);
    if (!Ribbons.HasShape(r))
        return false;
    const QRectF rect = ChartPort().Series().ShapePixelRect(r->Shape);
    left = rect.left();
    right = rect.right();
    return true;
}

bool TRangedCurveController::IsInsideRibbon(int32_t x, int32_t index) const
{
    double left, right;
    return PixelSpan(index, left, right) && RibbonHoldsPixel(left, right, x);
}

bool TRangedCurveController::IsOnLeftEdge(int32_t x, int32_t index) const
{
    double left, right;
    return PixelSpan(index, left, right) && OnRibbonLeftEdge(left, right, x);
}

bool TRangedCurveController::IsOnRightEdge(int32_t x, int32_t index) const
{
    double left, right;
    return PixelSpan(index, left, right) && OnRibbonRightEdge(left, right, x);
}

void TRangedCurveController::RibbonsAt(int32_t x, std::vector<int>& indices) const
{
    indices.clear();
    if (!ChartAlive() || Ribbons.Count() == 0)
        return;
    const ISeriesPort& series = ChartPort().Series();
    std::vector<TRibbonSpan> spans;
    // Each ribbon pushes one span, also one without a shape, so that a position in spans stays the
    // ribbon's index in the result.
    for (int i = 0; i < Ribbons.Count(); ++i) {
        const TChartSeries* shape = Ribbons.GetRibbon(i)->Shape;
        spans.push_back(shape
                ? TRibbonSpan {series.ShapeX0(shape), series.ShapeX1(shape), series.ShapePixelRect(shape).left(), true}
                : TRibbonSpan {0, 0, 0, false});
    }
    indices = RibbonsAtValue(spans, RibbonValueAt(x), x);
}

void TRangedCurveController::SelectRibbonAt(int32_t x)
{
    if (!RangeMode)
        return;
    std::vector<int> hit;
    RibbonsAt(x, hit);
    if (hit.empty()) {
        SelectRibbon(-1);
        return;
    }
    int taken = hit.front();
    // Cycling the orders of the ribbons under the pixel before taking the front-most lets repeated
    // clicks reach each of them. A single hit skips this but is still brought to the front.
    if (hit.size() > 1) {
        Ribbons.CycleOrders(hit);
        taken = Ribbons.FrontMost(hit);
    }
    Ribbons.BringToFront(taken);
    SelectRibbon(taken);
}

void TRangedCurveController::FitRibbonHeights()
{
    ResetRibbonAxis();
    for (int i = 0; i < Ribbons.Count(); ++i) {
        TRangeRibbon* r = Ribbons.GetRibbon(i);
        if (!Ribbons.HasShape(r))
            continue;
        double minimum = kNaN, maximum = kNaN;
        if (IAxisPort* axis = ChartPort().AxisPort(ChartPort().Series().VertAxis(r->Shape)))
            axis->GetRange(minimum, maximum);
        RibbonHeightRange(minimum, maximum);
        ChartPort().Series().SetShapeYRange(r->Shape, minimum, maximum);
    }
}

int32_t TRangedCurveController::AddLineSeries(const double* x, const double* y, int32_t count)
{
    const int32_t index = TChartCurveLogic::AddLineSeries(x, y, count);
    FitRibbonHeights();
    return index;
}

// The ribbons are hidden but kept, with a height of 0 to 1 until the next FitRibbonHeights.
// RangeMode is unchanged, and a later SetRangeMode(true) shows them again.
void TRangedCurveController::ClearSeries(bool unregisterSettings)
{
    Ribbons.SetRibbonsActive(false);
    TChartCurveLogic::ClearSeries(unregisterSettings);
    for (int i = 0; i < Ribbons.Count(); ++i) {
        if (TRangeRibbon* r = Ribbons.GetRibbon(i); Ribbons.HasShape(r))
            ChartPort().Series().SetShapeYRange(r->Shape, 0, 1);
    }
}

bool TRangedCurveController::RangeMouse() const
{
    return ChartAlive() && RangeMode && !ChartPort().View3D() && LegendDragStart.x() < 0;
}

void TRangedCurveController::SetCursorAt(int32_t x)
{
    if (!HasActiveRibbon() || TestRunSigned)
        ChartPort().SetHandCursor(false);
    else if (IsOnLeftEdge(x) || IsOnRightEdge(x))
        ChartPort().SetResizeCursor();
    else if (IsInsideRibbon(x))
        ChartPort().SetHandCursor(true);
    else
        ChartPort().SetHandCursor(false);
}

void TRangedCurveController::ChartMouseDown(int32_t x, int32_t y, Qt::KeyboardModifiers shift)
{
    if (!ChartAlive() || PopupOpen)
        return;
    ChartPort().SetAllowZoom(!RangeMode && !ChartPort().View3D());
    TChartCurveLogic::ChartMouseDown(x, y, shift);
    if (!RangeMouse())
        return;
    if (shift.testFlag(Qt::ShiftModifier)) {
        // Panning: no ribbon is pressed.
        PressX = DragStartX = -1;
        DragMode = rdNone;
        return;
    }
    // PressX is kept also for a press beside the selected ribbon, so that the release can select
    // there; DragStartX is set only where a drag can start.
    PressX = x;
    // A signed run's ranges stay as they are: its ribbons are selected, never moved.
    if (HasActiveRibbon() && IsInsideRibbon(x) && !TestRunSigned) {
        DragStartX = x;
        // DragMode outlives the click: a first press leaves rdFirstPress after its release, the
        // next press on the selected ribbon makes it rdSecondPress, and that release sets rdNone,
        // so the two alternate until a drag starts.
        DragMode = DragMode == rdFirstPress ? rdSecondPress : rdFirstPress;
    } else {
        DragStartX = -1;
        DragMode = rdNone;
    }
}

void TRangedCurveController::ChartMouseMove(int32_t x, int32_t y)
{
    if (!ChartAlive() || PopupOpen || !RangeMouse()) {
        TChartCurveLogic::ChartMouseMove(x, y);
        return;
    }
    SetCursorAt(x);
    TRangeRibbon* selected = Ribbon(-1);
    if (DragStartX < 0 || !Ribbons.HasShape(selected)) {
        TChartCurveLogic::ChartMouseMove(x, y);
        return;
    }
    if (x != PressX)
        PressX = -1;
    // The edges are tested where the press was, not where the mouse is now, and only while the
    // mode is still one of the two press modes.
    if (DragMode == rdFirstPress || DragMode == rdSecondPress)
        DragMode = StartedDragMode(DragMode, IsOnLeftEdge(DragStartX), IsOnRightEdge(DragStartX));
    ISeriesPort& series = ChartPort().Series();
    double x0 = series.ShapeX0(selected->Shape);
    double x1 = series.ShapeX1(selected->Shape);
    DragRibbonEdges(DragMode, x0, x1, RibbonValueAt(x), RibbonValueAt(DragStartX));
    series.SetShapeXRange(selected->Shape, x0, x1);
    // DragStartX follows the mouse, so each move applies only the step since the last one: going
    // from 100 to 104 to 107 shifts by the value of 4 and then of 3 pixels.
    DragStartX = x;
}

void TRangedCurveController::ChartMouseUp()
{
    if (!ChartAlive() || !RangeMouse()) {
        TChartCurveLogic::ChartMouseUp();
        return;
    }
    DragStartX = -1;
    if (DragMode == rdNone || DragMode == rdFirstPress || DragMode == rdSecondPress) {
        if (DragMode == rdSecondPress)
            DragMode = rdNone;
        // A press without movement selects; a pan selects nothing.
        if (PressX >= 0)
            SelectRibbonAt(PressX);
        TChartCurveLogic::ChartMouseUp();
        return;
    }
    const TRibbonDragMode mode = DragMode;
    DragMode = rdNone;
    TChartCurveLogic::ChartMouseUp();
    TRangeRibbon* selected = Ribbon(-1);
    if (PressX >= 0 || !Ribbons.HasShape(selected) || !selected->Range)
        return;
    TRange* range = selected->Range;
    // A moved range keeps its width in indices: start 10 and stop 25 give 15, so rounding at the
    // edges cannot stretch it. -1 stands for an edge drag, where the width is free to change.
    const int32_t width = mode == rdMove ? range->GetStopIndex() - range->GetStartIndex() : -1;
    // Dividing by TimeFactor undoes the scaling of MoveRibbon: with factor 0.5, edges at 30 and 60
    // give times 60 and 120. A factor of 0 counts as 1 to keep the division defined.
    const double factor = TimeFactor != 0 ? TimeFactor : 1;
    const ISeriesPort& series = ChartPort().Series();
    range->SetByTimes(width, series.ShapeX0(selected->Shape) / factor, series.ShapeX1(selected->Shape) / factor);
    // Also when the range refused the change: the ribbon shows what the range holds.
    const int index = Ribbons.IndexOfRange(range->GetID());
    // The index comes from the range number after SetByTimes, because the observers told of the
    // change may have altered the ribbon list; -1 does nothing here.
    Ribbons.MoveRibbon(index, TimeFactor);
}

void TRangedCurveController::RangeChanged(int32_t id)
{
    Ribbons.MoveRibbon(Ribbons.IndexOfRange(id), TimeFactor);
}

void TRangedCurveController::RangeDeleted(int32_t id)
{
    const int last = Ribbons.Count() - 1;
    const int removed = Ribbons.RemoveRibbon(id);
    if (removed < 0)
        return;
    // The last ribbon has moved into the freed slot, so a selection on it follows: with slot 3 of
    // four selected and slot 1 removed, the selection becomes 1. The removed ribbon is tested
    // first, as it may have been the last itself.
    if (SelectedRibbon == removed)
        SelectedRibbon = -1;
    else if (SelectedRibbon == last)
        SelectedRibbon = removed;
}

// The lookup uses the new number because the list reads it from the range, which must already
// carry it when this is called. The next MoveRibbon brings the full title back.
void TRangedCurveController::RangeRenumbered(int32_t, int32_t newId)
{
    TRangeRibbon* r = Ribbons.GetRibbon(Ribbons.IndexOfRange(newId));
    if (!Ribbons.HasShape(r) || !r->Range)
        return;
    ChartPort().Series().SetShapeText(r->Shape, r->Range->Name());
}

void TRangedCurveController::RangeCreated(int32_t id)
{
    TProcessChain* chain = FollowedChain();
    if (!chain)
        return;
    TRange* range = chain->Ranges().FindByID(id);
    if (!range)
        return;
    SelectRibbon(AddRangeRibbon(range));
}

} // namespace kivo
