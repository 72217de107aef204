#pragma once
// What the main window and the upper GUI folders ask of the plate, table and protocol views: the data source a
// plate view reads (IPlateDataSource, answered by the workflow tree controller, the layout editor and the layout
// preview), the workflow controller's process lists (IWorkflowProcesses, answered by the main window's tree
// controller), the view controllers, and the well statistic, "Add Wavelength" and colour dialogs. The widgets that
// show them live in views/widgets; everything here is QtCore.

#include "core/BaseClasses.h"
#include "core/Enumerations.h"
#include "core/settings/FormSettings.h"
#include "engine/ProcessManager.h"
#include "output/HeaderInfo.h"
#include "views/ValueContainer.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kivo {

class IRangeCreationObserver;
class TEvaluationProcess;
class THeaderFooterTable;
class TParameterList;
class TPlate;
class TProcessChain;
class TRows;
class TWell;

// Per line of a well cell the well's content; CONTID_UNDEF: the line has no data.
using TRowContent = std::vector<TContentID>;
// Processes by their captions, in the order shown; the processes are not owned.
using TProcessCaptionList = std::vector<std::pair<QString, TEvaluationProcess*>>;
using TProcessList = std::vector<TEvaluationProcess*>;

// Four operations, in this order; the implementers' owners free them.
class IPlateDataSource {
public:
    virtual ~IPlateDataSource() = default;
    // col and row 1-based. Before the call the caller sizes lines and rowContent to the lines it wants (lines
    // empty, contents CONTID_UNDEF); the source fills the lines it has data for. False when the source delivered
    // nothing. The caller may keep the cells; well-scan cells stay in the source's cache.
    virtual bool GetValues(int32_t col, int32_t row, TLines& lines, int32_t& groupColorIndex, TRowContent& rowContent,
        double& minValue, double& maxValue, bool& deactivated, bool spectrumMode, bool withUnits, bool useSelMode,
        uint8_t selMode, int32_t plateIndex)
        = 0;
    // GetValues of plate 0 as the plate asks it (no units, selection mode 0, forced) for a view that shows the one
    // cycle: a source may fill only that cycle's entry of a line (the last one for a cycle past the end) and the
    // first, and leave the others empty and the captions unset (the plate shows values only). The default answers
    // every cycle.
    virtual bool GetCycleValues(int32_t col, int32_t row, int32_t cycle, TLines& lines, int32_t& groupColorIndex,
        TRowContent& rowContent, double& minValue, double& maxValue, bool& deactivated)
    {
        return GetValues(
            col, row, lines, groupColorIndex, rowContent, minValue, maxValue, deactivated, false, false, true, 0, 0);
    }
    // GetValues as a table of the one cycle asks it (units, selection mode 0, forced, plate 0): as GetCycleValues, a
    // source may fill only that cycle's entry of a data line and the first, and leave the captions unset (the table
    // reads no caption of a cell). The default answers every cycle.
    virtual bool GetTableCycleValues(int32_t col, int32_t row, int32_t cycle, TLines& lines, int32_t& groupColorIndex,
        TRowContent& rowContent, double& minValue, double& maxValue, bool& deactivated)
    {
        return GetValues(
            col, row, lines, groupColorIndex, rowContent, minValue, maxValue, deactivated, false, true, true, 0, 0);
    }
    // The well's lines as a source that holds every well whole keeps them, read in place without a copy until the
    // source changes; the other answers as GetValues gives them. Nil (the default): ask GetValues.
    virtual const TLines* KeptLines(int32_t /*col*/, int32_t /*row*/, int32_t& /*groupColorIndex*/,
        TRowContent& /*rowContent*/, double& /*minValue*/, double& /*maxValue*/, bool& /*deactivated*/)
    {
        return nullptr;
    }
    // Appends numbers that stay the same exactly while GetCycleValues answers as before for every well and cycle:
    // the wells' places, contents, groups and states, the lines' nodes, their values with flags and formats. A view
    // of one cycle keeps what it drew while they do (the program's number formats, which the texts also read, it
    // checks itself). False (the default): the source has none, and a view asks again at every paint.
    virtual bool CycleValuesKey(std::vector<uint64_t>& /*key*/) { return false; }
    // The lines of the well's hint; none (nil) from sources without hints.
    virtual std::optional<QStringList> GetWellInfos(int32_t col, int32_t row, int32_t plateIndex) = 0;
    // Switches the source's own display filter off (true) or on again.
    virtual void IgnoreSelMode(bool value) = 0;
    // The result of the well-scan details window: the edited cell and the chosen statistic.
    virtual void SetValue(TWellScanningValue* cell, TStatCalc method) = 0;
};

