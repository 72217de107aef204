/*
 * Lays out plate blocks side by side in bands, tables cut into several sheets when columns are
 * limited, parameter views below one another, and fit results in pairs of caption and value
 * columns. CurrentRow carries the vertical position from one writer to the next, and the plate and
 * parameter writers also store the row they chose in the block. The table exporter adds its own
 * sheets and places the header block as the program options say; the plate and parameter writers
 * need a sheet beforehand. Fit results go through the calling exporter's controller, under names
 * from a name maker that has seen the whole list first.
 */
#include "output/excel/ExcelExporters.h"

#include "core/ProgramState.h"
#include "core/StringUtils.h"
#include "core/formats/FormatSettings.h"
#include "core/settings/ProgramOptions.h"
#include "engine/ProcessChain.h"
#include "engine/kinds/fits/EnzymKinProcess.h"
#include "engine/kinds/fits/FitCalcProcess.h"
#include "output/OutputContracts.h"

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

// Under the older format's 256 columns a band ends before its block would pass column 254.
constexpr int32_t LastBandColumn = 254;
// Columns a table sheet takes beside the fixed ones under the older format.
constexpr int32_t PartColumns = 250;
constexpr double RowCaptionWidth = 3.5;
constexpr double ParameterColumnWidth = 21;
// The description's width and one empty column.
constexpr int32_t DescriptionShift = 6;
// Header positions of the Excel export settings.
constexpr int32_t HeaderAbove = 1;
constexpr int32_t HeaderBelow = 2;
// From this row on the hidden parameters' list goes beside the table above, at row 8 of column F.
constexpr int32_t TechListRowLimit = 50;
constexpr int32_t TechListRow = 8;
constexpr int32_t TechListColumn = 5;

const QString UnusedNote = QStringLiteral("Gray fields contain unused values");

// An index outside the captions gives an empty text, so a part with too few captions still gets a
// sheet name.
QString captionText(const std::vector<QVariant>& captions, int32_t col)
{
    return col >= 0 && size_t(col) < captions.size() ? captions[size_t(col)].toString() : QString();
}

// row and col are the sheet position of the block's first value. hasUnused is set here but not
// cleared, so the caller decides whether it stands for one block or several.
void markUnused(TExcelController* controller, const TGridInfo& block, int32_t row, int32_t col, bool& hasUnused)
{
    // Without usage flags the whole block counts as used.
    if (block.Used.empty())
        return;
    for (int32_t r = 0; r < block.RowCount; ++r)
        for (int32_t c = 0; c < block.ColCount; ++c)
            if (!block.IsCellUsed(r, c)) {
                controller->GetCell(col + c, row + r).SetLightUpPattern();
                hasUnused = true;
            }
}

} // namespace

// ---- plate blocks

TExcelPlateExporter::TExcelPlateExporter(TPlateInfo* block)
    : TExcelExporter(nullptr)
    , Block(block)
{ }

// A block takes a caption column and its value columns: with Col 0 and 12 columns the blocks start
// in columns 0, 13 and 26. The present block's width stands for those before it, so the blocks of
// a band need the same ColCount.
int32_t TExcelPlateExporter::BlockColumn() const
{
    return Block->Col + (Block->ColCount + 1) * BlockCounter;
}

