#pragma once
// The picture of one well's cell in the microplate view (TWellViewController): it asks the plate data source for
// the well's lines, paints them into a cell rectangle in one of four view modes (values as text, kinetic curves,
// colours, spectra) under its copy of the colour settings, answers the plate view's questions about a well (texts,
// hint lines, the well-scan cell), and drives the well-scan details window, whose result it writes back through
// the data source. The plate view builds and caches the cell pictures; printing draws through it too.

#include "core/Manager.h"
#include "views/plate/PlateViewDefs.h"

#include <QFont>
#include <QObject>
#include <QRect>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace kivo {

class TWellViewController;
class THeaderFooterTable;

enum TWellViewMode : int32_t { pvmValues, pvmKinetic, pvmColors, pvmSpectra };
inline constexpr const char* const PlateViewModeNames[]
    = {"Display Values", "Display Kinetic", "Display Colors", "Display Spectra"};

// The help context the details window opens with.
inline constexpr int32_t WellScanDetailsHelpContext = 2000;

// The well-scan details window as the controller drives it; views/widgets implements it. The window works on its
// own copy of a well's well-scan cell.
class IWellScanDetailsWindow {
public:
    virtual ~IWellScanDetailsWindow() = default;
    // Told when the window's result is confirmed: byUser when its Close button did it (the window closes then),
    // false when pending changes were confirmed for it (ConfirmChanges).
    virtual void SetOnConfirm(std::function<void(bool byUser)> handler) = 0;
    // Takes a copy of the cell; nil drops the copy.
    virtual void SetWellMatrix(const TWellScanningValue* cell) = 0;
    // The window's copy; nil without one.
    virtual TWellScanningValue* GetWellMatrix() = 0;
    virtual TStatCalc GetCalcMethod() const = 0;
    // A point was switched or reset since the window was last shown.
    virtual bool HasUnconfirmedChanges() const = 0;
    // Confirms as the Close button does, without closing.
    virtual void ConfirmChanges() = 0;
    // The caller's part of the window caption.
    virtual void SetDetailsCaption(const QString& caption) = 0;
    // Shows the window for the well of its copy, with the well's background.
    virtual void ShowWellScan(int32_t col, int32_t row, TBrushStyle brushStyle, quint32 color, bool readOnly) = 0;
    virtual bool IsVisible() const = 0;
    // Picks colours, values or the chart from the controller's colour settings.
    virtual void SetViewFromSettings() = 0;
    // Recalculates the shown results.
    virtual void UpdateResults() = 0;
    virtual void RepaintPicture() = 0;
    virtual void Close() = 0;
};

class IWellScanDetailsFactory {
public:
    virtual ~IWellScanDetailsFactory() = default;
    virtual std::unique_ptr<IWellScanDetailsWindow> CreateWellScanDetails(
        TWellViewController& owner, int32_t helpContext, const QString& name)
        = 0;
};
// The maker of the window is the registry's WellScanDetails slot (views/widgets fills it); the program's one colour
// settings dialog is its ColorSettingsDialog slot.

// Text and colour ($FFFFFF: none) of one point of a line, as the cells, the table and the well details show it: an
// index outside the points gives point 0; nothing for an empty point or a cell that is neither used nor always
// shown; infinity is "overflow", NaN the text of the cell's missing-value kind, a number is formatted with the
// cell's format, a text stays as it is.
void GetValueText(int32_t index, const TValueArray& points, quint32& color, QString& text);

class TWellViewController {
public:
    using TScanPointChanged
        = std::function<void(int32_t wellRow, int32_t wellCol, bool used, int32_t pointRow, int32_t pointCol)>;

    explicit TWellViewController(const QString& name);
    ~TWellViewController();
    TWellViewController(const TWellViewController&) = delete;
    TWellViewController& operator=(const TWellViewController&) = delete;

    // A new source (not owned) and mark pictures: the colour settings return to their defaults (the data range
    // stays), no well is shown in the details window, DeactivatedDrawn is cleared.
    void Attach(IPlateDataSource* dataSource, const TImageList* images);
    IPlateDataSource* DataSource() const { return m_source; }

    // Takes a copy and shows it in the colour dialog, and in the details window's view while it is visible.
    void SetColorSettings(const TPlateColorSettings& settings);
    const TPlateColorSettings& ColorSettings() const { return m_colors; }
    // Takes the colour dialog's settings, tells OnChange and repaints the visible details window.
    void ApplyDialogColorSettings();
    quint32 GetValueColor(double x) const;

    // Paints the well (col and row 1-based) into the cell rectangle. rows: the row model, or nil for one line;
    // cycle: the point shown, negative for all; lineIndex: the only line of the value mode, -1 for all; blackText
    // for print. marked is the plate view's business (it draws the frame).
    void DrawWell(QPainter& painter, const QRect& cell, int32_t col, int32_t row, bool active, const TRows* rows,
        int32_t cycle, bool marked, int32_t viewMode, bool wellScan, int32_t lineIndex, bool blackText);

    // A paint of the plate grid of columns x rows wells at the cycle: until EndGridPaint the value mode draws each
    // well from its lines as an earlier grid paint fetched them, while the source's key
    // (IPlateDataSource::CycleValuesKey), the row model's shown rows, the cycle and the program's number formats are
    // as they were then; a source without a key is asked for every well.
    void BeginGridPaint(int32_t columns, int32_t rows, const TRows* rowModel, int32_t cycle);
    void EndGridPaint();
    // The kept lines are fetched anew at the next paint.
    void ForgetKeptLines();

