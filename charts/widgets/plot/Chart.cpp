/*
 * Implements a chart widget on QCustomPlot with its own axis scales, ticks, legend, title, mark
 * tips and mouse zoom. Setters store a value and call Changed, which folds a run of changes into
 * one queued replot unless drawing is locked. A replot or an off-screen rendering reaches
 * updateLayout, which merges the active series' values into data ranges, hands the resulting
 * scales to the QCustomPlot axes and then places title, plot and legend. The ticker works during
 * that layout and leaves its step and the plot width it used with the axis. Pixel conversions, hit
 * tests and the zoom therefore refer to the last layout made, not to scales changed since.
 */
#include "charts/widgets/plot/Chart.h"

#include "charts/AxisTicks.h"
#include "charts/ChartLayoutRules.h"
#include "charts/SeriesRules.h"
#include "charts/widgets/plot/ChartSeries.h"
#include "core/FloatText.h"
#include "core/GlobalGui.h"
#include "core/formats/NumberFormats.h"
#include "core/widgets/GuiHelpers.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

// Layout requests travel one widget up per delivery: this many reach the window from a widget nested as deep.
constexpr int kLayoutSettlePasses = 8;

// Ticks and labels of a chart axis: a computed increment follows the rule at the range and plot width laid out; an
// increment (computed or entered) that would let labels overlap grows in round steps; a logarithmic axis gets the
// ticks of LogarithmicTicks; labels come through the chart's axis-label event.
class TChartTicker : public QCPAxisTicker {
public:
    // The ticker is held by the QCustomPlot axis and keeps a plain pointer back to the wrapper
    // axis, so no ticks may be asked for once the wrapper is deleted.
    explicit TChartTicker(TChartAxis* axis)
        : m_axis(axis)
    { }

protected:
    // Called first in a tick generation, before the tick vector, the sub ticks and the labels.
    // With an increment format on a linear axis the stored increment is replaced by one computed
    // for this range and plot width; otherwise the stored one is the starting point.
    double getTickStep(const QCPRange& range) override
    {
        double increment = m_axis->DesiredIncrement();
        const std::optional<TNumberFormatRec>& format = m_axis->IncrementFormat();
        if (format && !m_axis->Logarithmic()) {
            const QFontMetrics metrics(m_axis->LabelFont());
            increment = LabelIncrementForRange(range.lower, range.upper, *format, PlotWidth(),
                [&metrics](const QString& text) { return metrics.horizontalAdvance(text); });
        }
        double step = 0;
        // An increment of zero, a negative or a non-finite one counts as not set, and QCustomPlot
        // chooses the step. A usable one is only a starting value: it grows until the ticks fit
        // the count MaxTicks allows.
        if (increment > 0 && std::isfinite(increment))
            step = GrowTickStep(range.size(), increment, [&](double s) { return MaxTicks(range, s); });
        else
            step = QCPAxisTicker::getTickStep(range);
        // A logarithmic axis has no single step, which is noted as 0.
        m_axis->NoteLabelIncrement(m_axis->Logarithmic() ? 0 : step);
        // Only a step computed from the plot's width can go out of date with it. The -1 marks
        // ticks that do not depend on the width, and TickWidthStale then reports false at whatever
        // width is laid out.
        m_axis->NoteTickWidth(format && !m_axis->Logarithmic() ? PlotWidth() : -1);
        return step;
    }

    // On a logarithmic axis the count rests on the mode and spacing that createTickVector stored
    // for the same range. QCustomPlot generates the major ticks before it asks for this count, and
    // that order is needed here.
    int getSubTickCount(double tickStep) override
    {
        if (m_axis->Logarithmic())
            return LogSubTickCount(m_logMode, m_every);
        return QCPAxisTicker::getSubTickCount(tickStep);
    }

    // For a logarithmic axis the step passed in is ignored, and the ticks come from the range, the
    // axis length and the room a label needs. The mode and the decade spacing found here are kept
    // for the sub tick count.
    QVector<double> createTickVector(double tickStep, const QCPRange& range) override
    {
        m_logMode = TLogTickMode::Decades;
        if (!m_axis->Logarithmic())
            return QCPAxisTicker::createTickVector(tickStep, range);
        const int spacing = TickSpacing(range);
        TLogTicks ticks = LogarithmicTicks(range.lower, range.upper, AxisLength(), spacing);
        m_logMode = ticks.Mode;
        m_every = ticks.Every;
        // Decade ticks are final as they come. In Linear mode the ticks are evenly spaced instead,
        // so a step has to be found below.
        if (ticks.Mode != TLogTickMode::Linear)
            return QVector<double>(ticks.Ticks.begin(), ticks.Ticks.end());
        // The allowed count is fixed before the step grows, because the spacing was measured on
        // the labels at the range's ends and not at ticks of a certain step.
        const int most = MaxTickCount(AxisLength(), spacing);
        const double step
            = GrowTickStep(range.size(), QCPAxisTicker::getTickStep(range), [most](double) { return most; });
        return QCPAxisTicker::createTickVector(step, range);
    }

    // The sub ticks of a logarithmic axis are computed from the major ticks themselves, since
    // equal divisions between two of them would be wrong on that scale.
    QVector<double> createSubTickVector(int subTickCount, const QVector<double>& ticks) override
    {
        if (!m_axis->Logarithmic())
            return QCPAxisTicker::createSubTickVector(subTickCount, ticks);
        const std::vector<double> sub = LogSubTicks(std::vector<double>(ticks.begin(), ticks.end()), subTickCount);
        return QVector<double>(sub.begin(), sub.end());
    }

