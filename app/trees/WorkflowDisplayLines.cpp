// The display lines of one well that the workflow tree's store builds for the plate view, the table view and the
// charts: one line per data row, per checked node or per given node, each line the entries of one data series.

#include "app/trees/WorkflowTreeDataSource.h"
#include "core/GlobalPaths.h"
#include "core/ProgramState.h"
#include "core/SemaIds.h"
#include "data/rules/ParameterList.h"
#include "data/testruns/ViewNames.h"
#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "model/EvaluationData.h"
#include "model/Parameter.h"
#include "model/PlateLayout.h"
#include "model/SpectraData.h"
#include "views/ProcessPresentation.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace kivo {

namespace {

// Degrees Celsius: a temperature curve.
constexpr uint8_t UnitDegreesCelsius = 10;
// Concentrations, shown with the content's unit.
constexpr uint8_t UnitConcentration = 13;
// A unit of the item's own text.
constexpr uint8_t UnitOwnText = 16;

// "S1" or, with a sample ID, "ID (S1)".
QString wellCaption(const TWell* well)
{
    // The trimmed ID only decides whether there is one; the caption shows it as stored. ID "P7"
    // with content S1 gives "P7 (S1)", an ID of blanks gives "S1".
    const QString content = well->Content() ? well->Content()->Name() : QString();
    const QString sampleId = well->SampleId().trimmed();
    return sampleId.isEmpty() ? content : well->SampleId() + QStringLiteral(" (") + content + QLatin1Char(')');
}

// The plate's own format when it has one, else the standard format of the class.
TNumberFormatRec plateFormat(const TNumberFormatRec& own, TValueClass valueClass)
{
    return own.ValueClass != vNone || own.Explicit ? own : InitNumberFormat(valueClass, tpUnknown);
}

QString formatNumber(double value, const TNumberFormatRec& format)
{
    return FormatValue(QVariant(value), format, true, tpUnknown);
}

TValue* firstCell(TValueArray& line)
{
    // The pointer belongs to the line and holds only while the line keeps its cell. Null means
    // that no cell was built for the first entry.
    return line.empty() || line.front().empty() ? nullptr : line.front().front().get();
}

// The process that made a data line, and with several channels or chromatics the one the line is of.
void appendProcessCaption(
    QString& caption, const TEvaluationProcess* process, const TEvaluationData* item, bool channelShown)
{
    caption += QLatin1Char(' ') + GetProcessCaption(process, false);
    if (channelShown) {
        // Chromatics count from 0 inside and from 1 in the caption: index 1 reads "[2]", and an
        // item without a chromatic reads "[1]".
        const int chromatic = item->Chromatic() ? item->Chromatic()->Index() : 0;
        caption += QStringLiteral(" (") + process->GetChromaticFilterText(item->GetChannelName(), chromatic)
            + QLatin1Char(' ') + item->GetChannelName() + QStringLiteral(" [") + QString::number(chromatic + 1)
            + QStringLiteral("] )");
    }
}

// A data line's caption: "Temperature", else the well's content with the group (several groups) and the well's
// name when the data group holds that well alone.
QString dataLineCaption(
    const TWell* well, const TDataGroup* group, uint8_t unitId, bool showGroup, const QString& groupText)
{
    // Returned bare, without content, group or well. BuildLine and GetCurvesForWell compare with
    // this exact text to leave out the process caption.
    if (unitId == UnitDegreesCelsius)
        return QString::fromUtf8(TemperatureCaption);
    QString caption = wellCaption(well);
    if (showGroup && !groupText.isEmpty())
        caption += QLatin1Char(' ') + groupText;
    if (group->WellCount() == 1)
        caption += QLatin1Char(' ') + well->Name();
    return caption;
}

} // namespace

// What the lines of one GetValuesForWell call share. It refers to the caller's request and arrays,
// so it must not outlive that call.
struct TWorkflowTreeDataSource::TLineBuild {
    const TWellLinesRequest& Request;
    TLines& Lines;
    TRowContent& RowContents;
    TWellLinesResult& Result;
    TPlate* Plate = nullptr;
    TWell* Well = nullptr;
    int32_t ReferenceChain = -1;
    // The spectra of the spectrum views when the request is for them.
    TSpectraDataGroup* SelectedSpectra = nullptr;
    // Stands in for a node's process when a spectrum line has no node: BuildLine asks it whether
    // the spectra are the blank corrected ones.
    const TEvaluationProcess* SelectedSpectraProcess = nullptr;
    // The extremes of the run's rows, the same for each data line: read at the first.
    std::optional<std::pair<double, double>> RowExtremes {};
};

