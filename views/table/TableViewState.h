#pragma once
// The parts of the table view controller that need no chain and no grid: the cycle a rebuild shows, the colours of
// a cell, and the "Replicates only once" filter with the stored form of the column filter ("FilteredCols").

#include "core/settings/FormSettings.h"
#include "views/table/TableDisplayRows.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kivo {

// The cycle box as a rebuild reads it.
struct TCycleBoxState {
    bool Exists = false;
    bool Enabled = false;
    int32_t EntryCount = 0;
    int32_t ChosenCycle = 0; // the chosen entry's cycle number (1-based); 0 none
};

// The cycle choice of a rebuild: -1 all cycles (no interval-group box, or its item 0 checked), -2 the selected
// ranges; an enabled cycle box with a chosen entry gives that cycle (0-based); no cycle box or fewer than two
// entries give cycle 0.
int32_t ChooseTableCycle(bool hasIntervalBox, bool allCyclesChecked, const TCycleBoxState& cycleBox);

struct TTableCellStyle {
    QColor Color = Qt::white;
    QColor TextColor = Qt::black;
    friend bool operator==(const TTableCellStyle&, const TTableCellStyle&) = default;
};

// The colours of a cell: deactivated wells light grey with grey text; else the group colour, in "Content" the
// content kind's text colour, a value not used grey text, a cell with a colour of its own that colour with a text
// colour that stands out. The default style outside the records.
TTableCellStyle TableCellStyle(const TTableViewList* list, int32_t record, int32_t valueIndex, bool contentColumn);

// One column of the view as the column settings read it, in view order.
struct TViewColumn {
    int32_t Item = -1; // the column's item: its header's DataIndex
    int32_t GroupIndex = -1;
    TColSortOrder SortOrder = soNone;
    int32_t Width = 0;
};

// True for the captions of the well columns.
bool IsWellColumnCaption(const QString& caption);

// Sorting, grouping or column order changed: each well column's settings take its group index and sort order, and
// its position while it stays inside the well area; one moved to the last well position or beyond stores that
// position (fixedCount - 1). True when one was moved beyond it, so that a rebuild puts it back.
bool StoreWellColumnSettings(const THeaderArray& headers, const std::vector<TViewColumn>& columns, int32_t fixedCount);

// A column's width changed: its settings store it; the view columns (indexes) that take the same width are
// returned: for a data or wavelength column every column from fixedCount on of its width group.
std::vector<int32_t> ColumnSizeChanged(
    const THeaderArray& headers, const std::vector<TViewColumn>& columns, int32_t column, int32_t fixedCount);

// The widths a fit gives the view columns (layout columns keep theirs): a stored width, the width of the column
// before for the rest of an auto-fitted width group, else autoFit(view column index).
std::vector<int32_t> FitColumnWidths(const THeaderArray& headers, const std::vector<TViewColumn>& columns,
    const std::function<int32_t(int32_t column)>& autoFit);
// The auto-fitted width: 65 for the first three columns, 60 for a fourth "Group", else 100; an unsorted column
// grows to its caption's widest line (captionWidth) + 42.
int32_t AutoFitColumnWidth(int32_t column, const QString& caption, bool sorted, int32_t captionWidth);

inline const QString ReplicateFilterValue = QStringLiteral("ROO");
inline const QString ReplicateFilterEntry = QStringLiteral("(Replicates only once) ");
inline const QString ReplicateFilterDisplay = QStringLiteral("Replicates displayed only once");
inline const QString ReplicateFilterSetting = QStringLiteral("Replicates only once");

// The replicate filter over the display rows, and the filter's stored form.
class TTableFilterState : public ITableFilterSettings {
public:
    // The first well of every content of the plate's groups; nothing when the plate has no replicates (or no
    // chain is ready).
    using TReplicateSource = std::function<std::optional<std::vector<TReplicateWell>>()>;

    explicit TTableFilterState(TTableDisplayRows& rows)
        : m_rows(rows)
    { }
    void SetReplicateSource(TReplicateSource source) { m_source = std::move(source); }

    bool ReplicatesOnlyOnce() const { return m_replicatesOnlyOnce; }
    // Whether the "Content" filter list offers "(Replicates only once) ".
    bool OffersReplicateEntry() const;
    // A pick in the "Content" filter list's user entries: "ROO" builds the replicate filter (when the plate has
    // replicates and the table has the well columns), any other value clears the whole filter; the flag follows.
    void UserFiltering(const QString& value);
    // The filter changed: an empty filter ends the replicate filter.
    void FilterChanged();
    // Off switches the filter off, on takes the replicate filter up again; without a table only the flag is kept.
    void SetFilterEnabled(bool value);
    // After a build: a set flag with an empty filter takes the replicate filter up again.
    void TakeUpReplicateFilter();
    // The filter line: the replicate part shown as "Replicates displayed only once".
    QString FilterLineText() const;

    QString GetFilterSettingText() const override;
    // A text the filter cannot read switches the filter off; each such text is reported once.
    void ApplyFilterSettingText(const QString& text) override;

private:
    bool HasTable() const;
    int32_t ItemOf(const QString& caption) const;

    TTableDisplayRows& m_rows;
    TReplicateSource m_source;
    bool m_replicatesOnlyOnce = false;
    QString m_reportedText;
};

} // namespace kivo
