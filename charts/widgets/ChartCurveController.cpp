/*
 * Keeps a list of curve records beside the series of a chart and handles selection, point colours,
 * legend dragging, axis labels and rendering to pictures. AddLineSeries adds a record and its
 * label slot together, SetCurveData attaches the evaluation data, and ClearSeries undoes both.
 * Mouse handling runs from ChartMouseDown through ChartMouseMove to ChartMouseUp and shares the
 * drag start points, where a negative x means no drag. Rendering changes the live chart to the
 * target size, paints it and puts the old state back, with drawing locked in between. The chart
 * may be destroyed before the controller, so methods test for it first.
 */
#include "charts/widgets/ChartCurveController.h"

#include "charts/ChartDialogHook.h"
#include "charts/curves/CurveTexts.h"
#include "charts/widgets/plot/Chart.h"
#include "charts/widgets/plot/ChartSeries.h"
#include "core/GlobalGui.h"
#include "core/GlobalPaths.h"
#include "core/boxes/MessageBoxes.h"
#include "core/boxes/UserMessages.h"
#include "model/EvaluationData.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

// The colours of extra vertical axes, by axis index modulo 7.
constexpr quint32 ExtraAxisColors[7] = {0x000000, 0xFF0000, 0x0000FF, 0xFF00FF, 0x008080, 0x800080, 0x000080};
// Inactive points are filled grey.
constexpr quint32 InactivePointFill = 0xC0C0C0;
// The series a controller draws as the zero line of a chart.
const QString ZeroLineTitle = QStringLiteral("zeroLine");

// Uses a copy of the title without the mark that SelectCurve adds, so a curve has the same
// settings id whether it is selected or not.
QString seriesSettingsId(const TChartSeries* series)
{
    QString title = series->Title();
    UnmarkText(title);
    return title.trimmed();
}

int labelWidth(const TChartAxis* axis, double value)
{
    return QFontMetrics(axis->LabelFont()).horizontalAdvance(axis->DefaultLabel(value));
}

QFont withPointSize(QFont font, int size)
{
    // QFont accepts only point sizes above zero, so a strongly reduced rendering still gets size
    // 1.
    font.setPointSize(std::max(1, size));
    return font;
}

// Everything a rendering at another size changes, remembered one by one and put back.
class TRenderState {
public:
    // Takes the snapshot, so it has to be built before the first change. It keeps plain pointers
    // to axes and series; none may be removed before Restore.
    explicit TRenderState(TChart& chart)
        : m_chart(chart)
        , m_title(chart.TitleLines())
        , m_titleFont(chart.TitleFont())
        , m_margins(chart.Margins())
        , m_legendFont(chart.Legend()->Font())
        , m_legendLeft(chart.Legend()->Left())
        , m_legendTop(chart.Legend()->Top())
        , m_legendVisible(chart.Legend()->Visible())
        , m_zoom3D(chart.Zoom3D())
    {
        for (TChartAxis* axis : chart.AllAxes())
            m_axes.push_back({axis, axis->TitleFont(), axis->LabelFont(), axis->LabelSize(), axis->PenWidth()});
        for (TChartSeries* series : chart.SeriesList()) {
            auto* line = qobject_cast<TLineSeries*>(series);
            // Series other than TLineSeries have no pointer size; the 0 stored for them is not
            // written back.
            m_series.push_back({series, series->LinePen().Width, line ? line->PointerSize() : 0, series->MarksFont()});
        }
    }

    // Has to be called explicitly, as there is no destructor that does it. Leaving the rendering
    // without this call would keep the print sizes on screen.
    void Restore()
    {
        m_chart.SetTitleLines(m_title);
        m_chart.SetTitleFont(m_titleFont);
        m_chart.SetMargins(m_margins);
        m_chart.Legend()->SetFont(m_legendFont);
        m_chart.Legend()->SetPosition(m_legendLeft, m_legendTop);
        m_chart.Legend()->SetVisible(m_legendVisible);
        m_chart.SetZoom3D(m_zoom3D);
        for (const TAxisState& a : m_axes) {
            a.Axis->SetTitleFont(a.TitleFont);
            a.Axis->SetLabelFont(a.LabelFont);
            a.Axis->SetLabelSize(a.LabelSize);
            a.Axis->SetPenWidth(a.PenWidth);
        }
        for (const TSeriesState& s : m_series) {
            s.Series->SetLineWidth(s.LineWidth);
            if (auto* line = qobject_cast<TLineSeries*>(s.Series))
                line->SetPointerSize(s.PointerSize);
            s.Series->SetMarksFont(s.MarksFont);
        }
    }

private:
    struct TAxisState {
        TChartAxis* Axis;
        QFont TitleFont;
        QFont LabelFont;
        int LabelSize;
        int PenWidth;
    };
    struct TSeriesState {
        TChartSeries* Series;
        int LineWidth;
        int PointerSize;
        QFont MarksFont;
    };
    TChart& m_chart;
    QStringList m_title;
    QFont m_titleFont;
    QMargins m_margins;
    QFont m_legendFont;
    int m_legendLeft;
    int m_legendTop;
    bool m_legendVisible;
    int m_zoom3D;
    std::vector<TAxisState> m_axes;
    std::vector<TSeriesState> m_series;
};

} // namespace

// Axis references and unit-level operations.

IAxisPort* TAxisReference::Port() const
{
    return Axis;
}

