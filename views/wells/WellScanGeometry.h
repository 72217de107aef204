#pragma once
// The picture geometry of the well-scan details window (TWellScanGeometry): pixels per mm, the cell of each scan
// point, the pixel-to-point table, the border lines under the mouse, the drag cursor and diameter, and the hint
// text and box. Pure arithmetic over the window's copy of a well-scan cell, so the window only paints.

#include "views/ValueContainer.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <vector>

namespace kivo {

// The cursors of the picture, by drag direction.
enum TScanCursor : int32_t { scDefault, scSizeWE, scSizeNS, scSizeNWSE, scSizeNESW };

// Width in pixels of a text at a font height in pixels; height 0: the window's own font.
using TSizedTextMeasure = std::function<int32_t(const QString& text, int32_t fontHeight)>;

// The border line a pixel lies on.
enum TScanBorderLine : int32_t { sblNone, sblWell, sblScan, sblUsed };

class TWellScanGeometry {
public:
    // The cell read by every call (not owned); nil: nothing to lay out.
    void SetCell(const TWellScanningValue* cell) { m_cell = cell; }
    const TWellScanningValue* Cell() const { return m_cell; }

    // Pixels per mm for a square picture of width pixels; fills the position table.
    void CalcScale(int32_t width);
    double Scale() const { return m_scale; }
    double Offset() const { return m_offset; }
    double Centre() const { return m_centre; }
    int32_t Width() const { return m_width; }
    double HalfStep() const;

    // The cell of a point at x, y mm from the well centre.
    QRect PointCell(double x, double y) const;
    QRect PointCell(int32_t row, int32_t col) const;
    void InitPositionMatrix();
    // Column in x and row in y of the point drawn at the pixel; -1, -1 outside the table or between points.
    QPoint PointAtPixel(int32_t x, int32_t y) const;

    // Within 2 pixels of a border of radius r (pixels) around the centre.
    static bool IsOnBorderLine(double dx, double dy, double r, bool square);
    double RadiusPixels(double diameter) const { return diameter / 2 * m_scale; }
    // Pixel offsets from the picture centre.
    double Dx(int32_t x) const { return x - m_width / 2; }
    double Dy(int32_t y) const { return y - m_width / 2; }
    bool IsMatrixScan() const { return m_cell && m_cell->ScanMode == gtMatrix; }
    // Well line first, then (matrix scanning only) the scan and the used line.
    TScanBorderLine BorderLineAt(int32_t x, int32_t y) const;

    // The drag cursor over the used line or while dragging (matrix scanning); the default elsewhere. A square well
    // keeps its cursor while dragging.
    TScanCursor CursorAt(int32_t x, int32_t y, bool dragging, TScanCursor current) const;
    // The round-well rule by slope and quadrant.
    static TScanCursor RoundCursor(double dx, double dy);
    // The square-well rule: the edge or the corner the pixel is on.
    static TScanCursor SquareCursor(double dx, double dy, double r);
    // The used diameter in mm the mouse drags to.
    double DragDiameter(int32_t x, int32_t y, TScanCursor cursor) const;

    // The hint at a pixel of a picture width x height: a border line's diameter, else the point's value; empty
    // on the outermost pixels and over no valid point.
    QString HintText(int32_t x, int32_t y, int32_t height) const;
    // The box of a hint text of that size at the mouse, flipped left or up to stay inside the picture.
    static QRect HintBox(int32_t x, int32_t y, int32_t width, int32_t height, int32_t textWidth, int32_t textHeight);

    // The font height in pixels at which the widest point text still fits into a cell.
    int32_t CalcMaxFont(const TSizedTextMeasure& measure) const;

    // The text of a point value as the picture writes it: "-" for NaN.
    QString PointText(double value) const;

private:
    const TWellScanningValue* m_cell = nullptr;
    double m_scale = 0;
    double m_centre = 1.0;
    double m_offset = 3.0;
    int32_t m_width = 0;
    // Per pixel the point's column and row, row by row.
    std::vector<QPoint> m_positions;
};

// The shape word of the hints and border texts: "width " for square wells, else "diameter ".
QString ScanShapeWord(bool square);
// A diameter in mm in the plate-dimension format.
QString ScanDiameterText(double mm);

} // namespace kivo
