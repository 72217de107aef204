/*
 * Keeps one record per chart series in Curves, handles selection, legend dragging and panning, and
 * changes the chart through m_port. AddLineSeries returns the index that SetCurveData and
 * SelectCurve then take. A mouse action runs from ChartMouseDown through ChartMouseMove to
 * ChartMouseUp and shares LegendDragStart and PanStart, where a negative x means that no such drag
 * is under way. ClearSeries takes the series out of the chart and ends in ForgetCurves, which
 * frees owned data and which the port also calls when the chart goes.
 */
#include "charts/curves/ChartCurveLogic.h"

#include "charts/AxisScale.h"
#include "charts/ChartDialogHook.h"
#include "charts/ChartRules.h"
#include "charts/curves/CurveTexts.h"
#include "core/GlobalGui.h"
#include "core/GlobalPaths.h"
#include "model/EvaluationData.h"

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

// Inactive points are filled grey.
constexpr quint32 InactivePointFillColor = 0xC0C0C0;

// SelectCurve marks the title of the selected series. Taking the mark out gives a curve the same
// id whether or not it is selected.
QString curveSettingsId(const ISeriesPort& port, const TChartSeries* series)
{
    QString title = port.Title(series);
    UnmarkText(title);
    return title.trimmed();
}

} // namespace

bool SetPortLogarithmic(IAxisPort* axis, bool log)
{
    if (!axis)
        return false;
    // This is a local copy, so a change reaches the axis through SetScale alone; when
    // SetAxisLogarithmic returns false the axis is not written at all.
    TAxisScale scale = axis->Scale();
    if (!SetAxisLogarithmic(scale, log))
        return false;
    axis->SetScale(scale);
    return true;
}

IAxisPort* TAxisReference::Port() const
{
    // Null for a reference without controller or chart axis, so callers test Axis or this result
    // before using the port.
    return Controller && Axis ? Controller->ChartPort().AxisPort(Axis) : nullptr;
}

bool CheckAxisScaling(
    TAxisReference* axisRef, bool autoScale, bool zeroBased, bool& log, double minimum, double maximum, QString& msg)
{
    IAxisPort* axis = axisRef ? axisRef->Port() : nullptr;
    if (!axis)
        return false;
    TAxisScale scale = axis->Scale();
    const bool changed = CheckAxisScaling(scale, axisRef->Limits(), autoScale, zeroBased, log, minimum, maximum, msg);
    // The checked scale is written back whatever the result, while log and msg carry the outcome
    // to the caller by reference.
    axis->SetScale(scale);
    return changed;
}

TChartCurveLogic::TChartCurveLogic(std::unique_ptr<IChartPort> port)
    : m_port(std::move(port))
{
    YFormat = InitNumberFormat(vNone, ChartProcessType);
    XFormat = InitNumberFormat(vCycleTimeS, ChartProcessType);
    // The chart frees its series when it goes; the curves then stand for nothing.
    m_port->SetOnGone([this] { ForgetCurves(); });
}

TChartCurveLogic::~TChartCurveLogic()
{
    // The chart's events go before the curves, so none reaches a controller that is half gone.
    m_render.reset();
    m_port->SetOnGone(nullptr);
    BeginDestruction();
}

void TChartCurveLogic::SetRenderPort(std::unique_ptr<IChartRenderPort> port)
{
    // Resetting first leaves m_render null while the old port is destroyed; a plain move
    // assignment would already hold the new port at that moment.
    m_render.reset();
    m_render = std::move(port);
}

void TChartCurveLogic::SaveChartImage(
    const QString& fileName, const QString& xText, const QString& yText, bool highRes, bool toClipboard)
{
    if (m_render)
        m_render->SaveImage(fileName, xText, yText, highRes, toClipboard);
}

void TChartCurveLogic::BeginDestruction()
{
    // The destructor calls this too, so an earlier call must make the later one do nothing.
    if (m_destroying)
        return;
    // Setting Busy alone would not last, because SetUpdating works it out again; m_destroying
    // keeps it true.
    m_destroying = true;
    Busy = true;
    ClearSeries(true);
}

