/*
 * Turns curves into enzyme reaction rates and fits them against substrate concentration, giving
 * Vmax and Km. Calculate first has CalculateRates take the steepest slope per group, converted by
 * entered coefficients or by a calibration computed on the spot; FitEnzyme then plots the rates by
 * the chosen equation and fits them. GetFitResult builds parameter tables on demand and caches
 * them until the next calculation. The settings are also an output: calibration slopes found while
 * calculating are written back as coefficients.
 */
#include "engine/kinds/fits/EnzymKinProcess.h"

#include "core/StringUtils.h"
#include "core/XmlValues.h"
#include "engine/EngineState.h"
#include "engine/ProcessChain.h"
#include "engine/kinds/KindSupport.h"
#include "engine/kinds/curves/KineticProcess.h"
#include "engine/kinds/fits/StandardPoints.h"
#include "engine/kinds/fits/StandardsCalcProcess.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <optional>

namespace kivo {

namespace {

const QString kEnzymSender = QStringLiteral("TEnzymKinProcess");
const QString kCoeffSettings = QStringLiteral("CoeffSettings");
const QString kCoeffSetting = QStringLiteral("CoeffSetting");
const QString kCoeffFactor = QStringLiteral("CoeffFactor");
const QString kCoeffEntered = QStringLiteral("CoeffEntered");
const QString kEnzymeDilutions = QStringLiteral("EnzymeDilutions");
const QString kEnzymeDilution = QStringLiteral("EnzymeDilution");
const QString kDilForGrp = QStringLiteral("DilForGrp");
const QString kGroup = QStringLiteral("Group");
// Besides serving as result names, these two are compared with the parameter names of the fitted
// table in CreateEnzymKinResult, so both spellings must agree.
const QString kVmax = QStringLiteral("Vmax");
const QString kKm = QStringLiteral("Km");

// Both tables are indexed by the equation's enumeration value. The assertion below checks their
// length but not their order, so a new equation needs its entry at the matching position.
const char* const ShortNames[] = {"MM", "LB", "EH", "S", "HW"};
const char* const FitNames[] = {"Michaelis-Menten fit", "Lineweaver-Burk", "Eadie-Hofstee", "Scatchard", "Hanes-Woolf"};
static_assert(std::size(ShortNames) == EE_HANES + 1 && std::size(FitNames) == EE_HANES + 1);

// a / b; NaN where b is 0 (a point at "infinity" would be fitted as a real one).
double quotient(double a, double b)
{
    return b == 0 ? SharedNaN : a / b;
}

QString slopeSuffix(TSlopeType type)
{
    return QString::fromUtf8(SlopeUnitSuffixes[type]);
}

// The group record of that name in the last channel/chromatic record of those names; nil when none.
const TResultRecGrp* groupRecordByName(
    const TResultRecChromArray& records, const QString& channel, const QString& chromatic, const QString& group)
{
    for (auto record = records.rbegin(); record != records.rend(); ++record) {
        if (record->channel != channel || record->chromatic != chromatic)
            continue;
        for (const TResultRecGrp& candidate : record->groups)
            if (candidate.name == group)
                return &candidate;
    }
    return nullptr;
}

// The slope of a group's linear calibration; NaN when the group has no usable one.
double calibrationSlope(const TResultRecGrp* group)
{
    // A missing group, a missing or invalid result and an empty table all end in NaN, which the
    // caller's arithmetic carries on into the rate.
    if (!group || !group->result || !group->result->IsValid())
        return SharedNaN;
    IFitParameterTable* table = group->result->GetParameterTable();
    if (!table || table->GetCount() == 0)
        return SharedNaN;
    // The first parameter is taken as the slope, which relies on the calibration being the linear
    // fit set up in CalculateRates. Zero is rejected because AddRates divides by the slope.
    const double slope = table->GetValue(0);
    return std::isfinite(slope) && slope != 0 ? slope : SharedNaN;
}

TEnzymKinObj readEnzymKinSettings(pugi::xml_node node, TProcessChain* chain)
{
    // The group count of the first plate sets how many coefficients the settings hold; without a
    // plate there is one.
    const TPlate* plate = chain && chain->PlateManager() ? chain->PlateManager()->GetPlate(0) : nullptr;
    const int groups = plate ? plate->GroupCount() : 1;
    TEnzymKinObj settings(groups);
    settings.ChannelFilter = ReadXMLNodeString(node, QStringLiteral("ChannelFilter"), {}, false);
    settings.ChromFilter = ReadXMLNodeInt(node, QStringLiteral("ChromFilter"), 0, false);
    settings.EnzymEquation
        = ReadXMLNodeEnum(node, QStringLiteral("EnzymEquation"), TEnzymEquationsNames, EE_MICHAELIS, false);
    settings.UnitString = ReadXMLNodeString(node, QStringLiteral("UnitString"), {}, false);
    settings.SlopeType = ReadXMLNodeEnum(node, QStringLiteral("SlopeType"), TSlopeTypeNames, stSec, false);

    const pugi::xml_node coefficients = node.child(ToXml(kCoeffSettings).constData());
    if (coefficients && coefficients.first_child()) {
        const bool entered = ReadXMLNodeBool(coefficients, kCoeffEntered, false, true);
        // The flag first: an entered factor stored as unset stays unset.
        settings.SetCoeffEntered(entered);
        int i = 0;
        // Entries beyond the number of groups are ignored. Factors that were not entered are read
        // as NaN, since they are calibration slopes that the calculation finds anew.
        for (pugi::xml_node child = coefficients.first_child(); child && i < groups; child = child.next_sibling(), ++i)
            settings.SetCoeffFactor(i, entered ? ReadXMLNodeFloat(child, kCoeffFactor, true, 1.0, false) : SharedNaN);
    }

    const pugi::xml_node dilutions = node.child(ToXml(kEnzymeDilutions).constData());
    if (dilutions) {
        std::vector<pugi::xml_node> children;
        for (pugi::xml_node child = dilutions.first_child(); child; child = child.next_sibling())
            children.push_back(child);
        if (children.size() == 1) {
            settings.EnzymeDilutions = {ReadXMLNodeFloat(children.front(), kEnzymeDilution, true, 1.0, false)};
        } else if (!children.empty()) {
            // Clearing drops the default contents, so that entry i of the dilutions belongs to
            // entry i of the group names.
            settings.EnzymeDilutions.clear();
            for (pugi::xml_node child : children) {
                settings.DilutionGroups.push_back(ReadXMLNodeString(child, kGroup, {}, true));
                settings.EnzymeDilutions.push_back(ReadXMLNodeFloat(child, kEnzymeDilution, true, 1.0, false));
            }
        }
    } else if (node.child(ToXml(kEnzymeDilution).constData())) {
        // A dilution stored directly on the process element holds for all groups; SaveToXML writes
        // this form when no groups are named.
        settings.EnzymeDilutions = {ReadXMLNodeFloat(node, kEnzymeDilution, true, 1.0, false)};
    }
    settings.Range = TRangeBasedProcess::ReadRangeFromXML(node, chain);
    return settings;
}

} // namespace

// ---- construction

TEnzymKinProcess::TEnzymKinProcess(TProcessChain* chain, int32_t basedOnProcID, const TEnzymKinObj& settings)
    : TFitCalcProcess(chain, tpEnzymKinetic, basedOnProcID, settings.Range)
    , m_settings(settings)
{
    // The settings must point to the range the base class actually holds, because comparisons read
    // the settings while the calculation reads m_range.
    m_settings.Range = m_range;
    Calculate();
}

TEnzymKinProcess::TEnzymKinProcess(pugi::xml_node node, TProcessChain* chain)
    : TEnzymKinProcess(chain, ReadSourceID(node, chain), readEnzymKinSettings(node, chain))
{
    // Runs after the delegated constructor, so the results have already been calculated when the
    // display groups are applied.
    ApplyDisplayGroups(ReadXMLNodeString(node, QStringLiteral("DisplayGroups"), {}, false));
}

QString TEnzymKinProcess::EquationShortName(TEnzymEquations equation)
{
    return QString::fromUtf8(ShortNames[equation]);
}

QString TEnzymKinProcess::EquationFitName(TEnzymEquations equation)
{
    return QString::fromUtf8(FitNames[equation]);
}

// Turns a substrate concentration s and a rate v into the point of the chosen plot. For s = 2 and
// v = 4: Michaelis-Menten (2, 4), Lineweaver-Burk (0.5, 0.25), Eadie-Hofstee (2, 4), Scatchard (4,
// 2), Hanes-Woolf (2, 0.5). Taking s and v by value matters, because FitEnzyme passes the same
// variables as input and output.
void TEnzymKinProcess::PlotPoint(TEnzymEquations equation, double s, double v, double& x, double& y)
{
    switch (equation) {
    case EE_MICHAELIS:
        x = s;
        y = v;
        break;
    case EE_LINEWEAVER:
        x = quotient(1, s);
        y = quotient(1, v);
        break;
    case EE_EADIE:
        x = quotient(v, s);
        y = v;
        break;
    case EE_SCATCHARD:
        x = v;
        y = quotient(v, s);
        break;
    case EE_HANES:
        x = s;
        y = quotient(s, v);
        break;
    }
    if (std::isnan(v))
        y = SharedNaN;
}

// Recovers Vmax and Km from the line y = m * x + b of a linear plot. For Vmax = 10 and Km = 2 the
// lines (m, b) are Lineweaver-Burk (0.2, 0.1), Eadie-Hofstee (-2, 10), Scatchard (-0.5, 5) and
// Hanes-Woolf (0.1, 0.2). A zero divisor gives NaN instead of infinity.
void TEnzymKinProcess::DeriveVmaxKm(TEnzymEquations equation, double m, double b, double& vmax, double& km)
{
    vmax = SharedNaN;
    km = SharedNaN;
    switch (equation) {
    case EE_LINEWEAVER:
        vmax = quotient(1, b);
        km = quotient(m, b);
        break;
    case EE_EADIE:
        vmax = b;
        km = -m;
        break;
    case EE_SCATCHARD:
        vmax = quotient(-b, m);
        km = quotient(-1, m);
        break;
    case EE_HANES:
        vmax = quotient(1, m);
        km = quotient(b, m);
        break;
    // No line is involved here, so both values stay NaN.
    case EE_MICHAELIS:
        break;
    }
}

QString TEnzymKinProcess::GetFitMethod() const
{
    return GetFitTypeName(GetFitType());
}

// ---- settings

void TEnzymKinProcess::ApplySettings(const TEnzymKinObj& settings, bool recalculate)
{
    // Settings without a range are ignored, so m_range is not replaced by nil below.
    if (!settings.Range || m_settings.IsEqual(settings, true))
        return;
    if (RefuseDuringCalculation(kEnzymSender, QStringLiteral("TEnzymKinProcess.ApplySettings")))
        return;
    // The observer moves along with the range: it leaves the old range before the pointer is
    // overwritten, as the old range could not be reached afterwards.
    if (settings.Range != m_range) {
        if (m_range)
            m_range->RemoveObserver(this);
        m_range = settings.Range;
        m_range->AddObserver(this);
    }
    m_settings = settings;
    m_settings.Range = m_range;
    // Without recalculation the existing results still belong to the former settings.
    if (recalculate)
        Recalculate();
}

void TEnzymKinProcess::RangeDeleted(int32_t rangeNumber)
{
    // The base class goes first so that the settings copy the range it leaves behind; otherwise
    // they could keep a pointer to the deleted range.
    TFitCalcProcess::RangeDeleted(rangeNumber);
    m_settings.Range = m_range;
}

// ---- calculation

void TEnzymKinProcess::Calculate()
{
    TFitCalcProcess::Calculate();
    if (!m_ready)
        return;
    // The cached parameter tables come from the previous fits. Clearing them also ends the life of
    // tables that GetFitResult handed out earlier.
    m_resultTables.clear();
    // The fit works on the rates, so it must follow them. Without rates the group records of an
    // earlier calculation are removed as well.
    if (CalculateRates())
        FitEnzyme();
    else
        m_groupResults.clear();
    m_ready = false;
}

bool TEnzymKinProcess::CalculateRates()
{
    if (!m_range)
        return false;
    const QString& channelFilter = m_settings.ChannelFilter;
    // The stored index counts from 0 but the filter text from 1: 0 becomes "1". A negative index
    // gives an empty text, meaning no filter.
    const QString chromaticFilter
        = m_settings.ChromFilter >= 0 ? QString::number(m_settings.ChromFilter + 1) : QString();

    TKinCalcObj slopes;
    slopes.SetCalcType(KINID_SLOPE);
    slopes.SlopeType = m_settings.SlopeType;
    slopes.Range = m_range;
    // The direction has to be known first, as the search for the steepest slope below depends on
    // RisingValue.
    const bool rising = CurvesRise(slopes, channelFilter, chromaticFilter);

    // The copy takes over slope type and range, so direction and rate are measured on the same
    // cycles and in the same time unit.
    TKinCalcObj steepest = slopes;
    steepest.SetCalcType(KINID_MAXSLOPE);
    steepest.RisingValue = rising;
    const std::unique_ptr<TKineticProcess> rateProcess = TKineticProcess::CreatePrivate(m_chain, m_source, steepest);
    const std::unique_ptr<TEvaluationDataList> rates = rateProcess->GetDataList(channelFilter, chromaticFilter);
    if (rates->Count() == 0)
        return false;

    // Without entered coefficients: the end value of every well (last cycle of a rising curve, first of a falling
    // one) against the standards' concentrations, a line per group. The range outlives the processes on it.
    std::optional<TRange> endCycle;
    std::unique_ptr<TKineticProcess> endValues;
    std::unique_ptr<TStandardsCalcProcess> calibration;
    if (!m_settings.GetCoeffEntered()) {
        const int32_t cycle = rising ? m_range->GetStopIndex() : m_range->GetStartIndex();
        endCycle.emplace(m_chain, false, m_range->GetID(), cycle, cycle);
        TKinCalcObj average;
        // The average over a range of one cycle is simply the value of that cycle.
        average.SetCalcType(KINID_AVERAGE);
        average.Range = &*endCycle;
        endValues = TKineticProcess::CreatePrivate(m_chain, m_source, average);
        TStdCalcObj line;
        line.SetFitType(ftLinReg);
        line.UseDilutionFactor = true;
        // Built on endValues, which is declared earlier and therefore destroyed later. When
        // coefficients were entered, calibration stays nil, and AddRates takes that as the sign to
        // use them.
        calibration = TStandardsCalcProcess::CreatePrivate(m_chain, endValues.get(), line);
    }

    for (int i = 0; i < rates->Count(); ++i)
        AddRates(*rates->GetData(i), rising, calibration.get());
    return true;
}

bool TEnzymKinProcess::CurvesRise(
    const TKinCalcObj& slopes, const QString& channelFilter, const QString& chromaticFilter)
{
    // The sign of the summed slopes of the first item.
    const std::unique_ptr<TKineticProcess> direction = TKineticProcess::CreatePrivate(m_chain, m_source, slopes);
    const std::unique_ptr<TEvaluationDataList> items = direction->GetDataList(channelFilter, chromaticFilter);
    double sum = 0;
    if (items->Count() > 0) {
        const TEvaluationData* first = items->GetData(0);
        for (int g = 0; g < first->AllDataGroupCount(); ++g) {
            const TDataGroup* group = first->GetAllDataGroup(g);
            if (group->DataCount() > 0 && group->IsValueUsed(0) && !std::isnan(group->GetValue(0)))
                sum += group->GetValue(0);
        }
    }
    // Slopes of 0.5, -0.1 and 0.2 sum to 0.6 and count as rising. A sum of 0, as with no items or
    // no used values, counts as rising too.
    return sum >= 0;
}

// Converts the slopes of one item into rates, one value per group of wells. The slope is
// multiplied by the conversion factor, turned positive for falling curves and multiplied by the
// enzyme dilution.
void TEnzymKinProcess::AddRates(const TEvaluationData& rate, bool rising, const TStandardsCalcProcess* calibration)
{
    const QString channel = rate.GetChannelName();
    const QString chromatic = rate.GetChromaticName();
    // Remembers the factor by group name, so that the calibration of a group is looked up once per
    // item, even when it gave NaN.
    QHash<QString, double> factors;
    std::unique_ptr<TEvaluationData> result = rate.CreateEmptyCopy(true);
    result->SetChromaticIndex(0);
    result->UnitKind = EnzymeRateUnitKind;
    result->UnitText = m_settings.UnitString + slopeSuffix(m_settings.SlopeType);
    result->NumberFormat = rate.NumberFormat;
    result->ApplyFilters(false);
    bool added = false;
    for (int g = 0; g < rate.AllDataGroupCount(); ++g) {
        const TDataGroup* group = rate.GetAllDataGroup(g);
        const TWell* well = group->GetWell(0);
        // Without a content or a plate group there is nothing to assign the rate to, so the wells
        // are left out.
        if (!well || !well->Content() || !well->Group())
            continue;
        const QString& groupName = well->Group()->Name();
        // Coefficients are kept by the group's letters, whatever the order of the plate's groups.
        const int index = LettersToNumber(groupName) - 1;
        const bool used = group->DataCount() > 0 && group->IsValueUsed(0);
        double value = SharedNaN;
        if (used) {
            double factor = 1.0;
            if (!calibration) {
                // An unset coefficient reads 1; a coefficient of 0 converts nothing.
                const double coefficient = m_settings.GetCoeffFactor(index);
                // The coefficient is signal per concentration, so dividing by it turns a signal
                // slope into a concentration rate: 0.05 gives a factor of 20.
                if (coefficient != 0)
                    factor = 1.0 / coefficient;
            } else {
                auto known = factors.constFind(groupName);
                if (known == factors.cend()) {
                    // A group without a usable calibration has no concentration rates.
                    const double slope = calibrationSlope(
                        groupRecordByName(calibration->GroupResults(), channel, chromatic, groupName));
                    // The slope found is kept in the settings, from where SaveToXML writes it.
                    // This is why IsEqualProcess leaves the coefficients out of its comparison.
                    m_settings.SetCoeffFactor(index, slope);
                    known = factors.insert(groupName, 1.0 / slope);
                }
                factor = *known;
            }
            value = group->GetValue(0) * factor;
            // With an entered coefficient of 0.05 and dilution 10, a falling slope of -0.4 becomes
            // -0.4 * 20 = -8, then 8, then 80. The sign is turned so that consumption also counts
            // as a positive rate.
            if (!rising)
                value = -value;
            value *= DilutionOf(groupName);
        }
        auto list = std::make_unique<TSingleDataList>();
        // Unused wells get an entry too, with the value NaN and the flag cleared.
        list->Add(value, EnzymeRateUnitKind).SetUsed(used);
        // The compound assignment evaluates the call even when added is already true, so no group
        // is skipped. The item is kept as soon as one group was taken.
        added |= result->AddDataGroup(ListGroupWells(group), std::move(list), SharedNaN, SharedNaN);
    }
    if (added)
        AddData(std::move(result));
}

// Without group names the first dilution applies to every group. With names A and B and dilutions
// 10 and 20, group B gets 20 and an unlisted group C gets 1.
double TEnzymKinProcess::DilutionOf(const QString& group) const
{
    const TSArray& groups = m_settings.DilutionGroups;
    const TDArray& dilutions = m_settings.EnzymeDilutions;
    if (groups.empty())
        return dilutions.empty() ? 1.0 : dilutions.front();
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i] == group)
            return i < dilutions.size() ? dilutions[i] : 1.0;
    return 1.0;
}

