#include "views/widgets/TablePrint.h"

#include "core/GlobalGui.h"
#include "core/PrintTargets.h"
#include "core/widgets/GuiHelpers.h"
#include "core/widgets/PrinterLayer.h"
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
constexpr int ColumnGap = 2;
constexpr int HatchStep = 10;

struct TPrintColumn {
    const TTableViewColumn* Column = nullptr;
    int Width = 0; // W(c)
    // What its widest value needs (pads and gap included): a narrower column cuts values.
    int ValueWidth = 0;
    QStringList HeaderLines;
};

// A caption's lines: split at its line breaks, a line wider than the room cut into pieces that fit, each
// measured with an "X" added as the grid measures its captions.
QStringList WrapCaption(const QString& caption, const QFontMetrics& metrics, int room)
{
    QStringList lines;
    for (QString line : caption.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        while (line.size() > 1 && metrics.horizontalAdvance(line + QLatin1Char('X')) > room) {
            qsizetype n = line.size() - 1;
            while (n > 1 && metrics.horizontalAdvance(line.left(n) + QLatin1Char('X')) > room)
                --n;
            lines << line.left(n);
            line = line.mid(n);
        }
        lines << line;
    }
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

// Grey lines rising to the right every 10 pixels across the area, each starting from its bottom edge.
void GreyHatch(QPainter& painter, const QRect& area)
{
    painter.save();
    painter.setClipRect(area);
    painter.setPen(QPen(Qt::gray, 1));
    for (int x = area.left(); x + HatchStep <= area.right() + 1; x += HatchStep)
        painter.drawLine(x, area.bottom(), x + HatchStep, area.top());
    painter.restore();
}

void FillGroupColour(QPainter& painter, const QRect& area, int groupColorIndex)
{
    TBrushStyle style {};
    const QColor colour = ToQColor(GetContentColor(groupColorIndex, style));
    painter.fillRect(area, Qt::white);
    painter.fillRect(area, QBrush(colour, ToQtBrushStyle(style)));
}

void DrawCellText(QPainter& painter, const QRect& cell, const QString& text, const QColor& colour, bool right,
    const QFont& font, int pad)
{
    QFont f = font;
    f.setBold(colour == QColor(Qt::white));
    painter.save();
    painter.setFont(f);
    painter.setPen(colour);
    painter.setClipRect(cell);
    painter.drawText(cell.adjusted(pad, 0, -pad, 0), Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft), text);
    painter.restore();
}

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
    void CollectColumns(const QFontMetrics& metrics, double widening);
    void FitDataColumns(const QFontMetrics& metrics);
    void MeasureRows(const QFontMetrics& metrics);
    void NarrowToRoom(int pageWidth, const QFontMetrics& metrics);
    void NarrowWellColumns(int room, const QFontMetrics& metrics);
    void MeasureHeader(int pageHeight, const QFontMetrics& metrics);
    TTablePrintLayout PageLayout(int pageWidth, int firstPartHeight, int pageHeight) const;
    void DrawPart(TZEPBitmap& bitmap, const TTablePrintPart& part, int& usedHeight);

    TTableViewController& c;
    TZEPPrinter& printer;
    int target;
    bool blackAndWhite;
    double scale = 1;
    QFont font;
    int K = 1;
    int headerHeight = 0;
    int groupIndent = 0;
    int noteHeight = 0;
    std::vector<TPrintColumn> fixed;
    std::vector<TPrintColumn> data;
    std::vector<TTableColumnBlock> blocks;
};

