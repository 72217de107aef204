#pragma once
// Finds a line of text in a printed bitmap: the text is drawn black on white in the font the printout used and its
// ink looked for in the bitmap's ink, so a test reads what a print part holds without character recognition.
// A drawn text's start is found as well: the text need not be a whole line of the print.

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <vector>

namespace kivo::test {

namespace textinimage {

struct TInkMask {
    int Width = 0;
    int Height = 0;
    std::vector<unsigned char> Ink;
    bool At(int x, int y) const { return Ink[size_t(y) * size_t(Width) + size_t(x)] != 0; }
};

inline TInkMask InkOf(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    TInkMask mask {image.width(), image.height(), {}};
    mask.Ink.resize(size_t(mask.Width) * size_t(mask.Height));
    for (int y = 0; y < mask.Height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < mask.Width; ++x)
            mask.Ink[size_t(y) * size_t(mask.Width) + size_t(x)] = qGray(line[x]) < 128;
    }
    return mask;
}

} // namespace textinimage

// The ink of a printed bitmap, read once; Shows tells whether a text stands in it.
class TPrintedInk {
public:
    explicit TPrintedInk(const QImage& image)
        : m_page(textinimage::InkOf(image))
    { }

    // True when the text's ink, drawn in the font, stands somewhere in the image (at most 3 % of its pixels
    // differ: a 16-bit page rounds the grey of the glyphs' edges). The last two columns of ink are left out: in a
    // longer line the next character may touch them.
    bool Shows(const QString& text, const QFont& font) const
    {
        using namespace textinimage;
        const QFontMetrics metrics(font);
        QImage drawn(metrics.horizontalAdvance(text) + 20, metrics.height() + 10, QImage::Format_RGB32);
        drawn.fill(Qt::white);
        {
            QPainter painter(&drawn);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(QPoint(10, 5 + metrics.ascent()), text);
        }
        const TInkMask all = InkOf(drawn);
        int left = all.Width, right = -1, top = all.Height, bottom = -1;
        for (int y = 0; y < all.Height; ++y)
            for (int x = 0; x < all.Width; ++x)
                if (all.At(x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        right -= 2;
        if (right <= left || bottom < top)
            return false;
        const int w = right - left + 1;
        const int h = bottom - top + 1;
        if (m_page.Width < w || m_page.Height < h)
            return false;
        std::vector<std::pair<int, int>> ink;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (all.At(left + x, top + y))
                    ink.emplace_back(x, y);
        const int allowed = int(ink.size()) * 3 / 100;
        const auto [anchorX, anchorY] = ink.front();
        for (int y = anchorY; y + (h - anchorY) <= m_page.Height; ++y)
            for (int x = anchorX; x + (w - anchorX) <= m_page.Width; ++x) {
                if (!m_page.At(x, y))
                    continue;
                const int ox = x - anchorX;
                const int oy = y - anchorY;
                // The text's ink first: elsewhere it fails at once.
                int wrong = 0;
                for (size_t i = 0; i < ink.size() && wrong <= allowed; ++i)
                    wrong += !m_page.At(ox + ink[i].first, oy + ink[i].second);
                if (wrong > allowed)
                    continue;
                // Then no stray ink where the text has none.
                wrong = 0;
                for (int ty = 0; ty < h && wrong <= allowed; ++ty)
                    for (int tx = 0; tx < w && wrong <= allowed; ++tx)
                        wrong += m_page.At(ox + tx, oy + ty) != all.At(left + tx, top + ty);
                if (wrong <= allowed)
                    return true;
            }
        return false;
    }

private:
    textinimage::TInkMask m_page;
};

} // namespace kivo::test