void TChartCurveLogic::ForgetCurves()
{
    // The chart's series are not touched, so this also works once the chart has freed them. Data
    // that a record does not own is left to its owner.
    for (TCurveRecord& rec : Curves) {
        if (rec.OwnsData)
            delete rec.Data;
    }
    Curves.clear();
    PointLabels.clear();
    SelectedIndex = -1;
    HoverSeries = nullptr;
}

void TChartCurveLogic::ActiveSeries(TAChartSeries& series, int kind) const
{
    series.clear();
    for (const TCurveRecord& rec : Curves) {
        // A negative kind takes data and fit curves alike; otherwise 0 picks the data curves and 1
        // the fits. Inactive series are left out in each case.
        if (rec.Series && m_port->Series().Active(rec.Series) && (kind < 0 || rec.Kind == kind))
            series.push_back(rec.Series);
    }
}

void TChartCurveLogic::GetActiveSeries(TAChartSeries& series)
{
    ActiveSeries(series, -1);
}

void TChartCurveLogic::GetActiveFitSeries(TAChartSeries& series)
{
    ActiveSeries(series, 1);
}

void TChartCurveLogic::GetActiveDataSeries(TAChartSeries& series)
{
    ActiveSeries(series, 0);
}

bool TChartCurveLogic::HasActiveFitSeries()
{
    TAChartSeries series;
    GetActiveFitSeries(series);
    return !series.empty();
}

bool TChartCurveLogic::HasActiveDataSeries()
{
    TAChartSeries series;
    GetActiveDataSeries(series);
    return !series.empty();
}

void TChartCurveLogic::SeriesColorChanged(TChartSeries* series)
{
    for (int32_t i = 0; i < int32_t(Curves.size()); ++i) {
        if (Curves[size_t(i)].Series == series) {
            // Inactive points are drawn partly in the series colour, so they must be coloured
            // again after it changes.
            ApplyPointStates(i);
            break;
        }
    }
    if (Callbacks.OnChartChanged)
        Callbacks.OnChartChanged(m_port->Widget());
}

void TChartCurveLogic::UpdateChartLayout(bool, double scale)
{
    if (!ChartAlive())
        return;
    TChartAxis* left = m_port->LeftAxis();
    double minimum, maximum;
    GetPortRange(m_port->AxisPort(left), minimum, maximum);
    // A NaN maximum means there is no label to measure, and the margin stays as it is.
    if (std::isnan(maximum))
        return;
    // Half the top label's width plus 10 scaled pixels: a label 60 wide at scale 1.5 gives 30 + 15
    // = 45.
    m_port->SetMarginLeft(m_port->LabelWidth(left, maximum) / 2 + RoundEven(scale * 10));
}

void TChartCurveLogic::FormatAxisLabel(TChartAxis*, double, QString& text)
{
    text = FormatAxisLabelText(text);
}

void TChartCurveLogic::UnregisterSeriesSettings(TChartSeries* series)
{
    if (!series)
        return;
    if (IChartSettingsRegistry* registry = GetChartSettingsRegistry())
        registry->UnregisterSeries(series, curveSettingsId(m_port->Series(), series));
}

void TChartCurveLogic::SeriesMouseLeave(TChartSeries* series)
{
    YFormat = InitNumberFormat(vNone, ChartProcessType);
    TipPrefix.clear();
    // If the pointer has entered another series before this leave arrives, HoverSeries already
    // names that one and must stay.
    if (HoverSeries == series)
        HoverSeries = nullptr;
}

void TChartCurveLogic::SeriesMouseEnter(TChartSeries* series)
{
    HoverSeries = series;
}

void TChartCurveLogic::SetUpdating(bool begin)
{
    // Calls nest, and each counted end gives back one drawing lock. After two begins and one end
    // m_updates is 1 and Busy still true; an end without a begin is ignored, so the count can't go
    // negative.
    if (begin) {
        ++m_updates;
        LockDrawing(true);
    } else if (m_updates > 0) {
        --m_updates;
        LockDrawing(false);
    }
    Busy = m_updates > 0 || m_destroying;
}

void TChartCurveLogic::LockDrawing(bool up)
{
    if (ChartAlive())
        m_port->LockDrawing(up);
}