void TWorkflowTreeDataSource::GetValuesForWell(
    const TWellLinesRequest& request, TLines& lines, TRowContent& rowContents, TWellLinesResult& result)
{
    // The range starts inverted, so that the first spectrum extremes compared with it replace both
    // ends. It stays inverted when no line sets it, as for a position without a well, content or
    // group.
    result.Maximum = -1.0E308;
    result.Minimum = 1.0E308;
    TWorkflowNode* reference = request.TreeNode;
    if (!reference && request.NodeList && !request.NodeList->empty())
        reference = request.NodeList->front();
    const TPlateManager* plates = FindPlateManager(reference);
    TPlate* plate = plates ? plates->GetPlate(request.PlateIndex) : nullptr;
    TWell* well = plate ? plate->GetWellAt(request.Row, request.Column) : nullptr;
    // BuildLine reads the well's content without asking again, so a well lacking one must not get
    // past here.
    if (!well || !well->Content() || !well->Group())
        return;
    result.WellUnused = well->State() != 0;
    TLineBuild build {request, lines, rowContents, result, plate, well, reference->ChainID};
    // The caller sizes both arrays and nothing here enlarges them; a line that has no place in
    // either is left out.
    auto fits = [&](int line) { return line >= 0 && line < int(lines.size()) && line < int(rowContents.size()); };

    // The plate's spectrum display shows the chosen spectra; a chart's node list has a line per node.
    if (!request.CheckBoxMode && request.SpectrumMode && !request.NodeList) {
        IEngineProcessManager* manager = GetEngineProcessManager();
        const TProcessChain* chain = manager ? manager->GetChain(-1) : nullptr;
        const TEvaluationProcess* raw = chain ? chain->GetRawDataProcess() : nullptr;
        const int32_t selected = ProgramState().SelectedSpectrumIndex;
        if (raw) {
            build.SelectedSpectraProcess = raw;
            if (selected == SpectrumIndexBlankCorrected)
                build.SelectedSpectra = raw->BlankCorrectedSpectra();
            else if (selected == SpectrumIndexPlain)
                build.SelectedSpectra = raw->Spectra();
            else if (selected >= 0)
                build.SelectedSpectra = raw->GetSpectrumKineticCalc(selected);
        }
        if (build.SelectedSpectra && fits(0))
            BuildLine(build, nullptr, 0);
        return;
    }
    // A tree node names the run to show and comes before a node list. Three ways follow: checked
    // nodes, the scan filter, or the table's rows.
    if (request.TreeNode) {
        // The run's nodes in tree order, walked in place: every well of a paint or a table asks.
        const int32_t chainId = request.TreeNode->ChainID;
        const auto nodes = [this, chainId](auto&& take) {
            for (int i = 0; i < Count(); ++i)
                if (TWorkflowNode* node = GetWorkflowNode(i); node->ChainID == chainId)
                    take(node);
        };
        if (request.CheckBoxMode) {
            int next = 0;
            nodes([&](TWorkflowNode* node) {
                if (!node->Checked || !(node->RowIndex >= 0 || node->Checkable) || !node->HasData() || !fits(next))
                    return;
                if (IsChartData(node, request.SpectrumMode))
                    BuildLine(build, node, next++);
            });
        } else if (ScanFilter) {
            nodes([&](TWorkflowNode* node) {
                const TEvaluationDataList* list = node->DataList();
                const TEvaluationData* item = list && list->Count() == 1 ? list->GetData(0) : nullptr;
                const TDataGroup* first = item && item->DataGroupCount() > 0 ? item->GetDataGroup(0) : nullptr;
                if (first && first->GetSingleData(0).IsWellScan() && fits(0)
                    && item->GetChromaticName() == ScanFilter->Chromatic
                    && item->GetChannelName() == ScanFilter->Channel)
                    BuildLine(build, node, 0);
            });
        } else if (m_rows) {
            const std::vector<int> order = m_rows->GetDisplayOrder(true);
            if (int(lines.size()) < int(order.size()))
                return;
            nodes([&](TWorkflowNode* node) {
                auto position = std::find(order.begin(), order.end(), node->RowIndex);
                if (node->RowIndex >= 0 && position != order.end() && fits(int(position - order.begin())))
                    BuildLine(build, node, int(position - order.begin()));
            });
        }
        return;
    }
    // Line i belongs to node i of the list, so a node without data leaves an empty line and does
    // not move the others up.
    if (request.NodeList)
        for (size_t i = 0; i < request.NodeList->size(); ++i)
            if (fits(int(i)))
                BuildLine(build, (*request.NodeList)[i], int(i));
}

