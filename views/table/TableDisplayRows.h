#pragma once
// What the table grid shows of a built table: the rows that pass the column filter, stably sorted by the sort keys
// and grouped on "Content" and "Group", with group rows that carry their level, caption and value and collapse.

#include "views/table/TableViewList.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace kivo {

// The sort comparison of two cell values of the column with this value index: "Content" (2) by sample name, so
// that X2 sorts before X10; the row letter (0) and the "Group" column by the generic comparison; any other column
// as numbers. -1, 0 or 1.
int CompareTableValues(const QVariant& a, const QVariant& b, int32_t valueIndex, bool groupColumn);

// A caption on one line: CR and LF each become a blank.
QString SingleLineCaption(const QString& caption);

enum class TFilterOperator : uint8_t {
    Equal,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    Like,
    NotLike,
    Blank,
    NonBlank
};

struct TFilterCondition {
    TFilterOperator Operator = TFilterOperator::Equal;
    QString Value; // a display text; "%" and "_" are wildcards of Like and NotLike
    friend bool operator==(const TFilterCondition&, const TFilterCondition&) = default;
};

// The filter of one column: one condition, or two joined by AND or OR ("(Custom...)").
struct TColumnFilter {
    int32_t Item = -1;
    QString Caption; // the column's caption, how the stored form finds the column again
    TFilterCondition First;
    std::optional<TFilterCondition> Second;
    bool OrJoin = false;
    friend bool operator==(const TColumnFilter&, const TColumnFilter&) = default;
};

// The first well of one content, as the replicate filter keeps it.
struct TReplicateWell {
    QString Row; // the row letter
    QString Col; // the column number as text
    friend bool operator==(const TReplicateWell&, const TReplicateWell&) = default;
};

// The column conditions (all must hold) and the replicate OR-list (a row passes when its well is one of them).
class TTableFilter {
public:
    using TCompare = std::function<int(const QVariant& a, const QVariant& b, int32_t item)>;

    bool IsEmpty() const { return m_columns.empty() && !m_replicates; }
    void Clear();
    // Replaces the filter of the column; a filter without a valid item is ignored.
    void SetColumnFilter(const TColumnFilter& filter);
    // A pick in the column's filter list: the column shows the rows with this display text.
    void PickValue(int32_t item, const QString& caption, const QString& displayText);
    void ClearColumn(int32_t item);
    const std::vector<TColumnFilter>& ColumnFilters() const { return m_columns; }
    const TColumnFilter* ColumnFilter(int32_t item) const;

    // The OR-list over the items of "Well\nRow" and "Well\nCol".
    void SetReplicateWells(std::vector<TReplicateWell> wells, int32_t rowItem, int32_t colItem);
    bool HasReplicateWells() const { return m_replicates.has_value(); }
    void ClearReplicateWells() { m_replicates.reset(); }

    bool Accepts(const TTableViewList& list, int32_t record, const TCompare& compare) const;

    // The filter line's text: the column conditions, then the replicate OR-list; empty without a filter.
    QString Text() const;
    // The replicate OR-list's part of Text.
    QString ReplicateText() const;

    // The stored form of the column conditions (the replicate filter is stored by its own name); empty without.
    QString ToSettingText() const;
    // Reads a stored form against the columns' captions (by item); nothing when the text cannot be read or names
    // a column that is not there.
    static std::optional<TTableFilter> FromSettingText(const QString& text, const QStringList& captions);

private:
    struct TReplicates {
        std::vector<TReplicateWell> Wells;
        int32_t RowItem = -1;
        int32_t ColItem = -1;
    };
    std::vector<TColumnFilter> m_columns;
    std::optional<TReplicates> m_replicates;
};

struct TSortKey {
    int32_t Item = -1;
    bool Descending = false;
    friend bool operator==(const TSortKey&, const TSortKey&) = default;
};

// One row of the grid: a data row (the record) or a group row.
struct TDisplayRow {
    bool IsGroup = false;
    int32_t Record = -1; // data rows: the record; group rows: the group's first record
    int32_t Level = 0; // group rows: 0 for the outer group; data rows: the number of groups
    QString Caption; // group rows: the column caption on one line, " : " and the value's display text
    QVariant Value; // group rows: the grouped value
    int32_t Count = 0; // group rows: the data rows of the group
    bool Collapsed = false;
};

class TTableDisplayRows {
public:
    using TCompare = TTableFilter::TCompare;

    // The list is not owned; Update after it changes.
    void SetList(const TTableViewList* list);
    const TTableViewList* List() const { return m_list; }
    // The comparison of sorting and grouping; the generic comparison without one.
    void SetCompare(TCompare compare) { m_compare = std::move(compare); }

    TTableFilter& Filter() { return m_filter; }
    const TTableFilter& Filter() const { return m_filter; }
    bool FilterEnabled() const { return m_filterEnabled; }
    void SetFilterEnabled(bool enabled) { m_filterEnabled = enabled; }

    const std::vector<TSortKey>& SortKeys() const { return m_sortKeys; }
    void SetSortKeys(std::vector<TSortKey> keys) { m_sortKeys = std::move(keys); }
    // A header click: the column becomes the only key, or turns its order when it is that already; with addKey
    // (Shift) it is added as the last key, or turns its order when it is a key already.
    void SortByHeaderClick(int32_t item, bool addKey);

    const std::vector<int32_t>& GroupItems() const { return m_groupItems; }
    // Groups by the items in this order (outer first); an invalid item is left out.
    void SetGroupItems(std::vector<int32_t> items);

    // Filters, sorts and groups anew; collapsed groups stay collapsed while their value path stays.
    void Update();

    const std::vector<TDisplayRow>& Rows() const { return m_rows; }
    // Collapses or expands the group row at this position; nothing for a data row.
    void SetCollapsed(int32_t row, bool collapsed);
    // The records of the data rows in display order, collapsed groups included: what the exports write.
    std::vector<int32_t> DataRecords() const { return m_records; }

private:
    int Compare(const QVariant& a, const QVariant& b, int32_t item) const;
    QString GroupPath(int32_t record, size_t levels) const;

    const TTableViewList* m_list = nullptr;
    TCompare m_compare;
    TTableFilter m_filter;
    bool m_filterEnabled = true;
    std::vector<TSortKey> m_sortKeys;
    std::vector<int32_t> m_groupItems;
    std::vector<TDisplayRow> m_rows;
    std::vector<int32_t> m_records;
    std::set<QString> m_collapsed; // value paths of collapsed groups
};

} // namespace kivo
