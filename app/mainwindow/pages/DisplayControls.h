#pragma once
// The display controls shared by the plate and table pages: the plate zoom (buttons, edit, ribbon edit, whole
// plate), the cycle and interval boxes, the channel box of well-scanning runs, the absorbance unit's ribbon
// state and the header information of exports.

#include "core/Enumerations.h"
#include "output/HeaderInfo.h"
#include "output/WorkingPageIndex.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kivo {

class IPlateViewController;
class TChannelChromFilter;
enum class TPlateViewMode : int32_t;
class ITableViewController;
class TProcessChain;
class TRows;
class TViewRefresh;
class TWorkflowGUIController;

// The zoom controls as the window shows them.
struct TZoomState {
    int32_t Percent = 100; // FZoomPercent
    int32_t EditValue = 100; // EZoomValue
    QString RibbonText = QStringLiteral("100%"); // BMZoomValue
    bool ZoomInEnabled = true;
    bool ZoomOutEnabled = false;
    bool WholePlateEnabled = false;
    friend bool operator==(const TZoomState&, const TZoomState&) = default;
};

enum class TZoomSender { Page, Edit, WholePlate, Ribbon };

struct TZoomHooks {
    std::function<bool()> RunOpen;
    std::function<bool()> PlatePageVisible;
    std::function<void()> Beep;
    // The page is hidden while the controller zooms.
    std::function<void(bool visible)> SetPageVisible;
    std::function<void()> BuildPlateLegend;
};

class TZoomControls {
public:
    static constexpr int32_t MinEntry = 100;
    static constexpr int32_t MaxEntry = 3999;

    TZoomControls(IPlateViewController& plate, TZoomHooks hooks);

    void ZoomIn();
    void ZoomOut();
    // The zoom wanted is the edit's value; a page resize zooms again even when the percentage holds.
    void ZoomValueChange(TZoomSender sender);
    // Enter in the ribbon edit.
    void RibbonEntered(const QString& text);
    void EditChanged(int32_t value);
    // "Display legend in first column".
    void LegendInColumnClicked(bool checked);

    const TZoomState& State() const { return m_state; }

private:
    void ShowPercent(int32_t percent);

    IPlateViewController& m_plate;
    TZoomHooks m_hooks;
    TZoomState m_state;
};

// The cycle boxes of plate and table, and the spectrum page's interval check box.
struct TIntervalBoxes {
    QStringList Cycles; // MCycleEdit and TCycleEdit: "n (time unit)"
    int32_t PlateIndex = -1;
    int32_t TableIndex = -1;
    QStringList SpectrumIntervals; // CBSInterval: "All <CycleWord>s" then the cycles
    std::vector<bool> SpectrumChecks;
    QString CycleCaption; // MCycle, TLCycle, LSInterval
    QString AllCyclesCaption; // MAllCycles and the first interval group
    QString IntervalGroupEmptyText;
    QString SpectrumEmptyText;
};

// TKivoMainWindow.FillIntervalSelection over the run's cycle time texts (one per cycle, e.g. "10.0 s"); answers
// whether intervals are available. A kept index past the new cycles goes back to the first item; after a rebuild
// of the spectrum box with nothing checked, interval 1 is checked.
bool FillIntervalSelection(
    TIntervalBoxes& boxes, bool kineticRun, const QStringList& cycleTimes, const QString& cycleWord);

// The cycle times of the chain's raw data as the cycle boxes show them ("10.0 s"), in a unit chosen for the run's
// length (a spectrum run without cut-out wavelengths: its spectra's cycles); none without a ready chain or cycles.
QStringList CycleTimeTexts(const TProcessChain* chain);

// The table's interval-group box: the first item (every interval) and the others exclude each other; a click
// toggles the item and, when it became checked, unchecks the other side. F2 clears every check.
void IntervalGroupItemClicked(std::vector<bool>& checks, int32_t item);
void ClearIntervalGroups(std::vector<bool>& checks);

// A legend entry dragged onto another moves its display row there; dropped on its own row or outside the rows
// nothing changes. Answers whether the rows changed (then legend and views are refreshed).
bool LegendRowDropped(TRows& rows, int32_t from, int32_t to);

