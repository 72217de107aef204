#pragma once
// How the microplate grid fits its panel (TPlateLayout): the cell size at which the whole plate fits, the zoomed
// cell sizes (each zoom step changes the number of visible cells), the font that fits the widest well text, the
// header column's width with the legend, and keeping the selection in view. It works over the grid's geometry
// (IPlateGridGeometry, answered by TPlateGrid and by the tests' fakes) and a font measure, without a window.

#include <QGlyphRun>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QFont;
class QFontMetrics;
class QPainter;
class QTextLayout;

namespace kivo {

class TRows;

// Sizes in device-independent pixels; rows and columns count the header row and column (index 0).
// A grid cell under a point. Row 0 and column 0 are the headers; a point right of the last column or below the last
// row gives the last one. DisplayRow: the display row under the point within its cell (0 above, the last visible
// one below).
struct TPlateGridHit {
    int32_t Col = 0;
    int32_t Row = 0;
    int32_t DisplayRow = 0;
    friend bool operator==(const TPlateGridHit&, const TPlateGridHit&) = default;
};

class IPlateGridGeometry {
public:
    virtual ~IPlateGridGeometry() = default;
    virtual int32_t ColumnCount() const = 0;
    virtual int32_t RowCount() const = 0;
    virtual int32_t DefaultColumnWidth() const = 0;
    virtual int32_t DefaultRowHeight() const = 0;
    virtual void SetDefaultCellSize(int32_t width, int32_t height) = 0;
    virtual int32_t ColumnWidth(int32_t col) const = 0;
    virtual int32_t RowHeight(int32_t row) const = 0;
    virtual void SetHeaderSizes(int32_t firstColumnWidth, int32_t headerRowHeight) = 0;
    virtual int32_t GridLineWidth() const = 0;
    virtual int32_t BevelWidth() const = 0;
    // The panel the grid fills.
    virtual QRect PanelRect() const = 0;
    // The grid's place on the panel's parent; its size decides the visible cells.
    virtual QRect GridRect() const = 0;
    virtual void SetGridRect(const QRect& rect) = 0;
    // Height of a horizontal and width of a vertical scroll bar.
    virtual int32_t ScrollBarExtent() const = 0;
    // Whole data rows and columns shown, and the first ones.
    virtual int32_t VisibleRowCount() const = 0;
    virtual int32_t VisibleColumnCount() const = 0;
    virtual int32_t TopRow() const = 0;
    virtual int32_t LeftColumn() const = 0;
    virtual void SetTopRow(int32_t row) = 0;
    virtual void SetLeftColumn(int32_t col) = 0;
    // The grid's selection rectangle in cells (left, top, right, bottom).
    virtual QRect Selection() const = 0;
    virtual bool IsVisible() const = 0;
    virtual void Repaint() = 0;
};

// The painted grid as the controller drives it.
class IPlateGridView : public IPlateGridGeometry {
public:
    virtual void SetCellCounts(int32_t columns, int32_t rows) = 0;
    virtual void RepaintCell(int32_t col, int32_t row) = 0;
    // The hint window's text at the mouse; empty text hides it.
    virtual void ShowHintText(const QString& text) = 0;
    // Cells are drawn only while this is on (off while a zoom lays out).
    virtual void SetDrawingEnabled(bool on) = 0;
};

// Size of a text in the plate font at a font height in pixels.
using TFontMeasure = std::function<QSize(const QString& text, int32_t fontHeight)>;
// The program's measure: PlateFontName through QFontMetrics.
TFontMeasure PlateFontMeasure();
// The metrics of PlateFontName at a pixel height (at least 1), made once per height.
const QFontMetrics& PlateFontMetrics(int32_t pixelHeight);
// The advance of a text in PlateFontName at a pixel height, as PlateFontMetrics measures it; each text measured once.
int32_t PlateTextWidth(const QString& text, int32_t pixelHeight);
// A text shaped once on one unwrapped line, to be drawn again without shaping: its glyphs on a baseline at 0 (its
// layout in a font with lines through or under it), and its advance rounded as the font metrics round it.
struct TShapedText {
    QList<QGlyphRun> Runs;
    std::shared_ptr<QTextLayout> Layout;
    qreal Ascent = 0;
    int32_t Width = 0;
};
// That text shaped in PlateFontName at a pixel height, left to right, as the font fit measured it; kept for the
// paint. Null off the GUI thread and for a text other than printable ASCII without spaces.
std::shared_ptr<const TShapedText> PlateTextShape(const QString& text, int32_t pixelHeight);
// How often the kept texts were let go of: a shape PlateTextShape gave stays alive, kept there, while this stays the
// same (GUI thread).
uint64_t PlateTextsCleared();
// A number text (digits, signs, points, exponents) in PlateFontName at a pixel height, laid out as ShapeOneLine lays
// it out but without shaping: null off the GUI thread, for other characters and for a pair of neighbours that kerns.
std::shared_ptr<const TShapedText> LayOutNumberText(const QString& text, int32_t pixelHeight);
// Its width as the font metrics measure it, from the same layout; nothing where there is none.
std::optional<int32_t> NumberTextWidth(const QString& text, int32_t pixelHeight);
// Null if the text makes no line.
std::shared_ptr<const TShapedText> ShapeOneLine(const QString& text, const QFont& font, Qt::LayoutDirection direction);
// The text's glyphs with their baseline at (x, baseline), as QTextLayout draws them.
void DrawShaped(QPainter& painter, const TShapedText& text, int32_t x, int32_t baseline);

inline constexpr int32_t PlateHeaderSize = 18;

class TPlateLayout {
public:
    TPlateLayout(IPlateGridGeometry& grid, TFontMeasure measure);
    void SetGeometry(IPlateGridGeometry& grid) { m_grid = &grid; }