// CurrentRow stays at the top of the band, so the next block lands beside this one; StartNewBand
// moves it down. From CurrentRow 0 an 8 by 12 plate has its caption in row 2, the column numbers
// in row 3 and the values in rows 4 to 11.
bool TExcelPlateExporter::WritePlate()
{
    if (!Block || !Controller->GetCell(0, 0).IsValid())
        return false;
    const int32_t n = Block->ColCount;
    const int32_t m = Block->RowCount;
    // Has to be set before the description is written below, as GetDescriptionCell takes its row
    // from the block.
    Block->Row = CurrentRow + 2;
    const int32_t R = Block->Row;
    const int32_t C = BlockColumn();
    CellRange values;
    if (n > 0) {
        const CellRange numbers = Controller->GetRange(C + 1, R + 1, C + n, R + 1);
        numbers.SetBold(true);
        numbers.SetAlignment(Workbook::AlignCenter);
        // Numbers, as the spreadsheet shows the column numbers it is handed.
        for (int32_t j = 1; j <= n; ++j)
            Controller->GetCell(C + j, R + 1).SetValue(j);
    }
    if (m > 0) {
        const CellRange captions = Controller->GetRange(C, R + 2, C, R + m + 1);
        captions.SetBold(true);
        captions.SetAlignment(Workbook::AlignCenter);
        captions.SetColumnWidth(RowCaptionWidth);
        for (int32_t i = 1; i <= m; ++i)
            Controller->GetCell(C, R + 1 + i)
                .SetValue(Block->RowCaptionsAsLetters ? QVariant(RowIndexToLetter(i)) : QVariant(i));
    }
    if (n > 0 && m > 0) {
        values = Controller->GetRange(C + 1, R + 2, C + n, R + m + 1);
        for (int edge : {Workbook::EdgeLeft, Workbook::EdgeTop, Workbook::EdgeRight, Workbook::EdgeBottom})
            values.SetEdge(edge, Workbook::LineThin);
        values.SetValues(Block->Values);
        values.SetAlignment(Workbook::AlignRight);
        markUnused(Controller, *Block, R + 2, C + 1, HasUnusedValues);
    }
    Controller->GetCell(C + 1, R).SetValue(Block->Caption);
    WriteDescription(values, Block->Node);
    return true;
}

// Overwrites the block's caption and cells with the scan's points and writes it as a plate.
// Without a cell the values are empty and count as used, so the grid appears with nothing marked.
bool TExcelPlateExporter::WriteWellScan(const IWellScanCell* cell)
{
    if (!Block)
        return false;
    Block->Caption = cell ? cell->GetCaption() : QString();
    for (int32_t i = 0; i < Block->RowCount; ++i)
        for (int32_t j = 0; j < Block->ColCount; ++j) {
            const double value = cell ? cell->GetPointValue(i, j) : kNaN;
            Block->SetCell(i, j, cell ? cell->GetPointExportUsed(i, j) : true,
                std::isnan(value) ? QVariant(QString()) : QVariant(value));
        }
    return WritePlate();
}

// True tells the caller that a new band was begun. With Col 0 and 12 columns, block 18 starts in
// column 234 and ends in 246; block 19 would end in 259, so it opens the next band instead.
bool TExcelPlateExporter::NextBlock()
{
    ++BlockCounter;
    if (!Controller->IsColumnLimited() || !Block)
        return false;
    if (BlockColumn() + Block->ColCount >= LastBandColumn) {
        StartNewBand();
        return true;
    }
    return false;
}

void TExcelPlateExporter::StartNewBand()
{
    BlockCounter = 0;
    // An 8-row plate written from CurrentRow 0 ends in row 11. CurrentRow becomes 11 and the next
    // caption goes to row 13, which leaves row 12 empty between the bands.
    CurrentRow += (Block ? Block->RowCount : 0) + 3;
}

CellRange TExcelPlateExporter::GetDescriptionCell(const CellRange&)
{
    if (!Block)
        return {};
    // Leaves one empty column: a block at column 0 with 12 columns ends in column 12, and its
    // description begins in 14.
    int32_t col = BlockColumn() + Block->ColCount + 2;
    // Line still belongs to the previous description, as SetTarget has not run yet. If that one
    // had more lines than the block has rows, this one moves aside, and the flag brings the one
    // after it back to the usual column. With 8 rows, 9 lines leave Line at 10, which is above 9,
    // so column 14 becomes 20.
    if (DisplayInfo->Line > Block->RowCount + 1 && !DescriptionShifted) {
        col += DescriptionShift;
        DescriptionShifted = true;
    } else {
        DescriptionShifted = false;
    }
    return Controller->GetCell(col, Block->Row);
}

// ---- tables

TExcelTableExporter::TExcelTableExporter(bool fourFixedColumns)
    : TExcelExporter(nullptr)
    , FixedCols(fourFixedColumns ? 4 : 3)
    , MaxCols(FixedCols + PartColumns)
{ }

std::unique_ptr<TListInfo> TExcelTableExporter::TakeFirstPart(const TListInfo& list)
{
    // The fixed columns lead the list and are part of this cut; DoneCols marks where the next part
    // begins.
    DoneCols = std::min(MaxCols, list.ColCount);
    return list.CopyColumns(0, DoneCols);
}

