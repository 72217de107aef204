/*
 * Keeps the cells of each export block as rows of variants and cuts column ranges out of wide
 * tables. Cell writes pass through StoredValue, so number texts are already numbers when a block
 * is read, and column copies move those stored values unchanged. A grid must be sized before it is
 * filled, because writes outside it are dropped, while a parameter list grows to fit.
 */
#include "output/ExcelBlocks.h"

#include "core/formats/NumberFormats.h"

#include <algorithm>

namespace kivo {

QVariant TDataInfo::StoredValue(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString)
        return value;
    const QString text = value.toString();
    if (text.trimmed().compare(QLatin1String("nan"), Qt::CaseInsensitive) == 0)
        return QString();
    double number = 0;
    if (TryTextToNumber(text, number))
        return number;
    return value;
}

void TDataInfo::SetCell(int32_t row, int32_t col, bool, const QVariant& value)
{
    if (row < 0 || col < 0 || size_t(row) >= Values.size() || size_t(col) >= Values[row].size())
        return;
    Values[row][col] = StoredValue(value);
}

QVariant TDataInfo::GetCell(int32_t row, int32_t col) const
{
    if (row < 0 || col < 0 || size_t(row) >= Values.size() || size_t(col) >= Values[row].size())
        return {};
    return Values[row][col];
}

void TGridInfo::SetSize(int32_t rows, int32_t cols)
{
    RowCount = std::max(rows, 0);
    SetColCount(cols);
}

void TGridInfo::SetColCount(int32_t cols)
{
    ColCount = std::max(cols, 0);
    // Old contents are discarded even when the size stays the same, so sizing has to come before
    // filling.
    Values.assign(size_t(RowCount), std::vector<QVariant>(size_t(ColCount)));
    Used.clear();
}

void TGridInfo::SetCell(int32_t row, int32_t col, bool used, const QVariant& value)
{
    if (!Inside(row, col))
        return;
    TDataInfo::SetCell(row, col, used, value);
    // The first unused cell allocates the whole matrix as used, which keeps the cells written
    // earlier used. From then on a used cell is recorded too, so a later write can turn an unused
    // cell back.
    if (!used && Used.empty())
        Used.assign(size_t(RowCount), std::vector<bool>(size_t(ColCount), true));
    if (!Used.empty())
        Used[row][col] = used;
}

bool TGridInfo::IsCellUsed(int32_t row, int32_t col) const
{
    return Used.empty() || !Inside(row, col) || Used[row][col];
}

void TListInfo::SetColCount(int32_t cols)
{
    TGridInfo::SetColCount(cols);
    ColumnCaptions.assign(size_t(ColCount), QVariant());
    SecondCaptions.assign(size_t(ColCount), QVariant());
}

void TListInfo::AppendColumns(const TListInfo& source, int32_t first, int32_t count, int32_t at)
{
    for (int32_t c = 0; c < count; ++c) {
        const int32_t from = first + c;
        const size_t to = size_t(at + c);
        for (int32_t r = 0; r < RowCount; ++r) {
            Values[r][to] = source.GetCell(r, from);
            if (source.IsCellUsed(r, from))
                continue;
            if (Used.empty())
                Used.assign(size_t(RowCount), std::vector<bool>(size_t(ColCount), true));
            Used[r][to] = false;
        }
        if (size_t(from) < source.ColumnCaptions.size())
            ColumnCaptions[to] = source.ColumnCaptions[from];
        if (size_t(from) < source.SecondCaptions.size())
            SecondCaptions[to] = source.SecondCaptions[from];
        if (size_t(from) < source.ColumnAlignments.size()) {
            // The filler 2 is neither left nor right, so columns skipped by the resize keep the
            // sheet's default.
            if (ColumnAlignments.size() <= to)
                ColumnAlignments.resize(to + 1, 2);
            ColumnAlignments[to] = source.ColumnAlignments[from];
        }
    }
}

std::unique_ptr<TListInfo> TListInfo::CopyColumns(int32_t first, int32_t count) const
{
    return CopyColumnsWithFixed(0, first, count);
}

std::unique_ptr<TListInfo> TListInfo::CopyColumnsWithFixed(int32_t fixed, int32_t first, int32_t count) const
{
    // Each clamp relies on the one before. With 10 columns, fixed 2, first 6 and count 6, count
    // becomes 4 and source columns 6 to 9 land at 2 to 5.
    fixed = std::clamp(fixed, 0, ColCount);
    first = std::clamp(first, fixed, ColCount);
    count = std::clamp(count, 0, ColCount - first);
    auto part = std::make_unique<TListInfo>(Col, Row);
    part->Caption = Caption;
    part->RowObjects = RowObjects;
    // Must precede SetColCount, which allocates RowCount rows; AppendColumns then writes into them
    // without a bounds check.
    part->RowCount = RowCount;
    part->SetColCount(fixed + count);
    part->AppendColumns(*this, 0, fixed, 0);
    part->AppendColumns(*this, first, count, fixed);
    return part;
}

void TParamListInfo::SetCell(int32_t row, int32_t col, bool, const QVariant& value)
{
    if (row < 0 || col < 0)
        return;
    // Rows grow independently and may differ in length; GetCell returns an empty value for the
    // gaps.
    if (Values.size() <= size_t(row))
        Values.resize(size_t(row) + 1);
    std::vector<QVariant>& cells = Values[size_t(row)];
    if (cells.size() <= size_t(col))
        cells.resize(size_t(col) + 1);
    cells[size_t(col)] = StoredValue(value);
}

int32_t TParamListInfo::ColCount() const
{
    size_t widest = 0;
    for (const std::vector<QVariant>& row : Values)
        widest = std::max(widest, row.size());
    return int32_t(widest);
}

} // namespace kivo