// The numbers follow what GetValuesForWell, BuildLine and BuildDataLine read for a line of one cycle: a change there
// needs its number here, or a plate keeps showing the old text.
bool TWorkflowTreeDataSource::CycleValuesKey(const TWorkflowNode* reference, std::vector<uint64_t>& key) const
{
    // Builds a list of numbers that a caller can compare with an earlier one to see whether the
    // texts could have changed. Objects enter by address, values as they are. False means that
    // some row cannot be described this way; the key is then incomplete and must not be used to
    // keep old texts.
    const auto address = [](const void* object) { return uint64_t(quintptr(object)); };
    const TPlateManager* plates = FindPlateManager(reference);
    const TPlate* plate = plates ? plates->GetPlate(0) : nullptr;
    // Group names give the group colours.
    key.insert(key.end(), {address(plates), address(plate), TNamedObject::NameEpoch()});
    if (!plate)
        return true;
    key.insert(key.end(), {uint64_t(plate->RowCount()), uint64_t(plate->ColumnCount()), uint64_t(plate->WellCount())});
    // Wells are listed one by one because a well can get another content, group or state while the
    // plate object stays the same. Row and column pass through 32 bits, so -1 enters as
    // 4294967295.
    for (const TWell* well : plate->Wells()) {
        const TContent* content = well->Content();
        key.insert(key.end(),
            {address(well), uint64_t(uint32_t(well->Row())), uint64_t(uint32_t(well->Column())), address(content),
                uint64_t(content ? content->ContentId() : CONTID_UNDEF), address(well->Group()), well->State()});
    }
    const std::vector<int> order = m_rows ? m_rows->GetDisplayOrder(true) : std::vector<int>();
    // The length goes in before the entries, so that a longer or shorter order cannot be mistaken
    // for the numbers that follow it.
    key.insert(key.end(), {uint64_t(uint32_t(reference->ChainID)), address(m_rows), uint64_t(order.size())});
    key.insert(key.end(), order.begin(), order.end());
    // Takes the same nodes as the row branch of GetValuesForWell: those of the reference's run
    // whose row is displayed. The first one that has no key ends the walk.
    for (int i = 0; i < Count(); ++i) {
        const TWorkflowNode* node = GetWorkflowNode(i);
        const auto position = std::find(order.begin(), order.end(), node->RowIndex);
        if (node->ChainID == reference->ChainID && node->RowIndex >= 0 && position != order.end()
            && !LineKey(node, int(position - order.begin()), key))
            return false;
    }
    return true;
}

// Appends the numbers of one row, and returns false when the row's text can change without any of
// them changing. It follows the branches of BuildLine, up to the same choice of chain.
bool TWorkflowTreeDataSource::LineKey(const TWorkflowNode* node, int position, std::vector<uint64_t>& key) const
{
    const auto address = [](const void* object) { return uint64_t(quintptr(object)); };
    const TEvaluationDataList* list = node->DataList();
    key.insert(key.end(), {address(node), uint64_t(position), address(list), uint64_t(list ? list->Count() : 0)});
    // Without a list, BuildLine may still show spectra or plate settings. No number here follows
    // those, so such a node has no key; a node with neither stays empty and is fully described
    // already.
    if (!list)
        return !GetSpectraGroupOfNode(node, false) && !node->PlateManagerData();
    // A data line needs exactly one item. The count is in the key already, so a list that grows to
    // two or shrinks to one gives another key.
    if (list->Count() != 1)
        return true;
    const TEvaluationProcess* process = node->NodeProcess;
    const TProcessChain* chain = process ? process->Chain() : FindProcessChain(node);
    const TEvaluationData* item = list->GetData(0);
    key.insert(key.end(), {address(process), address(chain), address(item)});
    if (!chain || !item)
        return true;
    // Well-scan values are read from cells kept apart from their lists.
    TGridTypes scanMode = gtNone;
    if (const TParameterList* parameters = chain->GetParameters())
        parameters->GetGridTypeValue(SP_ScanMode, 0, scanMode);
    if (scanMode == gtMatrix || scanMode == gtUserDefined)
        return false;
    const auto* cycleData = dynamic_cast<const TEvaluationCycleData*>(item);
    const TNumberFormatRec& format = item->NumberFormat;
    // An item that is not cycle data enters as -1, which no real cycle count equals, so it differs
    // from a series that has no cycles yet. The format goes in field by field because a changed
    // digit count alone changes the text.
    key.insert(key.end(),
        {uint64_t(cycleData ? cycleData->CycleCount() : -1), uint64_t(process ? process->GetProcessType() : tpUnknown),
            item->UnitKind, uint64_t(format.ValueClass), uint64_t(format.Explicit), uint64_t(uint32_t(format.Digits)),
            uint64_t(format.Format), uint64_t(format.Fixed), uint64_t(item->DataGroupCount())});
    // A list's stamp names it alone and moves with each change of its values and flags.
    const int groups = item->DataGroupCount();
    for (int g = 0; g < groups; ++g) {
        const TDataGroup* group = item->GetDataGroup(g);
        const TSingleDataList::TStamp stamp = group->SingleData().Stamp();
        key.insert(key.end(), {stamp.List, stamp.Changes, address(group->MarkLists())});
    }
    return true;
}

