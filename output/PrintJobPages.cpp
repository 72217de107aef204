/*
 * Gathers the parts of a print job on pages and draws those pages as a preview, a PDF or an HTML
 * document. Parts and vector pictures both pass through Place, which fills the last page until a
 * part no longer fits or the page is closed. Large pages that take no more parts move to packed
 * files in a temporary folder, and GetBitmap reads them back when they are drawn. The three
 * outputs set the resolution first, because header and footer are measured with it, then call
 * RenderPage for one page after another. Each of them clears the pages when it is done, so a job
 * has to be filled again before another output.
 */
#include "output/PrintJobPages.h"

#include "core/GlobalPaths.h"
#include "core/PrintTargets.h"
#include "core/boxes/ProgressBoxes.h"
#include "output/PageSetup.h"
#include "output/PrinterDevice.h"
#include "platform/AtomicFile.h"
#include "platform/ErrorOut.h"
#include "platform/PosixIo.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fcntl.h>

namespace kivo {

namespace {

// Larger page pictures are kept on disk once they take no more parts.
constexpr qint64 kMaxPixelsInMemory = 1000000;
// A swap file is a sequence of blocks of 32-bit words (image lines are whole words): a head word with this bit
// and a count stands for the following word repeated count times, a head word without it for count literal words.
constexpr quint32 kRunBit = 0x80000000u;
// A run costs two words, its head and its value, so three equal words are the shortest run that
// saves anything.
constexpr qsizetype kMinRun = 3;
// The count shares its word with kRunBit, so it has to fit in the lower 31 bits.
constexpr qsizetype kMaxBlock = 0x7FFFFFFF;
// The gap below a part, in screen pixels.
constexpr int kPartGap = 8;

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int nearestInt(double value)
{
    return int(std::nearbyint(value));
}

// Walks the words once and writes either a run or a literal block at each step. The words A A A A
// B B C become run head 4, A, literal head 3, B, B, C: six words for seven. A count of 0 gives an
// empty array, which SwapOut treats as a failure.
QByteArray PackRuns(const quint32* words, qsizetype count)
{
    QByteArray out;
    auto put = [&out](quint32 word) { out.append(reinterpret_cast<const char*>(&word), sizeof word); };
    // The number of equal words from i on: at least 1, at most kMaxBlock.
    auto runAt = [&](qsizetype i) {
        qsizetype j = i + 1;
        while (j < count && words[j] == words[i] && j - i < kMaxBlock)
            ++j;
        return j - i;
    };
    qsizetype i = 0;
    while (i < count) {
        const qsizetype run = runAt(i);
        if (run >= kMinRun) {
            put(kRunBit | quint32(run));
            put(words[i]);
            i += run;
            continue;
        }
        // A literal block swallows whole short runs and ends where a run worth packing begins, so
        // that run gets its own block.
        qsizetype end = i + run;
        while (end < count && end - i < kMaxBlock) {
            const qsizetype next = runAt(end);
            if (next >= kMinRun)
                break;
            end += next;
        }
        // The last short run can carry end one word past the largest block. The word cut off here
        // starts the next block.
        end = std::min(end, i + kMaxBlock);
        put(quint32(end - i));
        out.append(reinterpret_cast<const char*>(words + i), (end - i) * qsizetype(sizeof(quint32)));
        i = end;
    }
    return out;
}

// False when the data does not fill exactly count words.
bool UnpackRuns(const QByteArray& packed, quint32* words, qsizetype count)
{
    const char* data = packed.constData();
    const qsizetype total = packed.size() / qsizetype(sizeof(quint32));
    qsizetype at = 0;
    qsizetype filled = 0;
    // Copies the bytes out instead of casting the pointer, since a byte array is not a quint32
    // array to the compiler.
    auto word = [data](qsizetype index) {
        quint32 w;
        std::memcpy(&w, data + index * qsizetype(sizeof w), sizeof w);
        return w;
    };
    while (at < total) {
        const quint32 head = word(at++);
        const qsizetype n = qsizetype(head & ~kRunBit);
        // Checked before anything is written: a damaged count would otherwise run past the end of
        // the image. filled never exceeds count, so the difference cannot go negative.
        if (n > count - filled)
            return false;
        if (head & kRunBit) {
            if (at >= total)
                return false;
            std::fill_n(words + filled, n, word(at++));
        } else {
            if (n > total - at)
                return false;
            std::memcpy(words + filled, data + at * qsizetype(sizeof(quint32)), size_t(n) * sizeof(quint32));
            at += n;
        }
        filled += n;
    }
    // Too few words fail here, as do stray bytes after the last whole word, which total leaves
    // out.
    return filled == count && packed.size() % qsizetype(sizeof(quint32)) == 0;
}

// The paper of the current printer as the PDF and HTML writers lay it out: its size, its orientation, no margins.
QPageLayout WriterPageLayout()
{
    const IPrinterDevice* printer = GetPrinterDevice();
    const QSize paper = printer->PhysicalSize();
    // A reported resolution of 0 would divide by zero. A sheet of 4960 x 7016 pixels at 600 per
    // inch comes to 595.2 x 841.92 points.
    const double res = std::max(1, printer->Resolution());
    const double shortSide = std::min(paper.width(), paper.height()) / res * 72.0;
    const double longSide = std::max(paper.width(), paper.height()) / res * 72.0;
    // The page size is given upright, short side first, because the layout itself swaps the sides
    // for landscape. Passing the sides of a turned sheet as they are would turn it twice.
    return QPageLayout(QPageSize(QSizeF(shortSide, longSide), QPageSize::Point, QString(), QPageSize::FuzzyMatch),
        printer->Landscape() ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

// A picture is played scaled from its resolution to the device's; its coordinates are target pixels already.
void PlayPicture(QPainter& canvas, const QPicture& picture)
{
    // The scale set here cancels the one that playing applies: a picture at 96 dots per inch on a
    // 600 dpi device is enlarged 6.25 times, and 96 / 600 = 0.16 takes that back. It stays on the
    // canvas, so the caller must save and restore the painter or discard it.
    const QPaintDevice* device = canvas.device();
    canvas.scale(
        double(picture.logicalDpiX()) / device->logicalDpiX(), double(picture.logicalDpiY()) / device->logicalDpiY());
    canvas.drawPicture(0, 0, picture);
}

// Plays a vector part: as vectors where the target keeps them (PDF, and any image, where playing is rasterising),
// else rasterised at the device's resolution.
void DrawPicture(QPainter& canvas, const TPagePicture& part, const QTransform& toPage, bool vectors)
{
    const QRect clip(QPoint(), part.Size);
    if (vectors || canvas.device()->devType() == QInternal::Image) {
        canvas.save();
        // Set before the clip, so that the clip rectangle counts in the part's own pixels.
        canvas.setWorldTransform(toPage, true);
        canvas.setClipRect(clip, Qt::IntersectClip);
        PlayPicture(canvas, part.Picture);
        canvas.restore();
        return;
    }
    // The left factor applies first: part to page, then page to device. The area is rounded
    // outwards so that partly covered edge pixels are kept.
    const QTransform toDevice = toPage * canvas.worldTransform();
    const QRect area = toDevice.mapRect(QRectF(clip)).toAlignedRect();
    if (area.isEmpty())
        return;
    QImage raster(area.size(), QImage::Format_ARGB32_Premultiplied);
    // Whatever is already on the canvas shows through where the picture draws nothing.
    raster.fill(Qt::transparent);
    {
        QPainter p(&raster);
        // The transform set next is applied before this shift, so the device pixel at area's
        // top-left corner lands on pixel 0, 0 of the raster.
        p.translate(-area.topLeft());
        p.setWorldTransform(toDevice, true);
        p.setClipRect(clip, Qt::IntersectClip);
        PlayPicture(p, part.Picture);
    }
    canvas.save();
    // The area is already in device pixels; with the canvas transform left on, it would be applied
    // twice.
    canvas.resetTransform();
    canvas.drawImage(area.topLeft(), raster);
    canvas.restore();
}

} // namespace

// Page.

TPrintPage::~TPrintPage()
{
    if (!m_fileName.isEmpty())
        io::removeFile(m_fileName);
}

// A swapped page is unpacked into a new image on each call and stays swapped, so callers should
// keep the result rather than ask again. Null means that the image could not be allocated or its
// file could not be read or did not match its size.
QImage TPrintPage::GetBitmap() const
{
    if (!m_swapped)
        return m_bitmap;
    QImage bitmap(m_width, m_height, m_format);
    QByteArray packed;
    if (bitmap.isNull() || !io::readFile(m_fileName, &packed)
        || !UnpackRuns(packed, reinterpret_cast<quint32*>(bitmap.bits()), bitmap.sizeInBytes() / 4))
        return QImage();
    bitmap.setColorTable(m_colorTable);
    bitmap.setDotsPerMeterX(m_dotsPerMetreX);
    bitmap.setDotsPerMeterY(m_dotsPerMetreY);
    return bitmap;
}

void TPrintPage::SetBitmap(QImage bitmap)
{
    // Read before the move empties the argument. The height outlives swapping, so SwapOut does not
    // store it again.
    m_height = bitmap.height();
    m_bitmap = std::move(bitmap);
    if (m_swapped) {
        io::removeFile(m_fileName);
        m_fileName.clear();
        m_swapped = false;
    }
}

void TPrintPage::SwapOut(const QString& folder, int number)
{
    // Exactly 1000000 pixels, such as 1000 x 1000, still stay in memory.
    if (m_swapped || folder.isEmpty() || qint64(m_bitmap.width()) * m_bitmap.height() <= kMaxPixelsInMemory)
        return;
    const QString name = QStringLiteral("%1/page%2.raw").arg(folder).arg(number);
    // Pages are mostly paper: runs of equal words make a page's file a small fraction of its pixels.
    const QByteArray packed
        = PackRuns(reinterpret_cast<const quint32*>(m_bitmap.constBits()), m_bitmap.sizeInBytes() / 4);
    io::File file;
    // O_EXCL refuses a name that already exists, and 0600 leaves the file to the current user.
    // Closing is part of the test, since a write error may show only then.
    const bool written
        = !packed.isEmpty() && file.open(name, O_WRONLY | O_CREAT | O_EXCL, 0600) && file.write(packed) && file.close();
    if (!written) {
        // It stays in memory.
        io::removeFile(name);
        return;
    }
    // The file holds bare pixel words, so all that GetBitmap needs to rebuild the image is noted
    // before the bitmap is released.
    m_fileName = name;
    m_width = m_bitmap.width();
    m_format = m_bitmap.format();
    m_colorTable = m_bitmap.colorTable();
    m_dotsPerMetreX = m_bitmap.dotsPerMeterX();
    m_dotsPerMetreY = m_bitmap.dotsPerMeterY();
    m_bitmap = QImage();
    m_swapped = true;
}

// Pages.

TPrintJobPages::TPrintJobPages(
    const QString& jobName, const THeaderFooterTable* header, const THeaderFooterTable* footer)
    : m_jobName(jobName)
    , m_header(header)
    , m_footer(footer)
{ }

TPrintJobPages::~TPrintJobPages()
{
    ClearPages();
}

// The job owns this table, and an earlier owned one is deleted here; a table borrowed through the
// constructor is only let go. Null leaves the job without a header.
void TPrintJobPages::SetHeader(std::unique_ptr<THeaderFooterTable> table)
{
    m_ownedHeader = std::move(table);
    m_header = m_ownedHeader.get();
}

void TPrintJobPages::SetFooter(std::unique_ptr<THeaderFooterTable> table)
{
    m_ownedFooter = std::move(table);
    m_footer = m_ownedFooter.get();
}

// Empty until Retire has made the folder for the first large page.
QString TPrintJobPages::SwapFolder() const
{
    return m_swapFolder ? m_swapFolder->path() : QString();
}

int TPrintJobPages::AddPrintPart(
    QImage bitmap, const QString& title, int usedHeight, bool closePage, double scale, int& pageIndex, int& y)
{
    // The answers for a part that was not placed; Place overwrites them on success.
    pageIndex = -1;
    y = 0;
    if (bitmap.isNull())
        return prNothingToPrint;
    return Place(&bitmap, nullptr, bitmap.size(), title, usedHeight, closePage, scale, pageIndex, y);
}

int TPrintJobPages::AddPrintPicture(const QPicture& picture, QSize size, const QString& title, int usedHeight,
    bool closePage, double scale, int& pageIndex, int& y)
{
    pageIndex = -1;
    y = 0;
    if (picture.isNull() || size.isEmpty())
        return prNothingToPrint;
    return Place(nullptr, &picture, size, title, usedHeight, closePage, scale, pageIndex, y);
}

// Exactly one of bitmap and picture is set. With scale 1, a part using 200 pixels of a 1000 pixel
// page leaves NextY at 208; a part of 792 still fits there, while one of 793 starts a new page.
int TPrintJobPages::Place(QImage* bitmap, const QPicture* picture, QSize size, const QString& title, int usedHeight,
    bool closePage, double scale, int& pageIndex, int& y)
{
    const int gap = int(std::trunc(scale * kPartGap));
    if (!m_pages.empty()) {
        TPrintPage& page = *m_pages.back();
        // A negative NextY marks a closed page. The gap may push NextY past the page's end, which
        // makes the rest negative and leaves no room.
        if (page.NextY >= 0 && page.Height() - page.NextY >= usedHeight) {
            y = page.NextY;
            if (bitmap) {
                // The open page is in memory: the part is copied into it in place.
                QImage drawn = page.GetBitmap();
                // Drops the page's reference to the shared pixels, so that painting does not first
                // copy the whole page.
                page.m_bitmap = QImage();
                {
                    QPainter p(&drawn);
                    // The part replaces the pixels below it, alpha included, instead of being
                    // blended with them.
                    p.setCompositionMode(QPainter::CompositionMode_Source);
                    p.drawImage(QPoint(0, y), *bitmap);
                }
                page.SetBitmap(std::move(drawn));
            } else {
                page.Pictures.push_back({*picture, QPoint(0, y), size});
            }
            // Joined only when both titles have text, so no separator stands alone.
            if (!title.trimmed().isEmpty() && !page.Title.trimmed().isEmpty())
                page.Title += QStringLiteral(" / ") + title;
            page.NextY = closePage ? -1 : page.NextY + usedHeight + gap;
            pageIndex = PageCount() - 1;
            if (closePage)
                Retire(page);
            return prPlaced;
        }
    }
    // Tested only after the open page was tried, so a part that fits on the last allowed page is
    // still placed.
    if (PageCount() >= MaxPrintPages)
        return prPageLimit;
    // Only the last page takes parts, so the one before it can leave memory now.
    if (!m_pages.empty())
        Retire(*m_pages.back());
    auto page = std::make_unique<TPrintPage>();
    if (bitmap) {
        page->SetBitmap(std::move(*bitmap));
    } else {
        // A white bitmap of the picture's size gives the page its height and the base for scaling,
        // while the picture itself stays a vector.
        QImage white(size, QImage::Format_RGB32);
        white.fill(Qt::white);
        page->SetBitmap(std::move(white));
        page->Pictures.push_back({*picture, QPoint(), size});
    }
    page->Title = title;
    page->NextY = closePage ? -1 : usedHeight + gap;
    m_pages.push_back(std::move(page));
    pageIndex = PageCount() - 1;
    if (closePage)
        Retire(*m_pages.back());
    return prPlaced;
}

// Called once a page takes no more parts. The folder is made for the first page that needs it; if
// that fails, the page stays in memory and the next large page tries again.
void TPrintJobPages::Retire(TPrintPage& page)
{
    if (page.Swapped() || qint64(page.m_bitmap.width()) * page.m_bitmap.height() <= kMaxPixelsInMemory)
        return;
    if (!m_swapFolder) {
        m_swapFolder = std::make_unique<QTemporaryDir>();
        if (!m_swapFolder->isValid()) {
            m_swapFolder.reset();
            return;
        }
    }
    page.SwapOut(m_swapFolder->path(), ++m_swapNumber);
}

// 0 also stands for a closed last page, since the next part then starts at the top of a new one.
int TPrintJobPages::GetCurrentPageY() const
{
    return m_pages.empty() || m_pages.back()->NextY < 0 ? 0 : m_pages.back()->NextY;
}

int TPrintJobPages::GetHeaderHeight(const QPaintDevice* canvas) const
{
    return m_header ? m_header->GetHeight(canvas, m_resolution) : 0;
}

int TPrintJobPages::GetFooterHeight(const QPaintDevice* canvas) const
{
    return m_footer ? m_footer->GetHeight(canvas, m_resolution) : 0;
}

void TPrintJobPages::ClearPages()
{
    // The pages go first, so that each removes its own file while the folder still exists.
    m_pages.clear();
    m_swapFolder.reset();
}

// Width and height are the canvas in target pixels. What the margins, header and footer leave is
// the print area, and the stored page is stretched to fill it. An index out of range draws
// nothing.
void TPrintJobPages::RenderPage(QPainter& canvas, int width, int height, int target, int pageIndex, int pageCount)
{
    if (pageIndex < 0 || pageIndex >= PageCount())
        return;
    const TPrintPage& page = *m_pages[size_t(pageIndex)];
    const QImage picture = page.GetBitmap();
    int ppi = TargetPixelsPerInch(target);
    if (target == ptPrinter)
        ppi *= GetTargetScaleFactor(ptPrinter); // the printer is drawn at its full resolution
    ComputePixelMargins(ppi);
    // A copy, because the printer's corrections below must not reach the shared margins.
    TPixelMargins m = PixelMargins();
    const QPaintDevice* device = canvas.device();
    int footerBlock = GetFooterHeight(device);
    // The space counts only when there is a footer; without one the print area reaches down to the
    // margin.
    if (footerBlock > 0)
        footerBlock += m.FooterSpace;
    int headerBlock = GetHeaderHeight(device);
    if (headerBlock > 0)
        headerBlock += m.HeaderSpace;
    if (target == ptPrinter) {
        // The printer's canvas starts at its printable area; the margins count from the paper's edge.
        const TPageSetup& s = PageSetup();
        m.Left -= s.PhysicalOffsetX;
        m.Top -= s.PhysicalOffsetY;
        // What the paper has beyond the canvas on the right is already blank. With paper 4960,
        // canvas 4760 and offset 100, that strip is 100, so a right margin of 472 shrinks to 372.
        m.Right -= s.PhysicalWidth - width - s.PhysicalOffsetX;
        m.Bottom -= s.PhysicalHeight - height - s.PhysicalOffsetY;
    }
    const int destHeight = height - footerBlock - headerBlock - m.Top - m.Bottom;
    const int destWidth = width - m.Left - m.Right;
    const QRect dest(m.Left, m.Top + headerBlock, destWidth, destHeight);
    // An unreadable page or margins that leave no area skip the body, but header and footer are
    // still drawn.
    if (!picture.isNull() && destWidth > 0 && destHeight > 0) {
        canvas.drawImage(dest, picture);
        const double sx = double(destWidth) / picture.width();
        const double sy = double(destHeight) / picture.height();
        for (const TPagePicture& part : page.Pictures) {
            // The call made last applies first: the part's position, then the scale, then the
            // print area's corner. With the area's top at 80 and a scale of 0.5, a part at y 200
            // starts at 80 + 100 = 180.
            QTransform toPage;
            toPage.translate(dest.left(), dest.top());
            toPage.scale(sx, sy);
            toPage.translate(part.Position.x(), part.Position.y());
            DrawPicture(canvas, part, toPage, target == ptPDF);
        }
    }
    DrawHeaderFooter(canvas, m_header, m.Left, m.Top, destWidth, pageIndex + 1, pageCount, page.Title, m_resolution);
    DrawHeaderFooter(canvas, m_footer, m.Left, m.Top + headerBlock + destHeight + m.FooterSpace, destWidth,
        pageIndex + 1, pageCount, page.Title, m_resolution);
}

std::vector<QImage> TPrintJobPages::RenderPreviewPages()
{
    std::vector<QImage> bitmaps;
    if (m_pages.empty())
        return bitmaps;
    const int screen = TargetPixelsPerInch(ptScreen);
    // Screen pixels for one printer pixel at full resolution. With a 96 dpi screen and a 600 dpi
    // printer it is 0.16, so a sheet 4960 pixels wide becomes 794.
    const double x = double(screen) / (double(TargetPixelsPerInch(ptPrinter)) * GetTargetScaleFactor(ptPrinter));
    const QSize page = GetPrinterDevice()->PhysicalSize();
    const int width = nearestInt(x * page.width());
    const int height = nearestInt(x * page.height());
    SetResolution(screen);
    const int count = PageCount();
    for (int i = 0; i < count; ++i) {
        QImage bitmap(width, height, QImage::Format_RGB16);
        bitmap.fill(Qt::white);
        // The image carries the screen's resolution, as text sized in points depends on it: 96 per
        // inch is 3780 per metre.
        bitmap.setDotsPerMeterX(nearestInt(screen / 0.0254));
        bitmap.setDotsPerMeterY(nearestInt(screen / 0.0254));
        {
            QPainter p(&bitmap);
            p.setPen(Qt::black);
            // Pages laid out for a printer or a file shrink onto the screen.
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            RenderPage(p, width, height, ptScreen, i, count);
        }
        bitmaps.push_back(std::move(bitmap));
    }
    ClearPages();
    return bitmaps;
}

void TPrintJobPages::ShowPageProgress(TProgressBox* waitWindow, const QString& base, int index, int count)
{
    if (!waitWindow || count <= 2)
        return;
    SetProgressText(waitWindow, base + QStringLiteral(" (page %1 of %2)").arg(index + 1).arg(count));
    // Lets the new text appear while the loop keeps the main thread busy. Other waiting events run
    // here too.
    QCoreApplication::processEvents();
}

bool TPrintJobPages::ForEachPage(
    TProgressBox* waitWindow, QString* error, const std::function<void(int index, int count)>& render)
{
    const QString base = waitWindow ? waitWindow->Text() : QString();
    const int count = PageCount();
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        ShowPageProgress(waitWindow, base, i, count);
        // RenderPage would leave the body of an unreadable page blank without a word, so the page
        // is read once beforehand and the loop stops with an error.
        if (m_pages[size_t(i)]->Swapped() && m_pages[size_t(i)]->GetBitmap().isNull())
            ok = failWith(error, QStringLiteral("Page %1 cannot be read back from the temporary folder").arg(i + 1));
        else
            render(i, count);
    }
    if (waitWindow && count > 2)
        SetProgressText(waitWindow, base);
    return ok;
}

// The pages are cleared on every path, failures included. produce runs only when there are pages
// and a usable path.
bool TPrintJobPages::WriteOutput(
    const QString& fileName, QString* error, const std::function<bool(QByteArray& data)>& produce)
{
    QString pathError;
    const QString native = NativePath(fileName, &pathError, false);
    bool ok = false;
    if (m_pages.empty())
        failWith(error, QStringLiteral("There are no pages to write"));
    else if (native.isEmpty())
        failWith(error, pathError);
    else {
        QByteArray data;
        // Only a complete document replaces the file.
        ok = produce(data) && WriteFileAtomically(native, data, error);
    }
    ClearPages();
    return ok;
}

bool TPrintJobPages::RenderPDF(const QString& fileName, TProgressBox* waitWindow, QString* error)
{
    return WriteOutput(fileName, error, [&](QByteArray& pdf) {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(PdfWriterResolution);
        writer.setTitle(m_jobName);
        writer.setCreator(QStringLiteral("Kivo"));
        writer.setPageLayout(WriterPageLayout());
        // Pages are laid out in target pixels and enlarged by this factor: at 2, a sheet 4960
        // writer pixels wide is drawn as 2480.
        const int scale = GetTargetScaleFactor(ptPDF);
        SetResolution(TargetPixelsPerInch(ptPDF));
        // Declared after the writer and the buffer, so it is destroyed first and finishes the
        // document before WriteOutput writes the data.
        QPainter painter;
        if (!painter.begin(&writer))
            return failWith(error, QStringLiteral("The PDF writer cannot start"));
        const int width = nearestInt(writer.width() / double(scale));
        const int height = nearestInt(writer.height() / double(scale));
        return ForEachPage(waitWindow, error, [&](int i, int count) {
            // The writer begins with a page already open; a new one here for the first index would
            // leave a blank sheet in front.
            if (i > 0)
                writer.newPage();
            painter.save();
            painter.scale(scale, scale);
            RenderPage(painter, width, height, ptPDF, i, count);
            painter.restore();
        });
    });
}

bool TPrintJobPages::RenderHTML(const QString& fileName, TProgressBox* waitWindow, QString* error)
{
    return WriteOutput(fileName, error, [&](QByteArray& html) {
        const int scale = GetTargetScaleFactor(ptHTML);
        // Uses the PDF writer's paper and resolution, so both files show the same sheet. At scale
        // 4, a width of 4960 pixels becomes 1240.
        const QSize paper = WriterPageLayout().fullRectPixels(PdfWriterResolution).size();
        const int width = nearestInt(paper.width() / double(scale));
        const int height = nearestInt(paper.height() / double(scale));
        SetResolution(TargetPixelsPerInch(ptHTML));
        // The job name is escaped because characters such as < and & would otherwise be read as
        // markup.
        html = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + m_jobName.toHtmlEscaped().toUtf8()
            + "</title>\n</head>\n<body>\n";
        const bool ok = ForEachPage(waitWindow, error, [&](int i, int count) {
            QImage bitmap(width, height, QImage::Format_RGB32);
            bitmap.fill(Qt::white);
            {
                QPainter p(&bitmap);
                p.setPen(Qt::black);
                RenderPage(p, width, height, ptHTML, i, count);
            }
            // Each page is embedded as base64 text, so the document needs no picture files beside
            // it.
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            bitmap.save(&buffer, "PNG");
            html += "<p><img src=\"data:image/png;base64," + png.toBase64() + "\" width=\"" + QByteArray::number(width)
                + "\" height=\"" + QByteArray::number(height) + "\" alt=\"Page " + QByteArray::number(i + 1)
                + "\"></p>\n";
        });
        // Added after a failed page too, which does no harm: a false answer keeps WriteOutput from
        // writing the file.
        html += "</body>\n</html>\n";
        return ok;
    });
}

} // namespace kivo