void TEnzymKinProcess::FitEnzyme()
{
    m_groupResults.clear();
    ICurveFitManager* manager = CurrentCurveFitManager();
    const std::unique_ptr<ICurveFitter> fitter
        = manager ? manager->GetFitterByName(GetFitTypeName(GetFitType())) : nullptr;
    const TPlate* plate = GetPlate();
    // Without a fitter or plate the group records stay empty, as they were cleared above.
    if (!fitter || !plate)
        return;
    // A straight line must keep its free intercept, since DeriveVmaxKm needs b as well as m.
    fitter->SetForceThroughZero(fitter->GetFitType() != ftLinReg);

    // A fresh default object: the fits follow none of the process's settings.
    const TFitObj fitSettings;
    const TStandardStatistics statistics(m_chain, this);
    // The callback fills one group record at a time: it collects the points, moves them into the
    // chosen plot, copies them into the record and fits them.
    BuildGroupRecords(statistics, *plate, m_groupResults,
        [&](TResultRecGrp& result, const TGroup& group, const TStandardPointSource& source) {
            // A substrate concentration of 0 (or none) is no point of any plot.
            std::vector<TStandardPoint> points = source.Collect(group, true);
            for (TStandardPoint& point : points) {
                PlotPoint(m_settings.EnzymEquation, point.X, point.Y, point.X, point.Y);
                // A missing rate makes x NaN in the Eadie-Hofstee and Scatchard plots. x is then
                // set to 0 while y stays NaN, which still marks the point as having no value.
                if (std::isnan(point.X))
                    point.X = 0;
            }
            FillGroupRecord(result, group, points);
            // Drops the former fit first, so that a group without points or with a failed fit does
            // not keep an old curve.
            result.result.reset();
            if (points.empty()) {
                // State 3 stands for a group without points; the fitter is not called for it.
                result.fitState = 3;
            } else if (const uint8_t code = fitter->Fit(result.x, result.y, 1, fitSettings); code != 0) {
                result.fitState = FitErrorToFitState(code);
            } else {
                result.fitState = fitter->GetResult(result.result);
            }
            // Set even when the fit failed; fitState tells how it went.
            result.hasResult = true;
        });
}