int TTablePrinter::Print(bool newPage)
{
    const int screen = std::max(1, printer.TargetPixelsPerInch(ptScreen));
    scale = double(printer.TargetPixelsPerInch(target)) / screen;
    QFont base = QGuiApplication::font();
    const double f = base.pointSizeF() > 0 ? base.pointSizeF() : 9;
    const double widening = (f + 2) / f;
    font = base;
    font.setPixelSize(std::max(1, int(std::lround(std::lround((f + 2) * scale) * screen / 72.0))));
    const QFontMetrics metrics(font);
    K = metrics.height() + 3;

    CollectColumns(metrics, widening);
    if (fixed.empty() && data.empty())
        return prNothingToPrint;
    FitDataColumns(metrics);
    MeasureRows(metrics);

    int width = 0;
    int height = 0;
    printer.GetPrintableAreaSize(target, width, height);
    std::unique_ptr<TZEPBitmap> bitmap = CreatePrintPartBitmap(&printer, 0, target);
    if (width <= 0 || height <= 0 || !bitmap)
        return prNothingToPrint;

    NarrowToRoom(bitmap->width(), metrics);
    MeasureHeader(height, metrics);

    const TTablePrintLayout layout = PageLayout(bitmap->width(), bitmap->height(), height);
    const TTablePrintPaginator paginator(layout, newPage);
    blocks = paginator.Blocks();
    if (paginator.FirstPartOnNewPage() && bitmap->height() < height)
        bitmap = CreatePrintPartBitmap(&printer, -1, target);

    int result = prNothingToPrint;
    for (const TTablePrintPart& part : paginator.Parts()) {
        if (!bitmap)
            return prNothingToPrint;
        int used = 0;
        DrawPart(*bitmap, part, used);
        const bool single = paginator.Parts().size() == 1;
        const int handed = single || part.Last ? used : bitmap->height();
        int position = 0;
        int page = 0;
        result = printer.AddPrintPart(std::move(bitmap), part.Title, position, page, scale, part.ClosePage, handed);
        if (result == prPageLimit)
            return result;
        if (!part.Last)
            bitmap = CreatePrintPartBitmap(&printer, -1, target);
    }
    return result;
}

// The printed columns, fixed and data, with their widths and captions wrapped; the layout column stays on
// screen only.
void TTablePrinter::CollectColumns(const QFontMetrics& metrics, double widening)
{
    const int fixedCount = c.FixedCount();
    for (size_t i = 0; i < c.Columns().size(); ++i) {
        const TTableViewColumn& column = c.Columns()[i];
        if (!column.Visible)
            continue;
        const bool layout = int(i) >= 2 && (column.Header.IsLayout || column.Header.Caption == u"Layout");
        if (layout)
            continue;
        TPrintColumn p;
        p.Column = &column;
        p.Width = int(std::lround(column.Width * widening * scale));
        const int room = int(std::trunc((column.Width * widening - 2) * scale));
        p.HeaderLines = WrapCaption(column.Header.Caption, metrics, room);
        (int(i) < fixedCount ? fixed : data).push_back(p);
    }
}

void TTablePrinter::FitDataColumns(const QFontMetrics& metrics)
{
    // A data column prints as wide as its values and the longest word of its caption need, never wider than
    // on screen: its screen width also holds the caption's whole first line and the header's buttons, which
    // left room for one or two value columns on a page. The caption wraps to the column.
    const int pad = std::max(1, int(std::lround(scale)));
    const TTableViewList* list = c.List();
    QFont boldFont = font;
    boldFont.setBold(true); // values on dark cells are written bold
    const QFontMetrics valueMetrics(boldFont);
    for (TPrintColumn& p : data) {
        int needed = 0;
        for (const QString& word : QString(p.Column->Header.Caption)
                                       .replace(QLatin1Char('\n'), QLatin1Char(' '))
                                       .split(QLatin1Char(' '), Qt::SkipEmptyParts))
            needed = std::max(needed, metrics.horizontalAdvance(word + QLatin1Char('X')));
        int values = 0;
        if (list)
            for (const TDisplayRow& row : c.DisplayRows().Rows())
                if (!row.IsGroup)
                    values = std::max(values,
                        valueMetrics.horizontalAdvance(list->GetDisplayText(row.Record, p.Column->Header.DataIndex)));
        p.ValueWidth = values + 2 * pad + ColumnGap;
        needed = std::max(needed, values) + 2 * pad + ColumnGap;
        if (needed < p.Width) {
            p.Width = needed;
            p.HeaderLines = WrapCaption(p.Column->Header.Caption, metrics, needed - 2 * pad);
        }
    }
}

