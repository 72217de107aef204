#pragma once
// The microplate view's controller (TPlateViewController): it lays the painted grid out in its panel
// (TPlateLayout), draws each grid cell through its TWellViewController, keeps one picture per well for the
// expensive kinetic and spectrum cells (TPlateCache), keeps the selected and the marked wells, builds the well hint,
// and holds the colour value range. The grid (views/widgets TPlateGrid) answers IPlateGridView and draws through
// DrawCell; the page reaches the controller through the plate view contract.

#include "views/ViewContracts.h"
#include "views/plate/PlateGridLayout.h"
#include "views/plate/WellViewController.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QPainter;

namespace kivo {

class TPlate;

// One picture per well (rows x columns, 0-based), each reused only when clean and of the same device size.
class TPlateCache {
public:
    struct TEntry {
        QImage Image;
        bool Dirty = true;
    };
    void Resize(int32_t rows, int32_t columns);
    void Clear() { m_entries.clear(), m_columns = 0; }
    void Invalidate();
    bool Empty() const { return m_entries.empty(); }
    // Nil outside the cache; row and col 1-based.
    TEntry* Find(int32_t row, int32_t col);

private:
    std::vector<TEntry> m_entries;
    int32_t m_columns = 0;
};

// Frame flags of BuildCellBitmap: bit 0 or bit 1 draw the marked frame.
inline constexpr int32_t PlateFrameMarked = 1;

// The two-pixel frame of a marked cell of w x h pixels, drawn over the cell; leaves a 2-pixel black pen and no brush.
void DrawMarkFrame(QPainter& painter, int32_t w, int32_t h);

class TPlateViewController : public IPlateViewController {
public:
    // Without a measure, the program's (PlateFontMeasure).
    explicit TPlateViewController(const QString& name, TFontMeasure measure = {});
    ~TPlateViewController() override;

    // The grid it lays out and draws into; nil detaches it.
    void SetGrid(IPlateGridView* grid);
    IPlateGridView* Grid() const { return m_grid; }

    void Attach(IPlateDataSource* dataSource, TRows* rows) override;
    void SetEvents(const TPlateViewEvents& events) override { m_events = events; }
    void SetPlate(const TPlate* plate) override;
    void SetGridSize(int32_t columns, int32_t rows, bool fromPlate) override;
    void SetRows(TRows* rows) override;
    TPlateColorSettings GetColorSettings() const override;
    void SetColorSettings(const TPlateColorSettings& settings) override;
    void ApplyDialogColorSettings() override;
    void SetValueRange(double minimum, double maximum) override;
    void UpdateValueRange(double minimum, double maximum) override;
    void SetDetailsCaption(const QString& text) override;
    void SetLegendInFirstColumn(bool on) override;
    bool GetLegendInFirstColumn() const override { return m_layout.LegendInFirstColumn; }
    void SetRowColorsInLegend(bool on) override { RowColorsInLegend = on; }
    int32_t GetZoomPercent() const override { return m_layout.GetZoomPercent(); }
    void SetZoomPercent(double percent) override;
    void Zoom(bool zoomIn) override;
    void SetZoomBusy(bool busy) override { m_layout.ZoomBusy = busy; }
    bool IsZoomBusy() const override { return m_layout.ZoomBusy; }
    bool IsMaxZoomReached() const override { return m_layout.SingleCellVisible; }
    void UpdateLayout() override;
    void InvalidateCache() override;
    void ClearCache() override;
    void Redraw() override;
    void RefreshWellDetails(int32_t cycle, TRows* rows) override;
    void ShowWellScanDetails(int32_t col, int32_t row, int32_t cycle) override;
    void SetWellScanPrintTables(THeaderFooterTable* header, THeaderFooterTable* footer) override;
    void ToggleMarkedWells() override;
    int32_t FindSelectedCell(int32_t row, int32_t col) const override;
    int32_t FindMarkedCell(int32_t row, int32_t col) const override;
    void SelectCell(int32_t row, int32_t col, bool addToSelection) override;
    void UnselectCell(int32_t row, int32_t col, bool removeFromSelection) override;
    void ClearSelection(bool withEvents) override;
    void UnmarkCellsOutsideRange(int32_t topRow, int32_t bottomRow, int32_t leftCol, int32_t rightCol) override;
    TCellArray GetSelected() const override { return m_selected; }
    void ShowHint(int32_t row, int32_t col) override;
    void HideHint() override;
    // The plate's texts, one block per visible row (or the well-scan matrices), on one sheet per cycle, on one
    // sheet for all cycles, or for the current cycle only, after the fit results.
    void ExportToExcel(const QStringList& sheetNames, const THeaderInfo& header, bool wellScan,
        const TProcessList& processes) override;