// Adds a vertical axis whose line, ticks and grid share one colour family. The caller still has to
// attach series to it.
TChartAxis* CreateCustomAxis(TChart* chart, int32_t index, const QString& title)
{
    if (!chart)
        return nullptr;
    TChartAxis* axis = chart->AddCustomAxis();
    // The values go on their own axes; the chart's plain left axis (-1 to 1) would stand over them unused.
    chart->LeftAxis()->SetVisible(false);
    axis->SetTitle(title);
    axis->SetTitleAngle(90);
    // The colours repeat after seven axes: index 8 takes entry 1, 0xFF0000. The absolute value
    // keeps a negative index inside the table.
    const quint32 color = ExtraAxisColors[std::abs(index) % 7];
    axis->SetColor(color);
    axis->SetPenWidth(AxisWidth);
    axis->SetTickWidth(AxisWidth / 2);
    // Lightened in a copy, so the axis line keeps the full colour.
    quint32 grid = color;
    LightenColor(grid, 1.3);
    axis->SetGridColor(grid);
    return axis;
}

// Without an axis both ends are NaN. UpdateChartLayout and UpdateRightMargin test the maximum for
// this and leave the margin alone.
void GetAxisRange(const TChartAxis* axis, double& minimum, double& maximum)
{
    if (!axis) {
        minimum = maximum = kNaN;
        return;
    }
    axis->GetRange(minimum, maximum);
}

bool SetAxisLogarithmic(TChartAxis* axis, bool log)
{
    if (!axis)
        return false;
    // The rule works on a copy of the scale, so the axis stays untouched when it returns false.
    TAxisScale scale = axis->Scale();
    if (!SetAxisLogarithmic(scale, log))
        return false;
    axis->SetScale(scale);
    return true;
}

bool CheckAxisScaling(
    TAxisReference* axisRef, bool autoScale, bool zeroBased, bool& log, double minimum, double maximum, QString& msg)
{
    if (!axisRef || !axisRef->Axis)
        return false;
    TAxisScale scale = axisRef->Axis->Scale();
    const bool changed = CheckAxisScaling(scale, axisRef->Limits(), autoScale, zeroBased, log, minimum, maximum, msg);
    // Written back whatever the result is, so the axis takes the scale as the rule left it even
    // when false is returned.
    axisRef->Axis->SetScale(scale);
    return changed;
}

// Controller.

TChartCurveController::TChartCurveController(TChart* chart)
    : Chart(chart)
{
    YFormat = InitNumberFormat(vNone, ChartProcessType);
    XFormat = InitNumberFormat(vCycleTimeS, ChartProcessType);
    if (!chart)
        return;
    // Kept so that the destructor can disconnect it; the lambda holds a plain pointer to this
    // controller.
    m_chartDestroyed = QObject::connect(chart, &QObject::destroyed, [this] { chartDestroyed(); });
    chart->SetZoomPen(QPen(Qt::black, 1, Qt::DotLine));
    chart->SetZoomBrush(QBrush(Qt::black, Qt::BDiagPattern));
    chart->OnLegendRect = [this](const QRect& rect) { LegendRectChanged(rect); };
    chart->OnGetAxisLabel
        = [this](TChartAxis* axis, double value, QString& text) { FormatAxisLabel(axis, value, text); };
    chart->Legend()->SetVisible(false);
    chart->Legend()->SetCustomPosition(true);
    // Axes behind the series.
    chart->moveLayer(chart->layer(QStringLiteral("axes")), chart->layer(QStringLiteral("main")), QCustomPlot::limBelow);
    TipTool = chart->TipTool();
    TipTool->SetStyle(TMarksTipTool::mtsXY);
    TipTool->SetActive(true);
    TipTool->OnGetText = [this](TMarksTipTool*, QString& text) { text = GetMarksTipText(text); };
    chart->SetPalette(TChart::DefaultPalette());
}

// Takes back the callbacks that capture this controller before clearing, as the chart may live on.
// Virtual calls from here reach this class's versions, not those of derived classes.
TChartCurveController::~TChartCurveController()
{
    QObject::disconnect(m_chartDestroyed);
    // Keeps Busy true even if an update block ends while the series are being cleared.
    m_destroying = true;
    Busy = true;
    if (Chart) {
        if (TipTool)
            TipTool->OnGetText = nullptr;
        Chart->OnLegendRect = nullptr;
        Chart->OnGetAxisLabel = nullptr;
    }
    ClearSeries(true);
}

// Drops the records without touching any series, so it also works once the chart is gone. Data is
// deleted only where the record owns it.
void TChartCurveController::forgetCurves()
{
    for (TCurveRecord& rec : Curves) {
        if (rec.OwnsData)
            delete rec.Data;
    }
    Curves.clear();
    PointLabels.clear();
    SelectedIndex = -1;
    // The series under the mouse may be about to go, and the tip text reads this pointer.
    HoverSeries = nullptr;
}

// The series are not removed one by one here, since the chart is already being destroyed; only the
// controller's own records and pointers are dropped.
void TChartCurveController::chartDestroyed()
{
    forgetCurves();
    TipTool = nullptr;
}

// Collects visible series of one kind: 0 for data, 1 for fits, and a negative kind for every one.
// Marker lines have kind 2 and so appear only in the unfiltered list.
void TChartCurveController::activeSeries(TAChartSeries& series, int kind) const
{
    series.clear();
    for (const TCurveRecord& rec : Curves) {
        if (rec.Series && rec.Series->Active() && (kind < 0 || rec.Kind == kind))
            series.push_back(rec.Series);
    }
}

