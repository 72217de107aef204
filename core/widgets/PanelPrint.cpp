/*
 * Renders panel contents into bitmaps for printing. PrintGroupBoxPanel turns the visible group
 * boxes of a panel into one white section bitmap each, and a TPanelPager packs these onto page
 * bitmaps and hands the pages to the printer. The control renderers share a contract: y is a
 * reference that moves past the control's height, the result is the right edge plus a gap, or x
 * for a skipped control, and measureOnly leaves the section untouched. RenderGroupBoxSection
 * builds on this by measuring the labels first and drawing second. CreateLegendBitmap works apart
 * from the pager and gives its bitmap to the caller.
 */
#include "core/widgets/PanelPrint.h"

#include "core/widgets/ZEPGuiComponents.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

// Compared with the trimmed title, case included, to choose how GroupPanelColumns is called, so
// the box's title has to stay in step with this text.
const QString OpticSettingsCaption = QStringLiteral("Optic settings");

// A control without the property reads as 0. The meaning of 1 depends on the control: a picture
// can be left out of the print, a grid gets a left-aligned first column.
int ControlTag(const QWidget* control)
{
    return control->property("tag").toInt();
}

bool IsPicture(const QWidget* control)
{
    const auto* label = qobject_cast<const QLabel*>(control);
    return label && !label->pixmap().isNull();
}

// A font of the given points as they come out at the screen's resolution, so that it keeps its size on a bitmap
// of any resolution.
QFont ScreenSizedFont(QFont font, double points, int screenPixelsPerInch)
{
    // Sets pixels rather than points because a point size would be scaled again by the bitmap's
    // own resolution. 10 points at 96 pixels per inch give 13.33, so 13 pixels; the lower bound of
    // 1 is there because Qt rejects a pixel size of 0.
    font.setPixelSize(std::max(1, int(std::nearbyint(points * screenPixelsPerInch / 72.0))));
    return font;
}

int ScreenPixelsPerInch(const QWidget* widget)
{
    const int ppi = widget->logicalDpiY();
    return ppi > 0 ? ppi : 96;
}

// Keeps the content; the new rows are white.
void GrowBitmapHeight(TZEPBitmap& bitmap, int height)
{
    // Only ever grows. The image is replaced as a whole, so no QPainter may be open on the bitmap
    // during the call; the renderers grow first and open their painter afterwards.
    if (height <= bitmap.height())
        return;
    TZEPBitmap grown(bitmap.width(), height, bitmap.format());
    grown.SetDPI(bitmap.DPI());
    // A new QImage holds uninitialised memory, so it is filled before the old content is copied
    // in.
    grown.fill(Qt::white);
    {
        QPainter painter(&grown);
        painter.drawImage(0, 0, bitmap);
    }
    bitmap = grown;
}

TZEPBitmap WhiteBitmap(int width, int height, QImage::Format format = QImage::Format_RGB32)
{
    TZEPBitmap bitmap(width, height, format);
    bitmap.fill(Qt::white);
    return bitmap;
}

// Wraps the text to width and moves y by one LineHeight per line, the same when measuring and when
// drawing. The result follows the widest line, not the width: left-aligned lines of 80 and 120
// pixels at x = 0 give 120 plus the gap.
int RenderTextLines(TZEPBitmap& section, int x, int& y, bool measureOnly, const QString& text, int alignment, int width,
    const TPanelPrintMetrics& m)
{
    const QFontMetrics fm(m.Font);
    const QStringList lines = SplitTextToLines(text, m.Font, width);
    std::unique_ptr<QPainter> painter;
    if (!measureOnly) {
        GrowBitmapHeight(section, y + int(lines.size()) * m.LineHeight);
        painter = std::make_unique<QPainter>(&section);
        painter->setFont(m.Font);
        painter->setPen(Qt::black);
    }
    int right = x;
    for (const QString& line : lines) {
        const int w = fm.horizontalAdvance(line);
        right = std::max(right, AlignedTextLeft(alignment, x, x + width, w) + w);
        if (painter)
            DrawAlignedText(*painter, alignment, x, false, line, y, x + width);
        y += m.LineHeight;
    }
    return right + m.Gap;
}