void TChartCurveLogic::SetPointColor(TChartSeries* series, int32_t index, bool active)
{
    ISeriesPort& port = m_port->Series();
    if (!series || !port.IsLine(series))
        return;
    if (active)
        port.SetPointColors(series, index, DefaultPointColor, clBlack);
    else
        port.SetPointColors(series, index, InactivePointFillColor, port.SeriesColor(series));
}

void TChartCurveLogic::SetPointActive(const TCurveRecord& rec, int32_t index, bool active)
{
    SetPointColor(rec.Series, index, active);
}

void TChartCurveLogic::ApplyPointStates(const TCurveRecord& rec)
{
    if (!rec.Series)
        return;
    for (int32_t i = 0; i < m_port->Series().Count(rec.Series); ++i)
        SetPointColor(rec.Series, i, IsPointActive(rec, i));
}

void TChartCurveLogic::ApplyPointStates(int32_t index)
{
    // An index out of range is ignored, which SetCurveData relies on when it passes its index on
    // unchecked.
    if (index >= 0 && index < int32_t(Curves.size()))
        ApplyPointStates(Curves[size_t(index)]);
}

void TChartCurveLogic::SelectCurve(int32_t index)
{
    if (Curves.empty() || index < 0 || index >= int32_t(Curves.size()))
        return;
    ISeriesPort& port = m_port->Series();
    // The old selection is undone before the new one is shown. Selecting the same curve again
    // therefore removes its mark and then sets it afresh.
    if (SelectedIndex >= 0 && SelectedIndex < int32_t(Curves.size())) {
        if (TChartSeries* previous = Curves[size_t(SelectedIndex)].Series) {
            QString title = port.Title(previous);
            UnmarkText(title);
            port.SetTitle(previous, title);
            port.SetLineWidth(previous, DefaultLineWidth);
        }
    }
    TCurveRecord& rec = Curves[size_t(index)];
    if (rec.Series) {
        QString title = port.Title(rec.Series);
        MarkText(title);
        port.SetTitle(rec.Series, title);
        port.SetLineWidth(rec.Series, DefaultLineWidth + 1);
    }
    // Stored before the callbacks, so a handler that calls FindPointIndexByX or FindPointIndexByY
    // already gets the new curve.
    SelectedIndex = index;
    if (Callbacks.OnCurveIndexSelected)
        Callbacks.OnCurveIndexSelected(index);
    if (Callbacks.OnCurveSelected)
        Callbacks.OnCurveSelected(rec.Data, rec.Wells.empty() ? TCellArray() : rec.Wells.front());
}

void TChartCurveLogic::SelectClickedSeries(TChartSeries* series)
{
    if (!series)
        return;
    const ISeriesPort& port = m_port->Series();
    int32_t found = -1;
    for (int32_t i = 0; i < int32_t(Curves.size()); ++i) {
        TChartSeries* s = Curves[size_t(i)].Series;
        // Only an active line series with a visible line can be picked by a click. The legend
        // route below has no such condition.
        if (s == series && port.Active(s) && port.IsLine(s) && port.LineVisible(s))
            found = i;
    }
    if (found >= 0)
        SelectCurve(found);
}

void TChartCurveLogic::SelectCurveAtLegendPoint(int32_t x, int32_t y)
{
    if (!ChartAlive())
        return;
    TChartSeries* series = m_port->Legend().SeriesAt(QPoint(x, y));
    if (!series)
        return;
    for (int32_t i = 0; i < int32_t(Curves.size()); ++i) {
        if (Curves[size_t(i)].Series == series)
            SelectCurve(i);
    }
}

int32_t TChartCurveLogic::AddLineSeries(const double* x, const double* y, int32_t count)
{
    // Callers get -1 when nothing was added, otherwise the index of the new record.
    if (!ChartAlive() || !x || !y || count <= 0)
        return -1;
    TChartSeries* series = m_port->AddLineSeries(x, y, count);
    ISeriesPort& port = m_port->Series();
    port.SetCurveLook(series, 3, DefaultLineWidth);
    TSeriesEvents events;
    events.OnMouseEnter = [this](TChartSeries* s) { SeriesMouseEnter(s); };
    events.OnMouseLeave = [this](TChartSeries* s) { SeriesMouseLeave(s); };
    events.OnGetMarkText = [this](TChartSeries* s, int index, QString& text) { text = GetPointMarkText(s, index); };
    port.SetEvents(series, events);
    TCurveRecord rec;
    rec.Series = series;
    Curves.push_back(std::move(rec));
    // PointLabels grows together with Curves, so one index fits both lists.
    PointLabels.push_back(nullptr);
    // A new legend entry can change the legend's size, so its place and margin are looked at
    // again.
    if (port.ShowInLegend(series))
        ChartRedrawn();
    return int32_t(Curves.size()) - 1;
}

