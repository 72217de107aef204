#pragma once
// What the main window and the views ask of printing and export: the Excel plate exporter, the print run and the
// two settings dialogs; and the two things output reads of the views without including them: one scanned well's
// matrix (IWellScanCell, answered by the display cells) and the description of a workflow node
// (IProcessNodeDescriber, installed by the upper layer).

#include "core/Manager.h"
#include "core/settings/DisplayInfo.h"
#include "output/ExcelBlocks.h"
#include "output/HeaderInfo.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <vector>

namespace kivo {

class IInfoObject;

// The scan point matrix of one scanned well as the plate exporter writes it.
class IWellScanCell {
public:
    virtual ~IWellScanCell() = default;
    // N: points per row and column.
    virtual int32_t GetMatrixDim() const = 0;
    // The title of the export.
    virtual QString GetCaption() const = 0;
    // NaN for a point without value and outside the matrix.
    virtual double GetPointValue(int32_t row, int32_t col) const = 0;
    // The used mark of the exported cell: the point's used flag inside the largest border; outside it the point
    // counts as used.
    virtual bool GetPointExportUsed(int32_t row, int32_t col) const = 0;
};

// Writes the description of a workflow node (a process) into a target, for the text beside an exported block.
class IProcessNodeDescriber {
public:
    virtual ~IProcessNodeDescriber() = default;
    virtual void DescribeNode(IInfoObject* node, IDisplayInfo& target) = 0;
    // While on, descriptions are plain text (no symbol fonts, no tables per item): a workbook holds it on from
    // its first description until its writer ends. Describers without such modes ignore it.
    virtual void SetPlainDescriptionMode(bool on) { (void)on; }
};
TManagerInstance<IProcessNodeDescriber>& ProcessNodeDescriberInstance();
// The installed describer; nullptr when none (nothing is written beside blocks then).
IProcessNodeDescriber* GetProcessNodeDescriber();

// The exporter of plate blocks into a workbook, created on one block (TExcelPlateExporter). Without a
// spreadsheet every write answers false and writes nothing.
class IExcelPlateExporter {
public:
    virtual ~IExcelPlateExporter() = default;
    // The first sheet also adds the workbook; false when the workbook cannot be written.
    virtual bool AddSheet(const QString& name, bool afterCurrent) = 0;
    // false when the workbook cannot be written.
    virtual bool WriteHeaderBlock(const THeaderInfo& header) = 0;
    // The values at the current row plus the offset, in the given columns; then the next row is current.
    virtual void WriteRow(
        const std::vector<int32_t>& cols, const std::vector<QVariant>& values, int32_t rowOffset, bool bold)
        = 0;
    // The sheet row the next WriteRow writes at; the next block is placed two rows below it.
    virtual int32_t CurrentRow() const = 0;
    // Each sheet starts at row 0, or at 2 above a header block.
    virtual void SetCurrentRow(int32_t row) = 0;
    // Writes the block; false when the workbook cannot be written.
    virtual bool WritePlate() = 0;
    // Fills the block from the well's scan points, then WritePlate.
    virtual bool WriteWellScan(const IWellScanCell& cell) = 0;
    // true when a new band of blocks was started.
    virtual bool NextBlock() = 0;
    virtual void StartNewBand() = 0;
    // A written block held cells marked unused (they are written grey).
    virtual bool HasUnusedValues() const = 0;
};

// One print run of the current test run (TKivoPrinter): builds its print objects and runs the print dialog.
class IPrintRun {
public:
    virtual ~IPrintRun() = default;
    virtual void Execute() = 0;
};

// A settings dialog shown modally; onClose (may be empty) runs when it closes.
class IOptionsDialog {
public:
    virtual ~IOptionsDialog() = default;
    virtual void ShowModalDialog(std::function<void()> onClose) = 0;
};

} // namespace kivo
