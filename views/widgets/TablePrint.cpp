/*
 * Prints the table view by drawing it into bitmaps that are handed to the printer layer part by
 * part. PrintTableView makes sure the controller has columns, then a TTablePrinter collects the
 * visible ones, measures rows, widths and header in the printing font, lets the paginator split
 * rows and column blocks into parts, and draws each part. The measuring steps pass their results
 * on through members, so their order in Print is fixed. The column entries point into the
 * controller's own column list, which must not be rebuilt while a print runs.
 */
#include "views/widgets/TablePrint.h"

#include "core/GlobalGui.h"
#include "core/PrintTargets.h"
#include "core/boxes/MessageBoxes.h"
#include "core/widgets/GuiHelpers.h"
#include "core/widgets/PrinterLayer.h"
#include "views/table/TablePrintColumns.h"
#include "views/table/TablePrintPaginator.h"
#include "views/table/TableViewController.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

const QColor LineColor(0xC0, 0xC0, 0xC0); // silver
// Pixels between two columns, not scaled with the print resolution. The vertical rule is drawn at
// left + width + 1, the second of the two, so the next column starts just after it.
constexpr int ColumnGap = 2;
constexpr int HatchStep = 10;
const char* const TableTooWideText
    = "The table cannot be printed: its well columns and a value column do not fit the "
      "width of the page even at their narrowest.\rPlease choose landscape, a wider paper "
      "or narrower margins.";

// One printed column. Column points at the controller's entry; Width and HeaderLines stay empty
// until FitColumns sets them.
struct TPrintColumn {
    const TTableViewColumn* Column = nullptr;
    int Width = 0; // W(c)
    QStringList HeaderLines;
};

// Grey lines rising to the right every 10 pixels across the area, each starting from its bottom edge.
void GreyHatch(QPainter& painter, const QRect& area)
{
    painter.save();
    painter.setClipRect(area);
    painter.setPen(QPen(Qt::gray, 1));
    // A step that would pass the right edge is left out: in an area 25 pixels wide, lines start at
    // 0 and 10 and the last 5 pixels stay plain. An area narrower than 10 gets no line.
    for (int x = area.left(); x + HatchStep <= area.right() + 1; x += HatchStep)
        painter.drawLine(x, area.bottom(), x + HatchStep, area.top());
    painter.restore();
}

void FillGroupColour(QPainter& painter, const QRect& area, int groupColorIndex)
{
    TBrushStyle style {};
    const QColor colour = ToQColor(GetContentColor(groupColorIndex, style));
    // A patterned brush leaves the space between its strokes unpainted, so the white base keeps
    // whatever was drawn below from showing through.
    painter.fillRect(area, Qt::white);
    painter.fillRect(area, QBrush(colour, ToQtBrushStyle(style)));
}

void DrawCellText(QPainter& painter, const QRect& cell, const QString& text, const QColor& colour, bool right,
    const QFont& font, int pad)
{
    QFont f = font;
    // White text is set in bold; FitColumns measures all values in bold, so such a value still has
    // the room it was given.
    f.setBold(colour == QColor(Qt::white));
    painter.save();
    painter.setFont(f);
    painter.setPen(colour);
    painter.setClipRect(cell);
    painter.drawText(cell.adjusted(pad, 0, -pad, 0), Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft), text);
    painter.restore();
}

// Holds the state of a single print. CollectColumns appends to the lists without clearing them, so
// an object is good for one call of Print; controller and printer are held by reference and have
// to outlive it.
class TTablePrinter {
public:
    TTablePrinter(TTableViewController& controller, TZEPPrinter& printer, int target, bool blackAndWhite)
        : c(controller)
        , printer(printer)
        , target(target)
        , blackAndWhite(blackAndWhite)
    { }

    int Print(bool newPage);

private:
    // The steps of Print.
    void CollectColumns();
    void MeasureRows(const QFontMetrics& metrics);
    bool FitColumns(int pageWidth, const QFontMetrics& metrics);
    void MeasureHeader(int pageHeight, const QFontMetrics& metrics);
    TTablePrintLayout PageLayout(int pageWidth, int firstPartHeight, int pageHeight) const;
    void DrawPart(TZEPBitmap& bitmap, const TTablePrintPart& part, int& usedHeight);