std::unique_ptr<TListInfo> TExcelTableExporter::TakeNextPart(const TListInfo& list)
{
    // With 3 fixed columns and 600 in all, the first part takes 253, the second the next 250 up to
    // 503, and the third the remaining 97. The later parts carry the fixed columns in addition.
    const int32_t count = std::min(PartColumns, list.ColCount - DoneCols);
    auto part = list.CopyColumnsWithFixed(FixedCols, DoneCols, count);
    DoneCols += std::max(count, 0);
    return part;
}

QString TExcelTableExporter::MakeWavelengthSheetName(const TListInfo& part) const
{
    // Later parts repeat the fixed columns, so the first wavelength caption stands at FixedCols in
    // them too. Captions with the numbers 340 and 700 give "340 - 700 nm".
    const QChar separator = CurrentDecimalSeparator();
    return ExtractNumericText(captionText(part.ColumnCaptions, FixedCols), true, separator) + QStringLiteral(" - ")
        + ExtractNumericText(captionText(part.ColumnCaptions, part.ColCount - 1), true, separator)
        + QStringLiteral(" nm");
}

bool TExcelTableExporter::ExportPart(
    const TListInfo& part, const QString& name, bool afterCurrent, const THeaderInfo& header)
{
    if (!AddSheet(name, afterCurrent))
        return false;
    // A position other than above or below writes the table without a header block.
    const int32_t position = GetProgramOptions().ExcelExportHeaderPos;
    CurrentRow = 0;
    if (position == HeaderAbove)
        WriteHeaderBlock(header);
    WriteList(part);
    if (position == HeaderBelow) {
        // WriteList leaves CurrentRow just under what it wrote, so this makes two empty rows
        // before the header.
        CurrentRow += 2;
        WriteHeaderBlock(header);
    }
    return true;
}

// Puts the list on one sheet or several. The caller's function makes each name from the part, its
// number counted from 1, and whether the list was split. When a sheet cannot be added the export
// stops with false, and the sheets before it stay in the workbook.
template <class Name>
bool TExcelTableExporter::ExportParts(TListInfo& list, const THeaderInfo& header, bool afterCurrent, Name name)
{
    // Noted here because the header position can leave WriteHeaderBlock out, while the saved file
    // is still named by the test.
    Controller->NoteHeader(header);
    DoneCols = 0;
    if (!Controller->IsColumnLimited() || list.ColCount <= MaxCols)
        return ExportPart(list, name(list, 1, false), afterCurrent, header);
    const auto first = TakeFirstPart(list);
    if (!ExportPart(*first, name(*first, 1, true), afterCurrent, header))
        return false;
    for (int i = 2; DoneCols < list.ColCount; ++i) {
        const auto part = TakeNextPart(list);
        if (!ExportPart(*part, name(*part, i, true), afterCurrent, header))
            return false;
    }
    return true;
}

bool TExcelTableExporter::ExportTable(TListInfo& list, const THeaderInfo& header)
{
    // Numbers appear just for a split table: "Data  (1)" and "Data  (2)", against a plain "Data"
    // on a single sheet.
    return ExportParts(list, header, false, [](const TListInfo& part, int i, bool several) {
        return several ? part.Caption + QStringLiteral("  (%1)").arg(i) : part.Caption;
    });
}

bool TExcelTableExporter::ExportList(TListInfo& list, const THeaderInfo& header)
{
    // Without a wavelength column there is no sheet name to make.
    if (list.ColCount <= FixedCols)
        return false;
    // The parts carry no number, as their names come from their own wavelengths; should two names
    // agree, the controller tells them apart.
    return ExportParts(
        list, header, true, [this](const TListInfo& part, int, bool) { return MakeWavelengthSheetName(part); });
}

