/*
 * Builds the texts that name a process, choosing by process type among fixed words, name tables
 * and the process's settings. GetProcessCaption is the hub: it checks process and chain, prepares
 * the suffix for the first source and hands the longer cases to helpers, some of which call back
 * into it for the short captions of sources. Group captions take a separate route through
 * GetTypeGroupCaption, which recurses for corrections. GetProcessPath strings short captions
 * together along the sources. The state kept here is the installed scan statistic hook, read
 * whenever a raw data caption is built, so one process can read differently once the hook changes.
 */
#include "views/ProcessPresentation.h"

#include "core/ProgramState.h"
#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "engine/SettingsObjects.h"
#include "engine/kinds/CorrectionProcess.h"
#include "engine/kinds/curves/BaselineCorrectionProcess.h"
#include "engine/kinds/fits/FitCalcProcess.h"
#include "engine/kinds/fits/KineticFitProcess.h"
#include "model/CalcObjects.h"
#include "model/FitTypes.h"
#include "model/FormulaText.h"

#include <variant>

namespace kivo {

namespace {

TScanStatisticHook& scanStatisticHook()
{
    // A local static is constructed on the first call, so a hook can be installed even while other
    // files are still initialising their globals. The reference handed out lets
    // SetScanStatisticHook exchange the stored hook in place.
    static TScanStatisticHook hook;
    return hook;
}

// Picks the settings of type S out of the variant the process answers, or null when it holds
// another type. The variant is a local copy, but the pointer taken from it refers to the settings
// object itself. Callers test for null before reading, and the process must not be null.
template <class S> const S* settingsOf(const TEvaluationProcess* process)
{
    const TProcessSettings settings = process->GetSettings();
    const S* const* found = std::get_if<const S*>(&settings);
    return found ? *found : nullptr;
}

// The range number the user sees: the range's ID plus 1.
QString rangeNumber(const TEvaluationProcess* process)
{
    // A process without a range of its own counts as ID -1 and so reads "0"; ID 0 reads "1".
    const TRange* range = process->OwnRange();
    return QString::number((range ? range->GetID() : -1) + 1);
}

// Null when the process has no sources or no chain. The empty test comes first because front() on
// an empty list is undefined; callers have to accept null.
const TEvaluationProcess* firstSource(const TEvaluationProcess* process)
{
    const TIArray ids = process->GetBasedOnIDs();
    return ids.empty() || !process->Chain() ? nullptr : process->Chain()->GetProcessByID(ids.front());
}

const TEvaluationProcess* sourceAt(const TEvaluationProcess* process, size_t index)
{
    const TIArray ids = process->GetBasedOnIDs();
    return index < ids.size() && process->Chain() ? process->Chain()->GetProcessByID(ids[index]) : nullptr;
}

// "Median" at 50 %, else "Quantile (<percent>)".
QString medianName(int32_t percent)
{
    return percent == 50 ? QStringLiteral("Median") : QStringLiteral("Quantile (%1)").arg(percent);
}

// Without the " based on" part, which GetProcessCaption appends. For KINID_TIMETOMAX on range ID 1
// the long form is the table name followed by " in Range 2 (in seconds)".
QString kineticCaption(const TEvaluationProcess* process, bool withSource)
{
    const TKinCalcObj* s = settingsOf<TKinCalcObj>(process);
    if (!s)
        return {};
    const TKineticCalc t = s->KineticCalcTypeID;
    // The median kind takes its name from the percentage instead of the table, so 50 reads
    // "Median" and 25 reads "Quantile (25)".
    QString text = t == KINID_MEDIAN ? medianName(s->QuantilePercent) : TableText(KineticCalcNames, t);
    switch (t) {
    case KINID_TIMETOTHRESH:
    case KINID_TIMETOMAX:
        text += QStringLiteral(" in ");
        break;
    case KINID_MAXSLOPE:
    case KINID_TIMETOMAXSLOPE:
        text += s->RisingValue ? QStringLiteral(" (rising)") : QStringLiteral(" (falling)");
        text += QStringLiteral(" in ");
        break;
    default:
        text += QStringLiteral(" of ");
        break;
    }
    text += QStringLiteral("Range ") + rangeNumber(process);
    // Only these three kinds yield a time. KINID_MAXSLOPE shares the rising or falling wording
    // above but is a slope, so it gets no seconds.
    if (withSource && (t == KINID_TIMETOTHRESH || t == KINID_TIMETOMAX || t == KINID_TIMETOMAXSLOPE))
        text += QStringLiteral(" (in seconds)");
    return text;
}

// The chromatic of a table calculation's source: empty without source, channel or chromatic.
QString chromaticSourceText(
    const TEvaluationProcess* source, const QString& channel, int32_t chromatic, bool withSource)
{
    if (!source || channel.trimmed().isEmpty() || chromatic < 0)
        return {};
    QString text = source->GetChromaticFilterText(channel, chromatic);
    // The chromatic index counts from 0 and is shown from 1: channel "A" with index 0 adds "
    // [A/1]".
    if (withSource)
        text += QStringLiteral(" [") + channel + QLatin1Char('/') + QString::number(chromatic + 1) + QLatin1Char(']');
    return text;
}

// Reads as source 1, symbol, source 2, with the chromatic behind each source where needed. The
// sources are named by their short captions, so a calculation on other table calculations spells
// those out in turn. A source that is not found leaves its place empty.
QString tableCaption(const TEvaluationProcess* process, bool withSource)
{
    const TTableCalcObj* s = settingsOf<TTableCalcObj>(process);
    if (!s)
        return {};
    const TEvaluationProcess* source1 = sourceAt(process, 0);
    const TEvaluationProcess* source2 = sourceAt(process, 1);
    const QString part1 = chromaticSourceText(source1, s->Channel1Filter, s->Chrom1Filter, withSource);
    const QString part2 = chromaticSourceText(source2, s->Channel2Filter, s->Chrom2Filter, withSource);
    // The finished texts are compared, not the channel and chromatic numbers. Two channels with
    // the same filter text therefore count as equal in the short form, while the long form, which
    // carries channel and number, tells them apart.
    const bool differ = part1 != part2;
    QString text = GetProcessCaption(source1, false) + QLatin1Char(' ');
    if (differ)
        text += part1 + QLatin1Char(' ');
    // The blank behind the second source stays at the end when no chromatic follows. It belongs to
    // the short caption and so to the paths made by GetProcessPath; trimming it would change those
    // paths.
    text += TableText(RangeCalcSymbols, s->TableCalcTypeID) + QLatin1Char(' ') + GetProcessCaption(source2, false)
        + QLatin1Char(' ');
    if (differ)
        text += part2;
    return text;
}

QString qualityCaption(const TQualityCalcObj& s)
{
    QString text = TableText(QualityCalcNames, s.QCalcTypeID);
    switch (s.QCalcTypeID) {
    case QCCALCID_ZPRIME:
        return text + QStringLiteral(" based on ") + s.Base1 + QStringLiteral(" and ") + s.Base2;
    case QCCALCID_SN:
        return text + QStringLiteral(" (") + s.Base1 + QLatin1Char(')');
    case QCCALCID_SB:
        // A base starting with "B" in either case is left unsaid, while others are named: base "N"
        // gives the table name followed by " (N)".
        if (s.Base1.startsWith(QLatin1Char('B'), Qt::CaseInsensitive))
            return text;
        return text + QStringLiteral(" (") + s.Base1 + QLatin1Char(')');
    case QCCALCID_PERCENTRATIO:
        break;
    }
    return text;
}

// Shared by the caption of the fit and that of its result parameters, so both name a fit alike,
// including its logarithmic axes.
QString fitDisplayName(const TKinFitObj& s)
{
    return GetFitDisplayName(s.GetFitType(), false, false, s.XValuesLog, s.YValuesLog);
}

} // namespace

TScanStatisticHook SetScanStatisticHook(TScanStatisticHook hook)
{
    // After the swap the parameter holds the former hook, which is returned so that the caller can
    // put it back later.
    std::swap(scanStatisticHook(), hook);
    return hook;
}

std::optional<TStatCalc> CurrentScanStatistic(const TProcessChain* chain)
{
    // The chain is passed on as it comes, nil included, so an installed hook has to cope with nil.
    const TScanStatisticHook& hook = scanStatisticHook();
    return hook ? hook(chain) : std::nullopt;
}

QString GetTypeGroupCaption(TProcessType type, const TIArray& sourceIds, const TProcessChain* chain)
{
    switch (type) {
    case tpUnknown:
    case tpSpecCalc:
        return {};
    case tpRawData:
        return QStringLiteral("Data");
    case tpReplicateStat:
        return QStringLiteral("Statistics");
    case tpCorrections: {
        if (!chain) {
            // The manager may not exist; the chain then stays nil, no source is found and the text
            // is " corrected" alone.
            IEngineProcessManager* manager = EngineProcessManagerInstance().Peek();
            chain = manager ? manager->GetChain(-1) : nullptr;
        }
        const TEvaluationProcess* source
            = sourceIds.size() == 1 && chain ? chain->GetProcessByID(sourceIds.front()) : nullptr;
        // The source's group caption may itself be that of a correction, so the word repeats with
        // each level: a correction of a correction of raw data gives "Data corrected corrected".
        return (source ? GetGroupCaption(source) : QString()) + QStringLiteral(" corrected");
    }
    case tpChannelCalc:
        // The wording follows the measurement type in the program state at the time of the call,
        // not the process, so one group can be titled differently after that type changes.
        return ProgramState().CurrentMeasType == MESSID_POLAR1 ? QStringLiteral("FP Calculations")
                                                               : QStringLiteral("TR-FRET Calculations");
    case tpKineticCalculation:
        return QStringLiteral("Kinetic calculations");
    case tpTableCalculation:
        return QStringLiteral("Calculations");
    case tpStandardsCalculation:
        return QStringLiteral("Standards calculations");
    case tpGoodBad:
        return QStringLiteral("Validations");
    case tpWellStat:
        return QStringLiteral("Well statistics");
    case tpSmoothCurve:
        return QStringLiteral("Curve smoothing");
    case tpConcentrations:
        return QStringLiteral("Concentration calculations");
    case tpQuality:
        return QStringLiteral("Assay quality");
    case tpFormula:
        return QStringLiteral("User defined formulas");
    case tpEnzymKinetic:
        return QStringLiteral("Enzyme kinetic");
    case tpScalingCurve:
        return QStringLiteral("Curve scaling");
    case tpDiffCurve:
        return QStringLiteral("Curve differentiation");
    case tpKineticCurveFit:
        return QStringLiteral("Kinetic fit calculations");
    case tpKineticFitResult:
        return QStringLiteral("Kinetic fit result parameters");
    }
    // Reached only by a value outside the listed types. With no default label in the switch,
    // compilers can warn when a new type is added without a caption.
    return {};
}

QString GetGroupCaption(const TEvaluationProcess* process)
{
    if (!process)
        return {};
    // A correction of another run's process names that run's source, not one of the current chain.
    return GetTypeGroupCaption(process->GetProcessType(), process->GetBasedOnIDs(), process->Chain());
}

namespace {

// With the well-scan statistic of a scanned run.
QString rawDataCaptionOf(const TEvaluationProcess* process, bool withSource)
{
    QString text = QStringLiteral("Raw Data");
    const TScanStatisticHook& hook = scanStatisticHook();
    // The chain is used unchecked because GetProcessCaption has already turned away a process
    // without one. A hook that answers nothing leaves the plain "Raw Data". The short form feeds
    // GetProcessPath, so the paths of scanned runs vary with the statistic chosen.
    if (hook && process->Chain()->IsWellScanRun())
        if (const std::optional<TStatCalc> statistic = hook(process->Chain()))
            text += QStringLiteral(" (")
                + (withSource ? TableText(StatCalcNames, *statistic) : TableText(StatCalcShortNames, *statistic))
                + QLatin1Char(')');
    return text;
}

QString correctionCaptionOf(const TEvaluationProcess* process, bool withSource)
{
    const auto* correction = dynamic_cast<const TCorrectionProcess*>(process);
    if (!correction)
        return {};
    QString text = TableText(CorrectionNames, correction->GetCalcType());
    if (withSource) {
        // Baseline corrections are told apart by class. They mention only division, while the
        // other corrections are said to work on raw data, with " (Median)" behind it where that is
        // used.
        if (const auto* baseline = dynamic_cast<const TBaselineCorrectionProcess*>(process)) {
            if (baseline->GetUseDivision())
                text += QStringLiteral(" (Division)");
        } else {
            text += QStringLiteral(" raw data");
            if (correction->GetUseMedian())
                text += QStringLiteral(" (Median)");
        }
    }
    return text;
}

// The long form adds the formula.
QString formulaCaptionOf(const TEvaluationProcess* process, bool withSource)
{
    const TFormulaObject* s = settingsOf<TFormulaObject>(process);
    if (!s)
        return {};
    QString text = s->DisplayText;
    if (withSource) {
        QString formula;
        FormulaToText(s->Formula(), formula);
        // With the display text "Ratio" and a formula that reads A/B this gives "Ratio: A/B ",
        // closing blank included.
        text += QStringLiteral(": ") + formula + QLatin1Char(' ');
    }
    return text;
}

QString enzymeCaptionOf(const TEvaluationProcess* process, bool withSource)
{
    const TEnzymKinObj* s = settingsOf<TEnzymKinObj>(process);
    if (!s)
        return {};
    QString text = TableText(EnzymEquationNames, s->EnzymEquation);
    const TEvaluationProcess* source = firstSource(process);
    // The filter text appears in both forms, but only when the source's data list counts more than
    // one entry. It is asked of this process, not of the source.
    if (source && source->GetDataList({}, {})->Count() > 1)
        text += QStringLiteral(" (") + process->GetChromaticFilterText(QStringLiteral("A"), 0) + QLatin1Char(')');
    if (withSource)
        text += QStringLiteral(" - reaction velocity in ") + s->UnitString + TableText(SlopeUnitSuffixes, s->SlopeType);
    return text;
}

// Falls back in steps: empty for a process of another class, the bare parameter name when the fit
// settings are missing, otherwise parameter, fit and range.
QString kineticFitResultCaptionOf(const TEvaluationProcess* process, bool withSource)
{
    const auto* result = dynamic_cast<const TKineticFitResultProcess*>(process);
    const TKinFitObj* fit = result ? result->GetKinFitSettings() : nullptr;
    if (!fit)
        return result ? result->GetDisplayName() : QString();
    QString text = result->GetDisplayName() + QStringLiteral(" of ") + fitDisplayName(*fit) + QStringLiteral(" (Range ")
        + QString::number(result->GetRangeID() + 1) + QLatin1Char(')');
    // The long form names the source of the kinetic fit, not the fit.
    const TEvaluationProcess* kineticFit = firstSource(process);
    // Goes two steps back, from the result to its kinetic fit and from there to the fit's source.
    // GetBasedOnSuffix accepts null if the second step finds nothing.
    if (withSource && kineticFit)
        text += GetBasedOnSuffix(firstSource(kineticFit));
    return text;
}

} // namespace

QString GetBasedOnSuffix(const TEvaluationProcess* source)
{
    // Asking for the short caption ends the chain here, since short captions carry no such suffix.
    // A long caption thus names one level: "X based on Y", without what Y is based on.
    return source ? QStringLiteral(" based on ") + GetProcessCaption(source, false) : QString();
}

QString GetProcessCaption(const TEvaluationProcess* process, bool withSource)
{
    if (!process || !process->Chain())
        return {};
    // Empty in the short form, so the cases below can append it unconditionally. Raw data,
    // corrections, table calculations, formulas, enzyme kinetics and fit results leave it out and
    // word their long form themselves.
    const QString based = withSource ? GetBasedOnSuffix(firstSource(process)) : QString();
    switch (process->GetProcessType()) {
    case tpUnknown:
        return QString::number(process->GetID());
    case tpRawData:
        return rawDataCaptionOf(process, withSource);
    case tpReplicateStat: {
        const TReplStatObj* s = settingsOf<TReplStatObj>(process);
        if (!s)
            return {};
        return (s->CalcTypeID == CALCID_MEDIAN ? medianName(s->PercentOfMedian)
                                               : TableText(StatCalcNames, s->CalcTypeID))
            + based;
    }
    case tpCorrections:
        return correctionCaptionOf(process, withSource);
    case tpChannelCalc: {
        const TChannelCalcObj* s = settingsOf<TChannelCalcObj>(process);
        // The conditional binds more loosely than +, so without settings the suffix is dropped as
        // well and the caption is empty.
        return s ? TableText(ChannelCalcNames, s->ChannelCalcTypeID) + based : QString();
    }
    case tpKineticCalculation:
        return kineticCaption(process, withSource) + based;
    case tpTableCalculation:
        return tableCaption(process, withSource);
    case tpStandardsCalculation: {
        const auto* fit = dynamic_cast<const TFitCalcProcessBase*>(process);
        return fit ? fit->GetFitName() + based : QString();
    }
    case tpGoodBad: {
        const TGoodBadCalcObj* s = settingsOf<TGoodBadCalcObj>(process);
        return s ? TableText(GoodBadNames, s->GoodBadTypeID) + based : QString();
    }
    case tpWellStat: {
        const TWellStatObj* s = settingsOf<TWellStatObj>(process);
        return s ? TableText(StatCalcNames, s->CalcTypeID) + based : QString();
    }
    case tpSmoothCurve: {
        const TSmoothObj* s = settingsOf<TSmoothObj>(process);
        if (!s)
            return {};
        // Width 5 on range ID 0 reads as the smoothing name followed by " - Width: 5 (Range 1)".
        return TableText(SmoothTypeNames, s->SmoothType) + QStringLiteral(" - Width: ") + QString::number(s->AvgWidth)
            + QStringLiteral(" (Range ") + rangeNumber(process) + QLatin1Char(')') + based;
    }
    case tpConcentrations: {
        const TConcentrCalcObj* s = settingsOf<TConcentrCalcObj>(process);
        return s ? TableText(ConcentrCalcShortNames, s->ConcentrCalcTypeID) + based : QString();
    }
    case tpQuality: {
        const TQualityCalcObj* s = settingsOf<TQualityCalcObj>(process);
        return s ? qualityCaption(*s) + based : QString();
    }
    case tpFormula:
        return formulaCaptionOf(process, withSource);
    case tpEnzymKinetic:
        return enzymeCaptionOf(process, withSource);
    case tpScalingCurve:
        return QStringLiteral("Scaled curve (Range ") + rangeNumber(process) + QLatin1Char(')') + based;
    case tpDiffCurve: {
        const TDiffCurveObj* s = settingsOf<TDiffCurveObj>(process);
        if (!s)
            return {};
        return QStringLiteral("Order: ") + QString::number(s->Order) + QStringLiteral(" (Range ") + rangeNumber(process)
            + QLatin1Char(')') + based;
    }
    case tpSpecCalc:
        return {};
    case tpKineticCurveFit: {
        const TKinFitObj* s = settingsOf<TKinFitObj>(process);
        return s ? fitDisplayName(*s) + QStringLiteral(" of Range ") + rangeNumber(process) + based : QString();
    }
    case tpKineticFitResult:
        return kineticFitResultCaptionOf(process, withSource);
    }
    return {};
}

QString GetProcessPath(const TEvaluationProcess* process)
{
    if (!process || !IsChainReady(process->Chain()))
        return {};
    QString path = GetProcessCaption(process, false);
    // Each source puts its whole path in front, so an ancestor shared by two sources appears
    // twice: P built on A and B, both built on R, gives "R\B\R\A\P". IDs the chain does not find
    // are skipped.
    for (int32_t id : process->GetBasedOnIDs())
        if (const TEvaluationProcess* source = process->Chain()->GetProcessByID(id))
            path = GetProcessPath(source) + QLatin1Char('\\') + path;
    return path;
}

} // namespace kivo