    // QCustomPlot's locale, format character and precision are ignored. The axis's default text is
    // offered to the chart's label event, which may replace it.
    QString getTickLabel(double tick, const QLocale&, QChar, int) override
    {
        return m_axis->Chart()->AxisLabel(m_axis, tick, m_axis->DefaultLabel(tick));
    }

private:
    // Taken from the axis rect the axis belongs to, so for a band axis it is the height of the
    // band and not that of the whole plot.
    int AxisLength() const
    {
        const QRect rect = m_axis->Axis()->axisRect()->rect();
        return m_axis->Horizontal() ? rect.width() : rect.height();
    }
    // The room the increment rule has for its labels: the plot's width (the chart's less its margins).
    int PlotWidth() const { return m_axis->Axis()->axisRect()->rect().width(); }
    // The distance two labels need at the step (0: the range's ends).
    int TickSpacing(const QCPRange& range, double step = 0) const
    {
        const QFontMetrics metrics(m_axis->LabelFont());
        // Labels of a vertical axis are stacked, so only the text height counts and the step plays
        // no part.
        if (!m_axis->Horizontal())
            return LabelSpacing(false, metrics.height(), 0);
        const std::optional<TNumberFormatRec>& format = m_axis->IncrementFormat();
        // Measured in the format the increment rule uses when there is one, so that the measured
        // width matches the rule's labels.
        const auto text = [&](double v) {
            return format ? FormatValue(v, *format, true, ChartProcessType) : m_axis->DefaultLabel(v);
        };
        // The two outermost labels stand for all: the wider one sets the distance. On a
        // logarithmic axis the step is passed as 0, which takes the ends of the range instead of
        // multiples of a step.
        double first = 0, last = 0;
        OuterLabelValues(range.lower, range.upper, m_axis->Logarithmic() ? 0 : step, first, last);
        const int widest = std::max(metrics.horizontalAdvance(text(first)), metrics.horizontalAdvance(text(last)));
        return LabelSpacing(true, metrics.height(), widest);
    }
    // The count depends on the step because another step can give other outer labels with another
    // width, so it is worked out anew for each step tried.
    double MaxTicks(const QCPRange& range, double step = 0) const
    {
        return MaxTickCount(AxisLength(), TickSpacing(range, step));
    }

    TChartAxis* m_axis;
    int m_every = 1;
    TLogTickMode m_logMode = TLogTickMode::Decades;
};

QFont defaultChartFont()
{
    QFont font;
    font.setPointSize(8);
    return font;
}

} // namespace

// Axes.

TChartAxis::TChartAxis(TChart* chart, QCPAxis* axis, TAxisKind kind)
    : m_chart(chart)
    , m_axis(axis)
    , m_kind(kind)
{
    m_axis->setTicker(QSharedPointer<QCPAxisTicker>(new TChartTicker(this)));
    m_axis->setTickLabelFont(defaultChartFont());
    m_axis->setLabelFont(defaultChartFont());
    SetColor(0);
    SetGridPen(QPen(ToQColor(m_gridColor), 0, Qt::DotLine));
    m_axis->grid()->setZeroLinePen(Qt::NoPen);
    // Helper axes start hidden: they give series a scale of their own without being drawn.
    SetVisible(kind != TAxisKind::Helper);
}

TChartAxis::~TChartAxis() = default;

bool TChartAxis::Horizontal() const
{
    return m_axis->orientation() == Qt::Horizontal;
}

void TChartAxis::Changed()
{
    m_chart->Changed();
}

// Brings this axis's data range up to date from the active series first, so automatic limits are
// right even while a replot is still queued. The refresh writes into m_scale, hence the
// const_cast. Each call walks through the chart's series, which counts in loops over many curves.
TAxisScale TChartAxis::Scale() const
{
    m_chart->RefreshDataRangesFor(const_cast<TChartAxis*>(this));
    return m_scale;
}

void TChartAxis::SetDataRange(double minimum, double maximum, double positiveMinimum)
{
    m_scale.DataMinimum = minimum;
    m_scale.DataMaximum = maximum;
    m_scale.DataPositiveMinimum = positiveMinimum;
}

// Takes over everything but the data range. That range describes the series attached now, while
// the scale passed in may be older, as when UndoZoom brings back the one saved before zooming.
void TChartAxis::SetScale(const TAxisScale& scale)
{
    const double dataMin = m_scale.DataMinimum;
    const double dataMax = m_scale.DataMaximum;
    const double dataPos = m_scale.DataPositiveMinimum;
    // A different increment is an entered one and ends the computed increment. The comparison has
    // to come before m_scale is overwritten; an equal increment keeps the format, so undoing a
    // zoom does not turn a computed increment into a fixed one.
    if (scale.DesiredIncrement != m_scale.DesiredIncrement)
        m_incrementFormat.reset();
    m_scale = scale;
    SetDataRange(dataMin, dataMax, dataPos);
    Changed();
}

// The data range is refreshed before the switch, here and in the two methods for a single limit,
// so that the scale works with the values of the present series and not with those of the last
// layout.
void TChartAxis::SetAutomatic(bool on)
{
    m_chart->RefreshDataRangesFor(this);
    m_scale.SetAutomatic(on);
    Changed();
}

void TChartAxis::SetAutomaticMinimum(bool on)
{
    m_chart->RefreshDataRangesFor(this);
    m_scale.SetAutomaticMinimum(on);
    Changed();
}

void TChartAxis::SetAutomaticMaximum(bool on)
{
    m_chart->RefreshDataRangesFor(this);
    m_scale.SetAutomaticMaximum(on);
    Changed();
}

void TChartAxis::SetMinMax(double minimum, double maximum)
{
    m_scale.SetMinMax(minimum, maximum);
    Changed();
}

void TChartAxis::SetLogarithmic(bool on)
{
    m_scale.Logarithmic = on;
    Changed();
}

// The format is dropped even if the value stays the same, unlike in SetScale: from here on the
// ticker starts from this increment and no longer computes one.
void TChartAxis::SetDesiredIncrement(double increment)
{
    m_scale.DesiredIncrement = increment;
    m_incrementFormat.reset();
    Changed();
}

// Gives the scale's own range. What is drawn can differ, because ApplyToAxis passes the range
// through ShownAxisRange first.
void TChartAxis::GetRange(double& minimum, double& maximum) const
{
    Scale().GetRange(minimum, maximum);
}

// True if the ticks were computed for another plot width than the one laid out now. Ticks made at
// width 0 before the first show are stale once the plot is 640 wide; a negative stored width means
// the ticks do not depend on it.
bool TChartAxis::TickWidthStale() const
{
    return m_tickWidth >= 0 && m_tickWidth != m_axis->axisRect()->rect().width();
}

// Uses the range and the plot rectangle last given to the QCustomPlot axis. After a change of
// scale the old mapping holds until the next layout; the same goes for ValueToPixel.
double TChartAxis::PixelToValue(double pixel) const
{
    return m_axis->pixelToCoord(pixel);
}

double TChartAxis::ValueToPixel(double value) const
{
    return m_axis->coordToPixel(value);
}

double TChartAxis::PixelLength() const
{
    const QRect rect = m_axis->axisRect()->rect();
    return Horizontal() ? rect.width() : rect.height();
}

