#include "output/ExcelBlocks.h"

namespace kivo {

void TDataInfo::SetCell(int32_t row, int32_t col, bool used, const QVariant& value)
{
    if (row < 0 || col < 0 || size_t(row) >= Values.size() || size_t(col) >= Values[row].size())
        return;
    Values[row][col] = value;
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
    Values.assign(size_t(RowCount), std::vector<QVariant>(size_t(ColCount)));
    Used.clear();
}

void TGridInfo::SetCell(int32_t row, int32_t col, bool used, const QVariant& value)
{
    if (!inside(row, col))
        return;
    TDataInfo::SetCell(row, col, used, value);
    if (!used && Used.empty())
        Used.assign(size_t(RowCount), std::vector<bool>(size_t(ColCount), true));
    if (!Used.empty())
        Used[row][col] = used;
}

bool TGridInfo::IsCellUsed(int32_t row, int32_t col) const
{
    return Used.empty() || !inside(row, col) || Used[row][col];
}

} // namespace kivo
