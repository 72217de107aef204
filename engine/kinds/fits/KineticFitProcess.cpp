/*
 * Fits a curve to the values over time of the data groups of a source process, and turns single
 * parameters of those fits into processes of their own. A calculation runs from FitCurves over the
 * source's items (FitItem) down to one data group (FitWell), filling m_wellResults and the fitted
 * data. The accessors and the dependent result processes read those records by channel, chromatic
 * and well name, so the fit has to be calculated before them. A new calculation clears the
 * records, and with them the parameter tables handed out earlier. ApplySettings changes both sides
 * in a fixed order: old result processes go, the fit is redone, then new ones are created.
 */
#include "engine/kinds/fits/KineticFitProcess.h"

#include "core/ProgramServices.h"
#include "core/XmlValues.h"
#include "engine/EngineState.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "engine/kinds/KindSupport.h"

#include <algorithm>
#include <cmath>

namespace kivo {

// Doubles as the mark for "no equation yet": FitWell stores an equation only while m_fitFormula
// still equals this text.
const QString TKineticFitProcess::UnknownFormula = QStringLiteral("Unknown");
const QString TKineticFitProcess::MidpointName = QStringLiteral("IP");

namespace {

const QString kKineticFitSender = QStringLiteral("TKineticFitProcess");

ICurveFitManager* curveFitManager()
{
    IEngineProcessManager* manager = GetEngineProcessManager();
    return manager ? manager->GetCurveFitMgr() : nullptr;
}

TKinFitObj readKineticFitSettings(pugi::xml_node node)
{
    TKinFitObj settings;
    // A chain without a method names the enumerator, which the library takes as well.
    const QString method = ReadXMLNodeString(node, QStringLiteral("FitMethod"), QStringLiteral("ftLinReg"), false);
    // The lookup by method name comes first; only when it answers ftUndef is the same text tried
    // as an enumerator name.
    TFitType type = FitTypeFromName(method);
    if (type == ftUndef)
        type = FitTypeFromEnumName(method);
    // The two log flags have to be read before the type class is built, since they go into both
    // its caption and its own flags.
    settings.XValuesLog = ReadXMLNodeBool(node, QStringLiteral("XValuesLog"), false, false);
    settings.YValuesLog = ReadXMLNodeBool(node, QStringLiteral("YValuesLog"), false, false);
    settings.SetFitTypeClass(TFitTypeClass(type, GetFitTypeName(type),
        GetFitDisplayName(type, false, false, settings.XValuesLog, settings.YValuesLog), settings.XValuesLog,
        settings.YValuesLog));
    // NaN is handed over as the fallback because a number such as 0 could just as well be a stored
    // bound.
    settings.Top = ReadXMLNodeFloat(node, QStringLiteral("Top"), true, std::nan(""), false);
    settings.Bottom = ReadXMLNodeFloat(node, QStringLiteral("Bottom"), true, std::nan(""), false);
    return settings;
}

// Takes the settings by value, so the node constructor can add the range inside its delegating
// initialiser, where there is no room for statements.
TKinFitObj withRange(TKinFitObj settings, TRange* range)
{
    settings.Range = range;
    return settings;
}

// Puts the fitter's midpoint name back however the fit step ends.
class TMidpointNameScope {
public:
    explicit TMidpointNameScope(ICurveFitter& fitter)
        : m_fitter(fitter)
        , m_saved(fitter.GetMidpointName())
    {
        // The old name is already in m_saved here, because the initialiser list runs before this
        // body.
        m_fitter.SetMidpointName(TKineticFitProcess::MidpointName);
    }
    ~TMidpointNameScope() { m_fitter.SetMidpointName(m_saved); }
    // Not copyable: the destructor of a copy would put the old name back while the fit is still
    // running.
    TMidpointNameScope(const TMidpointNameScope&) = delete;
    TMidpointNameScope& operator=(const TMidpointNameScope&) = delete;

private:
    ICurveFitter& m_fitter;
    QString m_saved;
};

} // namespace

// ---- construction

TKineticFitProcess::TKineticFitProcess(TProcessChain* chain, int32_t basedOnProcID, const TKinFitObj& settings)
    : TFitCalcProcessBase(chain, tpKineticCurveFit, basedOnProcID, settings.Range)
    , m_fitFormula(UnknownFormula)
{
    // The order matters: Calculate reads the fit type and log flags from m_settings, so they must
    // be in place first. The range is taken from m_range, not from the argument, because the base
    // may have bound a new one when the settings had none.
    m_settings.Assign(settings);
    m_settings.Range = m_range;
    Calculate();
}

// The source and the range are both looked up with the chain's help while the node is read; after
// that the process is built and fitted just as one made from the dialog.
TKineticFitProcess::TKineticFitProcess(pugi::xml_node node, TProcessChain* chain)
    : TKineticFitProcess(
        chain, ReadSourceID(node, chain), withRange(readKineticFitSettings(node), ReadRangeFromXML(node, chain)))
{ }

TFitTypesArray TKineticFitProcess::GetKineticFitTypes()
{
    TFitTypesArray types;
    const ICurveFitManager* manager = curveFitManager();
    if (!manager)
        return types;
    // The KeepName flags are set on the entry after construction, so code that replaces an entry
    // as a whole has to set them again.
    auto add = [&types](TFitType type, bool xLog, bool yLog, const QString& caption) {
        TFitTypeClass entry(type, GetFitTypeName(type), caption, xLog, yLog);
        entry.KeepName1 = true;
        entry.KeepName2 = true;
        types.push_back(entry);
    };
    auto addVariant = [&add](TFitType type, bool xLog, bool yLog) {
        add(type, xLog, yLog, GetFitDisplayName(type, false, false, xLog, yLog));
    };
    // The fitters may come in any order, so the exponential one is only noted in the loop and
    // placed afterwards. The slot is kept as an index, since later push_backs may move the entries
    // in memory.
    int exponentialSlot = -1;
    bool exponential = false;
    for (int i = 0; i < manager->GetFitterCount(); ++i) {
        const std::unique_ptr<ICurveFitter> fitter = manager->GetFitter(i);
        // An empty fitter pointer becomes ftUndef and falls through to the default case, so it
        // adds no entry.
        const TFitType type = fitter ? fitter->GetFitType() : ftUndef;
        switch (type) {
        case ftLinReg:
            addVariant(type, false, false);
            addVariant(type, true, false);
            // Keeps the place where the other methods have their Y-log variant. With linear
            // regression as the first fitter, entries 0 and 1 are plain and X-log, 2 is this slot
            // and 3 is X-log with Y-log.
            exponentialSlot = int(types.size());
            add(type, false, false, {});
            addVariant(type, true, true);
            break;
        case ftDoseResp:
            // No X-log variants here; FitWell asks for positive times and values with this type
            // whatever the flags say.
            addVariant(type, false, false);
            addVariant(type, false, true);
            break;
        case ftSegmReg:
        case ftPolynom2:
        case ftPolynom3:
        case ftHyperbel:
            addVariant(type, false, false);
            addVariant(type, true, false);
            addVariant(type, false, true);
            addVariant(type, true, true);
            break;
        case ftExponential:
            exponential = true;
            break;
        default:
            break;
        }
    }
    // Needs both the exponential fitter and the slot from linear regression; without the latter
    // the exponential method is not offered at all.
    if (exponential && exponentialSlot >= 0) {
        TFitTypeClass& entry = types[size_t(exponentialSlot)];
        entry = TFitTypeClass(ftExponential, GetFitTypeName(ftExponential),
            GetFitDisplayName(ftExponential, false, false, false, true), false, true);
        // The assignment above replaced the whole entry, flags included.
        entry.KeepName1 = true;
        entry.KeepName2 = true;
    }
    return types;
}

// ---- settings

void TKineticFitProcess::ApplySettings(const TKinFitObj& settings, const T2SArray& resultNames, TIArray& newIds)
{
    // On either refusal newIds stays as it was and nothing has been changed. The second test
    // matters because the progress box handles user commands while a fit is running.
    if (!settings.Range
        || RefuseDuringCalculation(kKineticFitSender, QStringLiteral("TKineticFitProcess.ApplySettings")))
        return;
    // Both comparisons have to be made before m_settings is overwritten below. The fit type
    // compared is the one the last successful fit reported, since FitWell writes it back into
    // m_settings.
    const bool changed = !m_settings.IsEqual(settings);
    const bool typeChanged = settings.GetFitType() != m_settings.GetFitType();

    // A working copy: names that an existing result process covers are blanked in it, and what is
    // left at the end is created.
    T2SArray wanted = resultNames;
    TIArray gone;
    std::vector<TKineticFitResultProcess*> renamed;
    for (int i = 0; m_chain && i < m_chain->GetProcessCount(); ++i) {
        auto* result = dynamic_cast<TKineticFitResultProcess*>(m_chain->GetProcessByIndex(i));
        if (!result || result->BasedOnProcID() != GetID())
            continue;
        // After a type change nothing matches, so all result processes of this fit go. Blanked
        // names are passed over, so each list entry keeps one process at most: with "m" and "b"
        // wanted and two processes for "m", the first stays, the second goes and "b" is created.
        auto entry
            = typeChanged ? wanted.end() : std::find_if(wanted.begin(), wanted.end(), [result](const auto& pair) {
                  return !pair.first.isEmpty() && pair.first == result->GetFitParamName();
              });
        if (entry == wanted.end()) {
            gone.push_back(result->GetID());
            continue;
        }
        entry->first.clear();
        // Only collected here, so that the walk over the chain by index is finished before
        // anything is recalculated.
        if (result->SetFitParamAlias(entry->second))
            renamed.push_back(result);
    }
    // These pointers must be used up before the handler below runs, as it may delete processes of
    // the chain.
    for (TKineticFitResultProcess* result : renamed)
        result->Recalculate();
    // The handler is called even when the list is empty, and without a handler the processes stay
    // in the chain.
    if (OnDeleteResultProcesses)
        OnDeleteResultProcesses(this, gone);

    if (changed) {
        // SetRange comes first, so that m_range is final when the settings are pointed at it;
        // whatever Assign does with the range, the settings end up on the one the process is bound
        // to.
        if (settings.Range != m_range)
            SetRange(settings.Range);
        m_settings.Assign(settings);
        m_settings.Range = m_range;
        Recalculate();
    }
    // Must follow the refit: a result process calculates in its constructor and would otherwise
    // read the records of the old settings. The new IDs are appended in the order of the names in
    // the list.
    for (const auto& [name, alias] : wanted) {
        if (name.isEmpty() || !m_chain)
            continue;
        auto process = std::make_unique<TKineticFitResultProcess>(m_chain, GetID(), std::make_pair(name, alias));
        newIds.push_back(m_chain->AddProcess(std::move(process)));
    }
}

void TKineticFitProcess::RangeDeleted(int32_t rangeNumber)
{
    TFitCalcProcessBase::RangeDeleted(rangeNumber);
    // The base may have bound another range; without this line the settings would go on pointing
    // at the deleted one.
    m_settings.Range = m_range;
}

// ---- calculation

void TKineticFitProcess::Recalculate(int32_t id)
{
    // Covers the whole recalculation, not just the fit. FitCurves has a guard of its own because
    // the constructor gets there through Calculate without passing here.
    TCalculationGuard guard;
    TRangeBasedProcess::Recalculate(id);
}

void TKineticFitProcess::Calculate()
{
    TFitCalcProcessBase::Calculate();
    // The base's Calculate decides whether there is something to compute; the flag is cleared
    // after the fit, so it holds for one run.
    if (!m_ready)
        return;
    FitCurves();
    m_ready = false;
}

void TKineticFitProcess::FitCurves()
{
    // Cleared before any early return, so that without a library, source or plate the accessors
    // report no wells instead of those of an earlier fit.
    m_wellResults.clear();
    // The box's updates let the user's commands in: the chain must not change under the fit.
    TCalculationGuard guard;
    ICurveFitManager* manager = curveFitManager();
    const std::unique_ptr<ICurveFitter> fitter
        = manager ? manager->GetFitterByName(GetFitTypeName(m_settings.GetFitType())) : nullptr;
    const TPlate* plate = GetPlate();
    if (!fitter || !m_chain || !m_source || !plate)
        return;
    // Declared after the fitter and therefore destroyed before it, so the name is put back while
    // the fitter still exists.
    const TMidpointNameScope midpoint(*fitter);
    const TLayoutCalculator layout(plate->RowCount() * plate->ColumnCount());
    const std::unique_ptr<TEvaluationDataList> items = m_source->GetDataList({}, {});
    // Sizes all records before the first fit: FitItem works on a reference into m_wellResults,
    // which a later resize could invalidate.
    const int total = SizeWellRecords(*items);

    CloseProgressMessage(m_busyWindow);
    m_busyWindow = ShowProgressMessage(
        QStringLiteral("Calculating ") + GetFitName() + QStringLiteral(" for signal curve!"), WaitText, 0, total, true);
    TProgressBox* box = m_busyWindow.get();
    // Closed however the calculation ends.
    struct TCloseBox {
        // A reference to the member, not a second owner, so the box is closed on every way out of
        // this function.
        TProgressBoxPtr& box;
        ~TCloseBox() { CloseProgressMessage(box); }
    } closeBox {m_busyWindow};
    m_fitFormula = UnknownFormula;
    m_incomplete = false;

    TItemFit fit {*fitter, layout, box, 0, {}, {}};
    // Counts the unbroken run of fitted items from the start, which makes it the new record count
    // too. If the user aborts in the third of five items it is 2, and records 0 and 1 are kept.
    int finished = 0;
    for (int i = 0; i < items->Count() && !m_incomplete; ++i) {
        const auto* cycles = dynamic_cast<const TEvaluationCycleData*>(items->GetData(i));
        // An item without cycles ends the fit without counting as an abort; the records from there
        // on are cut off below.
        if (!cycles)
            break;
        FitItem(fit, *cycles, m_wellResults[size_t(i)]);
        if (m_incomplete)
            break;
        ++finished;
    }
    // An aborted calculation keeps the items it finished, and only their well records.
    m_wellResults.resize(size_t(finished));
    AdoptValueTransformer(m_basedOnProcID);
}

// Entries are counted per well but the return value per data group, as one fit serves a whole
// group: three groups of two wells give 6 entries and a total of 3.
int TKineticFitProcess::SizeWellRecords(const TEvaluationDataList& items)
{
    int total = 0;
    m_wellResults.resize(size_t(items.Count()));
    for (int i = 0; i < items.Count(); ++i) {
        const TEvaluationData* item = items.GetData(i);
        int wells = 0;
        for (int g = 0; g < item->AllDataGroupCount(); ++g)
            wells += item->GetAllDataGroup(g)->WellCount();
        m_wellResults[size_t(i)].wells.resize(size_t(wells));
        total += item->AllDataGroupCount();
    }
    return total;
}

void TKineticFitProcess::FitItem(TItemFit& fit, const TEvaluationCycleData& item, TResultRecChromWell& record)
{
    record.channel = item.GetChannelName();
    record.chromatic = item.GetChromaticName();
    TDArray& times = fit.times;
    // Indexed by cycle. A cycle that is missing keeps NaN, which no "x <= 0" test catches, so it
    // does not count as an excluded point.
    times.assign(size_t(item.CycleCount()), SharedNaN);
    for (int c = 0; c < item.CycleCount(); ++c)
        if (const TCycle* cycle = item.GetCycle(c))
            times[size_t(c)] = cycle->Time();

    std::unique_ptr<TEvaluationData> result = item.CreateEmptyCopy(true);
    // The fitted values are the same quantity as the measured ones, so they keep the unit and
    // number format.
    result->NumberFormat = item.NumberFormat;
    result->UnitKind = item.UnitKind;
    result->UnitText = item.UnitText;
    bool added = false;
    // Runs on across the groups, so the entries lie in group order: after a first group of two
    // wells, the second one starts at entry 2.
    size_t j = 0;
    const int groups = item.AllDataGroupCount();
    for (int o = 0; o < groups; ++o) {
        const TDataGroup* group = item.GetAllDataGroup(o);
        const QString first = group->GetWell(0) ? group->GetWell(0)->Name() : QString();
        SetProgressText(
            fit.box, QStringLiteral("Calculating well No. %1 (%2) of %3...").arg(o + 1).arg(first).arg(groups));
        // The position lives in fit and runs on over the items, as the total covers the groups of
        // all of them. Updating the box lets the click on Abort in, hence the check right after
        // it.
        SetProgressPosition(fit.box, ++fit.position);
        if (fit.box->Aborted()) {
            m_incomplete = true;
            break;
        }
        std::unique_ptr<TCurveFitResult> curve;
        const int state = FitWell(fit.fitter, *group, times, fit.box, curve, fit.fitted, m_incomplete);
        if (m_incomplete)
            break;
        // Every well of the group gets its record with the group's state; the fitted ones share the curve.
        const size_t firstWell = j;
        // Also runs for a group whose fit failed: j has to move past its wells, or the following
        // groups would land in the wrong entries.
        for (int w = 0; w < group->WellCount() && j < record.wells.size(); ++w, ++j) {
            TResultRecWell& well = record.wells[j];
            const TWell* plateWell = group->GetWell(w);
            well.name = plateWell ? plateWell->Name() : QString();
            well.number = fit.layout.WellOrderKey(well.name);
            well.fitState = uint8_t(state);
            // The first well is left out here and receives the original further down, which saves
            // one clone; the original can only be moved once the other wells have their copies.
            if (curve && w > 0)
                well.result = curve->Clone();
        }
        // A failed group adds no fitted data, only the state in its records; a result process
        // shows NaN for it.
        if (!curve)
            continue;
        auto list = std::make_unique<TSingleDataList>();
        list->Reserve(int(fit.fitted.size()));
        // The flag of the group's first value is applied to the whole fitted curve.
        const bool used = group->DataCount() > 0 && group->IsValueUsed(0);
        for (double value : fit.fitted)
            list->Add(value, result->UnitKind).SetUsed(used);
        // A group without wells leaves firstWell equal to j; writing then would hit the entry of
        // the next group or run past the end.
        if (firstWell < j)
            record.wells[firstWell].result = std::move(curve);
        added |= result->AddDataGroup(ListGroupWells(group), std::move(list), group->Time(), group->Temperature());
    }
    // An aborted item is dropped whole, even if some groups were fitted. An item in which no fit
    // succeeded adds no data either, but its record with the states stays.
    if (!m_incomplete && added)
        AddData(std::move(result));
}

int TKineticFitProcess::FitWell(ICurveFitter& fitter, const TDataGroup& group, const TDArray& times, TProgressBox* box,
    std::unique_ptr<TCurveFitResult>& result, TDArray& fitted, bool& aborted)
{
    // Null from the start, so each failing return leaves the caller without a curve.
    result.reset();
    const int count = group.DataCount();
    fitted.assign(size_t(std::max(count, 0)), SharedNaN);
    const bool doseResponse = m_settings.GetFitType() == ftDoseResp;
    // A logarithm needs a positive argument; the dose-response type gets the same treatment on
    // both axes whatever its flags.
    const bool xPositive = doseResponse || m_settings.XValuesLog;
    const bool yPositive = doseResponse || m_settings.YValuesLog;
    // The clamp keeps negative cycle indexes away from the group's values. Without a range, 0 to
    // -1 is an empty span and no points are collected.
    const int32_t start = m_range ? std::max(m_range->GetStartIndex(), 0) : 0;
    const int32_t stop = m_range ? m_range->GetStopIndex() : -1;
    auto timeOf = [&times](int cycle) { return size_t(cycle) < times.size() ? times[size_t(cycle)] : SharedNaN; };

    m_x.clear();
    m_y.clear();
    int excluded = 0;
    for (int32_t cycle = start; cycle <= stop; ++cycle) {
        if (box->Aborted()) {
            // The 0 returned with an abort is no verdict on the fit; the caller has to look at
            // aborted before using the state.
            aborted = true;
            return 0;
        }
        const double x = timeOf(cycle);
        // The time is judged before the value, so in a log-X fit a cycle at time 0 counts as
        // excluded even when its value is marked unused.
        if (xPositive && x <= 0) {
            ++excluded;
            continue;
        }
        // Values marked unused, and cycles beyond the group's data, are skipped without counting
        // as excluded.
        if (cycle >= count || !group.IsValueUsed(cycle))
            continue;
        const double y = group.GetValue(cycle);
        if (yPositive && y <= 0) {
            ++excluded;
            continue;
        }
        // Missing values go as NaN points: the library leaves them out.
        m_x.push_back(x);
        m_y.push_back(y);
    }
    m_pointsExcluded = excluded > 0;

    // A code other than 0 means there is no result to fetch; it is translated into a fit state and
    // ends up in the well records.
    if (const uint8_t code = fitter.Fit(m_x, m_y, 1, m_settings); code != 0)
        return FitErrorToFitState(code);
    const int state = fitter.GetResult(result);
    // A result that reports no error but is missing or invalid is answered with 0, so that
    // FitStateNoError is returned only together with a usable curve.
    if (state != FitStateNoError || !result || !result->IsValid()) {
        result.reset();
        return state == FitStateNoError ? 0 : state;
    }
    if (m_fitFormula == UnknownFormula)
        m_fitFormula = result->GetEquation();
    // Renamed before FitItem clones the result, so every well of the group carries the new names.
    // Lookups by name have to ask for "b" and "m" with this type.
    if (result->GetFitType() == ftHyperbel)
        if (IFitParameterTable* table = result->GetParameterTable()) {
            table->Rename(QStringLiteral("Km"), QStringLiteral("b"));
            table->Rename(QStringLiteral("Vmax"), QStringLiteral("m"));
        }
    // The settings take over the type the result reports; GetFitName, SaveToXML and the
    // comparisons in ApplySettings work with it from here on.
    m_settings.SetFitType(result->GetFitType());
    for (int i = 0; i < count; ++i) {
        if (box->Aborted()) {
            aborted = true;
            result.reset();
            return 0;
        }
        // With a range of cycles 5 to 20 and 30 values, 0 to 4 and 21 to 29 stay as measured.
        // Inside the range the curve is evaluated at every cycle, including those whose point was
        // left out of the fit.
        if (i < start || i > stop)
            fitted[size_t(i)] = group.GetValue(i);
        else
            result->CalcY(fitted[size_t(i)], timeOf(i));
    }
    return FitStateNoError;
}

// ---- wells

const TResultRecWell* TKineticFitProcess::FirstRecordWell(int index) const
{
    // The first record stands for all of them here. The pointer returned points into m_wellResults
    // and is good only until the next fit.
    if (m_wellResults.empty() || index < 0 || size_t(index) >= m_wellResults.front().wells.size())
        return nullptr;
    return &m_wellResults.front().wells[size_t(index)];
}

int TKineticFitProcess::GetGroupCount() const
{
    // Counts well entries, not data groups: two groups of three wells give 6. The same numbering
    // serves as index for GetGroupName and GetFitErrorCode.
    return m_wellResults.empty() ? 0 : int(m_wellResults.front().wells.size());
}

QString TKineticFitProcess::GetGroupName(int index) const
{
    const TResultRecWell* well = FirstRecordWell(index);
    return well ? well->name : QString();
}

int TKineticFitProcess::GetFitErrorCode(int index) const
{
    const TResultRecWell* well = FirstRecordWell(index);
    // An index without a well also gives 0, so the code alone does not tell that case apart.
    return well ? well->fitState : 0;
}

int TKineticFitProcess::IndexOfWellName(const QString& wellName) const
{
    if (m_wellResults.empty())
        return -1;
    const TResultRecWellArray& wells = m_wellResults.front().wells;
    const auto found
        = std::find_if(wells.begin(), wells.end(), [&wellName](const TResultRecWell& w) { return w.name == wellName; });
    return found == wells.end() ? -1 : int(found - wells.begin());
}

IFitParameterTable* TKineticFitProcess::FindWellResultTable(
    const QString& channel, const QString& chromatic, const QString& wellName) const
{
    // A record of the right names that lacks the well does not end the search, but the first well
    // of that name does, even if its fit failed.
    for (const TResultRecChromWell& record : m_wellResults) {
        if (record.channel != channel || record.chromatic != chromatic)
            continue;
        for (const TResultRecWell& well : record.wells)
            if (well.name == wellName)
                return well.result ? well.result->GetParameterTable() : nullptr;
    }
    return nullptr;
}

void TKineticFitProcess::GetFitResult(const QString& channel, const QString& chromatic, int index,
    IFitParameterTable*& table, QString& equation, QString& name) const
{
    // Table and equation are reset at once, while name is written only when a well is found;
    // otherwise it keeps what the caller passed in.
    table = nullptr;
    equation.clear();
    if (index < 0)
        return;
    for (const TResultRecChromWell& record : m_wellResults) {
        if (record.channel != channel || record.chromatic != chromatic || size_t(index) >= record.wells.size())
            continue;
        const TResultRecWell& well = record.wells[size_t(index)];
        name = well.name;
        if (well.result) {
            table = well.result->GetParameterTable();
            equation = well.result->GetEquation();
        }
        return;
    }
}

int TKineticFitProcess::GetFitCurve(const QString& channel, const QString& chromatic, int index, double lowerX,
    double upperX, TDArray& x, TDArray& y) const
{
    x.clear();
    y.clear();
    const TResultRecWell* well = nullptr;
    // Searched from the back, so the last matching record wins, whereas GetFitResult takes the
    // first.
    for (auto record = m_wellResults.rbegin(); record != m_wellResults.rend() && !well; ++record)
        if (record->channel == channel && record->chromatic == chromatic && index >= 0
            && size_t(index) < record->wells.size())
            well = &record->wells[size_t(index)];
    if (!well || !well->result || !well->result->IsValid())
        return 1;
    const TCurveFitResult& curve = *well->result;
    // Equal bounds give just two points, x = 0 and x = upperX, instead of a row of identical ones.
    const bool equalBounds = lowerX == upperX;
    const int n = equalBounds ? 1 : CurvePointSteps;
    x.resize(size_t(n) + 1);
    y.resize(size_t(n) + 1);
    const double step = (upperX - lowerX) / n;
    x[0] = equalBounds ? 0 : lowerX;
    for (int k = 1; k < n; ++k)
        x[size_t(k)] = x[size_t(k) - 1] + step;
    // Set directly, because adding up the steps gathers rounding errors and could miss the upper
    // bound slightly.
    x[size_t(n)] = upperX;
    int outcome = 1;
    // The return value turns to 0, success, as soon as one point could be computed; single points
    // may still have failed.
    for (size_t k = 0; k < x.size(); ++k)
        if (curve.CalcY(y[k], x[k]) == cfComputed)
            outcome = 0;
    if (curve.GetFitType() == ftSegmReg) {
        // The change-over point of the two lines belongs on the curve.
        IFitParameterTable* table = well->result->GetParameterTable();
        const double crossX = table ? table->GetValueByName(QStringLiteral("intSectX")) : SharedNaN;
        // NaN fails both comparisons, so the block is entered only with a table. The point is
        // appended at the end, which means x is no longer ascending for a segmented fit.
        if (crossX >= lowerX && crossX <= upperX) {
            x.push_back(crossX);
            y.push_back(table->GetValueByName(QStringLiteral("intSectY")));
        }
    }
    // Comes last so that the change-over point is transformed along with the rest.
    TransformCurveValues(y);
    return outcome;
}

// ---- identity and storage

QString TKineticFitProcess::GetFitName() const
{
    return GetFitDisplayName(m_settings.GetFitType(), false, false, m_settings.XValuesLog, m_settings.YValuesLog);
}

QString TKineticFitProcess::GetSettingsText() const
{
    // Top and Bottom do not appear, so fits that differ only in them have the same text.
    return m_settings.GetFitMethodName() + QLatin1Char('#')
        + (m_settings.XValuesLog ? QStringLiteral("X1#") : QStringLiteral("X0#"))
        + (m_settings.YValuesLog ? QStringLiteral("Y1#") : QStringLiteral("Y0#")) + QString::number(GetRangeID());
}

bool TKineticFitProcess::IsEqualProcess(TProcessType type, const TProcessSettings& settings) const
{
    // The settings may belong to another kind, which makes get_if answer null, or hold a null
    // pointer; either way the processes count as different.
    const auto* other = std::get_if<const TKinFitObj*>(&settings);
    return type == tpKineticCurveFit && other && *other && m_settings.IsEqual(**other);
}

bool TKineticFitProcess::SaveToXML(pugi::xml_node node) const
{
    if (node) {
        // A process whose source went missing keeps naming it.
        WriteXMLNodeInt(node, QStringLiteral("BasedOnProcID"), m_source ? GetSourceID() : m_basedOnProcID, false);
        WriteXMLNodeInt(node, QStringLiteral("RangeID"), GetRangeID(), false);
        WriteXMLNodeInt(node, QStringLiteral("RangeStart"), m_range ? m_range->GetStartIndex() : 0, false);
        WriteXMLNodeInt(node, QStringLiteral("RangeStop"), m_range ? m_range->GetStopIndex() : 999, false);
        // From here down the keys must match those in readKineticFitSettings, or a stored fit
        // comes back with default settings.
        WriteXMLNodeString(node, QStringLiteral("FitMethod"), m_settings.GetFitMethodName(), false);
        WriteXMLNodeBool(node, QStringLiteral("XValuesLog"), m_settings.XValuesLog, false);
        WriteXMLNodeBool(node, QStringLiteral("YValuesLog"), m_settings.YValuesLog, false);
        WriteXMLNodeFloat(node, QStringLiteral("Top"), true, m_settings.Top, false);
        WriteXMLNodeFloat(node, QStringLiteral("Bottom"), true, m_settings.Bottom, false);
    }
    // The range keys are written above, in their place before the settings.
    return TEvaluationProcess::SaveToXML(node);
}

// ---- kinetic fit result

TKineticFitResultProcess::TKineticFitResultProcess(
    TProcessChain* chain, int32_t basedOnProcID, const std::pair<QString, QString>& names)
    : TBasedOnProcess(chain, tpKineticFitResult)
    , m_names(names)
{
    // The ID has to be set before Calculate, as the base constructor is not given it.
    m_basedOnProcID = basedOnProcID;
    Calculate();
}

TKineticFitResultProcess::TKineticFitResultProcess(pugi::xml_node node, TProcessChain* chain)
    : TKineticFitResultProcess(chain, ReadSourceID(node, chain),
        {ReadXMLNodeString(node, QStringLiteral("FitParamName"), {}, false),
            ReadXMLNodeString(node, QStringLiteral("FitParamAlias"), {}, false)})
{ }

const TKineticFitProcess* TKineticFitResultProcess::FitSource() const
{
    // Null when the source is missing or of another kind; the accessors below each have an answer
    // for that.
    return dynamic_cast<const TKineticFitProcess*>(m_source);
}

QString TKineticFitResultProcess::GetDisplayName() const
{
    return m_names.second.isEmpty() ? m_names.first : m_names.second;
}

bool TKineticFitResultProcess::SetFitParamAlias(const QString& alias)
{
    // The false answer spares ApplySettings a recalculation when the alias stays the same.
    if (alias == m_names.second)
        return false;
    m_names.second = alias;
    return true;
}

int32_t TKineticFitResultProcess::GetRangeID() const
{
    const TKineticFitProcess* fit = FitSource();
    return fit ? fit->GetRangeID() : -1;
}

const TKinFitObj* TKineticFitResultProcess::GetKinFitSettings() const
{
    const TKineticFitProcess* fit = FitSource();
    // Points into the fit process itself, so it must not be kept longer than that process lives.
    return fit ? &fit->Settings() : nullptr;
}

TFitType TKineticFitResultProcess::GetSourceFitType() const
{
    const TKineticFitProcess* fit = FitSource();
    return fit ? fit->GetFitType() : ftUndef;
}

void TKineticFitResultProcess::Calculate()
{
    TBasedOnProcess::Calculate();
    if (!m_ready)
        return;
    const TKineticFitProcess* fit = FitSource();
    // The curves the fit was given: a well whose fit failed has no curve in the fit's results, but a value here.
    const TEvaluationProcess* curves = fit && fit->Source() ? fit->Source() : m_source;
    const std::unique_ptr<TEvaluationDataList> items = curves->GetDataList({}, {});
    for (int i = 0; i < items->Count(); ++i) {
        const TEvaluationData* item = items->GetData(i);
        // Stops at the first item without cycles, the same rule as in FitCurves.
        if (!dynamic_cast<const TEvaluationCycleData*>(item))
            break;
        std::unique_ptr<TEvaluationData> result = item->CreateEmptyCopy(false);
        // The unit of the measured values does not hold for a fit parameter. It is cleared before
        // the number format is determined, as that call is given the result item.
        result->UnitKind = 0;
        result->UnitText.clear();
        result->NumberFormat = GetResultNumberFormat(nullptr, result.get(), vSDKin);
        const QString channel = item->GetChannelName();
        const QString chromatic = item->GetChromaticName();
        bool added = false;
        // The wells of a data group share one fit: one value per data group.
        for (int g = 0; g < item->AllDataGroupCount(); ++g) {
            const TDataGroup* group = item->GetAllDataGroup(g);
            // The first well is enough, because FitItem gives every recorded well of a fitted
            // group the same curve.
            const TWell* well = group->GetWell(0);
            const IFitParameterTable* table
                = fit && well ? fit->FindWellResultTable(channel, chromatic, well->Name()) : nullptr;
            auto list = std::make_unique<TSingleDataList>();
            // NaN when the group has no fit result, for instance after a failed fit or in an item
            // lost to an abort, so the wells still appear in the result.
            list->Add(table ? table->GetValueByName(m_names.first) : SharedNaN, 0)
                .SetUsed(group->DataCount() > 0 && group->IsValueUsed(0));
            added |= result->AddDataGroup(ListGroupWells(group), std::move(list), group->Time(), group->Temperature());
        }
        if (added)
            AddData(std::move(result));
    }
    // Goes past the fit to the process the fit is based on, the same one whose transformer the fit
    // adopts.
    AdoptValueTransformer(fit ? fit->BasedOnProcID() : -1);
    m_ready = false;
}

QString TKineticFitResultProcess::GetSettingsText() const
{
    // The alias is left out, so renaming a parameter does not change this text.
    return (m_source ? m_source->GetSettingsText() : QString()) + QLatin1Char('#') + m_names.first;
}

bool TKineticFitResultProcess::SaveToXML(pugi::xml_node node) const
{
    if (node) {
        // Without a source the stored ID is written again, so the link survives saving and
        // loading.
        WriteXMLNodeInt(node, QStringLiteral("BasedOnProcID"), m_source ? m_source->GetID() : m_basedOnProcID, false);
        WriteXMLNodeString(node, QStringLiteral("FitParamName"), m_names.first, false);
        WriteXMLNodeString(node, QStringLiteral("FitParamAlias"), m_names.second, false);
    }
    return TBasedOnProcess::SaveToXML(node);
}

} // namespace kivo
