/*
 * Fits a standard curve for each plate group and reads the source's values back through the curves
 * as concentrations. The constructor takes the settings, and stored curves if there are any, then
 * runs Calculate: FitStandards fills m_groupResults unless the curves were stored, and
 * CalculateConcentrations turns each source item into a result item. Changing a log axis refits
 * from the x and y kept in those records, without collecting the standards again. GetFitCurve and
 * GetGroupCurveData serve the same records for drawing, while SaveToXML and ReadFromXML carry
 * settings and curves from one run to another.
 */
#include "engine/kinds/fits/StandardsCalcProcess.h"

#include "core/StringUtils.h"
#include "core/XmlValues.h"
#include "core/errors/LogInterface.h"
#include "engine/EngineState.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "engine/kinds/KindSupport.h"
#include "engine/kinds/fits/StandardPoints.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kivo {

namespace {

const QString kStandardsSender = QStringLiteral("TStandardsCalcProcess");
const QString kCalculatedParameters = QStringLiteral("CalculatedParameters");
const QString kCriticalMeasParameters = QStringLiteral("CriticalMeasParameters");

// A zero standard is fitted just above zero, so that log axes and the 4-parameter fit can take it.
constexpr double ZeroStandardX = 1e-30;
// Where no other standard lies above that, the smallest positive double.
constexpr double SmallestZeroStandardX = std::numeric_limits<double>::denorm_min();

void logInformation(const QString& text)
{
    if (ILogManager* log = GetLogManager())
        log->LogInformation(text);
}

// Forcing through zero means nothing on a log axis.
void dropForceWithLogAxis(TStdCalcObj& settings)
{
    if (settings.XValuesLog || settings.YValuesLog)
        settings.ForceTroughZero = false;
}

// The invalid reason of a concentration from the status of CalcX: its index of ConcentrationStatusTexts.
uint8_t invalidReasonOfStatus(uint8_t status)
{
    switch (status) {
    case cfComputed:
        return 0;
    case cfBelowStdRange:
        return 3;
    case cfAboveStdRange:
        return 5;
    case cfBelowYRange:
        return 4;
    case cfAboveYRange:
        return 6;
    case cfAmbiguous:
        return 7;
    // A status without its own case, such as the cfNotComputable of an unused value, gets the
    // general reason 1.
    default:
        return 1;
    }
}

TStdCalcObj readStandardsCalcSettings(pugi::xml_node node)
{
    TStdCalcObj settings;
    // A chain without a method names the enumerator, which the library takes as well.
    const QString method = ReadXMLNodeString(node, QStringLiteral("FitMethod"), QStringLiteral("ftLinReg"), false);
    // The method text is tried as a fit name first and as an enumerator name second; the text as
    // read goes into the fit type class next to the type.
    TFitType type = FitTypeFromName(method);
    if (type == ftUndef)
        type = FitTypeFromEnumName(method);
    settings.SetFitTypeClass(TFitTypeClass(type, method, GetFitTypeName(type)));
    settings.UseResultOfGroup = ReadXMLNodeString(node, QStringLiteral("UseResultOfGroup"), {}, false);
    settings.XValuesLog = ReadXMLNodeBool(node, QStringLiteral("XValuesLog"), false, false);
    settings.YValuesLog = ReadXMLNodeBool(node, QStringLiteral("YValuesLog"), false, false);
    settings.UseDilutionFactor = ReadXMLNodeBool(node, QStringLiteral("UseDilutionFactor"), true, false);
    // An absent Top or Bottom reads as NaN, which keeps it apart from a real limit of 0.
    settings.Top = ReadXMLNodeFloat(node, QStringLiteral("Top"), true, std::nan(""), false);
    settings.Bottom = ReadXMLNodeFloat(node, QStringLiteral("Bottom"), true, std::nan(""), false);
    settings.Toggle = ReadXMLNodeBool(node, QStringLiteral("Toggle"), false, false);
    settings.ForceTroughZero = ReadXMLNodeBool(node, QStringLiteral("ForceTroughZero"), false, false);
    settings.ECNameIndex = ReadXMLNodeInt(node, QStringLiteral("ECNameIndex"), 0, false);
    TSArray percents;
    StringArrayFromXML(node, QStringLiteral("ECxValues"), percents);
    for (const QString& text : percents) {
        int percent = 0;
        // " 50 " is trimmed and accepted; "12.5" is logged and skipped without losing the other
        // values.
        if (TryStrToInt(text.trimmed(), percent))
            settings.AddECValue(percent);
        else
            logInformation(
                QStringLiteral("Standards calculation: ECx value \"%1\" is no integer and was left out").arg(text));
    }
    return settings;
}

} // namespace

