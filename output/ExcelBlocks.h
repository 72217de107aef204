#pragma once
// The blocks the Excel exporters write: the place of a block's top-left cell (0-based), its values and, for
// grids, which cells are used. A plate block carries the caption written above it and the workflow node whose
// description is written beside it.

#include <QString>
#include <QVariant>

#include <cstdint>
#include <vector>

namespace kivo {

class IInfoObject;

class TInfo {
public:
    TInfo(int32_t col, int32_t row)
        : Col(col)
        , Row(row)
    { }
    virtual ~TInfo() = default;
    int32_t GetCol() const { return Col; }
    int32_t GetRow() const { return Row; }

    int32_t Col;
    int32_t Row;
};

class TDataInfo : public TInfo {
public:
    using TInfo::TInfo;
    // Cells outside the block are ignored (set) and empty (get).
    virtual void SetCell(int32_t row, int32_t col, bool used, const QVariant& value);
    QVariant GetCell(int32_t row, int32_t col) const;

    std::vector<std::vector<QVariant>> Values; // [row][column]
};

class TGridInfo : public TDataInfo {
public:
    using TDataInfo::TDataInfo;
    // Rows first, then the columns of every row; the cells become empty and used.
    void SetSize(int32_t rows, int32_t cols);
    void SetColCount(int32_t cols);
    void SetCell(int32_t row, int32_t col, bool used, const QVariant& value) override;
    // True outside the block and while no cell was marked unused.
    bool IsCellUsed(int32_t row, int32_t col) const;

    int32_t RowCount = 0;
    int32_t ColCount = 0;
    std::vector<std::vector<bool>> Used; // empty: every cell is used

private:
    bool inside(int32_t row, int32_t col) const { return row >= 0 && row < RowCount && col >= 0 && col < ColCount; }
};

class TPlateInfo : public TGridInfo {
public:
    using TGridInfo::TGridInfo;

    QString Caption;
    bool RowCaptionsAsLetters = true;
    IInfoObject* Node = nullptr; // not owned; nil: no description beside the block
};

// The matrix of one scanned well: rows are numbered, not lettered.
class TWellScanPlateInfo : public TPlateInfo {
public:
    TWellScanPlateInfo(int32_t col, int32_t row)
        : TPlateInfo(col, row)
    {
        RowCaptionsAsLetters = false;
    }
};

} // namespace kivo
