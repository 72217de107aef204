#pragma once
// What the protocol parameter views show, decided without a window: the caption and display text of a parameter
// value, the rows a vertical list makes of a parameter array, the cell matrices and sizes of the three parameter
// grids, and the conversion of a grid or list into a parameter block of the Excel export. The controls of
// views/widgets/ProtocolLabelWidgets.h lay these out; texts are measured through the caller's TTextMeasure (the
// widget's font).

#include "core/BaseClasses.h"
#include "core/Enumerations.h"
#include "core/GlobalGui.h"
#include "engine/ProcessChain.h"
#include "output/ExcelBlocks.h"

#include <QString>

#include <memory>
#include <vector>

namespace kivo {

class TParameter;
class TParameterList;

// Set by the protocol views while they rebuild; the parameter grids skip their painting meanwhile.
extern bool ParamViewPaintSuspended;

// Parameters shown by a view; not owned.
using TParamArray = std::vector<const TParameter*>;
// A compared pair: the first (template) and the second (test run) parameter; the second may be nil.
using TParameterPairArray = TParameterPairs;

// Layout constants in pixels.
inline constexpr int ParamRowHeight = 17;
inline constexpr int ParamMemoHeight = 68;
inline constexpr int ParamImageRowHeight = 30;
// Between a caption and its value.
inline constexpr int ParamValueGap = 10;

// ---- texts

// The title, " [unit]" when there is a unit, and ":".
QString ParamCaption(const TParameter& parameter);
// The display text of the value at the index whose text is given.
QString FormatParamValue(const TParameter& parameter, int index, const QString& text);
// The signature memo as shown: the string, key and signature lines cut out, an empty line before each section.
QString SignatureDisplayText(const QString& text);
// The text value of SP_ReaderType; empty when absent.
QString GetReaderTypeCode(const TParameterList* parameters);
// True when the wells of the current chain's first plate were injected different volumes by the pump: the first
// well's injection of that pump against the injection at the same position in the other wells.
bool IsIndividualVolume(int pumpIndex);
// The comment of the shown run cannot be edited: the run is signed (SP_Signatures not empty) or was opened
// read-only, or the user may not change comments.
bool IsCommentLocked(const TParameterList* parameters);

namespace ProtocolLabels {
// "Family rest" of a reader version such as "VP 1.50-0012".
QString ReaderVersionText(const QString& text);
} // namespace ProtocolLabels

// The picture of a measurement type in the main window's image list; -1 for none. positionFlag 0: bottom optic.
int MessTypeImageIndex(TMessTypID type, int positionFlag);
// By TDirections, dBiLeftHorTop .. dUniRightVerBottom.
inline constexpr const char* const ReadingDirectionTexts[] = {
    "bidirectional, horizontal left to right, top to bottom",
    "bidirectional, horizontal right to left, top to bottom",
    "unidirectional, horizontal left to right, top to bottom",
    "unidirectional, horizontal right to left, top to bottom",
    "bidirectional, horizontal left to right, bottom to top",
    "bidirectional, horizontal right to left, bottom to top",
    "unidirectional, horizontal left to right, bottom to top",
    "unidirectional, horizontal right to left, bottom to top",
    "bidirectional, vertical left to right, top to bottom",
    "bidirectional, vertical right to left, top to bottom",
    "unidirectional, vertical left to right, top to bottom",
    "unidirectional, vertical right to left, top to bottom",
    "bidirectional, vertical left to right, bottom to top",
    "bidirectional, vertical right to left, bottom to top",
    "unidirectional, vertical left to right, bottom to top",
    "unidirectional, vertical right to left, bottom to top",
};
static_assert(std::size(ReadingDirectionTexts) == dUndefined);
// By TGridTypes.
inline constexpr const char* const ScanModeTexts[]
    = {"None", "Orbital averaging", "Matrix scanning", "User defined matrix scanning"};

// ---- vertical lists

enum class TParamRowKind { SingleLabel, Memo, Label, Image };

struct TParamRow {
    TParamRowKind Kind = TParamRowKind::Label;
    const TParameter* Parameter = nullptr;
    QString Text; // the free text of a single label
    int Height = ParamRowHeight; // the row pitch
};

// The rows of a TVerticalParameterList in array order: free texts as single labels, comment, audit trail and
// signatures as memos, the reading direction as a picture, everything else as caption and value; parameters whose
// zero means "not used" make no row while they are zero (or, but for the heights, not above zero).
std::vector<TParamRow> VerticalParameterRows(const TParamArray& parameters);

// ---- grids

// The cells of a grid, [row][column]; row 0 holds the captions when there are any.
struct TParamGridCells {
    std::vector<std::vector<QString>> Cells;
    bool HasHeader = false;
    int RowCount() const { return int(Cells.size()); }
    int ColCount() const { return Cells.empty() ? 0 : int(Cells.front().size()); }
    QString Cell(int row, int col) const;
};

// Column widths, the row height and the grid's size, as each grid's AdjustSize computes them.
struct TParamGridSize {
    std::vector<int> ColWidths;
    int RowHeight = ParamRowHeight;
    int Width = 0;
    int Height = 0;
};

// One column per parameter after the row numbers, one row per value of the first parameter; raw value texts,
// "-" for a missing one.
TParamGridCells HorizontalGridCells(const TSArray& captions, const TParamArray& parameters);
TParamGridSize HorizontalGridSize(const TParamGridCells& cells, const TTextMeasure& measure);

// One row per parameter: its caption, then its formatted values; a value column whose flag is off (or has none)
// shows "-"; a parameter with nothing but "-" leaves no row. columnShown nil: every value of the first parameter.
// sizeOverride -1: as many columns as the first parameter has values, plus the caption column. Without parameters
// there is no value column.
TParamGridCells VerticalGridCells(
    const TSArray& captions, const TParamArray& parameters, const TBArray* columnShown, int sizeOverride = -1);
// valuesWithHeader: the value width counts row 0 too (the comparison grid).
TParamGridSize VerticalGridSize(const TParamGridCells& cells, const TTextMeasure& measure, bool valuesWithHeader);

// Caption, first and second value of every value that differs between the parameters of a pair; a pair with more
// than one value names the value index, and its further rows pad the caption with blanks to the first one's width.
TParamGridCells CompareGridCells(
    const TSArray& captions, const TParameterPairArray& pairs, const TTextMeasure& measure);

// The widest text of a row or a column of cells (rows from firstRow on; columns first .. last).
int WidestRowText(const TParamGridCells& cells, int row, const TTextMeasure& measure);
int WidestColumnText(
    const TParamGridCells& cells, int firstCol, int lastCol, int firstRow, const TTextMeasure& measure);

// ---- Excel blocks

// A block at column 0, row 0 of the grid's cells: captions from row 0, row 0 of the values empty, number texts as
// numbers (NaN as an empty text). False, and no block, for a grid without rows or columns.
bool GridToParamInfo(const TParamGridCells& cells, std::unique_ptr<TParamListInfo>& block);

// One row of a list as the export sees it.
struct TParamListEntry {
    bool Empty = false; // a single label: its row stays empty
    QString Caption;
    QString Value;
    bool ValueMayBeNumber = false; // a caption/value row: a number text becomes a number
};
// A block of two columns, one row per entry, no captions. False, and no block, for an empty list.
bool ListToParamInfo(const std::vector<TParamListEntry>& entries, std::unique_ptr<TParamListInfo>& block);

} // namespace kivo