void TExcelTableExporter::WriteList(const TListInfo& part)
{
    const int32_t n = part.ColCount;
    const int32_t m = part.RowCount;
    if (n <= 0)
        return;
    std::vector<int32_t> cols(size_t(n), 0);
    for (int32_t c = 0; c < n; ++c)
        cols[size_t(c)] = c;

    // Formatted before WriteRow, which moves CurrentRow off the caption row.
    const CellRange captions = Controller->GetRange(0, CurrentRow, n - 1, CurrentRow);
    captions.SetEdge(Workbook::EdgeInsideVertical, Workbook::LineThin);
    captions.SetEdge(Workbook::EdgeBottom, Workbook::LineMedium);
    captions.SetBold(true);
    captions.SetAlignment(Workbook::AlignCenter);
    captions.SetWrapText(true);
    WriteRow(cols, part.ColumnCaptions, 0, true);

    // When the second captions are all empty no row is spent on them, and the values follow the
    // first caption row directly.
    const bool secondRow = std::any_of(part.SecondCaptions.begin(), part.SecondCaptions.end(),
        [](const QVariant& caption) { return caption.isValid() && !caption.toString().isEmpty(); });
    if (secondRow) {
        const CellRange second = Controller->GetRange(0, CurrentRow, n - 1, CurrentRow);
        second.SetEdge(Workbook::EdgeInsideVertical, Workbook::LineThin);
        second.SetEdge(Workbook::EdgeBottom, Workbook::LineThin);
        WriteRow(cols, part.SecondCaptions, 0, false);
    }

    // Read after the caption rows have moved CurrentRow; the values and their formats count from
    // this row.
    const int32_t first = CurrentRow;
    // One exporter writes several parts, so the flag starts afresh for the note on each sheet.
    HasUnusedValues = false;
    if (m > 0) {
        for (int32_t c = 0; c < n && size_t(c) < part.ColumnAlignments.size(); ++c) {
            // 0 aligns left and 1 right; another code, or a column beyond the list, gets no
            // alignment here.
            const uint8_t alignment = part.ColumnAlignments[size_t(c)];
            if (alignment == 0 || alignment == 1)
                Controller->GetRange(c, first, c, first + m - 1)
                    .SetAlignment(alignment == 0 ? Workbook::AlignLeft : Workbook::AlignRight);
        }
        const CellRange values = Controller->GetRange(0, first, n - 1, first + m - 1);
        values.SetEdge(Workbook::EdgeInsideVertical, Workbook::LineThin);
        values.SetValues(part.Values);
        markUnused(Controller, part, first, 0, HasUnusedValues);
    }
    // Writing the values as a range does not move CurrentRow, so it is set by hand. With values in
    // rows 2 to 9 it becomes 10, and the note, at offset 1, goes to row 11 below an empty row.
    CurrentRow = first + m;
    if (HasUnusedValues)
        WriteRow({0}, {UnusedNote}, 1, true);
}

// ---- protocol views

TExcelParamViewExporter::TExcelParamViewExporter(const THeaderInfo* header)
    : TExcelExporter(nullptr)
    , Header(header)
{ }

void TExcelParamViewExporter::WriteTitle(const TInfo& block, const QString& title)
{
    // CurrentRow is read here as the last row written, while WriteRow leaves it one below; after a
    // line or a parameter table, adding 2 leaves one empty row above the title.
    CurrentRow += 2;
    const CellRange cell = Controller->GetCell(block.Col, CurrentRow);
    cell.SetValue(title);
    cell.SetBold(true);
}

void TExcelParamViewExporter::WriteLine(const TInfo& block, const QString& text)
{
    // Moves first and writes then, so a line after a title stands directly under it.
    CurrentRow += 1;
    Controller->GetCell(block.Col, CurrentRow).SetValue(text);
}