    // One text per line at the point (empty for a line without data); deactivated gets the well's flag.
    void GetWellTexts(
        int32_t col, int32_t row, bool& deactivated, const TRows* rows, int32_t index, QStringList& texts);
    // The widest line text and its width, in the cell font or as measure measures; -1 for a well without lines.
    int32_t GetWidestText(
        int32_t col, int32_t row, QString& text, int32_t index, const TRows* rows, const TTextMeasure& measure = {});
    // The hint lines of the source for plate 0; none without a source or from a source without hints.
    std::optional<QStringList> GetWellInfos(int32_t col, int32_t row);
    // The well-scan cell at the point: that of the last line that has one with a numeric minimum. The cell stays
    // in its source's cache; the pointer only shares it.
    std::shared_ptr<TWellScanningValue> GetWellScanCell(int32_t row, int32_t col, const TRows* rows, int32_t index);
    // Switches the scan point in every line whose cell at the point is a well-scan cell with a numeric minimum.
    void SetScanPointUsed(
        int32_t row, int32_t col, const TRows* rows, int32_t index, bool used, int32_t pointRow, int32_t pointCol);

    // Opens the details window for the well; pending changes of the window are confirmed first.
    void ShowWellScanDetails(int32_t col, int32_t row, bool readOnly, const TRows* rows, int32_t index);
    // While the window is visible: reloads the shown well's cell at the point, its results and its picture.
    void RefreshDetails(int32_t index, const TRows* rows);
    // Hands the well's well-scan cell (as GetWellScanCell finds it) to the window; false when there is none or no
    // window.
    bool LoadDetailsCell(int32_t row, int32_t col, const TRows* rows, int32_t index);
    // The window's OnConfirm: its cell and method go to the source; byUser closes the window; then OnChange.
    void DetailsConfirmed(bool byUser);
    void FireScanPointChanged(int32_t wellRow, int32_t wellCol, bool used, int32_t pointRow, int32_t pointCol);
    IWellScanDetailsWindow* DetailsWindow() const { return m_details.get(); }

    const QString Name;
    std::function<void()> OnChange;
    TScanPointChanged OnScanPointChanged;
    int32_t DetailRow = -1;
    int32_t DetailCol = -1;
    QString DetailsCaption;
    // The last DrawWell laid the grey pattern of a deactivated well.
    bool DeactivatedDrawn = false;
    // The plate view's cell font height in pixels (the sign is ignored), read at each drawing; 8 while unset.
    const int32_t* FontSizeRef = nullptr;
    // The header and footer the details window prints with; none by default, owned by whoever sets them.
    THeaderFooterTable* HeaderTable = nullptr;
    THeaderFooterTable* FooterTable = nullptr;

private:
    struct TCellPaint;
    // What the value mode draws of a well and of each of its lines; kept between grid paints.
    struct TShownLine;
    struct TShownWell;
    struct TKeptLines;

    void DrawWell(QPainter& painter, const QSize& size, int32_t col, int32_t row, bool active, const TRows* rows,
        int32_t cycle, int32_t viewMode, bool wellScan, int32_t lineIndex, bool blackText);
    // A line of the curve and colour modes.
    void DrawLine(TCellPaint& cell, const TValueArray& points, int32_t top);
    void DrawValueLine(TCellPaint& cell, TShownLine& line, int32_t top);
    void DrawKineticLine(TCellPaint& cell, const TValueArray& points);
    void DrawColorLine(TCellPaint& cell, const TValueArray& points, int32_t top);
    void DrawScanMatrix(TCellPaint& cell, const TWellScanningValue& scan);
    void DrawSpectrumLine(TCellPaint& cell, const TValueArray& points);
    void DrawCellText(TCellPaint& cell, TShownLine& line, const QRect& band, int32_t margin, int32_t y);
    // The cell filled with the background of the well's group; the painter takes the cell font.
    void FillBackground(TCellPaint& cell, int32_t groupColorIndex);
    // The overlay of a deactivated well (white when it has no content at all).
    void DrawSwitchedOff(TCellPaint& cell, bool empty);
    // The value mode: the lines of the well, kept or fetched, with the overlay of a deactivated well.
    void DrawValueWell(TCellPaint& cell, int32_t col, int32_t row, const TRows& model, const TRows* rows, int32_t n);
    // The well's lines for the value mode: those kept from an earlier grid paint while they are valid, else
    // fetched (and kept during a grid paint).
    TShownWell& ShownWell(int32_t col, int32_t row, const TRows* rows, int32_t cycle, int32_t n);

    QFont CellFont() const;
    // The lines of the well for the row model; false without data. onlyCycle >= 0: the caller reads that cycle's
    // entry alone (TWellValuesRequest::Fetch).
    bool Fetch(int32_t col, int32_t row, const TRows* rows, int32_t onlyCycle = -1);
    // The well-scan cell of the last fetched line that has one with a numeric minimum at the point.
    std::shared_ptr<TWellScanningValue> LastScanCell(int32_t index) const;
    bool EnsureDetailsWindow();
    bool LoadDetailsCell(int32_t row, int32_t col, int32_t lineCount, int32_t index);
    void RefreshDetails(int32_t index, int32_t lineCount);
    void QueueDetailsRefresh(int32_t index, int32_t lineCount);

    IPlateDataSource* m_source = nullptr;
    TPlateColorSettings m_colors;
    TWellValuesRequest m_request;
    std::unique_ptr<IWellScanDetailsWindow> m_details;
    // Queued refreshes of the details window run in the event loop; the context drops them with the controller.
    QObject m_queueContext;
    bool m_refreshQueued = false;
    int32_t m_refreshIndex = 0;
    int32_t m_refreshLines = 1;
    // The last cell font and its height in pixels (0: none yet); not thread-safe, as painting is not.
    mutable QFont m_cellFont;
    mutable int32_t m_cellFontPixels = 0;
    std::unique_ptr<TKeptLines> m_kept;
};

} // namespace kivo
