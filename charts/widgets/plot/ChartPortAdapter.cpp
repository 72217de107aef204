/*
 * Passes calls made on the chart, legend and series ports to a TChart and the objects it hands
 * out. Most methods forward one call; the rest build a series, check its concrete type, or bundle
 * several setter calls into one look. Callers hold TChartSeries and TChartAxis pointers obtained
 * here and pass them back as handles, and calls meant for one kind of series do nothing, or return
 * a neutral value, on another kind. The chart pointer is used without a check in these forwarders,
 * so a caller tests Alive() first.
 */
#include "charts/widgets/plot/ChartPortAdapter.h"

#include "charts/widgets/ChartRenderer.h"
#include "charts/widgets/plot/Chart.h"
#include "charts/widgets/plot/ChartSeries.h"
#include "charts/widgets/plot/SurfaceSeries.h"

#include <QFontMetrics>
#include <QPen>

namespace kivo {

namespace {

// The cast gives null for a series that is not a TLineSeries and for a null pointer, and the
// callers below rely on that null instead of testing a type tag.
const TLineSeries* asLine(const TChartSeries* series)
{
    return qobject_cast<const TLineSeries*>(series);
}

TChartShape* asShape(TChartSeries* series)
{
    return qobject_cast<TChartShape*>(series);
}

const TChartShape* asShape(const TChartSeries* series)
{
    return qobject_cast<const TChartShape*>(series);
}

// Guide lines follow the axes they are drawn on and must not widen them.
class TGuideLine : public TFastLineSeries {
public:
    using TFastLineSeries::TFastLineSeries;
    // NaN is the mark for "no range": getKeyRange() and getValueRange() in TChartSeries test the
    // minimum for NaN and report that nothing was found. The points themselves are still stored
    // and drawn.
    void GetValueRange(bool, double& minimum, double& maximum, double& positiveMinimum) const override
    {
        minimum = maximum = positiveMinimum = kNaN;
    }
};

} // namespace

TChartPortAdapter::TChartPortAdapter(TChart* chart)
    : m_chart(chart)
{
    // The lambda captures this and the connection has no receiver object to end it, so the handle
    // is kept for the destructor. m_gone is read when the signal fires, so a handler set after
    // construction is still called. Qt clears QPointers before it emits destroyed, so Alive() is
    // already false inside the handler.
    if (chart)
        m_destroyed = QObject::connect(chart, &QObject::destroyed, [this] {
            if (m_gone)
                m_gone();
        });
}

TChartPortAdapter::~TChartPortAdapter()
{
    // Without this a chart that outlives the adapter would later call the lambda with a dangling
    // this. For a null chart the handle is empty and disconnecting it has no effect.
    QObject::disconnect(m_destroyed);
}

TChart* TChartPortAdapter::Widget() const
{
    return m_chart.data();
}

QRect TChartPortAdapter::Rect() const
{
    return m_chart->rect();
}

int TChartPortAdapter::PlotBottom() const
{
    return m_chart->PlotRect().bottom();
}

QMargins TChartPortAdapter::Margins() const
{
    return m_chart->Margins();
}

void TChartPortAdapter::SetMarginLeft(int margin)
{
    m_chart->SetMarginLeft(margin);
}

void TChartPortAdapter::LockDrawing(bool up)
{
    m_chart->LockDrawing(up);
}

void TChartPortAdapter::UndoZoom()
{
    // The zoomed flag is cleared by a separate call once the chart has undone its zoom, so both
    // calls belong together.
    m_chart->UndoZoom();
    m_chart->SetZoomed(false);
}

void TChartPortAdapter::SetAllowZoom(bool allow)
{
    m_chart->SetAllowZoom(allow);
}

void TChartPortAdapter::SetHandCursor(bool on)
{
    if (on)
        m_chart->setCursor(Qt::PointingHandCursor);
    else
        m_chart->unsetCursor();
}

bool TChartPortAdapter::TipShowsValueOnly() const
{
    const TMarksTipTool* tip = m_chart->TipTool();
    // A chart without a tip tool counts as not showing values only.
    return tip && tip->Style() == TMarksTipTool::mtsValue;
}

// Both arrays must hold at least count values. They are copied point by point, so the caller may
// release them afterwards. DefaultPointColor leaves each point without a colour of its own, and
// its pointer is then filled with the series colour.
TChartSeries* TChartPortAdapter::AddLineSeries(const double* x, const double* y, int count)
{
    auto* series = new TLineSeries(m_chart.data());
    series->Reserve(count);
    for (int i = 0; i < count; ++i)
        series->AddXY(x[i], y[i], DefaultPointColor);
    return series;
}

TChartSeries* TChartPortAdapter::AddShape(TChartAxis* vertAxis, quint32 color, Qt::Alignment verticalText)
{
    auto* shape = new TChartShape(m_chart.data(), m_chart->BottomAxis(), vertAxis);
    shape->SetSeriesColor(color);
    shape->SetVerticalTextAlignment(verticalText);
    // The shape joined the chart in its constructor, after the series already there, so it has to
    // be moved to the front of the order explicitly.
    m_chart->MoveSeriesToFirst(shape);
    return shape;
}

void TChartPortAdapter::RemoveSeries(TChartSeries* series)
{
    m_chart->RemoveSeries(series);
}

bool TChartPortAdapter::View3D() const
{
    return m_chart->View3D();
}

void TChartPortAdapter::ZoomRect(const QRect& rect)
{
    m_chart->ZoomRect(rect);
}

void TChartPortAdapter::SetResizeCursor()
{
    m_chart->setCursor(Qt::SizeHorCursor);
}

TChartAxis* TChartPortAdapter::AddHelperAxis(bool horizontal)
{
    return m_chart->AddHelperAxis(horizontal);
}

void TChartPortAdapter::RemoveAxis(TChartAxis* axis)
{
    m_chart->RemoveAxis(axis);
}

TChartAxis* TChartPortAdapter::LeftAxis() const
{
    return m_chart->LeftAxis();
}

TChartAxis* TChartPortAdapter::BottomAxis() const
{
    return m_chart->BottomAxis();
}

IAxisPort* TChartPortAdapter::AxisPort(TChartAxis* axis) const
{
    // The axis itself implements the port, so nothing is allocated, the result lives as long as
    // the axis, and a null axis gives a null port.
    return axis;
}

int TChartPortAdapter::LabelWidth(const TChartAxis* axis, double value) const
{
    // Measures the text the axis would print by default for this value, in the axis's own label
    // font, so the result is in pixels and changes with that font.
    return TextWidth(axis, axis->DefaultLabel(value));
}

int TChartPortAdapter::TextWidth(const TChartAxis* axis, const QString& text) const
{
    return QFontMetrics(axis->LabelFont()).horizontalAdvance(text);
}

void TChartPortAdapter::SetDesiredIncrement(TChartAxis* axis, double increment)
{
    axis->SetDesiredIncrement(increment);
}

void TChartPortAdapter::SetIncrementFormat(TChartAxis* axis, const TNumberFormatRec& format)
{
    axis->SetIncrementFormat(format);
}

void TChartPortAdapter::SetMinorGrid(TChartAxis* axis, bool visible)
{
    // Minor grid lines take the pen of the major grid, so a later change of the major pen needs
    // another call here to reach them.
    const QPen grid = axis->GridPen();
    axis->SetMinorGrid(visible, grid);
}

void TChartPortAdapter::SetMarginRight(int margin)
{
    m_chart->SetMarginRight(margin);
}

// Axes controller.

QPoint TChartPortAdapter::FromGlobal(QPoint screen) const
{
    return m_chart->mapFromGlobal(screen);
}

// Crosshair and separators.

TChartSeries* TChartPortAdapter::AddGuideLine(
    TChartAxis* horizontal, TChartAxis* vertical, quint32 color, int width, bool active)
{
    // A null axis selects the chart's bottom or left axis, as for other series. The line starts
    // without points; SetPoints() places it.
    auto* line = new TGuideLine(m_chart.data(), horizontal, vertical);
    line->SetShowInLegend(false);
    line->SetActive(active);
    line->SetSeriesColor(color);
    line->SetLinePen({true, 0, width});
    return line;
}

void TChartPortAdapter::MoveSeriesToLast(TChartSeries* series)
{
    m_chart->MoveSeriesToLast(series);
}

TChartAxis* TChartPortAdapter::HorizAxis(const TChartSeries* series) const
{
    return series->HorizAxis();
}

void TChartPortAdapter::SetAxes(TChartSeries* series, TChartAxis* horizontal, TChartAxis* vertical)
{
    // The axis setters rebind the plottable and call Changed() even when the axis stays the same,
    // so comparing first spares that work when a line moves on its old axes.
    if (series->HorizAxis() != horizontal)
        series->SetHorizAxis(horizontal);
    if (series->VertAxis() != vertical)
        series->SetVertAxis(vertical);
}

void TChartPortAdapter::SetPoints(TChartSeries* series, const double* x, const double* y, int count)
{
    // Clear() also resets the running value ranges, so they end up covering the new points only.
    // The arrays must not be the series' own values, since those are emptied before the loop reads
    // them. A count of 0 leaves the series empty.
    series->Clear();
    for (int i = 0; i < count; ++i)
        series->AddXY(x[i], y[i]);
}

// Signal and spectrum curves.

QString TChartPortAdapter::AxisTitle(const TChartAxis* axis) const
{
    return axis->Title();
}

void TChartPortAdapter::SetAxisTitle(TChartAxis* axis, const QString& title)
{
    axis->SetTitle(title);
}

void TChartPortAdapter::SetAxisVisible(TChartAxis* axis, bool visible)
{
    axis->SetVisible(visible);
}

TAxisScale TChartPortAdapter::AxisScaleSettings(const TChartAxis* axis) const
{
    return axis->ScaleSettings();
}

TChartSeries* TChartPortAdapter::AddSurface(
    TChartAxis* vertAxis, const TDArray& x, const std::vector<TDArray>& y, const TDArray& z)
{
    auto* surface = new TSurfaceSeries(m_chart.data(), m_chart->BottomAxis(), vertAxis);
    // The series registers with the chart while it is being constructed, before its grid is known.
    // When the grid is refused it must be taken out again, and the caller gets null.
    if (!surface->SetGrid(x, y, z)) {
        m_chart->RemoveSeries(surface);
        return nullptr;
    }
    surface->SetWireFrame(true);
    // White is the far end of the colour scale; SetSurfaceLook() later sets the near end from a
    // line's colour.
    surface->SetEndColor(0xFFFFFF);
    return surface;
}

std::vector<TChartSeries*> TChartPortAdapter::SeriesList() const
{
    return m_chart->SeriesList();
}

void TChartPortAdapter::Changed()
{
    m_chart->Changed();
}

void TChartPortAdapter::SetVertAxis(TChartSeries* series, TChartAxis* axis)
{
    series->SetVertAxis(axis);
}

void TChartPortAdapter::SetSeriesColor(TChartSeries* series, quint32 color)
{
    series->SetSeriesColor(color);
}

void TChartPortAdapter::SetShowInLegend(TChartSeries* series, bool show)
{
    series->SetShowInLegend(show);
}

void TChartPortAdapter::SetLinePen(TChartSeries* series, int style, int width)
{
    // The pen is made visible on each call, so a series whose pen was hidden gets its line back
    // here unless the style number itself maps to no pen.
    series->SetLinePen({true, style, width});
}

void TChartPortAdapter::SetPointerStyle(TChartSeries* series, int style)
{
    if (auto* line = qobject_cast<TLineSeries*>(series))
        line->SetPointerStyle(style);
}

void TChartPortAdapter::SetPointerVisible(TChartSeries* series, bool visible)
{
    if (auto* line = qobject_cast<TLineSeries*>(series))
        line->SetPointerVisible(visible);
}

int TChartPortAdapter::PointerSize(const TChartSeries* series) const
{
    const TLineSeries* line = asLine(series);
    return line ? line->PointerSize() : 0;
}

int TChartPortAdapter::ClickedPoint(const TChartSeries* series, QPoint pixel) const
{
    return series->Clicked(pixel);
}

// Copies colour and pen from the line once; later changes to the line reach the surface only
// through another call.
void TChartPortAdapter::SetSurfaceLook(TChartSeries* surface, const TChartSeries* line)
{
    if (auto* s = qobject_cast<TSurfaceSeries*>(surface)) {
        s->SetStartColor(line->SeriesColor());
        s->SetLinePen(line->LinePen());
    }
}

void TChartPortAdapter::SetSurfaceSelected(TChartSeries* surface, bool selected)
{
    if (auto* s = qobject_cast<TSurfaceSeries*>(surface))
        s->SetSelected(selected);
}

bool TChartPortAdapter::Visible() const
{
    return m_chart->Legend()->Visible();
}

void TChartPortAdapter::SetVisible(bool visible)
{
    m_chart->Legend()->SetVisible(visible);
}

bool TChartPortAdapter::CustomPosition() const
{
    return m_chart->Legend()->CustomPosition();
}

void TChartPortAdapter::SetCustomPosition(bool custom)
{
    m_chart->Legend()->SetCustomPosition(custom);
}

QPoint TChartPortAdapter::Position() const
{
    return QPoint(m_chart->Legend()->Left(), m_chart->Legend()->Top());
}

void TChartPortAdapter::SetPosition(QPoint topLeft)
{
    m_chart->Legend()->SetPosition(topLeft.x(), topLeft.y());
}

TLegendAlignment TChartPortAdapter::Alignment() const
{
    return m_chart->Legend()->Alignment();
}

void TChartPortAdapter::SetAlignment(TLegendAlignment alignment)
{
    m_chart->Legend()->SetAlignment(alignment);
}

void TChartPortAdapter::SetDragFrame(bool dragging)
{
    // The resting frame is a fixed black pen of width 1, not whatever pen was in use before the
    // drag began.
    m_chart->Legend()->SetFramePen(dragging ? QPen(Qt::blue, 2) : QPen(Qt::black, 1));
}

int TChartPortAdapter::HorizMargin() const
{
    return m_chart->Legend()->HorizMargin();
}

void TChartPortAdapter::SetHorizMargin(int margin)
{
    m_chart->Legend()->SetHorizMargin(margin);
}

QSize TChartPortAdapter::SizeHint() const
{
    return m_chart->Legend()->SizeHint();
}

TChartSeries* TChartPortAdapter::SeriesAt(QPoint point) const
{
    return m_chart->Legend()->SeriesAt(point);
}

QString TChartPortAdapter::Title(const TChartSeries* series) const
{
    return series->Title();
}

void TChartPortAdapter::SetTitle(TChartSeries* series, const QString& title)
{
    series->SetTitle(title);
}

bool TChartPortAdapter::Active(const TChartSeries* series) const
{
    return series->Active();
}

void TChartPortAdapter::SetActive(TChartSeries* series, bool active)
{
    series->SetActive(active);
}

bool TChartPortAdapter::ShowInLegend(const TChartSeries* series) const
{
    return series->ShowInLegend();
}

void TChartPortAdapter::SetLineWidth(TChartSeries* series, int width)
{
    series->SetLineWidth(width);
}

bool TChartPortAdapter::LineVisible(const TChartSeries* series) const
{
    // Reads only the pen's flag. Whether the style number stands for a drawable line is decided
    // separately in TChartSeries::DrawingPen().
    return series->LinePen().Visible;
}

int TChartPortAdapter::Count(const TChartSeries* series) const
{
    return series->Count();
}

const std::vector<double>& TChartPortAdapter::XValues(const TChartSeries* series) const
{
    return series->XValues();
}

const std::vector<double>& TChartPortAdapter::YValues(const TChartSeries* series) const
{
    return series->YValues();
}

quint32 TChartPortAdapter::SeriesColor(const TChartSeries* series) const
{
    return series->SeriesColor();
}

void TChartPortAdapter::YRange(const TChartSeries* series, double& minimum, double& maximum) const
{
    // The smallest positive value is demanded by GetValueRange() but has no place in this port, so
    // it is dropped. The false argument selects the vertical range.
    double positive;
    series->GetValueRange(false, minimum, maximum, positive);
}

TChartAxis* TChartPortAdapter::VertAxis(const TChartSeries* series) const
{
    return series->VertAxis();
}

bool TChartPortAdapter::IsLine(const TChartSeries* series) const
{
    return asLine(series) != nullptr;
}

bool TChartPortAdapter::PointsShown(const TChartSeries* series) const
{
    const TLineSeries* line = asLine(series);
    return line && line->PointsShown();
}

void TChartPortAdapter::SetPointColors(TChartSeries* series, int index, quint32 fill, quint32 border)
{
    if (auto* line = qobject_cast<TLineSeries*>(series))
        line->SetPointColors(index, fill, border);
}

// The cursor and the pen apply to any series, while pointers are switched on and sized only for a
// TLineSeries.
void TChartPortAdapter::SetCurveLook(TChartSeries* series, int pointerSize, int lineWidth)
{
    series->SetCursor(Qt::PointingHandCursor);
    if (auto* line = qobject_cast<TLineSeries*>(series)) {
        line->SetPointerVisible(true);
        line->SetPointerSize(pointerSize);
    }
    series->SetLinePen({true, 0, lineWidth});
}

void TChartPortAdapter::SetEvents(TChartSeries* series, const TSeriesEvents& events)
{
    // All three handlers are replaced together, so one left empty in events removes the handler
    // set earlier.
    series->OnMouseEnter = events.OnMouseEnter;
    series->OnMouseLeave = events.OnMouseLeave;
    series->OnGetMarkText = events.OnGetMarkText;
}

void TChartPortAdapter::SetShapeText(TChartSeries* shape, const QString& text)
{
    if (TChartShape* s = asShape(shape)) {
        // The title is the name returned by Title(), while the text is what the shape paints in
        // its rectangle; both are set so that they stay equal.
        s->SetTitle(text);
        s->SetText(text);
    }
}

void TChartPortAdapter::SetShapeXRange(TChartSeries* shape, double x0, double x1)
{
    if (TChartShape* s = asShape(shape))
        s->SetXRange(x0, x1);
}

void TChartPortAdapter::SetShapeYRange(TChartSeries* shape, double y0, double y1)
{
    if (TChartShape* s = asShape(shape))
        s->SetYRange(y0, y1);
}

double TChartPortAdapter::ShapeX0(const TChartSeries* shape) const
{
    const TChartShape* s = asShape(shape);
    // A series that is not a shape gives 0, which a caller can't tell from a shape that starts at
    // 0.
    return s ? s->X0() : 0;
}

double TChartPortAdapter::ShapeX1(const TChartSeries* shape) const
{
    const TChartShape* s = asShape(shape);
    return s ? s->X1() : 0;
}

QRectF TChartPortAdapter::ShapePixelRect(const TChartSeries* shape) const
{
    const TChartShape* s = asShape(shape);
    return s ? s->PixelRect() : QRectF();
}

void TChartPortAdapter::SetShapeSelected(TChartSeries* shape, bool selected)
{
    TChartShape* s = asShape(shape);
    if (!s)
        return;
    // A selected shape gets a pen of width 3 and bold text, an unselected one a pen of width 1 and
    // italic text. The two flags are opposites, so the text is never both or neither.
    s->SetLinePen(selected ? TSeriesPen {true, 0, 3} : TSeriesPen {true, 1, 1});
    s->SetTextStyle(selected, !selected);
}

// Value axes, error bars and the mouse of the curve charts.

bool TChartPortAdapter::Zoomed() const
{
    return m_chart->Zoomed();
}

void TChartPortAdapter::SetVerticalResizeCursor()
{
    m_chart->setCursor(Qt::SizeVerCursor);
}

int TChartPortAdapter::PointAtMouse() const
{
    // Starts at -1 so that the result means "no point" if the chart leaves it alone. The series
    // found is discarded, so the index alone does not tell which curve it belongs to.
    int point = -1;
    m_chart->SeriesAt(m_chart->MousePosition(), &point);
    return point;
}

void TChartPortAdapter::ResetBottomAxis(int penWidth)
{
    TChartAxis* bottom = m_chart->BottomAxis();
    bottom->SetPenWidth(penWidth);
    // Integer division: a pen of 5 gives ticks of 2, and a pen of 1 gives 0.
    bottom->SetTickWidth(penWidth / 2);
    bottom->SetLogarithmic(false);
    bottom->SetMinMax(0, 2);
    bottom->SetVisible(true);
    // Comes after SetMinMax(), so the axis is left automatic and is not pinned to the range 0 to
    // 2.
    bottom->SetAutomatic(true);
}

TChartAxis* TChartPortAdapter::AddValueAxis(int index, const QString& title)
{
    TChartAxis* axis = CreateCustomAxis(m_chart.data(), index, title);
    // Automatic scaling is off for these axes, so their range has to be set by the caller. The
    // axis may be null, which is passed on.
    if (axis)
        axis->SetAutomatic(false);
    return axis;
}

TChartSeries* TChartPortAdapter::AddErrorBars(
    TChartAxis* vertical, const double* x, const double* y, const double* errors, int count, int lineWidth, bool active)
{
    // The null horizontal axis stands for the chart's bottom axis.
    auto* bars = new TErrorBarSeries(m_chart.data(), nullptr, vertical);
    // This is the full width of the end caps in pixels; drawing takes half of it, 10, to each
    // side.
    bars->SetErrorWidth(20);
    bars->SetLinePen({true, 0, lineWidth});
    bars->SetShowInLegend(false);
    bars->Reserve(count);
    for (int i = 0; i < count; ++i)
        bars->AddXYError(x[i], y[i], errors[i]);
    // Activation comes last, after the points and the look are in place.
    bars->SetActive(active);
    return bars;
}

double TChartPortAdapter::ErrorValue(const TChartSeries* bars, int index) const
{
    const auto* errors = qobject_cast<const TErrorBarSeries*>(bars);
    // Gives 0 for a series that is not an error bar series; the index is passed on without a check
    // here.
    return errors ? errors->ErrorValue(index) : 0;
}

} // namespace kivo
