/*
 * Runs the curves of a chart with one horizontal axis and a growing list of vertical value axes,
 * together with their error bars, the crosshair and comments pinned to axis values. The chart and
 * the comments are reached through ports, and the dialogs through a hook. Mouse events are offered
 * to the crosshair lines first and reach the base class, with its zooming and panning, when no
 * line is grabbed. Error bars refer to their curve by its index, and AxisZoomFactors has one entry
 * per value axis, so these lists have to be filled and cleared together. Comments store values,
 * not pixels, and are placed again whenever the chart is redrawn or an axis changes.
 */
#include "charts/curves/ValueCurveController.h"

#include "charts/ChartDialogHook.h"
#include "charts/CurveRules.h"
#include "charts/SignalCurveRules.h"
#include "charts/curves/CurveCrosshair.h"
#include "core/GlobalGui.h"
#include "core/GlobalPaths.h"
#include "model/EvaluationData.h"

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

// The chart's left margin after the axes were made anew.
constexpr int InitialLeftMargin = 55;

} // namespace

TValueCurveController::TValueCurveController(std::unique_ptr<IChartPort> port)
    : TCrosshairCurveController(std::move(port))
{ }

TValueCurveController::~TValueCurveController()
{
    // Set first, so that PlaceComments does nothing if a redraw comes in while the parts are taken
    // down.
    Busy = true;
    if (ChartAlive()) {
        for (const TErrorBars& bars : ErrorSeries)
            ChartPort().RemoveSeries(bars.Series);
        // The chart's axes are removed while the references still exist, because DeleteAxes takes
        // away the only record of them.
        for (TAxisReference* axisRef : Axes)
            ChartPort().RemoveAxis(axisRef->Axis);
    }
    ErrorSeries.clear();
    ClearComments();
    DeleteAxes();
    // The dialogs hold a callback into this controller, so they are released before it is gone.
    GetChartDialogHook()->ReleaseChartDialogs(this);
}

double TValueCurveController::PixelToValue(TChartAxis* axis, double pixel) const
{
    // NaN stands for no axis or no port; callers hand it on as the position, so it must not be
    // replaced by 0, which is a real value.
    const IAxisPort* port = axis ? ChartPort().AxisPort(axis) : nullptr;
    return port ? port->PixelToValue(pixel) : kNaN;
}

// For a chart that is already gone: the pointers into it are dropped without asking it to remove
// anything, unlike in the destructor. The axis references themselves stay in the list with a nil
// axis.
void TValueCurveController::ForgetChart()
{
    if (XAxis)
        XAxis->Axis = nullptr;
    for (TAxisReference* axisRef : Axes)
        axisRef->Axis = nullptr;
    ForgetCrosshair();
    ErrorSeries.clear();
}

// Axes.

void TValueCurveController::InitCrosshairColor()
{
    CrosshairColor = clGray;
}

void TValueCurveController::InitAxes(bool)
{
    // The horizontal reference is made once and then reused, so pointers to it stay valid over a
    // reset, while the value axes are all thrown away below.
    if (!XAxis)
        XAxis = std::make_unique<TAxisReference>(this);
    TAxisReference& x = *XAxis;
    x.AutoIncrement = true;
    x.LowerLimit = 0;
    x.UpperLimit = kNaN;
    x.ID = 0;
    x.Position = 3;
    x.ValueKind = 0;
    x.Controller = this;
    x.SeriesIndices.clear();
    TimeFactor = 1.0;
    if (ChartAlive()) {
        IChartPort& chart = ChartPort();
        x.Axis = chart.BottomAxis();
        chart.ResetBottomAxis(AxisWidth);
        chart.SetMarginLeft(InitialLeftMargin);
        // Has to run before DeleteAxes, which ends the references that name the chart's axes.
        for (TAxisReference* axisRef : Axes)
            chart.RemoveAxis(axisRef->Axis);
    }
    DeleteAxes();
    // Emptied along with Axes, since AddValueAxis adds to both and an index must mean the same
    // axis in each.
    AxisZoomFactors.clear();
    GetChartDialogHook()->ResetAxisDialog(this);
}

