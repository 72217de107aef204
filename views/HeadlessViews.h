/*
 * Gives the view interfaces bodies that work without a window. The plate controller holds real
 * state: its data source, rows, grid size, colours and cell lists, which a page can read back and
 * follow through OnRedraw. The parameter controller and the dialogs mostly drop what they are
 * given and return fixed answers, so calling code runs on without a user. The factory at the end
 * is what callers use to get these objects through their interfaces.
 */
#pragma once
// The views of the program run without widgets (and of tests that need no windows): the table view controller is
// the real one; the other controllers keep what they are attached to (the headless pages show it) and otherwise
// answer nothing, dialogs are never confirmed. The widgets' factory (InstallViewsWidgets) builds on this one.

#include "views/ViewsFactory.h"

namespace kivo {

// Methods that concern drawing, zoom, hints and export are empty; those for the data source, rows,
// grid, colours and cells keep their values. Attach, SetPlate and SetGridSize also report the
// change through Redraw.
class THeadlessPlateViewController : public IPlateViewController {
public:
    void Attach(IPlateDataSource* dataSource, TRows* rows) override;
    // The events are not stored, so this controller never calls them.
    void SetEvents(const TPlateViewEvents&) override { }
    void SetPlate(const TPlate* plate) override;
    void SetGridSize(int32_t columns, int32_t rows, bool fromPlate) override;
    // Swaps the rows without a Redraw, unlike Attach; a caller that wants a repaint has to ask for
    // it.
    void SetRows(TRows* rows) override { m_rows = rows; }
    TPlateColorSettings GetColorSettings() const override { return m_colors; }
    // The colours are kept only so that GetColorSettings returns them; setting them triggers no
    // Redraw.
    void SetColorSettings(const TPlateColorSettings& settings) override { m_colors = settings; }
    void ApplyDialogColorSettings() override { }
    void SetValueRange(double, double) override { }
    void UpdateValueRange(double, double) override { }
    void SetDetailsCaption(const QString&) override { }
    void SetLegendInFirstColumn(bool) override { }
    // Stays false whatever SetLegendInFirstColumn was given.
    bool GetLegendInFirstColumn() const override { return false; }
    void SetRowColorsInLegend(bool) override { }
    // A fixed 0, not a real zoom level: code that divides by the zoom must allow for it.
    int32_t GetZoomPercent() const override { return 0; }
    void SetZoomPercent(double) override { }
    void Zoom(bool) override { }
    void SetZoomBusy(bool) override { }
    // Never busy, even after SetZoomBusy(true), so code that waits for the zoom to end is not held
    // up.
    bool IsZoomBusy() const override { return false; }
    bool IsMaxZoomReached() const override { return false; }
    void UpdateLayout() override { }
    void InvalidateCache() override { }
    void ClearCache() override { }
    void Redraw() override;
    void RefreshWellDetails(int32_t, TRows*) override { }
    void ShowWellScanDetails(int32_t, int32_t, int32_t) override { }
    void ToggleMarkedWells() override { }
    // The selection is kept so the page's mouse handling shows; marked cells are the live rectangle of a drag.
    int32_t FindSelectedCell(int32_t row, int32_t col) const override;
    int32_t FindMarkedCell(int32_t row, int32_t col) const override;
    void SelectCell(int32_t row, int32_t col, bool addToSelection) override;
    void UnselectCell(int32_t row, int32_t col, bool removeFromSelection) override;
    // Empties the selected and the marked cells alike; withEvents has no effect, as no events are
    // kept.
    void ClearSelection(bool withEvents) override;
    void UnmarkCellsOutsideRange(int32_t topRow, int32_t bottomRow, int32_t leftCol, int32_t rightCol) override;
    // Returns a copy, so a caller can walk through it while it selects or unselects cells.
    TCellArray GetSelected() const override { return m_selected; }
    TCellArray GetMarked() const { return m_marked; }
    void ShowHint(int32_t, int32_t) override { }
    void HideHint() override { }
    void ExportToExcel(const QStringList&, const THeaderInfo&, bool, const TProcessList&) override { }