// One channel-chromatic entry of a well-scanning chain.
struct TChannelChromatic {
    int32_t ChannelIndex = 0;
    QString ChannelName;
    int32_t ChromaticNumber = 0; // as the data items name it: 1 for the first chromatic
    QString FilterText;
    int32_t ChromaticsOfChannel = 1;
};
struct TChannelSelection {
    QString Label; // LCHSel
    int32_t Width = 120;
    QStringList Items;
    int32_t ItemIndex = -1;
};
// TKivoMainWindow.FillChannelSelection.
TChannelSelection FillChannelSelection(bool polarisation, const std::vector<TChannelChromatic>& entries);
// "parallel", "perpendicular"; empty beyond.
QString PolarisationChannelName(int32_t channelIndex);
// The entries of a ready well-scanning chain's raw data: each channel with the chromatics that have a filter text;
// none for other chains.
std::vector<TChannelChromatic> ChannelChromatics(const TProcessChain* chain);

// The plate page's controls in or out of well-scan mode (TKivoMainWindow.SetWellScanMode).
struct TWellScanControls {
    bool On = false;
    bool ChannelVisible = false; // CBSelChannel and LCHSel
    bool LegendVisible = true; // GBMLegend
    // The workflow tree's selection column; none: left as it is (chart pages decide it themselves).
    std::optional<bool> SelectionColumnVisible;
    // The plate page's help topic; none on other pages.
    std::optional<int32_t> HelpContext;
    friend bool operator==(const TWellScanControls&, const TWellScanControls&) = default;
};

// The ribbon's absorbance unit button: caption and image.
struct TAbsorbanceModeView {
    QString Caption;
    int32_t Image = -1;
    bool MOD = false, OD = false, Trans = false;
    friend bool operator==(const TAbsorbanceModeView&, const TAbsorbanceModeView&) = default;
};
TAbsorbanceModeView ShowAbsorbanceMode(TDisplaySettings mode);
// The header's note on absorbance display; empty for other measurement types.
QString AbsorbanceDisplayNote(TMessTypID measType, TDisplaySettings mode);
// TKivoMainWindow.GetHeaderInfo: the run's header for printing and exports; none without a ready chain. A spectrum
// table gets the spectrum header (its spectrum line is the table's to set).
std::optional<TSpectrumHeaderInfo> GetHeaderInfo(const TProcessChain* chain, TMessTypID measType);

// The row colours of the display rows ($00BBGGRR), in row order.
inline constexpr quint32 DisplayRowColors[]
    = {0x40E000, 0xE08000, 0x2040E0, 0x00FFFF, 0xFF00FF, 0x008080, 0xFFFF00, 0x800080, 0x808000, 0x000080};
// Display rows of that count (5 to 10) coloured from the table, the old rows' contents taken over where they
// exist.
std::unique_ptr<TRows> ResizeDisplayRows(const TRows& old, int32_t count);

// What the display controls ask of the window beyond the view refresh.
class IDisplayControlsWindow {
public:
    virtual ~IDisplayControlsWindow() = default;
    // ChangeViewClick of the plate page: the grid in the display mode that was set.
    virtual void ChangeView() = 0;
    // The legend box of the plate or table page: its width and the visible entry squares.
    virtual int32_t LegendBoxWidth(TPageIndex page) const = 0;
    virtual std::vector<QRect> LegendSquares(TPageIndex page) const = 0;
    // The drag marker at the entry's frame; none hides it (and gives it back to the plate grid).
    virtual void ShowLegendDragMarker(TPageIndex page, const std::optional<QRect>& target) = 0;
    virtual void SetWorkflowSelectionVisible(bool visible) = 0;
    // New display rows for the tree, the plate and the table; the row combo is rebuilt and the well details and
    // floating plate windows close. The old rows go after.
    virtual void ReplaceDisplayRows(std::unique_ptr<TRows> rows) = 0;
    // The recent test runs list cut to its maximum and copied into the menu.
    virtual void ApplyMruMaximum() = 0;
    // The calculation dialog's number fields, the decimal separator box and the number-format glyphs.
    virtual void UpdateDecimalSeparators() = 0;
    // The protocol and hidden-parameter pages (and the user parameters while their tab is hidden) filled again.
    virtual void RefillParameterPages(TProcessChain* chain) = 0;
    virtual void ProcessPendingEvents() = 0;
    // The channel box (CBSelChannel) and its label as filled; the plate's well-scan controls; a new channel
    // (the test-run labels and the grid).
    virtual void ShowChannelBox(const TChannelSelection& box) { (void)box; }
    virtual void ShowWellScanControls(const TWellScanControls& controls) { (void)controls; }
    virtual void ChannelChanged() { }
};

// The program settings ApplyDisplaySettings reads.
struct TDisplayProgramSettings {
    int32_t DataRows = 5; // 5 to 10
    bool AutoSelectOnlyLastNode = false;
};