void TValueCurveController::ApplyAxisSettings(TAxisReference*& axisRef, bool fromDialog)
{
    TChartCurveLogic::ApplyAxisSettings(axisRef, fromDialog);
    // Tested after the base class has run, because the reference is passed on as changeable and
    // may come back different. Separators depend on the horizontal axis alone; comments depend on
    // both directions and are placed in either case.
    if (axisRef && axisRef == XAxis.get())
        BuildSeparators();
    PlaceComments();
}

void TValueCurveController::ApplyAxisPointStyles(bool always)
{
    // With one value axis there is nothing to tell apart by point style, so the series keep theirs
    // unless the caller insists.
    if (Axes.size() <= 1 && !always)
        return;
    for (const TAxisReference* axisRef : Axes) {
        for (int32_t index : axisRef->SeriesIndices) {
            if (TChartSeries* series = GetSeries(index); series && ChartPort().Series().IsLine(series))
                ChartPort().Series().SetPointerStyle(series, axisRef->PointStyle);
        }
    }
}

void TValueCurveController::SeriesMouseEnter(TChartSeries* series)
{
    TChartCurveLogic::SeriesMouseEnter(series);
    if (!series || !ChartAlive() || !ChartPort().Series().IsLine(series))
        return;
    TChartAxis* vertical = ChartPort().Series().VertAxis(series);
    // The tip shows numbers in the format of the axis the series hangs on; if no value axis
    // matches, YFormat is left as it is.
    for (const TAxisReference* axisRef : Axes) {
        if (axisRef->Axis && vertical == axisRef->Axis) {
            YFormat = axisRef->NumberFormat;
            break;
        }
    }
    int index = -1;
    for (int32_t i = 0; i < int32_t(Curves.size()); ++i) {
        if (Curves[size_t(i)].Series == series)
            index = i;
    }
    // PointLabels may be shorter than Curves and may hold empty entries, so both are tested before
    // the labels are used.
    if (index < 0 || size_t(index) >= PointLabels.size() || !PointLabels[size_t(index)])
        return;
    const int point = ChartPort().PointAtMouse();
    const QStringList& labels = *PointLabels[size_t(index)];
    // A blank label leaves TipPrefix as it was, so a point without a name gets no empty prefix
    // from here.
    if (point >= 0 && point < labels.size() && !labels[point].trimmed().isEmpty())
        TipPrefix = labels[point];
}

// Error bars.

void TValueCurveController::AddErrorBars(
    const TDArray& x, const TDArray& y, const TDArray& errors, TAxisReference* axisRef, int32_t curveIndex)
{
    // The port receives bare pointers with a single count, so arrays of different length would be
    // read past their end.
    if (!ChartAlive() || x.size() != y.size() || x.size() != errors.size())
        return;
    ISeriesPort& series = ChartPort().Series();
    TChartSeries* bars = ChartPort().AddErrorBars(axisRef ? axisRef->Axis : nullptr, x.data(), y.data(), errors.data(),
        int(x.size()), DefaultLineWidth, ErrorBarsVisible);
    // The colour is copied from the curve, which therefore has to be in the chart before its error
    // bars; later changes come through SeriesColorChanged.
    if (TChartSeries* curve = GetSeries(curveIndex))
        series.SetSeriesColor(bars, series.SeriesColor(curve));
    ErrorSeries.push_back({bars, curveIndex});
}

// Returns a place in ErrorSeries, not a curve index: if the only bars belong to curve 4, asking
// for 4 gives 0. Curves without bars give -1.
int32_t TValueCurveController::IndexOfErrorSeries(int32_t curveIndex) const
{
    for (size_t i = 0; i < ErrorSeries.size(); ++i) {
        if (ErrorSeries[i].Curve == curveIndex)
            return int32_t(i);
    }
    return -1;
}

