#pragma once
// The workbooks of the Excel export, held in memory and saved as .xlsx files through libxlsxwriter: sheets in tab
// order, number and text cells, a format per cell composed by range calls (bold, font, alignment, wrapping, edges,
// the light-up pattern of unused values), and column widths. A text always stays a text: nothing written here
// becomes a formula, a date or a number. A cell takes 16 bytes; texts are kept once per workbook.

#include <QHash>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kivo {

class CellRange;

class Workbook {
public:
    enum Alignment { AlignGeneral, AlignLeft, AlignCenter, AlignRight };
    enum Edge { EdgeLeft, EdgeTop, EdgeRight, EdgeBottom, EdgeInsideVertical };
    enum Line { LineNone, LineThin, LineMedium };

    // A cell's format as the save writes it.
    struct Format {
        bool bold = false;
        QString fontName; // empty: the default font
        int alignment = AlignGeneral;
        bool wrapText = false;
        int left = LineNone;
        int top = LineNone;
        int right = LineNone;
        int bottom = LineNone;
        bool lightUpPattern = false;
        friend bool operator==(const Format&, const Format&) = default;
    };

    static constexpr int MaxRows = 1048576;
    static constexpr int MaxColumns = 16384;
    static constexpr int MaxSheetNameLength = 31;
    static constexpr int MaxTextLength = 32767;

    Workbook();
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // The columns a sheet offers: the format's 16,384, or fewer to act as an older format (tests use 256).
    int ColumnLimit() const { return m_columnLimit; }
    void SetColumnLimit(int columns);

    int SheetCount() const { return int(m_sheets.size()); }
    // In tab order; empty out of range.
    QString SheetName(int index) const;
    // The sheet of that name in any case; -1 when none.
    int IndexOfSheet(const QString& name) const;
    // The tab index of the current sheet; -1 before the first one.
    int CurrentSheet() const;
    // 1 to 31 characters, none of [ ] : * ? / \, no apostrophe first or last.
    static bool IsValidSheetName(const QString& name);
    // Adds an empty sheet and makes it current: the first one alone, later ones before the current sheet, or after
    // it with afterCurrent. False, and nothing added, for a name that is not valid or that a sheet has already in
    // any case.
    bool AddSheet(const QString& name, bool afterCurrent);

    // Cells of the current sheet (invalid before the first sheet).
    CellRange Range(int row1, int col1, int row2, int col2);
    CellRange CellAt(int row, int col);

    // A number as a number (NaN and infinities clear the value); every other value as its text, cut to 32,767
    // characters (an empty text, an invalid or null value clear it). The cell keeps its format.
    static QVariant CellValueOf(const QVariant& value);

    // Reading back: an invalid value for an empty cell, else a double or a QString.
    QVariant Value(int sheet, int row, int col) const;
    Format FormatAt(int sheet, int row, int col) const;
    // -1 when not set.
    double ColumnWidth(int sheet, int col) const;
    // Rows up to the last one holding a cell.
    int RowCount(int sheet) const;
    // The columns of the cells a row holds, ascending.
    std::vector<int> CellColumns(int sheet, int row) const;
    // Cells held, with a value or only a format.
    qint64 CellCount() const;
    // Bytes the cells, rows and texts take (allocated capacity).
    qint64 MemoryUse() const;

    // Writes the workbook with libxlsxwriter into a private temporary folder, then replaces the file atomically;
    // progress(done, total) after each sheet. False with *error when it cannot be written: an existing file is
    // then untouched and no temporary file stays.
    bool Save(const QString& nativePath, QString* error = nullptr,
        const std::function<void(int done, int total)>& progress = {}) const;

private:
    friend class CellRange;
    struct Cell;
    struct Sheet;

    Cell* Touch(Sheet* sheet, int row, int col);
    const Cell* Find(const Sheet* sheet, int row, int col) const;
    quint32 TextIndex(const QString& text);
    quint32 FontIndex(const QString& name);
    void Store(Cell* cell, const QVariant& value);
    const Sheet* SheetAt(int index) const;

    std::vector<std::unique_ptr<Sheet>> m_sheets; // tab order
    Sheet* m_current = nullptr;
    int m_columnLimit = MaxColumns;
    std::vector<QString> m_texts;
    QHash<QString, quint32> m_textIndex;
    std::vector<QString> m_fonts; // 0: the default font
};

// A rectangle of cells of one sheet (0-based, corners included). What it is told lands in its sheet; a default
// range (no sheet) does nothing. Cells beyond the workbook's limits are left out.
class CellRange {
public:
    CellRange() = default;

    bool IsValid() const { return m_book && m_sheet; }
    int FirstRow() const { return m_row1; }
    int FirstColumn() const { return m_col1; }
    int LastRow() const { return m_row2; }
    int LastColumn() const { return m_col2; }
    // The cell at these offsets from the top-left corner; it may lie outside the range.
    CellRange Cell(int rowOffset, int columnOffset) const;
    // The rows and columns of that count from the top-left corner.
    CellRange Span(int rowCount, int columnCount) const;

    // Every cell of the range gets the value (see Workbook::cellValueOf).
    void SetValue(const QVariant& value) const;
    // Row by row from the top-left corner, as far as the range reaches.
    void SetValues(const std::vector<std::vector<QVariant>>& rows) const;
    void SetBold(bool bold) const;
    void SetFontName(const QString& name) const;
    void SetAlignment(int alignment) const;
    void SetWrapText(bool wrap) const;
    // One of the edges (Workbook::EdgeLeft ...) with a line (Workbook::LineThin ...).
    void SetEdge(int edge, int line) const;
    void SetLightUpPattern() const;
    // The width of every column of the range, in characters of the default font.
    void SetColumnWidth(double width) const;

private:
    friend class Workbook;
    CellRange(Workbook* book, Workbook::Sheet* sheet, int row1, int col1, int row2, int col2);
    template <class F> void ForEachCell(F change) const;

    Workbook* m_book = nullptr;
    Workbook::Sheet* m_sheet = nullptr;
    int m_row1 = 0;
    int m_col1 = 0;
    int m_row2 = -1;
    int m_col2 = -1;
};

} // namespace kivo