    // Paints one grid cell (col, row; 0 the headers) into rect on the painter; a position without a well is filled
    // plainly and asks no source.
    void DrawCell(QPainter& painter, int32_t col, int32_t row, const QRect& rect, bool marked, int32_t viewMode,
        int32_t cycle, bool wellScan, qreal devicePixelRatio = 1);
    // Draws the cell at the grid's view state; what the grid calls for each cell of a paint, between these two.
    void BeginGridPaint();
    void DrawGridCell(QPainter& painter, int32_t col, int32_t row, const QRect& rect, qreal devicePixelRatio);
    void EndGridPaint();
    // The picture of one cell of rect's size (device size times the ratio); null for an empty rectangle.
    // fontSize 0: the view's; headerWidth 0: 18; lineIndex -1: all lines.
    QImage BuildCellBitmap(int32_t col, int32_t row, const QRect& rect, int32_t frameFlags, int32_t viewMode,
        int32_t cycle, bool wellScan, bool active, int32_t fontSize, int32_t headerWidth, int32_t lineIndex,
        bool blackText, qreal devicePixelRatio = 1);
    // "Well A01" and the source's hint lines, each after "\r".
    QString HintText(int32_t row, int32_t col);
    void ScanPointChanged(int32_t wellRow, int32_t wellCol, bool used, int32_t pointRow, int32_t pointCol);
    int32_t FitFontSize(int32_t width, int32_t height, const QString& text, int32_t cycle);

    const TCellArray& Marked() const { return m_marked; }
    TWellViewController* WellView() const { return m_wellView.get(); }
    TPlateLayout& Layout() { return m_layout; }
    const TPlateCache& Cache() const { return m_cache; }
    const TPlate* Plate() const { return m_plate; }
    TRows* Rows() const { return m_rows; }
    // The legend's text for a label: the info text of the first row whose caption, trimmed, is the title,
    // trimmed; empty when none.
    QString GetLegendInfoText(const QString& title) const;

    const QString Name;
    // The run was read as well scans; the grid's cells are drawn so.
    bool WellScan = false;
    bool HasDeactivated = false;
    bool RowColorsInLegend = true;

private:
    void ViewState(int32_t& cycle, int32_t& viewMode) const;
    // The settings with the data range (NaN minimum 0, NaN maximum 1000 above it) and, on auto scale, the gradient.
    TPlateColorSettings WithDataRange(double& minimum, double& maximum) const;
    void RedrawCell(int32_t row, int32_t col);
    void Unmark(int32_t row, int32_t col);
    void PaintCell(QPainter& painter, const QSize& size, int32_t col, int32_t row, int32_t frameFlags, int32_t viewMode,
        int32_t cycle, bool wellScan, bool active, int32_t fontSize, int32_t headerWidth, int32_t lineIndex,
        bool blackText);
    void DrawColumnHeader(QPainter& painter, const QSize& size, int32_t col, int32_t fontHeight) const;
    void DrawRowHeader(QPainter& painter, const QSize& size, int32_t row, int32_t lineIndex, bool singleLine,
        int32_t headerWidth, int32_t fontHeight) const;
    QString WidestWellText(int32_t cycle);
    void RebuildCacheForPlate();

    IPlateGridView* m_grid = nullptr;
    // The program's measure: number texts then measure through the layout their paint draws.
    bool m_programMeasure = false;
    TFontMeasure m_measure;
    TPlateLayout m_layout;
    std::unique_ptr<TWellViewController> m_wellView;
    TRows* m_rows = nullptr;
    const TPlate* m_plate = nullptr;
    TPlateViewEvents m_events;
    TPlateCache m_cache;
    TCellArray m_selected;
    TCellArray m_marked;
    int32_t m_cacheRows = 0;
    int32_t m_cacheColumns = 0;
    // The widest well text per cycle, mode, row model and data version; InvalidateCache starts a new version.
    struct TWidestKey {
        int32_t Cycle = -1;
        int32_t ViewMode = -1;
        const TRows* Rows = nullptr;
        uint64_t Version = 0;
        friend bool operator==(const TWidestKey&, const TWidestKey&) = default;
    };
    TWidestKey m_widestKey;
    QString m_widestText;
    bool m_widestValid = false;
    uint64_t m_dataVersion = 0;
    // The cycle the layout fits the font for.
    int32_t m_layoutCycle = 0;
};

} // namespace kivo