// The positions are read by ApplyAxes when it places the bands, so they take effect for custom
// axes only.
void TChartAxis::SetPositions(double start, double end)
{
    m_start = start;
    m_end = end;
    Changed();
}

// m_visible holds the state asked for. ApplyAxes sets the QCustomPlot axis and grid from it at
// each layout, combined with the 3-D flag, so visibility set directly on the QCustomPlot axis
// would not last.
void TChartAxis::SetVisible(bool visible)
{
    m_visible = visible;
    m_axis->setVisible(visible);
    m_axis->grid()->setVisible(visible);
    Changed();
}

QString TChartAxis::Title() const
{
    return m_axis->label();
}

void TChartAxis::SetTitle(const QString& title)
{
    m_axis->setLabel(title);
    Changed();
}

QFont TChartAxis::TitleFont() const
{
    return m_axis->labelFont();
}

void TChartAxis::SetTitleFont(const QFont& font)
{
    m_axis->setLabelFont(font);
    Changed();
}

QFont TChartAxis::LabelFont() const
{
    return m_axis->tickLabelFont();
}

void TChartAxis::SetLabelFont(const QFont& font)
{
    m_axis->setTickLabelFont(font);
    Changed();
}

// The base pen is built anew and needs m_penWidth to keep its width. The tick pens are only
// recoloured, which keeps the width set by SetTickWidth.
void TChartAxis::SetColor(quint32 color)
{
    m_color = color;
    const QColor c = ToQColor(color);
    m_axis->setBasePen(QPen(c, m_penWidth));
    QPen tick = m_axis->tickPen();
    tick.setColor(c);
    m_axis->setTickPen(tick);
    QPen sub = m_axis->subTickPen();
    sub.setColor(c);
    m_axis->setSubTickPen(sub);
    m_axis->setLabelColor(c);
    m_axis->setTickLabelColor(c);
    Changed();
}

void TChartAxis::SetPenWidth(int width)
{
    m_penWidth = width;
    QPen pen = m_axis->basePen();
    pen.setWidth(width);
    m_axis->setBasePen(pen);
    Changed();
}

void TChartAxis::SetTickWidth(int width)
{
    QPen tick = m_axis->tickPen();
    tick.setWidth(width);
    m_axis->setTickPen(tick);
    QPen sub = m_axis->subTickPen();
    sub.setWidth(width);
    m_axis->setSubTickPen(sub);
    // The inward tick length grows with the width but stays at least 2 pixels: width 0 or 1 gives
    // 2, width 3 gives 6.
    m_axis->setTickLengthIn(std::max(2, 2 * width));
    QPen grid = m_axis->grid()->pen();
    grid.setWidth(width);
    m_axis->grid()->setPen(grid);
    Changed();
}

void TChartAxis::SetGridColor(quint32 color)
{
    m_gridColor = color;
    QPen grid = m_axis->grid()->pen();
    grid.setColor(ToQColor(color));
    m_axis->grid()->setPen(grid);
    Changed();
}

QPen TChartAxis::GridPen() const
{
    return m_axis->grid()->pen();
}

void TChartAxis::SetGridPen(const QPen& pen)
{
    m_axis->grid()->setPen(pen);
    Changed();
}

bool TChartAxis::MinorGridVisible() const
{
    return m_axis->grid()->subGridVisible();
}

void TChartAxis::SetMinorGrid(bool visible, const QPen& pen)
{
    m_axis->grid()->setSubGridVisible(visible);
    m_axis->grid()->setSubGridPen(pen);
    Changed();
}

QString TChartAxis::DefaultLabel(double value) const
{
    return GeneralFloatText(value, 12, 15, QLatin1Char('.'));
}

