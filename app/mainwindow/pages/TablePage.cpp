/*
 * Carries the table page's actions to the table controller and the window's hooks, and names what
 * it exports. A moved column becomes a move of a display row, worked out from its new neighbours,
 * and then one refresh of the views. Both exports ask for the header information first and do
 * nothing without it. Missing hooks are skipped or replaced by a plain default.
 */
#include "app/mainwindow/pages/TablePage.h"

#include "core/ExportNames.h"
#include "core/GlobalPaths.h"
#include "core/SystemUtils.h"
#include "core/boxes/UserMessages.h"
#include "engine/ProcessChain.h"

#include <algorithm>

namespace kivo {

int32_t TableColumnMoveTarget(int32_t movedRow, int32_t leftRow, int32_t rightRow, int32_t visibleRows)
{
    // With columns on rows 0, 1 and 2, moving row 0 between the others gives the left row, 1,
    // since the rows between shift up. Moving row 2 between 0 and 1 gives the right row, 1. At the
    // front, the left -1 leads to the right neighbour.
    int32_t target = leftRow;
    if (movedRow >= target)
        target = rightRow;
    // Two neighbours without a row give -1 and so row 0, as does a table with no visible rows.
    return std::clamp(target, 0, std::max(0, visibleRows - 1));
}

QString TableExcelCaption(const QString& cycleWord, const QStringList& groupItems, const std::vector<bool>& checks,
    const QString& chosenCycleText)
{
    // Checks without a matching item, or items without a check, are ignored.
    std::vector<int> ticked;
    for (size_t i = 0; i < checks.size() && i < size_t(groupItems.size()); ++i)
        if (checks[i])
            ticked.push_back(int(i));
    if (ticked.empty())
        return chosenCycleText.isEmpty() ? QStringLiteral("End point") : cycleWord + QLatin1Char(' ') + chosenCycleText;
    // The first item stands for all intervals and wins over further ticks: 0 and 2 ticked still
    // give the "All" caption.
    if (ticked.front() == 0)
        return QStringLiteral("All ") + cycleWord + QLatin1Char('s');
    if (ticked.size() == 1)
        return groupItems[ticked.front()];
    return QStringLiteral("Range ") + cycleWord + QLatin1Char('s');
}

QString TableCsvExportFile(const TProcessChain& chain, QString* name, QString* error)
{
    ForceDirectory(ExportDir);
    // The default is written back to the global pattern, so later exports use it too.
    if (ExportNamePattern.isEmpty())
        ExportNamePattern = GetExportNamePatterns().value(0);
    const QString built = chain.BuildExportFileName(ExportNamePattern) + QLatin1Char('.') + ExportFormat;
    // Set before the path is checked, because ExportCsv names the file in its error message when
    // no path comes back.
    if (name)
        *name = built;
    return MakeExportFilePath(ExportDir, built, error);
}

TTablePage::TTablePage(ITableViewController& table, TTablePageHooks hooks)
    : m_table(table)
    , m_hooks(std::move(hooks))
{ }

void TTablePage::OnlyUsedWellsClicked(bool checked)
{
    // The box and the controller's flag are opposites: ticking it while unused wells show compares
    // true with false and switches them off.
    if (m_table.GetShowUnusedWells() != !checked)
        m_table.SetShowUnusedWells(!checked);
}

void TTablePage::ColumnMoved(int32_t column, int32_t leftColumn, int32_t rightColumn, bool showsSpectra)
{
    if (showsSpectra)
        return;
    // The controller is told of every move outside spectra, though its answer matters just for
    // columns without a display row.
    const bool orderChanged = m_table.ColumnMoved();
    const int32_t row = m_table.GetColumnRowPosition(column);
    if (row >= 0) {
        const int32_t left = leftColumn >= 0 ? m_table.GetColumnRowPosition(leftColumn) : -1;
        const int32_t right = rightColumn >= 0 ? m_table.GetColumnRowPosition(rightColumn) : -1;
        const int32_t visible = m_hooks.VisibleDisplayRows ? m_hooks.VisibleDisplayRows() : 0;
        if (m_hooks.MoveDisplayRow)
            m_hooks.MoveDisplayRow(row, TableColumnMoveTarget(row, left, right, visible));
        // This refresh takes the place of the table's own; without the hook, the table refresh at
        // the end is used.
        if (m_hooks.RefreshLegendAndViews) {
            m_hooks.RefreshLegendAndViews();
            return;
        }
    } else if (!orderChanged) {
        return;
    }
    if (m_hooks.RefreshTableView)
        m_hooks.RefreshTableView();
}

void TTablePage::CycleChosen(int32_t index, bool treeUpdating, bool tablePageActive)
{
    m_table.CollectSelectedRanges();
    if (!treeUpdating && tablePageActive) {
        // A negative index means no item and isn't stored, but the table is still rebuilt.
        if (index >= 0 && m_hooks.StoreCycleIndex)
            m_hooks.StoreCycleIndex(index);
        m_table.Rebuild();
    }
    if (m_hooks.ShowProcessInfo)
        m_hooks.ShowProcessInfo();
}

QString TTablePage::ExportCsv(const TProcessChain* chain)
{
    if (!chain || !chain->IsReady() || !m_hooks.HeaderInfo)
        return {};
    const std::optional<TSpectrumHeaderInfo> header = m_hooks.HeaderInfo();
    if (!header)
        return {};
    const QString caption = QString::fromLatin1(CsvCaption);
    QString name;
    QString error;
    const QString file = TableCsvExportFile(*chain, &name, &error);
    // The name is filled in even when the path is empty, so the message can show what was refused.
    if (file.isEmpty()) {
        Stop(QStringLiteral("An error occured trying to export table to ") + ExportDir + name + QStringLiteral("!\r")
                + error,
            caption);
        return {};
    }
    if (m_hooks.SetHourglass)
        m_hooks.SetHourglass(true);
    // The export tells the user how it went.
    const int32_t result
        = m_table.ExportCSV(file, *header, m_hooks.SelectedProcesses ? m_hooks.SelectedProcesses() : TProcessList {});
    if (m_hooks.SetHourglass)
        m_hooks.SetHourglass(false);
    // Result 0 counts as success; any other gives the caller an empty name.
    return result == 0 ? file : QString();
}

void TTablePage::ExportExcel(bool showsSpectra, const QString& caption)
{
    if (!m_hooks.HeaderInfo)
        return;
    const std::optional<TSpectrumHeaderInfo> header = m_hooks.HeaderInfo();
    if (!header)
        return;
    if (m_hooks.SetHourglass)
        m_hooks.SetHourglass(true);
    // Spectra are copied without the caption or the selected processes.
    if (showsSpectra)
        m_table.CopyToExcel(*header);
    else
        m_table.ExportToExcel(
            caption, m_hooks.SelectedProcesses ? m_hooks.SelectedProcesses() : TProcessList {}, *header);
    if (m_hooks.SetHourglass)
        m_hooks.SetHourglass(false);
}

} // namespace kivo
