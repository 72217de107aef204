/*
 * Draws the pages of fit results as images of parts that an IFitPrintParts supplies and takes
 * back. PrintFitPages runs a TFitResultsPrint over the pages: PrintPage renders the visible grids
 * and writes the caption, PrintGridRow places them row by row, and Finish hands over the last
 * part. m_y is the next free pixel row of the current part, and Ensure changes parts when a height
 * does not fit below it. A false from a step means that printing stops, with the reason in
 * m_result.
 */
#include "charts/fits/FitResultsPrint.h"

#include "core/PrintTargets.h"
#include "core/StringUtils.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kivo {

QImage RenderFitGridImage(
    const TFitPageModel::TGridState& grid, int rowCount, const QColor& colour, double scale, const QFont& font)
{
    const QFontMetrics metrics(font);
    const int pad = int(std::lround(2 * scale));
    // As thick as one screen pixel.
    const int lineWidth = std::max(1, int(std::lround(scale)));
    const int gridRows = std::max(0, rowCount);
    // One row more than the texts, for the curve's colour.
    const int rows = gridRows + 1;
    const int columns = std::max(1, grid.Columns);
    std::vector<int> widths(size_t(columns), 0);
    auto text = [&](int c, int r) {
        if (r < gridRows)
            return grid.Cell(c, r);
        return c == 0 ? TFitPageLayout::CurveColorText : QString();
    };
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r)
            widths[size_t(c)] = std::max(widths[size_t(c)], metrics.horizontalAdvance(text(c, r)) + 2 * pad);
    if (columns == 1)
        widths.push_back(widths[0] / 2); // the colour needs a cell of its own
    const int rowHeight = metrics.height() + pad;
    // Each column and row brings the line after it, and one more line closes the near edge:
    // columns of 60 and 40 with lines of 2 give 2 + 62 + 42 = 106. The cells are painted with the
    // same steps, so the grey left between them forms the lines.
    int width = lineWidth;
    for (int w : widths)
        width += w + lineWidth;
    const int height = rows * (rowHeight + lineWidth) + lineWidth;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128)); // the lines stay where no cell is painted
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    int y = lineWidth;
    for (int r = 0; r < rows; ++r) {
        int x = lineWidth;
        for (size_t c = 0; c < widths.size(); ++c) {
            const QRect cell(x, y, widths[c], rowHeight);
            const bool colourCell = r == rows - 1 && c == 1;
            painter.fillRect(cell, colourCell ? colour : QColor(Qt::white));
            if (!colourCell)
                painter.drawText(cell.adjusted(pad, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text(int(c), r));
            x += widths[c] + lineWidth;
        }
        y += rowHeight + lineWidth;
    }
    return image;
}

TFitResultsPrint::TFitResultsPrint(IFitPrintParts& parts, const QString& title, int target, const QFont& font)
    : m_parts(parts)
    , m_title(title)
    , m_target(target)
    , m_result(prPlaced)
{
    const double screen = parts.TargetPixelsPerInch(ptScreen);
    // Sizes are given in screen pixels and scaled to the target: 600 against 96 pixels per inch
    // gives 6.25, so the gap of 10 becomes 63. A screen value that is not positive counts as 96.
    m_scale = parts.TargetPixelsPerInch(target) / (screen > 0 ? screen : 96.0);
    m_gap = int(std::lround(10 * m_scale));
    m_font = font;
    // The 8 points are scaled and rounded first, then turned into pixels at 96 per 72 points: at
    // scale 6.25 that is 50 and then 67. The bold, italic and underlined fonts are copies, so the
    // size has to be set before them.
    m_font.setPixelSize(std::max(1, int(std::lround(std::lround(8 * m_scale) * 96.0 / 72.0))));
    m_bold = m_font;
    m_bold.setBold(true);
    m_italic = m_font;
    m_italic.setItalic(true);
    m_underlined = m_font;
    m_underlined.setUnderline(true);
    m_line = QFontMetrics(m_font).height() + 2 * m_scale;
}

TFitResultsPrint::~TFitResultsPrint() = default;

bool TFitResultsPrint::PrintPage(const TFitPageModel& page, const QString& caption, const std::vector<QColor>& colours)
{
    std::vector<QImage> images;
    for (size_t i = 0; i < page.GridStates.size(); ++i) {
        const QColor colour = i < colours.size() ? colours[i] : QColor(Qt::white);
        // A hidden grid leaves a null image, so that images and GridStates keep the same indices.
        images.push_back(page.GridStates[i].Visible
                ? RenderFitGridImage(page.GridStates[i], page.RowCount, colour, m_scale, m_font)
                : QImage());
    }
    const int firstHeight = images.empty() ? 0 : images.front().height();
    // Keeps the caption from standing alone at the foot of a part. Five lines cover the title
    // (1.5), the caption (1.25), a wavelength line and a group line, together 4.75.
    const int needed = firstHeight + int(std::lround(5 * m_line));
    // Without a part there is nothing for Ensure to measure, so the first page starts one itself;
    // later pages go on below the one before.
    if (!m_image ? !StartPart(needed) : !Ensure(needed))
        return false;
    m_painter->setFont(m_bold);
    m_painter->drawText(QRect(0, m_y, m_image->width(), int(m_line)), Qt::AlignLeft | Qt::AlignVCenter, caption);
    m_y += int(std::lround(1.25 * m_line));

    // Rows of grids as the page shows them: one per distinct top.
    for (const std::vector<size_t>& row : page.GridRows()) {
        std::vector<size_t> members;
        for (size_t i : row)
            if (!images[i].isNull())
                members.push_back(i);
        if (!members.empty() && !PrintGridRow(page, images, members))
            return false;
    }
    return true;
}