void TChartCurveController::GetActiveSeries(TAChartSeries& series)
{
    activeSeries(series, -1);
}

void TChartCurveController::GetActiveFitSeries(TAChartSeries& series)
{
    activeSeries(series, 1);
}

void TChartCurveController::GetActiveDataSeries(TAChartSeries& series)
{
    activeSeries(series, 0);
}

bool TChartCurveController::HasActiveFitSeries()
{
    TAChartSeries series;
    GetActiveFitSeries(series);
    return !series.empty();
}

bool TChartCurveController::HasActiveDataSeries()
{
    TAChartSeries series;
    GetActiveDataSeries(series);
    return !series.empty();
}

// Inactive points carry the series colour, so they have to be coloured again when it changes. The
// callback follows even for a series without a record.
void TChartCurveController::SeriesColorChanged(TChartSeries* series)
{
    for (int32_t i = 0; i < int32_t(Curves.size()); ++i) {
        if (Curves[size_t(i)].Series == series) {
            ApplyPointStates(i);
            break;
        }
    }
    if (Callbacks.OnChartChanged)
        Callbacks.OnChartChanged(Chart.data());
}

void TChartCurveController::UpdateChartLayout(bool, double scale)
{
    if (!Chart)
        return;
    TChartAxis* left = Chart->LeftAxis();
    double minimum, maximum;
    GetAxisRange(left, minimum, maximum);
    if (std::isnan(maximum))
        return;
    // Leaves room for half of the label at the upper end plus 10 pixels times the scale. A label
    // 30 pixels wide at scale 1 gives 15 + 10 = 25.
    Chart->SetMarginLeft(labelWidth(left, maximum) / 2 + RoundEven(scale * 10));
}

// Renders by enlarging or reducing the live chart's fonts, lines and margins, painting it, and
// restoring it. Returns null without a chart or for an empty size. leftMargin receives the margin
// used in the picture.
std::unique_ptr<TZEPBitmap> TChartCurveController::RenderBitmap(int width, int height, double scale,
    const QString& xText, const QString& yText, int& leftMargin, bool keepTitle, bool trueColor)
{
    if (!Chart || width <= 0 || height <= 0)
        return nullptr;
    TChart& chart = *Chart;
    // Locked before the first change, so the screen does not show the sizes meant for the picture.
    chart.LockDrawing(true);
    TRenderState state(chart);
    TChartLegend* legend = chart.Legend();
    // A font set in pixels reports no positive point size, so 8 is used as the reference for it.
    const int reference = legend->Font().pointSize() > 0 ? legend->Font().pointSize() : 8;
    const TRenderScales r = ComputeRenderScales(QSize(width, height), chart.size(), scale, PrintFontSize, reference);

    if (chart.View3D()) {
        chart.SetMarginTop(RoundEven(chart.Margins().top() * 8 * r.Sy));
        chart.SetZoom3D(chart.Zoom3D() - RoundEven((std::max(r.Sx, r.Sy) + 1) * 3));
    }
    // Remembered before fonts and margins change; the place is scaled from these values at the
    // end.
    const bool freeLegend = legend->Visible() && legend->CustomPosition();
    const QPoint legendPlace(legend->Left(), legend->Top());
    if (!keepTitle) {
        QStringList title = chart.TitleLines();
        if (!title.isEmpty()) {
            // Emptied rather than removed, so the title list keeps its length and the other lines
            // their positions.
            title[0].clear();
            chart.SetTitleLines(title);
        }
    }
    chart.SetTitleFont(withPointSize(chart.TitleFont(), r.FontSize));
    legend->SetFont(withPointSize(legend->Font(), r.FontSize));
    if (chart.View3D())
        chart.SetMarginBottom(RoundEven(chart.Margins().bottom() * r.Sy));
    for (TChartSeries* series : chart.SeriesList()) {
        if (auto* line = qobject_cast<TLineSeries*>(series)) {
            // The zero line is recognised by its title and only has its width adapted. Other lines
            // also get new point sizes and mark fonts.
            if (series->Title() == ZeroLineTitle) {
                series->SetLineWidth(RenderedLineWidth(TRenderedLine::ZeroLine, series->LinePen().Width, scale));
            } else {
                series->SetLineWidth(RenderedLineWidth(TRenderedLine::Curve, series->LinePen().Width, scale));
                line->SetPointerSize(r.PointSize);
                series->SetMarksFont(withPointSize(series->MarksFont(), r.FontSize));
            }
        } else if (qobject_cast<TFastLineSeries*>(series)) {
            series->SetLineWidth(RenderedLineWidth(TRenderedLine::FastLine, series->LinePen().Width, scale));
        } else if (qobject_cast<TChartShape*>(series)) {
            series->SetMarksFont(withPointSize(series->MarksFont(), r.FontSize));
        }
    }
    for (TChartAxis* axis : chart.AllAxes()) {
        axis->SetTitleFont(withPointSize(axis->TitleFont(), r.FontSize));
        axis->SetLabelFont(withPointSize(axis->LabelFont(), r.FontSize));
        axis->SetLabelSize(RoundEven(axis->LabelSize() * r.FontFactor));
        axis->SetPenWidth(RoundEven(axis->PenWidth() * scale));
    }
    chart.SetMarginRight(chart.Margins().right() * RoundEven(r.FontFactor));
    // Comes after the axis fonts are set, because it measures a label in the current label font.
    // leftMargin is read only after this.
    UpdateChartLayout(true, r.FontFactor);
    leftMargin = chart.Margins().left();
    if (freeLegend) {
        legend->SetVisible(true);
        // A free legend moves with the picture's size: a place of (100, 20) with Sx 2 and Sy 3
        // becomes (200, 60).
        legend->SetPosition(RoundEven(legendPlace.x() * r.Sx), RoundEven(legendPlace.y() * r.Sy));
    }

    const TRenderedChart rendered {QSize(width, height), r.Sx, r.Sy, scale, xText, yText, leftMargin};
    const QImage image
        = chart.RenderImage(QSize(width, height), trueColor ? QImage::Format_RGB32 : QImage::Format_RGB16,
            [this, &rendered](QPainter& painter) { DrawRenderOverlay(painter, rendered); });
    auto bitmap = std::make_unique<TZEPBitmap>(width, height, image.format());
    // Replaces just the QImage part of the bitmap; whatever else the constructor set up stays.
    static_cast<QImage&>(*bitmap) = image;

    // Restored while drawing is still locked, so the next repaint already finds the screen sizes.
    state.Restore();
    chart.LockDrawing(false);
    return bitmap;
}