bool TExcelParamViewExporter::WriteParamTable(TParamListInfo& block)
{
    if (!Controller->GetCell(0, 0).IsValid())
        return false;
    const int32_t m = block.RowCount();
    // There may be more captions than value columns; the larger count sets the width of the
    // formatted range.
    const int32_t n = std::max<int32_t>(block.ColCount(), int32_t(block.Captions.size()));
    const int32_t R = CurrentRow + 2;
    const int32_t B0 = block.Col;
    block.Row = R;
    if (n > 0) {
        const CellRange captions = Controller->GetRange(B0, R, B0 + n - 1, R);
        captions.SetBold(false);
        captions.SetEdge(Workbook::EdgeBottom, Workbook::LineThin);
        captions.SetEdge(Workbook::EdgeInsideVertical, Workbook::LineThin);
        captions.SetAlignment(Workbook::AlignCenter);
        for (int32_t i = 0; i < int32_t(block.Captions.size()); ++i)
            Controller->GetCell(B0 + i, R).SetValue(block.Captions[i]);
        for (int32_t i = 0; i < n; ++i) {
            if (m > 0)
                Controller->GetRange(B0 + i, R + 1, B0 + i, R + m).SetAlignment(Workbook::AlignCenter);
            Controller->GetCell(B0 + i, R).SetColumnWidth(ParameterColumnWidth);
        }
        if (m > 0) {
            const CellRange values = Controller->GetRange(B0, R + 1, B0 + n - 1, R + m);
            values.SetEdge(Workbook::EdgeInsideVertical, Workbook::LineThin);
            values.SetValues(block.Values);
        }
    }
    // R is the caption row, so this is the last value row. From CurrentRow 4, three rows stand at
    // 7 to 9 under captions in row 6, and CurrentRow becomes 9.
    CurrentRow = R + m;
    return true;
}

bool TExcelParamViewExporter::WriteListAt(TParamListInfo& block, int32_t row)
{
    if (!Controller->GetCell(0, 0).IsValid())
        return false;
    const int32_t m = block.RowCount();
    const int32_t n = block.ColCount();
    const int32_t R = row;
    const int32_t B0 = block.Col;
    block.Row = R;
    // One row longer than the values, so the range still has a row when the list has none.
    if (n > 0)
        Controller->GetRange(B0, R, B0 + n - 1, R + m).SetAlignment(Workbook::AlignLeft);
    Controller->GetCell(B0, R).SetColumnWidth(ParameterColumnWidth);
    if (n > 0 && m > 0)
        Controller->GetRange(B0, R, B0 + n - 1, R + m - 1).SetValues(block.Values);
    // Without a caption row this is the row below the last value, one further than WriteParamTable
    // leaves it.
    CurrentRow = R + m;
    return true;
}

bool TExcelParamViewExporter::WriteParamList(TParamListInfo& block)
{
    return WriteListAt(block, CurrentRow + 2);
}

bool TExcelTechParamViewExporter::WriteParamList(TParamListInfo& block)
{
    // With CurrentRow at 49 the list still goes below, from row 51; at 50 it goes beside the
    // table.
    if (CurrentRow < TechListRowLimit)
        return TExcelParamViewExporter::WriteParamList(block);
    // Changes the caller's block, so a title or line written for it later follows to this column.
    // CurrentRow then counts from the list and no longer from the table.
    block.Col = TechListColumn;
    return WriteListAt(block, TechListRow);
}

// ---- fit results

TParamColumnPrinter::TParamColumnPrinter(
    TExcelController* controller, int32_t startCol, int32_t startRow, bool severalGroups)
    : Controller(controller)
    , StartCol(startCol)
    , StartRow(startRow)
    , Col(severalGroups ? 2 : 1)
    , Row(startRow)
    , SavedRow(startRow)
    , FirstParamCol(severalGroups ? 2 : 1)
    , SeveralGroups(severalGroups)
{ }

// Takes the row before the column, the reverse of GetCell. A double NaN, such as a dilution factor
// that was not given, shows as "-"; other values go in as they are.
void TParamColumnPrinter::Put(int32_t row, int32_t col, const QVariant& value) const
{
    const bool missing = value.typeId() == QMetaType::Double && std::isnan(value.toDouble());
    Controller->GetCell(col, row).SetValue(missing ? QVariant(QStringLiteral("-")) : value);
}

// Row stays where it is; the returned number of rows lets the caller move on.
int32_t TParamColumnPrinter::PrintColumn(const TColMatrix& rows) const
{
    for (size_t i = 0; i < rows.size(); ++i) {
        Put(Row + int32_t(i), Col, rows[i].Caption);
        Put(Row + int32_t(i), Col + 1, rows[i].Value);
    }
    return int32_t(rows.size());
}

// Writes from Row on, so a caller that has printed rows there has to move Row first.
int32_t TParamColumnPrinter::PrintNotPossible() const
{
    Put(Row, Col, QStringLiteral("Parameter calculation"));
    Put(Row + 1, Col, QStringLiteral("not possible"));
    return 2;
}