int RenderPicture(
    TZEPBitmap& section, int x, int& y, bool measureOnly, const QLabel* picture, const TPanelPrintMetrics& m)
{
    // Returns before y moves and without a gap, so an omitted picture takes no room in its row.
    if (m.OmitTaggedPictures && ControlTag(picture) == 1)
        return x;
    const QPixmap pixmap = picture->pixmap();
    // Both sides use WidthScale, which keeps the proportions: 100 x 50 at 1.5 becomes 150 x 75.
    const int w = int(std::nearbyint(pixmap.width() * m.WidthScale));
    const int h = int(std::nearbyint(pixmap.height() * m.WidthScale));
    if (!measureOnly && w > 0 && h > 0) {
        GrowBitmapHeight(section, y + h);
        QPainter painter(&section);
        painter.drawPixmap(QRect(x, y, w, h), pixmap);
    }
    y += h;
    return x + w + m.Gap;
}

// Columns are as wide as their widest text and nothing wraps, which is why no width is passed in.
// Only the item texts are read, not the headers.
int RenderGrid(
    TZEPBitmap& section, int x, int& y, bool measureOnly, const QTableWidget* grid, const TPanelPrintMetrics& m)
{
    // Table indices of the visible rows and columns. The loops below count positions in these
    // lists, so a cell is looked up through rows[r] and cols[c].
    std::vector<int> rows, cols;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (!grid->isRowHidden(r))
            rows.push_back(r);
    for (int c = 0; c < grid->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            cols.push_back(c);
    auto cellText = [grid](int r, int c) {
        const QTableWidgetItem* item = grid->item(r, c);
        return item ? item->text() : QString();
    };

    const QFontMetrics fm(m.Font);
    std::vector<int> widths(cols.size(), 0);
    for (size_t c = 0; c < cols.size(); ++c) {
        for (int r : rows)
            widths[c] = std::max(widths[c], fm.horizontalAdvance(cellText(r, cols[c])));
        // The margin is the total for both sides, and half of it becomes the inset when drawing. A
        // widest text of 60 with a margin of 8 gives a column of 68, with the text between 4 and
        // 64.
        widths[c] += m.CellMargin;
    }
    const int rowHeight = m.LineHeight + m.CellMargin;
    int gridWidth = 0;
    for (int w : widths)
        gridWidth += w;
    const int gridHeight = int(rows.size()) * rowHeight;

    if (!measureOnly && gridWidth > 0 && gridHeight > 0) {
        GrowBitmapHeight(section, y + gridHeight);
        QPainter painter(&section);
        painter.setFont(m.Font);
        painter.setPen(Qt::black);
        const bool firstColumnLeft = ControlTag(grid) == 1;
        const int inset = m.CellMargin / 2;
        int cx = x;
        for (size_t c = 0; c < cols.size(); ++c) {
            // Position 0 is the first visible column, which need not be column 0 of the table.
            const int alignment = c == 0 && firstColumnLeft ? 0 : 2;
            for (size_t r = 0; r < rows.size(); ++r)
                DrawAlignedText(painter, alignment, cx + inset, true, cellText(rows[r], cols[c]),
                    y + int(r) * rowHeight + inset, cx + widths[c] - inset);
            cx += widths[c];
        }
        // Rules between the rows and columns, drawn over the texts' clip margins.
        painter.setPen(ToQColor(clGray));
        cx = x;
        // Stops before the last column, and the row loop starts at 1, so the rules lie only
        // between cells and no outer frame is drawn.
        for (size_t c = 0; c + 1 < cols.size(); ++c) {
            cx += widths[c];
            painter.drawLine(cx, y, cx, y + gridHeight - 1);
        }
        for (size_t r = 1; r < rows.size(); ++r)
            painter.drawLine(x, y + int(r) * rowHeight, x + gridWidth - 1, y + int(r) * rowHeight);
        painter.setPen(Qt::black);
    }
    y += gridHeight;
    return x + gridWidth + m.Gap;
}

} // namespace

TPanelPrintMetrics PanelPrintMetrics(const QFont& baseFont, int targetPixelsPerInch, int screenPixelsPerInch,
    int pageWidth, int panelWidth, bool omitTaggedPictures)
{
    TPanelPrintMetrics m;
    // Fills just the scale part that the metrics inherit. It has to come first, since the font
    // below uses its FontPoints.
    static_cast<TPanelPrintScale&>(m)
        = PanelPrintScale(targetPixelsPerInch, screenPixelsPerInch, pageWidth, panelWidth);
    m.Font = ScreenSizedFont(baseFont, m.FontPoints, screenPixelsPerInch > 0 ? screenPixelsPerInch : 96);
    m.Font.setBold(false);
    // Measured after bold is switched off, with the font the lines are drawn in. This is the row
    // step for texts and the base of the grid's row height.
    m.LineHeight = GetTextExtent(QStringLiteral("Tag"), m.Font).height();
    m.OmitTaggedPictures = omitTaggedPictures;
    return m;
}

