/*
 * Adds to a spectrum chart movable wavelength lines with labels, a colour bar behind the plot and
 * a 3-D view. WavelengthLines, LineLabels and LabelTimers are parallel lists, so one index names a
 * line, its label and its hide timer. A line's Tag holds the top of its fixed label, or -1:
 * StoreLabelPositions writes it before labels move or vanish, and PositionWavelengthLabels reads
 * it back. Changes of range or size empty BitmapCache, and DrawSpectrumBackground then paints the
 * bar anew and places the labels. BeforeBitmap and AfterBitmap enclose a bitmap rendering, with
 * Rendering set in between.
 */
#include "charts/widgets/SpectrumCurveController.h"

#include "charts/ChartDialogHook.h"
#include "charts/SignalCurveRules.h"
#include "charts/SpectrumRules.h"
#include "charts/curves/SpectrumCurveData.h"
#include "charts/widgets/plot/Chart.h"
#include "charts/widgets/plot/ChartSeries.h"
#include "charts/widgets/plot/SurfaceSeries.h"
#include "core/GlobalGui.h"
#include "core/GlobalPaths.h"
#include "core/settings/ProgramOptions.h"
#include "core/widgets/HintWindows.h"
#include "model/EvaluationData.h"
#include "views/ValueContainer.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kivo {

namespace {

// How long a hovered label stays.
constexpr int LabelHidePause = 2500;

// A wavelength line spans its vertical axis and must not widen it.
class TWavelengthLine : public TFastLineSeries {
public:
    using TFastLineSeries::TFastLineSeries;
    // NaN stands for no range at all, while the horizontal range is still reported as for an
    // ordinary line.
    void GetValueRange(bool horizontal, double& minimum, double& maximum, double& positiveMinimum) const override
    {
        if (horizontal)
            TFastLineSeries::GetValueRange(horizontal, minimum, maximum, positiveMinimum);
        else
            minimum = maximum = positiveMinimum = kNaN;
    }
};

int bandTop(const TChartAxis* axis)
{
    return axis->Axis()->axisRect()->rect().top();
}

int bandBottom(const TChartAxis* axis)
{
    return axis->Axis()->axisRect()->rect().bottom();
}

} // namespace

TSpectrumCurveController::TSpectrumCurveController(TChart* chart)
    : TCurveController(chart)
    , TSpectrumCurvePlot(static_cast<TCrosshairCurveController&>(*this))
{
    // Must precede InitAxes, which hands XFormat to the wavelength axis.
    XFormat = InitNumberFormat(vWavelength, ChartProcessType);
    SetRangeMode(false);
    ResetBitmapCache();
    if (TChartRenderer* renderer = ChartRendererOf(*this)) {
        renderer->BeforeBitmap = [this] { BeforeBitmap(); };
        renderer->AfterBitmap
            = [this](TZEPBitmap* bitmap, const TRenderedChart& rendered) { AfterBitmap(bitmap, rendered); };
    }
    if (Chart) {
        Chart->SetAllowZoom(true);
        Chart->SetBackImage(QImage());
    }
    // Creates DepthAxis, whose axis and title the 3-D view below takes over.
    InitAxes(false);
    if (Chart) {
        m_view3D = new TChart3DView(Chart.data(), DepthAxis ? DepthAxis->Axis : nullptr);
        m_view3D->DepthTitle = DepthAxis ? DepthAxis->Title : QString();
        // The depth axis goes with the chart, which a page that took it may delete first.
        m_depthGone = QObject::connect(chart, &QObject::destroyed, [this] {
            if (DepthAxis)
                DepthAxis->Axis = nullptr;
        });
        Chart->SetMarginBottom(SpectrumViewMargins(false, Chart->height()).Bottom);
    }
}

TSpectrumCurveController::~TSpectrumCurveController()
{
    // The connection has no receiver object that would end it, and its lambda holds this. Left in
    // place, it would run on a destroyed controller when the chart goes later.
    QObject::disconnect(m_depthGone);
    UnregisterSpectrumAxes();
    RemoveChromaticLines();
}

// Leaves the cache without a picture, so the next DrawSpectrumBackground paints even when it is
// not forced.
void TSpectrumCurveController::ResetBitmapCache()
{
    BitmapCache.Start = 0;
    BitmapCache.End = 999.0;
    BitmapCache.Bitmap = QImage();
}