// ---- construction

TStandardsCalcProcess::TStandardsCalcProcess(TProcessChain* chain, int32_t basedOnProcID, const TStdCalcObj& settings)
    : TStandardsCalcProcess(chain, basedOnProcID, settings, nullptr)
{ }

TStandardsCalcProcess::TStandardsCalcProcess(TProcessChain* chain, int32_t basedOnProcID, const TStdCalcObj& settings,
    TStoredResults* stored, TEvaluationProcess* source)
    : TFitCalcProcess(chain, tpStandardsCalculation, basedOnProcID)
{
    // A source passed in takes precedence over the one the base class has for basedOnProcID.
    if (source)
        m_source = source;
    m_settings.Assign(settings);
    dropForceWithLogAxis(m_settings);
    if (stored) {
        // The stored results are moved, so the caller's struct is used up afterwards.
        m_groupResults = std::move(stored->Results);
        m_criticalMeasParameters = std::move(stored->Critical);
        m_useStoredResults = true;
    }
    // Has to come last: it reads the settings, the source and m_useStoredResults. During
    // construction the call runs this class's own Calculate.
    Calculate();
}

std::unique_ptr<TEvaluationProcess> TStandardsCalcProcess::ReadFromXML(pugi::xml_node node, TProcessChain* chain)
{
    const int32_t sourceId = ReadSourceID(node, chain);
    const TStdCalcObj settings = readStandardsCalcSettings(node);
    const TPlate* plate = chain && chain->PlateManager() ? chain->PlateManager()->GetPlate(0) : nullptr;
    const pugi::xml_node calculated = node.child(ToXml(kCalculatedParameters).constData());

    TStoredResults stored;
    bool useStored = false;
    // Stored curves are used only when the plate has no standards of its own. Otherwise, or when
    // no curves were stored, the constructor fits from the plate.
    if (plate && !plate->HasContentType(CONTID_STANDARD) && calculated) {
        // Half a process would show curves that are not the stored ones: without them the process is not built.
        ICurveFitManager* manager = CurrentCurveFitManager();
        if (!manager) {
            logInformation(QStringLiteral("Standards calculation not rebuilt: its stored standard curves cannot be "
                                          "read without the curve fit package"));
            return nullptr;
        }
        if (!manager->LoadResults(calculated, stored.Results)) {
            logInformation(QStringLiteral("Standards calculation not rebuilt: the curve fit package refused its "
                                          "stored standard curves"));
            return nullptr;
        }
        const pugi::xml_node critical = node.child(ToXml(kCriticalMeasParameters).constData());
        const TParameterList* runParameters = chain->GetParameters();
        if (critical) {
            stored.Critical = TParameterList::CreateFromXML(critical);
            // Only the parameters in which the template's run differs from this one stay.
            for (int i = stored.Critical->Count() - 1; i >= 0; --i) {
                // Counting down keeps the indices still to be visited valid when a parameter is
                // removed.
                const TParameter* kept = stored.Critical->GetParameterByIndex(i);
                // A parameter this run does not have is kept, since it counts as a difference.
                const TParameter* own = runParameters ? runParameters->GetParameter(kept->Id()) : nullptr;
                if (own && kept->IsEqual(*own))
                    stored.Critical->RemoveParameter(kept->Id());
            }
        }
        // The stored curves were fitted in the unit of their own run, so the chain takes over that
        // unit along with them.
        if (TParameterList* parameters = chain->GetParameters())
            parameters->SetConcUnit(ReadXMLNodeString(node, QStringLiteral("ConcUnit"), {}, false));
        useStored = true;
    }
    const QString displayGroups = ReadXMLNodeString(node, QStringLiteral("DisplayGroups"), {}, false);

    std::unique_ptr<TStandardsCalcProcess> process(
        new TStandardsCalcProcess(chain, sourceId, settings, useStored ? &stored : nullptr));
    // Read back from the process rather than from the parsed settings, because fitting in the
    // constructor can change the fit type.
    process->m_settings.SetFitCaption(GetFitTypeName(process->m_settings.GetFitType()));
    // Follows construction because the calculation there sets the displayed groups itself when
    // UseResultOfGroup is filled; the stored choice is applied on top.
    process->ApplyDisplayGroups(displayGroups);
    return process;
}

