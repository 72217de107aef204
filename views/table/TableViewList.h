#pragma once
// The rows of the data table and the item model the grid reads them through. A table of a 1536-well plate with
// hundreds of cycles holds hundreds of thousands of cells, so the cells are kept compact: a number or an index into
// a pool of texts, the used flag, an index into the formats met and the colour. Display texts are made on demand.

#include "core/Enumerations.h"
#include "core/GlobalGui.h"
#include "core/formats/NumberFormats.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <limits>
#include <vector>

namespace kivo {

// Value types of a column: how texts convert for sorting, filtering and export. 2 and anything above 4 are text.
enum TColumnValueType : uint8_t { cvtText = 0, cvtDateTime = 1, cvtInteger = 3, cvtFloat = 4 };
TColumnValueType ColumnValueType(uint8_t valueType);

// One table column.
struct THeader {
    QString Caption; // may hold line breaks
    QColor Color; // background of the column's cells
    QColor TextColor;
    uint8_t Alignment = 0; // 0 left, 1 right
    int32_t DataIndex = 0; // index of the column's value in a row; equals the header's position
    int32_t RowPosition = -1; // display position of the column's data row; -1 for well and wavelength columns
    int32_t WidthGroup = 0; // columns with the same number share their width
    bool IsLayout = false;
    uint8_t ValueType = cvtText;
    TColSettingsObj* Settings = nullptr; // not owned; nil in layout mode and for wavelength columns
    double CycleTime = std::numeric_limits<double>::quiet_NaN(); // in the display time unit
    double Wavelength = std::numeric_limits<double>::quiet_NaN(); // nm
};
using THeaderArray = std::vector<THeader>;

inline constexpr quint32 NoCellColor = 0xFFFFFF; // $00BBGGRR: the cell has no colour of its own

class TWells;

// One row of the table (one well), read through the rows that hold it; valid while they live and do not grow. A
// cleared row (no rows behind it) has Row and Col -1 and no columns.
class TTableWellRow {
public:
    TTableWellRow() = default;
    TTableWellRow(const TWells* wells, int32_t index)
        : m_wells(wells)
        , m_index(index)
    { }

    bool IsValid() const { return m_wells != nullptr; }
    int32_t ColumnCount() const;
    QVariant Values(int32_t column) const;
    bool Used(int32_t column) const;
    TNumberFormatRec Formats(int32_t column) const;
    quint32 Colors(int32_t column) const;
    int32_t Row() const;
    int32_t Col() const;
    bool Active() const;
    TContentID ContentID() const;
    int32_t GroupColorIndex() const;

private:
    const TWells* m_wells = nullptr;
    int32_t m_index = -1;
};

// The rows of a table, in the order they were added; every row has one cell per column.
class TWells {
public:
    explicit TWells(int32_t columnCount = 0);

    int32_t ColumnCount() const { return m_columns; }
    int32_t RowCount() const { return int32_t(m_rows.size()); }
    TTableWellRow operator[](int32_t row) const { return TTableWellRow(this, row); }

    // A new row whose cells hold the empty text, are used, have the format given and no colour; its index.
    int32_t AddRow(int32_t row, int32_t col, bool active, TContentID content, int32_t groupColorIndex,
        const TNumberFormatRec& format);
    void Clear();
    // Room for this many rows, so that a table of known size is stored without regrowing.
    void Reserve(int32_t rows);

    // Cells. Numbers (integers and dates included) stay numbers, anything else becomes a text.
    QVariant Value(int32_t row, int32_t column) const;
    // The cell's number when it holds a plain double (no integer, date or text).
    bool Number(int32_t row, int32_t column, double& value) const
    {
        const TCell& c = Cell(row, column);
        value = c.Number;
        return c.Kind == ckDouble;
    }
    void SetValue(int32_t row, int32_t column, const QVariant& value);
    void SetNumber(int32_t row, int32_t column, double value);
    void SetText(int32_t row, int32_t column, const QString& text);
    bool Used(int32_t row, int32_t column) const { return Cell(row, column).Used; }
    void SetUsed(int32_t row, int32_t column, bool used) { Cell(row, column).Used = used; }
    TNumberFormatRec Format(int32_t row, int32_t column) const { return m_formats[Cell(row, column).FormatIndex].Rec; }
    // The process whose result the cell shows: its number format may follow the process (WellValueText).
    TProcessType ProcessType(int32_t row, int32_t column) const
    {
        return m_formats[Cell(row, column).FormatIndex].Process;
    }
    // Why a NaN cell has no number (a ConcentrationStatusTexts index): the text it shows.
    uint8_t MissingKind(int32_t row, int32_t column) const { return m_formats[Cell(row, column).FormatIndex].Missing; }
    void SetFormat(int32_t row, int32_t column, const TNumberFormatRec& format, TProcessType processType = tpUnknown,
        uint8_t missingKind = 1);
    quint32 Color(int32_t row, int32_t column) const { return Cell(row, column).Color; }
    void SetColor(int32_t row, int32_t column, quint32 color) { Cell(row, column).Color = color; }