int TFitResultsPrint::Finish(bool closePage)
{
    if (m_image) {
        // A grid taller than its part moves m_y past the image's end, so the used height is
        // capped.
        const int used = std::min(m_y, m_image->height());
        HandOver(closePage, used);
    }
    return m_result;
}

// One row of grids, wrapped where the part is too narrow, each under its group's caption.
bool TFitResultsPrint::PrintGridRow(
    const TFitPageModel& page, const std::vector<QImage>& images, const std::vector<size_t>& members)
{
    QString wavelength;
    // The first visible grid speaks for the whole row.
    if (page.SeveralWavelengths)
        wavelength = TFitPageLayout::WavelengthCaptionText + page.Results[members.front()].ChromaticText;
    const int captionLine = page.ShowGroups ? int(m_line) : 0;
    const int wavelengthLine = wavelength.isEmpty() ? 0 : int(m_line);
    const int firstRowHeight = images[members.front()].height() + captionLine;
    if (!Ensure(firstRowHeight + wavelengthLine))
        return false;
    WriteWavelength(wavelength);
    int x = 0;
    int rowHeight = 0;
    for (size_t i : members) {
        const QImage& image = images[i];
        const int height = image.height() + captionLine;
        // The first grid of a line is placed whatever its width, or one wider than the part would
        // wrap without end. In a part 1000 wide with gap 63, grids of 400 stand at 0 and 463; the
        // third would end at 1326 and wraps.
        if (x > 0 && x + image.width() > m_image->width()) {
            m_y += rowHeight + int(std::lround(1.25 * m_line));
            x = 0;
            rowHeight = 0;
        }
        // Only the start of a line may change parts, so grids side by side stay together. The test
        // against m_titleBottom matches the one in Ensure: when it holds, Ensure does start a new
        // part, and the wavelength written next stands there and not twice on the same one.
        if (x == 0 && m_y + height > m_image->height() && m_y > m_titleBottom) {
            if (!Ensure(height + wavelengthLine))
                return false;
            WriteWavelength(wavelength);
        }
        if (page.ShowGroups) {
            m_painter->setFont(m_italic);
            m_painter->drawText(QRect(x, m_y, image.width(), int(m_line)), Qt::AlignLeft | Qt::AlignVCenter,
                TFitPageLayout::GroupCaptionText + QLatin1Char(' ')
                    + NumberToLettersOrA(LettersToNumber(page.Results[i].GroupName)));
        }
        m_painter->drawImage(x, m_y + captionLine, image);
        x += image.width() + m_gap;
        rowHeight = std::max(rowHeight, height);
    }
    m_y += rowHeight + int(std::lround(1.25 * m_line));
    return true;
}

// Moves m_y by the same int(m_line) that PrintGridRow reserves for it; the two have to stay equal.
void TFitResultsPrint::WriteWavelength(const QString& wavelength)
{
    if (wavelength.isEmpty())
        return;
    m_painter->setFont(m_underlined);
    m_painter->drawText(QRect(0, m_y, m_image->width(), int(m_line)), Qt::AlignLeft | Qt::AlignVCenter, wavelength);
    m_y += int(m_line);
}

// False with the result set when no part could be made.
bool TFitResultsPrint::StartPart(int neededHeight)
{
    // The image is borrowed from m_parts and is not deleted here.
    m_image = m_parts.NewPart(neededHeight, m_target);
    if (!m_image) {
        m_result = prNothingToPrint;
        return false;
    }
    m_painter = std::make_unique<QPainter>(m_image);
    m_painter->setFont(m_bold);
    m_painter->setPen(Qt::black);
    m_painter->drawText(QRect(0, 0, m_image->width(), int(m_line)), Qt::AlignLeft | Qt::AlignVCenter, m_title);
    m_y = int(std::lround(1.5 * m_line));
    // While m_y is no lower than this, the part holds nothing but its title.
    m_titleBottom = m_y;
    return true;
}

// Hands the full part over; false (the result set) when the page limit was met.
bool TFitResultsPrint::HandOver(bool close, int used)
{
    // The painter has to end before its image is handed over; both are let go here, so the next
    // drawing needs StartPart first.
    m_painter.reset();
    m_image = nullptr;
    m_result = m_parts.HandOverPart(m_title, m_scale, close, used);
    return m_result != prPageLimit;
}

// A new part when the height does not fit below what is drawn (unless only the title stands there); false, the
// result set, when printing has to stop.
bool TFitResultsPrint::Ensure(int height)
{
    // The second test lets a grid taller than a whole part be drawn and cut off; without it, a
    // fresh part would be given up for another that is no better.
    if (m_y + height <= m_image->height() || m_y <= m_titleBottom)
        return true;
    if (!HandOver(true, m_image->height()))
        return false;
    // The height asked for includes the 1.5 lines that the title takes at the top of the new part.
    return StartPart(height + int(std::lround(1.5 * m_line)));
}

// closePage concerns the last part alone; the parts filled before it are handed over with close
// set to true. When a page stops the print, the current part has already been given up, so Finish
// is not needed.
int PrintFitPages(IFitPrintParts& parts, const QString& title, int target, const QFont& font,
    const std::vector<TFitPrintedPage>& pages, bool closePage)
{
    if (pages.empty())
        return prNothingToPrint;
    TFitResultsPrint print(parts, title, target, font);
    for (const TFitPrintedPage& page : pages)
        if (page.Page && !print.PrintPage(*page.Page, page.Caption, page.Colours))
            return print.Result();
    return print.Finish(closePage);
}

} // namespace kivo