std::unique_ptr<TStandardsCalcProcess> TStandardsCalcProcess::CreatePrivate(
    TProcessChain* chain, TEvaluationProcess* source, const TStdCalcObj& settings)
{
    std::unique_ptr<TStandardsCalcProcess> process(
        new TStandardsCalcProcess(chain, source ? source->GetID() : -1, settings, nullptr, source));
    // Taken off the source's observers, so later changes of the source do not recalculate the
    // private process.
    if (source)
        source->RemoveObserver(process.get());
    return process;
}

TFitTypesArray TStandardsCalcProcess::GetAvailableFitTypes()
{
    TFitTypesArray types;
    const ICurveFitManager* manager = CurrentCurveFitManager();
    if (!manager)
        return types;
    for (int i = 0; i < manager->GetFitterCount(); ++i) {
        const std::unique_ptr<ICurveFitter> fitter = manager->GetFitter(i);
        const TFitType type = fitter ? fitter->GetFitType() : ftUndef;
        // The range test relies on the order of the TFitType enumerators; a type added outside
        // these two bounds is not offered.
        if (type >= ftLinReg && type <= ftCubicSpline)
            types.emplace_back(type, GetFitTypeName(type), GetFitTypeName(type));
    }
    return types;
}

// ---- settings

void TStandardsCalcProcess::ApplySettings(const TStdCalcObj& settings, bool recalculate)
{
    if (RefuseDuringCalculation(kStandardsSender, QStringLiteral("TStandardsCalcProcess.ApplySettings")))
        return;
    // The copy is normalised before the comparison. m_settings already went through
    // dropForceWithLogAxis, so an incoming force flag with a log axis would otherwise look like a
    // change.
    TStdCalcObj incoming;
    incoming.Assign(settings);
    dropForceWithLogAxis(incoming);
    const bool equal = m_settings.IsEqual(incoming);
    if (!equal)
        m_settings.Assign(incoming);
    // ECNameIndex is compared on its own next to IsEqual, so a change of the index alone still
    // recalculates. Changed settings with recalculate false are taken over while the results stay
    // as they are.
    if ((equal && m_settings.ECNameIndex == incoming.ECNameIndex) || !recalculate)
        return;
    m_settings.ECNameIndex = incoming.ECNameIndex;
    Recalculate();
}

void TStandardsCalcProcess::SetXValuesLog(bool on)
{
    SetLogAxis(false, on);
}

void TStandardsCalcProcess::SetYValuesLog(bool on)
{
    SetLogAxis(true, on);
}

void TStandardsCalcProcess::SetLogAxis(bool yAxis, bool on)
{
    // A reference, so the assignment below writes straight into m_settings, which RefitGroup then
    // passes to the fitter.
    bool& flag = yAxis ? m_settings.YValuesLog : m_settings.XValuesLog;
    if (flag == on || RefuseDuringCalculation(kStandardsSender, QStringLiteral("TStandardsCalcProcess.SetValuesLog")))
        return;
    flag = on;
    ICurveFitManager* manager = CurrentCurveFitManager();
    const std::unique_ptr<ICurveFitter> fitter
        = manager ? manager->GetFitterByName(m_settings.GetFitMethodName()) : nullptr;
    if (!fitter)
        return;
    if (on) {
        // Same rule as dropForceWithLogAxis; the fitter holds its own copy of the flag and has to
        // be told separately.
        m_settings.ForceTroughZero = false;
        if (fitter->GetFitType() == ftLinReg)
            fitter->SetForceThroughZero(false);
    }
    for (TResultRecChrom& record : m_groupResults)
        for (TResultRecGrp& group : record.groups) {
            // A group without a result counts as not agreeing, so a fit that failed on the old
            // axis is tried again on the new one.
            const bool agrees = group.result && (yAxis ? group.result->IsYLog() : group.result->IsXLog()) == on;
            if (!agrees)
                RefitGroup(group, *fitter);
        }
    // The refits replaced the curves, so the concentrations are recomputed before observers are
    // told.
    CalculateConcentrations();
    NotifySourceChanged();
}