// Reads m_scale directly, without the refresh that Scale does, and so relies on RefreshDataRanges
// having run just before, as it does in ApplyAxes.
void TChartAxis::ApplyToAxis()
{
    double minimum, maximum;
    m_scale.GetRange(minimum, maximum);
    const bool log = m_scale.Logarithmic;
    ShownAxisRange(minimum, maximum, log, m_scale.DataPositiveMinimum);
    // The scale type goes before the range because QCustomPlot adapts a range to the type in
    // force. A linear range of -5 to 10 set while the axis is still logarithmic would be cut to
    // one sign.
    m_axis->setScaleType(log ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
    m_axis->setRange(minimum, maximum);
}

// Legend.

TChartLegend::TChartLegend(TChart* chart)
    : QCPLayerable(chart, QStringLiteral("legend"))
    , m_chart(chart)
    , m_font(defaultChartFont())
{ }

void TChartLegend::SetVisible(bool visible)
{
    setVisible(visible);
    m_chart->Changed();
}

void TChartLegend::SetAlignment(TLegendAlignment alignment)
{
    m_alignment = alignment;
    m_chart->Changed();
}

void TChartLegend::SetCustomPosition(bool custom)
{
    m_custom = custom;
    m_chart->Changed();
}

void TChartLegend::SetPosition(int left, int top)
{
    m_left = left;
    m_top = top;
    m_chart->Changed();
}

void TChartLegend::SetFont(const QFont& font)
{
    m_font = font;
    m_chart->Changed();
}

void TChartLegend::SetFramePen(const QPen& pen)
{
    m_framePen = pen;
    m_chart->Changed();
}

void TChartLegend::SetHorizMargin(int margin)
{
    m_horizMargin = margin;
    m_chart->Changed();
}

// The order is that of the chart's series list. Size, drawing and hit test all work on this list,
// so an entry's index means the same series in each of them.
std::vector<TChartSeries*> TChartLegend::Entries() const
{
    std::vector<TChartSeries*> entries;
    for (TChartSeries* series : m_chart->SeriesList()) {
        if (series->Active() && series->ShowInLegend())
            entries.push_back(series);
    }
    return entries;
}

// A row is the font height plus 2, so a font 13 pixels high gives rows of 15. Entries run side by
// side only in a legend docked at the top or bottom; a freely placed one is a column whatever its
// alignment.
TLegendGeometry TChartLegend::Geometry() const
{
    return {int(Entries().size()), QFontMetrics(m_font).height() + 2,
        !m_custom && (m_alignment == laTop || m_alignment == laBottom)};
}

QSize TChartLegend::SizeHint() const
{
    const QFontMetrics metrics(m_font);
    int widest = 0;
    for (TChartSeries* series : Entries())
        widest = std::max(widest, metrics.horizontalAdvance(series->Title()));
    return LegendSize(Geometry(), widest);
}

// The point is tested against the rectangle of the last layout; nullptr for a hidden legend or a
// point on no entry.
TChartSeries* TChartLegend::SeriesAt(QPoint point) const
{
    if (!Visible())
        return nullptr;
    const int index = LegendEntryAt(Geometry(), m_rect, point);
    return index < 0 ? nullptr : Entries()[size_t(index)];
}

// Runs at each layout, so the event is raised only when the rectangle really changes. An
// off-screen rendering of another size can move the legend too, and the layout after it moves it
// back.
void TChartLegend::Place(const QRect& rect)
{
    if (rect == m_rect)
        return;
    m_rect = rect;
    if (m_chart->OnLegendRect)
        m_chart->OnLegendRect(m_rect);
}

void TChartLegend::applyDefaultAntialiasingHint(QCPPainter* painter) const
{
    painter->setAntialiasing(false);
}

void TChartLegend::draw(QCPPainter* painter)
{
    if (m_rect.isEmpty())
        return;
    const std::vector<TChartSeries*> entries = Entries();
    painter->setPen(m_framePen);
    painter->setBrush(Qt::white);
    // drawRect's outline reaches one pixel beyond the given width and height, so a legend 100 wide
    // is drawn with 99 to stay inside its rectangle.
    painter->drawRect(m_rect.adjusted(0, 0, -1, -1));
    painter->setFont(m_font);
    const std::vector<QRect> rects = LegendEntryRects(Geometry(), m_rect);
    for (size_t i = 0; i < rects.size() && i < entries.size(); ++i) {
        entries[i]->DrawLegendSymbol(*painter, LegendSymbolRect(rects[i]));
        // Set again for each title, since the frame pen or the symbol just drawn may have left
        // another pen.
        painter->setPen(Qt::black);
        painter->drawText(LegendTitleRect(rects[i]), Qt::AlignLeft | Qt::AlignVCenter, entries[i]->Title());
    }
}

// Tips.

TMarksTipTool::TMarksTipTool(TChart* chart)
    : m_chart(chart)
{ }

// Empty if tips are off or no series point is hit. OnGetText gets the text by reference and can
// change it, or empty it to suppress the tip.
QString TMarksTipTool::TextAt(QPoint point)
{
    if (!m_active)
        return QString();
    int index = -1;
    TChartSeries* series = m_chart->SeriesAt(point, &index);
    if (!series || index < 0)
        return QString();
    QString text = series->MarkText(index, m_style == mtsValue);
    if (OnGetText)
        OnGetText(this, text);
    return text;
}

// Compares with the text last shown and leaves the tip alone while it is the same, so moving
// within one point does not show it again at each mouse event.
void TMarksTipTool::MouseMoved(QPoint point, const QPoint& globalPoint)
{
    const QString text = TextAt(point);
    if (text == m_lastText)
        return;
    m_lastText = text;
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(globalPoint, text, m_chart);
}

// QToolTip is shared by the whole application, so it is hidden only if this tool has shown a text.
// Forgetting that text lets the same point show its tip again when the mouse returns.
void TMarksTipTool::Hide()
{
    if (!m_lastText.isEmpty())
        QToolTip::hideText();
    m_lastText.clear();
}

// Title lines and the zoom rectangle, drawn by the chart.

class TChart::TTitleElement : public QCPLayerable {
public:
    explicit TTitleElement(TChart* chart)
        : QCPLayerable(chart, QStringLiteral("axes"))
        , m_chart(chart)
    { }

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override { painter->setAntialiasing(false); }
    // The rectangle comes from updateLayout and is empty when no title line has text, in which
    // case nothing is drawn.
    void draw(QCPPainter* painter) override
    {
        if (m_chart->m_titleRect.isEmpty())
            return;
        painter->setFont(m_chart->m_titleFont);
        painter->setPen(Qt::black);
        const std::vector<QRect> lines = TitleLineRects(
            m_chart->m_titleRect, int(m_chart->m_title.size()), QFontMetrics(m_chart->m_titleFont).lineSpacing());
        for (size_t i = 0; i < lines.size(); ++i)
            painter->drawText(lines[i], m_chart->m_titleAlignment | Qt::AlignVCenter, m_chart->m_title[int(i)]);
    }

private:
    TChart* m_chart;
};

class TChart::TZoomOverlay : public QCPLayerable {
public:
    explicit TZoomOverlay(TChart* chart)
        : QCPLayerable(chart, QStringLiteral("overlay"))
        , m_chart(chart)
    { }

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override { painter->setAntialiasing(false); }
    void draw(QCPPainter* painter) override
    {
        if (!m_chart->m_zoomDragging)
            return;
        painter->setPen(m_chart->m_zoomPen);
        painter->setBrush(m_chart->m_zoomBrush);
        // Normalized because a drag may run to the left or upwards, which gives a rectangle of
        // negative size.
        painter->drawRect(QRect(m_chart->m_zoomStart, m_chart->m_zoomEnd).normalized());
    }

private:
    TChart* m_chart;
};

// Chart.

const std::vector<quint32>& TChart::DefaultPalette()
{
    return DefaultSeriesPalette();
}

TChart::TChart(QWidget* parent)
    : QCustomPlot(parent)
    , m_palette(DefaultPalette())
    , m_titleFont(defaultChartFont())
{
    // The chart draws a legend of its own, so QCustomPlot's stays empty and hidden.
    setAutoAddPlottableToLegend(false);
    legend->setVisible(false);
    setNotAntialiasedElements(QCP::aeAll);
    setBackground(QBrush(Qt::white));
    m_bottom = std::make_unique<TChartAxis>(this, xAxis, TAxisKind::Standard);
    m_left = std::make_unique<TChartAxis>(this, yAxis, TAxisKind::Standard);
    m_top = std::make_unique<TChartAxis>(this, xAxis2, TAxisKind::Standard);
    m_right = std::make_unique<TChartAxis>(this, yAxis2, TAxisKind::Standard);
    m_top->SetVisible(false);
    m_right->SetVisible(false);
    // Bands fill the plot from edge to edge.
    axisRect()->insetLayout()->setMargins(QMargins());
    // With a paint buffer of its own this layer can be redrawn alone, so dragging the zoom
    // rectangle does not redraw the curves.
    layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmBuffered);
    // Legend, title and zoom overlay are layerables owned by the plot as their QObject parent,
    // which is why plain pointers are enough; the axis wrappers and the tip tool are owned by this
    // class.
    m_legend = new TChartLegend(this);
    m_legend->setVisible(false);
    m_titleElement = new TTitleElement(this);
    m_zoomOverlay = new TZoomOverlay(this);
    m_tipTool = std::make_unique<TMarksTipTool>(this);
    // The ticks are set up before the layout places the plot: a step that follows the plot's width was chosen at the
    // width of the layout before (none at the first show), so the axes are set up again at the width just laid out.
    // The margins then follow the new labels.
    connect(this, &QCustomPlot::afterLayout, this, [this] {
        const std::vector<TChartAxis*> axes = ZoomableAxes();
        if (std::none_of(axes.begin(), axes.end(), [](const TChartAxis* a) { return a && a->TickWidthStale(); }))
            return;
        // The phases are run directly and not through updateLayout, which would emit afterLayout
        // and enter this handler again. Preparation makes the new ticks, the margins follow their
        // labels, and the last phase places the plot.
        for (const auto phase :
            {QCPLayoutElement::upPreparation, QCPLayoutElement::upMargins, QCPLayoutElement::upLayout})
            plotLayout()->update(phase);
    });
    connect(this, &QCustomPlot::afterReplot, this, [this] {
        m_replotted = true;
        m_sizeNotDrawn = false;
        m_replotQueued = false; // drawn: a replot queued before has nothing left to draw
        if (OnAfterDraw)
            OnAfterDraw();
    });
    setMouseTracking(true);
}

