/*
 * Draws time ranges as ribbons, chart shapes that lie over the curves, and turns mouse presses and
 * drags into selecting, moving and resizing those ranges. The ribbon list owns the ribbons and
 * their stacking orders, while the controller keeps the selected index and the state of the
 * running drag. A drag alters just the shape until the button is released; then the times go to
 * the range and the ribbon is redrawn from what the range holds. Notifications about changed,
 * deleted, renumbered and new ranges carry an ID, which is looked up before a ribbon is touched.
 * Ribbon positions are range times multiplied by TimeFactor.
 */
#include "charts/widgets/RangedCurveController.h"

#include "charts/CurveRules.h"
#include "charts/widgets/plot/Chart.h"
#include "charts/widgets/plot/ChartSeries.h"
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
    // Indices 0, 1 and 2 give top, middle and bottom; index 3 starts at the top again.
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
    // An index outside the list gives null. The drawing and hit-test methods rely on this, so -1
    // for "nothing selected" can be passed on unchecked.
    return index >= 0 && index < Count() ? m_items[size_t(index)].get() : nullptr;
}

int TRangeRibbonList::IndexOfRange(int32_t id) const
{
    // Compares with the ID the range has now, not a stored copy, so a renumbered range is found
    // under its new ID.
    for (int i = 0; i < Count(); ++i) {
        const TRange* range = m_items[size_t(i)]->Range;
        if (range && range->GetID() == id)
            return i;
    }
    return -1;
}

// The stacking rules work on a plain list of orders. The methods below copy the orders out, let
// the rule of the same name change them and write them back by position, so the list must not
// change in between.
TRibbonOrders TRangeRibbonList::orders() const
{
    TRibbonOrders result;
    result.reserve(m_items.size());
    for (const auto& ribbon : m_items)
        result.push_back(ribbon->Order);
    return result;
}

void TRangeRibbonList::setOrders(const TRibbonOrders& orders)
{
    for (size_t i = 0; i < m_items.size() && i < orders.size(); ++i)
        m_items[i]->Order = orders[i];
}

int32_t TRangeRibbonList::GetMaxOrder() const
{
    return kivo::GetMaxOrder(orders());
}

int TRangeRibbonList::GetBackIndex() const
{
    return kivo::GetBackIndex(orders());
}