    TTableViewController& c;
    TZEPPrinter& printer;
    int target;
    bool blackAndWhite;
    // Target pixels per screen pixel.
    double scale = 1;
    QFont font;
    // Height of a table row and also of one caption line in the header.
    int K = 1;
    int headerHeight = 0;
    int groupIndent = 0;
    int noteHeight = 0;
    std::vector<TPrintColumn> fixed;
    std::vector<TPrintColumn> data;
    // The column blocks the paginator made; a part names its block by an index into this list.
    std::vector<TTableColumnBlock> blocks;
};

int TTablePrinter::Print(bool newPage)
{
    // At least 1, because the scale divides by it.
    const int screen = std::max(1, printer.TargetPixelsPerInch(ptScreen));
    scale = double(printer.TargetPixelsPerInch(target)) / screen;
    QFont base = QGuiApplication::font();
    // A font sized in pixels reports a point size of -1; 9 points stand in then.
    const double f = base.pointSizeF() > 0 ? base.pointSizeF() : 9;
    font = base;
    // Two points larger than the application font, scaled to the target. With 9 points, a 96 dpi
    // screen and a 600 dpi target, the scale is 6.25, 11 * 6.25 rounds to 69, and 69 * 96 / 72
    // gives 92 pixels.
    font.setPixelSize(std::max(1, int(std::lround(std::lround((f + 2) * scale) * screen / 72.0))));
    const QFontMetrics metrics(font);
    K = metrics.height() + 3;

    // The widths follow the texts in the printing font, not the widths on screen (TTablePrintColumns).
    CollectColumns();
    if (fixed.empty() && data.empty())
        return prNothingToPrint;
    MeasureRows(metrics);

    int width = 0;
    int height = 0;
    printer.GetPrintableAreaSize(target, width, height);
    // Made before the columns are fitted, because its width is the one they have to fit.
    std::unique_ptr<TZEPBitmap> bitmap = CreatePrintPartBitmap(&printer, 0, target);
    if (width <= 0 || height <= 0 || !bitmap)
        return prNothingToPrint;

    if (!FitColumns(bitmap->width(), metrics)) {
        // The user is told here; the caller gets the same result as for an empty table.
        Stop(QString::fromLatin1(TableTooWideText), QStringLiteral("Table View"));
        return prNothingToPrint;
    }
    // Needs the widths and wrapped captions from FitColumns. It gets the height of a full page,
    // not that of the first bitmap, which may be lower.
    MeasureHeader(height, metrics);

    const TTablePrintLayout layout = PageLayout(bitmap->width(), bitmap->height(), height);
    const TTablePrintPaginator paginator(layout, newPage);
    blocks = paginator.Blocks();
    // The paginator has moved the first part to a new page, so a bitmap lower than a page is
    // replaced before anything is drawn.
    if (paginator.FirstPartOnNewPage() && bitmap->height() < height)
        bitmap = CreatePrintPartBitmap(&printer, -1, target);

    // Stays the answer when the paginator returns no parts; otherwise the result of the last part
    // handed over is returned.
    int result = prNothingToPrint;
    for (const TTablePrintPart& part : paginator.Parts()) {
        if (!bitmap)
            return prNothingToPrint;
        int used = 0;
        DrawPart(*bitmap, part, used);
        const bool single = paginator.Parts().size() == 1;
        // The last part hands over only the height it used, the others their full bitmap. This has
        // to be worked out before the bitmap is moved away below.
        const int handed = single || part.Last ? used : bitmap->height();
        int position = 0;
        int page = 0;
        result = printer.AddPrintPart(std::move(bitmap), part.Title, position, page, scale, part.ClosePage, handed);
        // The remaining parts are not drawn once the page limit is reached.
        if (result == prPageLimit)
            return result;
        // The previous bitmap now belongs to the printer layer, so the next part needs its own.
        if (!part.Last)
            bitmap = CreatePrintPartBitmap(&printer, -1, target);
    }
    return result;
}

