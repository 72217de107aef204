#pragma once
// The legend boxes of the plate and table pages: where each entry's colour square and label go, which entry a
// legend drag points at, the spectrum entry's text, and the meaning of the spectrum selection boxes' items.

#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace kivo {

class TEvaluationProcess;

struct TLegendPlace {
    int32_t Column = 0;
    int32_t Line = 0;
    QRect Square; // 11 x 11
    QPoint Label;
    friend bool operator==(const TLegendPlace&, const TLegendPlace&) = default;
};

class TLegendBuilder {
public:
    static constexpr int32_t LineHeight = 13;
    static constexpr int32_t SquareSize = 11;

    // Entries per column of a box of that height; 0: no legend.
    static int32_t EntriesPerColumn(int32_t boxHeight);
    // The places of n entries in a box; empty when the box holds no line.
    static std::vector<TLegendPlace> Layout(int32_t boxWidth, int32_t boxHeight, int32_t count);
    // The entry square under a point: the box split in halves, the half holding x searched for a visible square
    // whose lines contain y. The rectangle frames that entry from a pixel above to a pixel below.
    static std::optional<QRect> FindDropTarget(
        int32_t boxWidth, const std::vector<QRect>& visibleSquares, int32_t x, int32_t y);
    // The display row a legend drag points at: -1 above the first line; the right half counts from row 5.
    static int32_t DragRow(int32_t y, const std::optional<QRect>& target);
    // "Measured Spectrum", blank corrected, or the spectrum calculation's name for an index of 0 and above.
    static QString SpectrumEntry(int32_t selectedSpectrumIndex, const QStringList& spectrumCalcNames);
};

// The items of a spectrum selection box and what the chosen one means: -1 "Spectrum" (also without box), -2 the
// blank-corrected spectrum, -3 "Selected data" when allowed, else the index of the spectrum kinetic calculation.
struct TSpectrumSelection {
    static constexpr const char* Plain = "Spectrum";
    static constexpr const char* BlankCorrected = "Spectrum blank corrected";
    static constexpr const char* SelectedData = "Selected data";

    QStringList Items;
    int32_t ItemIndex = -1;
    bool Visible = false;

    int32_t Meaning(bool selectedDataAllowed) const;
    // The box shows "Spectrum" or the blank-corrected spectrum (optionally also "Selected data"), or is hidden.
    bool ShowsPlainOrBlank(bool orSelectedData = false) const;
};

// TKivoMainWindow.FillSpectrumSelection: the box's items and visibility; the previous item stays chosen when valid.
// calcCaptions: name + " Spectrum (" + first + " " + operator + " " + second + ")" [+ " %"] per calculation.
void FillSpectrumSelection(TSpectrumSelection& box, bool hasSpectra, bool blankCorrected,
    const QStringList& calcCaptions, bool withSelectedData);
// The captions of the raw data's spectrum kinetic calculations, in order, as the boxes and legends show them.
QStringList SpectrumCalcCaptions(const TEvaluationProcess* rawData);

} // namespace kivo