// Adds a ribbon, or reuses the one already there for the same range ID, and gives it the highest
// order before the orders are rotated. Mind the parameters: the end x1 comes before the start x0.
// Returns the ribbon's index, or -1 without a range, or without a chart when a new ribbon would be
// needed.
int TRangeRibbonList::AddRibbon(TRange* range, TChart* chart, TChartAxis* axis, double x1, double x0)
{
    if (!range)
        return -1;
    int index = IndexOfRange(range->GetID());
    if (index < 0 && chart) {
        auto ribbon = std::make_unique<TRangeRibbon>();
        ribbon->Range = range;
        auto* shape = new TChartShape(chart, chart->BottomAxis(), axis);
        ribbon->Shape = shape;
        shape->SetSeriesColor(range->IsBaseline() ? BaselineRibbonColor : RangeRibbonColor);
        // Count() is read before the ribbon joins the list, so it equals the index the ribbon is
        // about to get.
        shape->SetVerticalTextAlignment(verticalAlignmentOf(Count()));
        const QString title = GetRibbonTitle(*range);
        shape->SetTitle(title);
        shape->SetText(title);
        shape->SetXRange(x0, x1);
        double minimum = 0, maximum = HelperAxisMaximum;
        GetAxisRange(axis, minimum, maximum);
        // Leaves one axis unit free at each end: an axis from 0 to 50 gives a ribbon from 1 to 49.
        shape->SetYRange(minimum + 1, maximum - 1);
        chart->MoveSeriesToFirst(shape);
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

// Fills the gap with the last ribbon instead of shifting the rest, so one other index can change:
// of five ribbons, removing index 1 puts the former index 4 there. RangeDeleted mends the
// selection by this rule. Returns the index that was freed, or -1 for an unknown ID.
int TRangeRibbonList::RemoveRibbon(int32_t id)
{
    const int index = IndexOfRange(id);
    if (index < 0)
        return -1;
    // Taken out of the list first, so the list no longer holds the ribbon when its series leaves
    // the chart.
    std::unique_ptr<TRangeRibbon> removed = std::move(m_items[size_t(index)]);
    m_items[size_t(index)] = std::move(m_items.back());
    m_items.pop_back();
    if (removed->Shape)
        removed->Shape->ParentChart()->RemoveSeries(removed->Shape);
    CompactOrders();
    return index;
}

void TRangeRibbonList::Clear()
{
    // The list is emptied before the series go, so a call back into it during the removal finds no
    // half-removed ribbons.
    std::vector<std::unique_ptr<TRangeRibbon>> old;
    old.swap(m_items);
    for (auto& ribbon : old) {
        if (ribbon->Shape)
            ribbon->Shape->ParentChart()->RemoveSeries(ribbon->Shape);
    }
}

void TRangeRibbonList::BringToFront(int index)
{
    TRibbonOrders o = orders();
    kivo::BringToFront(o, index);
    setOrders(o);
}

void TRangeRibbonList::RotateOrders()
{
    TRibbonOrders o = orders();
    kivo::RotateOrders(o);
    setOrders(o);
}

void TRangeRibbonList::CycleOrders(const std::vector<int>& indices)
{
    TRibbonOrders o = orders();
    kivo::CycleOrders(o, indices);
    setOrders(o);
}

int TRangeRibbonList::FrontMost(const std::vector<int>& indices) const
{
    return kivo::FrontMost(orders(), indices);
}

void TRangeRibbonList::CompactOrders()
{
    TRibbonOrders o = orders();
    kivo::CompactOrders(o);
    setOrders(o);
}

void TRangeRibbonList::SetRibbonsActive(bool active)
{
    for (const auto& ribbon : m_items) {
        if (ribbon->Shape)
            ribbon->Shape->SetActive(active);
    }
}

// Sets the shape back to the times and title its range holds now; factor converts range times to
// axis units. An unknown index does nothing.
void TRangeRibbonList::MoveRibbon(int index, double factor)
{
    TRangeRibbon* ribbon = GetRibbon(index);
    if (!ribbon || !ribbon->Shape || !ribbon->Range)
        return;
    ribbon->Shape->SetXRange(ribbon->Range->StartTime() * factor, ribbon->Range->StopTime() * factor);
    const QString title = GetRibbonTitle(*ribbon->Range);
    ribbon->Shape->SetTitle(title);
    ribbon->Shape->SetText(title);
}

void TRangeRibbonList::DrawSelected(int index)
{
    TRangeRibbon* ribbon = GetRibbon(index);
    if (!ribbon || !ribbon->Shape)
        return;
    ribbon->Shape->SetLinePen({true, 0, 3});
    ribbon->Shape->SetTextStyle(true, false);
}

void TRangeRibbonList::DrawUnselected(int index)
{
    TRangeRibbon* ribbon = GetRibbon(index);
    if (!ribbon || !ribbon->Shape)
        return;
    ribbon->Shape->SetLinePen({true, 1, 1});
    ribbon->Shape->SetTextStyle(false, true);
}

// Controller.

TRangedCurveController::TRangedCurveController(TChart* chart)
    : TChartCurveController(chart)
{
    if (!chart)
        return;
    RibbonAxis = chart->AddHelperAxis(false);
    ResetRibbonAxis();
    chart->SetAllowZoom(false);
}

TRangedCurveController::~TRangedCurveController()
{
    // Following ends first, so that range notifications cannot arrive while the ribbons are being
    // taken down.
    m_follower.Leave();
    if (Chart) {
        // The ribbons go before the axis, because their shapes were created on it.
        Ribbons.Clear();
        Chart->RemoveAxis(RibbonAxis);
    }
    RibbonAxis = nullptr;
}

// A negative index stands for the selected ribbon; with no selection either, the result is null.
TRangeRibbon* TRangedCurveController::ribbon(int32_t index) const
{
    return Ribbons.GetRibbon(index < 0 ? SelectedRibbon : index);
}

void TRangedCurveController::ResetRibbonAxis()
{
    if (Chart && RibbonAxis)
        RibbonAxis->SetMinMax(0, HelperAxisMaximum);
}

void TRangedCurveController::ShowRanges(TRangeList* ranges)
{
    if (!Chart)
        return;
    ResetRibbonAxis();
    // Remembered here because ClearRibbons resets the selection. It is restored by position, not
    // by range ID, and only if that position still exists.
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
    if (!range || !Chart)
        return -1;
    const int index = Ribbons.AddRibbon(
        range, Chart.data(), RibbonAxis, range->StopTime() * TimeFactor, range->StartTime() * TimeFactor);
    // A ribbon added during zoom mode must start inactive like the others.
    if (TRangeRibbon* added = Ribbons.GetRibbon(index); added && added->Shape)
        added->Shape->SetActive(RangeMode);
    return index;
}

void TRangedCurveController::ClearRibbons()
{
    Ribbons.Clear();
    SelectedRibbon = -1;
}

// -1 clears the selection. Other indices outside the list are ignored and leave the selection as
// it was.
void TRangedCurveController::SelectRibbon(int32_t index)
{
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
    const TRangeRibbon* r = ribbon(index);
    return r && r->Range ? r->Range->GetID() : -1;
}

// Zooming and working with ranges exclude each other: entering zoom mode drops the selection and
// deactivates the ribbons, leaving it activates them again.
void TRangedCurveController::SetZoomMode(bool zoom)
{
    if (zoom)
        SelectRibbon(-1);
    Ribbons.SetRibbonsActive(!zoom);
    RangeMode = !zoom;
    if (Chart)
        Chart->SetAllowZoom(zoom);
}

void TRangedCurveController::SetRangeMode(bool on)
{
    SetZoomMode(!on);
}

void TRangedCurveController::ZoomToRibbon(int32_t index)
{
    const TRangeRibbon* r = ribbon(index);
    if (!Chart || !r || !r->Shape)
        return;
    Chart->ZoomRect(r->Shape->PixelRect().toAlignedRect());
}

double TRangedCurveController::ribbonValueAt(int32_t x) const
{
    return Chart ? Chart->BottomAxis()->Axis()->pixelToCoord(x) : kNaN;
}

// On false, left and right stay unset, so callers must test the result before reading them.
bool TRangedCurveController::pixelSpan(int32_t index, double& left, double& right) const
{
    const TRangeRibbon* r = ribbon(index);
    if (!Chart || !r || !r->Shape)
        return false;
    const QRectF rect = r->Shape->PixelRect();
    left = rect.left();
    right = rect.right();
    return true;
}

bool TRangedCurveController::IsInsideRibbon(int32_t x, int32_t index) const
{
    double left, right;
    return pixelSpan(index, left, right) && RibbonHoldsPixel(left, right, x);
}

bool TRangedCurveController::IsOnLeftEdge(int32_t x, int32_t index) const
{
    double left, right;
    return pixelSpan(index, left, right) && OnRibbonLeftEdge(left, right, x);
}

bool TRangedCurveController::IsOnRightEdge(int32_t x, int32_t index) const
{
    double left, right;
    return pixelSpan(index, left, right) && OnRibbonRightEdge(left, right, x);
}

void TRangedCurveController::RibbonsAt(int32_t x, std::vector<int>& indices) const
{
    indices.clear();
    if (!Chart || Ribbons.Count() == 0)
        return;
    std::vector<TRibbonSpan> spans;
    // A ribbon without a shape still gets an entry, marked false, so that positions in spans match
    // ribbon indices.
    for (int i = 0; i < Ribbons.Count(); ++i) {
        const TChartShape* shape = Ribbons.GetRibbon(i)->Shape;
        spans.push_back(shape ? TRibbonSpan {shape->X0(), shape->X1(), shape->PixelRect().left(), true}
                              : TRibbonSpan {0, 0, 0, false});
    }
    indices = RibbonsAtValue(spans, ribbonValueAt(x), x);
}

// Where several ribbons overlap at x, their orders are cycled before the front one is looked up;
// the other way round, the choice would rest on the orders before the cycle.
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
        if (!r->Shape)
            continue;
        double minimum, maximum;
        GetAxisRange(r->Shape->VertAxis(), minimum, maximum);
        RibbonHeightRange(minimum, maximum);
        r->Shape->SetYRange(minimum, maximum);
    }
}

