/*
 * Holds decisions of the table view apart from the grid: which cycle is shown, how a cell is
 * coloured, what column settings and widths are kept, and what the filter does. The column
 * functions work on headers and view columns by position, and two of them write through
 * THeader::Settings although the headers are const. TTableFilterState keeps the replicate flag
 * beside the filter in m_rows; the two must agree, since the flag decides which setting text is
 * stored. A flag set before there is a table waits until TakeUpReplicateFilter applies it.
 */
#include "views/table/TableViewState.h"

#include "core/GlobalGui.h"
#include "core/errors/HandledException.h"
#include "views/table/TableColumns.h"

namespace kivo {

namespace {
const QColor Light3D(0xE3, 0xE3, 0xE3);
const QColor Gray(0x80, 0x80, 0x80);

QColor ContentKindTextColor(TContentID content)
{
    switch (content) {
    case CONTID_BLANK:
        return QColor(0x00, 0x00, 0xFF);
    case CONTID_STANDARD:
        return QColor(0xFF, 0x00, 0x00);
    case CONTID_CONTROL:
    case CONTID_NEGCONTROL:
    case CONTID_POSCONTROL:
        return QColor(0x00, 0x80, 0x00);
    default:
        return Qt::black;
    }
}
} // namespace

int32_t ChooseTableCycle(bool hasIntervalBox, bool allCyclesChecked, const TCycleBoxState& cycleBox)
{
    // Starts from -1 or -2, which an enabled box with a choice replaces by the zero-based cycle:
    // ChosenCycle 3 gives 2.
    int32_t cycle = !hasIntervalBox || allCyclesChecked ? -1 : -2;
    if (cycleBox.Exists && cycleBox.Enabled && cycleBox.ChosenCycle > 0)
        cycle = cycleBox.ChosenCycle - 1;
    // Has to come last: a missing box or one with fewer than two entries gives 0 whatever was
    // chosen above.
    if (!cycleBox.Exists || cycleBox.EntryCount < 2)
        cycle = 0;
    return cycle;
}

// valueIndex is an index into the row's values, not a grid item; outside the values only the row's
// colours apply. Inactive wells are settled first and ignore group, content and cell colours.
TTableCellStyle TableCellStyle(const TTableViewList* list, int32_t record, int32_t valueIndex, bool contentColumn)
{
    TTableCellStyle style;
    const TTableWellRow row = GetTableWellRow(list, record);
    if (!row.IsValid())
        return style;
    if (!row.Active())
        return {Light3D, Gray};
    TBrushStyle brush;
    style.Color = ColorFromBgr(GetContentColor(row.GroupColorIndex(), brush));
    if (contentColumn)
        style.TextColor = ContentKindTextColor(row.ContentID());
    if (valueIndex >= 0 && valueIndex < row.ColumnCount()) {
        // Returns before the cell's own colour is looked at, so an unused cell keeps the group
        // background with gray text.
        if (!row.Used(valueIndex)) {
            style.TextColor = Gray;
            return style;
        }
        const quint32 own = row.Colors(valueIndex);
        if (own != NoCellColor) {
            style.Color = ColorFromBgr(own);
            style.TextColor = ColorFromBgr(ContrastTextColor(own));
        }
    }
    return style;
}

bool IsWellColumnCaption(const QString& caption)
{
    // Columns are recognised by exact caption, line break included; a changed caption would cut
    // them off from their stored settings.
    return caption == u"Well\nRow" || caption == u"Well\nCol" || caption == u"Content" || caption == u"Group";
}

namespace {
const THeader* HeaderOf(const THeaderArray& headers, int32_t item)
{
    return item >= 0 && size_t(item) < headers.size() ? &headers[size_t(item)] : nullptr;
}
} // namespace

bool StoreWellColumnSettings(const THeaderArray& headers, const std::vector<TViewColumn>& columns, int32_t fixedCount)
{
    bool rebuild = false;
    // With fixedCount 4, last is 3: a well column at position 1 stores 1, at 3 stores 3, at 5 also
    // stores 3 and makes the result true.
    const int32_t last = fixedCount - 1;
    for (size_t position = 0; position < columns.size(); ++position) {
        const THeader* header = HeaderOf(headers, columns[position].Item);
        if (!header || !IsWellColumnCaption(header->Caption) || !header->Settings)
            continue;
        TColSettingsObj& settings = *header->Settings;
        settings.Grouped = columns[position].GroupIndex;
        settings.SortOrder = columns[position].SortOrder;
        if (int32_t(position) < last) {
            settings.Position = int32_t(position);
        } else {
            settings.Position = last;
            rebuild = rebuild || int32_t(position) > last;
        }
    }
    return rebuild;
}

std::vector<int32_t> ColumnSizeChanged(
    const THeaderArray& headers, const std::vector<TViewColumn>& columns, int32_t column, int32_t fixedCount)
{
    if (column < 0 || size_t(column) >= columns.size())
        return {};
    const THeader* viewHeader = HeaderOf(headers, columns[size_t(column)].Item);
    if (!viewHeader)
        return {};
    const THeader* header = viewHeader;
    // A well column's width goes to the first header with its caption, even if the view shows a
    // later one.
    if (IsWellColumnCaption(viewHeader->Caption))
        for (const THeader& h : headers)
            if (h.Caption == viewHeader->Caption) {
                header = &h;
                break;
            }
    const int32_t width = columns[size_t(column)].Width;
    if (header->Settings)
        header->Settings->Width = width;
    std::vector<int32_t> same;
    if (IsWellColumnCaption(header->Caption))
        return same;
    // The result lists positions, not items, and leaves out the fixed columns: with fixedCount 4
    // and width groups 1, 2, 1 at positions 4 to 6, resizing 4 gives 6.
    for (int32_t i = std::max(fixedCount, 0); i < int32_t(columns.size()); ++i) {
        const THeader* other = HeaderOf(headers, columns[size_t(i)].Item);
        if (i != column && other && other->WidthGroup == header->WidthGroup)
            same.push_back(i);
    }
    return same;
}

std::vector<int32_t> FitColumnWidths(const THeaderArray& headers, const std::vector<TViewColumn>& columns,
    const std::function<int32_t(int32_t column)>& autoFit)
{
    std::vector<int32_t> widths;
    std::optional<int32_t> lastGroup;
    for (size_t i = 0; i < columns.size(); ++i) {
        const THeader* header = HeaderOf(headers, columns[i].Item);
        int32_t width = columns[i].Width;
        if (header && !header->IsLayout && header->Caption != u"Layout") {
            const int32_t stored = header->Settings ? header->Settings->Width : -1;
            // lastGroup is set only after a measurement, so autoFit runs once for neighbours of
            // one group. Three such columns without stored widths and a fit of 80 all get 80; if
            // the second stores 120, the third copies 120.
            if (lastGroup && header->WidthGroup == *lastGroup)
                width = stored != -1 ? stored : (i > 0 ? widths[i - 1] : width);
            else if (stored != -1)
                width = stored;
            else {
                width = autoFit(int32_t(i));
                lastGroup = header->WidthGroup;
            }
        }
        widths.push_back(width);
    }
    return widths;
}

int32_t AutoFitColumnWidth(int32_t column, const QString& caption, bool sorted, int32_t captionWidth)
{
    // At column 5 a caption 70 wide needs 70 + 42 = 112 and beats the base of 100; when sorted,
    // the caption width is ignored and 100 stays.
    int32_t width = column < 3 ? 65 : (column == 3 && caption == u"Group" ? 60 : 100);
    if (!sorted)
        width = std::max(width, captionWidth + 42);
    return width;
}

bool TTableFilterState::HasTable() const
{
    return m_rows.List() && m_rows.List()->ItemCount() > 1;
}

int32_t TTableFilterState::ItemOf(const QString& caption) const
{
    const TTableViewList* list = m_rows.List();
    if (!list)
        return -1;
    for (int32_t item = 0; item < list->ItemCount(); ++item)
        if (list->headerData(item, Qt::Horizontal).toString() == caption)
            return item;
    return -1;
}

bool TTableFilterState::OffersReplicateEntry() const
{
    return m_source && m_source().has_value();
}

void TTableFilterState::UserFiltering(const QString& value)
{
    TTableFilter& filter = m_rows.Filter();
    // Any other value, whatever it holds, clears the filter. Without wells or without both well
    // columns the old filter stays and only the flag drops.
    if (value == ReplicateFilterValue) {
        const int32_t rowItem = ItemOf(QStringLiteral("Well\nRow"));
        const int32_t colItem = ItemOf(QStringLiteral("Well\nCol"));
        const auto wells = m_source ? m_source() : std::nullopt;
        if (wells && rowItem >= 0 && colItem >= 0) {
            filter.SetReplicateWells(*wells, rowItem, colItem);
            m_rows.SetFilterEnabled(true);
            m_replicatesOnlyOnce = true;
        } else {
            m_replicatesOnlyOnce = false;
        }
    } else {
        // The flag used to stay set here, so that the stored filter named a filter that was gone.
        filter.Clear();
        m_rows.SetFilterEnabled(false);
        m_replicatesOnlyOnce = false;
    }
    m_rows.Update();
}

void TTableFilterState::FilterChanged()
{
    if (m_rows.Filter().Text().trimmed().isEmpty())
        m_replicatesOnlyOnce = false;
}

void TTableFilterState::SetFilterEnabled(bool value)
{
    if (value == m_replicatesOnlyOnce)
        return;
    // With no table to filter yet, the flag alone records the wish for TakeUpReplicateFilter.
    if (!HasTable()) {
        m_replicatesOnlyOnce = value;
        return;
    }
    if (value) {
        UserFiltering(ReplicateFilterValue);
        return;
    }
    m_rows.Filter().ClearReplicateWells();
    m_rows.SetFilterEnabled(false);
    m_replicatesOnlyOnce = false;
    m_rows.Update();
}

void TTableFilterState::TakeUpReplicateFilter()
{
    // An existing filter is not overwritten. If the wells cannot be had, UserFiltering drops the
    // flag and the wish with it.
    if (m_replicatesOnlyOnce && m_rows.Filter().IsEmpty())
        UserFiltering(ReplicateFilterValue);
}

QString TTableFilterState::FilterLineText() const
{
    QString text = m_rows.Filter().Text();
    if (m_replicatesOnlyOnce) {
        const QString part = m_rows.Filter().ReplicateText();
        // An empty part must be skipped, as an empty search text matches everywhere.
        if (!part.isEmpty())
            text.replace(part, ReplicateFilterDisplay, Qt::CaseInsensitive);
    }
    return text;
}

QString TTableFilterState::GetFilterSettingText() const
{
    // The replicate filter is stored as a fixed setting text without its wells, so they are
    // fetched anew from m_source when it is applied.
    return m_replicatesOnlyOnce ? ReplicateFilterSetting : m_rows.Filter().ToSettingText();
}

void TTableFilterState::ApplyFilterSettingText(const QString& text)
{
    if (text == ReplicateFilterSetting) {
        SetFilterEnabled(true);
        return;
    }
    TTableFilter& filter = m_rows.Filter();
    if (text.trimmed().isEmpty()) {
        filter.Clear();
        m_replicatesOnlyOnce = false;
        m_rows.Update();
        return;
    }
    QStringList captions;
    if (const TTableViewList* list = m_rows.List())
        for (int32_t item = 0; item < list->ItemCount(); ++item)
            captions << list->headerData(item, Qt::Horizontal).toString();
    const auto read = TTableFilter::FromSettingText(text, captions);
    m_replicatesOnlyOnce = false;
    if (read) {
        filter = *read;
        m_rows.SetFilterEnabled(true);
    } else {
        filter.Clear();
        m_rows.SetFilterEnabled(false);
        // Only a text that differs from the last one reported is reported: unreadable texts A, A,
        // B, A give three reports. Clearing and switching off happen each time.
        if (text != m_reportedText) {
            m_reportedText = text;
            ReportHandledError(QStringLiteral("TTableViewController"),
                QStringLiteral("The stored table filter cannot be read and was switched off: ") + text, HandledKind(),
                QStringLiteral("The stored table filter cannot be read and was switched off."),
                QStringLiteral("ApplyFilterSettingText"), false);
        }
    }
    m_rows.Update();
}

} // namespace kivo
