#pragma once
// The blocks the Excel exporters write: the place of a block's top-left cell (0-based), its values and, for
// grids, which cells are used. A plate block carries the caption written above it and the workflow node whose
// description is written beside it; a list block is a table with caption rows, split over sheets when wide; a
// parameter block is a protocol view's table or name/value list.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <memory>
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
    // A text that is a number as the current format settings write it is stored as that number, the text "NaN"
    // (any case) as an empty text; other values as they are. Cells outside the block are ignored.
    virtual void SetCell(int32_t row, int32_t col, bool used, const QVariant& value);
    // Empty outside the block.
    QVariant GetCell(int32_t row, int32_t col) const;

    std::vector<std::vector<QVariant>> Values; // [row][column]

protected:
    static QVariant StoredValue(const QVariant& value);
};

class TGridInfo : public TDataInfo {
public:
    using TDataInfo::TDataInfo;
    // Rows first, then the columns of every row; the cells become empty and used.
    void SetSize(int32_t rows, int32_t cols);
    virtual void SetColCount(int32_t cols);
    void SetCell(int32_t row, int32_t col, bool used, const QVariant& value) override;
    // True outside the block and while no cell was marked unused.
    bool IsCellUsed(int32_t row, int32_t col) const;

    int32_t RowCount = 0;
    int32_t ColCount = 0;
    std::vector<std::vector<bool>> Used; // empty: every cell is used

protected:
    bool Inside(int32_t row, int32_t col) const { return row >= 0 && row < RowCount && col >= 0 && col < ColCount; }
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

// A table: one caption row, an optional second one (cycle times), the values, and per column its alignment.
class TListInfo : public TGridInfo {
public:
    using TGridInfo::TGridInfo;
    // Also sizes both caption rows.
    void SetColCount(int32_t cols) override;
    // A new block of the columns first .. first + count - 1 (within the table): values, used flags, both caption
    // rows and alignments of those columns, the caption and every row object.
    std::unique_ptr<TListInfo> CopyColumns(int32_t first, int32_t count) const;
    // The same after the first `fixed` columns, which every part repeats.
    std::unique_ptr<TListInfo> CopyColumnsWithFixed(int32_t fixed, int32_t first, int32_t count) const;

    QString Caption; // the sheet name
    std::vector<QVariant> ColumnCaptions;
    std::vector<QVariant> SecondCaptions;
    std::vector<IInfoObject*> RowObjects; // not owned; carried by copies, never written
    // Per column: 0 left, 1 right, any other value (or none) the sheet's default.
    std::vector<uint8_t> ColumnAlignments;

private:
    void AppendColumns(const TListInfo& source, int32_t first, int32_t count, int32_t at);
};

// Parameter texts of a protocol view: rows of cells (the block grows as cells are set) and a caption per column.
class TParamListInfo : public TDataInfo {
public:
    using TDataInfo::TDataInfo;
    void SetCell(int32_t row, int32_t col, bool used, const QVariant& value) override;
    int32_t RowCount() const { return int32_t(Values.size()); }
    // The widest row.
    int32_t ColCount() const;

    QStringList Captions;
};

} // namespace kivo