// Axes.

void TSpectrumCurveController::InitAxes(bool reg)
{
    // The settings registry must let go of the old axis references before the base sets the axes
    // up again.
    UnregisterSpectrumAxes();
    TCurveController::InitAxes(reg);
    if (!XAxis)
        return;
    TAxisReference& x = *XAxis;
    InitWavelengthAxis(x, XFormat);
    if (x.Axis) {
        x.Axis->SetAutomatic(true);
        x.Axis->SetTitle(x.Title);
    }
    if (reg) {
        if (IChartSettingsRegistry* registry = GetChartSettingsRegistry())
            registry->RegisterSpectrumAxis(XAxis.get(), true);
    }
    // Made once and kept: a later InitAxes call reuses the depth axis and adds no second helper
    // axis to the chart.
    if (!DepthAxis) {
        DepthAxis = std::make_unique<TAxisReference>(this);
        TAxisReference& d = *DepthAxis;
        InitCycleDepthAxis(d);
        if (Chart) {
            // The depth axis is drawn by the 3-D view only.
            d.Axis = Chart->AddHelperAxis(true);
            d.Axis->SetPenWidth(AxisWidth);
            d.Axis->SetTickWidth(AxisWidth);
            d.Axis->SetLogarithmic(false);
            d.Axis->SetMinMax(0, 1);
            d.Axis->SetAutomaticMaximum(true);
            d.Axis->SetDesiredIncrement(0);
            d.Axis->SetTitle(d.Title);
        }
    }
    ResetBitmapCache();
    DrawSpectrumBackground(false, true);
}

void TSpectrumCurveController::ClearSeries(bool unregisterSettings)
{
    TCurveController::ClearSeries(unregisterSettings);
    ForgetSpectra();
}

void TSpectrumCurveController::SelectCurve(int32_t index)
{
    TCurveController::SelectCurve(index);
    ShowSelectedCurve(index);
}

// Wavelength lines.

double TSpectrumCurveController::LineWavelength(int32_t index) const
{
    // Callers may pass an index below 0 straight from a hit test that found nothing; it gives NaN,
    // as does an index past the end.
    return index < 0 || index >= int32_t(WavelengthLines.size()) ? kNaN : WavelengthOf(WavelengthLines[size_t(index)]);
}

void TSpectrumCurveController::AddWavelengthLines(const TEvaluationDataList& data)
{
    if (!XAxis || Curves.empty())
        return;
    for (int i = 0; i < data.Count(); ++i) {
        // The chromatic's excitation filter holds the wavelength the item was cut out at.
        if (const TEvaluationData* item = data.GetData(i))
            AddWavelengthLine(ChromaticWavelength(item));
    }
}

TFastLineSeries* TSpectrumCurveController::AddWavelengthLine(double wavelength)
{
    // A line borrows both axes from the first curve, so without curves there is nothing to attach
    // it to. NaN marks an item without a usable wavelength.
    if (!Chart || !XAxis || Curves.empty() || std::isnan(wavelength))
        return nullptr;
    const TChartSeries* first = Curves.front().Series;
    auto* line = new TWavelengthLine(Chart.data(), first->HorizAxis(), first->VertAxis());
    line->SetShowInLegend(false);
    line->SetLinePen({true, 1, DefaultLineWidth + 3});
    line->OnMouseEnter = [this](TChartSeries* s) { TChartCurveLogic::SeriesMouseEnter(s); };
    line->OnMouseLeave = [this](TChartSeries* s) { TChartCurveLogic::SeriesMouseLeave(s); };
    // The points must be set before registration, which reads the first x value for the title and
    // the label position.
    PlaceWavelengthLine(line, wavelength);
    line->SetActive(true);
    RegisterWavelengthLine(line);
    return line;
}

QWidget* TSpectrumCurveController::LabelParent() const
{
    // Labels sit beside the chart in its parent when there is one. Their positions are then in the
    // parent's coordinates, which is why callers add the chart's own x and y.
    return Chart && Chart->parentWidget() ? Chart->parentWidget() : Chart.data();
}

