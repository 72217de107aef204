#pragma once
// The settings groups of the Windows user (the main window's place and look, the navigation panel and its float
// form) and of the program user (template buttons, last opened test runs, table columns, number formats, printer,
// CSV and Excel export, the enzyme-kinetic option, the test-run list's columns). Their names and value forms are
// the stored documents' "WinUserProp" and "ZEPUserProp"; the values are the program's options (core/, output/) or
// the main window's, reached through the form host. TKivoFormSettings registers them; the callbacks are here so
// that each can be driven on its own.

#include "core/GlobalGui.h"
#include "core/settings/SettingsDocuments.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace kivo {

// ---- group ids
inline const QString MainFormGroupId = QStringLiteral("KivoForm");
inline const QString NavigationPanelGroupId = QStringLiteral("NavigationPanel");
inline const QString FloatFormGroupId = QStringLiteral("NavigationPanelFloatForm");
inline const QString TemplateButtonsGroupId = QStringLiteral("TemplateButtons");
inline const QString MRUListGroupId = QStringLiteral("TestRunMRUList");
inline const QString TableColumnsGroupId = QStringLiteral("TableViewColSettings");
inline const QString NumberFormatsGroupId = QStringLiteral("StandardNumberFormats");
inline const QString PrinterSettingsGroupId = QStringLiteral("PrinterSettings");
inline const QString CSVSettingsGroupId = QStringLiteral("CSVSettings");
inline const QString ExcelSettingsGroupId = QStringLiteral("ExcelExporSettings");
inline const QString MichaelisGroupId = QStringLiteral("MichaelisChartSettings");

// The attributes of each group in registration order.
const QStringList& MainFormAttributes(); // 25
const QStringList& NavigationPanelAttributes();
const QStringList& FloatFormAttributes();
const QStringList& TableColumnAttributes(); // 16
const QStringList& NumberFormatAttributes();
const QStringList& PrinterSettingsAttributes();
const QStringList& CSVSettingsAttributes();

// The main window group; the same callbacks serve the test-run view modes, whose attributes they pass on. Bounds
// are restored only when the values hold them (the view modes hold none).
void CollectMainFormSettings(TSVArray& values);
void RestoreMainFormSettings(const TSVArray& values);
// The view modes' own part (KivoMainSettings.cpp).
void CollectViewModeValues(TSVArray& values);
void RestoreViewModeValues(const TSVArray& values);

// The navigation panel: the dock step asks floatForm when the stored dock site is not found.
void CollectNavigationPanel(TSVArray& values);
void RestoreNavigationPanel(const TSVArray& values, const std::function<void()>& registerFloatForm);
void CollectFloatForm(TSVArray& values);
void RestoreFloatForm(const TSVArray& values);

void CollectTemplateButtonSettings(TSVArray& values);
void RestoreTemplateButtonSettings(const TSVArray& values);
void CollectMRUList(TSVArray& values);
void RestoreMRUList(const TSVArray& values);
void CollectTableColumns(TSVArray& values);
void RestoreTableColumns(const TSVArray& values);
void CollectNumberFormats(TSVArray& values);
void RestoreNumberFormats(const TSVArray& values);
void CollectPrinterSettings(TSVArray& values);
void RestorePrinterSettings(const TSVArray& values);
void CollectCSVSettings(TSVArray& values);
void RestoreCSVSettings(const TSVArray& values);
void CollectExcelSettings(TSVArray& values);
void RestoreExcelSettings(const TSVArray& values);
void CollectMichaelisSettings(TSVArray& values);
void RestoreMichaelisSettings(const TSVArray& values);

// The font style set as stored: every style number in the set followed by ";" (0 bold ... 3 strike-out).
QString FontStyleText(const TFontRec& font);
// Sets the four styles from the text; entries that are no number are skipped and counted in *skipped.
void ReadFontStyleText(const QString& text, TFontRec& font, int* skipped = nullptr);

// A separator the CSV export can write: one or more characters, none of them a double quote, CR or LF.
bool IsUsableCsvSeparator(const QString& separator);

// ---- the grid view group ("PositionList", "SortedCols", "FilteredCols", "GroupedCols")

struct TGridColumnState {
    QString Caption;
    int32_t Index = 0; // the column's own index
    bool Visible = true;
    TColSortOrder SortOrder = soNone;
    int32_t SortIndex = -1; // place among the sorted columns
    int32_t GroupIndex = -1;
    // A name that stays when captions and places change; empty: the caption names the column.
    QString Name {};
};

// A grid table view that keeps its columns in the program user's settings: the table view and the test-run list
// implement it (app/).
class ISettingsGridView {
public:
    virtual ~ISettingsGridView() = default;
    virtual QString GridViewName() const = 0;
    virtual QString GridViewClass() const = 0;
    // In view order.
    virtual std::vector<TGridColumnState> GetGridColumns() const = 0;
    // Rebuilds the columns: each entry names a column of the GetGridColumns list before the call by its place there
    // and gives its visibility; every column is named once.
    virtual void RebuildGridColumns(const std::vector<std::pair<int32_t, bool>>& order) = 0;
    virtual void SetGridColumnSortOrder(int32_t column, TColSortOrder order) = 0;
    // A view that does not group keeps "GroupedCols" as stored.
    virtual bool CanGroupColumns() const { return false; }
    virtual void SetGridColumnGroupIndex(int32_t column, int32_t index) { (void)column, (void)index; }
    virtual QString GetGridFilterText() const { return {}; }
    virtual void ApplyGridFilterText(const QString& text) { (void)text; }
};

// "PositionList": the columns in the stored order (place in columns, visibility). An entry is "(caption;key;
// visible)", the key a column's name where the view names its columns, else its index. Where the view names them, an
// entry is matched by the name, or by the index as written before names were kept, and entries of unknown names
// are skipped; else the first unused column of the entry's caption is taken, entries of unknown captions are
// skipped. The columns not named follow in their order.
std::vector<std::pair<int32_t, bool>> PlanColumnPositions(
    const std::vector<TGridColumnState>& columns, const QString& positionList);
QString GridPositionListText(const std::vector<TGridColumnState>& columns);
QString GridSortedColsText(const std::vector<TGridColumnState>& columns);
QString GridGroupedColsText(const std::vector<TGridColumnState>& columns);

void CollectGridViewSettings(ISettingsGridView& view, TSVArray& values);
void RestoreGridViewSettings(ISettingsGridView& view, const TSVArray& values);

} // namespace kivo