int32_t TRangedCurveController::AddLineSeries(const double* x, const double* y, int32_t count)
{
    // The curve goes in first, since the ribbon heights are then taken from the axis ranges.
    const int32_t index = TChartCurveController::AddLineSeries(x, y, count);
    FitRibbonHeights();
    return index;
}

void TRangedCurveController::ClearSeries(bool unregisterSettings)
{
    // The ribbons stay in the list but inactive, with a height of 0 to 1 once the curves are gone.
    // SetZoomMode(false) activates them again.
    Ribbons.SetRibbonsActive(false);
    TChartCurveController::ClearSeries(unregisterSettings);
    for (int i = 0; i < Ribbons.Count(); ++i) {
        if (TChartShape* shape = Ribbons.GetRibbon(i)->Shape)
            shape->SetYRange(0, 1);
    }
}

bool TRangedCurveController::rangeMouse() const
{
    // A legend drag start of zero or more means the legend is being dragged, and the ribbons must
    // then ignore the mouse.
    return Chart && RangeMode && !Chart->View3D() && LegendDragStart.x() < 0;
}

void TRangedCurveController::setCursorAt(int32_t x)
{
    // The edges are tested before the inside, so a pixel that counts as both shows the resize
    // cursor. Chart is used unchecked here; the caller has tested it through rangeMouse.
    if (!HasActiveRibbon() || TestRunSigned)
        Chart->unsetCursor();
    else if (IsOnLeftEdge(x) || IsOnRightEdge(x))
        Chart->setCursor(Qt::SizeHorCursor);
    else if (IsInsideRibbon(x))
        Chart->setCursor(Qt::PointingHandCursor);
    else
        Chart->unsetCursor();
}