double TSpectrumCurveController::LinePixel(double wavelength) const
{
    if (!Chart || std::isnan(wavelength))
        return kNaN;
    if (View3D) {
        const T3DFrame frame(*Chart, DepthAxis ? DepthAxis->Axis : nullptr);
        // In 3-D the pixel depends on depth and height too. The line is measured at the least
        // depth and half the signal height: with signals from 0 to 200, at 100.
        return frame.Project(wavelength, frame.DepthMinimum(), (frame.SignalMinimum() + frame.SignalMaximum()) / 2).x();
    }
    return Chart->BottomAxis()->Axis()->coordToPixel(wavelength);
}

void TSpectrumCurveController::RegisterWavelengthLine(TFastLineSeries* line)
{
    if (!line || !Chart)
        return;
    // Cleared before the settings are registered. A Tag above 0 afterwards is a label top that
    // came with them, and the label is then shown fixed at that height.
    line->Tag = -1;
    const double wavelength = line->Count() > 0 ? line->XValue(0) : kNaN;
    line->SetTitle(WavelengthLineTitle(wavelength));
    WavelengthLines.emplace_back(line);
    const int32_t index = int32_t(WavelengthLines.size()) - 1;
    if (IChartSettingsRegistry* registry = GetChartSettingsRegistry())
        registry->RegisterChromaticLineSettings(line, index);
    auto* label = new TFixableHintWindow(LabelParent());
    LineLabels.emplace_back(label);
    // Each line adds one entry to all three lists, even if the timer is only made on first use;
    // otherwise the shared index would break.
    LabelTimers.emplace_back(nullptr);
    if (line->Tag > 0) {
        label->ShowText(line->Title(), true);
        const int chartLeft = LabelParent() == Chart.data() ? 0 : Chart->x();
        // The label stands 10 pixels right of the line. With the line at pixel 240 and the chart
        // at x 30 in its parent, its left edge is 280.
        label->SetFixedPosition(true, int(std::lround(LinePixel(wavelength))) + chartLeft + 10, line->Tag, true);
        label->ShowHint();
    }
}

// With hover the label appears and its hide timer starts. Without it only the text is brought up
// to date, as during a drag, and a hidden label is not shown by this method.
void TSpectrumCurveController::ShowWavelengthLabel(int32_t index, bool hover)
{
    if (index < 0 || index >= int32_t(WavelengthLines.size()) || !WavelengthLines[size_t(index)]
        || WavelengthLines[size_t(index)]->Count() == 0 || !LineLabels[size_t(index)])
        return;
    QPointer<QTimer>& timer = LabelTimers[size_t(index)];
    if (!timer) {
        // The timer is a child of its label and is deleted with it.
        timer = new QTimer(LineLabels[size_t(index)]);
        timer->setSingleShot(true);
        timer->setInterval(LabelHidePause);
        QTimer* raw = timer.data();
        // The timer passes itself along, so that its timeout hides just the label it belongs to.
        QObject::connect(raw, &QTimer::timeout, raw, [this, raw] { HideWavelengthLabels(raw); });
    }
    if (hover) {
        // Hides every label and stops every timer, this one included, so the start has to come
        // afterwards.
        HideWavelengthLabels(nullptr);
        timer->start();
    }
    TFastLineSeries* line = WavelengthLines[size_t(index)];
    line->SetTitle(WavelengthLineTitle(line->XValue(0)));
    TFixableHintWindow* label = LineLabels[size_t(index)];
    // Passes the present fixed state on, so that new text does not release a label the user has
    // pinned.
    label->ShowText(line->Title(), label->IsFixed());
    if (hover) {
        label->ShowHint();
        label->update();
    }
}

// A null timer means all labels; otherwise only the entry with that timer is touched.
void TSpectrumCurveController::HideWavelengthLabels(QTimer* timer)
{
    for (size_t i = 0; i < LineLabels.size(); ++i) {
        if (timer && LabelTimers[i] != timer)
            continue;
        if (LineLabels[i])
            LineLabels[i]->HideHint();
        if (LabelTimers[i])
            LabelTimers[i]->stop();
    }
}

