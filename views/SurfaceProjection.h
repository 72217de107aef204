#pragma once
// A 3-D surface drawn with QPainter (TSurfaceProjection): a grid of heights over columns and rows, turned by a
// rotation and tilted by an elevation, scaled by a zoom, and painted back to front in palette colours. The
// well-scan window shows its points with it; the spectrum chart's 3-D view reuses it. No OpenGL, so it prints
// and renders offscreen.

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <cmath>
#include <functional>
#include <vector>

class QPainter;

namespace kivo {

class TSurfaceProjection {
public:
    // One height per grid position; NaN leaves the position out.
    void SetGrid(int32_t columns, int32_t rows);
    void SetValue(int32_t col, int32_t row, double value);
    void Clear();
    int32_t Columns() const { return m_columns; }
    int32_t Rows() const { return m_rows; }
    double Value(int32_t col, int32_t row) const;
    // Points with a height.
    int32_t PointCount() const;

    // Zoom in percent; rotation and elevation in degrees.
    int32_t Zoom = 100;
    int32_t Rotation = 320;
    int32_t Elevation = 310;
    QString ColumnTitle = QStringLiteral("Column");
    QString RowTitle = QStringLiteral("Row");
    QString FootTitle;
    // The colour of a height; grey without one.
    std::function<QColor(double value)> Palette;
    // Quads outlined in their palette colour instead of filled.
    bool WireFrame = false;
    // Without it only the quads are painted (several surfaces share one floor).
    bool DrawFloor = true;
    // Both set (maximum above minimum): heights are scaled over this range instead of the grid's own.
    double ValueMinimum = std::nan("");
    double ValueMaximum = std::nan("");

    // Where a grid position at a height lands inside the rectangle.
    QPointF Project(double col, double row, double value, const QRectF& area) const;
    void Paint(QPainter& painter, const QRectF& area) const;

private:
    struct TView {
        double Cos, Sin, CosE, SinE, Scale, Min, Span;
        QPointF Centre;
    };
    TView View(const QRectF& area) const;
    QPointF Project(const TView& v, double col, double row, double value, double* depth = nullptr) const;

    int32_t m_columns = 0;
    int32_t m_rows = 0;
    std::vector<double> m_values;
};

} // namespace kivo