void TStandardsCalcProcess::RefitGroup(TResultRecGrp& group, ICurveFitter& fitter) const
{
    // Works on the record's own x and y, in which FitStandards has already lifted zero standards
    // above zero. Any code but 0 means the fit failed, and the old curve is dropped because it
    // belongs to the other axis.
    if (fitter.Fit(group.x, group.y, 1, m_settings) != 0) {
        group.result.reset();
        return;
    }
    std::unique_ptr<TCurveFitResult> result;
    group.fitState = fitter.GetResult(result);
    // The index is set on the new result object because the replaced one took its setting with it.
    if (result)
        result->SetECNameIndex(m_settings.ECNameIndex);
    group.result = std::move(result);
}

// ---- calculation

void TStandardsCalcProcess::Calculate()
{
    TFitCalcProcess::Calculate();
    // The base class runs first; without m_ready after it, nothing is fitted or computed.
    if (!m_ready)
        return;
    // Stored curves are kept through recalculations too, as refitting would clear them.
    if (!m_useStoredResults)
        FitStandards();
    CalculateConcentrations();
    AdoptValueTransformer(m_basedOnProcID);
    // Cleared once the work is done, so a later call passes the check above only after m_ready is
    // set again.
    m_ready = false;
}

void TStandardsCalcProcess::FitStandards()
{
    // Cleared before the early return below, so a missing fitter or plate leaves no outdated
    // curves and CalculateConcentrations ends without results.
    m_groupResults.clear();
    ICurveFitManager* manager = CurrentCurveFitManager();
    const std::unique_ptr<ICurveFitter> fitter
        = manager ? manager->GetFitterByName(m_settings.GetFitMethodName()) : nullptr;
    const TPlate* plate = GetPlate();
    if (!fitter || !plate)
        return;
    if (fitter->GetFitType() == ftLinReg)
        fitter->SetForceThroughZero(m_settings.ForceTroughZero);

    const TStandardStatistics statistics(m_chain, m_source);
    BuildGroupRecords(statistics, *plate, m_groupResults,
        [&](TResultRecGrp& result, const TGroup& group, const TStandardPointSource& source) {
            // Zero and missing concentrations are wanted here, so positiveOnly is false.
            std::vector<TStandardPoint> points = source.Collect(group, false);
            bool withoutConcentration = false;
            // NaN has to go before FillGroupRecord sorts by X, because a comparison with NaN
            // breaks the ordering the sort needs.
            for (TStandardPoint& point : points)
                if (std::isnan(point.X)) {
                    point.X = 0;
                    withoutConcentration = true;
                }
            if (withoutConcentration)
                logInformation(QStringLiteral("Standards calculation: standards of group %1 without a concentration "
                                              "are taken as zero standards")
                                   .arg(group.Name()));
            FillGroupRecord(result, group, points);
            // Since x is sorted, the first non-zero value tells whether 1e-30 fits below the other
            // standards. With x of 0, 0, 5, 10 it is 5, so both zeros become 1e-30; with 0 and
            // 1e-31 the zero becomes the smallest positive double, which keeps the order.
            const auto firstNonZero = std::find_if(result.x.begin(), result.x.end(), [](double x) { return x != 0; });
            const double zeroX = firstNonZero != result.x.end() && *firstNonZero > ZeroStandardX
                ? ZeroStandardX
                : SmallestZeroStandardX;
            // xMin was taken before this step and stays 0 for a zero standard; only the x values
            // handed to the fitter and kept for refits change.
            for (double& x : result.x)
                if (x == 0)
                    x = zeroX;

            // FillGroupRecord moved only the cells out of the points, so their number still holds.
            if (points.empty()) {
                result.result.reset();
                result.fitState = 3;
            } else if (const uint8_t code = fitter->Fit(result.x, result.y, 1, m_settings); code != 0) {
                result.result.reset();
                result.fitState = FitErrorToFitState(code);
            } else {
                std::unique_ptr<TCurveFitResult> fitted;
                result.fitState = fitter->GetResult(fitted);
                if (fitted) {
                    // The type the fitter actually delivered goes back into the shared settings,
                    // which the groups still to come are then fitted with.
                    m_settings.SetFitType(fitted->GetFitType());
                    fitted->SetECNameIndex(m_settings.ECNameIndex);
                    result.result = std::move(fitted);
                }
            }
            // The fitter can report success and still hand over no result, so the flag follows the
            // pointer and not the return code.
            result.hasResult = result.result != nullptr;
        });
}