TExcelFitResultExporter::TExcelFitResultExporter(const THeaderInfo* header, TExcelController* controller)
    : TExcelExporter(controller)
    , Header(header)
{ }

namespace {

// The dilution factor given for the group: by its name where the settings name the groups, else by its place
// (the first factor beyond the list); NaN when none is given, also for every group of an empty list.
double enzymeDilution(const TEnzymKinObj& settings, int group, const QString& groupName)
{
    const TDArray& factors = settings.EnzymeDilutions;
    // Once the settings name groups, a name that is not listed or has no factor at its place gives
    // NaN; the first factor does not step in.
    if (!settings.DilutionGroups.empty()) {
        const auto named = std::find(settings.DilutionGroups.begin(), settings.DilutionGroups.end(), groupName);
        const size_t at = size_t(named - settings.DilutionGroups.begin());
        return named != settings.DilutionGroups.end() && at < factors.size() ? factors[at] : kNaN;
    }
    // With the factors 2 and 5 and no names, groups 0 and 1 get these, and group 2 gets 2 again.
    if (group >= 0 && size_t(group) < factors.size())
        return factors[size_t(group)];
    return factors.empty() ? kNaN : factors.front();
}

// Chromatic is the key that results are asked for with, Text is for display; two wavelengths with
// equal filter texts therefore stay apart.
struct TFitWavelength {
    QString Chromatic; // the index text the fit records carry
    QString Text; // the filters as the process shows them
};
struct TFitChannel {
    QString Name;
    std::vector<TFitWavelength> Wavelengths;
};

// The channels and wavelengths of the fit records, in their order. The texts come from the process, or from its
// source where the process holds no results (every fit failed).
std::vector<TFitChannel> fitChannels(const TFitCalcProcess& process)
{
    const TProcessChain* chain = process.Chain();
    const TEvaluationProcess* source = chain ? chain->GetProcessByID(process.GetSourceID()) : nullptr;
    std::vector<TFitChannel> channels;
    // Records that differ just in their group repeat a channel and wavelength, so each pair is
    // entered once, at its first appearance.
    for (const TResultRecChrom& record : process.GroupResults()) {
        auto channel = std::find_if(
            channels.begin(), channels.end(), [&](const TFitChannel& c) { return c.Name == record.channel; });
        // insert answers the place of the new element, so the iterator stays valid although the
        // vector may have moved its elements.
        if (channel == channels.end())
            channel = channels.insert(channels.end(), {record.channel, {}});
        auto& wavelengths = channel->Wavelengths;
        if (std::any_of(wavelengths.begin(), wavelengths.end(),
                [&](const TFitWavelength& w) { return w.Chromatic == record.chromatic; }))
            continue;
        // The records count from 1 in text form, the filter lookup from 0: "3" asks for index 2.
        const int index = record.chromatic.toInt() - 1;
        QString text = process.GetChromaticFilterText(record.channel, index);
        if (text.isEmpty() && source)
            text = source->GetChromaticFilterText(record.channel, index);
        wavelengths.push_back({record.chromatic, text});
    }
    return channels;
}

} // namespace

// For an enzyme process the first two rows are the dilution factor and the coefficient, with or
// without a fit; ExportFitProcess relies on this when it splits them off. hasTable is needed
// because those rows alone do not tell whether the fit gave parameters.
TColMatrix TExcelFitResultExporter::GroupRows(
    const TFitCalcProcess& process, const QString& channel, const QString& chromatic, int group, bool& hasTable) const
{
    TColMatrix rows;
    if (const auto* enzyme = dynamic_cast<const TEnzymKinProcess*>(&process)) {
        const QString name = process.GetGroupName(group);
        rows.push_back({QStringLiteral("Enzyme Dilution Factor"), enzymeDilution(enzyme->Settings(), group, name)});
        // Coefficients are kept by the group's letters, as the calculation reads them.
        rows.push_back(
            {QStringLiteral("Extinction Coefficient"), enzyme->Settings().GetCoeffFactor(LettersToNumber(name) - 1)});
    }
    IFitParameterTable* table = nullptr;
    QString equation;
    QString name;
    process.GetFitResult(channel, chromatic, group, table, equation, name);
    hasTable = table != nullptr;
    if (table)
        for (int i = 0; i < table->GetCount(); ++i)
            rows.push_back({table->GetName(i), table->GetValue(i)});
    return rows;
}