// The printed columns, fixed and data; the layout column stays on screen only.
void TTablePrinter::CollectColumns()
{
    // The count is compared with positions in the full column list, hidden columns included. With
    // a count of 2 and column 0 hidden, only column 1 is fixed and column 2 is still a data
    // column.
    const int fixedCount = c.FixedCount();
    for (size_t i = 0; i < c.Columns().size(); ++i) {
        const TTableViewColumn& column = c.Columns()[i];
        if (!column.Visible)
            continue;
        // The first two columns are kept whatever their caption or flag says.
        const bool layout = int(i) >= 2 && (column.Header.IsLayout || column.Header.Caption == u"Layout");
        if (layout)
            continue;
        TPrintColumn p;
        p.Column = &column;
        (int(i) < fixedCount ? fixed : data).push_back(p);
    }
}

// The indent of the groups and the note's height.
void TTablePrinter::MeasureRows(const QFontMetrics& metrics)
{
    // The level of the first record row stands for all of them; a table without record rows gets
    // no indent.
    int levels = 0;
    for (const TDisplayRow& row : c.DisplayRows().Rows())
        if (!row.IsGroup) {
            levels = row.Level;
            break;
        }
    groupIndent = metrics.horizontalAdvance(QStringLiteral("> ")) * levels;
    // The extra 5 pixels are 3 above the note and 2 below it, as DrawPart places it.
    noteHeight = c.HasDeactivated() ? metrics.height() + 5 : 0;
}

// Each column as wide as its values and caption words need (TTablePrintColumns); false when even at their narrowest
// the well columns and a value column do not fit the part.
bool TTablePrinter::FitColumns(int pageWidth, const QFontMetrics& metrics)
{
    const int pad = std::max(1, int(std::lround(scale)));
    const TTableViewList* list = c.List();
    QFont boldFont = font;
    boldFont.setBold(true); // values on dark cells are written bold
    // Colours are not known at this point, so each value is measured as if it were bold.
    const QFontMetrics valueMetrics(boldFont);
    std::vector<TPrintColumnText> texts;
    for (auto* columns : {&fixed, &data})
        for (const TPrintColumn& p : *columns) {
            TPrintColumnText text {p.Column->Header.Caption, 0, columns == &fixed};
            // Without a list the value widths stay 0 and the captions alone decide. Group rows are
            // skipped because their text runs across the columns.
            if (list)
                for (const TDisplayRow& row : c.DisplayRows().Rows())
                    if (!row.IsGroup)
                        text.ValueWidth = std::max(text.ValueWidth,
                            valueMetrics.horizontalAdvance(
                                list->GetDisplayText(row.Record, p.Column->Header.DataIndex)));
            texts.push_back(text);
        }
    const TTablePrintColumns rule(
        [&metrics](const QString& text) { return metrics.horizontalAdvance(text); }, pad, ColumnGap);
    const TPrintColumnsLayout layout = rule.Layout(texts, pageWidth, groupIndent);
    // The layout's results are in the order in which the texts were added, fixed columns first, so
    // this loop must walk the lists in the same order as the one above.
    size_t i = 0;
    for (auto* columns : {&fixed, &data})
        for (TPrintColumn& p : *columns) {
            p.Width = layout.Widths[i];
            p.HeaderLines = layout.Captions[i];
            ++i;
        }
    return layout.Fits;
}

// The header's height for the most caption lines. It keeps half a page for the rows: a caption wrapped into more
// lines (a long one in a narrow column) ends with its last line that fits, shortened at a character, instead of
// pushing every row off the pages.
void TTablePrinter::MeasureHeader(int pageHeight, const QFontMetrics& metrics)
{
    const int pad = std::max(1, int(std::lround(scale)));
    const int maxLines = std::max(1, pageHeight / 2 / K);
    int lines = 1;
    for (auto* list : {&fixed, &data})
        for (TPrintColumn& p : *list) {
            if (p.HeaderLines.size() > maxLines) {
                const QString rest = p.HeaderLines.mid(maxLines - 1).join(QString());
                p.HeaderLines = p.HeaderLines.mid(0, maxLines - 1);
                // The same width DrawPart leaves for the text between the two pads.
                p.HeaderLines << metrics.elidedText(rest, Qt::ElideRight, std::max(1, p.Width - 2 * pad));
            }
            lines = std::max(lines, int(p.HeaderLines.size()));
        }
    // One height for all columns, so the rows start on a common line.
    headerHeight = lines * K;
}