// The process lists of the workflow tree controller that views and dialogs offer as inputs.
class IWorkflowProcesses {
public:
    virtual ~IWorkflowProcesses() = default;
    // The processes of the chain's workflow nodes in tree order.
    virtual TProcessList GetChainProcesses(int32_t chainNumber) = 0;
    // The chain's processes in tree order, each once, whose type is allowed; needsData: only those with data
    // groups; needsCycles: only those with several cycles; leaveOutBaseline: no baseline corrections.
    virtual TProcessCaptionList GetChainProcessList(
        TProcessChain* chain, const TProcessTypes& allowed, bool needsData, bool needsCycles, bool leaveOutBaseline)
        = 0;
    // Sets the used diameter of every well-scan cell of the current run.
    virtual void SetWellBorder(double diameter) = 0;
};

// The plate colour settings; colours are $00BBGGRR. A plain record each holder copies whole.
struct TPlateColorSettings {
    uint8_t Mode = 2; // 0 two colours, 1 three colours, 2 gradient
    quint32 StartColorG = 0x00FF00;
    quint32 EndColorG = 0x0000FF;
    bool RainbowG = false;
    double StartValG = 0;
    double EndValG = 65000;
    double DataMinimum = 0; // set by the plate view, not stored
    double DataMaximum = 0;
    bool AutoScaleG = true;
    quint32 UpperColor3 = 0x00FF00;
    quint32 MidColor3 = 0x00FFFF;
    quint32 LowerColor3 = 0x0000FF;
    double UpperBound3 = 40000;
    double LowerBound3 = 20000;
    quint32 UpperColor2 = 0x00FF00;
    quint32 LowerColor2 = 0x0000FF;
    double Threshold2 = 30000;
    uint8_t ShowValues = 0; // well-scan details: 0 colours, 1 values, 2 3-D chart
    friend bool operator==(const TPlateColorSettings&, const TPlateColorSettings&) = default;
};

// The callbacks a plate view controller fires; empty ones are not called.
struct TPlateViewEvents {
    std::function<void(int32_t& cycle, int32_t& viewMode)> OnGetViewState;
    std::function<void()> OnChange;
    std::function<void(const TCellArray& marked)> OnToggleWells;
    std::function<void(int32_t row, int32_t col)> OnSelectWell;
    std::function<void(int32_t row, int32_t col)> OnUnselectWell;
};