void TChartCurveController::UnregisterSeriesSettings(TChartSeries* series)
{
    if (!series)
        return;
    if (IChartSettingsRegistry* registry = GetChartSettingsRegistry())
        registry->UnregisterSeries(series, seriesSettingsId(series));
}

void TChartCurveController::FormatAxisLabel(TChartAxis*, double, QString& text)
{
    text = FormatAxisLabelText(text);
}

// Clears the hover pointer only if it still names this series; the next series may have been
// entered before this one reported leaving.
void TChartCurveController::SeriesMouseLeave(TChartSeries* series)
{
    YFormat = InitNumberFormat(vNone, ChartProcessType);
    TipPrefix.clear();
    if (HoverSeries == series)
        HoverSeries = nullptr;
}

void TChartCurveController::SeriesMouseEnter(TChartSeries* series)
{
    HoverSeries = series;
}

// Calls may be nested. After two begins and one end the count is 1 and Busy stays true. An end
// without a begin is ignored, so the count cannot go negative and the chart is not unlocked once
// too often.
void TChartCurveController::SetUpdating(bool begin)
{
    if (begin) {
        ++m_updates;
        LockDrawing(true);
    } else if (m_updates > 0) {
        --m_updates;
        LockDrawing(false);
    }
    Busy = m_updates > 0 || m_destroying;
}

void TChartCurveController::LockDrawing(bool up)
{
    if (Chart)
        Chart->LockDrawing(up);
}

// Only line series have points to colour. An inactive point gets a grey fill and the series colour
// at the time of the call.
void TChartCurveController::SetPointColor(TChartSeries* series, int32_t index, bool active)
{
    auto* line = qobject_cast<TLineSeries*>(series);
    if (!line)
        return;
    if (active)
        line->SetPointColors(index, DefaultPointColor, clBlack);
    else
        line->SetPointColors(index, InactivePointFill, line->SeriesColor());
}

void TChartCurveController::SetPointActive(const TCurveRecord& rec, int32_t index, bool active)
{
    SetPointColor(rec.Series, index, active);
}

// Asks the virtual IsPointActive for each point, so a derived class can decide the state from its
// own data.
void TChartCurveController::applyPointStates(const TCurveRecord& rec)
{
    if (!rec.Series)
        return;
    for (int32_t i = 0; i < rec.Series->Count(); ++i)
        SetPointColor(rec.Series, i, IsPointActive(rec, i));
}

void TChartCurveController::ApplyPointStates(int32_t index)
{
    if (index >= 0 && index < int32_t(Curves.size()))
        applyPointStates(Curves[size_t(index)]);
}

// Moves the selection mark and the thicker line from the previous curve to this one, then reports
// the index first and the data with its first well group second. An index out of range changes
// nothing.
void TChartCurveController::SelectCurve(int32_t index)
{
    if (Curves.empty() || index < 0 || index >= int32_t(Curves.size()))
        return;
    // The old curve is reset first, so selecting the same curve again removes its mark and then
    // sets it once more.
    if (SelectedIndex >= 0 && SelectedIndex < int32_t(Curves.size())) {
        if (TChartSeries* previous = Curves[size_t(SelectedIndex)].Series) {
            QString title = previous->Title();
            UnmarkText(title);
            previous->SetTitle(title);
            previous->SetLineWidth(DefaultLineWidth);
        }
    }
    TCurveRecord& rec = Curves[size_t(index)];
    if (rec.Series) {
        QString title = rec.Series->Title();
        MarkText(title);
        rec.Series->SetTitle(title);
        rec.Series->SetLineWidth(DefaultLineWidth + 1);
    }
    SelectedIndex = index;
    if (Callbacks.OnCurveIndexSelected)
        Callbacks.OnCurveIndexSelected(index);
    if (Callbacks.OnCurveSelected)
        Callbacks.OnCurveSelected(rec.Data, rec.Wells.empty() ? TCellArray() : rec.Wells.front());
}