void TRangedCurveController::ChartMouseDown(int32_t x, int32_t y, Qt::KeyboardModifiers shift)
{
    if (!Chart || PopupOpen)
        return;
    Chart->SetAllowZoom(!RangeMode && !Chart->View3D());
    TChartCurveController::ChartMouseDown(x, y, shift);
    if (!rangeMouse())
        return;
    if (shift.testFlag(Qt::ShiftModifier)) {
        // Panning: no ribbon is pressed.
        PressX = DragStartX = -1;
        DragMode = rdNone;
        return;
    }
    PressX = x;
    // A signed run's ranges stay as they are: its ribbons are selected, never moved.
    if (HasActiveRibbon() && IsInsideRibbon(x) && !TestRunSigned) {
        DragStartX = x;
        // rdFirstPress outlives the release, so a second press inside the selected ribbon is
        // recognised: none, first press, release, second press, and that release returns to none.
        DragMode = DragMode == rdFirstPress ? rdSecondPress : rdFirstPress;
    } else {
        DragStartX = -1;
        DragMode = rdNone;
    }
}

void TRangedCurveController::ChartMouseMove(int32_t x, int32_t y)
{
    if (!Chart || PopupOpen || !rangeMouse()) {
        TChartCurveController::ChartMouseMove(x, y);
        return;
    }
    setCursorAt(x);
    TRangeRibbon* selected = ribbon(-1);
    if (DragStartX < 0 || !selected || !selected->Shape) {
        TChartCurveController::ChartMouseMove(x, y);
        return;
    }
    // PressX marks a press without sideways movement. Once -1 it stays so, even if the mouse
    // returns to its starting pixel.
    if (x != PressX)
        PressX = -1;
    // Settled on the first move only, while DragStartX is still the pressed pixel; later moves
    // keep the mode even if the mouse leaves the edge.
    if (DragMode == rdFirstPress || DragMode == rdSecondPress)
        DragMode = StartedDragMode(DragMode, IsOnLeftEdge(DragStartX), IsOnRightEdge(DragStartX));
    double x0 = selected->Shape->X0();
    double x1 = selected->Shape->X1();
    DragRibbonEdges(DragMode, x0, x1, ribbonValueAt(x), ribbonValueAt(DragStartX));
    selected->Shape->SetXRange(x0, x1);
    // Each move counts from the one before: a press at 100 followed by moves to 104 and 109
    // applies 100 to 104, then 104 to 109.
    DragStartX = x;
}