// Fills one line by the first kind that fits: a data list of one item, then spectra when there is
// no list, then plate settings. When nothing fits the cells stay as the caller gave them, but the
// row content is set in each case. The local contentId only receives what the builders report and
// is not used further.
void TWorkflowTreeDataSource::BuildLine(TLineBuild& build, TWorkflowNode* node, int line)
{
    const TWell* well = build.Well;
    build.RowContents[size_t(line)] = well->Content()->ContentId();
    TValueArray& cells = build.Lines[size_t(line)];
    TContentID contentId = CONTID_UNDEF;
    const bool showGroup = build.Plate->GroupCount() > 1;
    TWellLinesResult& result = build.Result;

    const TEvaluationDataList* list = node ? node->DataList() : nullptr;
    if (list && list->Count() == 1) {
        // Finding the extremes walks the whole tree, so it is done once per request and kept for
        // the other data lines of the same well.
        if (!build.RowExtremes) {
            build.RowExtremes.emplace();
            GetMinMaxOfChainRows(build.RowExtremes->first, build.RowExtremes->second, build.ReferenceChain);
        }
        // Assigned, not merged: a data line shows the range of all the run's rows. Both ends are
        // NaN when no row has cycle data, which is why the spectrum branch below tests for NaN.
        result.Minimum = build.RowExtremes->first;
        result.Maximum = build.RowExtremes->second;
        const TEvaluationProcess* process = node->NodeProcess;
        const TProcessChain* chain = process ? process->Chain() : FindProcessChain(node);
        if (!chain)
            return;
        const TEvaluationData* item = list->GetData(0);
        BuildDataLine(item, well, showGroup, build.Request.WithUnits, result.GroupText, chain->GetParameters(),
            chain->GetChainID(), contentId, cells, build.Request.OnlyCycle,
            process ? process->GetProcessType() : tpUnknown);
        // Must follow BuildDataLine, which sets ShowUnused to false on each cell it fills, also on
        // well-scan cells kept from an earlier request.
        if (process && process->GetProcessType() == tpRawData)
            for (TValueEntry& entry : cells)
                for (TValuePtr& cell : entry)
                    cell->ShowUnused = true;
        TValue* first = firstCell(cells);
        if (!first || build.Request.OnlyCycle >= 0 || first->Caption == QLatin1String(TemperatureCaption) || !process)
            return;
        // Asked only here: a line of one cycle (every cell of a plate paint) has no caption to name them in.
        appendProcessCaption(
            first->Caption, process, item, chain->GetChannelCount() > 1 || chain->GetChromaticCount() > 1);
        return;
    }

    // A node brings its own spectra; without a node the ones chosen for the plate's spectrum
    // display are used.
    const TSpectraDataGroup* spectra = node ? GetSpectraGroupOfNode(node, false) : build.SelectedSpectra;
    if (spectra && !list) {
        const double minimum = spectra->GetMinimumAll();
        const double maximum = spectra->GetMaximumAll();
        // Spectrum lines widen the range reached so far. A comparison with NaN is false, so
        // without the second test a NaN left by a data line would never be replaced.
        if (minimum < result.Minimum || std::isnan(result.Minimum))
            result.Minimum = minimum;
        if (maximum > result.Maximum || std::isnan(result.Maximum))
            result.Maximum = maximum;
        BuildSpectrumLines(spectra, well, showGroup, result.GroupText, contentId, true, cells);
        TValue* first = firstCell(cells);
        if (!first)
            return;
        // The caption grows from the one BuildSpectrumLines set: calculation name, percent sign,
        // "Spectrum" with or without "blank corrected", then the two cycles. A plain spectrum of
        // content S1 in well A1, on a plate with one group, reads "S1 A1 Spectrum".
        const auto* calc = dynamic_cast<const TKinCalcSpectraDataGroup*>(spectra);
        const TEvaluationProcess* owner = node ? node->NodeProcess : build.SelectedSpectraProcess;
        if (calc) {
            first->Caption += QLatin1Char(' ') + QString::fromUtf8(SpectrumCalcNames[size_t(calc->CalcType())]);
            if (calc->IsPercent())
                first->Caption += QStringLiteral(" (%)");
        }
        // A calculated group knows this itself. A plain one counts as blank corrected when it is
        // the very object its process holds as such, so this compares pointers and not values.
        const bool blankCorrected
            = calc ? calc->IsBlankCorrected() : owner && owner->BlankCorrectedSpectra() == spectra;
        first->Caption += blankCorrected ? QStringLiteral(" Spectrum blank corrected") : QStringLiteral(" Spectrum");
        if (calc)
            first->Caption += QStringLiteral(" (Cycle %1 %2  Cycle %3)")
                                  .arg(calc->GetFirstCycle())
                                  .arg(QString::fromUtf8(SpectrumCalcSymbols[size_t(calc->CalcType())]))
                                  .arg(calc->GetSecondCycle());
        return;
    }

    // Last choice, for nodes that stand for a layout item. The node's caption selects which item
    // is shown, so it must match the layout names.
    if (node && node->PlateManagerData())
        BuildSettingsLine(
            well, node->Caption, build.Request.WithUnits, build.Plate, result.GroupText, contentId, cells);
}

// Combines the extremes of each row's whole item, not of one well, so that all wells of a run
// share one range. Nodes of other runs, nodes outside the rows and items without cycles are passed
// over; if none is left, both results are NaN.
void TWorkflowTreeDataSource::GetMinMaxOfChainRows(double& minimum, double& maximum, int32_t chainId) const
{
    minimum = kNaN;
    maximum = kNaN;
    // Without rows this is 0, and the range test in the loop then drops each node.
    const int rows = m_rows ? m_rows->Count() : 0;
    // Walked in place: every line of every well of a paint asks.
    for (int i = 0; i < Count(); ++i) {
        const TWorkflowNode* node = GetWorkflowNode(i);
        if (node->ChainID != chainId)
            continue;
        const TEvaluationDataList* list = node->DataList();
        if (node->RowIndex < 0 || node->RowIndex >= rows || !list || list->Count() != 1)
            continue;
        const auto* item = dynamic_cast<const TEvaluationCycleData*>(list->GetData(0));
        if (!item)
            continue;
        const double low = item->GetMinimum();
        const double high = item->GetMaximum();
        // NaN stands for "nothing found yet". An item with a NaN extreme never replaces a number:
        // lows of 0.2, NaN and 0.1 give 0.1.
        if (std::isnan(minimum) || low < minimum)
            minimum = low;
        if (std::isnan(maximum) || high > maximum)
            maximum = high;
    }
}

