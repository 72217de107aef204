#pragma once
// The pages of a print job: part images stacked one below the other on page pictures (a new page when a part does
// not fit, at most 80 pages), vector parts kept beside them, and the rendering of every page with its header and
// footer onto a painter of a target: preview images, PDF (vectors stay vectors) and HTML (one file, one embedded
// PNG per page). The print job of the widgets library (TZEPPrintJob) is the face over these pages.
//
// A page picture of more than 1,000,000 pixels is kept compressed in a private temporary folder once no more parts
// can go onto it, so a long job holds one page in memory; the folder goes with the pages.

#include "output/HeaderFooter.h"

#include <QImage>
#include <QPicture>
#include <QPoint>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QPainter;

namespace kivo {

class TProgressBox;

// A vector part on a page: played at Position in page pixels, clipped to Size.
struct TPagePicture {
    QPicture Picture;
    QPoint Position;
    QSize Size;
};

// One collected page.
class TPrintPage {
public:
    TPrintPage() = default;
    ~TPrintPage();
    TPrintPage(const TPrintPage&) = delete;
    TPrintPage& operator=(const TPrintPage&) = delete;

    // The picture: loaded from its file when it is swapped, else the one in memory (shared until written to).
    QImage GetBitmap() const;
    // Holds the picture in memory; Height follows it.
    void SetBitmap(QImage bitmap);
    // Moves a picture of more than 1,000,000 pixels into a file of the folder; it stays in memory when that
    // cannot be written.
    void SwapOut(const QString& folder, int number);

    bool Swapped() const { return m_swapped; }
    const QString& FileName() const { return m_fileName; }
    int Height() const { return m_height; }

    QString Title;
    // Where the next part would go; -1 when the page is closed.
    int NextY = 0;
    std::vector<TPagePicture> Pictures;

private:
    friend class TPrintJobPages;
    QImage m_bitmap;
    bool m_swapped = false;
    QString m_fileName;
    int m_height = 0;
    // What the file holds: the bits of an image of this shape.
    int m_width = 0;
    QImage::Format m_format = QImage::Format_Invalid;
    QList<QRgb> m_colorTable;
    int m_dotsPerMetreX = 0;
    int m_dotsPerMetreY = 0;
};

class TPrintJobPages {
public:
    // The tables are borrowed; the pages start empty at 96 pixels per inch.
    TPrintJobPages(const QString& jobName, const THeaderFooterTable* header, const THeaderFooterTable* footer);
    virtual ~TPrintJobPages();
    TPrintJobPages(const TPrintJobPages&) = delete;
    TPrintJobPages& operator=(const TPrintJobPages&) = delete;

    const QString& JobName() const { return m_jobName; }
    const THeaderFooterTable* Header() const { return m_header; }
    const THeaderFooterTable* Footer() const { return m_footer; }
    // Hold the table from now on (owned; nullptr for none). A borrowed table is let go, never freed.
    void SetHeader(std::unique_ptr<THeaderFooterTable> table);
    void SetFooter(std::unique_ptr<THeaderFooterTable> table);
    // Pixels per inch at which the tables are measured and drawn; every rendering sets it.
    int Resolution() const { return m_resolution; }
    void SetResolution(int pixelsPerInch) { m_resolution = pixelsPerInch; }

    int PageCount() const { return int(m_pages.size()); }
    const TPrintPage& Page(int index) const { return *m_pages[size_t(index)]; }
    // The folder of the swapped pages; empty until a page was swapped.
    QString SwapFolder() const;

    // Places the part below the last part of the current page, or on a new page when it does not fit (usedHeight
    // is its height that holds drawing, scale the target pixels per screen pixel for the gap of 8 screen pixels).
    // Answers prPlaced with the page and y, prPageLimit when an 81st page would be needed, prNothingToPrint for a
    // null image; only prPlaced takes the image.
    int AddPrintPart(
        QImage bitmap, const QString& title, int usedHeight, bool closePage, double scale, int& pageIndex, int& y);
    // The same for a vector part of the size of the part image it stands for; a new page gets a white picture of
    // that size.
    int AddPrintPicture(const QPicture& picture, QSize size, const QString& title, int usedHeight, bool closePage,
        double scale, int& pageIndex, int& y);
    // The y of the next part on the last page; 0 without pages or when it is closed.
    int GetCurrentPageY() const;

    // Draws page pageIndex on a painter whose area is width x height target pixels: the page picture stretched
    // into the margins between header and footer, vector parts over it (rasterised for every target but PDF),
    // the header and footer resolved for page pageIndex + 1 of pageCount. The printer's margins are taken from the
    // paper's edge.
    void RenderPage(QPainter& canvas, int width, int height, int target, int pageIndex, int pageCount);
    // Every page as a white image of the printer's paper at screen resolution (16 bits per pixel); frees the
    // pages. Nothing without pages.
    std::vector<QImage> RenderPreviewPages();
    // Writes every page into the file (replaced only when all was written) and frees the pages; false with
    // *error when it could not be written. The wait box shows the page from three pages on.
    bool RenderPDF(const QString& fileName, TProgressBox* waitWindow, QString* error = nullptr);
    bool RenderHTML(const QString& fileName, TProgressBox* waitWindow, QString* error = nullptr);

    // The table's height at Resolution; 0 without table.
    int GetHeaderHeight(const QPaintDevice* canvas) const;
    int GetFooterHeight(const QPaintDevice* canvas) const;
    void ClearPages();

protected:
    // Renders each page with the wait box's progress (" (page i of n)" after its text from three pages on, pending
    // events processed); false with *error when a swapped page cannot be read back.
    bool ForEachPage(TProgressBox* waitWindow, QString* error, const std::function<void(int index, int count)>& render);

private:
    static void ShowPageProgress(TProgressBox* waitWindow, const QString& base, int index, int count);
    int Place(QImage* bitmap, const QPicture* picture, QSize size, const QString& title, int usedHeight, bool closePage,
        double scale, int& pageIndex, int& y);
    // Moves a page that takes no more parts out of memory.
    void Retire(TPrintPage& page);
    // Replaces the file by what produce made of the pages, when it succeeded; frees the pages either way.
    bool WriteOutput(const QString& fileName, QString* error, const std::function<bool(QByteArray& data)>& produce);

    QString m_jobName;
    const THeaderFooterTable* m_header;
    const THeaderFooterTable* m_footer;
    std::unique_ptr<THeaderFooterTable> m_ownedHeader;
    std::unique_ptr<THeaderFooterTable> m_ownedFooter;
    int m_resolution = 96;
    std::vector<std::unique_ptr<TPrintPage>> m_pages;
    std::unique_ptr<QTemporaryDir> m_swapFolder;
    int m_swapNumber = 0;
};

} // namespace kivo