TChart::~TChart()
{
    // The series and axes tell this chart when they go; they go first, while it is whole, and queue no replot.
    m_repaint.Lock();
    // removePlottable deletes the series, and the series takes itself out of m_series on its way,
    // which is what ends the loop.
    while (!m_series.empty())
        removePlottable(m_series.back());
    // Only the wrappers are deleted here; the QCustomPlot axes behind them go with the plot's
    // layout.
    for (TChartAxis* axis : m_customAxes)
        delete axis;
    for (TChartAxis* axis : m_helperAxes)
        delete axis;
    m_customAxes.clear();
    m_helperAxes.clear();
}

TChartSeries* TChart::Series(int index) const
{
    return index >= 0 && index < SeriesCount() ? m_series[size_t(index)] : nullptr;
}

int TChart::SeriesIndex(const TChartSeries* series) const
{
    const auto it = std::find(m_series.begin(), m_series.end(), series);
    return it == m_series.end() ? -1 : int(it - m_series.begin());
}

// The colour is counted as used so that FreeSeriesColor can offer another one.
// SeriesColorChangedInternal and ForgetSeriesInternal have to keep that count in step with the
// series' present colour.
void TChart::AddSeriesInternal(TChartSeries* series)
{
    m_series.push_back(series);
    m_seriesColors.Add(series->SeriesColor());
    Changed();
}

void TChart::ForgetSeriesInternal(TChartSeries* series)
{
    // Searched from the end: a chart is emptied from its last series on.
    const auto it = std::find(m_series.rbegin(), m_series.rend(), series);
    if (it != m_series.rend()) {
        // A reverse iterator's base lies one element further on, hence the std::next. For the
        // series at index 2, it.base() points to index 3 and std::next(it).base() to index 2, the
        // one to erase.
        m_series.erase(std::next(it).base());
        m_seriesColors.Remove(series->SeriesColor());
    }
    // Otherwise the next SetHover would call OnMouseLeave on a series that is gone.
    if (m_hover == series)
        m_hover = nullptr;
    Changed();
}

// Only the address is looked up first, so nullptr and a series that is not in this chart are
// ignored.
void TChart::RemoveSeries(TChartSeries* series)
{
    if (series && SeriesIndex(series) >= 0)
        removePlottable(series);
}

// Makes the drawing order follow m_series. All series end on the layer "main", including one that
// was put on another layer before.
void TChart::OrderLayers()
{
    // Plottables are drawn in the order of their layer's children: re-adding them sets it.
    for (TChartSeries* series : m_series)
        series->setLayer(QStringLiteral("background"));
    for (TChartSeries* series : m_series)
        series->setLayer(QStringLiteral("main"));
    Changed();
}

// The first series is drawn first and so lies beneath the others; SeriesAt, which searches from
// the end, finds it last.
void TChart::MoveSeriesToFirst(TChartSeries* series)
{
    if (MoveToFirst(m_series, series))
        OrderLayers();
}

void TChart::MoveSeriesToLast(TChartSeries* series)
{
    if (MoveToLast(m_series, series))
        OrderLayers();
}

void TChart::ExchangeSeries(int first, int second)
{
    if (!Series(first) || !Series(second) || first == second)
        return;
    std::swap(m_series[size_t(first)], m_series[size_t(second)]);
    OrderLayers();
}

// An empty palette is ignored and the former one kept. Series already in the chart keep their
// colours.
void TChart::SetPalette(const std::vector<quint32>& palette)
{
    if (!palette.empty())
        m_palette = palette;
}

quint32 TChart::FreeSeriesColor() const
{
    return m_seriesColors.FreeColor(m_palette);
}

void TChart::SeriesColorChangedInternal(quint32 from, quint32 to)
{
    m_seriesColors.Change(from, to);
}

// A band axis gets an axis rect of its own, laid over the plot as an inset without margins or
// background so that its edges line up with the plot's. It covers the whole plot (0, 0, 1, 1)
// until ApplyAxes cuts it to the axis's start and end positions.
TChartAxis* TChart::AddCustomAxis()
{
    auto* band = new QCPAxisRect(this, false);
    band->setAutoMargins(QCP::msNone);
    band->setMargins(QMargins());
    band->setBackground(Qt::NoBrush);
    QCPAxis* axis = band->addAxis(QCPAxis::atLeft);
    axisRect()->insetLayout()->addElement(band, QRectF(0, 0, 1, 1));
    auto* result = new TChartAxis(this, axis, TAxisKind::Band);
    m_customAxes.push_back(result);
    Changed();
    return result;
}

TChartAxis* TChart::AddHelperAxis(bool horizontal)
{
    QCPAxis* axis = axisRect()->addAxis(horizontal ? QCPAxis::atBottom : QCPAxis::atLeft);
    auto* result = new TChartAxis(this, axis, TAxisKind::Helper);
    m_helperAxes.push_back(result);
    Changed();
    return result;
}

