#include "charts/widgets/plot/Chart.h"

#include "charts/widgets/plot/ChartSeries.h"
#include "core/FloatText.h"
#include "core/GlobalGui.h"
#include "core/formats/NumberFormats.h"
#include "core/widgets/GuiHelpers.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

// Ticks never come closer than this many pixels, whatever increment is asked for.
constexpr int MinTickSpacingVertical = 16;
constexpr int MinTickSpacingHorizontal = 40;
// The gap between a docked legend and the plot, and around the title lines.
constexpr int LegendGap = 6;
constexpr int TitleGap = 4;
constexpr int LegendPadding = 4;
constexpr int LegendSymbolWidth = 24;

// Ticks and labels of a chart axis: a computed increment follows the rule at the range and plot width laid out; an
// increment (computed or entered) that would let labels overlap grows in round steps; a logarithmic axis gets
// decades, or 1, 2 and 5 of each decade when it spans too few of them, or plain steps within less than one; labels
// come through the chart's axis-label event.
class TChartTicker : public QCPAxisTicker {
public:
    explicit TChartTicker(TChartAxis* axis)
        : m_axis(axis)
    { }

protected:
    double getTickStep(const QCPRange& range) override
    {
        double increment = m_axis->DesiredIncrement();
        const std::optional<TNumberFormatRec>& format = m_axis->IncrementFormat();
        if (format && !m_axis->Logarithmic()) {
            const QFontMetrics metrics(m_axis->LabelFont());
            increment = LabelIncrementForRange(range.lower, range.upper, *format, plotWidth(),
                [&metrics](const QString& text) { return metrics.horizontalAdvance(text); });
        }
        double step = 0;
        if (increment > 0 && std::isfinite(increment)) {
            step = increment;
            while (range.size() / step > maxTicks(range, step))
                step = NextLabelStep(step);
        } else {
            step = QCPAxisTicker::getTickStep(range);
        }
        m_axis->NoteLabelIncrement(m_axis->Logarithmic() ? 0 : step);
        return step;
    }

    int getSubTickCount(double tickStep) override
    {
        if (m_axis->Logarithmic()) {
            if (m_logMode == LogMode::Decades)
                return m_every == 1 ? 8 : 0;
            return 0;
        }
        return QCPAxisTicker::getSubTickCount(tickStep);
    }

    QVector<double> createTickVector(double tickStep, const QCPRange& range) override
    {
        m_logMode = LogMode::Decades;
        if (!m_axis->Logarithmic())
            return QCPAxisTicker::createTickVector(tickStep, range);
        QVector<double> ticks;
        if (!(range.upper > 0))
            return ticks;
        const double lower = range.lower > 0 ? range.lower : range.upper / 1e6;
        const double first = std::floor(std::log10(lower)) - 1;
        const double last = std::ceil(std::log10(range.upper)) + 1;
        const double most = maxTicks(range);
        const auto inside = [&](double v) { return v >= lower * (1 - 1e-9) && v <= range.upper * (1 + 1e-9); };
        m_every = std::max(1, int(std::ceil((last - first) / most)));
        for (double e = first; e <= last; e += m_every)
            ticks.append(std::pow(10.0, e));
        if (std::count_if(ticks.begin(), ticks.end(), inside) >= 3)
            return ticks;
        // Too few decades in view: 1, 2 and 5 of each, when their closest pair (5 to 10, 0.3 of a decade) has room.
        const double length = axisLength();
        const double decades = std::log10(range.upper / lower);
        QVector<double> finer;
        for (double e = first; e <= last; ++e)
            for (const double m : {1.0, 2.0, 5.0})
                finer.append(m * std::pow(10.0, e));
        if (decades > 0 && length * std::log10(2.0) / decades >= tickSpacing(range)
            && std::count_if(finer.begin(), finer.end(), inside) >= 3) {
            m_logMode = LogMode::OneTwoFive;
            return finer;
        }
        if (std::count_if(ticks.begin(), ticks.end(), inside) >= 2)
            return ticks;
        // Within about one decade the axis is nearly even: plain steps.
        m_logMode = LogMode::Linear;
        double step = QCPAxisTicker::getTickStep(range);
        while (range.size() / step > most)
            step = NextLabelStep(step);
        return QCPAxisTicker::createTickVector(step, range);
    }

