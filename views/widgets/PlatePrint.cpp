/*
 * Prints the microplate as tables of cell pictures on one or more bitmaps, with a legend and a
 * note on deactivated wells below them. Print works out scale and counts, collects the deactivated
 * wells, builds the legend and then fits the cell size, because the fit needs the heights of both.
 * It then draws part after part downwards, moving to a new bitmap when the next part would not
 * fit, and hands the last bitmap to the printer. The cells come from the view controller's own
 * BuildCellBitmap, so the view's layout fonts and flags are changed while printing.
 */
#include "views/widgets/PlatePrint.h"

#include "core/GlobalGui.h"
#include "core/PrintTargets.h"
#include "core/widgets/PanelPrint.h"
#include "core/widgets/PrinterLayer.h"
#include "model/PlateLayout.h"
#include "views/plate/PlatePrintGeometry.h"
#include "views/plate/PlateViewController.h"
#include "views/widgets/TablePrint.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QWidget>

#include <cmath>
#include <set>

namespace kivo {

namespace {

const QString PlatePrintTitle = QStringLiteral("Microplate View");

// One print job: the members carry the state of a single Print call, and the view and printer are
// held by reference, so both must outlive it.
class TPlatePrinter {
public:
    TPlatePrinter(TPlateViewController& view, TZEPPrinter& printer, const TPlatePrintRequest& request)
        : v(view)
        , printer(printer)
        , r(request)
    { }
    int Print();

private:
    // Hands the full bitmap over, closing its page, and takes the next one; false when the printer refused.
    bool NewPrintPage();
    void CollectDeactivated(int32_t gridRows, int32_t gridCols);
    // Needs bitmap, legend, headerWidth and noteHeight to be set, and leaves its answer in cell.
    bool FitCell(int pageHeight);
    void DrawLegendAndNote(int y);
    void DrawPart(const TPlatePartCells& part, int top, int32_t lineIndex);
    std::unique_ptr<TZEPBitmap> LegendFor(int index) const;
    bool DeactivatedAt(int32_t row, int32_t col) const { return deactivated.count({row, col}) > 0; }

