/*
 * Keeps a grid of heights and draws it as a turned and tilted surface with QPainter. SetGrid fixes
 * the size and empties the cells, so it has to come before SetValue. View condenses angles, zoom,
 * value range and stored heights into one set of factors, and Project uses them to turn a grid
 * position and height into a point. Paint takes that set once and draws floor, cells and foot
 * title with it. NaN marks an empty cell throughout.
 */
#include "views/SurfaceProjection.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <limits>
#include <numbers>

namespace kivo {

namespace {

constexpr double kNoHeight = std::numeric_limits<double>::quiet_NaN();

double surfaceRadians(int32_t degrees)
{
    return degrees * std::numbers::pi / 180;
}

} // namespace

void TSurfaceProjection::SetGrid(int32_t columns, int32_t rows)
{
    m_columns = std::max(columns, 0);
    m_rows = std::max(rows, 0);
    // Cells lie row by row: with 12 columns, column 3 of row 2 is index 27. Resizing discards all
    // earlier values.
    m_values.assign(size_t(m_columns) * size_t(m_rows), kNoHeight);
}

void TSurfaceProjection::SetValue(int32_t col, int32_t row, double value)
{
    // Positions outside the grid are ignored without notice. Storing NaN empties a cell again.
    if (col >= 0 && row >= 0 && col < m_columns && row < m_rows)
        m_values[size_t(row) * size_t(m_columns) + size_t(col)] = value;
}

void TSurfaceProjection::Clear()
{
    std::fill(m_values.begin(), m_values.end(), kNoHeight);
}

double TSurfaceProjection::Value(int32_t col, int32_t row) const
{
    if (col < 0 || row < 0 || col >= m_columns || row >= m_rows)
        return kNoHeight;
    return m_values[size_t(row) * size_t(m_columns) + size_t(col)];
}

int32_t TSurfaceProjection::PointCount() const
{
    return int32_t(std::count_if(m_values.begin(), m_values.end(), [](double v) { return !std::isnan(v); }));
}

TSurfaceProjection::TView TSurfaceProjection::View(const QRectF& area) const
{
    TView v {};
    v.Cos = std::cos(surfaceRadians(Rotation));
    v.Sin = std::sin(surfaceRadians(Rotation));
    v.CosE = std::cos(surfaceRadians(Elevation));
    v.SinE = std::sin(surfaceRadians(Elevation));
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (double x : m_values)
        if (!std::isnan(x)) {
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
    // A fixed range applies only when both limits are finite and in order; otherwise the range of
    // the data stays in force.
    if (std::isfinite(ValueMinimum) && std::isfinite(ValueMaximum) && ValueMaximum > ValueMinimum) {
        lo = ValueMinimum;
        hi = ValueMaximum;
    }
    v.Min = std::isfinite(lo) ? lo : 0;
    // A span of 1 keeps Project from dividing by zero. With equal values the minimum is that
    // value, so the whole surface lies at floor height; an empty grid gets 0 and 1.
    v.Span = std::isfinite(hi) && hi > lo ? hi - lo : 1;
    // The grid spans -1 .. 1 in both directions and in height; its diagonal fits the smaller side.
    const double side = std::min(area.width(), area.height());
    // Zoom is a percentage of at least 1. At 100, a side of 339.4 gives a scale of about 100, so
    // the diagonal of 2 * sqrt(2) units takes about 283 and the factor 1.2 leaves the margin.
    v.Scale = side / (2 * std::numbers::sqrt2 * 1.2) * std::max(Zoom, 1) / 100.0;
    v.Centre = area.center();
    return v;
}

QPointF TSurfaceProjection::Project(const TView& v, double col, double row, double value, double* depth) const
{
    // A single column or row sits in the middle, which also avoids dividing by zero.
    const double x = m_columns > 1 ? 2 * col / (m_columns - 1) - 1 : 0;
    const double z = m_rows > 1 ? 2 * row / (m_rows - 1) - 1 : 0;
    // The range maps to -1 .. 1: with a minimum of 10 and a span of 20, the value 20 gives 0. NaN
    // gives floor height, which Paint uses for the floor corners. Values beyond a fixed range are
    // not clamped.
    const double y = std::isnan(value) ? -1 : 2 * (value - v.Min) / v.Span - 1;
    // Turn around the vertical axis, then tilt towards the viewer.
    const double xr = x * v.Cos - z * v.Sin;
    const double zr = x * v.Sin + z * v.Cos;
    const double yr = y * v.CosE - zr * v.SinE;
    if (depth)
        *depth = zr * v.CosE + y * v.SinE;
    return {v.Centre.x() + xr * v.Scale, v.Centre.y() - yr * v.Scale * 0.8};
}

QPointF TSurfaceProjection::Project(double col, double row, double value, const QRectF& area) const
{
    // Scans all values again on each call through View; for many points, take the view once as
    // Paint does.
    return Project(View(area), col, row, value);
}

void TSurfaceProjection::Paint(QPainter& painter, const QRectF& area) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const TView v = View(area);
    if (DrawFloor) {
        // The floor and its two axes.
        QPolygonF floor;
        floor << Project(v, 0, 0, kNoHeight) << Project(v, m_columns - 1, 0, kNoHeight)
              << Project(v, m_columns - 1, m_rows - 1, kNoHeight) << Project(v, 0, m_rows - 1, kNoHeight);
        painter.setPen(QPen(Qt::gray, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(floor);
        painter.setPen(Qt::black);
        painter.drawText(floor[0] + (floor[1] - floor[0]) / 2 + QPointF(0, 14), ColumnTitle);
        painter.drawText(floor[0] + (floor[3] - floor[0]) / 2 + QPointF(-30, 14), RowTitle);
    }

    struct TQuad {
        QPolygonF Polygon;
        double Depth;
        double Value;
    };
    std::vector<TQuad> quads;
    for (int32_t r = 0; r + 1 < m_rows; ++r)
        for (int32_t c = 0; c + 1 < m_columns; ++c) {
            const double corners[4] = {Value(c, r), Value(c + 1, r), Value(c + 1, r + 1), Value(c, r + 1)};
            // One empty corner drops the quad, so a single gap inside the grid leaves out the four
            // quads around it.
            if (std::any_of(std::begin(corners), std::end(corners), [](double x) { return std::isnan(x); }))
                continue;
            double depth = 0;
            double sum = 0;
            QPolygonF polygon;
            const int32_t cols[4] = {c, c + 1, c + 1, c};
            const int32_t rows[4] = {r, r, r + 1, r + 1};
            for (int i = 0; i < 4; ++i) {
                double d = 0;
                polygon << Project(v, cols[i], rows[i], corners[i], &d);
                // The sum serves as well as a mean for sorting, since each quad has four corners.
                depth += d;
                sum += corners[i];
            }
            quads.push_back({polygon, depth, sum / 4});
        }
    // Back to front.
    std::sort(quads.begin(), quads.end(), [](const TQuad& a, const TQuad& b) { return a.Depth > b.Depth; });
    painter.setPen(QPen(QColor(64, 64, 64), 0.5));
    for (const TQuad& q : quads) {
        const QColor colour = Palette ? Palette(q.Value) : QColor(Qt::lightGray);
        // Wire frame colours the lines and fills nothing; filled quads keep the thin grey pen set
        // before the loop.
        if (WireFrame) {
            painter.setPen(QPen(colour, 1));
            painter.setBrush(Qt::NoBrush);
        } else {
            painter.setBrush(colour);
        }
        painter.drawPolygon(q.Polygon);
    }
    // Single points without neighbours still show.
    if (quads.empty())
        for (int32_t r = 0; r < m_rows; ++r)
            for (int32_t c = 0; c < m_columns; ++c)
                if (const double x = Value(c, r); !std::isnan(x)) {
                    // Reached only when no quad was built, for example in a grid of a single row.
                    painter.setBrush(Palette ? Palette(x) : QColor(Qt::lightGray));
                    painter.drawEllipse(Project(v, c, r, x), 3, 3);
                }
    if (!FootTitle.isEmpty()) {
        painter.setPen(Qt::black);
        painter.drawText(area.adjusted(0, 0, 0, -2), Qt::AlignHCenter | Qt::AlignBottom, FootTitle);
    }
    painter.restore();
}

} // namespace kivo