int32_t TChartCurveLogic::AddLineSeries(const TDArray& x, const TDArray& y)
{
    // The pointer version reads the same count from both arrays, so unequal lengths are refused
    // here.
    if (x.empty() || x.size() != y.size())
        return -1;
    return AddLineSeries(x.data(), y.data(), int32_t(x.size()));
}

// Saves the axis' scaling and reports the change, to OnAxisRebuild when it comes from the dialog
// and to OnAxisChanged otherwise. The pointer is passed by reference: after a rebuild the caller
// holds the reference looked up anew, which can be null, as for a depth axis in a chart that has
// none.
void TChartCurveLogic::ApplyAxisSettings(TAxisReference*& axisRef, bool fromDialog)
{
    // ApplyingAxis stops a callback that applies axis settings itself from starting this all over
    // again.
    if (!axisRef || !axisRef->Axis || ApplyingAxis)
        return;
    ApplyingAxis = true;
    axisRef->StoreScaling();
    if (fromDialog && Callbacks.OnAxisRebuild) {
        bool rebuilt = false;
        IAxisPort* axis = axisRef->Port();
        bool log = axis->Logarithmic();
        double minimum, maximum;
        GetPortRange(axis, minimum, maximum);
        Callbacks.OnAxisRebuild(axisRef->Position, axis->Logarithmic(), rebuilt, log, maximum, minimum);
        if (rebuilt) {
            const uint8_t position = axisRef->Position;
            // Positions 0 and 1 are looked up by ID, 2 and 3 mean the horizontal axis, and 4 and
            // above the depth axis.
            if (position <= 1)
                axisRef = FindAxisByID(axisRef->ID);
            else if (position >= 4)
                axisRef = GetDepthAxisReference();
            else
                axisRef = GetXAxisReference();
            // The handler may have changed log. The axis is then brought into line, and the dialog
            // reloaded so that it shows the scale in use.
            if (axisRef && axisRef->Axis && axisRef->Port()->Logarithmic() != log) {
                SetPortLogarithmic(axisRef->Port(), log);
                GetChartDialogHook()->ReloadAxisDialog(this, axisRef);
            }
        }
    } else if (!fromDialog && Callbacks.OnAxisChanged) {
        Callbacks.OnAxisChanged(axisRef);
    }
    ApplyingAxis = false;
}

void TChartCurveLogic::ResetZoom()
{
    if (!ChartAlive())
        return;
    // The port brings the ranges back; the factors below must return to 1.0 with them, or later
    // zooms would count from a stale total.
    m_port->UndoZoom();
    LegendMoved = false;
    m_port->SetAllowZoom(false);
    std::fill(AxisZoomFactors.begin(), AxisZoomFactors.end(), 1.0);
    ZoomFactor = 1.0;
}

void TChartCurveLogic::ChartMouseDown(int32_t x, int32_t y, Qt::KeyboardModifiers shift)
{
    if (!ChartAlive() || PopupOpen || SelectingByLegend)
        return;
    ++MouseDownCount;
    m_port->SetHandCursor(false);
    LegendMoved = false;
    ILegendPort& legend = m_port->Legend();
    const bool shifted = shift.testFlag(Qt::ShiftModifier);
    // A press on the visible legend without Shift starts a legend drag. With Shift it starts a pan
    // wherever it lands, and any other press starts neither.
    if (!LegendRect.contains(x, y) || shifted || !legend.Visible()) {
        if (shifted) {
            m_port->SetHandCursor(true);
            PanStart = QPoint(x, y);
        }
        return;
    }
    m_port->SetAllowZoom(false);
    LegendDragStart = QPoint(x, y);
    legend.SetDragFrame(true);
    // Kept for the whole drag, since the docking target is worked out from the side where the
    // legend was at the press.
    DragStartAlignment = legend.Alignment();
}