// Accepts only a visible line series that draws its line. Standards shown as bare circles have an
// invisible pen and are therefore not selected here.
void TChartCurveController::SelectClickedSeries(TChartSeries* series)
{
    if (!series)
        return;
    int32_t found = -1;
    for (int32_t i = 0; i < int32_t(Curves.size()); ++i) {
        TChartSeries* s = Curves[size_t(i)].Series;
        if (s == series && s->Active() && qobject_cast<TLineSeries*>(s) && s->LinePen().Visible)
            found = i;
    }
    if (found >= 0)
        SelectCurve(found);
}

void TChartCurveController::SelectCurveAtLegendPoint(int32_t x, int32_t y)
{
    if (!Chart)
        return;
    TChartSeries* series = Chart->Legend()->SeriesAt(QPoint(x, y));
    if (!series)
        return;
    for (int32_t i = 0; i < int32_t(Curves.size()); ++i) {
        if (Curves[size_t(i)].Series == series)
            SelectCurve(i);
    }
}

// Adds a series with its curve record and returns the record's index, or -1 without a chart or
// points. The caller still sets the axis, title and data.
int32_t TChartCurveController::AddLineSeries(const double* x, const double* y, int32_t count)
{
    if (!Chart || !x || !y || count <= 0)
        return -1;
    auto* series = new TLineSeries(Chart.data());
    series->Reserve(count);
    for (int32_t i = 0; i < count; ++i)
        series->AddXY(x[i], y[i], DefaultPointColor);
    series->SetCursor(Qt::PointingHandCursor);
    series->SetPointerVisible(true);
    series->SetPointerSize(3);
    series->SetLinePen({true, 0, DefaultLineWidth});
    series->OnMouseEnter = [this](TChartSeries* s) { SeriesMouseEnter(s); };
    series->OnMouseLeave = [this](TChartSeries* s) { SeriesMouseLeave(s); };
    series->OnGetMarkText = [this](TChartSeries* s, int index, QString& text) { text = GetPointMarkText(s, index); };
    TCurveRecord rec;
    rec.Series = series;
    Curves.push_back(std::move(rec));
    // PointLabels runs parallel to Curves, so each new record needs its entry, here an empty one.
    PointLabels.push_back(nullptr);
    if (series->ShowInLegend())
        ChartRedrawn();
    return int32_t(Curves.size()) - 1;
}

int32_t TChartCurveController::AddLineSeries(const TDArray& x, const TDArray& y)
{
    if (x.empty() || x.size() != y.size())
        return -1;
    return AddLineSeries(x.data(), y.data(), int32_t(x.size()));
}

// Stores the scale and tells the owner about an axis change. axisRef is passed by reference
// because a rebuild can replace the axis; it may be null afterwards.
void TChartCurveController::ApplyAxisSettings(TAxisReference*& axisRef, bool fromDialog)
{
    if (!axisRef || !axisRef->Axis || ApplyingAxis)
        return;
    // The callbacks may change the axis and lead back here; the flag ends such a nested call at
    // the start.
    ApplyingAxis = true;
    axisRef->StoreScaling();
    if (fromDialog && Callbacks.OnAxisRebuild) {
        bool rebuilt = false;
        bool log = axisRef->Axis->Logarithmic();
        double minimum, maximum;
        GetAxisRange(axisRef->Axis, minimum, maximum);
        Callbacks.OnAxisRebuild(axisRef->Position, axisRef->Axis->Logarithmic(), rebuilt, log, maximum, minimum);
        if (rebuilt) {
            const uint8_t position = axisRef->Position;
            // Positions up to 1 are vertical axes and are looked up by their ID, 4 and above is
            // the depth axis, and 2 and 3 mean the X axis.
            if (position <= 1)
                axisRef = FindAxisByID(axisRef->ID);
            else if (position >= 4)
                axisRef = GetDepthAxisReference();
            else
                axisRef = GetXAxisReference();
            // The callback may have asked for another logarithmic state than the new axis has. It
            // is then switched, and the open dialog is reloaded to match.
            if (axisRef && axisRef->Axis && axisRef->Axis->Logarithmic() != log) {
                SetAxisLogarithmic(axisRef->Axis, log);
                GetChartDialogHook()->ReloadAxisDialog(this, axisRef);
            }
        }
    } else if (!fromDialog && Callbacks.OnAxisChanged) {
        Callbacks.OnAxisChanged(axisRef);
    }
    ApplyingAxis = false;
}

void TChartCurveController::ResetZoom()
{
    if (!Chart)
        return;
    Chart->UndoZoom();
    LegendMoved = false;
    Chart->SetZoomed(false);
    // Zooming stays off until it is allowed again with SetAllowZoom(true).
    Chart->SetAllowZoom(false);
    std::fill(AxisZoomFactors.begin(), AxisZoomFactors.end(), 1.0);
    ZoomFactor = 1.0;
}

// A press on the visible legend without Shift starts a legend drag. With Shift, panning starts
// instead, even over the legend. Other presses start neither.
void TChartCurveController::ChartMouseDown(int32_t x, int32_t y, Qt::KeyboardModifiers shift)
{
    if (!Chart || PopupOpen || SelectingByLegend)
        return;
    ++MouseDownCount;
    Chart->unsetCursor();
    LegendMoved = false;
    TChartLegend* legend = Chart->Legend();
    const bool shifted = shift.testFlag(Qt::ShiftModifier);
    if (!LegendRect.contains(x, y) || shifted || !legend->Visible()) {
        if (shifted) {
            Chart->setCursor(Qt::PointingHandCursor);
            PanStart = QPoint(x, y);
        }
        return;
    }
    Chart->SetAllowZoom(false);
    LegendDragStart = QPoint(x, y);
    legend->SetFramePen(QPen(Qt::blue, 2));
    DragStartAlignment = legend->Alignment();
}