// Finds a well by its position, not by its address. A null group or a position outside the group
// gives -1.
int TWorkflowTreeDataSource::FindWellIndex(const TWellGroup* group, int32_t row, int32_t column)
{
    for (int i = 0; group && i < group->WellCount(); ++i)
        if (group->GetWell(i)->Row() == row && group->GetWell(i)->Column() == column)
            return i;
    return -1;
}

// Turns one item into a line with an entry per cycle, each holding at most one cell for the well's
// data group. Values come from that group, while caption, unit and text style also depend on the
// well. The line is left untouched when the well has no content or the item has no data group for
// it, so callers must be ready for an empty first entry.
void TWorkflowTreeDataSource::BuildDataLine(const TEvaluationData* item, const TWell* well, bool showGroup,
    bool withUnits, QString& groupText, const TParameterList* parameters, int32_t chainId, TContentID& contentId,
    TValueArray& line, int32_t onlyCycle, TProcessType processType)
{
    const auto* cycleData = dynamic_cast<const TEvaluationCycleData*>(item);
    // An item that is not cycle data counts as one cycle. Two or more cycles therefore prove that
    // cycleData is not null, which the time lookup below relies on.
    const int cycles = cycleData ? cycleData->CycleCount() : 1;
    groupText = well->Group() ? well->Group()->Name() : QString();
    // The scan mode is looked up at the first well-scan value only: a plate paint asks for every well.
    std::optional<TGridTypes> scanMode;
    const auto readScanMode = [&] {
        if (!scanMode) {
            TGridTypes mode = gtNone;
            if (parameters)
                parameters->GetGridTypeValue(SP_ScanMode, 0, mode);
            scanMode = mode;
        }
        return *scanMode;
    };
    if (!well->Content())
        return;
    const int groupIndex = item->FindDataGroupOfWell(well);
    const TDataGroup* group = item->GetDataGroup(groupIndex);
    if (!group)
        return;
    contentId = well->Content()->ContentId();
    const QString unit = well->Content()->ConcentrationUnit;
    // Entries are made for all cycles even when one is shown, so that a cycle's index stays its
    // place in the line; the skipped ones remain empty.
    line.assign(size_t(cycles), TValueEntry());
    // A view that shows one cycle reads that entry (the last for a cycle past the end) and the first.
    const int shown = onlyCycle < 0 ? -1 : std::min(onlyCycle, cycles - 1);
    // The line's cells live in one block that each cell shares: a heap object per value cost the table more
    // than its values. The block never grows past its reserve, so the cells stay where they are.
    auto block = std::make_shared<std::vector<TValue>>();
    // At most one cell per visited cycle is added: all of them, or the first and the shown one.
    // Changing which cycles the loop visits means changing this number too, since growth would
    // move cells that are already pointed to.
    block->reserve(size_t(shown < 0 ? cycles : std::min(cycles, 2)));
    for (int i = 0; i < cycles; ++i) {
        if (shown >= 0 && i != 0 && i != shown)
            continue;
        const TSingleData value = group->GetSingleData(i);
        TValuePtr cell;
        // Well-scan values use the kept cell, which holds scan settings and statistics. It comes
        // back null when an index is negative, and the value then gets a plain cell like any
        // other.
        if (value.IsWellScan() && (readScanMode() == gtMatrix || readScanMode() == gtUserDefined)) {
            cell = GetWellScanCell(chainId, item->Channel() ? item->Channel()->Index() : 0,
                item->Chromatic() ? item->Chromatic()->Index() : 0, groupIndex, i, parameters, &value);
        }
        if (!cell) {
            block->emplace_back();
            // The pointer leads to one cell but shares ownership of the block, so the whole block
            // lives until the last of its cells is let go.
            cell = TValuePtr(block, &block->back());
            const int at = cycles < 2 ? 0 : i;
            const TSingleData shown = group->GetSingleData(at);
            cell->Color = shown.Color();
            // Text is taken as it stands; numbers pass through the group's transformation.
            cell->Value
                = shown.IsString() ? QVariant(shown.AsString().Text()) : QVariant(group->GetTransformedValue(at));
            cell->InvalidState = shown.InvalidReason();
            if (cycles >= 2 && cycleData->GetCycle(i))
                cell->XValue = cycleData->GetCycle(i)->Time();
        }
        // From here on, new cells and kept well-scan cells are treated alike. Each field is set
        // again, because a kept cell still carries the caption, flags and value text of its last
        // use.
        cell->UnitId = item->UnitKind;
        cell->UnitText = item->UnitKind == UnitOwnText ? item->UnitText : QString();
        if (item->UnitKind == UnitConcentration && !unit.trimmed().isEmpty() && withUnits) {
            // A missing or infinite number shows its text alone.
            const bool text = cell->Value.typeId() == QMetaType::QString;
            const bool finite = text || std::isfinite(cell->Value.toDouble());
            // Replaces the number by finished text, so a reader of this cell no longer finds a
            // number in it. With the unit nM, 2.5 becomes its formatted text followed by " nM"; a
            // value that was text before gets the unit as well.
            cell->Value = WellValueText(cell->Value, item->NumberFormat, processType, cell->InvalidState)
                + (finite ? QLatin1Char(' ') + unit : QString());
        }
        cell->Factor = 1.0;
        cell->NumberFormat = item->NumberFormat;
        cell->ProcessType = processType;
        cell->Row = groupIndex;
        cell->Col = i;
        cell->Source = item;
        cell->Caption.clear();
        cell->ShowUnused = false;
        cell->Used = group->IsValueUsed(i);
        cell->TextStyle = group->GetObjectFlag(i, well);
        cell->IsSpectrum = false;
        line[size_t(i)].push_back(std::move(cell));
    }
    // The plate's cells of one cycle show values only: their caption is not built for them.
    if (TValue* first = firstCell(line); first && onlyCycle < 0)
        first->Caption = dataLineCaption(well, group, first->UnitId, showGroup, groupText);
}

