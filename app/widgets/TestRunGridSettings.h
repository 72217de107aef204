#pragma once
// The test-run list's columns kept in the program user's settings ("TestRunsTableView"): their order (by the
// columns' names), the sorted column and the column filters of the window's grid. Which columns show stays
// KIVO.INI's choice, so a stored visibility is not applied.

#include "settings/UserSettingsGroups.h"

class QTableView;

namespace kivo {

class TTestRunSortProxy;

class TTestRunGridSettings : public ISettingsGridView {
public:
    TTestRunGridSettings(QTableView& grid, TTestRunSortProxy& sorted);

    QString GridViewName() const override { return QStringLiteral("TestRunsTableView"); }
    QString GridViewClass() const override { return QStringLiteral("TTestRunGridView"); }
    std::vector<TGridColumnState> GetGridColumns() const override;
    void RebuildGridColumns(const std::vector<std::pair<int32_t, bool>>& order) override;
    void SetGridColumnSortOrder(int32_t column, TColSortOrder order) override;
    // "(" caption ";" the filter text percent-encoded ")" for each filtered column.
    QString GetGridFilterText() const override;
    void ApplyGridFilterText(const QString& text) override;

private:
    QTableView& m_grid;
    TTestRunSortProxy& m_sorted;
};

} // namespace kivo
