/*
 * Computes where legend entries go and which entry a pointer or a selection index stands for,
 * without drawing anything. Layout takes its row count from EntriesPerColumn, FindDropTarget works
 * on the squares that Layout placed, and DragRow reads the side of the box back from the rectangle
 * FindDropTarget returned. The offsets 5, 13 and 15 therefore tie these methods together and have
 * to change together. The free functions fill a spectrum selection box, whose item order
 * TSpectrumSelection::Meaning relies on when it turns the chosen position into a number.
 */
#include "app/mainwindow/LegendBuilder.h"

#include "data/testruns/ViewNames.h"
#include "engine/EvaluationProcess.h"
#include "model/SpectraData.h"

#include <algorithm>

namespace kivo {

int32_t TLegendBuilder::EntriesPerColumn(int32_t boxHeight)
{
    // A box 80 high holds (80 - 15) / 13 = 5 lines. Below 28 the result is 0, and the clamp keeps
    // a very low box from giving a negative count.
    return std::max(0, (boxHeight - 15) / LineHeight);
}

std::vector<TLegendPlace> TLegendBuilder::Layout(int32_t boxWidth, int32_t boxHeight, int32_t count)
{
    std::vector<TLegendPlace> places;
    const int32_t perColumn = EntriesPerColumn(boxHeight);
    // Also keeps the divisions below from dividing by zero.
    if (perColumn == 0 || count <= 0)
        return places;
    // Division rounded up: 6 entries at 5 per column give 5 / 5 + 1 = 2 columns, 5 entries give 4
    // / 5 + 1 = 1.
    const int32_t columns = (count - 1) / perColumn + 1;
    const int32_t width = (boxWidth - 15) / columns;
    for (int32_t j = 0; j < count; ++j) {
        TLegendPlace p;
        p.Column = j / perColumn;
        p.Line = j % perColumn;
        p.Square = QRect(5 + width * p.Column, 15 + LineHeight * p.Line, SquareSize, SquareSize);
        p.Label = QPoint(width * p.Column + 18, 13 + LineHeight * p.Line);
        places.push_back(p);
    }
    return places;
}

std::optional<QRect> TLegendBuilder::FindDropTarget(
    int32_t boxWidth, const std::vector<QRect>& visibleSquares, int32_t x, int32_t y)
{
    const int32_t half = (boxWidth - 10) / 2;
    const bool left = x < half;
    for (const QRect& square : visibleSquares) {
        const bool inLeft = square.left() < half;
        // Both edges count as hits, since QRect::bottom() is the last line inside: a square at 15
        // with height 11 matches y from 15 to 25. The first match wins.
        if (inLeft != left || y < square.top() || y > square.bottom())
            continue;
        // The left edge doubles as a mark of the side: DragRow takes 5 for the left half and
        // anything else for the right.
        const int32_t x1 = left ? 5 : half + 2;
        const int32_t x2 = left ? half : boxWidth - 12;
        return QRect(QPoint(x1, square.top() - 1), QPoint(x2, square.bottom() + 1));
    }
    return std::nullopt;
}

int32_t TLegendBuilder::DragRow(int32_t y, const std::optional<QRect>& target)
{
    if (y <= 13)
        return -1;
    // y from 14 to 26 is row 0, 27 to 39 row 1; with a target in the right half, y = 27 gives row
    // 6.
    const int32_t row = (y - 14) / LineHeight;
    return target && target->left() != 5 ? row + 5 : row;
}

QString TLegendBuilder::SpectrumEntry(int32_t selectedSpectrumIndex, const QStringList& spectrumCalcNames)
{
    if (selectedSpectrumIndex < 0) {
        QString text = QStringLiteral("Measured Spectrum");
        if (selectedSpectrumIndex == -2)
            text += QStringLiteral(" (blank corrected)");
        return text;
    }
    // An index past the names gives an empty text instead of reading outside the list.
    return selectedSpectrumIndex < spectrumCalcNames.size() ? spectrumCalcNames[selectedSpectrumIndex] : QString();
}

int32_t TSpectrumSelection::Meaning(bool selectedDataAllowed) const
{
    if (ItemIndex < 0 || ItemIndex >= Items.size() || Items[ItemIndex] == QLatin1String(Plain))
        return -1;
    const QString& item = Items[ItemIndex];
    if (item == QLatin1String(BlankCorrected))
        return -2;
    if (item == QLatin1String(SelectedData))
        return selectedDataAllowed ? -3 : -1;
    // Calculations follow the last fixed item. With "Spectrum", "Spectrum blank corrected", A, B,
    // choosing B (index 3) gives 3 - 1 - 1 = 1; without the blank-corrected item B sits at 2 and
    // gives 2 - 0 - 1 = 1.
    const int32_t blank = int32_t(Items.indexOf(QLatin1String(BlankCorrected)));
    const int32_t base = blank >= 0 ? blank : int32_t(Items.indexOf(QLatin1String(Plain)));
    return ItemIndex - base - 1;
}

bool TSpectrumSelection::ShowsPlainOrBlank(bool orSelectedData) const
{
    if (!Visible)
        return true;
    if (ItemIndex < 0 || ItemIndex >= Items.size())
        return false;
    const QString& item = Items[ItemIndex];
    return item == QLatin1String(Plain) || item == QLatin1String(BlankCorrected)
        || (orSelectedData && item == QLatin1String(SelectedData));
}

void FillSpectrumSelection(TSpectrumSelection& box, bool hasSpectra, bool blankCorrected,
    const QStringList& calcCaptions, bool withSelectedData)
{
    const int32_t previous = box.ItemIndex;
    box.Visible = hasSpectra && (withSelectedData || blankCorrected || !calcCaptions.isEmpty());
    box.Items = {QString::fromLatin1(TSpectrumSelection::Plain)};
    if (blankCorrected)
        box.Items << QString::fromLatin1(TSpectrumSelection::BlankCorrected);
    box.Items << calcCaptions;
    if (withSelectedData)
        box.Items << QString::fromLatin1(TSpectrumSelection::SelectedData);
    // The choice is kept by position, not by text; a position outside the new list falls back to
    // the plain spectrum at 0.
    box.ItemIndex = previous >= 0 && previous < box.Items.size() ? previous : 0;
}

QStringList SpectrumCalcCaptions(const TEvaluationProcess* rawData)
{
    QStringList captions;
    // A null rawData ends the loop at once and gives an empty list.
    for (int32_t i = 0; rawData && i < rawData->GetSpectrumKineticCalcCount(); ++i) {
        const TKinCalcSpectraDataGroup* calc = rawData->GetSpectrumKineticCalc(i);
        if (!calc)
            continue;
        // The enum value indexes both the name and the symbol table, so their order must follow
        // the calculation types.
        const auto kind = size_t(calc->CalcType());
        QString caption = QString::fromUtf8(SpectrumCalcNames[kind]) + QStringLiteral(" Spectrum (")
            + QString::number(calc->GetFirstCycle()) + QLatin1Char(' ') + QString::fromUtf8(SpectrumCalcSymbols[kind])
            + QLatin1Char(' ') + QString::number(calc->GetSecondCycle()) + QLatin1Char(')');
        if (calc->CalcType() == scRatio && calc->IsPercent())
            caption += QStringLiteral(" %");
        captions << caption;
    }
    return captions;
}

} // namespace kivo