// ---- results

void TEnzymKinProcess::GetFitResult(const QString& channel, const QString& chromatic, int index,
    IFitParameterTable*& table, QString& equation, QString& name) const
{
    // The base call supplies equation and name. Its table is replaced by this process's own, which
    // carries Vmax and Km.
    TFitCalcProcess::GetFitResult(channel, chromatic, index, table, equation, name);
    table = nullptr;
    // The cache owns the table and the caller gets a plain pointer, valid until Calculate clears
    // the cache. If no table could be built, the empty entry is tried again on the next call.
    std::unique_ptr<TEnzymKinResult>& held = m_resultTables[{channel, chromatic, index}];
    if (!held)
        held = CreateEnzymKinResult(channel, chromatic, index);
    table = held.get();
}

std::unique_ptr<TEnzymKinResult> TEnzymKinProcess::CreateEnzymKinResult(
    const QString& channel, const QString& chromatic, int index) const
{
    IFitParameterTable* fitted = nullptr;
    QString equation;
    QString name;
    // The base class must be named here: the override above calls this method, so an unqualified
    // call would recurse.
    TFitCalcProcess::GetFitResult(channel, chromatic, index, fitted, equation, name);
    if (!fitted || fitted->GetCount() == 0)
        return nullptr;
    auto table = std::make_unique<TEnzymKinResult>(GetFitType());
    if (IsLinearised()) {
        const double m = fitted->GetValueByName(QStringLiteral("m"));
        const double b = fitted->GetValueByName(QStringLiteral("b"));
        double vmax = SharedNaN;
        double km = SharedNaN;
        DeriveVmaxKm(m_settings.EnzymEquation, m, b, vmax, km);
        // Added ahead of the fitted parameters, so the derived values head the table.
        table->AddParameter(kVmax, true, vmax);
        table->AddParameter(kKm, true, km);
    }
    for (int i = 0; i < fitted->GetCount(); ++i) {
        const QString parameter = fitted->GetName(i);
        // The slope m and intercept b of a linear plot are kept in the table but hidden; Vmax, Km
        // and r² are shown.
        const bool shown = parameter == kVmax || parameter == kKm || parameter == QStringLiteral("r²");
        // The derived Vmax and Km are not listed twice.
        table->AddParameter(parameter, shown, fitted->GetValue(i));
    }
    // Renaming comes last because the entries are found by their plain names. Vmax is a rate and
    // takes the slope's time suffix; Km is a concentration and takes the unit alone.
    table->Rename(kVmax, kVmax + QStringLiteral(" in ") + m_settings.UnitString + slopeSuffix(m_settings.SlopeType));
    table->Rename(kKm, kKm + QStringLiteral(" in ") + m_settings.UnitString);
    return table;
}