void TSpectrumCurveController::PositionWavelengthLabels()
{
    // During an update the axis ranges may still change, so placing waits for a call made after it
    // has ended.
    if (!Chart || Busy)
        return;
    const int chartLeft = LabelParent() == Chart.data() ? 0 : Chart->x();
    const int chartTop = LabelParent() == Chart.data() ? 0 : Chart->y();
    for (size_t i = 0; i < WavelengthLines.size(); ++i) {
        TFastLineSeries* line = WavelengthLines[i];
        TFixableHintWindow* label = LineLabels[i];
        // Only fixed labels have a place to keep. Two points are needed because both ends of the
        // line are read below.
        if (!line || !label || !line->Active() || !label->IsFixed() || line->Count() < 2)
            continue;
        label->ShowText(line->Title(), true);
        const double x = LinePixel(line->XValue(0));
        int top = line->Tag;
        if (line->VertAxis()) {
            const QCPAxis* axis = line->VertAxis()->Axis();
            // The ends of the line are converted to the label parent's coordinates, as the stored
            // top already is, before the top is limited by them.
            top = ClampWavelengthLabelTop(top, int(std::lround(axis->coordToPixel(line->YValue(0)))) + chartTop,
                int(std::lround(axis->coordToPixel(line->YValue(1)))) + chartTop);
        }
        label->SetFixedPosition(true, int(std::lround(x)) + chartLeft + 10, top, true);
        label->ShowHint();
    }
}

void TSpectrumCurveController::StoreLabelPositions()
{
    for (size_t i = 0; i < WavelengthLines.size(); ++i) {
        if (!WavelengthLines[i])
            continue;
        const TFixableHintWindow* label = LineLabels[i];
        // Only a fixed label has its top remembered; with -1 a place stored earlier is forgotten.
        WavelengthLines[i]->Tag = label && label->IsFixed() ? label->y() : -1;
    }
}

void TSpectrumCurveController::UnregisterLines()
{
    // Lines are unregistered by the index they were registered under, so this must run while
    // WavelengthLines is still filled.
    if (IChartSettingsRegistry* registry = GetChartSettingsRegistry()) {
        for (int32_t i = 0; i < int32_t(WavelengthLines.size()); ++i)
            registry->UnregisterChromaticLine(i);
    }
}

void TSpectrumCurveController::RemoveChromaticLines()
{
    // Timers go first: they are children of the labels, and a timeout must not find the lists half
    // emptied.
    for (QPointer<QTimer>& timer : LabelTimers)
        delete timer.data();
    LabelTimers.clear();
    // Has to come before the labels are released, so that the Tags are current when the lines are
    // unregistered.
    StoreLabelPositions();
    for (QPointer<TFixableHintWindow>& label : LineLabels) {
        if (label) {
            label->HideHint(true);
            label->Release();
        }
    }
    LineLabels.clear();
    UnregisterLines();
    if (Chart) {
        // The series are removed only after unregistering, since the registry was given pointers
        // to them.
        for (const QPointer<TFastLineSeries>& line : WavelengthLines)
            Chart->RemoveSeries(line);
    }
    WavelengthLines.clear();
    ForgetLineDrag();
}

int32_t TSpectrumCurveController::HitTestWavelengthLine(int32_t x)
{
    // Missing and inactive lines keep NaN in both lists, so that the index found is also the index
    // in WavelengthLines.
    std::vector<double> wavelengths(WavelengthLines.size(), kNaN);
    std::vector<double> pixels(WavelengthLines.size(), kNaN);
    for (int32_t i = 0; i < int32_t(WavelengthLines.size()); ++i) {
        const double wavelength = LineWavelength(i);
        if (std::isnan(wavelength) || !WavelengthLines[size_t(i)]->Active())
            continue;
        wavelengths[size_t(i)] = wavelength;
        pixels[size_t(i)] = LinePixel(wavelength);
    }
    return HitTestLines(wavelengths, pixels, x);
}

int32_t TSpectrumCurveController::MoveWavelengthLine(double x)
{
    const bool dragging = DraggedLine >= 0 && DraggedLine < int32_t(WavelengthLines.size());
    // Without a valid DraggedLine a null line is passed on, which leaves that case to
    // MoveDraggedLine.
    return MoveDraggedLine(dragging ? WavelengthLines[size_t(DraggedLine)].data() : nullptr, x);
}

void TSpectrumCurveController::MoveWavelengthLineTo(int32_t line, double wavelength)
{
    // Uses the same path as a mouse drag by posing as one for the length of the call; the -1 at
    // the end closes it again.
    DraggedLine = line;
    MoveWavelengthLine(wavelength);
    if (line >= 0 && line < int32_t(WavelengthLines.size()))
        ShowWavelengthLabel(line, false);
    DraggedLine = -1;
}

// Mouse.