void TValueCurveController::SetErrorBarsVisible(bool visible)
{
    // Kept even without a chart, because AddErrorBars reads it for bars that are added later.
    ErrorBarsVisible = visible;
    if (!ChartAlive())
        return;
    ISeriesPort& port = ChartPort().Series();
    TErrorBarExtent extent;
    // Every series is switched, and the extent of all bars is gathered on the way; it is used only
    // when the bars are being shown.
    for (const TErrorBars& bars : ErrorSeries) {
        port.SetActive(bars.Series, visible);
        const std::vector<double>& x = port.XValues(bars.Series);
        const std::vector<double>& y = port.YValues(bars.Series);
        for (int i = 0; i < port.Count(bars.Series); ++i)
            extent.Add(x[size_t(i)], y[size_t(i)], port.ErrorValue(bars.Series, i));
    }
    if (!visible || ErrorSeries.empty())
        return;
    // Only the axis of the first error series is widened, though the extent covers all of them. A
    // series without a vertical axis of its own is taken to use the left one.
    TChartAxis* vertical = port.VertAxis(ErrorSeries.front().Series);
    IAxisPort* axis = ChartPort().AxisPort(vertical ? vertical : ChartPort().LeftAxis());
    if (!axis)
        return;
    TAxisScale scale = axis->Scale();
    WidenForErrorBars(scale, extent.Highest, extent.Lowest);
    // The scale is compared first, so an axis that already has room for the bars is not set again.
    if (!(scale == axis->Scale()))
        axis->SetScale(scale);
}

void TValueCurveController::SeriesColorChanged(TChartSeries* series)
{
    TChartCurveLogic::SeriesColorChanged(series);
    if (!ChartAlive())
        return;
    for (int32_t i = 0; i < int32_t(Curves.size()); ++i) {
        if (Curves[size_t(i)].Series != series)
            continue;
        // The bars are found through the curve's index, so a series that is not in Curves changes
        // no bars.
        const int32_t index = IndexOfErrorSeries(i);
        if (index >= 0)
            ChartPort().Series().SetSeriesColor(
                ErrorSeries[size_t(index)].Series, ChartPort().Series().SeriesColor(series));
    }
}

// Curves.

void TValueCurveController::SelectCurve(int32_t index)
{
    if (index < 0 || index >= int32_t(Curves.size()))
        return;
    // Remembered before the selection, since putting the crosshair on the new curve moves it. NaN
    // means that no crosshair was shown and nothing has to be restored.
    const double shownX = CrosshairActive && CrosshairPlaced() ? GetCrosshairX() : kNaN;
    // Looked up while SelectedIndex still names the old curve. The width is first set back and
    // then raised, so selecting the same curve again leaves its bars at the default width plus 1
    // and does not thicken them further.
    if (const int32_t old = IndexOfErrorSeries(SelectedIndex); old >= 0)
        ChartPort().Series().SetLineWidth(ErrorSeries[size_t(old)].Series, DefaultLineWidth);
    if (const int32_t now = IndexOfErrorSeries(index); now >= 0)
        ChartPort().Series().SetLineWidth(ErrorSeries[size_t(now)].Series, DefaultLineWidth + 1);
    TChartCurveLogic::SelectCurve(index);
    PutCrosshairOnCurve(index);
    if (Callbacks.OnAxisTitles) {
        // The titles are announced only for a curve listed under one of the value axes.
        const bool onAxis = std::any_of(Axes.begin(), Axes.end(), [index](const TAxisReference* a) {
            return std::find(a->SeriesIndices.begin(), a->SeriesIndices.end(), index) != a->SeriesIndices.end();
        });
        if (onAxis)
            Callbacks.OnAxisTitles();
    }
    // Runs last, so that the crosshair ends on the new curve at the x it showed on the old one.
    if (!std::isnan(shownX))
        MoveCrosshairToX(shownX);
}

void TValueCurveController::CurvesOfWell(int32_t row, int32_t column, std::vector<int32_t>& indices) const
{
    indices.clear();
    const TCell cell {row, column};
    for (int32_t i = 0; i < int32_t(Curves.size()); ++i) {
        const TCurveRecord& rec = Curves[size_t(i)];
        // Curves that are switched off are left out, so a click on a well cannot select a curve
        // the user does not see.
        if (rec.Series && ChartPort().Series().Active(rec.Series) && rec.HoldsWell(cell))
            indices.push_back(i);
    }
}

void TValueCurveController::SelectCurveOfWell(const TCell& cell)
{
    std::vector<int32_t> indices;
    CurvesOfWell(cell.Row, cell.Col, indices);
    // Several curves may hold the well; the one with the lowest index wins. With none the
    // selection stays.
    if (!indices.empty())
        SelectCurve(indices.front());
}