// Picks the renderer by the control's class. Unsupported controls, blank labels and blank memos
// return x and leave y alone, so they add neither a line nor a gap.
int RenderControlForPrint(TZEPBitmap& section, int x, int& y, bool measureOnly, const QWidget* control, int width,
    const TPanelPrintMetrics& metrics)
{
    if (!control)
        return x;
    if (const auto* grid = qobject_cast<const QTableWidget*>(control))
        return RenderGrid(section, x, y, measureOnly, grid, metrics);
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        if (IsPicture(label))
            return RenderPicture(section, x, y, measureOnly, label, metrics);
        if (label->text().trimmed().isEmpty())
            return x;
        return RenderTextLines(
            section, x, y, measureOnly, label->text(), AlignmentIndex(label->alignment()), width, metrics);
    }
    // Our entry fields print left-aligned whatever they show on screen; plain edits keep their alignment.
    if (const auto* field = qobject_cast<const TZEPNumberEntryField*>(control))
        return RenderTextLines(section, x, y, measureOnly, field->text(), 0, width, metrics);
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        return RenderTextLines(
            section, x, y, measureOnly, edit->text(), AlignmentIndex(edit->alignment()), width, metrics);
    // Memos (the run's comment, the audit trail, the signatures) print their whole text, wrapped; a section
    // taller than a page is cut between lines by the pager.
    QString memoText;
    int memoAlignment = 0;
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(control)) {
        memoText = plain->toPlainText();
    } else if (const auto* rich = qobject_cast<const QTextEdit*>(control)) {
        memoText = rich->toPlainText();
        memoAlignment = AlignmentIndex(rich->alignment());
    } else {
        return x;
    }
    if (memoText.trimmed().isEmpty())
        return x;
    return RenderTextLines(section, x, y, measureOnly, memoText, memoAlignment, width, metrics);
}

// Lays the controls out in pairs of columns, labels on the left and values on the right. Without
// visible controls or page width the result is a null bitmap, which the caller skips.
TZEPBitmap RenderGroupBoxSection(const QGroupBox* box, const TPanelPrintMetrics& m, int pageWidth)
{
    std::vector<const QWidget*> controls;
    for (const QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && child->isVisibleTo(box))
            controls.push_back(child);
    if (controls.empty() || pageWidth <= 0)
        return TZEPBitmap();

    std::vector<TPanelItemPos> positions;
    // Keeps the order of controls, because the columns returned below hold indices into that list.
    for (const QWidget* c : controls)
        positions.push_back({c->x(), c->y(), qobject_cast<const QTableWidget*>(c) != nullptr});
    const QString caption = box->title().trimmed();
    const auto columns = GroupPanelColumns(positions, caption == OpticSettingsCaption);
    // The grid that faces an empty value keeps out of the label column's width.
    int facingGrid = -1;
    if (columns.size() >= 2
        && std::find(columns[1].begin(), columns[1].end(), PanelPlaceholderItem) != columns[1].end())
        facingGrid = columns[0].front();

    const int lh = m.LineHeight;
    // Starting height for the caption, 50 rows at a line height of 20; the renderers extend it as
    // they draw.
    TZEPBitmap section = WhiteBitmap(pageWidth, lh * 5 / 2);
    {
        // The scope ends this painter before the controls are drawn, as drawing them may replace
        // the section bitmap.
        QPainter painter(&section);
        QFont bold = m.Font;
        bold.setBold(true);
        painter.setFont(bold);
        painter.setPen(Qt::black);
        DrawAlignedText(painter, 0, 0, false, caption + QLatin1Char(':'), 0, pageWidth);
    }

    const int columnCount = int(columns.size());
    // GroupPanelColumns has to return at least one column for a non-empty list, because the count
    // is the divisor here.
    const int columnWidth = pageWidth / columnCount;
    const int firstRow = PanelFirstRowTop(lh);
    for (int p = 0; p < columnCount; p += 2) {
        const int x = p * columnWidth;
        // The last pair runs to the page edge and takes up the division's remainder. With 3
        // columns on 1000 pixels a column is 333, the first pair spans 0 to 666 and the last 666
        // to 1000.
        const int pairRight = p + 2 >= columnCount ? pageWidth : x + 2 * columnWidth;
        const std::vector<int>& labels = columns[p];
        static const std::vector<int> none;
        const std::vector<int>& values = p + 1 < columnCount ? columns[p + 1] : none;

        int valueLeft = x;
        for (int i : labels) {
            if (i == facingGrid)
                continue;
            // A throwaway y: this pass only looks for the widest label, whose right edge plus gap
            // becomes the left edge of the values.
            int y = firstRow;
            valueLeft = std::max(valueLeft, RenderControlForPrint(section, x, y, true, controls[i], columnWidth, m));
        }
        int y = firstRow;
        for (size_t row = 0; row < std::max(labels.size(), values.size()); ++row) {
            // Label and value start at the same height and the next row starts below the taller
            // one: ends at 70 and 110 put it at 110. A placeholder draws nothing but keeps its
            // row, so later values stay beside their labels.
            int labelY = y, valueY = y;
            if (row < labels.size())
                RenderControlForPrint(section, x, labelY, false, controls[labels[row]], valueLeft - x, m);
            if (row < values.size() && values[row] != PanelPlaceholderItem)
                RenderControlForPrint(
                    section, valueLeft, valueY, false, controls[values[row]], pairRight - valueLeft, m);
            y = std::max(labelY, valueY);
        }
    }
    return section;
}