void TRangedCurveController::ChartMouseUp()
{
    if (!Chart || !rangeMouse()) {
        TChartCurveController::ChartMouseUp();
        return;
    }
    DragStartX = -1;
    if (DragMode == rdNone || DragMode == rdFirstPress || DragMode == rdSecondPress) {
        if (DragMode == rdSecondPress)
            DragMode = rdNone;
        // A press without movement selects; a pan selects nothing.
        if (PressX >= 0)
            SelectRibbonAt(PressX);
        TChartCurveController::ChartMouseUp();
        return;
    }
    // Kept in a local because the drag state is cleared before the base class handles the release.
    const TRibbonDragMode mode = DragMode;
    DragMode = rdNone;
    TChartCurveController::ChartMouseUp();
    TRangeRibbon* selected = ribbon(-1);
    // PressX is still set if the mouse moved only vertically; the range is then left alone.
    if (PressX >= 0 || !selected || !selected->Shape || !selected->Range)
        return;
    TRange* range = selected->Range;
    // A move passes the range's length in indices, 300 for a range from 200 to 500; resizing
    // passes -1 instead.
    const int32_t width = mode == rdMove ? range->GetStopIndex() - range->GetStartIndex() : -1;
    // Converts axis units back to range times: with a factor of 1000, an edge at 1500 becomes 1.5.
    // A factor of 0 is replaced to avoid dividing by it.
    const double factor = TimeFactor != 0 ? TimeFactor : 1;
    range->SetByTimes(width, selected->Shape->X0() / factor, selected->Shape->X1() / factor);
    // Also when the range refused the change: the ribbon shows what the range holds.
    const int index = Ribbons.IndexOfRange(range->GetID());
    Ribbons.MoveRibbon(index, TimeFactor);
}

void TRangedCurveController::RangeChanged(int32_t id)
{
    Ribbons.MoveRibbon(Ribbons.IndexOfRange(id), TimeFactor);
}

void TRangedCurveController::RangeDeleted(int32_t id)
{
    // Must be read before the removal, which shortens the list.
    const int last = Ribbons.Count() - 1;
    const int removed = Ribbons.RemoveRibbon(id);
    if (removed < 0)
        return;
    // With five ribbons and index 4 selected, deleting index 1 moves the selected ribbon to 1, and
    // the selection follows. Testing for the removed ribbon first also covers deleting the last
    // one while it is selected.
    if (SelectedRibbon == removed)
        SelectedRibbon = -1;
    else if (SelectedRibbon == last)
        SelectedRibbon = removed;
}

void TRangedCurveController::RangeRenumbered(int32_t, int32_t newId)
{
    // Looks for the new ID because the range already carries it; only the texts need renewing.
    TRangeRibbon* r = Ribbons.GetRibbon(Ribbons.IndexOfRange(newId));
    if (!r || !r->Shape || !r->Range)
        return;
    r->Shape->SetTitle(r->Range->Name());
    r->Shape->SetText(r->Range->Name());
}

void TRangedCurveController::RangeCreated(int32_t id)
{
    TProcessChain* chain = FollowedChain();
    if (!chain)
        return;
    TRange* range = chain->Ranges().FindByID(id);
    if (!range)
        return;
    // The new range becomes the selected one; if no ribbon could be added, the -1 clears the
    // selection.
    SelectRibbon(AddRangeRibbon(range));
}

} // namespace kivo