// Removes a band or helper axis; nullptr and the four standard axes are ignored.
void TChart::RemoveAxis(TChartAxis* axis)
{
    if (!axis || axis->Kind() == TAxisKind::Standard)
        return;
    // Series on this axis go back to the default one: no axis set means bottom or left. This must
    // come before the deletion, as the data ranges are later collected through these pointers.
    for (TChartSeries* series : m_series) {
        if (series->VertAxis() == axis)
            series->SetVertAxis(nullptr);
        if (series->HorizAxis() == axis)
            series->SetHorizAxis(nullptr);
    }
    // Fetched while the wrapper still exists, because in both branches the wrapper goes before the
    // QCustomPlot axis it refers to.
    QCPAxis* qcpAxis = axis->Axis();
    if (axis->Kind() == TAxisKind::Band) {
        m_customAxes.erase(std::find(m_customAxes.begin(), m_customAxes.end(), axis));
        delete axis;
        QCPAxisRect* band = qcpAxis->axisRect();
        // take releases the band from the layout without deleting it, so it is deleted here,
        // together with its axis.
        axisRect()->insetLayout()->take(band);
        axisRect()->insetLayout()->simplify();
        delete band;
    } else {
        m_helperAxes.erase(std::find(m_helperAxes.begin(), m_helperAxes.end(), axis));
        delete axis;
        axisRect()->removeAxis(qcpAxis);
    }
    Changed();
}

std::vector<TChartAxis*> TChart::AllAxes() const
{
    std::vector<TChartAxis*> axes = {m_left.get(), m_right.get(), m_top.get(), m_bottom.get()};
    axes.insert(axes.end(), m_customAxes.begin(), m_customAxes.end());
    axes.insert(axes.end(), m_helperAxes.begin(), m_helperAxes.end());
    return axes;
}

TChartAxis* TChart::FindAxis(const QCPAxis* axis) const
{
    for (TChartAxis* a : AllAxes()) {
        if (a->Axis() == axis)
            return a;
    }
    return nullptr;
}

void TChart::SetTitleLines(const QStringList& lines)
{
    m_title = lines;
    Changed();
}

void TChart::SetTitleFont(const QFont& font)
{
    m_titleFont = font;
    Changed();
}

void TChart::SetMargins(const QMargins& margins)
{
    m_margins = margins;
    Changed();
}

void TChart::SetMarginLeft(int margin)
{
    m_margins.setLeft(margin);
    Changed();
}

void TChart::SetMarginRight(int margin)
{
    m_margins.setRight(margin);
    Changed();
}

void TChart::SetMarginTop(int margin)
{
    m_margins.setTop(margin);
    Changed();
}

void TChart::SetMarginBottom(int margin)
{
    m_margins.setBottom(margin);
    Changed();
}

// The image is stretched to the widget without keeping its proportions. A null image clears only
// the pixmap; the white brush set in the constructor remains and shows again.
void TChart::SetBackImage(const QImage& image)
{
    m_backImage = image;
    if (image.isNull())
        setBackground(QPixmap());
    else
        setBackground(QPixmap::fromImage(image), true, Qt::IgnoreAspectRatio);
    Changed();
}

// True adds a lock and false takes one away, so calls have to come in pairs. A replot is queued
// only if the unlock reports that one is due.
void TChart::LockDrawing(bool up)
{
    if (up)
        m_repaint.Lock();
    else if (m_repaint.Unlock())
        Changed();
}

void TChart::SetAutoRepaint(bool on)
{
    if (m_repaint.SetAutoRepaint(on))
        Changed();
}