// Takes over the first page. While placing, m_bottom is the end of the drawn content on the
// current page, with 0 meaning an empty page, and m_next is the top for the next section.
TPanelPager::TPanelPager(TZEPPrinter& printer, int target, QString title, double scale, int lineHeight,
    std::unique_ptr<TZEPBitmap> firstPage)
    : m_printer(printer)
    , m_target(target)
    , m_title(std::move(title))
    , m_scale(scale)
    , m_lineHeight(lineHeight)
    , m_page(std::move(firstPage))
{ }

// Gives the page away, so TakePage has to succeed before anything else is drawn.
int TPanelPager::HandOver(int usedHeight, bool closePage)
{
    int position = 0, pageIndex = 0;
    return m_printer.AddPrintPart(std::move(m_page), m_title, position, pageIndex, m_scale, closePage, usedHeight);
}

bool TPanelPager::TakePage(int neededHeight)
{
    m_page = CreatePrintPartBitmap(&m_printer, neededHeight, m_target);
    m_next = m_bottom = 0;
    return m_page && !m_page->isNull();
}

void TPanelPager::Draw(const QImage& section, int from, int height, int top)
{
    QPainter painter(m_page.get());
    painter.drawImage(QPoint(0, top), section, QRect(0, from, section.width(), height));
}

// Puts a section below the previous one, or on a new page if it does not fit, and cuts it only if
// it is taller than that page. With pages of 1000 rows and cuts of 980, a section of 2300 fills
// two pages with 980 rows each and leaves 340 at the top of a third. A result other than prPlaced
// means the section was not completed.
int TPanelPager::Place(const QImage& section)
{
    if (!m_page)
        return prNothingToPrint;
    const int height = section.height();
    int from = 0;
    if (m_next + height > m_page->height()) {
        // An empty page bitmap is not handed over; asking for the section's height gets a whole page when the
        // rest of the printer's page is too low.
        if (m_bottom > 0) {
            const int result = HandOver(m_page->height(), true);
            if (result != prPlaced)
                return result;
        }
        if (!TakePage(height))
            return prNothingToPrint;
        while (height - from > m_page->height()) {
            // The cut can be less than the page height so that it falls between text lines. It
            // must be above 0, or the loop would not advance.
            const int cut = PanelPageCut(m_page->height(), m_lineHeight);
            Draw(section, from, cut, 0);
            const int result = HandOver(cut, true);
            if (result != prPlaced)
                return result;
            from += cut;
            if (!TakePage(height - from))
                return prNothingToPrint;
        }
    }
    // After a page change m_next is 0, so the remainder starts at the top; otherwise from is 0 and
    // the whole section goes below the last one.
    Draw(section, from, height - from, m_next);
    m_bottom = m_next + height - from;
    m_next = m_bottom + SectionSpacing;
    return prPlaced;
}

// Reports m_bottom as the used height, so the spacing after the last section is not counted.
int TPanelPager::Finish(bool closePage)
{
    if (!m_page)
        return prNothingToPrint;
    return HandOver(m_bottom, closePage);
}

