#pragma once
// The sheet layouts of the Excel export. TExcelPlateExporter writes microplate blocks (one per displayed value
// kind, or one per scanned well) in bands; TExcelTableExporter the data table and the spectrum table, split over
// sheets where a sheet offers only 256 columns; TExcelParamViewExporter and TExcelTechParamViewExporter the
// protocol parameters and the hidden parameters; TExcelFitResultExporter one sheet per curve-fit calculation with
// its formula and the parameters of every group, wavelength and channel. The views, the fit results window and
// the main window fill the blocks and call these in their orders.

#include "output/excel/ExcelExport.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace kivo {

class IWellScanCell;
class TFitCalcProcess;
class TProcessChain;

class TExcelPlateExporter : public TExcelExporter {
public:
    // On the block (not owned; it must outlive the exporter), with a controller of its own.
    explicit TExcelPlateExporter(TPlateInfo* block);

    // The block two rows below CurrentRow, in the band's next place: captions, row letters (numbers), column
    // numbers, the framed values with unused cells patterned, and the node's description beside it. CurrentRow
    // stays. False without a sheet.
    bool WritePlate();
    // The block from one well's scan points (values, NaN as empty cells, used marks), then WritePlate; without a
    // cell every point is empty and used.
    bool WriteWellScan(const IWellScanCell* cell);
    // The next block goes beside the last one; true when that would pass the older format's last column, and a
    // new band was started instead.
    bool NextBlock();
    // The next block goes below the band: its caption two rows below the last value row.
    void StartNewBand();
    // One empty column right of the block; 6 further right (and then not again) when the previous description
    // was taller than the block.
    CellRange GetDescriptionCell(const CellRange& blockRange) override;

    TPlateInfo* Block;
    int32_t BlockCounter = 0; // blocks written side by side in the current band
    bool DescriptionShifted = false;

private:
    int32_t BlockColumn() const;
};

class TExcelTableExporter : public TExcelExporter {
public:
    // Three fixed columns (well row, well column, content), or four (with the group).
    explicit TExcelTableExporter(bool fourFixedColumns);

    // The data table: the part sheets are added before the current one, named by the caption (with "  (i)" when
    // the table takes several), each with the header block where the settings put it. False when a sheet could
    // not be added.
    bool ExportTable(TListInfo& list, const THeaderInfo& header);
    // The spectrum table: the same with each sheet after the current one, named by its wavelength range. False,
    // and no sheet, for a table without a column after the fixed ones.
    bool ExportList(TListInfo& list, const THeaderInfo& header);
    // One table block from CurrentRow in column A; CurrentRow then stands below it (and below the note on unused
    // values).
    void WriteList(const TListInfo& part);
    // The first MaxCols columns; then the fixed columns again with at most 250 further ones each.
    std::unique_ptr<TListInfo> TakeFirstPart(const TListInfo& list);
    std::unique_ptr<TListInfo> TakeNextPart(const TListInfo& list);
    // "<first wavelength> - <last wavelength> nm" from the captions of the part's first and last column after the
    // fixed ones.
    QString MakeWavelengthSheetName(const TListInfo& part) const;

    const int32_t FixedCols;
    const int32_t MaxCols; // the most columns one sheet takes under the older format
    int32_t DoneCols = 0;

private:
    template <class Name> bool ExportParts(TListInfo& list, const THeaderInfo& header, bool afterCurrent, Name name);
    bool ExportPart(const TListInfo& part, const QString& name, bool afterCurrent, const THeaderInfo& header);
};

class TExcelParamViewExporter : public TExcelExporter {
public:
    explicit TExcelParamViewExporter(const THeaderInfo* header);

    // Two rows down, the bold title in the block's column.
    void WriteTitle(const TInfo& block, const QString& title);
    // One row down, the text in the block's column.
    void WriteLine(const TInfo& block, const QString& text);
    // Two rows below CurrentRow: the caption row (centred, thin lines), the values centred in columns 21 wide.
    virtual bool WriteParamTable(TParamListInfo& block);
    // Two rows below CurrentRow: a name/value list, left-aligned, its first column 21 wide.
    virtual bool WriteParamList(TParamListInfo& block);

    const THeaderInfo* Header; // not owned

protected:
    bool WriteListAt(TParamListInfo& block, int32_t row);
};

class TExcelTechParamViewExporter : public TExcelParamViewExporter {
public:
    using TExcelParamViewExporter::TExcelParamViewExporter;
    // Below row 50 the list goes beside what stands above: row 8, column F.
    bool WriteParamList(TParamListInfo& block) override;
};

struct TColRowRec {
    QString Caption;
    double Value = 0;
};
using TColMatrix = std::vector<TColRowRec>;

// Writes the caption/value columns of the fit-result sheets: a caption at Col, its value at Col + 1 ("-" for NaN),
// row after row from Row.
class TParamColumnPrinter {
public:
    TParamColumnPrinter(TExcelController* controller, int32_t startCol, int32_t startRow, bool severalGroups);

    void Put(int32_t row, int32_t col, const QVariant& value) const;
    // The rows from (Row, Col); their count.
    int32_t PrintColumn(const TColMatrix& rows) const;
    // "Parameter calculation", "not possible" in two rows at Col; 2.
    int32_t PrintNotPossible() const;

    TExcelController* Controller;
    int32_t StartCol;
    int32_t StartRow;
    int32_t Col;
    int32_t Row;
    int32_t SavedRow;
    int32_t FirstParamCol; // 2 when several groups are written, else 1
    bool SeveralGroups;
    QStringList Wavelengths; // of the current channel
    QStringList Channels;
};

class TExcelFitResultExporter : public TExcelExporter {
public:
    // On the controller of the exporter that makes it (nil: one of its own).
    TExcelFitResultExporter(const THeaderInfo* header, TExcelController* controller);

    // The process's formula and, per channel and wavelength, each group's enzyme rows and parameters below the
    // header block written on the current sheet. False without a sheet.
    bool ExportFitProcess(const TFitCalcProcess& process);

    const THeaderInfo* Header; // not owned
    bool SeveralGroups = false;

private:
    // The enzyme rows (enzyme kinetics) and parameter rows of a group; hasTable false without a parameter table.
    TColMatrix GroupRows(const TFitCalcProcess& process, const QString& channel, const QString& chromatic, int group,
        bool& hasTable) const;
};

// Sheet names of fit processes: a fit name met once stays bare; names met more than once get " (1)", " (2)" ...
// in the order their sheets are asked for.
class TNameMaker {
public:
    // Registers the fit name of each fit process of the list, in order.
    explicit TNameMaker(const std::vector<TEvaluationProcess*>& processes);
    // Over the processes of a chain.
    static std::unique_ptr<TNameMaker> CreateFromProcessList(const TProcessChain& chain);
    // Empty for a process whose name was never registered.
    QString GetSheetName(const TEvaluationProcess* process);

private:
    void Register(const QString& name);
    int IndexOf(const QString& name) const;
    // A name and its value: " " met once, "+" met more often, else the number last given out.
    std::vector<std::pair<QString, QString>> Names;
};

} // namespace kivo
