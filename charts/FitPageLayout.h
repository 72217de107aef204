#pragma once
// What the fit results window shows, computed without widgets: the places of a fit page's captions, group labels,
// parameter grids, colour boxes, formula label, OD note and ECx box (TFitPageLayout), the rows of a grid, the line-up
// of grid rows after a refresh, the window's size over all its pages, and the ECx values a page adds to and removes
// from its calculation. The window in charts/widgets only builds what these compute.

#include "core/Enumerations.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace kivo {

class IFitParameterTable;
struct TGuiFitResults;

// A parameter name whose ECx row may be deleted: it begins with "EC" or "IC" and does not contain "50".
bool IsRemovableECName(const QString& name);
// The table's fit object is a dose-response fit (only those compute ECx values).
bool HasDoseResponseFitObject(IFitParameterTable* table);
// An ECx percent as typed into the page's entry: a whole number from 1 to 99, else false.
bool ParseECPercent(const QString& text, int& percent);

// The rows of one parameter grid: name and value ("" in the value column of a grid without table).
struct TFitGridRow {
    QString Name;
    QString Value;
};
// The rows of a result: with enzyme factors first "Enzyme Dilution Factor" and "Extinction Coefficient", then one
// row per parameter (values by FormatFloatGeneral); without table "parameter calculation" / "failed" when
// rowCount is above 1, else "param. calc. failed". The number of parameter rows of a result (enzyme rows included;
// none for a failed one).
std::vector<TFitGridRow> FitGridRows(const TGuiFitResults& result, int rowCount);
int FitResultRowCount(const TGuiFitResults& result);

// The formula shown above the grids: "Formula: " and the first formula that is not blank and not
// "No Concentrations", else "Formula: " and " no formula available! ".
QString FitPageFormulaText(const std::vector<TGuiFitResults>& results);

inline constexpr int FitRowHeight = 15; // one grid row; with its line 16 pixels
inline constexpr int FitLabelHeight = 15;
inline constexpr int FitECBoxWidth = 95;
inline constexpr int FitECBoxHeight = 44;
inline constexpr int FitPageTop = 22; // the tab sheet under the tabs
inline constexpr int FitButtonBarHeight = 41; // below the page control
inline constexpr int FitMaxWindowWidth = 1024;
inline constexpr int FitMaxWindowHeight = 768;
inline constexpr int FitCellPadding = 10; // room beside a cell's or label's text
inline constexpr int FitMaxFormulaWidth = 900; // a longer formula wraps

// The height of a grid of that many rows: 16 pixels a row and its frame.
inline int FitGridHeight(int rows)
{
    return 16 * rows + 2;
}

// The delete button of a grid cell, in the grid's parent: a row high and wide, at the right end of the cell
// inside the grid's frame (columns and rows are a line wider than their cells).
QRect FitDeleteButtonRect(const QPoint& gridTopLeft, int columnWidth, int column, int row);
// Its tooltip: "Delete " and the cell's text.
QString FitDeleteButtonTip(const QString& cellText);

class TFitPageLayout {
public:
    // Measures a label text (bold or not); the widgets pass their font's metrics.
    using TTextWidth = std::function<int(const QString& text, bool bold)>;

    struct TGroupLabel {
        QRect Rect;
        int Number = 0; // the group's letter number: its content colour
        QString Text; // normalised letters
    };
    struct TWavelengthLabel {
        QRect Rect;
        QString Text;
        int RowTop = 0;
    };
    struct TGrid {
        int Result = 0; // index into the results
        int Group = 0; // index into GroupLabels
        QRect Rect;
        int Columns = 2; // 1 for a failed result
        int ColumnWidth = 0;
        bool Visible = true;
        QRect ColourLabel; // "Curve Color:"
        QRect ColourBox;
    };

    // Lays out a page; results must not be empty.
    TFitPageLayout(const std::vector<TGuiFitResults>& results, bool showGroups, TMessTypID measType,
        const TTextWidth& textWidth = {});

    int GroupCount = 0;
    int ChannelCount = 0;
    int WavelengthCount = 0;
    bool SeveralWavelengths = false;
    int ColumnWidth = 175;
    int RowCount = 0; // R: rows of every grid
    bool ShowGroups = true;

    bool GroupCaptionVisible = false;
    QRect GroupCaption; // "Group:"
    std::vector<TGroupLabel> GroupLabels; // one hidden label without ShowGroups
    bool WavelengthCaptionVisible = false;
    QRect WavelengthCaption; // "Wavelength: "
    std::vector<TWavelengthLabel> WavelengthLabels;
    std::vector<TGrid> Grids;

    QString FormulaText;
    QRect FormulaRect;
    bool FormulaAnchoredRight = false;
    bool HasODNote = false;
    QRect ODNoteRect;
    bool HasECBox = false;
    QRect ECBoxRect;

    static const QString GroupCaptionText;
    static const QString WavelengthCaptionText;
    static const QString ODNoteText;
    static const QString CurveColorText;

    // The colour label and box under a grid of that place and column width.
    static void PlaceColourBox(TGrid& grid);

private:
    // Everything from that top down moves by that many pixels.
    // Steps of the constructor.
    void PlaceGrids(
        const std::vector<TGuiFitResults>& results, const std::vector<int>& resultGroup, const TTextWidth& measure);
    void PlaceFormulaAndNotes(
        const std::vector<TGuiFitResults>& results, TMessTypID measType, const TTextWidth& measure);
    void ShiftBelow(int top, int by);
};

// A grid's place as a refresh sees it, with its wavelength label (nil when none).
struct TFitGridPlace {
    QRect Rect;
    int ColumnWidth = 0;
    QRect ColourLabel;
    QRect ColourBox;
};
// After a refresh every grid has rowCount rows: the rows of grids (distinct tops, ascending) that would run into the
// colour boxes of the row above move to 21 pixels below that row's grids; colour labels and boxes follow 2 pixels
// below each grid. The new tops of the old ones, for the wavelength labels (30 pixels below their row's top).
std::vector<std::pair<int, int>> LineUpFitGrids(std::vector<TFitGridPlace>& grids, int rowCount);

// The window's size over all pages.
struct TFitPageExtent {
    QRect Rect;
    bool Visible = true;
    bool AnchoredRight = false;
};
struct TFitWindowSize {
    bool TabsOnLeft = false;
    QSize PageControl; // content width and height
    QSize Client;
    QSize Panel;
    bool HorizontalScrollBar = false;
    bool VerticalScrollBar = false;
    int HorizontalMaximum = 0;
    int VerticalMaximum = 0;
};
// pages: the controls of each page, in page coordinates; tabWidth: the rotated tabs' width; scrollBar: a scroll
// bar's thickness.
TFitWindowSize ComputeFitWindowSize(const std::vector<std::vector<TFitPageExtent>>& pages, int tabWidth, int scrollBar);

// A signed run keeps its calculations: no ECx value is added to or removed from its fits.
bool ProcessECValuesLocked(int32_t processId);
// The ECx percent of the page's process in the current chain's fit settings (kept with the calculation); false
// when the process is no standards calculation, is calculating or its run is signed.
bool AddProcessECValue(int32_t processId, int percent);
// Removes the first digit run of a removable name from the process's fit settings; 50 is never removed; false on
// a signed run.
bool RemoveProcessECValue(int32_t processId, const QString& name);

} // namespace kivo
