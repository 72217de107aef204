#pragma once
// What the microplate view, its well cells, the well-scan details window and the colour settings dialog share: the
// defaults of the plate colour settings and the rule that turns a value into a colour, the names of the colour
// modes, the marks of unused scan points, the font of the cell drawings, and the one way every view asks a plate
// data source for the lines of a well (TWellValuesRequest).

#include "core/GlobalGui.h"
#include "core/boxes/MessageBoxes.h"
#include "views/ValueContainer.h"
#include "views/ViewContracts.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace kivo {

enum TPlateColorMode : uint8_t { pcmTwoColors, pcmThreeColors, pcmGradient };
// In mode order: the colour dialog's choices, and the way back from a chosen text to the mode.
inline constexpr const char* const PlateColorModeNames[]
    = {"Two colors (good, bad)", "Three colors (range)", "Color gradient"};
static_assert(std::size(PlateColorModeNames) == pcmGradient + 1);
// The mode of a name of the table; -1 for any other text.
int PlateColorModeFromText(const QString& text);

// The view of the well-scan details window (TPlateColorSettings::ShowValues).
enum TWellScanView : uint8_t { wsvColors, wsvValues, wsvChart };

// The font of every text drawn into a well cell, the plate headers and the legend.
inline const QString PlateFontName = TFontRec().Name;

// The defaults of every field but the data range, which the plate view keeps setting.
void InitPlateColorSettings(TPlateColorSettings& settings);
// The settings fitted to a range of data (a NaN minimum is 0, a NaN maximum the minimum + 1000): the data range, the
// gradient's ends under autoscale, the three-colour bounds at a third and two thirds, the two-colour threshold halfway.
void FitColorSettingsToRange(TPlateColorSettings& settings, double minimum, double maximum);
// The colour ($00BBGGRR) of a value (NaN allowed) under the settings; black for a mode outside the three.
quint32 PlateValueColor(const TPlateColorSettings& settings, double x);

// Pictures of the marks of unused scan points: image 0 for value display, image 1 for colour display.
using TImageList = std::vector<QImage>;
// The program's own two marks, in that order.
TImageList UnusedMarkImages();
// Copies the marks out of the list (image 0 and 1); nil: no marks.
void SetUnusedMarkImages(const TImageList* images);
// The value-display mark (true) or the colour-display mark (false); nil while no list was given. The picture
// stays owned here.
const QImage* GetUnusedMarkBitmap(bool valueDisplay);

// Reading display cells.
bool CellHoldsText(const TValue& cell);
// A number (NaN included) as opposed to a text or an empty value.
bool VariantIsNumber(const QVariant& value);
// The number a variant holds; NaN for anything else.
double VariantNumber(const QVariant& value);
inline double CellNumber(const TValue& cell)
{
    return VariantNumber(cell.Value);
}
// The shown cell (element 0) of a point of a line; point indexes outside the line give point 0. Nil for an empty
// line or point.
const TValue* ShownCell(const TValueArray& points, int32_t index);
// The shown cell of the point when it is a well-scan cell whose scan values have a numeric minimum; else nil.
std::shared_ptr<TWellScanningValue> ScanCellWithMinimum(const TValueArray& points, int32_t index);

// One GetValues of plate 0 under the rules every caller keeps: the lines are sized to the lines wanted, emptied,
// and their contents preset to CONTID_UNDEF; texts come without units, and the lines follow the row model
// (selection mode 0, forced). A line has no data when the source leaves it empty or its content CONTID_UNDEF.
// The object is kept from well to well so its buffers are reused; its cells are shared: dropping them frees the
// plain cells, while well-scan cells stay in their source's cache.
class TWellValuesRequest {
public:
    // False without a source, without lines, or when the source delivered nothing (the lines are empty then).
    // onlyCycle >= 0 (not with spectra): the view shows that cycle alone, so the source may fill only its entry and
    // the first (IPlateDataSource::GetCycleValues).
    bool Fetch(IPlateDataSource* source, int32_t col, int32_t row, int32_t lineCount, bool spectrumMode,
        int32_t onlyCycle = -1);
    // Drops every cell and keeps the buffers.
    void Release();

    int32_t LineCount() const { return int32_t(Lines.size()); }
    // A line answered, kept by the source or copied into Lines; empty past the source's lines.
    const TValueArray& Line(int32_t line) const;
    bool HasData(int32_t line) const;
    // The first line with at least one point; -1 when there is none.
    int32_t FirstLineWithPoints() const;
    TContentID Content(int32_t line) const;

    // A model of one visible row in the colour, for callers without a row model; valid until the next call.
    const TRows& SingleRow(quint32 color);

    TLines Lines;
    TRowContent RowContent;
    int32_t GroupColorIndex = 0;
    double MinValue = 0;
    double MaxValue = 0;
    bool Deactivated = false;
    bool Delivered = false;

private:
    TRows m_singleRow;
    // The source's own lines when it keeps them (KeptLines); Lines stay empty then.
    const TLines* m_kept = nullptr;
};

// The lines a row model asks for: its visible rows; one without a model.
int32_t RowModelLineCount(const TRows* rows);

} // namespace kivo