// With the crosshair on, a click works in two stages: the first click on a curve selects it, and a
// further one on the selected curve moves the crosshair to that place. The x handed in is a pixel
// and is converted on the series' own horizontal axis.
void TValueCurveController::HandleSeriesClick(TChartSeries* series, double x, double)
{
    if (!CrosshairActive) {
        SelectClickedSeries(series);
        return;
    }
    if (!series || !ChartAlive())
        return;
    const ISeriesPort& port = ChartPort().Series();
    int32_t found = -1;
    for (int32_t i = 0; i < int32_t(Curves.size()); ++i) {
        const TChartSeries* s = Curves[size_t(i)].Series;
        // Series without a visible line are passed over, so a click on them is ignored while the
        // crosshair is on.
        if (s && s == series && port.IsLine(s) && port.LineVisible(s))
            found = i;
    }
    if (found < 0)
        return;
    if (found == SelectedIndex)
        MoveCrosshairToX(PixelToValue(HorizAxisOf(series), x));
    else
        SelectCurve(found);
}

TChartSeries* TValueCurveController::GetSelectedLineSeries() const
{
    TChartSeries* series = GetSeries(SelectedIndex);
    return series && ChartAlive() && ChartPort().Series().IsLine(series) ? series : nullptr;
}

TSelectedCurveData TValueCurveController::GetSelectedEvaluationData() const
{
    if (SelectedIndex < 0 || SelectedIndex >= int32_t(Curves.size()) || !Curves[size_t(SelectedIndex)].Data)
        return {};
    // The cast is not checked at run time: it relies on the Data of these curves being evaluation
    // data.
    return static_cast<const TEvaluationData*>(Curves[size_t(SelectedIndex)].Data);
}

QString TValueCurveController::GetSelectedTitle() const
{
    const TChartSeries* series = GetSeries(SelectedIndex);
    if (!series || !ChartAlive())
        return QString();
    // A copy, so taking the mark off the text leaves the title in the chart as it is.
    QString title = ChartPort().Series().Title(series);
    UnmarkText(title);
    return title.trimmed();
}

void TValueCurveController::ClearSeries(bool unregisterSettings)
{
    // The error bars go while their series pointers are still listed, then the curves, and only
    // then the axes they hang on. InitAxes leaves the chart with its horizontal axis and no value
    // axes, and the crosshair is reset at the end.
    if (ChartAlive()) {
        for (const TErrorBars& bars : ErrorSeries)
            ChartPort().RemoveSeries(bars.Series);
    }
    ErrorSeries.clear();
    TRangedCurveController::ClearSeries(unregisterSettings);
    InitAxes(unregisterSettings);
    ResetCrosshair();
}

// Zoom.

void TValueCurveController::ResetZoom()
{
    // Read before the base class resets the zoom, because afterwards the chart could no longer
    // tell how it had been zoomed.
    const bool byRectangle = ChartAlive() && ChartPort().Zoomed();
    TChartCurveLogic::ResetZoom();
    MouseOnChart = false;
    DraggingVLine = DraggingHLine = false;
    // A zoom by percent or a pan leaves the chart unzoomed in its own eyes; its undo then tells nobody.
    if (!byRectangle)
        ResetAxes();
}

// Mouse.

void TValueCurveController::ChartMouseDown(int32_t x, int32_t y, Qt::KeyboardModifiers shift)
{
    if (!ChartAlive() || PopupOpen || SelectingByLegend)
        return;
    MouseOnChart = true;
    DraggingVLine = DraggingHLine = false;
    // A grabbed crosshair line takes the press for itself: zooming is switched off and the base
    // class never hears of it, so no zoom or pan starts together with the drag.
    if (CrosshairActive && CrosshairPlaced()) {
        const TCrosshairGrab grab = CrosshairGrabAt(x, y);
        DraggingVLine = grab == TCrosshairGrab::Vertical;
        DraggingHLine = grab == TCrosshairGrab::Horizontal;
        if (DraggingVLine || DraggingHLine) {
            ChartPort().SetAllowZoom(false);
            return;
        }
    }
    TRangedCurveController::ChartMouseDown(x, y, shift);
    // Comes after the base class has handled the press: with shift held the movement pans, and a
    // zoom rectangle must not open as well.
    if (shift.testFlag(Qt::ShiftModifier) && PanningAllowed)
        ChartPort().SetAllowZoom(false);
}