bool TExcelFitResultExporter::ExportFitProcess(const TFitCalcProcess& process)
{
    if (!Controller->GetCell(0, 0).IsValid())
        return false;
    const int32_t S = Header ? Header->Col : 0;
    // Decides the layout: several groups stand side by side with their names on top, a single one
    // goes without a name and one column further left.
    SeveralGroups = process.GetValidGroupCount() > 1;
    TParamColumnPrinter printer(Controller, S, CurrentRow, SeveralGroups);
    const std::vector<TFitChannel> channels = fitChannels(process);
    for (const TFitChannel& channel : channels)
        printer.Channels << channel.Name;
    int32_t R = CurrentRow + 1;

    QString equation;
    // One formula stands for the whole process, taken from group 0 at the first channel and
    // wavelength; without records it stays empty.
    if (!channels.empty() && !channels.front().Wavelengths.empty()) {
        IFitParameterTable* table = nullptr;
        QString name;
        process.GetFitResult(
            channels.front().Name, channels.front().Wavelengths.front().Chromatic, 0, table, equation, name);
    }
    printer.Put(R, S, QStringLiteral("Formula:"));
    printer.Put(R, S + 1, equation);
    const TProcessChain* chain = process.Chain();
    const TMessTypID measType = chain ? chain->GetMeasurementType() : ProgramState().CurrentMeasType;
    // The note takes a row of its own, so this case moves R one further; either way one empty row
    // remains before the captions.
    if (measType == MESSID_ABSORP || measType == MESSID_SPECTRO) {
        printer.Put(R + 1, S + 1, QStringLiteral("Fit results are based on OD values"));
        R += 3;
    } else {
        R += 2;
    }
    if (SeveralGroups) {
        printer.Put(R, S + 1, QStringLiteral("Group:"));
        printer.Put(R + 1, S, QStringLiteral("Wavelength:"));
    } else {
        printer.Put(R, S, QStringLiteral("Wavelength:"));
    }

    bool firstBlock = true;
    for (const TFitChannel& fitChannel : channels) {
        const QString& channel = fitChannel.Name;
        printer.Wavelengths.clear();
        for (const TFitWavelength& w : fitChannel.Wavelengths)
            printer.Wavelengths << w.Text;
        for (const TFitWavelength& w : fitChannel.Wavelengths) {
            QString wavelength = w.Text;
            if (channels.size() > 1)
                wavelength += QStringLiteral(" / ") + channel;
            const QString& chromatic = w.Chromatic;
            if (SeveralGroups) {
                // The first block shares its top with the captions: group names in row R,
                // parameters and wavelength from R + 2. Later blocks begin with the parameters in
                // R itself.
                printer.Put(firstBlock ? R + 2 : R, S, wavelength);
                int32_t tallest = 0;
                printer.Col = printer.FirstParamCol;
                for (int g = 0; g < process.GetGroupCount(); ++g) {
                    // Skipped before Col moves, so a group without results leaves no gap between
                    // the others.
                    if (!process.GroupHasResults(g))
                        continue;
                    printer.Row = R;
                    if (firstBlock) {
                        printer.Put(printer.Row, printer.Col, process.GetGroupName(g));
                        printer.Row += 2;
                    }
                    bool hasTable = false;
                    const TColMatrix rows = GroupRows(process, channel, chromatic, g, hasTable);
                    int32_t used = printer.PrintColumn(rows);
                    // An enzyme process has its two rows printed by now, so the message goes under
                    // them and the height grows by 2.
                    if (!hasTable) {
                        printer.Row += used;
                        used += printer.PrintNotPossible();
                    }
                    tallest = std::max(tallest, used);
                    // Caption, value and an empty column: the groups start in columns 2, 5 and 8.
                    printer.Col += 3;
                }
                // Two empty rows follow the tallest group, and the first block adds its two
                // caption rows. From R 5 with 4 parameters it fills rows 7 to 10 and the next
                // block starts at 13; that one ends in 16 and moves R to 19.
                R += tallest + (firstBlock ? 4 : 2);
                printer.Col = printer.FirstParamCol;
            } else {
                // One row below the first parameter, because in the first block "Wavelength:"
                // already stands in row R.
                printer.Put(R + 1, S, wavelength);
                bool hasTable = false;
                TColMatrix rows = GroupRows(process, channel, chromatic, 0, hasTable);
                printer.Col = printer.FirstParamCol;
                printer.Row = R;
                if (dynamic_cast<const TEnzymKinProcess*>(&process)) {
                    // GroupRows puts these two rows first for the same kind of process, so both
                    // iterator ranges exist. The parameters follow directly below them.
                    printer.PrintColumn(TColMatrix(rows.begin(), rows.begin() + 2));
                    rows.erase(rows.begin(), rows.begin() + 2);
                    R += 2;
                    printer.Row = R;
                }
                // The added 2 leaves two empty rows and keeps the next wavelength off this one
                // even when no parameter was printed.
                R += printer.PrintColumn(rows) + 2;
            }
            firstBlock = false;
        }
    }
    CurrentRow = R;
    return true;
}