    // The header column's width, shared by every plate view of the program.
    static int32_t FirstColWidth;

    void CalcFitCellSize();
    // The cell size at the zoom for the size at zoom 1 within available; used gets the length the cells take.
    int32_t FitCellCount(int32_t size, int32_t available, int32_t& used);
    void UpdateLayout();
    void SetZoomPercent(double percent);
    void Zoom(bool zoomIn);
    int32_t GetZoomPercent() const;
    // -1 without room, -11 without the widest text or without visible rows; else minus the fitting font height.
    int32_t FitFontSize(int32_t width, int32_t height, const QString& text) const;
    void UpdateFontSize();
    void UpdateLegendColumnWidth();
    void SetLegendInFirstColumn(bool on);
    // After Attach and SetPlate: fit mode, no layout yet.
    void Reset();

    const TRows* Rows = nullptr;
    // The widest well text of the shown cycle; unset: fonts are not fitted to the wells.
    std::function<QString()> WidestText;
    // Font fitting applies to the value and colour modes only.
    bool FitFontToWells = true;

    double ZoomFactor = 1;
    double PrevZoom = 1;
    double ZoomPercent = 0;
    int32_t FitCellWidth = 0;
    int32_t FitCellHeight = 0;
    int32_t FontSize = -8;
    int32_t LegendFontLimit = 11;
    bool LegendInFirstColumn = false;
    bool SingleCellVisible = false;
    bool ZoomBusy = false;

private:
    int32_t LegendFontHeight() const;
    void KeepSelectionInView();
    IPlateGridGeometry* m_grid;
    TFontMeasure m_measure;
};

// A row title as the legend shows it: line breaks become ": ".
QString LegendTitle(const QString& title);

// The cells' edges that carry a quadrant line: after these columns and rows (1-based plate positions). Only plates
// of 384 and 1536 wells have them.
struct TQuadrantLines {
    std::vector<int32_t> AfterColumns;
    std::vector<int32_t> AfterRows;
};
TQuadrantLines QuadrantLines(int32_t columns, int32_t rows);

} // namespace kivo
