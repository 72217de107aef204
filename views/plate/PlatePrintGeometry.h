#pragma once
// The sizes of the printed microplate: header stripes, cell sizes that fit the part bitmap, and where the parts of
// a plate split into 1, 4 or 16 pieces begin.

#include <cstdint>
#include <vector>

namespace kivo {

// Sizes derived from the scale of the output target against the screen.
struct TPlatePrintSizes {
    int32_t U = 17; // header row height, row header stripe width
    int32_t G = 8;
    int32_t M6 = 6; // the smallest cell height per line, and the note's font size
    int32_t WMax = 61; // the widest cell
    int32_t Side = 1; // parts per side: 1, 2 or 4
};
TPlatePrintSizes PlatePrintSizes(double scale, int32_t parts);

struct TPlatePrintInput {
    TPlatePrintSizes Sizes;
    int32_t RowsPerPart = 8; // without headers
    int32_t ColumnsPerPart = 12;
    int32_t Lines = 1; // L: lines per cell
    bool SquareCells = false; // kinetic, spectrum, colours of well scans
    int32_t BitmapWidth = 0;
    int32_t BitmapHeight = 0;
    int32_t HeaderWidth = 17; // wh
    int32_t LegendHeight = 0;
    int32_t NoteHeight = 2;
    // The bitmap is a whole page: there is no bigger one to ask for, so cells stop shrinking at the smallest size.
    bool WholePage = false;
};

struct TPlatePrintPartSize {
    int32_t CellWidth = 0;
    int32_t CellHeight = 0;
    int32_t TableWidth = 0;
    int32_t PartHeight = 0; // rows x cell height + header row
    // False: even the smallest cells do not fit this bitmap; a new one is needed.
    bool Fits = true;
};

// Cells as wide as the bitmap allows (at most WMax), U x L high (square where asked), shrinking by a pixel while
// the part, legend and note are higher than the bitmap, down to M6 x L.
TPlatePrintPartSize FitPlatePrintPart(const TPlatePrintInput& input);

// The parts' first rows and columns (1-based grid positions), column blocks first, then the next row block.
struct TPlatePartCells {
    int32_t FirstRow = 1;
    int32_t FirstCol = 1;
};
std::vector<TPlatePartCells> PlatePrintParts(int32_t rowsPerPart, int32_t columnsPerPart, int32_t side);

} // namespace kivo