// The plate and table display controls: display-mode buttons, legend switches and the row drag in the legends,
// the spectrum boxes' changes, the program and number-format settings and the header of exports.
class TDisplayControls {
public:
    TDisplayControls(TViewRefresh& refresh, IPlateViewController& plate, ITableViewController& table,
        TWorkflowGUIController& workflow, IDisplayControlsWindow& window);
    ~TDisplayControls();

    // The value, curve and spectrum mode buttons: the mode, the well-scan display off, the view changed.
    void ValueModeClicked();
    void CurveModeClicked();
    // The colour mode button: colours; the well-scan mode button: colours with the well-scan pictures of the chosen
    // channel.
    void ColorModeClicked();
    void WellScanModeClicked();
    // The plate's spectrum box meaning becomes the selected spectrum.
    void SpectrumModeClicked(int32_t plateSpectrumMeaning);
    // "Detailed header".
    void LegendInHeaderClicked(bool checked);

    // The row drag in a legend box (the plate or table page), at box coordinates.
    void LegendMouseDown(TPageIndex page, int32_t x, int32_t y, bool left, bool shift, bool ctrl);
    void LegendMouseMove(TPageIndex page, int32_t x, int32_t y);
    // Answers whether a display row moved.
    bool LegendMouseUp(TPageIndex page, int32_t x, int32_t y, bool plateInDoubleClick);
    bool LegendDragging() const { return m_dragging; }

    // RGDataOrSpectrumChanged: the box's meaning (-1, -2, -3 or a spectrum calculation's index).
    void PlateSpectrumChanged(int32_t meaning, bool plateBoxVisible);
    void TableSpectrumChanged(int32_t meaning, bool tableBoxVisible);
    // An item of the plate's (CBMSpectrumSelection) or the table's (CBTSpectrumSelection) box chosen.
    void SpectrumBoxChosen(bool plate, int32_t index);
    // The box's stored item applied as if chosen (the run's stored view settings).
    void SpectrumBoxChanged(bool plate);
    // The table page shows: spectra or the selected data as its box says (a run without spectra shows the selected
    // data), then the intervals, the legend and the table anew.
    void TableViewShow();
    // The table box follows the table's mode: showing spectra, the box's spectrum is the selected one; otherwise
    // the box shows "Selected data".
    void AlignTableSpectrumSelection();

    void ApplyDisplaySettings(const TDisplayProgramSettings& settings);
    // After the number formats changed (from their dialog or elsewhere).
    void FormatSettingsChanged(bool fromDialog);
    // The header of prints and exports; none without a ready chain.
    std::optional<TSpectrumHeaderInfo> HeaderInfo() const;
    // After changed well-scan thresholds: the raw data of a ready well-scanning chain again.
    void RecalculateRawData();

    // TKivoMainWindow.FillChannelSelection: the box from the chain; the tree's well-scan filter follows its first item.
    void FillChannelSelection(const TProcessChain* chain);
    const TChannelSelection& ChannelBox() const { return m_channelBox; }
    // An item of the channel box chosen: its channel and chromatic filter the tree's well-scan display.
    void ChannelChosen(int32_t index);
    // TKivoMainWindow.SetWellScanMode for the page that shows: on for the plate page in colour mode with the well-scan
    // display; the tree goes to its well-scan mode and back. Answers whether it is on.
    bool ApplyWellScanMode(TPageIndex page);
    // The plate's cycle box changed.
    void PlateCycleChanged();

private:
    void FillTableView();
    int32_t RowAt(TPageIndex page, int32_t x, int32_t y, std::optional<QRect>* target = nullptr) const;
    // The mode and the well-scan display set, then the view changed.
    void ChangeView(TPlateViewMode mode, bool wellScan);
    // The table's box on "Selected data".
    void ChooseSelectedData();

    TViewRefresh& m_refresh;
    IPlateViewController& m_plate;
    ITableViewController& m_table;
    TWorkflowGUIController& m_workflow;
    IDisplayControlsWindow& m_window;
    bool m_dragging = false;
    bool m_dragMoved = false;
    int32_t m_dragRow = -1;
    TChannelSelection m_channelBox;
    // The items' filters; the workflow tree points at one of them (or at the fallback).
    std::vector<std::unique_ptr<TChannelChromFilter>> m_channelFilters;
    std::unique_ptr<TChannelChromFilter> m_fallbackFilter;
};

} // namespace kivo