void TChartCurveLogic::ChartMouseMove(int32_t x, int32_t y)
{
    if (!ChartAlive() || PopupOpen || SelectingByLegend)
        return;
    const QPoint point(x, y);
    if (LegendDragStart.x() < 0) {
        if (PanStart.x() >= 0 && PanningAllowed) {
            // The two differences have opposite signs because pixel y grows downwards. Moving from
            // (100, 50) to (90, 58) calls ScrollX(10) and ScrollY(8).
            ScrollX(PanStart.x() - x);
            ScrollY(y - PanStart.y());
            // The start follows the pointer, so the next move pans by its own distance and not by
            // the whole way again.
            PanStart = point;
        }
        return;
    }
    ILegendPort& legend = m_port->Legend();
    // Works on a copy, as LegendRect itself changes when LegendRectChanged reports a new
    // rectangle.
    QRect rect = LegendRect;
    if (legend.CustomPosition()) {
        const QPoint topLeft
            = MoveFreeLegend(rect, point - LegendDragStart, m_port->PlotBottom(), m_port->Rect().width());
        legend.SetPosition(topLeft);
        rect.moveTopLeft(topLeft);
        if (point != LegendDragStart)
            LegendMoved = true;
    } else {
        TLegendAlignment alignment = legend.Alignment();
        // Returning here leaves LegendDragStart where it was, so short moves add up until they
        // reach a docking side.
        if (!DockedLegendDragTarget(DragStartAlignment, LegendDragStart, point, m_port->Rect(), alignment))
            return;
        legend.SetAlignment(alignment);
        UpdateLegendMargin();
    }
    // The lower bound of 1 keeps the drag alive, since a negative x would read as no drag: a
    // pointer at x = -5 is stored as 1. The inner max keeps the upper bound from falling below the
    // lower one, which std::clamp requires.
    LegendDragStart = QPoint(std::clamp(x, 1, std::max(1, rect.right())), std::clamp(y, 1, std::max(1, rect.bottom())));
}

void TChartCurveLogic::ChartMouseUp()
{
    if (!ChartAlive())
        return;
    m_port->SetHandCursor(false);
    // A release that arrives while a legend selection is still running, for instance from within
    // its callbacks, ends here and starts no second selection.
    if (SelectingByLegend) {
        SelectingByLegend = false;
        return;
    }
    ILegendPort& legend = m_port->Legend();
    if (LegendDragStart.x() >= 0) {
        if (LegendMoved && legend.CustomPosition()) {
            QPoint topLeft = legend.Position();
            if (DropFreeLegend(topLeft, m_port->PlotBottom())) {
                legend.SetAlignment(laRight);
                legend.SetPosition(topLeft);
            }
        } else if (!LegendMoved) {
            // A press on the legend that has not moved a free legend counts as a click on an
            // entry. While the flag is set, presses and moves are ignored.
            SelectingByLegend = true;
            SelectCurveAtLegendPoint(LegendDragStart.x(), LegendDragStart.y());
            SelectingByLegend = false;
        }
    }
    // Back to "no drag", for the legend and the pan alike.
    LegendDragStart = QPoint(-1, -1);
    PanStart = QPoint(-1, -1);
    LegendMoved = false;
    legend.SetDragFrame(false);
    DragStartAlignment = legend.Alignment();
}

void TChartCurveLogic::LegendRectChanged(const QRect& rect)
{
    LegendRect = rect;
}

void TChartCurveLogic::UpdateLegendMargin()
{
    if (!ChartAlive())
        return;
    ILegendPort& legend = m_port->Legend();
    // The left margin belongs to the legend while it is docked left, and to the chart otherwise. A
    // chart margin of 50 becomes a legend margin of 50 and a chart margin of 0, and goes back once
    // the legend leaves that side. The tests for 0 let repeated calls pass without wiping the
    // stored value.
    if (legend.CustomPosition() || legend.Alignment() != laLeft) {
        if (legend.HorizMargin() != 0) {
            m_port->SetMarginLeft(legend.HorizMargin());
            legend.SetHorizMargin(0);
        }
    } else if (m_port->Margins().left() != 0) {
        legend.SetHorizMargin(m_port->Margins().left());
        m_port->SetMarginLeft(0);
    }
}

