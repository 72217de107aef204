#include "views/plate/PlatePrintGeometry.h"

#include <algorithm>
#include <cmath>

namespace kivo {

TPlatePrintSizes PlatePrintSizes(double scale, int32_t parts)
{
    TPlatePrintSizes s;
    s.U = int32_t(std::lround(17 * scale));
    s.G = int32_t(std::lround(8 * scale));
    s.M6 = int32_t(std::lround(6 * scale));
    s.WMax = int32_t(std::lround(61 * scale));
    s.Side = std::max(1, int32_t(std::lround(std::sqrt(double(std::max(1, parts))))));
    return s;
}

TPlatePrintPartSize FitPlatePrintPart(const TPlatePrintInput& in)
{
    const TPlatePrintSizes& s = in.Sizes;
    const int32_t columns = std::max(1, in.ColumnsPerPart);
    const int32_t rows = std::max(1, in.RowsPerPart);
    TPlatePrintPartSize out;
    int32_t cw = int32_t(std::lround(double(in.BitmapWidth - in.HeaderWidth) / columns));
    // The table is as wide as its header column and cells: with the legend in the first column that column is
    // wider than u, and reckoning with u pushed the last columns off the bitmap.
    while (cw > 1 && (columns * cw + in.HeaderWidth > in.BitmapWidth || cw > s.WMax))
        --cw;
    int32_t ch = in.SquareCells ? cw : s.U * in.Lines;
    const int32_t smallest = std::max(1, s.M6 * in.Lines);
    const auto height = [&] { return rows * ch + s.U; };
    while (in.BitmapHeight < height() + in.LegendHeight + in.NoteHeight) {
        if (ch <= smallest) {
            out.Fits = in.WholePage;
            break;
        }
        --ch;
        if (in.SquareCells)
            cw = std::max(1, cw - 1);
    }
    out.CellWidth = cw;
    out.CellHeight = ch;
    out.TableWidth = columns * cw + in.HeaderWidth;
    out.PartHeight = height();
    return out;
}

std::vector<TPlatePartCells> PlatePrintParts(int32_t rowsPerPart, int32_t columnsPerPart, int32_t side)
{
    std::vector<TPlatePartCells> parts;
    for (int32_t r = 0; r < side; ++r)
        for (int32_t c = 0; c < side; ++c)
            parts.push_back({1 + r * rowsPerPart, 1 + c * columnsPerPart});
    return parts;
}

} // namespace kivo