void TValueCurveController::ChartMouseMove(int32_t x, int32_t y)
{
    if (!ChartAlive() || PopupOpen)
        return;
    // While a line is dragged each movement belongs to it, even if the line has gone in the
    // meantime; the return keeps the base class out.
    if (DraggingVLine) {
        if (CrosshairVLine)
            MoveCrosshairToX(PixelToValue(ChartPort().Series().HorizAxis(CrosshairVLine), x));
        return;
    }
    if (DraggingHLine) {
        if (CrosshairHLine)
            MoveCrosshairToY(PixelToValue(ChartPort().Series().VertAxis(CrosshairHLine), y));
        return;
    }
    // The cursor hints at a grab only while hovering: no button pressed on the chart and no drag
    // of the base class under way, which a DragStartX of 0 or more shows.
    if (!MouseOnChart && CrosshairActive && CrosshairPlaced() && DragStartX < 0) {
        const TCrosshairGrab grab = CrosshairGrabAt(x, y);
        if (grab == TCrosshairGrab::Vertical) {
            ChartPort().SetResizeCursor();
            return;
        }
        if (grab == TCrosshairGrab::Horizontal) {
            ChartPort().SetVerticalResizeCursor();
            return;
        }
    }
    TRangedCurveController::ChartMouseMove(x, y);
}

void TValueCurveController::ChartMouseUp()
{
    MouseOnChart = false;
    // The end of a crosshair drag stops here, because the base class did not see the press that
    // began it.
    if (DraggingVLine || DraggingHLine) {
        DraggingVLine = DraggingHLine = false;
        return;
    }
    TRangedCurveController::ChartMouseUp();
    if (m_comments) {
        // A release is also the moment at which text typed into the comments is taken over.
        for (const int id : Comments)
            m_comments->StoreEditedText(id);
    }
}

void TValueCurveController::ChartRedrawn()
{
    TRangedCurveController::ChartRedrawn();
    // A redraw can follow a zoom, a pan or a new size, each of which puts the stored values at
    // other pixels.
    PlaceComments();
}

// Comments.

void TValueCurveController::SetCommentPort(std::unique_ptr<ICommentPort> port)
{
    // The controller owns the port, and the callback set on it points back to the controller. A
    // nil port is allowed; adding, placing and hiding comments then has no effect on any window.
    m_comments = std::move(port);
    if (m_comments)
        m_comments->SetOnClosed([this](int id) { CommentClosed(id); });
}

QPointF TValueCurveController::CommentPixelOf(QPointF values, double topScale) const
{
    if (!ChartAlive())
        return {kNaN, kNaN};
    const IAxisPort* horizontal = ChartPort().AxisPort(ChartPort().BottomAxis());
    // Comments are measured on the first value axis, whichever curve is selected.
    // InsertCommentAtMouse uses the same axis, so a comment returns to where it was put.
    const IAxisPort* vertical = !Axes.empty() ? ChartPort().AxisPort(Axes.front()->Axis) : nullptr;
    return CommentPixel(horizontal, vertical, values.x(), values.y(), topScale);
}

bool TValueCurveController::CrosshairAnchors(QPointF& horizontal, QPointF& vertical) const
{
    if (!ChartAlive() || !CrosshairActive || !CrosshairPlaced())
        return false;
    const ISeriesPort& series = ChartPort().Series();
    // Each line is represented by its first point, read without a test for emptiness;
    // CrosshairPlaced above is what vouches for the lines. A missing axis port gives NaN for that
    // coordinate.
    const auto firstPoint = [this, &series](TChartSeries* line) {
        const IAxisPort* h = ChartPort().AxisPort(series.HorizAxis(line));
        const IAxisPort* v = ChartPort().AxisPort(series.VertAxis(line));
        return QPointF(
            h ? h->ValueToPixel(series.XValues(line)[0]) : kNaN, v ? v->ValueToPixel(series.YValues(line)[0]) : kNaN);
    };
    horizontal = firstPoint(CrosshairHLine);
    vertical = firstPoint(CrosshairVLine);
    return true;
}

// Needs a comment port and an existing comment; PlaceComments and ShowComments test both before
// they call it.
void TValueCurveController::MoveComment(int id)
{
    const QPointF pixel = CommentPixelOf(m_comments->Values(id));
    m_comments->MoveTo(id, QPoint(RoundEven(pixel.x()), RoundEven(pixel.y())));
}

int TValueCurveController::NewComment()
{
    // The name comes from the number of comments present, so with two there the next is
    // ChartComment3. Callers work with the returned id, not with the name.
    const int id = m_comments->NewComment(QStringLiteral("ChartComment%1").arg(Comments.size() + 1));
    Comments.push_back(id);
    return id;
}