void TStandardsCalcProcess::CalculateConcentrations()
{
    if (!m_chain)
        return;
    // Earlier results go first, even when the checks below then end the calculation without new
    // ones.
    if (GetDataCount() > 0)
        ClearResults(true);
    m_toggleCells.clear();
    if (m_groupResults.empty() || !m_source)
        return;
    const std::unique_ptr<TEvaluationDataList> items = m_source->GetDataList({}, {});
    // Holds pointers into the current record's groups, so m_groupResults must not be changed while
    // the loop runs.
    QHash<QString, const TResultRecGrp*> byName;
    for (int r = 0; r < items->Count(); ++r) {
        const TEvaluationData* item = items->GetData(r);
        // Stored curves serve every item by position, the first one those beyond; fitted curves only the items of
        // their own channel and chromatic.
        const TResultRecChrom* record = nullptr;
        if (m_useStoredResults) {
            // With two stored records and three items, items 0 and 1 use records 0 and 1, and item
            // 2 falls back to record 0.
            record = &m_groupResults[size_t(r) < m_groupResults.size() ? size_t(r) : 0];
        } else {
            const QString channel = item->GetChannelName();
            const QString chromatic = item->GetChromaticName();
            for (const TResultRecChrom& candidate : m_groupResults)
                if (candidate.channel == channel && candidate.chromatic == chromatic) {
                    record = &candidate;
                    break;
                }
        }
        // An item without a record, for instance one whose channel was not among the fitted means,
        // gives no result item.
        if (!record)
            continue;

        std::unique_ptr<TEvaluationData> result = item->CreateEmptyCopy(true);
        result->UnitKind = ConcentrationUnitKind;
        result->NumberFormat = GetResultNumberFormat(this, result.get(), vConcentration);

        byName.clear();
        // When two groups share a name, the first one wins.
        for (const TResultRecGrp& group : record->groups)
            if (!byName.contains(group.name))
                byName.insert(group.name, &group);
        const TCurveFitResult* common = nullptr;
        const QString& useGroup = m_settings.UseResultOfGroup;
        // One group's curve serves the whole item, and only that group is shown. If the name is
        // not found or its fit failed, common stays null and the item yields nothing.
        if (!useGroup.isEmpty()) {
            const TResultRecGrp* chosen = byName.value(useGroup, nullptr);
            common = chosen ? chosen->result.get() : nullptr;
            for (int g = 0; g < int(record->groups.size()); ++g)
                SetGroupDisplayed(g, record->groups[size_t(g)].name == useGroup);
        }

        bool added = false;
        for (int g = 0; g < item->AllDataGroupCount(); ++g) {
            const TDataGroup* values = item->GetAllDataGroup(g);
            const TWell* well = values->GetWell(0);
            if (!well || !well->Content() || !well->Group())
                continue;
            const TCurveFitResult* curve = common;
            // Without a common curve, each well is read from the curve of its own plate group.
            if (useGroup.isEmpty()) {
                const TResultRecGrp* own = byName.value(well->Group()->Name(), nullptr);
                curve = own ? own->result.get() : nullptr;
            }
            if (!curve)
                continue;
            // An unused value is still added, as NaN and marked unused, so its wells keep a place
            // in the result.
            const bool used = values->IsValueUsed(0);
            double concentration = std::nan("");
            uint8_t status = cfNotComputable;
            if (used) {
                const TContent* content = well->Content();
                // A point-to-point curve passes through its standards, so a standard reports its
                // nominal concentration directly instead of being looked up from its value.
                if (curve->GetFitType() == ftPointToPoint && content->ContentId() == CONTID_STANDARD) {
                    concentration = content->Concentration;
                    status = cfComputed;
                } else {
                    // CalcX writes the concentration through its first argument and returns the
                    // status that sets the invalid reason below.
                    status = curve->CalcX(concentration, values->GetValue(0));
                }
                // A dilution that is no positive number leaves the value undiluted.
                if (m_settings.UseDilutionFactor && content->Dilution > 0)
                    concentration *= content->Dilution;
            }
            auto list = std::make_unique<TSingleDataList>();
            TSingleData value = list->Add(concentration, ConcentrationUnitKind);
            value.SetInvalid(invalidReasonOfStatus(status));
            value.SetUsed(used);
            // Every non-standard well behind an invalid value is recorded, including wells without
            // a content.
            if (value.IsInvalid() && m_settings.Toggle)
                for (const TWell* member : values->Wells())
                    if (member && (!member->Content() || member->Content()->ContentId() != CONTID_STANDARD))
                        m_toggleCells.push_back({member->Row(), member->Column()});
            // The compound assignment evaluates its right side every time, so data groups keep
            // being added after the first success; a short-circuiting || would stop there.
            added |= result->AddDataGroup(ListGroupWells(values), std::move(list), std::nan(""), std::nan(""));
        }
        // An item to which no data group was added is discarded with its unique_ptr.
        if (added)
            AddData(std::move(result));
    }
}