// Gathers the measurements for the paginator, all in target pixels. FixedWidths entries include
// the column gap while DataWidths entries do not, and RowCount covers group rows as well as
// records.
TTablePrintLayout TTablePrinter::PageLayout(int pageWidth, int firstPartHeight, int pageHeight) const
{
    TTablePrintLayout layout;
    for (const TPrintColumn& p : fixed)
        layout.FixedWidths.push_back(p.Width + ColumnGap);
    for (const TPrintColumn& p : data)
        layout.DataWidths.push_back(p.Width);
    layout.GroupIndent = groupIndent;
    layout.PageWidth = pageWidth;
    layout.FirstPartHeight = firstPartHeight;
    layout.PageHeight = pageHeight;
    layout.RowHeight = K;
    layout.HeaderHeight = headerHeight;
    layout.NoteHeight = noteHeight;
    layout.RowCount = int32_t(c.DisplayRows().Rows().size());
    return layout;
}

// Draws one part from the top of its own bitmap: header, rows, the line below the header and the
// note. The well columns are repeated in front of each block, and usedHeight returns how far down
// the drawing reaches.
void TTablePrinter::DrawPart(TZEPBitmap& bitmap, const TTablePrintPart& part, int& usedHeight)
{
    QPainter painter(&bitmap);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const QPen line(LineColor, std::max(1, int(std::lround(scale))));
    // A screen pixel each side of a caption or a value, as the captions were wrapped for: neighbours never touch at
    // print resolution.
    const int pad = std::max(1, int(std::lround(scale)));
    const TTableViewList* list = c.List();
    const auto& rows = c.DisplayRows().Rows();

    // Column lefts: the well columns from the group indent, then the block's data columns.
    std::vector<std::pair<const TPrintColumn*, int>> columns;
    int x = groupIndent;
    for (const TPrintColumn& p : fixed) {
        columns.emplace_back(&p, x);
        x += p.Width + ColumnGap;
    }
    // Where the data columns begin. As the lefts only grow, comparing a column's left with this
    // value tells well columns from data columns below.
    const int fixedRight = x;
    const TTableColumnBlock block = blocks[size_t(part.Block)];
    for (int32_t i = block.First; i < block.First + block.Count; ++i) {
        columns.emplace_back(&data[size_t(i)], x);
        x += data[size_t(i)].Width + ColumnGap;
    }
    const int right = x;

    // Headers: data headers take their row's colour unless black and white or a spectrum.
    for (const auto& [p, left] : columns) {
        const THeader& header = p->Column->Header;
        const QRect cell(left, 0, p->Width, headerHeight);
        const bool isFixed = left < fixedRight;
        // The captions Content and Group stay uncoloured too. This is the one place where the
        // black and white setting is applied; the row colours further down do not depend on it.
        if (!isFixed && !blackAndWhite && !c.GetShowSpectrum() && header.Caption != u"Content"
            && header.Caption != u"Group" && header.Color.isValid()) {
            painter.fillRect(cell, header.Color);
        }
        painter.setPen(Qt::black);
        for (int l = 0; l < p->HeaderLines.size(); ++l) {
            painter.save();
            painter.setClipRect(cell);
            painter.drawText(QRect(left + pad, l * K, p->Width - 2 * pad, K),
                Qt::AlignVCenter | (header.Alignment == 1 ? Qt::AlignRight : Qt::AlignLeft), p->HeaderLines[l]);
            painter.restore();
        }
        painter.setPen(line);
        painter.drawLine(left + p->Width + 1, 0, left + p->Width + 1, headerHeight);
    }

    int y = headerHeight + TablePrintRowsTop;
    // FirstRow and Rows count display rows, so a group line takes up a row of height K like a
    // record.
    for (int32_t r = part.FirstRow; r < part.FirstRow + part.Rows; ++r, y += K) {
        const TDisplayRow& row = rows[size_t(r)];
        if (row.IsGroup) {
            // A group is indented by its own level, so level 0 starts at the left edge. Its
            // caption and rules run across the bitmap rather than stopping at the last column, and
            // the cell drawing is skipped.
            const int gx = metrics.horizontalAdvance(QStringLiteral("> ")) * row.Level;
            painter.setPen(Qt::black);
            painter.drawText(QRect(gx, y, bitmap.width() - gx, K), Qt::AlignVCenter | Qt::AlignLeft,
                QStringLiteral("> ") + row.Caption);
            painter.setPen(line);
            painter.drawLine(gx, y, bitmap.width() - 1, y);
            painter.drawLine(gx, y + K - 1, bitmap.width() - 1, y + K - 1);
            continue;
        }
        const TTableWellRow well = GetTableWellRow(list, row.Record);
        // The well columns are painted as one area, gaps included, so hatch and pattern run
        // through without breaks. This comes before the cells, whose text goes on top.
        const QRect fixedArea(groupIndent, y, fixedRight - groupIndent, K);
        if (!well.Active())
            GreyHatch(painter, fixedArea);
        else if (well.GroupColorIndex() > 1)
            FillGroupColour(painter, fixedArea, well.GroupColorIndex());
        for (const auto& [p, left] : columns) {
            const THeader& header = p->Column->Header;
            const QRect cell(left, y, p->Width, K);
            const TTableCellStyle style = c.GetCellStyle(row.Record, header.DataIndex, header.Caption);
            const QString text = list ? list->GetDisplayText(row.Record, header.DataIndex) : QString();
            // The first matching case wins. An inactive well is hatched whatever its colours; the
            // group colour, from index 2 up, shows only where the cell's own colour is white; a
            // colour of its own fills a cell only when its text is blank.
            if (left >= fixedRight) {
                if (!well.Active())
                    GreyHatch(painter, cell);
                else if (well.GroupColorIndex() > 1 && style.Color == QColor(Qt::white))
                    FillGroupColour(painter, cell, well.GroupColorIndex());
                else if (style.Color != QColor(Qt::white) && text.trimmed().isEmpty())
                    painter.fillRect(cell, style.Color);
            }
            DrawCellText(painter, cell, text, style.TextColor, header.Alignment == 1, font, pad);
            painter.setPen(line);
            painter.drawLine(left + p->Width + 1, y, left + p->Width + 1, y + K - 1);
            painter.drawLine(left, y + K - 1, left + p->Width + 1, y + K - 1);
        }
    }
    painter.setPen(line);
    painter.drawLine(0, headerHeight, right, headerHeight);
    // Just below the last row; this is the height reported when there is no note.
    usedHeight = y;
    // The controller's flag covers the whole table, so the note appears on each part, even one
    // whose rows are all active. The paginator was given noteHeight to keep this space free.
    if (c.HasDeactivated()) {
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, y + 3, bitmap.width(), metrics.height()), Qt::AlignCenter, DeactivatedWellsNote);
        usedHeight = y + noteHeight;
    }
}

} // namespace

// Brings the controller up to date before printing and rebuilds it only if it has no columns yet.
// All of this has to happen before the printer object is made, because that keeps pointers to the
// columns.
int PrintTableView(TTableViewController& controller, TZEPPrinter* printer, bool newPage, int target, bool blackAndWhite)
{
    if (!printer)
        return prNothingToPrint;
    controller.EnsureCurrentTable();
    if (controller.Columns().empty())
        controller.Rebuild();
    if (controller.Columns().empty())
        return prNothingToPrint;
    return TTablePrinter(controller, *printer, target, blackAndWhite).Print(newPage);
}

// For callers that know only the interface: a controller of another kind gives prNothingToPrint.
// The cast pointer makes the call below pick the overload above instead of calling itself.
int PrintTableView(ITableViewController& controller, TZEPPrinter* printer, bool newPage, int target, bool blackAndWhite)
{
    auto* table = dynamic_cast<TTableViewController*>(&controller);
    return table ? PrintTableView(*table, printer, newPage, target, blackAndWhite) : prNothingToPrint;
}

} // namespace kivo