    // What the headless plate page (TPlatePlaceholder) shows.
    IPlateDataSource* DataSource() const { return m_dataSource; }
    // The rows object last attached or set, null before that. It is not the row count of the grid,
    // which is GridRows.
    TRows* Rows() const { return m_rows; }
    // Never negative, and 0 until a plate or a size is set.
    int32_t GridColumns() const { return m_columns; }
    int32_t GridRows() const { return m_gridRows; }
    // Called by Redraw and by every change of the grid; the headless plate page repaints.
    std::function<void()> OnRedraw;

private:
    // The three pointers are borrowed: this class never deletes them, so their owners must keep
    // the objects alive or replace the pointers first.
    IPlateDataSource* m_dataSource = nullptr;
    TRows* m_rows = nullptr;
    // Kept after SetPlate because a later SetGridSize with fromPlate reads the size from it again.
    const TPlate* m_plate = nullptr;
    int32_t m_columns = 0;
    int32_t m_gridRows = 0;
    TPlateColorSettings m_colors;
    // In the order in which the cells were selected, without duplicates, since SelectCell looks a
    // cell up before adding it.
    TCellArray m_selected;
    // Selecting a cell removes it from here, but marking a selected cell leaves it in both lists.
    TCellArray m_marked;
};

// A table controller with no state: the setters drop their values, so each getter returns a
// constant.
class THeadlessTableViewController : public ITableViewController {
public:
    QString GetFilterSettingText() const override { return {}; }
    void ApplyFilterSettingText(const QString&) override { }
    void Attach(IPlateDataSource*, TRows*) override { }
    void SetRows(TRows*) override { }
    void SetCycleBoxes(TTableCycleBoxes) override { }
    // There is no observer, so the caller must be ready for null.
    IRangeCreationObserver* GetRangeObserver() override { return nullptr; }
    void Rebuild() override { }
    void CollectSelectedRanges() override { }
    void UpdateIntervalGroups() override { }
    void SetShowUnusedWells(bool) override { }
    bool GetShowUnusedWells() const override { return false; }
    void SetLegendInHeader(bool) override { }
    // True even after SetLegendInHeader(false), while the other two flags read false.
    bool GetLegendInHeader() const override { return true; }
    void SetShowSpectrum(bool) override { }
    bool GetShowSpectrum() const override { return false; }
    void SetFilterEnabled(bool) override { }
    bool ColumnMoved() override { return false; }
    // The answer is -1 for any column, as no columns exist here.
    int32_t GetColumnRowPosition(int32_t) const override { return -1; }
    void FitColumnWidths() override { }
    // Writes no file and returns -2 whatever the arguments.
    int32_t ExportCSV(const QString&, const THeaderInfo&, const TProcessList&) override { return -2; }
    void CopyToExcel(const TSpectrumHeaderInfo&) override { }
    void ExportToExcel(const QString&, const TProcessList&, const THeaderInfo&) override { }
};

// Serves the protocol, technical and user parameter views alike. The comment callback is dropped
// and so never runs.
class THeadlessParamViewController : public IParamViewController {
public:
    void Build(const TParameterList*, bool) override { }
    void Resize() override { }
    void ExportToExcel(const THeaderInfo&) override { }
    void SetOnCommentChanged(std::function<void(const QString&)>) override { }
};

// The confirm callback is not stored, so Show can never lead to a confirmation. Only the changed
// process is remembered.
class THeadlessWellStatDialog : public IWellStatDialog {
public:
    void SetOnConfirm(std::function<void(IWellStatDialog&)>) override { }
    // The process is borrowed and may be null, which is also the value at the start.
    void SetChangedProcess(TEvaluationProcess* process) override { m_changed = process; }
    TEvaluationProcess* GetChangedProcess() const override { return m_changed; }
    void SetProcessList(const TProcessCaptionList&) override { }
    void SelectMethod(int32_t) override { }
    // Null whatever list or method was set before; only the changed process can be read back.
    TEvaluationProcess* GetSelectedProcess() const override { return nullptr; }
    TStatCalc GetMethod() const override { return CALCID_AVG; }
    void Show() override { }
    bool IsVisible() const override { return false; }
    void Close() override { }

private:
    TEvaluationProcess* m_changed = nullptr;
};

class THeadlessAddWavelengthDialog : public IAddWavelengthDialog {
public:
    void SetRange(double, double) override { }
    void SelectMin() override { }
    void SelectMax() override { }
    void SelectWLEdit(double) override { }
    void SetCrosshairLabelVisible(bool) override { }
    // Returns at once with false, as if the user had cancelled; Selection is then empty.
    bool Execute() override { return false; }
    QString Selection() const override { return {}; }
};

// Setting and showing both store the settings, so GetSettings returns the last ones given by
// either. The confirm callback is dropped.
class THeadlessColorSettingsDialog : public IColorSettingsDialog {
public:
    void SetOnConfirm(std::function<void()>) override { }
    void SetSettings(const TPlateColorSettings& settings) override { m_settings = settings; }
    void ShowSettings(const TPlateColorSettings& settings) override { m_settings = settings; }
    TPlateColorSettings GetSettings() const override { return m_settings; }

private:
    TPlateColorSettings m_settings;
};

// Holds no state of its own. Well details have no object here: showing and closing them does
// nothing.
class THeadlessViewsFactory : public IViewsFactory {
public:
    std::unique_ptr<IPlateViewController> CreatePlateViewController(const QString& name) override;
    std::unique_ptr<ITableViewController> CreateTableViewController() override;
    std::unique_ptr<IParamViewController> CreateProtocolViewController() override;
    std::unique_ptr<IParamViewController> CreateTechParamViewController() override;
    std::unique_ptr<IParamViewController> CreateUserParamViewController() override;
    std::unique_ptr<IWellStatDialog> CreateWellStatDialog() override;
    std::unique_ptr<IAddWavelengthDialog> CreateAddWavelengthDialog() override;
    std::unique_ptr<IColorSettingsDialog> CreateColorSettingsDialog(const std::vector<int32_t>& helpContexts) override;
    void ShowWellDetails(const TWell*, TRows*, const TPlate*, IPlateDataSource*, int32_t, int32_t) override { }
    void CloseWellDetails() override { }
};

} // namespace kivo
