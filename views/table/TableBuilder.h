#pragma once
// Builds the data table from the plate data source: the column descriptions, the grid's columns and the rows of
// one well each, for one cycle, all cycles or the cycles of the selected ranges.

#include "core/boxes/ProgressBoxes.h"
#include "model/PlateLayout.h"
#include "views/ViewContracts.h"
#include "views/table/TableColumns.h"
#include "views/table/TableRowObject.h"
#include "views/table/TableViewList.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kivo {

class TRows;
class TSpectraDataGroup;

// The two questions the builder asks a plate.
class ITablePlate {
public:
    virtual ~ITablePlate() = default;
    virtual int32_t GroupCount() const = 0;
    // False when the well is not found (outputs: not deactivated, no group, CONTID_UNDEF, no name).
    virtual bool GetWellLayoutInfo(int32_t row, int32_t col, bool& deactivated, QString& groupName, TContentID& content,
        QString& contentName) const = 0;
};

// The plate's own layout as the builder asks it: a well of a state other than 0 is deactivated.
class TLayoutTablePlate : public ITablePlate {
public:
    explicit TLayoutTablePlate(const IPlateLayoutInfo& layout)
        : m_layout(layout)
    { }
    int32_t GroupCount() const override { return m_layout.GroupCount(); }
    bool GetWellLayoutInfo(int32_t row, int32_t col, bool& deactivated, QString& groupName, TContentID& content,
        QString& contentName) const override;

private:
    const IPlateLayoutInfo& m_layout;
};

// The grid that shows the table, worked by the builder in this order: LockAndDisable, (SaveFilter), BeginUpdate,
// RemoveColumns, AddColumn per column, SetDataSource, (FitColumnWidths), (TakeUpReplicateFilter), EndUpdate,
// (LoadFilter), Unlock.
class ITableGridView {
public:
    virtual ~ITableGridView() = default;
    // Locks the canvas and disables the grid; Unlock undoes both.
    virtual void LockAndDisable() = 0;
    virtual void Unlock() = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual bool HasDataSource() const = 0;
    // Frees the data source and detaches it.
    virtual void ClearDataSource() = 0;
    virtual void SetDataSource(std::unique_ptr<TTableViewList> list) = 0;
    virtual void RemoveColumns() = 0;
    // wellColumn: may be moved by the user (and grouped, for "Content" and "Group").
    virtual void AddColumn(const THeader& header, bool wellColumn) = 0;
    // True when an active filter was saved.
    virtual bool SaveFilter() = 0;
    // Loads the saved filter back and switches it on.
    virtual void LoadFilter() = 0;
    // The filter text is empty: the replicate filter is set again.
    virtual bool FilterTextEmpty() const = 0;
    virtual void TakeUpReplicateFilter() = 0;
    virtual void FitColumnWidths() = 0;
};

// One visible data row of the row model, in display order.
struct TTableDataRow {
    QString Title;
    QString Caption; // the row model's caption; "Layout" in it marks a layout column
    int32_t Position = -1;
    quint32 Color = NoCellColor; // $00BBGGRR
    TColSettingsObj* Settings = nullptr;
    int32_t CycleCount = 0;
    // The times of the cycles in seconds (NaN: none); empty without cycle data.
    std::vector<double> CycleTimes;
};

// The visible rows of the row model (renumbered first) in display order. The cycle counts and times are read when
// withCycles (a kinetic run, or a table of all or of selected cycles); rows whose object is no ITableRowObject get no
// settings and no cycles.
std::vector<TTableDataRow> TableDataRows(TRows& rows, bool withCycles);

// The spectrum a spectrum table shows: -2 the blank-corrected spectra of the raw-data process, -1 its spectra,
// n >= 0 its n-th spectral kinetic calculation; nil when it has none. legendStart gets the caption start.
const TSpectraDataGroup* TableSpectrum(const TEvaluationProcess* rawData, int32_t selected, QString& legendStart);

class TTableBuilder {
public:
    // Builds when NeedsRebuild is set. cycle >= 0 that cycle, -1 all cycles, -2 those of SelectedRanges. Errors of
    // the source pass on after the grid is restored.
    void BuildTable(int32_t cycle, const ITablePlate& plate, bool layoutMode);

    THeaderArray Headers;
    int32_t PlateRows = 8;
    int32_t PlateCols = 12;
    IPlateDataSource* DataSource = nullptr;
    ITableGridView* Grid = nullptr;
    std::vector<TTableDataRow> DataRows;
    std::vector<std::pair<int32_t, int32_t>> SelectedRanges; // first and last cycle index
    bool LegendInHeader = true;
    bool ShowUnusedWells = false;
    bool HasDeactivated = false;
    bool GroupColumn = false;
    bool Kinetic = false;
    bool ReplicatesOnlyOnce = false;
    bool NeedsRebuild = true;
    // The cycle the grid's table shows: >= 0 that cycle, -1 all cycles, -2 those of the selected ranges.
    int32_t ShownCycle = 0;
    QColor FixedColor = QColor(0xF0, 0xF0, 0xF0);
    // The process type of the captions' cycle times; each cell's text follows the process that made its value.
    TProcessType ProcessType = tpRawData;
    TMessTypID MessType = TMessTypID(0);
    bool AdvancedMode = false;
    double TotalTime = 0; // seconds
    // The process chain is ready; without it the chain counts as ready.
    std::function<bool()> ChainReady;
    // Another build was asked for while this one ran: its result is not handed to the grid.
    std::function<bool()> Superseded;
    // Spectrum mode: one column per wavelength of Spectrum (none: the well columns only) instead of the data
    // columns; the text colours follow the wavelengths of RawSpectrum (Spectrum when nil).
    bool ShowSpectrum = false;
    const TSpectraDataGroup* Spectrum = nullptr;
    const TSpectraDataGroup* RawSpectrum = nullptr;
    QString SpectrumLegend; // the caption start with LegendInHeader
    // Progress: none while runs load; a box unless in automatic mode (AutomaticMode counts too).
    bool RunsLoading = false;
    bool AutoMode = false;

private:
    void AddDataColumns(THeaderArray& headers, const std::vector<TTableDataRow>& dataRows, int32_t cycle,
        const TCycleSelection& selection, int32_t fixedCount, TProgressBox* box, int32_t& position) const;
    // Steps of BuildTable.
    int32_t ColumnsPerWell(bool layoutMode);
    void FillGrid(THeaderArray headers, TWells wells, int32_t cycle, int32_t fixedCount);
    void AddWavelengthColumns(THeaderArray& headers) const;
    // Sets HasDeactivated.
    void AddRows(const std::vector<TTableDataRow>& dataRows, int32_t cycle, const TCycleSelection& selection,
        const ITablePlate& plate, int32_t fixedCount, TWells& wells, TProgressBox* box, int32_t& position,
        int32_t perWell);

    const TSpectraDataGroup* m_spectrum = nullptr; // the spectrum of the build running
};

} // namespace kivo