// Gathers what does not depend on the well, so that a pass over a plate looks it up once. Places
// match the given nodes; a node that has no curve keeps its place with a null Item. The result
// points into the plate and the data, so it must not be kept once those change.
TWellCurveNodes TWorkflowTreeDataSource::CurveNodes(const TWorkflowNodeArray& nodes) const
{
    TWellCurveNodes parts;
    parts.Nodes.resize(nodes.size());
    // The plate is taken from the first node and used for all, so the nodes given together must
    // belong to the same plate.
    const TPlateManager* plates = nodes.empty() ? nullptr : FindPlateManager(nodes.front());
    parts.Plate = plates ? plates->GetPlate(0) : nullptr;
    parts.ShowGroup = parts.Plate && parts.Plate->GroupCount() > 1;
    for (size_t n = 0; n < nodes.size(); ++n) {
        const TWorkflowNode* node = nodes[n];
        const TEvaluationDataList* list = node ? node->DataList() : nullptr;
        // Other lines (spectra, settings) have a single entry or none: no curve.
        if (!list || list->Count() != 1)
            continue;
        const TEvaluationProcess* process = node->NodeProcess;
        const TProcessChain* chain = process ? process->Chain() : FindProcessChain(node);
        const TEvaluationData* item = list->GetData(0);
        const auto* cycleData = dynamic_cast<const TEvaluationCycleData*>(item);
        // A curve needs at least two cycles; a single value is left out here.
        if (!chain || !cycleData || cycleData->CycleCount() < 2)
            continue;
        TWellCurveNodes::TNode& part = parts.Nodes[n];
        part.Item = cycleData;
        TGridTypes scanMode = gtNone;
        if (const TParameterList* parameters = chain->GetParameters())
            parameters->GetGridTypeValue(SP_ScanMode, 0, scanMode);
        part.ScanCells = scanMode == gtMatrix || scanMode == gtUserDefined;
        // Built ahead with its leading blank, ready to be put behind each well's own caption.
        // Without a process it stays empty.
        if (process)
            appendProcessCaption(
                part.ProcessCaption, process, item, chain->GetChannelCount() > 1 || chain->GetChromaticCount() > 1);
    }
    return parts;
}

// For a single well. It gathers the shared parts anew at each call, so a pass over many wells
// should call CurveNodes once and use the other overload.
bool TWorkflowTreeDataSource::GetCurvesForWell(const TWorkflowNodeArray& nodes, int32_t column, int32_t row,
    std::vector<TWellCurveLine>& curves, bool withPoints) const
{
    return GetCurvesForWell(CurveNodes(nodes), column, row, curves, withPoints);
}

// Reads the curves of one well without building cells. False means that a node's values need
// well-scan cells: the caller must then build lines instead and drop the curves, some of which may
// be filled already. True with nothing drawable means that there is nothing to show at this
// position.
bool TWorkflowTreeDataSource::GetCurvesForWell(const TWellCurveNodes& nodes, int32_t column, int32_t row,
    std::vector<TWellCurveLine>& curves, bool withPoints) const
{
    curves.assign(nodes.Nodes.size(), TWellCurveLine());
    // The parameters come column first, while GetWellAt takes the row first.
    const TWell* well = nodes.Plate ? nodes.Plate->GetWellAt(row, column) : nullptr;
    if (!well || !well->Content() || !well->Group())
        return true;
    const QString groupText = well->Group()->Name();
    for (size_t n = 0; n < nodes.Nodes.size(); ++n) {
        const TWellCurveNodes::TNode& node = nodes.Nodes[n];
        const TEvaluationCycleData* item = node.Item;
        if (!item)
            continue;
        if (node.ScanCells)
            return false;
        const int groupIndex = item->FindDataGroupOfWell(well);
        const TDataGroup* group = item->GetDataGroup(groupIndex);
        if (!group)
            continue;
        TWellCurveLine& curve = curves[n];
        curve.Drawable = true;
        curve.UnitId = item->UnitKind;
        curve.UnitText = item->UnitKind == UnitOwnText ? item->UnitText : QString();
        curve.NumberFormat = item->NumberFormat;
        curve.Row = groupIndex;
        curve.Source = item;
        const int cycles = item->CycleCount();
        // Stamp and count are given even when points are not asked for, so a caller can tell from
        // them whether the data changed without reading a single value.
        curve.Stamp = group->SingleData().Stamp();
        curve.PointCount = size_t(cycles);
        if (withPoints)
            curve.Points.reserve(size_t(cycles));
        for (int i = 0; withPoints && i < cycles; ++i) {
            const TCycle* cycle = item->GetCycle(i);
            const TSingleData value = group->GetSingleData(i);
            double number = kNaN;
            if (value.IsString()) {
                // As a chart reads a text cell: its number when it is one.
                bool ok = false;
                number = QVariant(value.AsString().Text()).toDouble(&ok);
                if (!ok)
                    number = kNaN;
            } else {
                number = group->GetTransformedValue(i);
            }
            // A point is added for each cycle, with NaN for a missing time or number, so that
            // point i stays cycle i and the count equals PointCount.
            curve.Points.emplace_back(cycle ? cycle->Time() : kNaN, number);
        }
        curve.Caption = dataLineCaption(well, group, curve.UnitId, nodes.ShowGroup, groupText);
        // The same rule as in BuildLine, so that a curve and a line of cells for the same data
        // have the same caption.
        if (curve.Caption != QLatin1String(TemperatureCaption))
            curve.Caption += node.ProcessCaption;
    }
    return true;
}