bool TExcelExporter::ExportFitResults(const THeaderInfo& header, const std::vector<TEvaluationProcess*>& processes)
{
    Controller->NoteHeader(header);
    // Sharing this exporter's controller puts the sheets into the same workbook, and the
    // controller stays alive when the local exporter ends.
    TExcelFitResultExporter exporter(&header, Controller);
    // Built from the whole list before the first sheet, because the first of two equal names needs
    // its number too.
    TNameMaker names(processes);
    for (TEvaluationProcess* process : processes) {
        // Other kinds of process, and null entries, fail the cast and get no sheet.
        const auto* fit = dynamic_cast<const TFitCalcProcess*>(process);
        if (!fit)
            continue;
        if (!exporter.AddSheet(names.GetSheetName(fit), false))
            return false;
        // One exporter serves all the sheets, so the row is set anew for each; the results then
        // follow where the header block ends.
        exporter.CurrentRow = 2;
        exporter.WriteHeaderBlock(header);
        exporter.ExportFitProcess(*fit);
    }
    return true;
}

// ---- sheet names of fits

TNameMaker::TNameMaker(const std::vector<TEvaluationProcess*>& processes)
{
    for (const TEvaluationProcess* process : processes)
        if (const auto* fit = dynamic_cast<const TFitCalcProcess*>(process))
            Register(fit->GetFitName());
}

std::unique_ptr<TNameMaker> TNameMaker::CreateFromProcessList(const TProcessChain& chain)
{
    std::vector<TEvaluationProcess*> processes;
    for (int i = 0; i < chain.GetProcessCount(); ++i)
        processes.push_back(chain.GetProcessByIndex(i));
    return std::make_unique<TNameMaker>(processes);
}

int TNameMaker::IndexOf(const QString& name) const
{
    // Case is ignored, as it is when the workbook compares sheet names, so "Linear" and "linear"
    // share one entry.
    for (size_t i = 0; i < Names.size(); ++i)
        if (Names[i].first.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// The second text of an entry is its state: " " for a name met once, "+" for a repeated one not
// yet numbered, then the last number given. Names have to be registered before the first
// GetSheetName, since registering one again sets "+" and starts its numbers over.
void TNameMaker::Register(const QString& name)
{
    const int index = IndexOf(name);
    if (index < 0)
        Names.emplace_back(name, QStringLiteral(" "));
    else
        Names[size_t(index)].second = QStringLiteral("+");
}

// Each call for a repeated name uses up a number, so it belongs once to each sheet. The fits
// Linear, Cubic and linear give "Linear (1)", "Cubic" and "linear (2)". An unregistered name gives
// an empty text.
QString TNameMaker::GetSheetName(const TEvaluationProcess* process)
{
    const auto* fit = dynamic_cast<const TFitCalcProcess*>(process);
    if (!fit)
        return {};
    const QString name = fit->GetFitName();
    const int index = IndexOf(name);
    if (index < 0)
        return {};
    QString& value = Names[size_t(index)].second;
    if (value == QLatin1String(" "))
        return name;
    const int next = value == QLatin1String("+") ? 1 : value.toInt() + 1;
    value = QString::number(next);
    return name + QStringLiteral(" (%1)").arg(next);
}

} // namespace kivo