// The indent of the groups and the note's height.
void TTablePrinter::MeasureRows(const QFontMetrics& metrics)
{
    int levels = 0;
    for (const TDisplayRow& row : c.DisplayRows().Rows())
        if (!row.IsGroup) {
            levels = row.Level;
            break;
        }
    groupIndent = metrics.horizontalAdvance(QStringLiteral("> ")) * levels;
    noteHeight = c.HasDeactivated() ? metrics.height() + 5 : 0;
}

// The header's height for the most caption lines. It keeps half a page for the rows: a caption wrapped into more
// lines (a long one in a narrow column) ends with its last line that fits, cut short, instead of pushing every row
// off the pages.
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
                p.HeaderLines << metrics.elidedText(rest, Qt::ElideRight, std::max(1, p.Width - 2 * pad));
            }
            lines = std::max(lines, int(p.HeaderLines.size()));
        }
    headerHeight = lines * K;
}

void TTablePrinter::NarrowToRoom(int pageWidth, const QFontMetrics& metrics)
{
    // The well columns leave each data column the room its values and caption words need, up to half the page: a
    // wide "Content" column beside a long caption left a few pixels, or none, and the data columns printed as
    // slivers or off the page.
    const int beside = pageWidth - 4 - groupIndent - ColumnGap;
    int need = 0;
    for (const TPrintColumn& p : data)
        need = std::max(need, std::min(p.Width, std::max(p.ValueWidth, beside / 2)));
    if (!data.empty())
        NarrowWellColumns(beside - need, metrics);
    // A data column wider than the room beside the fixed columns (its caption is long) is narrowed to that room,
    // its caption wrapped again: cut at the page edge its values were lost.
    int fixedWidth = 0;
    for (const TPrintColumn& p : fixed)
        fixedWidth += p.Width + ColumnGap;
    const int room = pageWidth - (fixedWidth + 4) - groupIndent - ColumnGap;
    for (TPrintColumn& p : data)
        if (room > 0 && p.Width > room) {
            p.Width = room;
            p.HeaderLines = WrapCaption(p.Column->Header.Caption, metrics, room - int(std::lround(2 * scale)));
        }
}

// The widest well columns are narrowed, to a common width, until all of them take no more than the room (their
// texts are clipped as on screen); none narrower than two characters.
void TTablePrinter::NarrowWellColumns(int room, const QFontMetrics& metrics)
{
    const int pad = std::max(1, int(std::lround(scale)));
    const int least = metrics.horizontalAdvance(QStringLiteral("XX")) + 2 * pad;
    const auto width = [least](const TPrintColumn& p, int cap) { return std::min(p.Width, std::max(cap, least)); };
    const auto total = [&](int cap) {
        int sum = 0;
        for (const TPrintColumn& p : fixed)
            sum += width(p, cap) + ColumnGap;
        return sum;
    };
    int widest = 0;
    for (const TPrintColumn& p : fixed)
        widest = std::max(widest, p.Width);
    if (total(widest) <= room)
        return;
    // The largest cap that fits, found by halving.
    int low = 0;
    int high = widest;
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (total(middle) <= room)
            low = middle;
        else
            high = middle - 1;
    }
    for (TPrintColumn& p : fixed) {
        const int narrowed = width(p, low);
        if (narrowed < p.Width) {
            p.Width = narrowed;
            p.HeaderLines = WrapCaption(p.Column->Header.Caption, metrics, narrowed - 2 * pad);
        }
    }
}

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
    for (int32_t r = part.FirstRow; r < part.FirstRow + part.Rows; ++r, y += K) {
        const TDisplayRow& row = rows[size_t(r)];
        if (row.IsGroup) {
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
    usedHeight = y;
    if (c.HasDeactivated()) {
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, y + 3, bitmap.width(), metrics.height()), Qt::AlignCenter, DeactivatedWellsNote);
        usedHeight = y + noteHeight;
    }
}

} // namespace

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

int PrintTableView(ITableViewController& controller, TZEPPrinter* printer, bool newPage, int target, bool blackAndWhite)
{
    auto* table = dynamic_cast<TTableViewController*>(&controller);
    return table ? PrintTableView(*table, printer, newPage, target, blackAndWhite) : prNothingToPrint;
}

} // namespace kivo