void TSpectrumCurveController::ChartMouseDown(int32_t x, int32_t y, Qt::KeyboardModifiers shift)
{
    // The base gets the press first. If it began a crosshair, pan or legend drag, that drag wins
    // over a wavelength line under the pointer.
    TCurveController::ChartMouseDown(x, y, shift);
    if (!Chart || Busy || View3D || DraggingVLine || DraggingHLine || PanStart.x() >= 0 || LegendDragStart.x() >= 0)
        return;
    const int32_t hit = HitTestWavelengthLine(x);
    // A hit of -1 arrives here with a NaN wavelength. Only when a drag really begins is hit used
    // as an index below.
    if (!BeginLineDrag(hit, LineWavelength(hit)))
        return;
    // A line drag is no zoom.
    Chart->SetAllowZoom(false);
    TFastLineSeries* line = WavelengthLines[size_t(hit)];
    line->SetLinePen({true, 0, line->LinePen().Width});
    ShowWavelengthLabel(hit, false);
}

void TSpectrumCurveController::ChartMouseMove(int32_t x, int32_t y)
{
    if (!Chart || Busy)
        return;
    // Without a line drag the base handles the move, and what follows deals with zooming and
    // hovering. The line drag itself comes after this block.
    if (DraggedLine < 0 || View3D) {
        TCurveController::ChartMouseMove(x, y);
        // The zoom rectangle changes the range: the colour bar is painted anew when it is released.
        if (Chart->ZoomDragging()) {
            ResetBitmapCache();
            DraggedLine = -1;
            m_zoomDrawn = true;
        }
        // No hover label or resize cursor while something else is being dragged.
        if (DraggedLine >= 0 || PanStart.x() >= 0 || LegendDragStart.x() >= 0)
            return;
        const int32_t hit = HitTestWavelengthLine(x);
        if (hit >= 0 && !View3D)
            Chart->setCursor(Qt::SizeHorCursor);
        if (HoverLine(hit))
            ShowWavelengthLabel(hit, true);
        return;
    }
    if (Rendering)
        return;
    // The update and the repaint stop enclose the whole step, so that moving the line and changing
    // its label reach the screen together.
    SetUpdating(true);
    Chart->SetAutoRepaint(false);
    Chart->setCursor(Qt::PointingHandCursor);
    // Turns the pointer's pixel into a wavelength on the bottom axis, so the line follows the
    // mouse.
    MoveWavelengthLine(Chart->BottomAxis()->Axis()->pixelToCoord(x));
    ShowWavelengthLabel(DraggedLine, false);
    SetUpdating(false);
    Chart->SetAutoRepaint(true);
}

void TSpectrumCurveController::ChartMouseUp()
{
    StoreLabelPositions();
    // With no line drag to finish, the release belongs to the base, which may complete a zoom, pan
    // or legend drag.
    if (Busy || DraggedLine < 0 || DraggedLine >= int32_t(WavelengthLines.size())) {
        TCurveController::ChartMouseUp();
        DraggedLine = -1;
        // A zoom has painted the bar already; a rectangle too small to zoom left the cache empty.
        if (m_zoomDrawn)
            DrawSpectrumBackground(false, true);
        m_zoomDrawn = false;
        return;
    }
    MouseOnChart = false;
    if (Chart) {
        Chart->unsetCursor();
        // ChartMouseDown switched zooming off for the drag. It comes back only in the flat view,
        // as Set3DView keeps it off in 3-D.
        Chart->SetAllowZoom(!View3D);
    }
    // Kept in a local because the label is still needed after EndLineDrag has closed the drag.
    const int32_t index = DraggedLine;
    if (TFastLineSeries* line = WavelengthLines[size_t(index)]) {
        // Sets the pen back to what AddWavelengthLine gave it, after the drag used 0, and keeps
        // the width.
        line->SetLinePen({true, 1, line->LinePen().Width});
        ColourWavelengthLine(line);
    }
    EndLineDrag(LineWavelength(index));
    // Shown as if hovered, so the final wavelength can be read until the hide timer runs out.
    ShowWavelengthLabel(index, true);
}

