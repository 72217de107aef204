#include "views/table/TablePrintColumns.h"

#include <algorithm>

namespace kivo {

namespace {

// The room the part bitmap keeps at its left beside the well columns (the paginator's rule).
constexpr int32_t PartMargin = 4;

} // namespace

TTablePrintColumns::TTablePrintColumns(TTextWidth captionWidth, int32_t pad, int32_t gap)
    : m_captionWidth(std::move(captionWidth))
    , m_pad(pad)
    , m_gap(gap)
{ }

int32_t TTablePrintColumns::Measure(const QString& text) const
{
    return m_captionWidth(text + QLatin1Char('X'));
}

int32_t TTablePrintColumns::LongestWord(const QString& caption) const
{
    int32_t widest = 0;
    for (const QString& word :
        QString(caption).replace(QLatin1Char('\n'), QLatin1Char(' ')).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        widest = std::max(widest, Measure(word));
    return widest;
}

QStringList TTablePrintColumns::WrapCaption(const QString& caption, int32_t room) const
{
    QStringList lines;
    // A word alone wider than the room: its longest fitting front (one character at least) on a line of its own.
    const auto breakWord = [&](QString& word) {
        while (word.size() > 1 && Measure(word) > room) {
            qsizetype n = word.size() - 1;
            while (n > 1 && Measure(word.left(n)) > room)
                --n;
            lines << word.left(n);
            word = word.mid(n);
        }
    };
    for (const QString& text : caption.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QString line;
        for (QString word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (Measure(longer) <= room) {
                line = longer;
                continue;
            }
            if (!line.isEmpty())
                lines << line;
            breakWord(word);
            line = word;
        }
        if (!line.isEmpty())
            lines << line;
    }
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

TPrintColumnsLayout TTablePrintColumns::Layout(
    const std::vector<TPrintColumnText>& columns, int32_t pageWidth, int32_t groupIndent) const
{
    TPrintColumnsLayout layout;
    // As wide as the texts need, with a gap's slack; never the width on screen.
    int32_t fixedWidth = 0;
    for (const TPrintColumnText& c : columns) {
        const int32_t width = std::max(c.ValueWidth, LongestWord(c.Caption)) + 2 * m_pad + m_gap;
        layout.Widths.push_back(width);
        if (c.Fixed)
            fixedWidth += width + m_gap;
    }
    // A value column takes a block of its own with its gap: beside the well columns there must be room for that.
    const int32_t room = pageWidth - PartMargin - groupIndent - fixedWidth - m_gap;
    bool anyData = false;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].Fixed)
            continue;
        anyData = true;
        const int32_t least = columns[i].ValueWidth + 2 * m_pad;
        if (layout.Widths[i] > room)
            layout.Widths[i] = std::max(least, room);
        layout.Fits = layout.Fits && layout.Widths[i] <= room;
    }
    if (!anyData)
        layout.Fits = fixedWidth + groupIndent <= pageWidth;
    for (size_t i = 0; i < columns.size(); ++i)
        layout.Captions.push_back(WrapCaption(columns[i].Caption, layout.Widths[i] - 2 * m_pad));
    return layout;
}

} // namespace kivo