void TValueCurveController::InsertCommentAtMouse(QPoint screenPoint)
{
    if (!ChartAlive() || !m_comments)
        return;
    // The point goes from screen to chart pixels and from there to axis values. The pixel is used
    // to show the comment now, the values to find its place again later.
    const QPoint point = ChartPort().FromGlobal(screenPoint);
    const IAxisPort* vertical = !Axes.empty() ? ChartPort().AxisPort(Axes.front()->Axis) : nullptr;
    const QPointF values = CommentValues(ChartPort().AxisPort(ChartPort().BottomAxis()), vertical, point);
    const int id = NewComment();
    m_comments->ShowAt(id, point, QString());
    m_comments->SetValues(id, values);
}

void TValueCurveController::AddComment(const QString& text, double x, double y)
{
    if (!ChartAlive() || !m_comments)
        return;
    const int id = NewComment();
    // On a hidden chart only the text is set. The values are stored in either case, and
    // ShowComments later works out the position from them.
    if (m_comments->ChartVisible()) {
        const QPointF pixel = CommentPixelOf({x, y});
        m_comments->ShowAt(id, QPoint(RoundEven(pixel.x()), RoundEven(pixel.y())), text);
    } else {
        m_comments->SetText(id, text);
    }
    m_comments->SetValues(id, {x, y});
}

void TValueCurveController::PlaceComments()
{
    // Busy holds this back while curves or axes are being changed, when a position worked out from
    // the axes would not last.
    if (!ChartAlive() || !m_comments || !m_comments->ChartVisible() || Busy || Comments.empty())
        return;
    SetUpdating(true);
    for (const int id : Comments) {
        // An id can still be listed although its comment has gone; CommentClosed clears such
        // entries out.
        if (!m_comments->Exists(id))
            continue;
        MoveComment(id);
        m_comments->RealignCloseButton(id);
        if (m_comments->Visible(id))
            m_comments->Raise(id);
    }
    SetUpdating(false);
}

void TValueCurveController::LockComments(bool lock)
{
    if (!m_comments)
        return;
    for (const int id : Comments)
        m_comments->LockEvents(id, lock);
}

// The calls of LockComments are kept in balance: each false is followed later by a true. Hiding
// and then showing gives false, false, true, true, while showing comments that were not hidden
// gives just false, true. A new early return in between would upset the count.
void TValueCurveController::ShowComments()
{
    LockComments(false);
    if (ChartAlive() && m_comments && m_comments->ChartVisible()) {
        // Saved and restored, not simply switched on: ShowChart calls this with repainting off and
        // wants it to stay off until it has finished.
        const bool repaint = m_comments->AutoRepaint();
        m_comments->SetAutoRepaint(false);
        for (const int id : Comments) {
            if (!m_comments->Exists(id))
                continue;
            MoveComment(id);
            if (!m_comments->Visible(id)) {
                m_comments->SetVisible(id, true);
                m_comments->Raise(id);
            }
        }
        m_comments->SetAutoRepaint(repaint);
    }
    LockComments(true);
    // The lock that hiding took goes with showing.
    if (m_commentsHidden) {
        LockComments(true);
        m_commentsHidden = false;
    }
}

void TValueCurveController::HideComments()
{
    // The flag lets repeated hiding count once, so the single extra true in ShowComments is enough
    // to even it out.
    if (!m_commentsHidden) {
        LockComments(false);
        m_commentsHidden = true;
    }
    if (!m_comments)
        return;
    for (const int id : Comments)
        m_comments->SetVisible(id, false);
}

// A valid id removes that comment; a negative one removes all that are no longer visible. Entries
// whose comment does not exist go in both cases: with 1, 2 and 3 listed, 3 gone and 2 closed, only
// 1 remains.
void TValueCurveController::CommentClosed(int id)
{
    for (auto it = Comments.begin(); it != Comments.end();) {
        // Also false without a port, which makes the entry go and keeps the test below from
        // reaching a nil port.
        const bool exists = m_comments && m_comments->Exists(*it);
        const bool goes = !exists || (id >= 0 ? *it == id : !m_comments->Visible(*it));
        if (goes) {
            if (exists)
                m_comments->Release(*it);
            it = Comments.erase(it);
        } else {
            ++it;
        }
    }
    // Called once the list is settled, and also when nothing was removed.
    if (Callbacks.OnCommentsChanged)
        Callbacks.OnCommentsChanged();
}

