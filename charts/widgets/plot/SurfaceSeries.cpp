#include "charts/widgets/plot/SurfaceSeries.h"

#include "charts/SeriesRules.h"
#include "charts/widgets/plot/Chart.h"
#include "core/widgets/GuiHelpers.h"
#include "views/SurfaceProjection.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <functional>

namespace kivo {

// Surface series.

bool TSurfaceSeries::SetGrid(const TDArray& wavelengths, const std::vector<TDArray>& levels, const TDArray& depths)
{
    if (!ValidSurfaceGrid(wavelengths, levels, depths))
        return false;
    m_wavelengths = wavelengths;
    m_signals = levels;
    m_depths = depths;
    Clear();
    Reserve(int(wavelengths.size() * levels.size()));
    // The points give the axes their ranges; a NaN signal is a gap there too.
    for (const TDArray& row : levels) {
        for (size_t k = 0; k < row.size(); ++k)
            AddXY(wavelengths[k], row[k]);
    }
    return true;
}

double TSurfaceSeries::Signal(int32_t row, int32_t col) const
{
    if (row < 0 || col < 0 || row >= Rows() || col >= Columns())
        return kNaN;
    return m_signals[size_t(row)][size_t(col)];
}

void TSurfaceSeries::SetStartColor(quint32 color)
{
    m_startColor = color;
    Changed();
}

void TSurfaceSeries::SetEndColor(quint32 color)
{
    m_endColor = color;
    Changed();
}

QColor TSurfaceSeries::PaletteColor(double signal, double lowest, double highest) const
{
    return SurfacePaletteColor(m_startColor, m_endColor, signal, lowest, highest);
}

void TSurfaceSeries::SetWireFrame(bool on)
{
    m_wireFrame = on;
    Changed();
}

void TSurfaceSeries::SetSelected(bool selected)
{
    m_selected = selected;
    Changed();
}

void TSurfaceSeries::DrawLegendSymbol(QPainter& painter, const QRect& rect) const
{
    QLinearGradient gradient(rect.topLeft(), rect.topRight());
    gradient.setColorAt(0, ToQColor(m_startColor));
    gradient.setColorAt(1, ToQColor(m_endColor));
    painter.fillRect(rect, gradient);
    painter.setPen(Qt::black);
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

// Frame.

T3DFrame::T3DFrame(const TChart& chart, const TChartAxis* depthAxis)
    : m_projection(std::make_unique<TSurfaceProjection>())
{
    m_area = QRectF(chart.PlotRect());
    chart.BottomAxis()->GetRange(m_x0, m_x1);
    if (depthAxis)
        depthAxis->GetRange(m_z0, m_z1);
    // The signal range of the first active series drawn against a vertical axis of its own.
    bool found = false;
    for (const TChartSeries* series : chart.SeriesList()) {
        if (!series->Active() || !series->VertAxis() || series->VertAxis()->Kind() == TAxisKind::Helper
            || series->HorizAxis() != chart.BottomAxis())
            continue;
        series->VertAxis()->GetRange(m_y0, m_y1);
        m_signalAxis = series->VertAxis();
        found = true;
        break;
    }
    if (!found)
        m_y0 = 0, m_y1 = 1;
    Widen3DRange(m_x0, m_x1);
    Widen3DRange(m_z0, m_z1);
    Widen3DRange(m_y0, m_y1);
    m_projection->SetGrid(2, 2);
    m_projection->Zoom = chart.Zoom3D();
    m_projection->Rotation = chart.Rotation3D();
    m_projection->Elevation = chart.Elevation3D();
    m_projection->ValueMinimum = m_y0;
    m_projection->ValueMaximum = m_y1;
    m_valid = !m_area.isEmpty();
}

T3DFrame::~T3DFrame() = default;

QPointF T3DFrame::Project(double wavelength, double depth, double signal) const
{
    return m_projection->Project((wavelength - m_x0) / (m_x1 - m_x0), (depth - m_z0) / (m_z1 - m_z0), signal, m_area);
}

void T3DFrame::Prepare(TSurfaceProjection& projection) const
{
    projection.Zoom = m_projection->Zoom;
    projection.Rotation = m_projection->Rotation;
    projection.Elevation = m_projection->Elevation;
    projection.ValueMinimum = m_y0;
    projection.ValueMaximum = m_y1;
    projection.DrawFloor = false;
}

// 3-D view.

namespace {

// Above the series and the axes of every band, below the legend.
QString view3DLayer(TChart* chart)
{
    const QString name = QStringLiteral("view3d");
    if (!chart->layer(name))
        chart->addLayer(name, chart->layer(QStringLiteral("legend")), QCustomPlot::limBelow);
    return name;
}

} // namespace

TChart3DView::TChart3DView(TChart* chart, const TChartAxis* depthAxis)
    : QCPLayerable(chart, view3DLayer(chart))
    , m_chart(chart)
    , m_depthAxis(depthAxis)
{ }

void TChart3DView::draw(QCPPainter* painter)
{
    if (!m_chart->View3D())
        return;
    const T3DFrame frame(*m_chart, m_depthAxis);
    if (!frame.Valid())
        return;
    QPainter& p = *painter;
    p.save();
    // The 2-D plot and its axes go under a white cover.
    const int coverTop = m_chart->axisRect()->outerRect().top();
    p.fillRect(QRect(0, coverTop, m_chart->viewport().width(), m_chart->viewport().height() - coverTop), Qt::white);
    DrawFloor(p, frame);

    int ribbon = 0;
    for (TChartSeries* series : m_chart->SeriesList()) {
        if (!series->Active() || series->HorizAxis() != m_chart->BottomAxis())
            continue;
        if (auto* surface = qobject_cast<TSurfaceSeries*>(series)) {
            TSurfaceProjection projection;
            frame.Prepare(projection);
            projection.SetGrid(surface->Columns(), surface->Rows());
            for (int32_t r = 0; r < surface->Rows(); ++r)
                for (int32_t c = 0; c < surface->Columns(); ++c)
                    projection.SetValue(c, r, surface->Signal(r, c));
            projection.WireFrame = surface->WireFrame() && !surface->Selected();
            // The palette spans the surface's own signals.
            double lo = kNaN, hi = kNaN, positive = kNaN;
            surface->GetValueRange(false, lo, hi, positive);
            projection.Palette = [surface, lo, hi](double v) { return surface->PaletteColor(v, lo, hi); };
            projection.Paint(p, frame.Area());
            continue;
        }
        const std::vector<double>& x = series->XValues();
        const std::vector<double>& y = series->YValues();
        const QColor colour = ToQColor(series->SeriesColor());
        if (qobject_cast<TFastLineSeries*>(series)) {
            // A wavelength line stands upright at the front.
            if (series->Count() == 2 && x[0] == x[1] && std::isfinite(x[0])) {
                p.setPen(QPen(colour, std::max(1, series->LinePen().Width), Qt::DashLine));
                p.drawLine(frame.Project(x[0], frame.DepthMinimum(), frame.SignalMinimum()),
                    frame.Project(x[0], frame.DepthMinimum(), frame.SignalMaximum()));
            }
            continue;
        }
        if (!qobject_cast<TLineSeries*>(series))
            continue;
        // A ribbon a depth step wide; NaN levels are gaps.
        double z0 = 0, z1 = 0;
        RibbonDepths(ribbon++, frame.DepthMinimum(), frame.DepthMaximum(), z0, z1);
        p.setPen(QPen(colour.darker(130), 1));
        p.setBrush(colour);
        for (int i = 0; i + 1 < series->Count(); ++i) {
            if (!std::isfinite(x[size_t(i)]) || !std::isfinite(y[size_t(i)]) || !std::isfinite(x[size_t(i) + 1])
                || !std::isfinite(y[size_t(i) + 1]))
                continue;
            QPolygonF quad;
            quad << frame.Project(x[size_t(i)], z0, y[size_t(i)])
                 << frame.Project(x[size_t(i) + 1], z0, y[size_t(i) + 1])
                 << frame.Project(x[size_t(i) + 1], z1, y[size_t(i) + 1])
                 << frame.Project(x[size_t(i)], z1, y[size_t(i)]);
            p.drawPolygon(quad);
        }
    }
    DrawLabels(p, frame);
    p.restore();
}

void TChart3DView::DrawFloor(QPainter& p, const T3DFrame& frame) const
{
    const double x0 = frame.WavelengthMinimum(), x1 = frame.WavelengthMaximum();
    const double z0 = frame.DepthMinimum(), z1 = frame.DepthMaximum();
    const double y0 = frame.SignalMinimum(), y1 = frame.SignalMaximum();
    QPolygonF floor;
    floor << frame.Project(x0, z0, y0) << frame.Project(x1, z0, y0) << frame.Project(x1, z1, y0)
          << frame.Project(x0, z1, y0);
    p.setPen(QPen(Qt::gray, 1));
    p.setBrush(QColor(245, 245, 245));
    p.drawPolygon(floor);
    // The back walls.
    p.setBrush(Qt::NoBrush);
    p.drawLine(frame.Project(x0, z1, y0), frame.Project(x0, z1, y1));
    p.drawLine(frame.Project(x1, z1, y0), frame.Project(x1, z1, y1));
    p.drawLine(frame.Project(x0, z1, y1), frame.Project(x1, z1, y1));
}

void TChart3DView::DrawLabels(QPainter& p, const T3DFrame& frame) const
{
    const double x0 = frame.WavelengthMinimum(), x1 = frame.WavelengthMaximum();
    const double z0 = frame.DepthMinimum(), z1 = frame.DepthMaximum();
    const double y0 = frame.SignalMinimum(), y1 = frame.SignalMaximum();
    const TChartAxis* bottom = m_chart->BottomAxis();
    const QFont labelFont = bottom->LabelFont();
    p.setFont(labelFont);
    const QFontMetrics metrics(labelFont);
    p.setPen(Qt::black);
    const auto label = [&](const TChartAxis* axis, double value) {
        return axis ? m_chart->AxisLabel(const_cast<TChartAxis*>(axis), value, axis->DefaultLabel(value))
                    : QString::number(value, 'g', 4);
    };
    // Each axis' labels as many as its separation lets stand apart, a text's anchor offset from its point.
    const auto drawAxis = [&](const TChartAxis* axis, const std::vector<double>& ticks,
                              const std::function<QPointF(double)>& pointOf, bool centred) {
        std::vector<QPointF> at;
        std::vector<QSizeF> sizes;
        QStringList texts;
        for (const double value : ticks) {
            texts << label(axis, value);
            at.push_back(pointOf(value));
            sizes.emplace_back(metrics.horizontalAdvance(texts.back()), metrics.height());
        }
        for (const size_t i : Kept3DAxisLabels(at, sizes, axis ? axis->LabelSeparation() : 10)) {
            const QPointF anchor = centred
                ? QPointF(at[i].x() - sizes[i].width() / 2.0, at[i].y() + metrics.ascent() + 4)
                : at[i] + QPointF(6, metrics.ascent() / 2.0);
            p.drawText(anchor, texts[int(i)]);
        }
    };
    // Wavelengths along the front edge, depths along the right edge, signals up the back right edge.
    drawAxis(
        bottom, NiceAxisTicks(x0, x1, false), [&](double w) { return frame.Project(w, z0, y0); }, true);
    drawAxis(
        m_depthAxis, NiceAxisTicks(z0, z1, true, m_depthAxis ? m_depthAxis->DesiredIncrement() : 0),
        [&](double z) { return frame.Project(x1, z, y0); }, false);
    // Signals in the value axis' own label texts (its number format), its title above them; the lowest signal
    // would stand on the last depth label.
    const TChartAxis* signalAxis = frame.SignalAxis();
    std::vector<double> levels = NiceAxisTicks(y0, y1, false);
    levels.erase(std::remove_if(levels.begin(), levels.end(), [y0](double s) { return s <= y0; }), levels.end());
    drawAxis(
        signalAxis, levels, [&](double s) { return frame.Project(x1, z1, s); }, false);
    if (signalAxis && !signalAxis->Title().isEmpty()) {
        p.save();
        p.setFont(signalAxis->TitleFont());
        p.setPen(ToQColor(signalAxis->Color()));
        const QPointF top = frame.Project(x1, z1, y1);
        p.drawText(top + QPointF(6, -metrics.height()), signalAxis->Title());
        p.restore();
    }
    // The wavelength title turned along its axis.
    const QPointF middle = frame.Project((x0 + x1) / 2, z0, y0);
    p.save();
    p.translate(middle + QPointF(-2 * metrics.height(), 4 * metrics.height()));
    p.rotate(-bottom->TitleAngle());
    p.setFont(bottom->TitleFont());
    const QString title = bottom->Title();
    p.drawText(QPointF(-QFontMetrics(bottom->TitleFont()).horizontalAdvance(title) / 2.0, 0), title);
    p.restore();
    if (!DepthTitle.isEmpty()) {
        const QPointF side = frame.Project(x1, (z0 + z1) / 2, y0);
        p.drawText(
            side + QPointF(12 + metrics.horizontalAdvance(QStringLiteral("0000")), metrics.height() + 4), DepthTitle);
    }
}

} // namespace kivo