    QVector<double> createSubTickVector(int subTickCount, const QVector<double>& ticks) override
    {
        if (!m_axis->Logarithmic())
            return QCPAxisTicker::createSubTickVector(subTickCount, ticks);
        QVector<double> result;
        if (subTickCount <= 0)
            return result;
        for (int i = 0; i + 1 < ticks.size(); ++i) {
            for (int k = 2; k <= 9; ++k)
                result.append(ticks[i] * k);
        }
        return result;
    }

    QString getTickLabel(double tick, const QLocale&, QChar, int) override
    {
        return m_axis->Chart()->AxisLabel(m_axis, tick, m_axis->DefaultLabel(tick));
    }

private:
    enum class LogMode { Decades, OneTwoFive, Linear };

    int axisLength() const
    {
        const QRect rect = m_axis->Axis()->axisRect()->rect();
        return m_axis->Horizontal() ? rect.width() : rect.height();
    }
    // The room the increment rule has for its labels: the plot's width (the chart's less its margins).
    int plotWidth() const { return m_axis->Axis()->axisRect()->rect().width(); }
    // The distance two labels need: two lines of text upright (one line of labels read as a wall of numbers);
    // across, the wider of the outer labels at the step (0: at the range's ends) and a gap.
    int tickSpacing(const QCPRange& range, double step = 0) const
    {
        const QFontMetrics metrics(m_axis->LabelFont());
        if (!m_axis->Horizontal())
            return std::max(MinTickSpacingVertical, 2 * metrics.height());
        const std::optional<TNumberFormatRec>& format = m_axis->IncrementFormat();
        const auto text = [&](double v) {
            return format ? FormatValue(v, *format, true, ChartProcessType) : m_axis->DefaultLabel(v);
        };
        double first = range.lower, last = range.upper;
        if (step > 0 && !m_axis->Logarithmic()) {
            first = std::ceil(range.lower / step - 1e-9) * step;
            last = std::floor(range.upper / step + 1e-9) * step;
        }
        const int widest = std::max(metrics.horizontalAdvance(text(first)), metrics.horizontalAdvance(text(last)));
        return std::max(MinTickSpacingHorizontal, widest + 12);
    }
    double maxTicks(const QCPRange& range, double step = 0) const
    {
        return std::max(2, axisLength() / tickSpacing(range, step));
    }

    TChartAxis* m_axis;
    int m_every = 1;
    LogMode m_logMode = LogMode::Decades;
};

QFont defaultChartFont()
{
    QFont font;
    font.setPointSize(8);
    return font;
}

} // namespace

Qt::PenStyle ChartPenStyle(int style)
{
    switch (style) {
    case 0:
        return Qt::SolidLine;
    case 1:
        return Qt::DashLine;
    case 2:
        return Qt::DotLine;
    case 3:
        return Qt::DashDotLine;
    case 4:
        return Qt::DashDotDotLine;
    default:
        return Qt::NoPen;
    }
}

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
    SetVisible(kind != TAxisKind::Helper);
}

TChartAxis::~TChartAxis() = default;

bool TChartAxis::Horizontal() const
{
    return m_axis->orientation() == Qt::Horizontal;
}

void TChartAxis::changed()
{
    m_chart->Changed();
}

TAxisScale TChartAxis::Scale() const
{
    m_chart->refreshDataRangesFor(const_cast<TChartAxis*>(this));
    return m_scale;
}

void TChartAxis::SetDataRange(double minimum, double maximum, double positiveMinimum)
{
    m_scale.DataMinimum = minimum;
    m_scale.DataMaximum = maximum;
    m_scale.DataPositiveMinimum = positiveMinimum;
}

