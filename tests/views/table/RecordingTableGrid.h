/*
 * Takes the place of the real grid, so that tests can compare the sequence of calls as a list of
 * words and look into the table that was handed over. Removing columns or clearing the source
 * really empties what is kept, so the contents match the calls.
 */
#pragma once
// The grid of the table tests: it records the builder's calls in order and keeps the data source and columns.

#include "views/table/TableBuilder.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace kivo::test {

// Records the calls in order and keeps the data source.
class RecordingTableGrid : public ITableGridView {
public:
    QStringList calls;
    // Owned by the grid: pointers taken from it end with the next source or clear.
    std::unique_ptr<TTableViewList> list;
    std::vector<THeader> columns;
    std::vector<bool> wellColumns;
    // The answer of SaveFilter; when true, the tests expect a "load" after the build.
    bool filterActive = false;

    void LockAndDisable() override { calls << "lock"; }
    void Unlock() override { calls << "unlock"; }
    void BeginUpdate() override { calls << "begin"; }
    void EndUpdate() override { calls << "end"; }
    bool HasDataSource() const override { return list != nullptr; }
    void ClearDataSource() override
    {
        calls << "clear";
        list.reset();
    }
    void SetDataSource(std::unique_ptr<TTableViewList> l) override
    {
        calls << "source";
        list = std::move(l);
    }
    // Both vectors are emptied together, since one index serves both.
    void RemoveColumns() override
    {
        calls << "remove";
        columns.clear();
        wellColumns.clear();
    }
    // Leaves no word in the calls, so the expected sequence doesn't depend on the number of
    // columns.
    void AddColumn(const THeader& header, bool wellColumn) override
    {
        columns.push_back(header);
        wellColumns.push_back(wellColumn);
    }
    bool SaveFilter() override
    {
        calls << "save";
        return filterActive;
    }
    void LoadFilter() override { calls << "load"; }
    bool FilterTextEmpty() const override { return true; }
    void TakeUpReplicateFilter() override { calls << "replicates"; }
    void FitColumnWidths() override { calls << "fit"; }

    QStringList Captions() const
    {
        QStringList out;
        for (const THeader& h : columns)
            out << h.Caption;
        return out;
    }
};

} // namespace kivo::test