int PrintGroupBoxPanel(TZEPPrinter* printer, const QWidget* panel, bool omitTaggedPictures, int target,
    const QString& title, bool closePage)
{
    if (!printer || !panel)
        return prNothingToPrint;
    std::unique_ptr<TZEPBitmap> page = CreatePrintPartBitmap(printer, 0, target);
    if (!page || page->isNull())
        return prNothingToPrint;
    // Read before the page moves into the pager; the sections are all rendered at this width.
    const int pageWidth = page->width();
    const TPanelPrintMetrics metrics = PanelPrintMetrics(panel->font(), printer->TargetPixelsPerInch(target),
        ScreenPixelsPerInch(panel), pageWidth, panel->width(), omitTaggedPictures);

    std::vector<const QGroupBox*> boxes;
    for (const QGroupBox* box : panel->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
        if (box->isVisibleTo(panel))
            boxes.push_back(box);
    // Boxes are placed in this order, and the stable sort keeps child order for boxes that compare
    // equal.
    std::stable_sort(boxes.begin(), boxes.end(), ControlTopLeftLess);

    TPanelPager pager(*printer, target, title, metrics.Scale, metrics.LineHeight, std::move(page));
    for (const QGroupBox* box : boxes) {
        const TZEPBitmap section = RenderGroupBoxSection(box, metrics, pageWidth);
        if (section.isNull())
            continue;
        const int result = pager.Place(section);
        // Stops at the first failure; pages already handed over stay with the printer.
        if (result != prPlaced)
            return result;
    }
    return pager.Finish(closePage);
}

// Draws the panel's text labels with their pictures inside a titled frame. A negative index takes
// all the labels, otherwise only the label at that position after sorting. Text from the callback
// is appended after a colon unless it is blank.
std::unique_ptr<TZEPBitmap> CreateLegendBitmap(
    const QWidget* panel, int width, bool textOnly, const TLegendTextCallback& textCallback, int index, double scale)
{
    if (!panel || width <= 0)
        return nullptr;
    std::vector<const QLabel*> labels, pictures;
    for (const QLabel* label : panel->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (label->isVisibleTo(panel))
            (IsPicture(label) ? pictures : labels).push_back(label);

    // Taken before the sort, so it is the font of the first label in child order, not of the first
    // one in the legend.
    const QFont source = labels.empty() ? panel->font() : labels.front()->font();
    // QFontInfo yields a point size even for a font set in pixels, where QFont itself returns -1.
    // The scaled size is rounded to whole points: 8.25 at 1.5 gives 12.
    const QFont font
        = ScreenSizedFont(source, std::nearbyint(QFontInfo(source).pointSizeF() * scale), ScreenPixelsPerInch(panel));
    const int h = GetTextExtent(QStringLiteral("Tag"), font).height();

    std::stable_sort(labels.begin(), labels.end(), ControlSumLess);
    std::stable_sort(pictures.begin(), pictures.end(), ControlSumLess);
    if (textOnly)
        pictures.clear();
    const int textStart = LegendTextStart(h, textOnly);

    struct Entry {
        int Index;
        QStringList Lines;
    };
    std::vector<Entry> entries;
    int extraLines = 0;
    const TTextMeasure measure = FontTextMeasure(font);
    for (int i = 0; i < int(labels.size()); ++i) {
        if (index >= 0 && i != index)
            continue;
        QString text = labels[i]->text();
        const QString info = textCallback ? textCallback(labels[i]->text()) : QString();
        if (!info.trimmed().isEmpty())
            text += QStringLiteral(": ") + info;
        entries.push_back({i, BreakLegendText(text, measure, width - 2 * textStart)});
        // The base height allows one line per label, so an entry broken into 3 lines adds 2. Each
        // adds h + 1 rows, which must match the step of y in the drawing loop.
        extraLines += int(entries.back().Lines.size()) - 1;
    }

    const int height = LegendBitmapHeight(int(labels.size()), h, index < 0) + extraLines * (h + 1);
    auto bitmap = std::make_unique<TZEPBitmap>(WhiteBitmap(width, height, QImage::Format_RGB16));
    QPainter painter(bitmap.get());
    painter.setFont(font);
    painter.setPen(Qt::black);
    int y = h + 2;
    for (const Entry& entry : entries) {
        // Labels and pictures are paired by their position in the two sorted lists. The entry
        // keeps its original index so that a single chosen label still gets its own picture; a
        // label beyond the last picture gets none.
        if (entry.Index < int(pictures.size()))
            painter.drawPixmap(QRect(5, y + 1, h - 2, h - 2), pictures[entry.Index]->pixmap());
        for (const QString& line : entry.Lines) {
            DrawAlignedText(painter, 0, textStart, false, line, y, width);
            y += h + 1;
        }
    }
    // The order matters: the frame's top edge runs through the middle of the heading's height, the
    // white fill then opens a gap in it, and the heading is written into that gap.
    DrawRectangleOutline(painter, QRect(QPoint(1, h / 2), QPoint(width - 1, height - 1)));
    const QString legend = QStringLiteral(" Legend: ");
    painter.fillRect(QRect(5, 0, GetTextWidth(legend, font), h), Qt::white);
    DrawAlignedText(painter, 0, 5, false, legend, 0, width);
    return bitmap;
}

} // namespace kivo