void TChartAxis::SetScale(const TAxisScale& scale)
{
    const double dataMin = m_scale.DataMinimum;
    const double dataMax = m_scale.DataMaximum;
    const double dataPos = m_scale.DataPositiveMinimum;
    if (scale.DesiredIncrement != m_scale.DesiredIncrement)
        m_incrementFormat.reset();
    m_scale = scale;
    SetDataRange(dataMin, dataMax, dataPos);
    changed();
}

void TChartAxis::SetAutomatic(bool on)
{
    m_chart->refreshDataRangesFor(this);
    m_scale.SetAutomatic(on);
    changed();
}

void TChartAxis::SetAutomaticMinimum(bool on)
{
    m_chart->refreshDataRangesFor(this);
    m_scale.SetAutomaticMinimum(on);
    changed();
}

void TChartAxis::SetAutomaticMaximum(bool on)
{
    m_chart->refreshDataRangesFor(this);
    m_scale.SetAutomaticMaximum(on);
    changed();
}

void TChartAxis::SetMinMax(double minimum, double maximum)
{
    m_scale.SetMinMax(minimum, maximum);
    changed();
}

void TChartAxis::SetLogarithmic(bool on)
{
    m_scale.Logarithmic = on;
    changed();
}

void TChartAxis::SetDesiredIncrement(double increment)
{
    m_scale.DesiredIncrement = increment;
    m_incrementFormat.reset();
    changed();
}

void TChartAxis::GetRange(double& minimum, double& maximum) const
{
    Scale().GetRange(minimum, maximum);
}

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

void TChartAxis::SetPositions(double start, double end)
{
    m_start = start;
    m_end = end;
    changed();
}

void TChartAxis::SetVisible(bool visible)
{
    m_visible = visible;
    m_axis->setVisible(visible);
    m_axis->grid()->setVisible(visible);
    changed();
}

QString TChartAxis::Title() const
{
    return m_axis->label();
}

void TChartAxis::SetTitle(const QString& title)
{
    m_axis->setLabel(title);
    changed();
}

QFont TChartAxis::TitleFont() const
{
    return m_axis->labelFont();
}

void TChartAxis::SetTitleFont(const QFont& font)
{
    m_axis->setLabelFont(font);
    changed();
}

QFont TChartAxis::LabelFont() const
{
    return m_axis->tickLabelFont();
}

void TChartAxis::SetLabelFont(const QFont& font)
{
    m_axis->setTickLabelFont(font);
    changed();
}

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
    changed();
}

void TChartAxis::SetPenWidth(int width)
{
    m_penWidth = width;
    QPen pen = m_axis->basePen();
    pen.setWidth(width);
    m_axis->setBasePen(pen);
    changed();
}

void TChartAxis::SetTickWidth(int width)
{
    QPen tick = m_axis->tickPen();
    tick.setWidth(width);
    m_axis->setTickPen(tick);
    QPen sub = m_axis->subTickPen();
    sub.setWidth(width);
    m_axis->setSubTickPen(sub);
    m_axis->setTickLengthIn(std::max(2, 2 * width));
    QPen grid = m_axis->grid()->pen();
    grid.setWidth(width);
    m_axis->grid()->setPen(grid);
    changed();
}

void TChartAxis::SetGridColor(quint32 color)
{
    m_gridColor = color;
    QPen grid = m_axis->grid()->pen();
    grid.setColor(ToQColor(color));
    m_axis->grid()->setPen(grid);
    changed();
}

QPen TChartAxis::GridPen() const
{
    return m_axis->grid()->pen();
}

void TChartAxis::SetGridPen(const QPen& pen)
{
    m_axis->grid()->setPen(pen);
    changed();
}

bool TChartAxis::MinorGridVisible() const
{
    return m_axis->grid()->subGridVisible();
}