void TChart::Changed()
{
    // Change is asked first even if a replot is already queued, so that a change under a lock is
    // remembered for the unlock.
    if (!m_repaint.Change() || m_replotQueued)
        return;
    // Queued as QCustomPlot queues it, but looked at again when it is due: drawing locked meanwhile (a refill of
    // thousands of curves that lets the events through for its progress box) takes the replot to its unlock.
    m_replotQueued = true;
    // With the chart as context object, the pending call is dropped if the chart is destroyed
    // first.
    QTimer::singleShot(0, this, [this] {
        // Layouts still pending (a caption set after the change, a row that wraps) would resize a shown chart just
        // after it is drawn and draw it all again: they are settled first, and a resize meanwhile replots in place
        // of this. Each pass moves a request one widget up; a window's nesting is shallower than the bound.
        for (int pass = 0; pass < kLayoutSettlePasses && m_replotQueued && isVisible(); ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Delivering the layout requests can resize the chart, and the replot of that resize
        // clears the flag: the chart is then already drawn.
        if (!m_replotQueued)
            return;
        m_replotQueued = false;
        if (m_repaint.Change())
            replot();
    });
}

// Ending the zoom drops the saved scales, so UndoZoom restores them before it calls this.
void TChart::SetZoomed(bool zoomed)
{
    m_zoomed = zoomed;
    if (!zoomed)
        m_unzoomed.clear();
}

// Helper axes are left out: neither a zoom nor the check for stale tick widths touches them.
std::vector<TChartAxis*> TChart::ZoomableAxes() const
{
    std::vector<TChartAxis*> axes = {m_left.get(), m_right.get(), m_top.get(), m_bottom.get()};
    axes.insert(axes.end(), m_customAxes.begin(), m_customAxes.end());
    return axes;
}

// Scales are saved only when not yet zoomed. Zooming twice in a row thus keeps the scales from
// before the first zoom, and a single undo goes back to them.
void TChart::ZoomRect(const QRect& rect)
{
    if (!m_zoomed) {
        m_unzoomed.clear();
        for (TChartAxis* axis : ZoomableAxes())
            m_unzoomed.emplace_back(axis, axis->Scale());
    }
    // A handler takes over the choice of the ranges entirely; without one, each zoomable axis gets
    // the part of its range the rectangle covers.
    if (OnZoomRect) {
        OnZoomRect(rect);
    } else {
        for (TChartAxis* axis : ZoomableAxes()) {
            double minimum = 0, maximum = 0;
            ZoomAxisRange(
                rect, axis->Horizontal(), [axis](double pixel) { return axis->PixelToValue(pixel); }, minimum, maximum);
            axis->SetMinMax(minimum, maximum);
        }
    }
    // Set before OnZoom so that its handler already finds the chart zoomed.
    m_zoomed = true;
    if (OnZoom)
        OnZoom();
    Changed();
}

// Brings back whole scales, automatic limits included, not just minimum and maximum. Without a
// zoom nothing happens and OnUndoZoom is not raised.
void TChart::UndoZoom()
{
    if (!m_zoomed)
        return;
    for (const auto& [axis, scale] : m_unzoomed)
        axis->SetScale(scale);
    SetZoomed(false);
    if (OnUndoZoom)
        OnUndoZoom();
    Changed();
}

void TChart::SetView3D(bool on)
{
    m_view3D = on;
    Changed();
}

void TChart::SetTitleAlignment(Qt::Alignment alignment)
{
    m_titleAlignment = alignment;
    Changed();
}

void TChart::SetZoom3D(int percent)
{
    m_zoom3D = percent;
    Changed();
}

void TChart::SetRotation3D(int degrees)
{
    m_rotation3D = degrees;
    Changed();
}

void TChart::SetElevation3D(int degrees)
{
    m_elevation3D = degrees;
    Changed();
}

QRect TChart::PlotRect() const
{
    return axisRect()->rect();
}

namespace {

TValueRange SeriesRange(const TChartSeries* series, bool horizontal)
{
    TValueRange range;
    series->GetValueRange(horizontal, range.Minimum, range.Maximum, range.PositiveMinimum);
    return range;
}

} // namespace

// Collects the range for one axis only, for callers that need it before the next layout. A series
// without an axis of its own counts for bottom and left; inactive series do not count, and with no
// active one the range stays as TValueRange starts.
void TChart::RefreshDataRangesFor(TChartAxis* target)
{
    TValueRange range;
    for (TChartSeries* series : m_series) {
        if (!series->Active())
            continue;
        if (series->HorizAxis() == target || (!series->HorizAxis() && target == m_bottom.get()))
            range.Merge(SeriesRange(series, true));
        else if (series->VertAxis() == target || (!series->VertAxis() && target == m_left.get()))
            range.Merge(SeriesRange(series, false));
    }
    target->SetDataRange(range.Minimum, range.Maximum, range.PositiveMinimum);
}

// Fills all axes in one pass over the series instead of one pass per axis, which matters with
// thousands of curves. Any axis a series refers to must be in AllAxes, since its position there is
// the index into the ranges; RemoveAxis keeps this true by detaching the series.
void TChart::RefreshDataRanges()
{
    std::vector<TChartAxis*> axes = AllAxes();
    std::vector<TValueRange> ranges(axes.size());
    const auto slot
        = [&axes](TChartAxis* axis) { return size_t(std::find(axes.begin(), axes.end(), axis) - axes.begin()); };
    const size_t bottom = slot(m_bottom.get());
    const size_t left = slot(m_left.get());
    const TChartSeries* last = nullptr;
    size_t lastVertical = left;
    for (TChartSeries* series : m_series) {
        if (!series->Active())
            continue;
        ranges[series->HorizAxis() ? slot(series->HorizAxis()) : bottom].Merge(SeriesRange(series, true));
        // Neighbouring series mostly share their axis.
        size_t vertical = left;
        // Looking up a slot is a linear search, so the slot of the series before is reused when
        // both share a vertical axis.
        if (series->VertAxis())
            vertical = last && last->VertAxis() == series->VertAxis() ? lastVertical : slot(series->VertAxis());
        ranges[vertical].Merge(SeriesRange(series, false));
        last = series;
        lastVertical = vertical;
    }
    for (size_t i = 0; i < axes.size(); ++i)
        axes[i]->SetDataRange(ranges[i].Minimum, ranges[i].Maximum, ranges[i].PositiveMinimum);
}

// The data ranges must be current before the axes are applied, since ApplyToAxis does not refresh
// them itself.
void TChart::ApplyAxes()
{
    RefreshDataRanges();
    for (TChartAxis* axis : AllAxes()) {
        axis->ApplyToAxis();
        // The 3-D view draws its own axes; the flat ones would show through at the edges.
        axis->Axis()->setVisible(axis->Visible() && !m_view3D);
        axis->Axis()->grid()->setVisible(axis->Visible() && !m_view3D);
    }
    QCPLayoutInset* insets = axisRect()->insetLayout();
    for (TChartAxis* axis : m_customAxes) {
        // The position in m_customAxes is not the inset index, because QCustomPlot's own legend
        // sits in the same inset layout, so the band is looked up.
        const int index = insets->elements(false).indexOf(axis->Axis()->axisRect());
        if (index < 0)
            continue;
        insets->setInsetRect(index, BandInsetRect(axis->StartPosition(), axis->EndPosition()));
    }
}

// Runs for each replot and also for off-screen renderings, with the viewport of the moment, so
// both share one set of layout rules. The axes come first because their labels decide the margins.
void TChart::updateLayout()
{
    ApplyAxes();
    TChartLayoutInput input;
    input.Viewport = viewport();
    // A title of empty strings takes no room, but one filled line makes all lines count: an empty
    // line followed by a filled one takes two.
    const bool hasTitle = std::any_of(m_title.begin(), m_title.end(), [](const QString& s) { return !s.isEmpty(); });
    input.TitleLines = hasTitle ? int(m_title.size()) : 0;
    input.TitleLineSpacing = QFontMetrics(m_titleFont).lineSpacing();
    input.Legend = m_legend->Visible() ? m_legend->SizeHint() : QSize();
    input.LegendFree = m_legend->CustomPosition();
    input.LegendTopLeft = QPoint(m_legend->Left(), m_legend->Top());
    input.LegendAlignment = m_legend->Alignment();
    input.LegendHorizMargin = m_legend->HorizMargin();
    input.Margins = m_margins;
    const TChartLayout layout = LayOutChart(input);
    m_titleRect = layout.Title;
    // Narrows the plot to what title, legend and margins leave of the viewport. It has to come
    // before the base method, which lays out the axes within this rectangle.
    plotLayout()->setOuterRect(layout.Plot);
    QCustomPlot::updateLayout();
    // Comes last, so a handler of OnLegendRect finds the plot already placed.
    m_legend->Place(layout.Legend);
}

// Searched from the end because the last series is drawn on top. The index goes out only if a
// pointer is given, and is -1 if nothing is hit.
TChartSeries* TChart::SeriesAt(QPoint point, int* pointIndex) const
{
    for (auto it = m_series.rbegin(); it != m_series.rend(); ++it) {
        if (!(*it)->Active())
            continue;
        const int index = (*it)->Clicked(point);
        if (index >= 0) {
            if (pointIndex)
                *pointIndex = index;
            return *it;
        }
    }
    if (pointIndex)
        *pointIndex = -1;
    return nullptr;
}

// Records the chart as vector commands; an invalid or empty size means the widget's own size.
QPicture TChart::CopyToPicture(QSize size, const TRenderOverlay& overlay)
{
    if (!size.isValid() || size.isEmpty())
        size = this->size();
    QPicture picture;
    {
        QCPPainter painter(&picture);
        painter.setMode(QCPPainter::pmVectorized);
        painter.setMode(QCPPainter::pmNoCaching);
        painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
        toPainter(&painter, size.width(), size.height());
        // Drawn while the axes still have the layout of the rendered size, so pixel positions
        // taken from the chart fit the picture.
        if (overlay)
            overlay(painter);
    }
    // States the full size, as the bounds would otherwise follow from what was drawn.
    picture.setBoundingRect(QRect(QPoint(0, 0), size));
    // The widget's own layout again, for hit tests until its next replot.
    updateLayout();
    return picture;
}

void TChart::RenderTo(QPainter& painter, QSize size, const TRenderOverlay& overlay)
{
    const QPicture picture = CopyToPicture(size, overlay);
    // A played picture is scaled to the device's resolution; one chart pixel stays one painter unit.
    QPaintDevice* device = painter.device();
    painter.save();
    // Cancels the scaling done on playback. A picture of 96 dpi on a printer of 600 dpi would be
    // enlarged 6.25 times; the factor 96/600 = 0.16 brings it back to one unit per chart pixel.
    if (device && device->logicalDpiX() > 0 && device->logicalDpiY() > 0)
        painter.scale(double(picture.logicalDpiX()) / device->logicalDpiX(),
            double(picture.logicalDpiY()) / device->logicalDpiY());
    painter.drawPicture(0, 0, picture);
    painter.restore();
}

// Renders to pixels at exactly the given size; unlike CopyToPicture it does not fall back on the
// widget's size.
QImage TChart::RenderImage(QSize size, QImage::Format format, const TRenderOverlay& overlay)
{
    QImage image(size, format);
    image.fill(Qt::white);
    {
        QCPPainter painter(&image);
        toPainter(&painter, size.width(), size.height());
        if (overlay)
            overlay(painter);
    }
    // Rendering left the axes laid out for the image; this returns them to the widget so that hit
    // tests match the screen.
    updateLayout();
    return image;
}

QString TChart::AxisLabel(TChartAxis* axis, double value, const QString& text)
{
    QString result = text;
    if (OnGetAxisLabel)
        OnGetAxisLabel(axis, value, result);
    return result;
}

void TChart::SetHover(TChartSeries* series)
{
    if (series == m_hover)
        return;
    TChartSeries* old = m_hover;
    // Stored before the handlers run, so a handler that asks for the hovered series or moves the
    // mouse state on meets the new one.
    m_hover = series;
    if (old && old->OnMouseLeave)
        old->OnMouseLeave(old);
    if (series) {
        setCursor(series->Cursor());
        if (series->OnMouseEnter)
            series->OnMouseEnter(series);
    } else {
        unsetCursor();
    }
}

// An empty size only sets the viewport: there is nothing to draw.
void TChart::resizeEvent(QResizeEvent* event)
{
    if (event->size().isEmpty()) {
        setViewport(rect());
        return;
    }
    // Locked or not repainting (curves being added, the chart being shown): the new size is drawn by the one
    // replot the unlock queues, not by a whole replot of its own now.
    if (!m_repaint.Open()) {
        setViewport(rect());
        // Records the change so that the unlock queues a replot; m_sizeNotDrawn tells paintEvent
        // that the buffers still have the old size.
        m_repaint.Change();
        m_sizeNotDrawn = true;
        return;
    }
    QCustomPlot::resizeEvent(event);
}

void TChart::paintEvent(QPaintEvent* event)
{
    // A paint that comes before the queued replot draws the buffers at the new size first.
    if (m_sizeNotDrawn && m_repaint.Open())
        replot(rpQueuedRefresh);
    QCustomPlot::paintEvent(event);
}

// Redraws the zoom rectangle alone. Before the first full replot there is no drawn chart to lay it
// over, so nothing is done.
void TChart::ReplotOverlay()
{
    if (m_replotted)
        layer(QStringLiteral("overlay"))->replot();
}

// OnMouseDown comes first and the hit test after it, so a change made by the handler counts. A
// zoom drag starts only with the left button on a place without a series. The base method is not
// called here or in the other two mouse handlers, so QCustomPlot's own dragging and mouse signals
// do not take part.
void TChart::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (OnMouseDown)
        OnMouseDown(point.x(), point.y(), event->button(), event->modifiers());
    int index = -1;
    TChartSeries* series = SeriesAt(point, &index);
    if (series && OnClickSeries)
        OnClickSeries(series, index, point, event->button(), event->modifiers());
    if (!series && event->button() == Qt::LeftButton && m_allowZoom) {
        m_zoomDragging = true;
        m_zoomStart = m_zoomEnd = point;
    }
}