// ---- curves

int TStandardsCalcProcess::GetFitCurve(const QString& channel, const QString& chromatic, int index, double lowerX,
    double upperX, TDArray& x, TDArray& y) const
{
    // Emptied first, so a caller that gets 1 from the check below finds no points of an earlier
    // curve. A return of 0 means there is a curve to draw.
    x.clear();
    y.clear();
    const TResultRecGrp* group = FindGroupRecord(channel, chromatic, index);
    if (!group || !group->result || !group->result->IsValid())
        return 1;
    const TCurveFitResult& curve = *group->result;
    const TFitType type = curve.GetFitType();
    // There is no formula to sample, so the standards themselves are the curve and the requested
    // range is ignored.
    if (type == ftPointToPoint) {
        x = group->x;
        y = group->y;
        TransformCurveValues(y);
        return 0;
    }
    // A spline is drawn over the standards only.
    const double lower = std::isnan(lowerX) || type == ftCubicSpline ? group->xMin : lowerX;
    // A requested upper bound counts only when it is not below the lower one: a request from 10 to
    // 5 runs from 10 to xMax.
    const double upper = !std::isnan(upperX) && upperX >= lower && type != ftCubicSpline ? upperX : group->xMax;
    const bool equalBounds = lower == upper;
    // Equal bounds would give a step of zero, so just two points are made: for 5 and 5, x becomes
    // 0 and 5.
    const int n = equalBounds ? 1 : CurvePointSteps;
    x.resize(size_t(n) + 1);
    y.resize(size_t(n) + 1);
    bool startReplaced = false;
    if (curve.IsXLog()) {
        double start = lower;
        // A log axis cannot start at zero or below, which is what xMin gives for a zero standard,
        // so sampling starts at 1 instead.
        if (!(start > 0)) {
            start = 1;
            startReplaced = true;
        }
        // The nth root of the ratio spaces the points evenly on the log axis: from 1 to 1000 in 3
        // steps the factor is 10, giving 1, 10, 100, 1000.
        const double factor = std::pow(upper / start, 1.0 / n);
        x[0] = equalBounds ? 0 : start;
        for (int j = 1; j < n; ++j)
            x[size_t(j)] = x[size_t(j) - 1] * factor;
    } else {
        const double step = (upper - lower) / n;
        x[0] = equalBounds ? 0 : lower;
        for (int j = 1; j < n; ++j)
            x[size_t(j)] = x[size_t(j) - 1] + step;
    }
    // Set directly, so rounding gathered over the steps cannot move the end of the curve.
    x[size_t(n)] = upper;
    int outcome = 1;
    // One computable point is enough for success; the others may fail individually.
    for (size_t j = 0; j < x.size(); ++j)
        if (curve.CalcY(y[j], x[j]) == cfComputed)
            outcome = 0;
    // Only after CalcY, which needed the positive start: the y computed at 1 is then placed at x
    // 0.
    if (startReplaced)
        x[0] = 0;
    if (type == ftSegmReg) {
        // The change-over point of the two lines belongs on the curve.
        IFitParameterTable* table = group->result->GetParameterTable();
        // NaN fails both comparisons below, so a missing table or crossing point is skipped and
        // the table is not dereferenced when null.
        const double crossX = table ? table->GetValueByName(QStringLiteral("intSectX")) : std::nan("");
        if (crossX >= lower && crossX <= upper) {
            // Appended behind the upper bound, so x is no longer ascending for this fit type.
            x.push_back(crossX);
            y.push_back(table->GetValueByName(QStringLiteral("intSectY")));
        }
    }
    // Runs after the crossing point was added, so that its y is transformed with the rest.
    TransformCurveValues(y);
    return outcome;
}