void TChartCurveController::ChartMouseMove(int32_t x, int32_t y)
{
    if (!Chart || PopupOpen || SelectingByLegend)
        return;
    const QPoint point(x, y);
    if (LegendDragStart.x() < 0) {
        if (PanStart.x() >= 0 && PanningAllowed) {
            // The X distance is start minus current and the Y distance current minus start,
            // because pixel rows count downwards. Moving from 100 to 90 in x scrolls by 10.
            ScrollX(PanStart.x() - x);
            ScrollY(y - PanStart.y());
            // Advanced with each move, so the next step scrolls only by the new distance.
            PanStart = point;
        }
        return;
    }
    TChartLegend* legend = Chart->Legend();
    QRect rect = LegendRect;
    // A free legend follows the mouse by the distance since the last move. A docked one changes
    // sides once the drag reaches a target.
    if (legend->CustomPosition()) {
        const QPoint topLeft
            = MoveFreeLegend(rect, point - LegendDragStart, Chart->PlotRect().bottom(), Chart->width());
        legend->SetPosition(topLeft.x(), topLeft.y());
        rect.moveTopLeft(topLeft);
        if (point != LegendDragStart)
            LegendMoved = true;
    } else {
        TLegendAlignment alignment = legend->Alignment();
        // Returns without moving the start point, so the distance keeps growing until a side is
        // reached.
        if (!DockedLegendDragTarget(DragStartAlignment, LegendDragStart, point, Chart->rect(), alignment))
            return;
        legend->SetAlignment(alignment);
        UpdateLegendMargin();
    }
    // Kept at 1 or more because a negative x would mean that no drag is running. With a legend
    // right edge of 300, x = -5 becomes 1 and x = 350 becomes 300.
    LegendDragStart = QPoint(std::clamp(x, 1, std::max(1, rect.right())), std::clamp(y, 1, std::max(1, rect.bottom())));
}

// Ends a drag. A moved free legend is dropped or docked; a legend that was not moved counts as
// clicked and selects the curve under the press.
void TChartCurveController::ChartMouseUp()
{
    if (!Chart)
        return;
    Chart->unsetCursor();
    // A release that arrives while a legend selection is running only clears the flag and leaves
    // the drag state alone.
    if (SelectingByLegend) {
        SelectingByLegend = false;
        return;
    }
    TChartLegend* legend = Chart->Legend();
    if (LegendDragStart.x() >= 0) {
        if (LegendMoved && legend->CustomPosition()) {
            QPoint topLeft(legend->Left(), legend->Top());
            if (DropFreeLegend(topLeft, Chart->PlotRect().bottom())) {
                legend->SetAlignment(laRight);
                legend->SetPosition(topLeft.x(), topLeft.y());
            }
        } else if (!LegendMoved) {
            // Set around the selection, since its callbacks can let further mouse events in;
            // presses and moves are ignored meanwhile.
            SelectingByLegend = true;
            SelectCurveAtLegendPoint(LegendDragStart.x(), LegendDragStart.y());
            SelectingByLegend = false;
        }
    }
    // -1 marks both drags as finished; ChartMouseMove tests the x values for it.
    LegendDragStart = QPoint(-1, -1);
    PanStart = QPoint(-1, -1);
    LegendMoved = false;
    legend->SetFramePen(QPen(Qt::black, 1));
    DragStartAlignment = legend->Alignment();
}

void TChartCurveController::LegendRectChanged(const QRect& rect)
{
    LegendRect = rect;
}

// Moves the left margin between chart and legend. With the legend docked left, a chart margin of
// 40 becomes the legend's and the chart's turns 0; when the legend leaves that side, the 40 goes
// back. The tests for zero make repeated calls harmless to the stored value.
void TChartCurveController::UpdateLegendMargin()
{
    if (!Chart)
        return;
    TChartLegend* legend = Chart->Legend();
    if (legend->CustomPosition() || legend->Alignment() != laLeft) {
        if (legend->HorizMargin() != 0) {
            Chart->SetMarginLeft(legend->HorizMargin());
            legend->SetHorizMargin(0);
        }
    } else if (Chart->Margins().left() != 0) {
        legend->SetHorizMargin(Chart->Margins().left());
        Chart->SetMarginLeft(0);
    }
}

void TChartCurveController::ChartRedrawn()
{
    if (!Chart)
        return;
    TChartLegend* legend = Chart->Legend();
    if (legend->Visible() && legend->CustomPosition()) {
        // Before the first legend rectangle has been reported, the size hint stands in for it.
        const QSize size = LegendRect.isEmpty() ? legend->SizeHint() : LegendRect.size();
        const QPoint place = KeepFreeLegendInside(QRect(QPoint(legend->Left(), legend->Top()), size), Chart->width());
        // Set only on a real change, which avoids needless position updates on every call.
        if (place != QPoint(legend->Left(), legend->Top()))
            legend->SetPosition(place.x(), place.y());
    }
    UpdateLegendMargin();
}

void TChartCurveController::SetLegendVisible(bool visible)
{
    if (!Chart)
        return;
    if (Chart->Legend()->Visible() != visible)
        Chart->Legend()->SetVisible(visible);
    ChartRedrawn();
}