void TValueCurveController::ClearComments()
{
    if (m_comments) {
        for (const int id : Comments)
            m_comments->Release(id);
    }
    Comments.clear();
    // The comments that were locked are gone, so the next hiding has to start a new count.
    m_commentsHidden = false;
}

// Showing.

void TValueCurveController::ShowChart(bool show)
{
    // An empty chart is not shown, but hiding works without series.
    if (!ChartAlive() || !m_comments || (show && !HasSeries()))
        return;
    SetUpdating(true);
    m_comments->SetAutoRepaint(false);
    // Comments are hidden before the chart's visibility changes and shown after it, since
    // ShowComments acts only on a chart that is already visible.
    HideComments();
    m_comments->SetChartVisible(show);
    if (show)
        ShowComments();
    m_comments->SetAutoRepaint(true);
    SetUpdating(false);
    // Runs after updating and repainting are back on, so the layout is made for the final state.
    UpdateChartLayout(false, 1.0);
}

// Dialogs.

TAxisReference* TValueCurveController::AddValueAxis(
    uint8_t valueKind, const QString& kindName, const TNumberFormatRec& format, uint8_t pointStyle, TMessTypID messType)
{
    // The place in the list before the axis is added. The id is one higher because 0 belongs to
    // the horizontal axis: the third value axis has index 2 and id 3.
    const int32_t index = int32_t(Axes.size());
    auto* axisRef = new TAxisReference(this);
    const QString unitText = SignalAxisUnitText(valueKind, kindName);
    axisRef->InitValueAxis(
        index + 1, valueKind, format, unitText, ValueAxisTitle(valueKind, unitText, format, messType), pointStyle);
    // Without a chart the reference is still made and listed, only with no chart axis behind it.
    if (ChartAlive())
        axisRef->Axis = ChartPort().AddValueAxis(index, axisRef->Title);
    Axes.push_back(axisRef);
    AxisZoomFactors.push_back(1.0);
    return axisRef;
}

void TValueCurveController::AddAxisDialogEntry(const TAxisReference* axisRef)
{
    const auto it = std::find(Axes.begin(), Axes.end(), axisRef);
    // The entry is numbered by the axis' place in Axes; a reference that is not listed adds
    // nothing.
    if (it != Axes.end())
        GetChartDialogHook()->AddAxisEntry(this, AxisDialogEntry(axisRef->Position, size_t(it - Axes.begin())));
}

void TValueCurveController::RefreshAxisDialog()
{
    GetChartDialogHook()->RefreshAxisDialog(this);
}

void TValueCurveController::ShowAxisSettingsDialog(TAxisReference* clickedAxis)
{
    TAxisDialogRequest request;
    for (size_t i = 0; i < Axes.size(); ++i)
        request.AxisEntries << AxisDialogEntry(Axes[i]->Position, i);
    // The horizontal axis has a page of its own, a value axis is chosen by its list index, which
    // is its id less 1. Without a clicked axis the request keeps its defaults.
    if (clickedAxis && clickedAxis == XAxis.get()) {
        request.HorizontalPage = true;
    } else if (clickedAxis) {
        request.AxisIndex = clickedAxis->ID - 1;
    }
    // The callback runs when the dialog asks for an axis by id and holds a plain pointer to this
    // controller, which is why the destructor releases the dialogs.
    GetChartDialogHook()->ShowAxisSettingsDialog(this, request, [this](int32_t id) { LoadAxisData(id); });
}

void TValueCurveController::LoadAxisData(int32_t id)
{
    // Id 0 is tested apart because the horizontal axis is not in Axes; an unknown id shows
    // nothing.
    TAxisReference* axisRef = id == 0 ? XAxis.get() : FindAxisByID(id);
    if (axisRef)
        GetChartDialogHook()->ShowAxisData(this, axisRef);
}

void TValueCurveController::ShowCurvesSettingsDialog(bool editLegend)
{
    GetChartDialogHook()->ShowCurvesSettingsDialog(this, editLegend);
}

void TValueCurveController::CloseChartDialogs()
{
    GetChartDialogHook()->CloseChartDialogs();
}

} // namespace kivo