int TEnzymKinProcess::GetFitCurve(const QString& channel, const QString& chromatic, int index, double lowerX,
    double upperX, TDArray& x, TDArray& y) const
{
    return GetFitCurve(channel, chromatic, index, lowerX, upperX, false, x, y);
}

// Samples the fitted curve at evenly spaced x values, or at a constant ratio when logarithmic.
// Returns 0 if at least one point could be computed, else 1.
int TEnzymKinProcess::GetFitCurve(const QString& channel, const QString& chromatic, int index, double lowerX,
    double upperX, bool logarithmic, TDArray& x, TDArray& y) const
{
    x.clear();
    y.clear();
    const TResultRecGrp* group = FindGroupRecord(channel, chromatic, index);
    if (!group)
        return 1;
    const double lower = std::isnan(lowerX) ? group->xMin : lowerX;
    // A missing upper bound, or one below the lower bound, falls back to the group's largest x.
    const double upper = std::isnan(upperX) || upperX < lower ? group->xMax : upperX;
    // Equal bounds leave no interval to divide, so two points are returned: bounds of 5 and 5 give
    // x = 0 and x = 5.
    const bool equalBounds = lower == upper;
    const int n = equalBounds ? 1 : CurvePointSteps;
    x.resize(size_t(n) + 1);
    y.resize(size_t(n) + 1);
    x[0] = equalBounds ? 0 : lower;
    // A factor step needs two positive bounds.
    if (logarithmic && lower > 0 && upper > 0) {
        // Multiplying n times by the n-th root of upper / lower leads from one bound to the other:
        // from 1 to 100 in two steps the factor is 10, giving 1, 10, 100.
        const double factor = std::pow(upper / lower, 1.0 / n);
        for (int j = 1; j < n; ++j)
            x[size_t(j)] = x[size_t(j) - 1] * factor;
    } else {
        const double step = (upper - lower) / n;
        for (int j = 1; j < n; ++j)
            x[size_t(j)] = x[size_t(j) - 1] + step;
    }
    // Set directly rather than by a last step, so that rounding errors do not shift the upper end.
    x[size_t(n)] = upper;
    int outcome = 1;
    const TCurveFitResult* curve = group->result.get();
    for (size_t j = 0; j < x.size(); ++j) {
        // Preset to NaN, so that without a fitted curve the x values still come with y values of
        // equal number.
        y[j] = SharedNaN;
        if (curve && curve->CalcY(y[j], x[j]) == cfComputed)
            outcome = 0;
    }
    return outcome;
}

