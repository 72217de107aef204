/*
 * Lays out a scanned well as a square picture and answers mouse queries on it. SetCell only stores
 * the pointer, so CalcScale must follow it: that sets the scale, centre and offset and refills the
 * pixel table through InitPositionMatrix. PointAtPixel looks scan points up in that table, while
 * the border, cursor and drag methods work from pixel distances to the centre and the cell's
 * diameters times the scale. HintText joins both ways, asking for a border line first and a point
 * second. The cell must outlive its use here, as it is read again on each query.
 */
#include "views/wells/WellScanGeometry.h"

#include "core/boxes/UserMessages.h"
#include "core/formats/NumberFormats.h"

#include <cmath>

namespace kivo {

namespace {

// Slopes of 22.5 and 67.5 degrees.
constexpr double kFlatSlope = 0.4142;
constexpr double kSteepSlope = 2.4142;
// Stands in for the infinite slope of a vertical line; it only has to be at least kSteepSlope.
constexpr double kVerticalSlope = 3.4142;
constexpr double kScanLineTolerance = 2;
// Past any font a cell can hold; ends the search when a text measures nothing.
constexpr int32_t kScanMaxFontHeight = 500;

bool nearScanRadius(double d, double r)
{
    return d > r - kScanLineTolerance && d < r + kScanLineTolerance;
}

} // namespace

QString ScanShapeWord(bool square)
{
    return square ? QStringLiteral("width ") : QStringLiteral("diameter ");
}

QString ScanDiameterText(double mm)
{
    return FormatValue(mm, InitNumberFormat(vMPDimensions, tpUnknown), false, tpUnknown);
}

double TWellScanGeometry::HalfStep() const
{
    return m_cell ? m_cell->PointSpacing / 2 : 0;
}

void TWellScanGeometry::CalcScale(int32_t width)
{
    // A negative width would wrap to a huge table size in InitPositionMatrix.
    m_width = std::max(width, 0);
    m_scale = 0;
    if (m_cell) {
        const double extent = m_cell->MatrixDim * m_cell->PointSpacing;
        const double well = m_cell->WellWidth;
        const double scan = m_cell->MaxBorder;
        const bool matrix = m_cell->ScanMode == gtMatrix;
        double span = well;
        // The span is the length in mm that fills the picture. With a well of 6 mm, a grid of 8 mm
        // gives 8, and a non-matrix grid of 4 mm gives 4, being below 4.8. A matrix scan with a
        // grid of 5 mm and a scan border of 3 mm gives 3; otherwise the well's own 6 is used.
        if (extent > well || (extent < 0.8 * well && !matrix))
            span = extent;
        else if (matrix && 0.8 * well > scan)
            span = scan;
        // A span of zero leaves the scale at 0, which InitPositionMatrix and DragDiameter test
        // for.
        if (span > 0)
            m_scale = (m_width - 2) / span;
    }
    // For a width of 202 and a span of 8 mm the scale is 25 pixels per mm, the centre 100 and the
    // offset 102.
    m_centre = (m_width - 2) / 2.0;
    m_offset = m_centre + 2;
    // Must come last, since the table is computed from the scale and offset set above.
    InitPositionMatrix();
}

QRect TWellScanGeometry::PointCell(double x, double y) const
{
    const double h = HalfStep();
    const int32_t left = int32_t(std::lround((x - h) * m_scale + m_offset));
    const int32_t top = int32_t(std::lround((y - h) * m_scale + m_offset));
    // One less than the rounded edge, because the next cell starts on that pixel. With a half step
    // of 0.5, scale 25 and offset 102, the cell at 0 mm covers pixels 90 to 114 and the cell at 1
    // mm starts at 115, so neighbours neither overlap nor leave a gap.
    const int32_t right = int32_t(std::lround((x + h) * m_scale + m_offset)) - 1;
    const int32_t bottom = int32_t(std::lround((y + h) * m_scale + m_offset)) - 1;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QRect TWellScanGeometry::PointCell(int32_t row, int32_t col) const
{
    if (!m_cell)
        return {};
    const TScanPoint p = m_cell->GetScanPoint(row, col);
    return PointCell(p.X, p.Y);
}

void TWellScanGeometry::InitPositionMatrix()
{
    try {
        // Clears the former picture's entries before the early return, so without a cell or scale
        // each pixel reads as having no point.
        m_positions.assign(size_t(m_width) * size_t(m_width), QPoint(-1, -1));
        if (!m_cell || m_scale <= 0)
            return;
        const int32_t n = m_cell->MatrixDim;
        for (int32_t r = 0; r < n && size_t(r) < m_cell->Grid.size(); ++r)
            for (int32_t c = 0; c < n && size_t(c) < m_cell->Grid[r].size(); ++c) {
                const TScanPoint& p = m_cell->Grid[r][c];
                // Clipping to the picture keeps the index below inside the table; a cell wholly
                // outside becomes an empty rectangle and the loops do not run.
                const QRect cell = PointCell(p.X, p.Y).intersected(QRect(0, 0, m_width, m_width));
                for (int32_t y = cell.top(); y <= cell.bottom(); ++y)
                    for (int32_t x = cell.left(); x <= cell.right(); ++x)
                        m_positions[size_t(y) * size_t(m_width) + size_t(x)] = QPoint(c, r);
            }
    } catch (const std::exception& e) {
        // Pixels not mapped yet keep no scan point: a click there finds none.
        LogProblem(QStringLiteral("TWellScanGeometry"),
            QStringLiteral("Error in TWellScanDetailsForm.InitPositionMatrix: ") + QString::fromUtf8(e.what()),
            QStringLiteral("TWellScanDetailsForm.InitPositionMatrix"));
    }
}

QPoint TWellScanGeometry::PointAtPixel(int32_t x, int32_t y) const
{
    // The range test comes first because the table is flat: an x beyond the width would otherwise
    // read a pixel of the next row.
    if (x < 0 || y < 0 || x >= m_width || y >= m_width || m_positions.empty())
        return {-1, -1};
    return m_positions[size_t(y) * size_t(m_width) + size_t(x)];
}

bool TWellScanGeometry::IsOnBorderLine(double dx, double dy, double r, bool square)
{
    if (!square) {
        const double d2 = dx * dx + dy * dy;
        const double inner = r - kScanLineTolerance;
        const double outer = r + kScanLineTolerance;
        return inner * inner < d2 && d2 < outer * outer;
    }
    const double ax = std::abs(dx);
    const double ay = std::abs(dy);
    // Near one side and no farther along it than the corner: with r = 50 the offset (51, 20) is on
    // the line, (51, 60) is not.
    return (nearScanRadius(ax, r) && ay <= r) || (nearScanRadius(ay, r) && ax <= r);
}

TScanBorderLine TWellScanGeometry::BorderLineAt(int32_t x, int32_t y) const
{
    if (!m_cell)
        return sblNone;
    const double dx = Dx(x);
    const double dy = Dy(y);
    const bool square = m_cell->SquareWell;
    // The order decides where lines lie within tolerance of each other: the well line wins over
    // the scan line, and that over the used line.
    if (IsOnBorderLine(dx, dy, RadiusPixels(m_cell->WellWidth), square))
        return sblWell;
    if (!IsMatrixScan())
        return sblNone;
    if (IsOnBorderLine(dx, dy, RadiusPixels(m_cell->MaxBorder), square))
        return sblScan;
    if (IsOnBorderLine(dx, dy, RadiusPixels(m_cell->Border), square))
        return sblUsed;
    return sblNone;
}

TScanCursor TWellScanGeometry::RoundCursor(double dx, double dy)
{
    // A dx of 0 would divide by zero. An offset of (30, 10) has slope 0.33 and gives the
    // horizontal cursor, (20, 20) has slope 1 and gives a diagonal one.
    const double g = dx == 0 ? kVerticalSlope : std::abs(dy / dx);
    if (g < kFlatSlope)
        return scSizeWE;
    if (g >= kSteepSlope)
        return scSizeNS;
    // Top-left and bottom-right share the falling diagonal (y grows downwards).
    return (dx < 0) == (dy < 0) ? scSizeNWSE : scSizeNESW;
}

TScanCursor TWellScanGeometry::SquareCursor(double dx, double dy, double r)
{
    // The pixel is taken to be on the border, so one not near a left or right side must be on the
    // top or bottom. Near both kinds of side it is on a corner, and the signs pick the diagonal.
    if (!nearScanRadius(std::abs(dx), r))
        return scSizeNS;
    if (!nearScanRadius(std::abs(dy), r))
        return scSizeWE;
    return (dx < 0) == (dy < 0) ? scSizeNWSE : scSizeNESW;
}

TScanCursor TWellScanGeometry::CursorAt(int32_t x, int32_t y, bool dragging, TScanCursor current) const
{
    if (!m_cell)
        return scDefault;
    const double r = RadiusPixels(m_cell->Border);
    const bool onUsed = IsMatrixScan() && IsOnBorderLine(Dx(x), Dy(y), r, m_cell->SquareWell);
    // While dragging, the mouse may leave the line without losing the drag cursor.
    if (!onUsed && !dragging)
        return scDefault;
    if (!m_cell->SquareWell)
        return RoundCursor(Dx(x), Dy(y));
    // The cursor also tells DragDiameter which axis to measure, so changing it in mid-drag would
    // make the diameter jump.
    return dragging ? current : SquareCursor(Dx(x), Dy(y), r);
}

double TWellScanGeometry::DragDiameter(int32_t x, int32_t y, TScanCursor cursor) const
{
    // NaN marks that no diameter can be given, and the division below never meets a zero scale.
    if (m_scale <= 0 || !m_cell)
        return std::nan("");
    const double dx = Dx(x);
    const double dy = Dy(y);
    double distance = std::sqrt(dx * dx + dy * dy);
    // Only the vertical cursor measures dy; the horizontal and both diagonal cursors measure dx.
    if (m_cell->SquareWell)
        distance = cursor == scSizeNS ? std::abs(dy) : std::abs(dx);
    // The inverse of RadiusPixels: 50 pixels from the centre at 25 pixels per mm give 4 mm.
    return 2 * distance / m_scale;
}

QString TWellScanGeometry::PointText(double value) const
{
    if (std::isnan(value))
        return QStringLiteral("-");
    const TProcessType type = m_cell ? m_cell->ProcessType : tpUnknown;
    return FormatValue(value, InitNumberFormat(vRawData, type), false, type);
}

QString TWellScanGeometry::HintText(int32_t x, int32_t y, int32_t height) const
{
    if (!m_cell)
        return {};
    QString text;
    const QString shape = ScanShapeWord(m_cell->SquareWell);
    switch (BorderLineAt(x, y)) {
    case sblWell:
        text = QStringLiteral("well ") + shape + ScanDiameterText(m_cell->WellWidth) + QStringLiteral(" mm");
        break;
    case sblScan:
        text = QStringLiteral("scan ") + shape + ScanDiameterText(m_cell->MaxBorder) + QStringLiteral(" mm");
        break;
    case sblUsed:
        text = shape + QStringLiteral("used ") + ScanDiameterText(m_cell->Border) + QStringLiteral(" mm");
        break;
    case sblNone:
        if (x > 0 && x < m_width - 1 && y > 0 && y < height - 1) {
            const QPoint at = PointAtPixel(x, y);
            // The table marks pixels without a point by -1; its x is the column and its y the row,
            // hence the swapped arguments to GetScanPoint below.
            if (at.x() < 0)
                break;
            const TScanPoint p = m_cell->GetScanPoint(at.y(), at.x());
            if (!p.Present)
                break;
            text = std::isnan(p.Value) ? QStringLiteral(" - ")
                                       : QLatin1Char(' ') + PointText(p.Value) + QLatin1Char(' ');
            if (!p.UsedFlag)
                text += QStringLiteral("(not used) ");
        }
        break;
    }
    if (!text.isEmpty())
        text = QLatin1Char(' ') + text + QLatin1Char(' ');
    return text;
}

QRect TWellScanGeometry::HintBox(
    int32_t x, int32_t y, int32_t width, int32_t height, int32_t textWidth, int32_t textHeight)
{
    int32_t left = x + 15;
    int32_t right = left + textWidth + 4;
    // In a picture 200 wide, x = 190 and a text of 40 would end at 249, so the box flips to 131 to
    // 175.
    if (right > width) {
        right = x - 15;
        left = right - textWidth - 4;
        // Grows to the right until the box starts inside the picture.
        if (left < 0) {
            // The right edge must be moved before left is reset, as it needs the negative value:
            // -39 to 5 becomes 0 to 44.
            right += -left;
            left = 0;
        }
    }
    int32_t top = y;
    int32_t bottom = y + textHeight + 2;
    if (bottom > height) {
        bottom = y;
        top = bottom - textHeight - 2;
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

int32_t TWellScanGeometry::CalcMaxFont(const TSizedTextMeasure& measure) const
{
    if (!m_cell || !measure)
        return 8;
    try {
        QString widest = PointText(m_cell->ScanMax);
        // The widest text is found once at the window's own font; the search below then measures
        // just that one text at each height.
        int32_t widestWidth = measure(widest, 0);
        for (const TWellRow& row : m_cell->Grid)
            for (const TScanPoint& p : row) {
                const QString text = PointText(p.Value);
                const int32_t w = measure(text, 0);
                if (w > widestWidth) {
                    widest = text;
                    widestWidth = w;
                }
            }
        const int32_t cellWidth = int32_t(std::lround(2 * HalfStep() * m_scale));
        int32_t height = 2;
        // Stops at the first height that no longer fits, so the one before it is returned. A cell
        // 25 pixels wide takes texts up to 23 pixels; if even height 2 is too wide, the result is
        // 1.
        while (height < kScanMaxFontHeight && measure(widest, height) < cellWidth - 1)
            ++height;
        return height - 1;
    } catch (const std::exception& e) {
        LogProblem(QStringLiteral("TWellScanGeometry"),
            QStringLiteral("Error in TWellScanDetailsForm.CalcMaxFont: ") + QString::fromUtf8(e.what()),
            QStringLiteral("TWellScanDetailsForm.CalcMaxFont"));
        return 8;
    }
}

} // namespace kivo