    int32_t RowOf(int32_t row) const { return m_rows[size_t(row)].Row; }
    int32_t ColOf(int32_t row) const { return m_rows[size_t(row)].Col; }
    bool ActiveOf(int32_t row) const { return m_rows[size_t(row)].Active; }
    TContentID ContentOf(int32_t row) const { return TContentID(m_rows[size_t(row)].Content); }
    int32_t GroupColorIndexOf(int32_t row) const { return m_rows[size_t(row)].GroupColorIndex; }

    // Storage held, for the benchmark's bytes per cell.
    size_t ByteSize() const;

private:
    enum TCellKind : uint8_t { ckText, ckDouble, ckInteger, ckDateTime };
    struct TCell {
        union {
            double Number;
            uint32_t Text; // index into the text pool
        };
        quint32 Color = NoCellColor;
        uint16_t FormatIndex = 0;
        TCellKind Kind = ckText;
        bool Used = true;
        TCell()
            : Number(0)
        { }
    };
    static_assert(sizeof(TCell) == 16);
    struct TRowFields {
        int32_t Row;
        int32_t Col;
        int32_t GroupColorIndex;
        uint8_t Content;
        bool Active;
    };

    TCell& Cell(int32_t row, int32_t column) { return m_cells[size_t(row) * size_t(m_columns) + size_t(column)]; }
    const TCell& Cell(int32_t row, int32_t column) const
    {
        return m_cells[size_t(row) * size_t(m_columns) + size_t(column)];
    }
    struct TCellFormat {
        TNumberFormatRec Rec;
        TProcessType Process = tpUnknown;
        uint8_t Missing = 1;
        friend bool operator==(const TCellFormat&, const TCellFormat&) = default;
    };
    uint16_t FormatIndex(const TCellFormat& format);
    uint32_t TextIndex(const QString& text);

    int32_t m_columns = 0;
    std::vector<TRowFields> m_rows;
    std::vector<TCell> m_cells;
    std::vector<TCellFormat> m_formats;
    QStringList m_texts; // text 0 is the empty text
    QHash<QString, uint32_t> m_textIndex;
};

// The grid's data source: the rows of one build, one model column per header in header order.
class TTableViewList : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Roles {
        SortValueRole = Qt::UserRole + 1, // GetValue: the value for sorting, grouping and filtering
        RawValueRole, // GetInfoForCompare: the stored value, unconverted
        UsedRole, // the cell's used flag
        CellColorRole, // the cell's own colour ($00BBGGRR), NoCellColor for none
    };

    TTableViewList(TWells rows, const THeaderArray& headers, QObject* parent = nullptr);

    // Cells may be edited through setData (the layout editor's table); off by default.
    void SetEditable(bool editable) { m_editable = editable; }

    const TWells& Rows() const { return m_rows; }

    int32_t GetRecordCount() const { return m_rows.RowCount(); }
    int32_t ItemCount() const { return int32_t(m_columns.size()); }
    // The value index of the item; -1 outside the items.
    int32_t GetItemHandle(int32_t item) const;
    TColumnValueType ItemValueType(int32_t item) const;
    QString GetDisplayText(int32_t record, int32_t item) const;
    QVariant GetValue(int32_t record, int32_t item) const;
    bool GetInfoForCompare(int32_t record, int32_t item, QVariant& value) const;
    static bool IsNativeCompare() { return true; }
    void SetValue(int32_t record, int32_t item, const QVariant& value);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct TColumn {
        int32_t DataIndex;
        TColumnValueType ValueType;
        uint8_t Alignment;
        QString Caption;
    };
    bool ValidCell(int32_t record, int32_t item) const;

    TWells m_rows;
    std::vector<TColumn> m_columns;
    bool m_editable = false;
};

// The record of the list at index; a cleared row for an index outside the rows or without a list.
TTableWellRow GetTableWellRow(const TTableViewList* list, int32_t index);
// The value index of the grid item; -1 outside the items.
int32_t GetTableItemIndex(const TTableViewList* list, int32_t item);
// A cell's value for the Excel export: texts of concentration cells lose everything from cutText on, dates and
// integers are converted, numbers and other texts stay; the empty text for no cell or no number.
QVariant GetTableCellValue(const TTableViewList* list, int32_t record, int32_t item, const QString& cutText);

} // namespace kivo