void TChartCurveLogic::ChartRedrawn()
{
    if (!ChartAlive())
        return;
    ILegendPort& legend = m_port->Legend();
    if (legend.Visible() && legend.CustomPosition()) {
        // Until a rectangle has been reported LegendRect is empty, and the size hint stands in for
        // it.
        const QSize size = LegendRect.isEmpty() ? legend.SizeHint() : LegendRect.size();
        const QPoint place = KeepFreeLegendInside(QRect(legend.Position(), size), m_port->Rect().width());
        if (place != legend.Position())
            legend.SetPosition(place);
    }
    UpdateLegendMargin();
}

void TChartCurveLogic::SetLegendVisible(bool visible)
{
    if (!ChartAlive())
        return;
    if (m_port->Legend().Visible() != visible)
        m_port->Legend().SetVisible(visible);
    ChartRedrawn();
}

bool TChartCurveLogic::IsLegendVisible() const
{
    return ChartAlive() && m_port->Legend().Visible();
}

void TChartCurveLogic::SetCustomLegendPosition(bool custom)
{
    if (ChartAlive() && custom != CustomLegendPosition) {
        CustomLegendPosition = custom;
        m_port->Legend().SetCustomPosition(custom);
    }
    ChartRedrawn();
}

TChartSeries* TChartCurveLogic::GetSeries(int32_t index) const
{
    return index >= 0 && index < int32_t(Curves.size()) ? Curves[size_t(index)].Series : nullptr;
}

int32_t TChartCurveLogic::FindPointIndexByX(double value) const
{
    // SelectedIndex is -1 without a selection; GetSeries turns that into null, and the result is
    // -1.
    const TChartSeries* series = GetSeries(SelectedIndex);
    if (!series)
        return -1;
    const ISeriesPort& port = m_port->Series();
    return FindNearestPointIndex(port.XValues(series).data(), port.Count(series), value, true);
}

int32_t TChartCurveLogic::FindPointIndexByY(double value) const
{
    const TChartSeries* series = GetSeries(SelectedIndex);
    if (!series)
        return -1;
    const ISeriesPort& port = m_port->Series();
    return FindNearestPointIndex(port.YValues(series).data(), port.Count(series), value, false);
}

double TChartCurveLogic::YExtreme(const TAxisReference* axis, bool activeOnly, bool largest) const
{
    const ISeriesPort& port = m_port->Series();
    double result = kNaN;
    for (const TCurveRecord& rec : Curves) {
        if (!rec.Series || (activeOnly && !port.Active(rec.Series)))
            continue;
        // With a null axis, or one without a chart axis, the curves of all vertical axes count.
        if (axis && axis->Axis && port.VertAxis(rec.Series) != axis->Axis)
            continue;
        double minimum, maximum;
        port.YRange(rec.Series, minimum, maximum);
        const double value = largest ? maximum : minimum;
        // NaN stands for "nothing found yet", so the first real value is taken whatever its size.
        // Maxima of NaN, 3 and 7 give 7; if no curve has a value the result stays NaN.
        if (!std::isnan(value) && (std::isnan(result) || (largest ? value > result : value < result)))
            result = value;
    }
    return result;
}

double TChartCurveLogic::GetMaxYValue(TAxisReference* axis, bool activeOnly) const
{
    return YExtreme(axis, activeOnly, true);
}

double TChartCurveLogic::GetMinYValue(TAxisReference* axis, bool activeOnly) const
{
    return YExtreme(axis, activeOnly, false);
}

void TChartCurveLogic::SetCurveData(
    int32_t index, TEvaluationData* data, const TCellArrayArray& wells, int32_t groupIndex, bool ownsData)
{
    if (index >= 0 && index < int32_t(Curves.size())) {
        TCurveRecord& rec = Curves[size_t(index)];
        // Data that the record owned is freed when replaced. Passing the same pointer again must
        // not free it, as it is stored once more below.
        if (rec.OwnsData && rec.Data != data)
            delete rec.Data;
        rec.Data = data;
        rec.Wells = wells;
        rec.GroupIndex = groupIndex;
        rec.OwnsData = ownsData;
    }
    // Whether a point is active is decided from the record, so its colours are renewed after the
    // record changes.
    ApplyPointStates(index);
}