bool TStandardsCalcProcess::GetGroupCurveData(const QString& channel, const QString& chromatic, int index, TDArray& x,
    TDArray& y, QStringList& names, TDArray& deviations, QString& groupName, TCellArrayArray& cells) const
{
    if (!CopyGroupCurveData(channel, chromatic, index, x, y, names, deviations, groupName, cells))
        return false;
    // Applied to the caller's copy; the record keeps the untransformed y that refits work on.
    TransformCurveValues(y);
    // Stored curves come from another run: their wells are not this plate's.
    if (m_useStoredResults)
        cells.clear();
    return true;
}

// ---- identity and storage

QString TStandardsCalcProcess::GetSettingsText() const
{
    // With dilution on, group A, toggle and force off, the text is the method name followed by
    // "#1#A#0#0". The log axes, Top and Bottom are not part of it.
    auto flag = [](bool on) { return on ? QStringLiteral("#1") : QStringLiteral("#0"); };
    return m_settings.GetFitMethodName() + flag(m_settings.UseDilutionFactor) + QLatin1Char('#')
        + m_settings.UseResultOfGroup + flag(m_settings.Toggle) + flag(m_settings.ForceTroughZero);
}

bool TStandardsCalcProcess::IsEqualProcess(TProcessType type, const TProcessSettings& settings) const
{
    // get_if yields null when the variant holds another kind's settings, and the processes then
    // count as different.
    const auto* other = std::get_if<const TStdCalcObj*>(&settings);
    return type == tpStandardsCalculation && other && *other && m_settings.IsEqual(**other, true);
}