// Builds an entry per cycle, and in it a cell per wavelength, so line[c][w] is wavelength w at
// cycle c. This differs from a data line, whose entries hold one cell each.
void TWorkflowTreeDataSource::BuildSpectrumLines(const TSpectraDataGroup* group, const TWell* well, bool showGroup,
    QString& groupText, TContentID& contentId, bool showUnused, TValueArray& line) const
{
    // A well that has no measured spectrum leaves line, group text and content ID as they were;
    // BuildLine then finds no first cell and adds no caption.
    const TWellSpectrum* spectrum = group->WellSpectrumRef(well->Row(), well->Column());
    if (!spectrum || spectrum->SpectrumData.IsEmpty() || spectrum->SpectrumData.CycleCount() == 0)
        return;
    groupText = well->Group() ? well->Group()->Name() : QString();
    if (!well->Content())
        return;
    contentId = well->Content()->ContentId();
    QString caption = wellCaption(well);
    if (showGroup && !groupText.isEmpty())
        caption += QLatin1Char(' ') + groupText;
    caption += QLatin1Char(' ') + well->Name();
    const int wavelengths = spectrum->SpectrumData.Count();
    line.assign(size_t(group->CycleCount()), TValueEntry());
    for (int c = 0; c < group->CycleCount(); ++c) {
        for (int w = 0; w < wavelengths; ++w) {
            auto cell = std::make_shared<TValue>();
            cell->Value = group->GetTransformedValue(well->Row(), well->Column(), c, w);
            cell->XValue = spectrum->SpectrumData.Wavelength(w);
            // The wavelength is the X value and the cycle's time the Z value; when the cycle is
            // missing, Z keeps its default.
            if (const TCycle* cycle = group->GetCycle(c))
                cell->ZValue = cycle->Time();
            cell->InvalidState = 0;
            cell->UnitId = group->UnitKind();
            cell->Factor = 1.0;
            cell->NumberFormat = group->GetNumberFormat();
            cell->Row = well->Row() * well->Column();
            cell->Col = w;
            cell->Source = group;
            cell->ShowUnused = showUnused;
            // The flag belongs to the whole spectrum of the well, so its cells are used or unused
            // together.
            cell->Used = spectrum->Used;
            cell->IsSpectrum = true;
            // Set at the first wavelength of each cycle. BuildLine extends it in the first cycle
            // only.
            if (w == 0)
                cell->Caption = caption;
            line[size_t(c)].push_back(std::move(cell));
        }
    }
}

