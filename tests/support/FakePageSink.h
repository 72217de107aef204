#pragma once
// A printer layer for widget tests: pages of a fixed printable size, parts placed one under the other as the
// printer layer places them, everything recorded. It is the program's printer layer while it lives.

#include "core/widgets/PrinterLayer.h"

#include <QImage>
#include <QPicture>
#include <QStringList>

#include <array>
#include <vector>

namespace kivo {

class TFakePageSink : public TZEPPrinter {
public:
    struct Part {
        QImage Bitmap;
        QString Title;
        int Top = 0;
        int Page = 0;
        double Scale = 0;
        bool ClosePage = false;
        int UsedHeight = 0;
    };

    TFakePageSink(int pageWidth, int pageHeight)
        : m_width(pageWidth)
        , m_height(pageHeight)
    { }
    TFakePageSink(const TFakePageSink&) = delete;
    TFakePageSink& operator=(const TFakePageSink&) = delete;

    // Pixels per inch of printer, screen, HTML and PDF.
    std::array<int, 4> PixelsPerInch {300, 96, 96, 300};
    int PageLimit = MaxPrintPages;

    struct PicturePart {
        QPicture Picture;
        QSize Size;
        Part Placed; // without bitmap
    };

    std::vector<Part> Parts;
    std::vector<PicturePart> Pictures; // the vector parts, in the order given
    QStringList PageTitles;
    int Refused = 0; // parts answered with prPageLimit
    int BitmapsMade = 0;

    int AddPrintPart(std::unique_ptr<TZEPBitmap> bitmap, const QString& title, int& position, int& pageIndex,
        double scale, bool closePage, int usedHeight) override
    {
        if (!bitmap)
            return prNothingToPrint;
        const int result = Place(title, position, pageIndex, closePage, usedHeight);
        if (result == prPlaced)
            Parts.push_back({*bitmap, title, position, pageIndex, scale, closePage, usedHeight});
        return result;
    }

    int AddPrintPicture(const QPicture& picture, QSize size, const QString& title, int& position, int& pageIndex,
        double scale, bool closePage, int usedHeight) override
    {
        const int result = Place(title, position, pageIndex, closePage, usedHeight);
        if (result == prPlaced)
            Pictures.push_back({picture, size, {QImage(), title, position, pageIndex, scale, closePage, usedHeight}});
        return result;
    }

    int GetCurrentPageY() const override { return PageTitles.isEmpty() || m_closed ? 0 : m_used; }

    void GetPrintableAreaSize(int, int& width, int& height) override
    {
        width = m_width;
        height = m_height;
    }

    int TargetPixelsPerInch(int target) const override
    {
        return PixelsPerInch[target >= 0 && target < 4 ? target : ptScreen];
    }

    std::unique_ptr<TZEPBitmap> NewPrintPartBitmap(int neededHeight, int target) override
    {
        if (m_width <= 0 || m_height <= 0)
            return nullptr;
        const int rest = PageTitles.isEmpty() || m_closed ? 0 : m_height - m_used;
        auto bitmap = std::make_unique<TZEPBitmap>(
            m_width, neededHeight < 0 || rest <= 0 || rest < neededHeight ? m_height : rest);
        bitmap->fill(Qt::white);
        ++BitmapsMade;
        return bitmap;
    }

private:
    int Place(const QString& title, int& position, int& pageIndex, bool closePage, int usedHeight)
    {
        const bool newPage = PageTitles.isEmpty() || m_closed || usedHeight > m_height - m_used;
        if (newPage && PageTitles.size() + 1 > PageLimit) {
            ++Refused;
            return prPageLimit;
        }
        if (newPage) {
            PageTitles << QString();
            m_used = 0;
        }
        QString& pageTitle = PageTitles.last();
        if (!title.isEmpty())
            pageTitle = pageTitle.isEmpty() ? title : pageTitle + QStringLiteral(" / ") + title;
        position = m_used;
        pageIndex = int(PageTitles.size()) - 1;
        m_used += usedHeight;
        m_closed = closePage;
        return prPlaced;
    }

    int m_width;
    int m_height;
    int m_used = 0;
    bool m_closed = false;
    TScopedInstall<TZEPPrinter> m_install {ZEPPrinterInstance(), this};
};

} // namespace kivo