void TSpectrumCurveController::ChartRedrawn()
{
    StoreLabelPositions();
    // While a bitmap is rendered, only the base reacts. The colour bar and background were taken
    // away for it and must not be painted back in between.
    if (Rendering || !Chart) {
        TCurveController::ChartRedrawn();
        return;
    }
    SetUpdating(true);
    TCurveController::ChartRedrawn();
    // The labels were spaced while the chart may have been hidden at another size.
    UpdateAxisLabels(XAxis.get());
    for (TAxisReference* axisRef : Axes)
        UpdateAxisLabels(axisRef);
    // The redraw may come from a new size or range. With the cache empty, the unforced call at the
    // end paints in any case.
    ResetBitmapCache();
    SetUpdating(false);
    // Comments and labels are placed only after the update has ended, since
    // PositionWavelengthLabels returns at once while Busy.
    PlaceComments();
    DrawSpectrumBackground(false, true);
}

// Zoom and scroll.

void TSpectrumCurveController::ResetAxes()
{
    // The labels are hidden before the axes change, so they do not stay at pixels that no longer
    // match their wavelengths.
    for (const QPointer<TFixableHintWindow>& label : LineLabels) {
        if (label)
            label->HideHint(true);
    }
    TCurveController::ResetAxes();
    DrawSpectrumBackground(true, true);
}

void TSpectrumCurveController::ZoomToRectangle(const QRect& rect)
{
    for (const QPointer<TFixableHintWindow>& label : LineLabels) {
        if (label)
            label->HideHint(true);
    }
    TCurveController::ZoomToRectangle(rect);
    DrawSpectrumBackground(true, true);
}

void TSpectrumCurveController::ScrollX(int32_t pixels)
{
    TCurveController::ScrollX(pixels);
    // Not forced: the bar is repainted only if the cache check finds that it no longer fits the
    // range.
    DrawSpectrumBackground(false, true);
}

void TSpectrumCurveController::StoreLabelWidths()
{
    TCurveController::StoreLabelWidths();
    // The depth axis is held apart from Axes, so its label width is stored here.
    if (DepthAxis)
        DepthAxis->LabelWidth = DepthAxis->MaxLabelWidth;
}

void TSpectrumCurveController::RestoreLabelWidths(bool restore)
{
    TCurveController::RestoreLabelWidths(restore);
    // With restore false the remembered width is dropped by setting it to -1.
    if (DepthAxis)
        DepthAxis->MaxLabelWidth = restore ? DepthAxis->LabelWidth : -1;
}

// The axis reference is passed by reference because a rebuild may replace it; the caller then
// holds the new one, or null if none was found.
void TSpectrumCurveController::ApplyAxisSettings(TAxisReference*& axisRef, bool)
{
    if (!axisRef || !Chart)
        return;
    ResetBitmapCache();
    Chart->SetAutoRepaint(false);
    if (Callbacks.OnAxisRebuild && axisRef->Axis) {
        bool rebuilt = false;
        bool log = axisRef->Axis->Logarithmic();
        double minimum, maximum;
        GetAxisRange(axisRef->Axis, minimum, maximum);
        // Read before the callback, as the old reference may be gone once the axis has been
        // rebuilt.
        const int32_t id = axisRef->ID;
        const uint8_t position = axisRef->Position;
        Callbacks.OnAxisRebuild(position, axisRef->Axis->Logarithmic(), rebuilt, log, maximum, minimum);
        if (rebuilt)
            axisRef = RebuiltAxis(position, id);
    }
    // Checked again, because looking up the rebuilt axis can come back empty.
    if (axisRef)
        axisRef->StoreScaling();
    DrawSpectrumBackground(false, true);
    Chart->SetAutoRepaint(true);
}

void TSpectrumCurveController::LoadAxisData(int32_t id)
{
    if (TAxisReference* axisRef = AxisOfId(id))
        GetChartDialogHook()->ShowAxisData(this, axisRef);
}

void TSpectrumCurveController::ShowChart(bool show)
{
    if (!show) {
        // Places and registrations are dealt with while the chart still shows. When it is shown
        // again the labels come last, since their pixels depend on the laid out chart.
        StoreLabelPositions();
        UnregisterLines();
        HideWavelengthLabels(nullptr);
        TCurveController::ShowChart(show);
        return;
    }
    TCurveController::ShowChart(show);
    PositionWavelengthLabels();
}

void TSpectrumCurveController::UpdateChartLayout(bool force, double scale)
{
    TCurveController::UpdateChartLayout(force, scale);
    if (!Chart || force)
        return;
    for (const QPointer<TFixableHintWindow>& label : LineLabels) {
        // Labels are usually siblings of the chart, so a layout could leave them underneath it.
        if (label && label->isVisible())
            label->raise();
    }
}