bool TEnzymKinProcess::GetGroupCurveData(const QString& channel, const QString& chromatic, int index, TDArray& x,
    TDArray& y, QStringList& names, TDArray& deviations, QString& groupName, TCellArrayArray& cells) const
{
    return CopyGroupCurveData(channel, chromatic, index, x, y, names, deviations, groupName, cells);
}

// ---- identity and storage

QString TEnzymKinProcess::GetSettingsText() const
{
    // Michaelis-Menten with no channel filter and chromatic filter 0 starts as "MM##0"; the base
    // class's text follows.
    return EquationShortName(m_settings.EnzymEquation) + QLatin1Char('#') + m_settings.ChannelFilter + QLatin1Char('#')
        + QString::number(m_settings.ChromFilter) + TFitCalcProcess::GetSettingsText();
}

bool TEnzymKinProcess::IsEqualProcess(TProcessType type, const TProcessSettings& settings) const
{
    const auto* other = std::get_if<const TEnzymKinObj*>(&settings);
    if (type != tpEnzymKinetic || !other || !*other)
        return false;
    // The coefficients are left out: the other's are made ours.
    TEnzymKinObj compared = **other;
    compared.ClearCoeffFactors();
    // Count and flag are set before the factors, since the factors depend on both.
    compared.SetCoeffCount(m_settings.GetCoeffCount());
    compared.SetCoeffEntered(m_settings.GetCoeffEntered());
    for (int i = 0; i < m_settings.GetCoeffCount(); ++i)
        compared.SetCoeffFactor(i, m_settings.CoeffFactors()[size_t(i)]);
    return m_settings.IsEqual(compared, true);
}