void TChartAxis::SetMinorGrid(bool visible, const QPen& pen)
{
    m_axis->grid()->setSubGridVisible(visible);
    m_axis->grid()->setSubGridPen(pen);
    changed();
}

QString TChartAxis::DefaultLabel(double value) const
{
    return GeneralFloatText(value, 12, 15, QLatin1Char('.'));
}

void TChartAxis::ApplyToAxis()
{
    double minimum, maximum;
    m_scale.GetRange(minimum, maximum);
    const bool log = m_scale.Logarithmic;
    if (!std::isfinite(minimum) || !std::isfinite(maximum)) {
        minimum = log ? 1 : 0;
        maximum = log ? 10 : 1;
    }
    if (minimum > maximum)
        std::swap(minimum, maximum);
    if (log) {
        // A logarithmic axis shows only positive values; what lies below stays out of view.
        if (maximum <= 0) {
            minimum = 1;
            maximum = 10;
        } else if (minimum <= 0) {
            const double positive = m_scale.DataPositiveMinimum;
            minimum = positive > 0 && positive < maximum ? positive : maximum / 1000;
        }
        if (minimum == maximum) {
            minimum /= 10;
            maximum *= 10;
        }
    } else if (minimum == maximum) {
        const double delta = minimum == 0 ? 1 : std::fabs(minimum) / 10;
        minimum -= delta;
        maximum += delta;
    }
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

std::vector<TChartSeries*> TChartLegend::Entries() const
{
    std::vector<TChartSeries*> entries;
    for (TChartSeries* series : m_chart->SeriesList()) {
        if (series->Active() && series->ShowInLegend())
            entries.push_back(series);
    }
    return entries;
}

int TChartLegend::lineHeight() const
{
    return QFontMetrics(m_font).height() + 2;
}

QSize TChartLegend::SizeHint() const
{
    const std::vector<TChartSeries*> entries = Entries();
    if (entries.empty())
        return QSize();
    const QFontMetrics metrics(m_font);
    int widest = 0;
    for (TChartSeries* series : entries)
        widest = std::max(widest, metrics.horizontalAdvance(series->Title()));
    const int entryWidth = LegendSymbolWidth + LegendPadding + widest;
    if (horizontalRows()) {
        const int count = int(entries.size());
        return QSize(
            2 * LegendPadding + count * entryWidth + (count - 1) * LegendPadding, 2 * LegendPadding + lineHeight());
    }
    return QSize(2 * LegendPadding + entryWidth, 2 * LegendPadding + int(entries.size()) * lineHeight());
}

std::vector<QRect> TChartLegend::entryRects(const QRect& rect, int count) const
{
    std::vector<QRect> rects;
    if (count == 0)
        return rects;
    const int height = lineHeight();
    if (horizontalRows()) {
        const int width = (rect.width() - 2 * LegendPadding - (count - 1) * LegendPadding) / count;
        for (int i = 0; i < count; ++i)
            rects.emplace_back(
                rect.left() + LegendPadding + i * (width + LegendPadding), rect.top() + LegendPadding, width, height);
    } else {
        for (int i = 0; i < count; ++i)
            rects.emplace_back(rect.left() + LegendPadding, rect.top() + LegendPadding + i * height,
                rect.width() - 2 * LegendPadding, height);
    }
    return rects;
}

TChartSeries* TChartLegend::SeriesAt(QPoint point) const
{
    if (!Visible() || !m_rect.contains(point))
        return nullptr;
    const std::vector<TChartSeries*> entries = Entries();
    const std::vector<QRect> rects = entryRects(m_rect, int(entries.size()));
    for (size_t i = 0; i < rects.size(); ++i) {
        if (rects[i].contains(point))
            return entries[i];
    }
    return nullptr;
}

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
    painter->drawRect(m_rect.adjusted(0, 0, -1, -1));
    painter->setFont(m_font);
    const std::vector<QRect> rects = entryRects(m_rect, int(entries.size()));
    for (size_t i = 0; i < rects.size(); ++i) {
        const QRect symbol(rects[i].left(), rects[i].top(), LegendSymbolWidth, rects[i].height());
        entries[i]->DrawLegendSymbol(*painter, symbol);
        painter->setPen(Qt::black);
        const QRect text = rects[i].adjusted(LegendSymbolWidth + LegendPadding, 0, 0, 0);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, entries[i]->Title());
    }
}

