#pragma once
// The layer under every Excel export. TExcelController holds the workbook and its current sheet; when it ends, a
// workbook with sheets goes to the workbook sink, which saves it where the user says and opens it. TExcelExporter
// is the base of the exporters: rows of values, named sheets, the header block of the test run, and the
// description of a workflow node beside a block, written through TDisplayInfo, the display target whose lines go
// into cells. The blocks (TInfo family, THeaderInfo) are the contract's (output/ExcelBlocks.h, HeaderInfo.h).
//
// Rows and columns are 0-based. Without a current sheet nothing is written and the writers answer false.

#include "core/settings/DisplayInfo.h"
#include "output/ExcelBlocks.h"
#include "output/HeaderInfo.h"
#include "output/excel/Workbook.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

namespace kivo {

class IInfoObject;
class IProcessNodeDescriber;
class TEvaluationProcess;

// A sheet name as the workbook takes it: an empty name becomes " "; in "a - b" every "Interval" of a becomes
// "Intvl." and the word of the name's counting ("Cycle", else "Interval") leaves b ("Cycle 1 - Cycle 12" gives
// "Cycle 1 - 12"); cut to 31 characters; each of * / : ? [ \ ] becomes a blank.
QString CleanSheetName(const QString& name);

class TExcelController {
public:
    TExcelController(); // Create
    // A workbook with sheets goes to the workbook sink (output/excel/WorkbookSink.h).
    ~TExcelController();
    TExcelController(const TExcelController&) = delete;
    TExcelController& operator=(const TExcelController&) = delete;

    // A sheet offers only 256 columns: plate bands and table parts then follow the older format's limit.
    bool IsColumnLimited() const;
    // Before the first sheet: the columns a sheet offers (tests set 256).
    void SetColumnLimit(int32_t columns);
    // The cleaned name; a name a sheet has already (in any case) gets " (2)", " (3)" ... within 31 characters.
    // The first call also starts the workbook. Without afterCurrent the sheet goes before the current one.
    bool AddSheet(const QString& name, bool afterCurrent);
    // Of the current sheet; invalid before the first sheet.
    CellRange GetCell(int32_t col, int32_t row);
    CellRange GetRange(int32_t col1, int32_t row1, int32_t col2, int32_t row2);

    // The first header's test name names the saved file.
    void NoteHeader(const THeaderInfo& header);
    const QString& HeaderTestName() const { return m_headerTestName; }

    Workbook* GetWorkbook() const { return m_workbook.get(); }
    bool WorkbookCreated() const { return m_workbookCreated; }

private:
    std::unique_ptr<Workbook> m_workbook;
    bool m_workbookCreated = false;
    bool m_headerNoted = false;
    QString m_headerTestName;
};

// Lines of a process description written into cells: x positions of 100 make a column (x 230 is the third column
// of the description with 30 leading blanks), each line a row below the target cell.
class TDisplayInfo : public TNoRefCountInterfacedObject, public IDisplayInfo {
public:
    struct TCellFormat {
        bool Bold = false;
        QString FontName;
    };

    explicit TDisplayInfo(TExcelController* controller);
    // Frames the open description; ends the plain description mode it switched on.
    ~TDisplayInfo() override;

    // Frames the previous description and starts one at the cell (invalid: none); the process descriptions are
    // plain from the first target on.
    void SetTarget(const CellRange& cell);
    // The frame of the open description: 5 columns from the target down to one row below its last line.
    void CloseBox();
    // A text that is a bracketed number, "(1.5)", which the cell shows as written, right-aligned.
    static bool QuoteBracketedNumber(const QString& text);

    QString GetText() const override { return {}; }
    void SetText(const QString& text) override;
    int32_t GetDrawWidth() const override { return 0; }
    int32_t GetInternalWidth() const override { return 0; }
    int32_t GetLastSignPos() const override { return LastSignPos; }
    int32_t GetWidth() const override { return 5; }
    void SetWidth(int32_t) override { }
    void NewLine() override;
    void AddLine(const QString& text, int32_t x) override;
    void AddLineFormatted(const QString& text, int32_t x, const TDisplayFont& font) override;
    void AddText(const QString& text, int32_t x) override;
    void AddTextFormatted(const QString& text, int32_t x, const TDisplayFont& font) override;
    bool CanDrawGraphics() const override { return false; }
    void Clear() override { }
    void DrawGraphic(int32_t, const TDisplayGraphic&) override { }
    void DrawLine(int32_t, int32_t, int32_t, quint32) override { }
    int32_t TextWidth(const QString&) const override { return 0; }
    // Bold exactly for a bold font without other styles; the font's name; size and colours are not used.
    void SetFont(const TDisplayFont& font) override;

    TExcelController* Controller;
    CellRange Target;
    int32_t Line = 1; // of the next AddLine, from 1 at the target
    int32_t LastSignPos = 0;
    TCellFormat CellFormat;

private:
    void WriteAt(int32_t line, const QString& text, int32_t x);
    IProcessNodeDescriber* m_plainDescriber = nullptr; // switched to plain descriptions here
};

class TExcelExporter {
public:
    // With a controller the exporter shares it; without, it makes one and owns it.
    explicit TExcelExporter(TExcelController* controller = nullptr);
    // Frees the display info (which frames its last description), then an owned controller.
    virtual ~TExcelExporter();
    TExcelExporter(const TExcelExporter&) = delete;
    TExcelExporter& operator=(const TExcelExporter&) = delete;

    // Each value that is not empty (no value, an empty text, "NaN" in any case) goes to (CurrentRow + rowOffset,
    // cols[i]) with the bold flag; then CurrentRow moves below that row, written or not.
    void WriteRow(const std::vector<int32_t>& cols, const std::vector<QVariant>& values, int32_t rowOffset, bool bold);
    bool AddSheet(const QString& name, bool afterCurrent);
    // The run's information from CurrentRow down; CurrentRow then stands below it. False without a sheet.
    bool WriteHeaderBlock(const THeaderInfo& header);
    // The node's description at the exporter's description cell beside the block; nothing without a node.
    void WriteDescription(const CellRange& blockRange, IInfoObject* node);
    // One sheet per curve-fit process of the list, on this exporter's controller; false when a sheet could not
    // be added (the loop ends there).
    bool ExportFitResults(const THeaderInfo& header, const std::vector<TEvaluationProcess*>& processes);
    // Where a block's description begins; none in the base.
    virtual CellRange GetDescriptionCell(const CellRange& blockRange);

    TExcelController* Controller;
    bool OwnsController = false;
    int32_t CurrentRow = 0;
    bool HasUnusedValues = false;
    std::unique_ptr<TDisplayInfo> DisplayInfo;

private:
    std::unique_ptr<TExcelController> m_ownedController;
};

} // namespace kivo
