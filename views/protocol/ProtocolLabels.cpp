/*
 * Turns protocol parameters into the texts, rows, cell matrices and pixel sizes used by the
 * parameter views and the Excel export. The vertical and comparison grids send their values
 * through FormatParamValue, while the horizontal grid keeps the raw texts. A grid is built first,
 * then measured by its size function or handed to GridToParamInfo. The dash is both a display text
 * and a marker: the vertical grid drops a parameter whose values all came out as a dash. The
 * process and test run managers are asked only for individual volumes and for the comment lock.
 */
#include "views/protocol/ProtocolLabels.h"

#include "core/SemaIds.h"
#include "core/StringUtils.h"
#include "core/formats/NumberFormats.h"
#include "data/ProcessManagerInterface.h"
#include "data/rules/ParameterList.h"
#include "data/testruns/BusinessLayerInterface.h"
#include "data/testruns/TestRun.h"
#include "model/Parameter.h"
#include "model/PlateLayout.h"
#include "model/Statistics.h"

#include <algorithm>
#include <cmath>

namespace kivo {

bool ParamViewPaintSuspended = false;

namespace {

const QString Dash = QStringLiteral("-");
const QString Times = QStringLiteral(" \u00D7 ");
const QString Cross = QStringLiteral("\u00D7");
// cutLines ends a line only at this pair; a lone line feed does not stop a cut.
const QString LineBreak = QStringLiteral("\r\n");

bool isZeroText(const QString& text)
{
    return text == QLatin1String("0") || text == QLatin1String("0.0") || text == QLatin1String("0,0");
}

// Display texts group digits with blanks.
bool tryParseNumber(const QString& text, double& value)
{
    QString plain = text;
    plain.remove(QLatin1Char(' '));
    return TryStrToValue(plain, value);
}

bool tryParseInteger(const QString& text, int& value)
{
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    return ok;
}

// "True"/"False" as the parameters write them; a number counts as true when it is not 0.
bool readBoolean(const QString& text)
{
    // "False" needs no test of its own: it is no number, so it ends as false, like an empty text.
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    double number = 0;
    return TryStrToValue(t, number) && number != 0;
}

QString booleanText(TSemaId id, bool on)
{
    // SP_WashMode is the reverse of the default: on gives the dash and off the cross.
    switch (id) {
    case SP_ABSPLCUsed:
        return on ? QStringLiteral("yes") : QStringLiteral("no");
    case SP_WashMode:
        return on ? Dash : Cross;
    case SP_TRFUseFl:
        return on ? QStringLiteral("Flash lamp") : QStringLiteral("Laser");
    default:
        return on ? Cross : Dash;
    }
}

QString targetTemperatureText(const QString& text)
{
    double value = 0;
    if (!tryParseNumber(text, value))
        return QString();
    // Zero is tested at two decimals before 0.1 is tested at one, so the narrower test for "set
    // off" comes first.
    if (SameValueAtDecimals(2, value, 0))
        return QStringLiteral("set off");
    if (SameValueAtDecimals(1, value, 0.1))
        return QStringLiteral("monitoring");
    return FormatValue(value, InitNumberFormat(vTemp, tpUnknown), false, tpUnknown);
}

// Cuts every part from the mark to the end of its line, line break included; a last line without one is cut to
// the end of the text.
QString cutLines(QString text, const QString& mark)
{
    qsizetype start;
    // Each pass removes at least the mark, so the loop ends as long as the mark is not empty.
    while ((start = text.indexOf(mark)) >= 0) {
        const qsizetype end = text.indexOf(LineBreak, start + mark.size());
        text.remove(start, end < 0 ? text.size() - start : end + LineBreak.size() - start);
    }
    return text;
}

QString valueOrDash(const TParameter& parameter, int index)
{
    QString text;
    return parameter.GetValueText(text, index) ? FormatParamValue(parameter, index, text) : Dash;
}

int widest(const TTextMeasure& measure, const QString& text, int current)
{
    return std::max(current, measure(text));
}

} // namespace

QString ParamCaption(const TParameter& parameter)
{
    QString caption = parameter.Title();
    if (!parameter.Unit().isEmpty())
        caption += QStringLiteral(" [") + parameter.Unit() + QLatin1Char(']');
    return caption + QLatin1Char(':');
}

QString FormatParamValue(const TParameter& parameter, int index, const QString& text)
{
    // The order of the tests matters. Booleans leave first, so an empty boolean text reads as
    // false instead of becoming a dash here. The zero test comes before the switch, so a listed id
    // with a zero text never reaches its own case.
    QString result = text.isEmpty() ? Dash : text;
    const TSemaId id = parameter.Id();
    const TSemaTypes kind = parameter.GetSemaType();
    if (kind == tpBoolean)
        return booleanText(id, readBoolean(text));
    if (ContainsSemaId(ZeroAsDashSemaIds, id) && (isZeroText(result) || result == Dash))
        return Dash;
    double number = 0;
    const bool isNumber = tryParseNumber(text, number);
    // From here on a tpDouble value is known to be a number; the cases below test isNumber again
    // because their id may come with another type.
    if (kind == tpDouble && !isNumber)
        return Dash;
    int integer = 0;
    switch (id) {
    // For this parameter the value index is used as the pump index, so the text depends on the
    // plate's injections and not on the stored value alone.
    case SM_VolOfPump:
        if (IsIndividualVolume(index))
            return QStringLiteral("indiv.");
        break;
    case SP_MeasTyp:
        return TableText(MessTypeLongNames, MessTypIdFromText(text));
    case SP_MeasPos:
        if (text == QLatin1String("mpTop"))
            return QStringLiteral("top");
        if (text == QLatin1String("mpBottom"))
            return QStringLiteral("bottom");
        return Dash;
    case SP_TargetTemp:
        return targetTemperatureText(text);
    case SP_HorVert:
        return HorVertDisplayText(HorVertFromText(text));
    case SP_PumpForVol:
        if (tryParseInteger(text, integer) && integer == 9)
            return Dash;
        break;
    case SP_OrbitalShaking:
        return OrbitalModeDisplayText(OrbitalModeFromText(text));
    // "0" gives "Reagent plate" and "3" gives "Reagent position 3"; a text that is no integer is
    // shown unchanged.
    case SP_PippSource:
        if (tryParseInteger(text, integer))
            return integer == 0 ? QStringLiteral("Reagent plate") : QStringLiteral("Reagent position ") + text;
        break;
    case SP_PHeight:
    case SP_DHeight:
        // A height of -100 shows the dash, while -5 is a real value and stays as written.
        if (!isNumber || number < -99.9)
            return Dash;
        break;
    case SP_Version:
    case SP_CreatedBy:
        return ProtocolLabels::ReaderVersionText(text);
    case SP_ScanMode:
        return TableText(ScanModeTexts, GridTypeFromText(text));
    // One number stands for both sides: "3" becomes "3 × 3".
    case SP_ScanMatrixDim:
        if (tryParseInteger(text, integer))
            return QString::number(integer) + Times + QString::number(integer);
        break;
    default:
        break;
    }
    return result;
}

QString SignatureDisplayText(const QString& text)
{
    // The cuts run before any renaming and before tabs become line breaks, so parts separated by
    // tabs still count as one line here and go together. "NumberOfSignatures=" survives the third
    // cut because of the "s" before the equals sign.
    QString result = cutLines(text, QStringLiteral("SignatureString"));
    result = cutLines(result, QStringLiteral("PublicKey"));
    // Our sections carry the signature itself on a line of its own.
    result = cutLines(result, QStringLiteral("Signature="));
    result.replace(QStringLiteral("NumberOfSignatures"), QStringLiteral("Number of signatures"));
    // The detour through "[DummySignature" keeps the search text out of its own replacement, so a
    // replacement that scans its output again cannot run forever. In the end "[Signature" has a
    // line break in front of it and is otherwise unchanged.
    result = ReplaceAllText(result, QStringLiteral("[Signature"), QStringLiteral("\r\n[DummySignature"));
    result.replace(QStringLiteral("[DummySignature"), QStringLiteral("[Signature"));
    result.replace(QLatin1Char('\t'), LineBreak);
    return result;
}

QString GetReaderTypeCode(const TParameterList* parameters)
{
    QString code;
    if (parameters)
        parameters->GetStringValue(SP_ReaderType, 0, code);
    return code;
}

bool IsIndividualVolume(int pumpIndex)
{
    // Without a ready chain, a plate manager or a first well there is nothing to compare, and the
    // volume counts as common to all wells.
    IProcessManager* manager = ProcessManagerInstance().Peek();
    auto* chain = manager ? dynamic_cast<TProcessChain*>(manager->GetChain(-1)) : nullptr;
    if (!IsChainReady(chain) || !chain->PlateManager())
        return false;
    const TPlate* plate = chain->PlateManager()->GetPlate(0);
    if (!plate || plate->WellCount() < 1 || !plate->GetWell(0))
        return false;
    const TWell* first = plate->GetWell(0);
    int position = -1;
    // Stops at the first injection of this pump; later injections by the same pump in the first
    // well are not looked at.
    for (int i = 0; i < first->InjectionCount() && position < 0; ++i)
        if (const TInjection* injection = first->GetInjection(i); injection && injection->PumpIndex == pumpIndex)
            position = i;
    // NaN must be sorted out here: it differs from every number, so the loop below would report
    // individual volumes at the first well with a volume.
    if (position < 0 || std::isnan(first->GetInjection(position)->Volume))
        return false;
    const double volume = first->GetInjection(position)->Volume;
    // The other wells are compared exactly with the first one. Volumes 50, 50, 20 return true at
    // the third well; missing wells and NaN volumes are passed over.
    for (int w = 1; w < plate->WellCount(); ++w) {
        const TWell* well = plate->GetWell(w);
        if (!well)
            continue;
        // A well with too few injections ends the search with false, so wells after it have no
        // say.
        if (well->InjectionCount() <= position)
            return false;
        const TInjection* injection = well->GetInjection(position);
        if (injection && !std::isnan(injection->Volume) && injection->Volume != volume)
            return true;
    }
    return false;
}

bool IsCommentLocked(const TParameterList* parameters)
{
    if (!parameters)
        return false;
    if (!UserMayChange(TRunChange::Comment))
        return true;
    QString signatures;
    // A signature text of blanks alone counts as unsigned.
    if (parameters->GetStringValue(SP_Signatures, 0, signatures) && !signatures.trimmed().isEmpty())
        return true;
    int32_t run = -1;
    const ITestRunManager* manager = TestRunManagerInstance().Peek();
    // The read-only state is looked up by run number; without a manager or a stored number the
    // comment stays editable.
    return manager && parameters->GetIntValue(SP_MeasDBNr, 0, run) && manager->IsTestRunReadOnly(run);
}

QString ProtocolLabels::ReaderVersionText(const QString& text)
{
    QString part = text;
    QString afterDash;
    QString before;
    // "VP 1.50-0012" is first reduced to "VP 1.50", then split into the short id "VP" and the rest
    // "1.50". When there is no blank, the short id is empty and the part after the dash is used as
    // the rest.
    if (SplitAtSeparator(text, QStringLiteral("-"), before, afterDash))
        part = before;
    QString shortId;
    QString rest;
    if (!SplitAtSeparator(part, QStringLiteral(" "), shortId, rest)) {
        shortId.clear();
        rest = afterDash;
    }
    QString family = GetReaderFamilyName(shortId);
    // This compares texts, character by character: "1.50" sorts below "2.00", so that reader gets
    // the prefix.
    if (shortId == QLatin1String("VP") && rest < QLatin1String("2.00"))
        family.prepend(QStringLiteral("Vasker "));
    return family + QLatin1Char(' ') + rest;
}

int MessTypeImageIndex(TMessTypID type, int positionFlag)
{
    const bool top = positionFlag != 0;
    // Where the optic matters, the bottom picture has the even index and the top picture the odd
    // one after it. MESSID_NEPHEL and MESSID_ALPHA ignore the flag.
    switch (type) {
    case MESSID_ABSORP:
    case MESSID_SPECTRO:
        return top ? 1 : 0;
    case MESSID_FLUO1:
    case MESSID_FLUOM:
    case MESSID_POLAR1:
    case MESSID_TRF2:
    case MESSID_DUALFLUO:
    case MESSID_TRF:
        return top ? 3 : 2;
    case MESSID_LUMI:
    case MESSID_DUALLUMI:
        return top ? 5 : 4;
    case MESSID_NEPHEL:
        return 0;
    case MESSID_ALPHA:
        return 6;
    default:
        return -1;
    }
}

std::vector<TParamRow> VerticalParameterRows(const TParamArray& parameters)
{
    std::vector<TParamRow> rows;
    for (const TParameter* parameter : parameters) {
        if (!parameter)
            continue;
        const TSemaId id = parameter->Id();
        if (id == SN_Dummy) {
            rows.push_back({TParamRowKind::SingleLabel, parameter, parameter->GetResultRecord(0).Text, ParamRowHeight});
            continue;
        }
        if (id == SP_Comment || id == SP_AuditTrail || id == SP_Signatures) {
            rows.push_back({TParamRowKind::Memo, parameter, QString(), ParamMemoHeight});
            continue;
        }
        // The text is examined raw, not formatted. An empty or zero text drops the row for every
        // listed id; a negative number drops it too, except for the two heights, where -5 is still
        // a usable value.
        if (ContainsSemaId(ZeroAsDashSemaIds, id)) {
            QString text;
            parameter->GetValueText(text, 0);
            if (text.trimmed().isEmpty() || isZeroText(text))
                continue;
            double number = 0;
            if (id != SP_PHeight && id != SP_DHeight && TryStrToValue(text, number) && number <= 0)
                continue;
        }
        if (id == SP_ReadingDir)
            rows.push_back({TParamRowKind::Image, parameter, QString(), ParamImageRowHeight});
        else
            rows.push_back({TParamRowKind::Label, parameter, QString(), ParamRowHeight});
    }
    return rows;
}

// ---- grids

QString TParamGridCells::Cell(int row, int col) const
{
    // The column is checked against its own row, so rows of unequal length are no problem and a
    // cell outside the grid reads as empty.
    if (row < 0 || row >= RowCount() || col < 0 || col >= int(Cells[size_t(row)].size()))
        return QString();
    return Cells[size_t(row)][size_t(col)];
}

namespace {

std::vector<QString> captionRow(const TSArray& captions, int cols)
{
    // The row always gets the full number of columns: missing captions stay empty and surplus ones
    // are left out. ColCount reads only the first row, so a shorter caption row would narrow the
    // whole grid.
    std::vector<QString> row(static_cast<size_t>(cols));
    for (int i = 0; i < cols && i < int(captions.size()); ++i)
        row[size_t(i)] = captions[size_t(i)];
    return row;
}

int gridHeight(int rows, int rowHeight)
{
    // Three rows of height 17 give 3 * 18 - 2 = 52; the maximum keeps an empty grid at 0 instead
    // of -2.
    return std::max(0, rows * (rowHeight + 1) - 2);
}

} // namespace

int WidestRowText(const TParamGridCells& cells, int row, const TTextMeasure& measure)
{
    int width = 0;
    if (row >= 0 && row < cells.RowCount())
        for (const QString& text : cells.Cells[size_t(row)])
            width = widest(measure, text, width);
    return width;
}

int WidestColumnText(const TParamGridCells& cells, int firstCol, int lastCol, int firstRow, const TTextMeasure& measure)
{
    int width = 0;
    // Bounds are clamped, so a range that holds no cells measures 0.
    for (int r = std::max(firstRow, 0); r < cells.RowCount(); ++r)
        for (int c = std::max(firstCol, 0); c <= lastCol && c < int(cells.Cells[size_t(r)].size()); ++c)
            width = widest(measure, cells.Cells[size_t(r)][size_t(c)], width);
    return width;
}

TParamGridCells HorizontalGridCells(const TSArray& captions, const TParamArray& parameters)
{
    TParamGridCells grid;
    grid.HasHeader = !captions.empty();
    // The row numbers take column 0 whether or not there are captions, so every parameter keeps its column.
    const int cols = int(parameters.size()) + 1;
    // The first parameter alone sets the number of rows. Row 0 exists even without captions and
    // then stays empty, unlike in the vertical grid, where the first parameter moves up to row 0.
    const int rows = (parameters.empty() || !parameters.front() ? 0 : parameters.front()->ValueCount()) + 1;
    grid.Cells.assign(size_t(rows), std::vector<QString>(size_t(cols)));
    if (grid.HasHeader)
        grid.Cells[0] = captionRow(captions, cols);
    for (int r = 1; r < rows; ++r) {
        grid.Cells[size_t(r)][0] = QString::number(r);
        for (int a = 0; a < int(parameters.size()); ++a) {
            QString text;
            // Grid row r shows value r - 1, because row 0 belongs to the captions.
            const bool has = parameters[size_t(a)] && parameters[size_t(a)]->GetValueText(text, r - 1);
            grid.Cells[size_t(r)][size_t(a) + 1] = has && !text.isEmpty() ? text : Dash;
        }
    }
    return grid;
}

TParamGridSize HorizontalGridSize(const TParamGridCells& cells, const TTextMeasure& measure)
{
    TParamGridSize size;
    int sum = 0;
    for (int c = 0; c < cells.ColCount(); ++c) {
        size.ColWidths.push_back(WidestColumnText(cells, c, c, 0, measure) + 8);
        sum += size.ColWidths.back();
    }
    // Text widths 92 and 112 give columns of 100 and 120, a sum of 220 and a grid width of 221;
    // from a sum of 250 on, 3 is added instead of 1.
    size.Width = sum + (sum < 250 ? 1 : 3);
    size.Height = gridHeight(cells.RowCount(), size.RowHeight);
    return size;
}

TParamGridCells VerticalGridCells(
    const TSArray& captions, const TParamArray& parameters, const TBArray* columnShown, int sizeOverride)
{
    TParamGridCells grid;
    grid.HasHeader = !captions.empty();
    const TParameter* first = parameters.empty() ? nullptr : parameters.front();
    const int firstCount = first ? first->ValueCount() : 0;
    // A first parameter with three values gives four columns. An override counts the caption
    // column too; 0, or a negative value other than -1, yields a grid without even a caption row.
    const int cols = sizeOverride != -1 ? std::max(sizeOverride, 0) : (first ? firstCount + 1 : 0);
    if (cols == 0)
        return grid;
    // A named local, because the reference below must stay valid for the whole loop. It covers
    // only the first parameter's values, so columns that an override adds beyond them show the
    // dash.
    const TBArray allShown(size_t(firstCount), true);
    const TBArray& shown = columnShown ? *columnShown : allShown;
    if (grid.HasHeader)
        grid.Cells.push_back(captionRow(captions, cols));
    for (const TParameter* parameter : parameters) {
        if (!parameter)
            continue;
        std::vector<QString> row(size_t(cols), Dash);
        row[0] = ParamCaption(*parameter);
        bool any = false;
        for (int j = 0; j + 1 < cols; ++j) {
            QString text;
            if (j < int(shown.size()) && shown[size_t(j)] && parameter->GetValueText(text, j))
                row[size_t(j) + 1] = FormatParamValue(*parameter, j, text);
            // The formatted text decides, not the stored value: a boolean that is off and displays
            // as a dash in every column loses its row as well.
            any = any || row[size_t(j) + 1] != Dash;
        }
        if (any)
            grid.Cells.push_back(std::move(row));
    }
    return grid;
}

TParamGridSize VerticalGridSize(const TParamGridCells& cells, const TTextMeasure& measure, bool valuesWithHeader)
{
    TParamGridSize size;
    const int cols = cells.ColCount();
    if (cols == 0)
        return size;
    // All value columns share one width, taken from the widest value. A title of 60 and a value of
    // 40 in three columns give 70 + 65 + 65 = 200, and a grid width of 202.
    const int title = WidestColumnText(cells, 0, 0, 0, measure);
    const int value = WidestColumnText(cells, 1, cols - 1, valuesWithHeader ? 0 : 1, measure);
    int sum = 0;
    for (int c = 0; c < cols; ++c) {
        size.ColWidths.push_back(c == 0 ? title + 10 : value + 25);
        sum += size.ColWidths.back();
    }
    size.Width = sum + 2;
    size.Height = gridHeight(cells.RowCount(), size.RowHeight);
    return size;
}

TParamGridCells CompareGridCells(const TSArray& captions, const TParameterPairArray& pairs, const TTextMeasure& measure)
{
    constexpr int cols = 3;
    TParamGridCells grid;
    grid.HasHeader = !captions.empty();
    if (grid.HasHeader)
        grid.Cells.push_back(captionRow(captions, cols));
    for (const auto& [first, second] : pairs) {
        if (!first)
            continue;
        const QString caption = ParamCaption(*first);
        // The first parameter's count drives the comparison; a value that the second one lacks is
        // compared as a dash.
        const int count = first->ValueCount();
        int captionWidth = -1;
        for (int j = 0; j < count; ++j) {
            const QString a = valueOrDash(*first, j);
            const QString b = second ? valueOrDash(*second, j) : Dash;
            // Display texts are compared, so values that differ only beyond the shown digits make
            // no row.
            if (a == b)
                continue;
            QString label = caption;
            if (count > 1) {
                const QString index = QStringLiteral("  [") + QString::number(j + 1) + QLatin1Char(']');
                // -1 means that this pair has no row yet. The full caption goes to the first
                // differing value, whatever its index: if values 2 and 4 differ, the rows read
                // "Gain:  [2]" and then blanks with "  [4]".
                if (captionWidth < 0) {
                    captionWidth = measure(caption);
                    label = caption + index;
                } else {
                    // Bounded by the width too, in case blanks measure nothing.
                    QString blanks = QStringLiteral(" ");
                    while (measure(blanks) < captionWidth && blanks.size() <= captionWidth)
                        blanks += QLatin1Char(' ');
                    label = blanks + index;
                }
            }
            grid.Cells.push_back({label, a, b});
        }
    }
    return grid;
}

// ---- Excel blocks

bool GridToParamInfo(const TParamGridCells& cells, std::unique_ptr<TParamListInfo>& block)
{
    // Reset before the checks, so a caller that reuses its pointer never keeps an old block after
    // a false result.
    block.reset();
    const int rows = cells.RowCount();
    const int cols = cells.ColCount();
    if (rows == 0 || cols == 0)
        return false;
    block = std::make_unique<TParamListInfo>(0, 0);
    block->Values.assign(size_t(rows), std::vector<QVariant>(size_t(cols)));
    // Row 0 is taken as captions without asking HasHeader, so a grid built without captions gives
    // its first row away here. A grid of one row still returns true, with captions only.
    for (int c = 0; c < cols; ++c)
        block->Captions << cells.Cell(0, c);
    for (int r = 1; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            block->SetCell(r, c, true, cells.Cell(r, c));
    return true;
}

bool ListToParamInfo(const std::vector<TParamListEntry>& entries, std::unique_ptr<TParamListInfo>& block)
{
    block.reset();
    if (entries.empty())
        return false;
    block = std::make_unique<TParamListInfo>(0, 0);
    block->Values.assign(entries.size(), std::vector<QVariant>(2));
    for (size_t i = 0; i < entries.size(); ++i) {
        const TParamListEntry& entry = entries[i];
        // The row was already allocated and stays blank, so the entries after it keep their row
        // positions.
        if (entry.Empty)
            continue;
        block->Values[i][0] = entry.Caption;
        double number = 0;
        // A text that converts to NaN is written as the original text, since the number would
        // carry nothing to show.
        if (entry.ValueMayBeNumber && TryTextToNumber(entry.Value, number) && !std::isnan(number))
            block->Values[i][1] = number;
        else
            block->Values[i][1] = entry.Value;
    }
    return true;
}

} // namespace kivo