// Tips.

TMarksTipTool::TMarksTipTool(TChart* chart)
    : m_chart(chart)
{ }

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
    void draw(QCPPainter* painter) override
    {
        if (m_chart->m_titleRect.isEmpty())
            return;
        painter->setFont(m_chart->m_titleFont);
        painter->setPen(Qt::black);
        const int line = QFontMetrics(m_chart->m_titleFont).lineSpacing();
        int top = m_chart->m_titleRect.top() + TitleGap;
        for (const QString& text : m_chart->m_title) {
            painter->drawText(QRect(m_chart->m_titleRect.left(), top, m_chart->m_titleRect.width(), line),
                m_chart->m_titleAlignment | Qt::AlignVCenter, text);
            top += line;
        }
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
        painter->drawRect(QRect(m_chart->m_zoomStart, m_chart->m_zoomEnd).normalized());
    }

private:
    TChart* m_chart;
};

// Chart.

const std::vector<quint32>& TChart::DefaultPalette()
{
    static const std::vector<quint32> palette = {0x0000FF, 0xFF0000, 0x008000, 0x004080, 0x800080, 0x808000, 0x800000,
        0x008080, 0x000080, 0x0080FF, 0x004000, 0x000000, 0x808080, 0xFF00FF, 0x00FFFF, 0xFFFF00, 0x00FF00};
    return palette;
}

TChart::TChart(QWidget* parent)
    : QCustomPlot(parent)
    , m_palette(DefaultPalette())
    , m_titleFont(defaultChartFont())
{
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
    layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmBuffered);
    m_legend = new TChartLegend(this);
    m_legend->setVisible(false);
    m_titleElement = new TTitleElement(this);
    m_zoomOverlay = new TZoomOverlay(this);
    m_tipTool = std::make_unique<TMarksTipTool>(this);
    connect(this, &QCustomPlot::afterReplot, this, [this] {
        m_replotted = true;
        m_sizeNotDrawn = false;
        if (OnAfterDraw)
            OnAfterDraw();
    });
    setMouseTracking(true);
}