// 3-D view.

void TSpectrumCurveController::Set3DView(bool on)
{
    if (!Chart)
        return;
    // The switch changes every line's pixel, so the label places are saved first.
    StoreLabelPositions();
    View3D = on;
    Chart->SetView3D(on);
    Chart->SetAllowZoom(!on);
    const TSpectrumMargins margins = SpectrumViewMargins(on, Chart->height());
    Chart->SetMarginBottom(margins.Bottom);
    if (on) {
        Chart->SetMarginTop(margins.Top);
        Update3DAxisLabels();
        HideComments();
        return;
    }
    // Takes back the label sizes, separations and title angle that Update3DAxisLabels set.
    TChartAxis* bottom = Chart->BottomAxis();
    bottom->SetLabelSize(0);
    bottom->SetLabelSeparation(10);
    bottom->SetTitleAngle(0);
    for (TAxisReference* axisRef : Axes) {
        if (axisRef->Axis) {
            axisRef->Axis->SetLabelSize(0);
            axisRef->Axis->SetLabelSeparation(10);
        }
    }
    Chart->SetMarginTop(margins.Top);
    Chart->SetMarginRight(2);
    UpdateChartLayout(false, 1.0);
    ShowComments();
    // Forced, because the cache may hold the white strip of the 3-D view for the very same range.
    DrawSpectrumBackground(true, true);
}

void TSpectrumCurveController::Update3DAxisLabels()
{
    if (!Chart)
        return;
    TChartAxis* bottom = Chart->BottomAxis();
    if (!Curves.empty() && Curves.front().Series) {
        double low, high;
        FiniteRange(Curves.front().Series->XValues(), low, high);
        // A first curve without finite x values gives no edge to measure, and the title angle
        // stays as it was.
        if (!std::isnan(low)) {
            const T3DFrame frame(*Chart, DepthAxis ? DepthAxis->Axis : nullptr);
            const QPointF a = frame.Project(low, frame.DepthMinimum(), frame.SignalMinimum());
            const QPointF b = frame.Project(high, frame.DepthMinimum(), frame.SignalMinimum());
            // The title follows the projected lower edge. If its ends lie at (100, 400) and (400,
            // 460), the angle is worked out from 300 across and 60 down.
            bottom->SetTitleAngle(
                Spectrum3DAxisAngle(int(std::lround(b.x() - a.x())), int(std::lround(b.y() - a.y()))));
        }
    }
    const T3DAxisLabels labels = Spectrum3DAxisLabels(Chart->Zoom3D());
    std::vector<TChartAxis*> axes = {bottom};
    if (DepthAxis && DepthAxis->Axis)
        axes.push_back(DepthAxis->Axis);
    for (TAxisReference* axisRef : Axes) {
        if (axisRef->Axis)
            axes.push_back(axisRef->Axis);
    }
    for (TChartAxis* axis : axes) {
        // A size of 0 leaves the choice to the axis, the same value Set3DView uses when going back
        // to the flat view.
        axis->SetLabelSize(labels.AutomaticSize ? 0 : labels.Size);
        axis->SetLabelSeparation(labels.Separation);
    }
    if (labels.AutomaticSize) {
        Chart->SetMarginRight(2);
    } else {
        Chart->SetMarginLeft(0);
        Chart->SetMarginRight(0);
    }
    if (DepthAxis && DepthAxis->Axis) {
        double low, high;
        DepthAxis->Axis->GetRange(low, high);
        const double increment = SpectrumDepthIncrement(high - low);
        // An increment of 0 or less keeps the spacing already set.
        if (increment > 0)
            DepthAxis->Axis->SetDesiredIncrement(increment);
    }
    if (m_view3D)
        m_view3D->DepthTitle = DepthAxis ? DepthAxis->Title : QString();
    Chart->Changed();
}

// Colour bar and background.