// Shows one layout item of a well as a line with a single cell. The node's caption is compared
// with the layout names to choose the item, and a missing number becomes empty text or, for a
// volume, a dash.
void TWorkflowTreeDataSource::BuildSettingsLine(const TWell* well, const QString& caption, bool withUnits,
    const TPlate* plate, QString& groupText, TContentID& contentId, TValueArray& line) const
{
    auto cell = std::make_shared<TValue>();
    cell->UnitId = 0;
    cell->Factor = 1.0;
    cell->Row = 0;
    cell->Col = 0;
    cell->Source = well;
    cell->Used = well->State() == 0;
    cell->ShowUnused = true;
    cell->InvalidState = 0;
    // The line holds a second pointer to the same cell, so what is set below still reaches it. A
    // well without content thus ends with a cell that has no value, not with an empty line.
    line.assign(1, TValueEntry {cell});
    groupText = well->Group() ? well->Group()->Name() : QString();
    const TContent* content = well->Content();
    if (!content)
        return;
    contentId = content->ContentId();
    // On a plate with several groups, content S1 in group G2 reads "S1  G2" with two blanks; with
    // one group it reads "S1".
    if (caption == QLatin1String(LayoutItemNames[0])) {
        cell->Value = plate->GroupCount() > 1 ? content->Name() + QStringLiteral("  ") + groupText : content->Name();
    } else if (caption == QLatin1String(LayoutItemNames[1])) {
        // The cell keeps the format that its text was made with, so both come from the same choice
        // between the plate's own and the standard one.
        cell->NumberFormat = plateFormat(plate->ConcentrationFormat, vConcentration);
        if (std::isnan(content->Concentration)) {
            cell->Value = QString();
        } else {
            QString text = formatNumber(content->Concentration, cell->NumberFormat);
            if (withUnits && !content->ConcentrationUnit.trimmed().isEmpty())
                text += QLatin1Char(' ') + content->ConcentrationUnit;
            cell->Value = text;
        }
    } else if (caption == QLatin1String(LayoutItemNames[2])) {
        cell->NumberFormat = plateFormat(plate->DilutionFormat, vDilution);
        cell->Value = std::isnan(content->Dilution) ? QString() : formatNumber(content->Dilution, cell->NumberFormat);
    } else if (caption == QLatin1String(LayoutItemNames[3])) {
        cell->Value = well->SampleId();
    } else {
        cell->Value = QString();
        if (!caption.contains(QLatin1String("Volume ")))
            return;
        // The number starts after the seven characters of "Volume ", and pumps count from 0
        // inside: "Volume 2" selects the injection whose PumpIndex is 1.
        const int pump = caption.mid(7).trimmed().toInt();
        // The loop does not stop at a match, so the last of several injections by one pump is
        // shown. With no match the text stays empty, while a known injection without a volume
        // shows "-".
        for (int i = 0; i < well->InjectionCount(); ++i) {
            const TInjection* injection = well->GetInjection(i);
            if (injection->PumpIndex + 1 != pump)
                continue;
            cell->NumberFormat = plateFormat(plate->VolumeFormat, vVolumes);
            cell->Value = std::isnan(injection->Volume) ? QStringLiteral("-")
                                                        : formatNumber(injection->Volume, cell->NumberFormat);
        }
    }
}

// Returns the one cell kept for a chain, channel, chromatic, data group and cycle, made at the
// first request. Callers share it: a new request changes the cell that earlier lines still hold,
// and wells of one data group get the same one. A negative index gives null and keeps nothing.
std::shared_ptr<TWellScanningValue> TWorkflowTreeDataSource::GetWellScanCell(int32_t chainId, int32_t channel,
    int32_t chromatic, int32_t group, int32_t cycle, const TParameterList* parameters, const TSingleData* data)
{
    if (chainId < 0 || channel < 0 || chromatic < 0 || group < 0 || cycle < 0)
        return nullptr;
    // A reference to the place in the store, not a copy of the pointer; the first request finds it
    // empty and the assignment below fills it for later ones.
    std::shared_ptr<TWellScanningValue>& cell = m_scanCells[chainId][TScanKey {channel, chromatic, group, cycle}];
    if (!cell) {
        TGridTypes mode = gtNone;
        double wellWidth = 0;
        TWellShapes shape = wsRound;
        const TParameter* scan = nullptr;
        // The scan settings are read only when the cell is made. A later request with other
        // parameters gets the cell with its first geometry.
        if (parameters) {
            parameters->GetGridTypeValue(SP_ScanMode, 0, mode);
            parameters->GetDoubleValue(SP_WellWidth, 0, wellWidth);
            parameters->GetWellShapeValue(SP_WellShape, 0, shape);
            scan = parameters->GetParameter(SN_ScanParameter);
        }
        int32_t dimension = 0;
        double diameter = 0;
        double spacing = 0;
        TBArray layout;
        // The parameter's type and the mode must agree. A matrix scan gives size, scan width,
        // point layout and spacing, a square scan only size and spacing; in any other case the
        // zeros and the empty layout stay. A null parameter fails both casts.
        if (const auto* matrix = dynamic_cast<const TMatrixScanParameter*>(scan); matrix && mode == gtMatrix) {
            dimension = matrix->MatrixDimension();
            diameter = matrix->ScanWidth();
            layout = HexToBoolArray(matrix->ScanLayout());
            spacing = matrix->Resolution();
        } else if (const auto* square = dynamic_cast<const TSquareScanParameter*>(scan);
                   square && mode == gtUserDefined) {
            dimension = square->MatrixDimension();
            spacing = square->Resolution();
        }
        cell = std::make_shared<TWellScanningValue>(dimension, wellWidth, shape == wsSquare, GetScanStatistic(chainId),
            diameter, ProbeSize, mode, layout, spacing, dBiLeftHorTop);
        cell->BindReference(data ? data->WellScanReference() : nullptr);
    }
    // Without data the cell keeps its last scan values, but border and thresholds are still
    // brought up to date.
    if (data)
        cell->AssignScanValues(data->AsWellScan().GetScanValues());
    const double border = GetScanBorder(chainId);
    // A chain's border counts from 0 upwards. At -1 or below the cell uses its own largest border
    // instead.
    cell->SetWellBorder(border > -1 ? border : cell->MaxBorder);
    cell->ApplyThresholds(GetScanThresholds(chainId));
    // Last, so that the value follows the border and the thresholds from the first request on.
    cell->Recalculate();
    return cell;
}

} // namespace kivo