TChart::~TChart()
{
    // The series and axes tell this chart when they go; they go first, while it is whole, and queue no replot.
    ++m_locks;
    while (!m_series.empty())
        removePlottable(m_series.back());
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

void TChart::AddSeriesInternal(TChartSeries* series)
{
    m_series.push_back(series);
    Changed();
}

void TChart::ForgetSeriesInternal(TChartSeries* series)
{
    const auto it = std::find(m_series.begin(), m_series.end(), series);
    if (it != m_series.end())
        m_series.erase(it);
    if (m_hover == series)
        m_hover = nullptr;
    Changed();
}

void TChart::RemoveSeries(TChartSeries* series)
{
    if (series && SeriesIndex(series) >= 0)
        removePlottable(series);
}

void TChart::orderLayers()
{
    // Plottables are drawn in the order of their layer's children: re-adding them sets it.
    for (TChartSeries* series : m_series)
        series->setLayer(QStringLiteral("background"));
    for (TChartSeries* series : m_series)
        series->setLayer(QStringLiteral("main"));
    Changed();
}

void TChart::MoveSeriesToFirst(TChartSeries* series)
{
    const auto it = std::find(m_series.begin(), m_series.end(), series);
    if (it == m_series.end() || it == m_series.begin())
        return;
    std::rotate(m_series.begin(), it, it + 1);
    orderLayers();
}

void TChart::MoveSeriesToLast(TChartSeries* series)
{
    const auto it = std::find(m_series.begin(), m_series.end(), series);
    if (it == m_series.end() || it + 1 == m_series.end())
        return;
    std::rotate(it, it + 1, m_series.end());
    orderLayers();
}

void TChart::ExchangeSeries(int first, int second)
{
    if (!Series(first) || !Series(second) || first == second)
        return;
    std::swap(m_series[size_t(first)], m_series[size_t(second)]);
    orderLayers();
}

void TChart::SetPalette(const std::vector<quint32>& palette)
{
    if (!palette.empty())
        m_palette = palette;
}

quint32 TChart::FreeSeriesColor() const
{
    for (quint32 color : m_palette) {
        const bool used = std::any_of(
            m_series.begin(), m_series.end(), [color](const TChartSeries* s) { return s->SeriesColor() == color; });
        if (!used)
            return color;
    }
    return m_palette[m_series.size() % m_palette.size()];
}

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

void TChart::RemoveAxis(TChartAxis* axis)
{
    if (!axis || axis->Kind() == TAxisKind::Standard)
        return;
    for (TChartSeries* series : m_series) {
        if (series->VertAxis() == axis)
            series->SetVertAxis(nullptr);
        if (series->HorizAxis() == axis)
            series->SetHorizAxis(nullptr);
    }
    QCPAxis* qcpAxis = axis->Axis();
    if (axis->Kind() == TAxisKind::Band) {
        m_customAxes.erase(std::find(m_customAxes.begin(), m_customAxes.end(), axis));
        delete axis;
        QCPAxisRect* band = qcpAxis->axisRect();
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

void TChart::SetBackImage(const QImage& image)
{
    m_backImage = image;
    if (image.isNull())
        setBackground(QPixmap());
    else
        setBackground(QPixmap::fromImage(image), true, Qt::IgnoreAspectRatio);
    Changed();
}

void TChart::LockDrawing(bool up)
{
    if (up) {
        ++m_locks;
        return;
    }
    if (m_locks == 0)
        return;
    if (--m_locks == 0 && m_pendingChange)
        Changed();
}

void TChart::SetAutoRepaint(bool on)
{
    m_autoRepaint = on;
    if (on && m_pendingChange)
        Changed();
}

void TChart::Changed()
{
    if (m_locks > 0 || !m_autoRepaint) {
        m_pendingChange = true;
        return;
    }
    m_pendingChange = false;
    replot(rpQueuedReplot);
}

void TChart::SetZoomed(bool zoomed)
{
    m_zoomed = zoomed;
    if (!zoomed)
        m_unzoomed.clear();
}

std::vector<TChartAxis*> TChart::zoomableAxes() const
{
    std::vector<TChartAxis*> axes = {m_left.get(), m_right.get(), m_top.get(), m_bottom.get()};
    axes.insert(axes.end(), m_customAxes.begin(), m_customAxes.end());
    return axes;
}

void TChart::ZoomRect(const QRect& rect)
{
    if (!m_zoomed) {
        m_unzoomed.clear();
        for (TChartAxis* axis : zoomableAxes())
            m_unzoomed.emplace_back(axis, axis->Scale());
    }
    if (OnZoomRect) {
        OnZoomRect(rect);
    } else {
        for (TChartAxis* axis : zoomableAxes()) {
            QCPAxis* a = axis->Axis();
            const double first = a->pixelToCoord(axis->Horizontal() ? rect.left() : rect.bottom());
            const double second = a->pixelToCoord(axis->Horizontal() ? rect.right() : rect.top());
            axis->SetMinMax(std::min(first, second), std::max(first, second));
        }
    }
    m_zoomed = true;
    if (OnZoom)
        OnZoom();
    Changed();
}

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

// The range of the values of several series together; NaN while there are none.
struct TRangeSum {
    double Min = kNaN, Max = kNaN, Pos = kNaN;
    void Add(const TChartSeries* series, bool horizontal)
    {
        double lo, hi, pos;
        series->GetValueRange(horizontal, lo, hi, pos);
        if (std::isnan(lo))
            return;
        Min = std::isnan(Min) ? lo : std::min(Min, lo);
        Max = std::isnan(Max) ? hi : std::max(Max, hi);
        if (!std::isnan(pos))
            Pos = std::isnan(Pos) ? pos : std::min(Pos, pos);
    }
};

} // namespace

void TChart::refreshDataRangesFor(TChartAxis* target)
{
    TRangeSum range;
    for (TChartSeries* series : m_series) {
        if (!series->Active())
            continue;
        if (series->HorizAxis() == target || (!series->HorizAxis() && target == m_bottom.get()))
            range.Add(series, true);
        else if (series->VertAxis() == target || (!series->VertAxis() && target == m_left.get()))
            range.Add(series, false);
    }
    target->SetDataRange(range.Min, range.Max, range.Pos);
}

void TChart::refreshDataRanges()
{
    std::vector<TChartAxis*> axes = AllAxes();
    std::vector<TRangeSum> ranges(axes.size());
    const auto slot
        = [&axes](TChartAxis* axis) { return size_t(std::find(axes.begin(), axes.end(), axis) - axes.begin()); };
    const size_t bottom = slot(m_bottom.get());
    const size_t left = slot(m_left.get());
    const TChartSeries* last = nullptr;
    size_t lastVertical = left;
    for (TChartSeries* series : m_series) {
        if (!series->Active())
            continue;
        ranges[series->HorizAxis() ? slot(series->HorizAxis()) : bottom].Add(series, true);
        // Neighbouring series mostly share their axis.
        size_t vertical = left;
        if (series->VertAxis())
            vertical = last && last->VertAxis() == series->VertAxis() ? lastVertical : slot(series->VertAxis());
        ranges[vertical].Add(series, false);
        last = series;
        lastVertical = vertical;
    }
    for (size_t i = 0; i < axes.size(); ++i)
        axes[i]->SetDataRange(ranges[i].Min, ranges[i].Max, ranges[i].Pos);
}

void TChart::applyAxes()
{
    refreshDataRanges();
    for (TChartAxis* axis : AllAxes()) {
        axis->ApplyToAxis();
        // The 3-D view draws its own axes; the flat ones would show through at the edges.
        axis->Axis()->setVisible(axis->Visible() && !m_view3D);
        axis->Axis()->grid()->setVisible(axis->Visible() && !m_view3D);
    }
    QCPLayoutInset* insets = axisRect()->insetLayout();
    for (TChartAxis* axis : m_customAxes) {
        const int index = insets->elements(false).indexOf(axis->Axis()->axisRect());
        if (index < 0)
            continue;
        const double start = std::clamp(axis->StartPosition(), 0.0, 100.0) / 100;
        const double end = std::clamp(axis->EndPosition(), 0.0, 100.0) / 100;
        insets->setInsetRect(index, QRectF(0, start, 1, std::max(0.0, end - start)));
    }
}

void TChart::updateLayout()
{
    applyAxes();
    QRect area = viewport();
    m_titleRect = QRect();
    const bool hasTitle = std::any_of(m_title.begin(), m_title.end(), [](const QString& s) { return !s.isEmpty(); });
    if (hasTitle) {
        const int height = int(m_title.size()) * QFontMetrics(m_titleFont).lineSpacing() + 2 * TitleGap;
        m_titleRect = QRect(area.left(), area.top(), area.width(), height);
        area.setTop(area.top() + height);
    }
    QRect legendRect;
    const QSize legendSize = m_legend->Visible() ? m_legend->SizeHint() : QSize();
    if (legendSize.isValid() && !legendSize.isEmpty()) {
        const int gap = LegendGap + m_legend->HorizMargin();
        if (m_legend->CustomPosition()) {
            legendRect = QRect(QPoint(m_legend->Left(), m_legend->Top()), legendSize);
        } else {
            switch (m_legend->Alignment()) {
            case laLeft:
                legendRect = QRect(
                    QPoint(area.left() + gap, area.top() + (area.height() - legendSize.height()) / 2), legendSize);
                area.setLeft(legendRect.right() + 1 + LegendGap);
                break;
            case laRight:
                legendRect = QRect(QPoint(area.right() - gap - legendSize.width() + 1,
                                       area.top() + (area.height() - legendSize.height()) / 2),
                    legendSize);
                area.setRight(legendRect.left() - 1 - LegendGap);
                break;
            case laTop: {
                const int width = std::min(legendSize.width(), area.width() - 2 * LegendGap);
                legendRect = QRect(
                    area.left() + (area.width() - width) / 2, area.top() + LegendGap, width, legendSize.height());
                area.setTop(legendRect.bottom() + 1 + LegendGap);
                break;
            }
            case laBottom: {
                const int width = std::min(legendSize.width(), area.width() - 2 * LegendGap);
                legendRect = QRect(area.left() + (area.width() - width) / 2,
                    area.bottom() - LegendGap - legendSize.height() + 1, width, legendSize.height());
                area.setBottom(legendRect.top() - 1 - LegendGap);
                break;
            }
            }
        }
    }
    area = area.marginsRemoved(m_margins);
    if (area.width() < 1)
        area.setWidth(1);
    if (area.height() < 1)
        area.setHeight(1);
    plotLayout()->setOuterRect(area);
    QCustomPlot::updateLayout();
    m_legend->Place(legendRect);
}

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
        if (overlay)
            overlay(painter);
    }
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
    if (device && device->logicalDpiX() > 0 && device->logicalDpiY() > 0)
        painter.scale(double(picture.logicalDpiX()) / device->logicalDpiX(),
            double(picture.logicalDpiY()) / device->logicalDpiY());
    painter.drawPicture(0, 0, picture);
    painter.restore();
}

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