// The microplate view's controller (TPlateViewController). Rows and columns 1-based; the grid draws through it.
class IPlateViewController {
public:
    virtual ~IPlateViewController() = default;
    virtual void Attach(IPlateDataSource* dataSource, TRows* rows) = 0;
    virtual void SetEvents(const TPlateViewEvents& events) = 0;
    virtual void SetPlate(const TPlate* plate) = 0;
    virtual void SetGridSize(int32_t columns, int32_t rows, bool fromPlate) = 0;
    virtual void SetRows(TRows* rows) = 0;
    virtual TPlateColorSettings GetColorSettings() const = 0;
    virtual void SetColorSettings(const TPlateColorSettings& settings) = 0;
    virtual void ApplyDialogColorSettings() = 0;
    virtual void SetValueRange(double minimum, double maximum) = 0;
    virtual void UpdateValueRange(double minimum, double maximum) = 0;
    virtual void SetDetailsCaption(const QString& text) = 0;
    virtual void SetLegendInFirstColumn(bool on) = 0;
    virtual bool GetLegendInFirstColumn() const = 0;
    virtual void SetRowColorsInLegend(bool on) = 0;
    virtual int32_t GetZoomPercent() const = 0;
    virtual void SetZoomPercent(double percent) = 0;
    virtual void Zoom(bool zoomIn) = 0;
    // Set by the zoom handlers while they work; the largest zoom is reached.
    virtual void SetZoomBusy(bool busy) = 0;
    virtual bool IsZoomBusy() const = 0;
    virtual bool IsMaxZoomReached() const = 0;
    virtual void UpdateLayout() = 0;
    virtual void InvalidateCache() = 0;
    virtual void ClearCache() = 0;
    virtual void Redraw() = 0;
    virtual void RefreshWellDetails(int32_t cycle, TRows* rows) = 0;
    virtual void ShowWellScanDetails(int32_t col, int32_t row, int32_t cycle) = 0;
    // The header and footer the well-scan window prints with (borrowed; nil for none).
    virtual void SetWellScanPrintTables(THeaderFooterTable* /*header*/, THeaderFooterTable* /*footer*/) { }
    virtual void ToggleMarkedWells() = 0;
    // Index in the selected or marked wells; -1 when absent.
    virtual int32_t FindSelectedCell(int32_t row, int32_t col) const = 0;
    virtual int32_t FindMarkedCell(int32_t row, int32_t col) const = 0;
    virtual void SelectCell(int32_t row, int32_t col, bool addToSelection) = 0;
    virtual void UnselectCell(int32_t row, int32_t col, bool removeFromSelection) = 0;
    virtual void ClearSelection(bool withEvents) = 0;
    virtual void UnmarkCellsOutsideRange(int32_t topRow, int32_t bottomRow, int32_t leftCol, int32_t rightCol) = 0;
    virtual TCellArray GetSelected() const = 0;
    virtual void ShowHint(int32_t row, int32_t col) = 0;
    virtual void HideHint() = 0;
    // One sheet per cycle name; the process list is the one shown.
    virtual void ExportToExcel(
        const QStringList& sheetNames, const THeaderInfo& header, bool wellScan, const TProcessList& processes)
        = 0;
};

// The boxes above the table that choose the cycles it shows, as the main window holds them. A nil getter: there is
// no such box.
struct TTableIntervalGroups {
    QStringList Texts; // item 0 all cycles, then one item per range of the chain
    QStringList Names; // per item its short description: the range's name (item 0: empty)
    std::vector<bool> Checks;
};
struct TTableCycleBox {
    bool Enabled = false;
    int32_t EntryCount = 0;
    int32_t ChosenCycle = 0; // the chosen entry's cycle number (1-based); 0 none
};
struct TTableCycleBoxes {
    std::function<TTableIntervalGroups()> GetIntervalGroups;
    // The controller refills the interval-group box (item 0 kept) and sets its checks.
    std::function<void(const TTableIntervalGroups& groups)> SetIntervalGroups;
    std::function<TTableCycleBox()> GetCycleBox;
};

// The table view's controller (TTableViewController). Its range observer is registered with the chain by the main
// window; its column filter is kept by the settings store (ITableFilterSettings).
class ITableViewController : public ITableFilterSettings {
public:
    virtual void Attach(IPlateDataSource* dataSource, TRows* rows) = 0;
    virtual void SetRows(TRows* rows) = 0;
    virtual void SetCycleBoxes(TTableCycleBoxes boxes) = 0;
    // Called before a build reads the rows: gives each visible row the texts of the data item it holds now (the
    // titles describe the item a row held when they were made, which may be another run's).
    virtual void SetRowTexts(std::function<void()> refresh) { (void)refresh; }
    // nil while there is none.
    virtual IRangeCreationObserver* GetRangeObserver() = 0;
    virtual void Rebuild() = 0;
    virtual void CollectSelectedRanges() = 0;
    virtual void UpdateIntervalGroups() = 0;
    // No interval group ticked and no range chosen, as for a run shown anew.
    virtual void ResetIntervalGroups() { UpdateIntervalGroups(); }
    // Each rebuilds when the value changes.
    virtual void SetShowUnusedWells(bool value) = 0;
    virtual bool GetShowUnusedWells() const = 0;
    virtual void SetLegendInHeader(bool value) = 0;
    virtual bool GetLegendInHeader() const = 0;
    virtual void SetShowSpectrum(bool value) = 0;
    virtual bool GetShowSpectrum() const = 0;
    virtual void SetFilterEnabled(bool value) = 0;
    // The value-column order changed; true when the table must be rebuilt.
    virtual bool ColumnMoved() = 0;
    // The display row of a column; -1 outside the columns.
    virtual int32_t GetColumnRowPosition(int32_t index) const = 0;
    virtual void FitColumnWidths() = 0;
    // 0 written, -1 refused or failed, -2 nothing written; the export tells the user each outcome (the automatic
    // mode logs them instead), so the caller says nothing more.
    virtual int32_t ExportCSV(const QString& fileName, const THeaderInfo& header, const TProcessList& processes) = 0;
    virtual void CopyToExcel(const TSpectrumHeaderInfo& header) = 0;
    virtual void ExportToExcel(const QString& sheetName, const TProcessList& processes, const THeaderInfo& header) = 0;
};