TSemaIdSet TStandardsCalcProcess::CriticalParameterSet(const TParameterList& parameters)
{
    TSemaIdSet set;
    TMessTypID type = MESSID_UNDEF;
    // Without a measurement type there is no telling which parameters matter, so the set stays
    // empty.
    if (!parameters.GetMessTypIdValue(SP_MeasTyp, 0, type))
        return set;
    auto add = [&set](std::initializer_list<TSemaId> ids) {
        for (TSemaId id : ids)
            set.set(size_t(id));
    };
    QString reader;
    const bool quReader = parameters.GetStringValue(SP_ReaderType, 0, reader) && reader == QStringLiteral("QU");
    const bool absorbance = type == MESSID_ABSORP || type == MESSID_SPECTRO;
    add({SP_NoOfWells, SM_MeasTemp, SP_MeasTyp, SP_MeasPos, SP_TargetTemp, SP_VolumeUsed, SP_SpectroUsed});
    if (type == MESSID_TRF2 || type == MESSID_TRF)
        add({SP_Flashes});
    // Filters and gain matter only where light is emitted, so the absorbance types go without
    // them.
    if (!absorbance) {
        add({SP_ExcitFilter, SP_EmissFilter, SP_Gain});
        if (quReader)
            add({SP_EmissFilterB, SP_GainB});
    }
    if (type == MESSID_TRF2 || type == MESSID_ALPHA || type == MESSID_TRF)
        add({SP_IntegDelay, SP_IntegTime});
    if (type == MESSID_LUMI || type == MESSID_DUALLUMI)
        add({SP_LumiIntTime, SP_LumiNormTime});
    if (absorbance) {
        add({SP_ABSPLCUsed});
        bool used = false;
        // A flag that cannot be read counts as used, so volume and factor are stored rather than
        // lost. SP_SpectroUsed below is handled the other way round and must be present and true.
        if (!parameters.GetBoolValue(SP_ABSPLCUsed, 0, used) || used)
            add({SP_ABSPLCVol, SP_ABSPLCFact});
    }
    if (quReader)
        add({SP_OpticModul, SP_ZFocus});
    if (type == MESSID_ALPHA)
        add({SP_AlphaExcitTime});
    bool spectro = false;
    if (parameters.GetBoolValue(SP_SpectroUsed, 0, spectro) && spectro)
        add({SP_LambdaRange, SP_AbsBandWidth});
    return set;
}

bool TStandardsCalcProcess::SaveToXML(pugi::xml_node node) const
{
    // A null node skips this class's part, but the base class is still called.
    if (node) {
        // A process whose source went missing keeps naming it.
        WriteXMLNodeInt(node, QStringLiteral("BasedOnProcID"), m_source ? GetSourceID() : m_basedOnProcID, false);
        WriteXMLNodeString(node, QStringLiteral("FitMethod"), m_settings.GetFitMethodName(), false);
        WriteXMLNodeString(node, QStringLiteral("UseResultOfGroup"), m_settings.UseResultOfGroup, false);
        WriteXMLNodeBool(node, QStringLiteral("XValuesLog"), m_settings.XValuesLog, false);
        WriteXMLNodeBool(node, QStringLiteral("YValuesLog"), m_settings.YValuesLog, false);
        WriteXMLNodeBool(node, QStringLiteral("UseDilutionFactor"), m_settings.UseDilutionFactor, false);
        WriteXMLNodeString(node, QStringLiteral("DisplayGroups"), DisplayGroupsText(), false);
        WriteXMLNodeFloat(node, QStringLiteral("Top"), true, m_settings.Top, false);
        WriteXMLNodeFloat(node, QStringLiteral("Bottom"), true, m_settings.Bottom, false);
        WriteXMLNodeBool(node, QStringLiteral("Toggle"), m_settings.Toggle, false);
        WriteXMLNodeBool(node, QStringLiteral("ForceTroughZero"), m_settings.ForceTroughZero, false);
        WriteXMLNodeInt(node, QStringLiteral("ECNameIndex"), m_settings.ECNameIndex, false);
        TSArray percents;
        // Written as text, the form readStandardsCalcSettings parses back into integers.
        for (int32_t percent : m_settings.ECxValues)
            percents.push_back(QString::number(percent));
        StringArrayToXML(percents, node, QStringLiteral("ECxValues"));
        const TParameterList* parameters = m_chain ? m_chain->GetParameters() : nullptr;
        QString unit;
        if (parameters)
            parameters->GetStringValue(SP_ConcUnit, 0, unit);
        WriteXMLNodeString(node, QStringLiteral("ConcUnit"), unit, false);
        // Without the curve fit manager only the settings are saved; the curves and the critical
        // parameters are left out together.
        if (const ICurveFitManager* manager = CurrentCurveFitManager()) {
            manager->SaveResults(m_groupResults, node);
            pugi::xml_node critical = node.append_child(ToXml(kCriticalMeasParameters).constData());
            // Limited to the parameters that matter for this measurement type; ReadFromXML later
            // drops those that equal the reading run's own.
            if (parameters)
                parameters->SaveToXML(critical, CriticalParameterSet(*parameters));
        }
    }
    return TFitCalcProcess::SaveToXML(node);
}

} // namespace kivo
