#pragma once
// How wide each column of the printed data table is and how its caption breaks into lines, from the widths of its
// texts alone: a column prints as wide as its widest value and the longest word of its caption need, whatever its
// width on screen (a "Content" column widened there took the page from the values; one squeezed there cut its texts
// in print). A value column wider than the room beside the well columns gives up caption width first, breaking long
// words; its values always print whole. Only a page that cannot hold the well columns and a value column at that
// narrowest readable width refuses the table.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace kivo {

struct TPrintColumnText {
    QString Caption; // line breaks allowed
    int32_t ValueWidth = 0; // of its widest value
    bool Fixed = false; // a well column, repeated at the left of every block
};

struct TPrintColumnsLayout {
    std::vector<int32_t> Widths; // each column's printed width, its pads included, the gap to the next not
    std::vector<QStringList> Captions; // each column's caption lines, each within its width less the pads
    bool Fits = true; // false: the well columns and the widest value column do not fit the page at their narrowest
};

class TTablePrintColumns {
public:
    using TTextWidth = std::function<int32_t(const QString&)>;

    // captionWidth measures a caption's text; pad is the room each side of a text, gap the room between columns.
    TTablePrintColumns(TTextWidth captionWidth, int32_t pad, int32_t gap);

    // The widths and caption lines on a part bitmap that wide, with the group indent at its left.
    TPrintColumnsLayout Layout(
        const std::vector<TPrintColumnText>& columns, int32_t pageWidth, int32_t groupIndent) const;
    // The caption's lines: split at its line breaks, each line filled with whole words up to the room, a word longer
    // than the room broken where it must. Measured with an "X" added, as the grid measures its captions.
    QStringList WrapCaption(const QString& caption, int32_t room) const;
    // The widest word of the caption, measured as WrapCaption measures.
    int32_t LongestWord(const QString& caption) const;

private:
    int32_t Measure(const QString& text) const;

    TTextWidth m_captionWidth;
    int32_t m_pad;
    int32_t m_gap;
};

} // namespace kivo