    TPlateViewController& v;
    TZEPPrinter& printer;
    // A copy, since Print overrides BlackAndWhite and TablePerRow for some view modes and the
    // caller's request must stay as it was.
    TPlatePrintRequest r;
    double scale = 1;
    int screen = 96;
    TPlatePrintSizes sizes;
    std::unique_ptr<TZEPBitmap> bitmap;
    std::unique_ptr<TZEPBitmap> legend;
    std::set<std::pair<int32_t, int32_t>> deactivated; // printed wells (row, col) that are switched off
    QFont noteFont;
    // Result rows that share the height of one well cell; 1 when each row gets its own table.
    int32_t lines = 1;
    int32_t headerWidth = 0;
    int32_t rowsPerPart = 0;
    int32_t columnsPerPart = 0;
    int32_t headerFont = 0;
    TPlatePrintPartSize cell;
    int32_t noteHeight = 2;
    // The printer's last answer, by which Print tells a reached page limit from a bitmap that
    // could not be created.
    int result = prPlaced;
};

bool TPlatePrinter::NewPrintPage()
{
    int position = 0;
    int page = 0;
    // Read before the bitmap is moved into the call below.
    const int height = bitmap->height();
    result = printer.AddPrintPart(std::move(bitmap), PlatePrintTitle, position, page, scale, true, height);
    // Only the page limit stops the job here; after any other result a fresh bitmap is requested,
    // and a null one also returns false.
    if (result == prPageLimit)
        return false;
    bitmap = CreatePrintPartBitmap(&printer, 0, r.Target);
    return bitmap != nullptr;
}

std::unique_ptr<TZEPBitmap> TPlatePrinter::LegendFor(int index) const
{
    if (!r.LegendBox || r.LegendBox->isHidden())
        return nullptr;
    // The legend is made as wide as the current bitmap, so bitmap must exist. Index -1 stands for
    // the whole print, and a table per row passes its own row index.
    return CreateLegendBitmap(
        r.LegendBox, bitmap->width(), r.BlackAndWhite,
        [this](const QString& title) { return v.GetLegendInfoText(title); }, index, scale);
}

void TPlatePrinter::DrawLegendAndNote(int y)
{
    // The painter is local, so painting has ended before the bitmap is moved to the printer.
    QPainter painter(bitmap.get());
    // The note goes first, the legend below it, so that they never overlap.
    if (!deactivated.empty()) {
        painter.setFont(noteFont);
        painter.setPen(Qt::black);
        const QRect line(0, y + 2, bitmap->width(), noteHeight - 2);
        painter.fillRect(line, Qt::white);
        painter.drawText(line, Qt::AlignCenter, DeactivatedWellsNote);
    }
    if (legend)
        painter.drawImage(0, y + (noteHeight - 2) + sizes.G, *legend);
}

void TPlatePrinter::DrawPart(const TPlatePartCells& part, int top, int32_t lineIndex)
{
    QPainter painter(bitmap.get());
    // Centres the table across the bitmap.
    const int x0 = (bitmap->width() - cell.TableWidth) / 2;
    const int u = sizes.U;
    const int cw = cell.CellWidth;
    const int ch = cell.CellHeight;
    const int32_t lastRow = part.FirstRow + rowsPerPart - 1;
    const int32_t lastCol = part.FirstCol + columnsPerPart - 1;
    const TPlate* plate = v.Plate();

    // Holds for the header cells only; it is set back to true before the wells are built, so code
    // added between must not rely on the view's usual value.
    v.RowColorsInLegend = !r.BlackAndWhite;
    for (int32_t row = part.FirstRow; row <= lastRow; ++row)
        painter.drawImage(x0, top + u + (row - part.FirstRow) * ch,
            v.BuildCellBitmap(0, row, QRect(0, 0, headerWidth, ch), 0, r.ViewMode, r.Cycle, r.WellScan, true,
                headerFont, u, lineIndex, r.BlackAndWhite));
    for (int32_t col = part.FirstCol; col <= lastCol; ++col)
        painter.drawImage(x0 + headerWidth + (col - part.FirstCol) * cw, top,
            v.BuildCellBitmap(col, 0, QRect(0, 0, cw, u), 0, r.ViewMode, r.Cycle, r.WellScan, true, headerFont, u, -1,
                r.BlackAndWhite));
    v.RowColorsInLegend = true;
    for (int32_t row = part.FirstRow; row <= lastRow; ++row)
        for (int32_t col = part.FirstCol; col <= lastCol; ++col) {
            // A position without a well keeps the bitmap's background, though the grid lines still
            // frame it. Without a plate every position is drawn.
            if (plate && !plate->GetWellAt(row, col))
                continue;
            painter.drawImage(x0 + headerWidth + (col - part.FirstCol) * cw, top + u + (row - part.FirstRow) * ch,
                v.BuildCellBitmap(col, row, QRect(0, 0, cw, ch), 0, r.ViewMode, r.Cycle, r.WellScan,
                    !DeactivatedAt(row, col), 0, 0, lineIndex, r.BlackAndWhite));
        }

    painter.setPen(Qt::black);
    const int right = x0 + cell.TableWidth;
    const int bottom = top + u + rowsPerPart * ch;
    painter.drawLine(x0, top, right, top);
    // The last line moves up one pixel to stay inside the part: with top 0, a header of 40 and 8
    // rows of 30 it lies at 279, not 280, where the next part may begin.
    for (int32_t i = 0; i <= rowsPerPart; ++i)
        painter.drawLine(
            x0, top + u + i * ch - (i == rowsPerPart ? 1 : 0), right, top + u + i * ch - (i == rowsPerPart ? 1 : 0));
    painter.drawLine(x0, top, x0, bottom);
    for (int32_t i = 0; i <= columnsPerPart; ++i) {
        const int x = x0 + headerWidth + i * cw - 1;
        painter.drawLine(x, top, x, bottom - 1);
    }
}

int TPlatePrinter::Print()
{
    IPlateGridView* grid = v.Grid();
    // The counts include the header row and column, so fewer than 2 means there are no wells.
    if (!grid || grid->RowCount() < 2 || grid->ColumnCount() < 2)
        return prNothingToPrint;
    if (r.ViewMode == pvmKinetic || r.ViewMode == pvmSpectra)
        r.BlackAndWhite = true;
    r.TablePerRow = r.TablePerRow && r.ViewMode == pvmValues;
    // At least 1, because it divides the target resolution: 300 against 96 gives a scale of 3.125.
    screen = std::max(1, printer.TargetPixelsPerInch(ptScreen));
    scale = double(printer.TargetPixelsPerInch(r.Target)) / screen;
    sizes = PlatePrintSizes(scale, r.Parts);
    const int32_t gridRows = grid->RowCount() - 1;
    const int32_t gridCols = grid->ColumnCount() - 1;
    const int32_t visible = v.Rows() ? std::max(1, v.Rows()->VisibleCount()) : 1;
    lines = r.TablePerRow ? 1 : visible;
    const int32_t tables = r.TablePerRow ? visible : 1;
    rowsPerPart = std::max(1, gridRows / sizes.Side);
    columnsPerPart = std::max(1, gridCols / sizes.Side);

    // A first estimate of the height, in steps of U + G. With 8 rows, Parts 1 and 3 lines, n is 2
    // * 8 * 3 + 1 = 49; with a table per row it is 17.
    const int32_t n = r.TablePerRow ? 2 * ((gridRows) / r.Parts) + 1 : 2 * (gridRows / r.Parts) * lines + 1;
    bitmap = CreatePrintPartBitmap(&printer, n * (sizes.U + sizes.G) + 2 * sizes.G, r.Target);
    if (!bitmap)
        return prNothingToPrint;
    int pageWidth = 0;
    int pageHeight = 0;
    printer.GetPrintableAreaSize(r.Target, pageWidth, pageHeight);

    headerWidth = sizes.U;
    // Gives the first column the same share of the width as on screen. A 100 wide column in an 800
    // wide grid on a 2000 wide bitmap gives 250, plus 3 at scale 3.125.
    if (v.GetLegendInFirstColumn() && grid->GridRect().width() > 0)
        headerWidth = int(std::lround(double(bitmap->width()) * grid->ColumnWidth(0) / grid->GridRect().width()))
            + int(std::lround(scale));

    CollectDeactivated(gridRows, gridCols);

    legend = LegendFor(-1);
    if (!FitCell(pageHeight))
        return result == prPageLimit ? prPageLimit : prNothingToPrint;
    headerFont = v.FitFontSize(sizes.U, sizes.U, QStringLiteral("99"), 0);
    TPlateLayout& layout = v.Layout();
    // The layout belongs to the view, so every way out after this point must put both values back.
    const int32_t savedFont = layout.FontSize;
    const int32_t savedLimit = layout.LegendFontLimit;
    const auto fitFont = [&] {
        // When all rows share a cell, each gets an equal slice of it: a height of 60 with 3 lines
        // leaves 20 per text. It must run after FitCell, which sets cell.
        layout.FontSize = v.FitFontSize(
            cell.CellWidth, r.TablePerRow ? cell.CellHeight : cell.CellHeight / lines, QString(), r.Cycle);
    };
    fitFont();
    layout.LegendFontLimit = int32_t(std::lround(11 * scale));

    const std::vector<TPlatePartCells> parts = PlatePrintParts(rowsPerPart, columnsPerPart, sizes.Side);
    const int legendHeight = [&] { return legend ? legend->height() : 0; }();
    int top = 0;
    for (int32_t t = 0; t < tables; ++t) {
        if (r.TablePerRow) {
            fitFont();
            if (legend)
                legend = LegendFor(t);
        }
        for (size_t p = 0; p < parts.size(); ++p) {
            DrawPart(parts[p], top, r.TablePerRow ? t : -1);
            top += cell.PartHeight;
            const bool last = t + 1 == tables && p + 1 == parts.size();
            // Breaks the page early enough to leave room for legend and note. With parts of 900, a
            // legend of 200, a note of 20 and a bitmap of 3000, the check passes at top 1800
            // (2920) and breaks at 2700 (3820).
            if (!last && bitmap->height() < top + cell.PartHeight + legendHeight + noteHeight) {
                DrawLegendAndNote(top);
                if (!NewPrintPage()) {
                    layout.FontSize = savedFont;
                    layout.LegendFontLimit = savedLimit;
                    return prPageLimit;
                }
                top = 0;
            }
        }
        layout.FontSize = savedFont;
        layout.LegendFontLimit = savedLimit;
        // After a break behind a table's last part top is 0 and the legend is already on the
        // finished page, so it is not drawn again.
        if (legend && top > 0) {
            DrawLegendAndNote(top);
            top += legendHeight + (noteHeight - 2);
        } else if (!legend && top > 0 && !deactivated.empty()) {
            DrawLegendAndNote(top);
            top += noteHeight;
        }
        if (t + 1 < tables)
            top += int(std::lround(17 * scale));
    }
    top += int(std::lround(17 * scale));
    // The trailing margin may push top past the bitmap, so the height reported to the printer is
    // capped.
    const int used = std::min(top, bitmap->height());
    int position = 0;
    int page = 0;
    // Only this last bitmap follows the request's NewPage; the full ones before it always pass
    // true.
    result = printer.AddPrintPart(std::move(bitmap), PlatePrintTitle, position, page, scale, r.NewPage, used);
    return result;
}

// The wells this print draws as deactivated, and the note's font and height for them.
void TPlatePrinter::CollectDeactivated(int32_t gridRows, int32_t gridCols)
{
    // The note follows the wells this print draws, not what the screen last painted.
    if (TWellViewController* wells = v.WellView())
        for (int32_t row = 1; row <= gridRows; ++row)
            for (int32_t col = 1; col <= gridCols; ++col) {
                if (v.Plate() && !v.Plate()->GetWellAt(row, col))
                    continue;
                bool off = false;
                QStringList texts;
                // Only the off flag is used here; the texts are dropped.
                wells->GetWellTexts(col, row, off, v.Rows(), r.Cycle, texts);
                if (off)
                    deactivated.insert({row, col});
            }
    v.HasDeactivated = !deactivated.empty();
    noteFont = QGuiApplication::font();
    // Converts at 72 units per inch: an M6 of 18 at 96 pixels per inch gives 24. Qt needs a pixel
    // size above zero, hence the lower bound.
    noteFont.setPixelSize(std::max(1, int(std::lround(sizes.M6 * screen / 72.0))));
    // The 2 is a gap that stays even without a note; the drawing code subtracts it again to get
    // the height of the text.
    noteHeight = 2 + (deactivated.empty() ? 0 : QFontMetrics(noteFont).height());
}

// The cell size that fits the part on the bitmap, on a new page where it does not; false when no page is left.
bool TPlatePrinter::FitCell(int pageHeight)
{
    const bool square = r.ViewMode == pvmKinetic || r.ViewMode == pvmSpectra || (r.ViewMode == pvmColors && r.WellScan);
    // Only the bitmap changes between rounds; legend, note height and header width stay as
    // measured before. The loop ends when the part fits or no new bitmap is to be had.
    for (;;) {
        TPlatePrintInput in;
        in.Sizes = sizes;
        in.RowsPerPart = rowsPerPart;
        in.ColumnsPerPart = columnsPerPart;
        in.Lines = lines;
        in.SquareCells = square;
        in.BitmapWidth = bitmap->width();
        in.BitmapHeight = bitmap->height();
        in.HeaderWidth = headerWidth;
        in.LegendHeight = legend ? legend->height() : 0;
        in.NoteHeight = noteHeight;
        in.WholePage = bitmap->height() >= pageHeight;
        cell = FitPlatePrintPart(in);
        if (cell.Fits)
            return true;
        if (!NewPrintPage())
            return false;
    }
}

} // namespace

int PrintPlateView(TPlateViewController& view, TZEPPrinter* printer, const TPlatePrintRequest& request)
{
    if (!printer)
        return prNothingToPrint;
    return TPlatePrinter(view, *printer, request).Print();
}

int PrintPlateView(IPlateViewController& view, TZEPPrinter* printer, const TPlatePrintRequest& request)
{
    // Other kinds of plate view cannot build cell pictures for the printer, so the cast yields
    // null and nothing is printed.
    auto* plate = dynamic_cast<TPlateViewController*>(&view);
    return plate ? PrintPlateView(*plate, printer, request) : prNothingToPrint;
}

} // namespace kivo