bool TChartCurveController::IsLegendVisible() const
{
    return Chart && Chart->Legend()->Visible();
}

void TChartCurveController::SetCustomLegendPosition(bool custom)
{
    if (Chart && custom != CustomLegendPosition) {
        CustomLegendPosition = custom;
        Chart->Legend()->SetCustomPosition(custom);
    }
    ChartRedrawn();
}

TChartSeries* TChartCurveController::GetSeries(int32_t index) const
{
    return index >= 0 && index < int32_t(Curves.size()) ? Curves[size_t(index)].Series : nullptr;
}

// Searches the selected curve and returns -1 when none is selected. The last argument of the
// search tells X from Y.
int32_t TChartCurveController::FindPointIndexByX(double value) const
{
    const TChartSeries* series = GetSeries(SelectedIndex);
    if (!series)
        return -1;
    return FindNearestPointIndex(series->XValues().data(), series->Count(), value, true);
}

int32_t TChartCurveController::FindPointIndexByY(double value) const
{
    const TChartSeries* series = GetSeries(SelectedIndex);
    if (!series)
        return -1;
    return FindNearestPointIndex(series->YValues().data(), series->Count(), value, false);
}

// Finds the largest or smallest Y over the curves. A null axis takes in the curves of all axes.
// NaN means that no curve had a usable value.
double TChartCurveController::yExtreme(const TAxisReference* axis, bool activeOnly, bool largest) const
{
    double result = kNaN;
    for (const TCurveRecord& rec : Curves) {
        if (!rec.Series || (activeOnly && !rec.Series->Active()))
            continue;
        if (axis && axis->Axis && rec.Series->VertAxis() != axis->Axis)
            continue;
        double minimum, maximum, positive;
        rec.Series->GetValueRange(false, minimum, maximum, positive);
        const double value = largest ? maximum : minimum;
        // The first real value replaces the NaN start, since comparisons with NaN are false and
        // would never let one in.
        if (!std::isnan(value) && (std::isnan(result) || (largest ? value > result : value < result)))
            result = value;
    }
    return result;
}

double TChartCurveController::GetMaxYValue(TAxisReference* axis, bool activeOnly) const
{
    return yExtreme(axis, activeOnly, true);
}

double TChartCurveController::GetMinYValue(TAxisReference* axis, bool activeOnly) const
{
    return yExtreme(axis, activeOnly, false);
}

void TChartCurveController::SetCurveData(
    int32_t index, TEvaluationData* data, const TCellArrayArray& wells, int32_t groupIndex, bool ownsData)
{
    if (index >= 0 && index < int32_t(Curves.size())) {
        TCurveRecord& rec = Curves[size_t(index)];
        // Owned data is deleted only when another pointer takes its place. Passing the same
        // pointer again keeps the data and just updates the ownership flag.
        if (rec.OwnsData && rec.Data != data)
            delete rec.Data;
        rec.Data = data;
        rec.Wells = wells;
        rec.GroupIndex = groupIndex;
        rec.OwnsData = ownsData;
    }
    ApplyPointStates(index);
}

// For a line drawn without points the tip gets the series title as well. With no series under the
// mouse the cast gives null and the plain text rules apply.
QString TChartCurveController::GetMarksTipText(const QString& markText) const
{
    auto* line = qobject_cast<TLineSeries*>(HoverSeries);
    const bool withoutPoints = line && !line->PointsShown();
    return CurveTipText(withoutPoints, withoutPoints ? line->Title() : QString(), YFormat, TipPrefix, markText);
}

QString TChartCurveController::GetPointMarkText(TChartSeries* series, int32_t index) const
{
    if (!series || index < 0 || index >= series->Count())
        return QString();
    const bool valueOnly = TipTool && TipTool->Style() == TMarksTipTool::mtsValue;
    return CurvePointMarkText(series->XValue(index), series->YValue(index), XFormat, YFormat, valueOnly);
}

// Removes all curves. Settings are unregistered while the series still exist, because their ids
// are formed from the titles.
void TChartCurveController::ClearSeries(bool unregisterSettings)
{
    if (Chart) {
        Chart->LockDrawing(true);
        for (TCurveRecord& rec : Curves) {
            if (rec.Series && unregisterSettings)
                UnregisterSeriesSettings(rec.Series);
            // All series are switched off in a first pass before any is removed in the second.
            if (rec.Series)
                rec.Series->SetActive(false);
        }
        for (TCurveRecord& rec : Curves)
            Chart->RemoveSeries(rec.Series);
        Chart->LockDrawing(false);
    }
    forgetCurves();
}

// Sets the label distance and minor grid of an axis. A logarithmic axis gets increment 0. On a
// linear one the increment is computed only if AutoIncrement is set, so a manual one is kept.
void TChartCurveController::UpdateAxisLabels(TAxisReference* axisRef)
{
    if (!Chart || !axisRef || !axisRef->Axis)
        return;
    TChartAxis* axis = axisRef->Axis;
    const TAxisScale scale = axis->Scale();
    if (scale.Logarithmic) {
        axis->SetDesiredIncrement(0);
    } else if (axisRef->AutoIncrement) {
        const int available = labelSpace();
        const QFontMetrics metrics(axis->LabelFont());
        axis->SetDesiredIncrement(ComputeLabelIncrement(scale, axisRef->NumberFormat, available,
            [&metrics](const QString& text) { return metrics.horizontalAdvance(text); }));
        // The chart applies the same rule again whenever it lays the axis out at another range or width.
        axis->SetIncrementFormat(axisRef->NumberFormat);
    }
    const QPen grid = axis->GridPen();
    axis->SetMinorGrid(scale.Logarithmic, grid);
    UpdateRightMargin();
}