QString TChartCurveLogic::GetMarksTipText(const QString& markText) const
{
    const ISeriesPort& port = m_port->Series();
    // A line without visible points has no point to describe, so the tip is given the curve's
    // title as well.
    const bool withoutPoints = HoverSeries && port.IsLine(HoverSeries) && !port.PointsShown(HoverSeries);
    return CurveTipText(
        withoutPoints, withoutPoints ? port.Title(HoverSeries) : QString(), YFormat, TipPrefix, markText);
}

QString TChartCurveLogic::GetPointMarkText(TChartSeries* series, int32_t index) const
{
    const ISeriesPort& port = m_port->Series();
    // The index is checked against the series' present count before the value arrays are read; a
    // mark without a point gets an empty text.
    if (!series || index < 0 || index >= port.Count(series))
        return QString();
    const bool valueOnly = ChartAlive() && m_port->TipShowsValueOnly();
    return CurvePointMarkText(
        port.XValues(series)[size_t(index)], port.YValues(series)[size_t(index)], XFormat, YFormat, valueOnly);
}

void TChartCurveLogic::ClearSeries(bool unregisterSettings)
{
    if (ChartAlive()) {
        ISeriesPort& port = m_port->Series();
        m_port->LockDrawing(true);
        for (TCurveRecord& rec : Curves) {
            // Unregistering needs the series while it still exists, because its id is made from
            // the title.
            if (rec.Series && unregisterSettings)
                UnregisterSeriesSettings(rec.Series);
            if (rec.Series)
                port.SetActive(rec.Series, false);
        }
        // Removal starts once all series are inactive, so none is still active while others are
        // being taken out.
        for (TCurveRecord& rec : Curves)
            m_port->RemoveSeries(rec.Series);
        m_port->LockDrawing(false);
    }
    // Also runs when the chart is already gone, so the records and their owned data go in either
    // case.
    ForgetCurves();
}

void TChartCurveLogic::UpdateAxisLabels(TAxisReference* axisRef)
{
    if (!ChartAlive() || !axisRef || !axisRef->Axis)
        return;
    TChartAxis* axis = axisRef->Axis;
    const TAxisScale scale = axisRef->Port()->Scale();
    if (scale.Logarithmic) {
        // A logarithmic axis gets a desired increment of 0 in place of a computed one.
        m_port->SetDesiredIncrement(axis, 0);
    } else if (axisRef->AutoIncrement) {
        const int available = LabelSpace();
        m_port->SetDesiredIncrement(axis,
            ComputeLabelIncrement(scale, axisRef->NumberFormat, available,
                [this, axis](const QString& text) { return m_port->TextWidth(axis, text); }));
        // The chart applies the same rule again whenever it lays the axis out at another range or width.
        m_port->SetIncrementFormat(axis, axisRef->NumberFormat);
    }
    m_port->SetMinorGrid(axis, scale.Logarithmic);
    // A new increment can change the labels at the right end, which that margin has to fit.
    UpdateRightMargin();
}

void TChartCurveLogic::UpdateRightMargin()
{
    if (!ChartAlive())
        return;
    TChartAxis* bottom = m_port->BottomAxis();
    double minimum, maximum;
    GetPortRange(m_port->AxisPort(bottom), minimum, maximum);
    if (std::isnan(maximum))
        return;
    // Half of the last label reaches beyond the end of the axis, and 10 pixels are added: a label
    // 44 wide gives 22 + 10 = 32.
    m_port->SetMarginRight(m_port->LabelWidth(bottom, maximum) / 2 + 10);
}

int TChartCurveLogic::LabelSpace() const
{
    // What the side margins leave of the chart's width: 800 with margins of 50 and 32 gives 718.
    // Without a chart it is 0.
    return ChartAlive() ? m_port->Rect().width() - m_port->Margins().left() - m_port->Margins().right() : 0;
}

} // namespace kivo
