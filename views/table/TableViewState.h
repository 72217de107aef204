#pragma once
// The parts of the table view controller that need no chain and no grid: the cycle a rebuild shows, the colours of
// a cell, and the "Replicates only once" filter with the stored form of the column filter ("FilteredCols").

#include "core/FormSettings.h"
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
    bool hasTable() const;
    int32_t itemOf(const QString& caption) const;

    TTableDisplayRows& m_rows;
    TReplicateSource m_source;
    bool m_replicatesOnlyOnce = false;
    QString m_reportedText;
};

} // namespace kivo