void TSpectrumCurveController::DrawSpectrumBackground(bool force, bool withColours)
{
    if (!Chart || Chart->width() <= 0 || !XAxis || !XAxis->Axis || Axes.empty() || !Axes.front()->Axis) {
        // Labels are placed even when there is no bar to paint.
        PositionWavelengthLabels();
        return;
    }
    const QRect plot = Chart->PlotRect();
    const int length = plot.width();
    // A chart not laid out yet has no picture to paint the bar into.
    if (length < 1 || Chart->size().isEmpty())
        return;
    double minimum, maximum;
    GetAxisRange(XAxis->Axis, minimum, maximum);
    const bool log = XAxis->Axis->Logarithmic();
    // On a miss the check has to supply a picture for this length and range: after a reset the
    // bitmap is null, and the next condition paints only into one that is not.
    const bool cached = CheckSpectrumBitmapCache(BitmapCache, length, minimum, maximum, SpectrumColourBarHeight);
    if ((!cached || force) && !BitmapCache.Bitmap.isNull()) {
        // The 3-D view gets a white strip, so no flat colour bar shows below it.
        if (View3D)
            BitmapCache.Bitmap.fill(Qt::white);
        else
            PaintSpectrumBitmap(BitmapCache, log, 0);
        ++ColourBarPaints;
        // The band reaches from the top of the first axis to the bottom of the last, and so covers
        // all vertical axes together.
        const int top = bandTop(Axes.front()->Axis);
        const int bottom = bandBottom(Axes.back()->Axis);
        const TProgramOptions options = GetProgramOptions();
        TSpectrumBitmapCache pale;
        const bool withPale = withColours && options.ShowSpectrumBackground && !View3D && bottom > top;
        if (withPale) {
            // The pale picture is a single row high; top and bottom tell the composition which
            // band it is for.
            CheckSpectrumBitmapCache(pale, length, minimum, maximum, 1);
            PaintSpectrumBitmap(pale, log, options.SpectrumBackgroundPaleFactor);
        }
        Chart->SetBackImage(ComposeSpectrumBackground(
            Chart->size(), plot.left(), length, BitmapCache.Bitmap, withPale ? &pale.Bitmap : nullptr, top, bottom));
    }
    PositionWavelengthLabels();
}

// Rendering.

void TSpectrumCurveController::BeforeBitmap()
{
    // Set before anything else, so that redraws caused by the steps below take the short way
    // through ChartRedrawn.
    Rendering = true;
    if (Chart->TitleLines().join(QString()).trimmed().isEmpty())
        Chart->SetTitleLines({SpectrumPrintTitle(int(Curves.size()))});
    // The screen's background is put aside here and given back in AfterBitmap, so the two calls
    // must come as a pair.
    m_backBeforeBitmap = Chart->BackImage();
    Chart->SetBackImage(QImage());
    StoreLabelPositions();
}

void TSpectrumCurveController::AfterBitmap(TZEPBitmap* bitmap, const TRenderedChart& rendered)
{
    if (View3D)
        Update3DAxisLabels();
    // Without a bitmap no labels are drawn, but the state is restored all the same.
    if (bitmap) {
        QPainter painter(bitmap);
        QFont font = painter.font();
        // At a small scale the size could round to 0, for instance from 0.4, and Qt accepts only
        // point sizes above 0.
        font.setPointSize(std::max(1, int(std::lround(rendered.Scale * PrintFontSize))));
        painter.setFont(font);
        painter.setPen(Qt::black);
        const QPoint origin = LabelParent() == Chart.data() ? QPoint() : Chart->pos();
        for (size_t i = 0; i < WavelengthLines.size(); ++i) {
            const TFastLineSeries* line = WavelengthLines[i];
            const TFixableHintWindow* label = LineLabels[i];
            if (!line || !label || !line->Active() || !label->IsFixed())
                continue;
            // Takes off the chart's offset in the parent, as the conversion expects positions
            // within the chart.
            const QPoint place = label->pos() - origin;
            const TRenderedLabel at = RenderedWavelengthLabel(place.x(), place.y(), Chart->width(), Chart->height(),
                Chart->Margins().left(), bitmap->width(), bitmap->height(), rendered.LeftMargin);
            // Qt draws text from its baseline, so the ascent is added to make at.Y the top of the
            // text.
            painter.drawText(QPoint(at.X, at.Y + painter.fontMetrics().ascent()), line->Title());
        }
    }
    // The valleys and peaks stay: the add-wavelength command still finds them after a print.
    Rendering = false;
    ResetBitmapCache();
    // The exchange also empties the member, so the picture is not held until the next rendering.
    Chart->SetBackImage(std::exchange(m_backBeforeBitmap, QImage()));
}

} // namespace kivo
