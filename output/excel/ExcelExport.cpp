/*
 * Collects values, sheets and descriptions in one workbook and hands it over when its controller
 * ends. An exporter writes downwards from CurrentRow through WriteRow into the controller's
 * current sheet, so AddSheet has to succeed first. Descriptions take another path:
 * WriteDescription asks the virtual GetDescriptionCell for a place, aims the display target there
 * and lets the process node describer call back into it line by line. A description stays open
 * until the next target or the end of the display target draws its frame, so the display target
 * has to end before the workbook does.
 */
#include "output/excel/ExcelExport.h"

#include "core/formats/NumberFormats.h"
#include "output/OutputContracts.h"
#include "output/excel/WorkbookSink.h"

#include <algorithm>

namespace kivo {

namespace {

// The older format's sheets.
constexpr int32_t LimitedColumns = 256;
// The columns of a description, and the x positions one of them takes.
constexpr int32_t DescriptionColumns = 5;
constexpr int32_t PositionsPerColumn = 100;

// The format refuses an apostrophe at either end of a sheet name.
QString withoutEndApostrophes(QString name)
{
    // Replaced by a blank rather than removed, so the name keeps its length and a lone apostrophe
    // does not leave it empty.
    if (name.startsWith(QLatin1Char('\'')))
        name[0] = QLatin1Char(' ');
    if (name.endsWith(QLatin1Char('\'')))
        name[name.size() - 1] = QLatin1Char(' ');
    return name;
}

bool isEmptyValue(const QVariant& value)
{
    // In Qt 6 a variant holding an empty QString is neither invalid nor null, so texts get their
    // own test below. A number counts as a value, even a double NaN.
    if (!value.isValid() || value.isNull())
        return true;
    if (value.typeId() != QMetaType::QString)
        return false;
    const QString text = value.toString();
    return text.isEmpty() || text.compare(QLatin1String("nan"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString CleanSheetName(const QString& name)
{
    QString result = name.isEmpty() ? QStringLiteral(" ") : name;
    static const QString separator = QStringLiteral(" - ");
    const qsizetype at = result.indexOf(separator);
    if (at >= 0) {
        QString left = result.left(at);
        QString right = result.mid(at + separator.size());
        // Both words are looked up before the left part changes, and "Cycle" decides for the right
        // part when both occur. "Interval 1 - Interval 12" gives "Intvl. 1" and " 12", whose blank
        // goes, so the name becomes "Intvl. 1 - 12".
        const bool cycles = result.contains(QLatin1String("Cycle"));
        const bool intervals = result.contains(QLatin1String("Interval"));
        if (intervals)
            left.replace(QLatin1String("Interval"), QLatin1String("Intvl."));
        if (cycles || intervals) {
            right.remove(cycles ? QLatin1String("Cycle") : QLatin1String("Interval"));
            while (right.startsWith(QLatin1Char(' ')))
                right.remove(0, 1);
        }
        result = left + separator + right;
    }
    // Cut after the shortening above, so the letters saved there make room for the rest of the
    // name.
    result.truncate(Workbook::MaxSheetNameLength);
    for (QChar& c : result)
        if (QStringView(u"*/:?[\\]").contains(c))
            c = QLatin1Char(' ');
    return result;
}

TExcelController::TExcelController()
    : m_workbook(std::make_unique<Workbook>())
{ }

TExcelController::~TExcelController()
{
    if (m_workbook && m_workbook->SheetCount() > 0)
        GetWorkbookSink()->TakeWorkbook(std::move(m_workbook), m_headerTestName);
}

bool TExcelController::IsColumnLimited() const
{
    return m_workbook->ColumnLimit() <= LimitedColumns;
}

void TExcelController::SetColumnLimit(int32_t columns)
{
    m_workbook->SetColumnLimit(columns);
}

bool TExcelController::AddSheet(const QString& name, bool afterCurrent)
{
    const QString clean = withoutEndApostrophes(CleanSheetName(name));
    QString unique = clean;
    // A taken name of 31 characters keeps its first 27 and gets " (2)"; from " (10)" on it keeps
    // 26.
    for (int k = 2; m_workbook->IndexOfSheet(unique) >= 0; ++k) {
        const QString suffix = QStringLiteral(" (%1)").arg(k);
        unique = withoutEndApostrophes(clean.left(Workbook::MaxSheetNameLength - suffix.size())) + suffix;
    }
    m_workbookCreated = true;
    return m_workbook->AddSheet(unique, afterCurrent);
}

CellRange TExcelController::GetCell(int32_t col, int32_t row)
{
    return m_workbook->CellAt(row, col);
}

CellRange TExcelController::GetRange(int32_t col1, int32_t row1, int32_t col2, int32_t row2)
{
    return m_workbook->Range(row1, col1, row2, col2);
}

void TExcelController::NoteHeader(const THeaderInfo& header)
{
    // The flag decides and not the text, so the first header counts even when its test name is
    // empty.
    if (m_headerNoted)
        return;
    m_headerNoted = true;
    m_headerTestName = header.TestName;
}

TDisplayInfo::TDisplayInfo(TExcelController* controller)
    : Controller(controller)
{ }

TDisplayInfo::~TDisplayInfo()
{
    CloseBox();
    // Only the describer that was switched, while it is still the installed one.
    if (m_plainDescriber && m_plainDescriber == GetProcessNodeDescriber())
        m_plainDescriber->SetPlainDescriptionMode(false);
}

void TDisplayInfo::SetTarget(const CellRange& cell)
{
    // The frame needs the old Target and Line, so it is drawn before both are replaced.
    CloseBox();
    Target = cell;
    // The describer is remembered so that the destructor switches the same one back. While there
    // is none, each new target looks again.
    if (!m_plainDescriber) {
        m_plainDescriber = GetProcessNodeDescriber();
        if (m_plainDescriber)
            m_plainDescriber->SetPlainDescriptionMode(true);
    }
    Line = 1;
    LastSignPos = 0;
}

void TDisplayInfo::CloseBox()
{
    // Line still at 1 means that nothing was added, so an unused target gets no frame. After three
    // lines Line is 4 and the frame is 4 rows high.
    if (!Target.IsValid() || Line <= 1)
        return;
    const CellRange box = Target.Span(Line, DescriptionColumns);
    box.SetEdge(Workbook::EdgeLeft, Workbook::LineThin);
    box.SetEdge(Workbook::EdgeTop, Workbook::LineThin);
    box.SetEdge(Workbook::EdgeRight, Workbook::LineThin);
    box.SetEdge(Workbook::EdgeBottom, Workbook::LineThin);
}

bool TDisplayInfo::QuoteBracketedNumber(const QString& text)
{
    const QString t = text.trimmed();
    double number = 0;
    // Three characters at least keep "()" out, and the trimming above lets the leading blanks from
    // WriteAt pass.
    return t.size() >= 3 && t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))
        && TryTextToNumber(t.mid(1, t.size() - 2), number);
}

void TDisplayInfo::WriteAt(int32_t line, const QString& text, int32_t x)
{
    // x 100 still belongs to the first column with 100 blanks, x 101 opens the second with 1
    // blank, and a negative x gives the first column without blanks.
    const int32_t extraColumns = x > PositionsPerColumn ? (x - 1) / PositionsPerColumn : 0;
    const int32_t column = 1 + extraColumns;
    const int32_t blanks = std::clamp(x - extraColumns * PositionsPerColumn, 0, PositionsPerColumn);
    const QString written = QString(blanks, QLatin1Char(' ')) + text;
    const CellRange cell = Target.Cell(line - 1, column - 1);
    cell.SetBold(CellFormat.Bold);
    cell.SetFontName(CellFormat.FontName);
    // The text stays a text; a bracketed number stands right as a number would.
    cell.SetValue(written);
    if (QuoteBracketedNumber(written))
        cell.SetAlignment(Workbook::AlignRight);
    // The end of the column and not of the text: after x 230 it is 300, and a text at 301 goes
    // into the fourth column.
    LastSignPos = column * PositionsPerColumn;
}

void TDisplayInfo::SetText(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\r'));
    // A line end at the very end closes the last line; a line feed after a carriage return belongs to it.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines) {
        if (line.startsWith(QLatin1Char('\n')))
            line.remove(0, 1);
        AddLine(line, 0);
    }
}

void TDisplayInfo::NewLine()
{
    // The row passed over stays empty unless AddText fills it, as AddText writes to the row before
    // Line.
    ++Line;
    LastSignPos = 0;
}

void TDisplayInfo::AddLine(const QString& text, int32_t x)
{
    WriteAt(Line, text, x);
    ++Line;
}

void TDisplayInfo::AddLineFormatted(const QString& text, int32_t x, const TDisplayFont& font)
{
    SetFont(font);
    AddLine(text, x);
}

void TDisplayInfo::AddText(const QString& text, int32_t x)
{
    // Line already stands on the next free row, so the text joins the latest one; an AddLine or
    // NewLine has to come before it.
    WriteAt(Line - 1, text, x);
}

void TDisplayInfo::AddTextFormatted(const QString& text, int32_t x, const TDisplayFont& font)
{
    SetFont(font);
    AddText(text, x);
}

void TDisplayInfo::SetFont(const TDisplayFont& font)
{
    const TFontRec& f = font.Font;
    // The format stays in force for what follows, also for lines and texts added without a font.
    CellFormat.Bold = f.Bold && !f.Italic && !f.Underline && !f.StrikeOut;
    CellFormat.FontName = f.Name;
}

TExcelExporter::TExcelExporter(TExcelController* controller)
    : Controller(controller)
{
    if (!Controller) {
        m_ownedController = std::make_unique<TExcelController>();
        Controller = m_ownedController.get();
        OwnsController = true;
    }
    DisplayInfo = std::make_unique<TDisplayInfo>(Controller);
}

TExcelExporter::~TExcelExporter()
{
    // The display info draws its last frame into the workbook, so it has to end while an owned
    // controller still holds that. Left to the members' own order, m_ownedController would go
    // first, being declared last.
    DisplayInfo.reset();
    m_ownedController.reset();
}

void TExcelExporter::WriteRow(
    const std::vector<int32_t>& cols, const std::vector<QVariant>& values, int32_t rowOffset, bool bold)
{
    const int32_t row = CurrentRow + rowOffset;
    for (size_t i = 0; i < values.size() && i < cols.size(); ++i) {
        if (isEmptyValue(values[i]))
            continue;
        const CellRange cell = Controller->GetCell(cols[i], row);
        cell.SetValue(values[i]);
        cell.SetBold(bold);
    }
    // From CurrentRow 5 an offset of 1 writes row 6 and leaves CurrentRow at 7.
    CurrentRow = row + 1;
}

bool TExcelExporter::AddSheet(const QString& name, bool afterCurrent)
{
    return Controller->AddSheet(name, afterCurrent);
}

bool TExcelExporter::WriteHeaderBlock(const THeaderInfo& header)
{
    Controller->NoteHeader(header);
    if (!Controller->GetCell(0, 0).IsValid())
        return false;
    WriteRow({0, 3, 10},
        {QStringLiteral("User: ") + header.User, QStringLiteral("Path: ") + header.Path,
            QStringLiteral("Test ID: ") + QString::number(header.TestRunNo)},
        0, false);
    WriteRow({0, 8, 10},
        {QStringLiteral("Test Name: ") + header.TestName, QStringLiteral("Date: ") + header.Date,
            QStringLiteral("Time: ") + header.Time},
        0, false);
    // An empty ID takes no row but keeps its number: with the second of three empty, ID1 and ID3
    // stand in successive rows.
    for (qsizetype k = 0; k < header.IDs.size(); ++k)
        if (!header.IDs[k].isEmpty())
            WriteRow({0}, {QStringLiteral("ID%1: ").arg(k + 1) + header.IDs[k]}, 0, false);
    WriteRow({0, 3}, {header.MeasurementType, header.DisplayModeNote}, 0, false);
    // The empty text fills no cell; the call just moves CurrentRow past a blank row.
    WriteRow({0}, {QString()}, 0, false);
    if (!header.RangesNote.isEmpty())
        WriteRow({0}, {header.RangesNote}, 0, false);
    if (const auto* spectrum = dynamic_cast<const TSpectrumHeaderInfo*>(&header)) {
        WriteRow({0}, {QString()}, 0, false);
        WriteRow({4}, {spectrum->SpectrumCaption}, 0, false);
    }
    return true;
}

CellRange TExcelExporter::GetDescriptionCell(const CellRange&)
{
    return {};
}

void TExcelExporter::WriteDescription(const CellRange& blockRange, IInfoObject* node)
{
    if (!node)
        return;
    // The argument is evaluated before SetTarget runs, so GetDescriptionCell still finds the Line
    // of the previous description. An invalid cell is passed on too, which closes that
    // description.
    DisplayInfo->SetTarget(GetDescriptionCell(blockRange));
    if (!DisplayInfo->Target.IsValid())
        return;
    if (IProcessNodeDescriber* describer = GetProcessNodeDescriber())
        describer->DescribeNode(node, *DisplayInfo);
}

} // namespace kivo