bool TEnzymKinProcess::SaveToXML(pugi::xml_node node) const
{
    if (node) {
        // The ID of the live source is preferred; the remembered ID serves when there is none.
        WriteXMLNodeInt(node, QStringLiteral("BasedOnProcID"), m_source ? GetSourceID() : m_basedOnProcID, false);
        WriteXMLNodeString(node, QStringLiteral("ChannelFilter"), m_settings.ChannelFilter, false);
        WriteXMLNodeInt(node, QStringLiteral("ChromFilter"), m_settings.ChromFilter, false);
        WriteXMLNodeEnum(node, QStringLiteral("EnzymEquation"), TEnzymEquationsNames, m_settings.EnzymEquation, false);
        WriteXMLNodeString(node, QStringLiteral("UnitString"), m_settings.UnitString, false);
        WriteXMLNodeEnum(node, QStringLiteral("SlopeType"), TSlopeTypeNames, m_settings.SlopeType, false);
        if (m_range) {
            WriteXMLNodeInt(node, QStringLiteral("RangeID"), m_range->GetID(), false);
            WriteXMLNodeInt(node, QStringLiteral("RangeStart"), m_range->GetStartIndex(), false);
            WriteXMLNodeInt(node, QStringLiteral("RangeStop"), m_range->GetStopIndex(), false);
        }
        const TSArray& groups = m_settings.DilutionGroups;
        const TDArray& dilutions = m_settings.EnzymeDilutions;
        if (!groups.empty()) {
            pugi::xml_node list = node.append_child(ToXml(kEnzymeDilutions).constData());
            for (size_t i = 0; i < groups.size(); ++i) {
                pugi::xml_node entry = list.append_child(ToXml(kDilForGrp).constData());
                WriteXMLNodeString(entry, kGroup, groups[i], true);
                // A group without a dilution is written as 1, the value DilutionOf uses for it.
                WriteXMLNodeFloat(entry, kEnzymeDilution, true, i < dilutions.size() ? dilutions[i] : 1.0, false);
            }
        } else {
            WriteXMLNodeFloat(node, kEnzymeDilution, true, dilutions.empty() ? 1.0 : dilutions.front(), false);
        }
        WriteXMLNodeString(node, QStringLiteral("DisplayGroups"), DisplayGroupsText(), false);
        pugi::xml_node coefficients = node.append_child(ToXml(kCoeffSettings).constData());
        WriteXMLNodeBool(coefficients, kCoeffEntered, m_settings.GetCoeffEntered(), true);
        // Calibration slopes are written as well, but with the entered flag false the reader
        // discards them.
        for (double factor : m_settings.CoeffFactors()) {
            pugi::xml_node entry = coefficients.append_child(ToXml(kCoeffSetting).constData());
            WriteXMLNodeFloat(entry, kCoeffFactor, true, factor, false);
        }
    }
    // The range keys are written above, in their place.
    return TBasedOnProcess::SaveToXML(node);
}

} // namespace kivo