// During a zoom drag only the overlay is redrawn; hover, tip and OnMouseMove go on as usual.
void TChart::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    m_mouse = point;
    if (m_zoomDragging) {
        m_zoomEnd = point;
        ReplotOverlay();
    }
    SetHover(SeriesAt(point));
    m_tipTool->MouseMoved(point, event->globalPosition().toPoint());
    if (OnMouseMove)
        OnMouseMove(point.x(), point.y());
}

void TChart::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (m_zoomDragging) {
        // Ended and wiped off the overlay before the zoom, so the rectangle is gone when the chart
        // is drawn at its new range.
        m_zoomDragging = false;
        ReplotOverlay();
        // Asked again because zooming may have been turned off during the drag. The gesture may
        // also be neither a zoom nor an undo, and then the scales stay as they are.
        if (m_allowZoom) {
            const TZoomGesture gesture = ZoomGestureFor(m_zoomStart, point);
            if (gesture == TZoomGesture::Zoom)
                ZoomRect(QRect(m_zoomStart, point));
            else if (gesture == TZoomGesture::Undo)
                UndoZoom();
        }
    }
    if (OnMouseUp)
        OnMouseUp(point.x(), point.y(), event->button());
}

// No further move event comes once the mouse is outside, so the hover state and the tip are ended
// here.
void TChart::leaveEvent(QEvent* event)
{
    SetHover(nullptr);
    m_tipTool->Hide();
    QCustomPlot::leaveEvent(event);
}

} // namespace kivo