// The protocol, hidden-parameter and user-parameter pages.
class IParamViewController {
public:
    virtual ~IParamViewController() = default;
    // Nothing when the list is the one shown and force is off.
    virtual void Build(const TParameterList* parameters, bool force) = 0;
    virtual void Resize() = 0;
    // The owner re-lays the page out itself when the box changed size (once, at the new size); none: Resize.
    virtual void SetOnBoxResized(std::function<void()> handler) { (void)handler; }
    // The protocol and the hidden parameters; the user parameters do not export.
    virtual void ExportToExcel(const THeaderInfo& header) = 0;
    // The protocol's comment was edited (its text).
    virtual void SetOnCommentChanged(std::function<void(const QString& text)> handler) = 0;
    // The protocol page was shown (set): the first memo focus leaves the page at its top. Pages without memos
    // keep none.
    virtual void SetScrollToTopPending(bool pending) { (void)pending; }
    virtual bool ScrollToTopIsPending() const { return false; }
};

// "Select statistic method" (TWellStatDialog), shown non-modally.
class IWellStatDialog {
public:
    virtual ~IWellStatDialog() = default;
    virtual void SetOnConfirm(std::function<void(IWellStatDialog& dialog)> handler) = 0;
    // The process to change; nil: a new statistic.
    virtual void SetChangedProcess(TEvaluationProcess* process) = 0;
    virtual TEvaluationProcess* GetChangedProcess() const = 0;
    // An empty list changes nothing; otherwise the first entry is chosen.
    virtual void SetProcessList(const TProcessCaptionList& processes) = 0;
    virtual void SelectMethod(int32_t index) = 0;
    virtual TEvaluationProcess* GetSelectedProcess() const = 0;
    virtual TStatCalc GetMethod() const = 0;
    virtual void Show() = 0;
    virtual bool IsVisible() const = 0;
    virtual void Close() = 0;
};

// "Add Wavelength" (TAddWLDialog).
class IAddWavelengthDialog {
public:
    virtual ~IAddWavelengthDialog() = default;
    virtual void SetRange(double lowest, double highest) = 0;
    virtual void SelectMin() = 0;
    virtual void SelectMax() = 0;
    virtual void SelectWLEdit(double wavelength) = 0;
    // The label that tells the crosshair gave the wavelength.
    virtual void SetCrosshairLabelVisible(bool visible) = 0;
    // Modal; true after OK.
    virtual bool Execute() = 0;
    // "minY", "maxY", the wavelength as text, "allMinIdx" or "allMaxIdx"; empty after Cancel.
    virtual QString Selection() const = 0;
};

// "Color Settings" (TColorGradientDialog), modeless.
class IColorSettingsDialog {
public:
    virtual ~IColorSettingsDialog() = default;
    virtual void SetOnConfirm(std::function<void()> handler) = 0;
    virtual void SetSettings(const TPlateColorSettings& settings) = 0;
    virtual void ShowSettings(const TPlateColorSettings& settings) = 0;
    virtual TPlateColorSettings GetSettings() const = 0;
};

} // namespace kivo