int TChartCurveController::labelSpace() const
{
    return Chart ? Chart->width() - Chart->Margins().left() - Chart->Margins().right() : 0;
}

void TChartCurveController::UpdateRightMargin()
{
    if (!Chart)
        return;
    TChartAxis* bottom = Chart->BottomAxis();
    double minimum, maximum;
    GetAxisRange(bottom, minimum, maximum);
    if (std::isnan(maximum))
        return;
    // Half of the last label sticks out beyond the axis end. A label 30 pixels wide gives 15 + 10
    // = 25.
    Chart->SetMarginRight(labelWidth(bottom, maximum) / 2 + 10);
}

// Fills the caller's bitmap if one is passed; otherwise it renders the chart for a file, the
// clipboard or both. False means only that saving the file failed; without a chart or while busy
// it returns true and does nothing.
bool TChartCurveController::RenderChartImage(std::unique_ptr<TZEPBitmap>* bitmap, const QString& fileName,
    const QString& xText, const QString& yText, bool keepTitle, bool highRes, bool toClipboard, double scale)
{
    if (!Chart || Busy)
        return true;
    SetUpdating(true);
    const int leftMarginBefore = Chart->Margins().left();
    StoreLabelWidths();
    int leftMargin = 0;
    std::unique_ptr<TZEPBitmap> rendered;
    if (bitmap) {
        // An existing bitmap sets the size of the picture; an empty or missing one takes the size
        // of the chart.
        const QSize size = *bitmap && !(*bitmap)->isNull() ? (*bitmap)->size() : Chart->size();
        *bitmap = RenderBitmap(size.width(), size.height(), scale, xText, yText, leftMargin, keepTitle, highRes);
    } else {
        // High resolution doubles both sides, so a chart of 800 by 600 gives 1600 by 1200. The
        // same factor replaces the scale argument on this path.
        const int factor = highRes ? 2 : 1;
        rendered = RenderBitmap(
            Chart->width() * factor, Chart->height() * factor, factor, xText, yText, leftMargin, keepTitle, highRes);
    }
    Chart->SetMarginLeft(leftMarginBefore);
    RestoreLabelWidths(true);
    bool saved = true;
    // Null when the caller passed a bitmap, so the file name and clipboard flag have no effect
    // then.
    if (rendered && !fileName.isEmpty()) {
        QString error;
        saved = SaveChartPicture(*rendered, fileName, error);
        if (!saved)
            Stop(QStringLiteral("The chart picture could not be saved to ") + fileName + QStringLiteral(":\r") + error,
                QStringLiteral("Save chart picture"), Chart.data());
    }
    if (rendered && toClipboard)
        CopyBitmapToClipboard(rendered.get());
    SetUpdating(false);
    // Runs after the lock is released and sets the left margin again from the screen's label font.
    UpdateChartLayout(false, 1.0);
    return saved;
}

void TChartCurveController::SaveChartImage(
    const QString& fileName, const QString& xText, const QString& yText, bool highRes, bool toClipboard)
{
    // The scale of 0 is not used: without a bitmap RenderChartImage takes its own factor of 1 or
    // 2.
    RenderChartImage(nullptr, fileName, xText, yText, true, highRes, toClipboard, 0);
}

void TChartCurveController::CopyToBitmap(
    std::unique_ptr<TZEPBitmap>& bitmap, QString& title, const QString& xText, const QString& yText, double scale)
{
    RenderChartImage(&bitmap, QString(), xText, yText, false, false, false, scale);
    // The picture is drawn with an empty first title line, and the text is handed over separately.
    // It can be read here because the rendering has already restored it.
    title = Chart && !Chart->TitleLines().isEmpty() ? Chart->TitleLines().first() : QString();
}

void TChartCurveController::ResetBackImage()
{
    if (!Chart)
        return;
    QImage image(Chart->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    Chart->SetBackImage(image);
}

// Draws nothing in this class. RenderBitmap and CopyToPicture both call it with the painter and
// the scales of the picture.
void TChartCurveController::DrawRenderOverlay(QPainter&, const TRenderedChart&) { }

// Records the chart as drawing commands at the given size. Unlike RenderBitmap it does not change
// fonts, lines or margins beforehand.
QPicture TChartCurveController::CopyToPicture(QSize size, const QString& xText, const QString& yText)
{
    if (!Chart)
        return QPicture();
    if (!size.isValid() || size.isEmpty())
        size = Chart->size();
    TRenderedChart rendered;
    rendered.Size = size;
    // A chart 800 wide drawn at 1200 gives 1.5. The tests keep a chart without width or height
    // from dividing by zero.
    rendered.Sx = Chart->width() > 0 ? double(size.width()) / Chart->width() : 1;
    rendered.Sy = Chart->height() > 0 ? double(size.height()) / Chart->height() : 1;
    rendered.XText = xText;
    rendered.YText = yText;
    rendered.LeftMargin = Chart->Margins().left();
    return Chart->CopyToPicture(size, [this, &rendered](QPainter& painter) { DrawRenderOverlay(painter, rendered); });
}

} // namespace kivo