void TChart::setHover(TChartSeries* series)
{
    if (series == m_hover)
        return;
    TChartSeries* old = m_hover;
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

void TChart::resizeEvent(QResizeEvent* event)
{
    if (event->size().isEmpty()) {
        setViewport(rect());
        return;
    }
    // Locked or not repainting (curves being added, the chart being shown): the new size is drawn by the one
    // replot the unlock queues, not by a whole replot of its own now.
    if (m_locks > 0 || !m_autoRepaint) {
        setViewport(rect());
        m_pendingChange = true;
        m_sizeNotDrawn = true;
        return;
    }
    QCustomPlot::resizeEvent(event);
}

void TChart::paintEvent(QPaintEvent* event)
{
    // A paint that comes before the queued replot draws the buffers at the new size first.
    if (m_sizeNotDrawn && m_locks == 0 && m_autoRepaint)
        replot(rpQueuedRefresh);
    QCustomPlot::paintEvent(event);
}

void TChart::replotOverlay()
{
    if (m_replotted)
        layer(QStringLiteral("overlay"))->replot();
}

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

void TChart::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    m_mouse = point;
    if (m_zoomDragging) {
        m_zoomEnd = point;
        replotOverlay();
    }
    setHover(SeriesAt(point));
    m_tipTool->MouseMoved(point, event->globalPosition().toPoint());
    if (OnMouseMove)
        OnMouseMove(point.x(), point.y());
}

void TChart::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (m_zoomDragging) {
        m_zoomDragging = false;
        replotOverlay();
        if (m_allowZoom) {
            if (point.x() > m_zoomStart.x() && point.y() > m_zoomStart.y())
                ZoomRect(QRect(m_zoomStart, point));
            else if (point.x() < m_zoomStart.x() || point.y() < m_zoomStart.y())
                UndoZoom();
        }
    }
    if (OnMouseUp)
        OnMouseUp(point.x(), point.y(), event->button());
}

void TChart::leaveEvent(QEvent* event)
{
    setHover(nullptr);
    m_tipTool->Hide();
    QCustomPlot::leaveEvent(event);
}

} // namespace kivo
