/*
 * Creates the calculations of a test run and keeps the chains that hold them. A create operation
 * describes its calculation in a TCreateRequest, and CreateOrFind checks it, looks for an equal
 * process, runs the constructor and adds the result to the chain. Raw data goes through
 * OpenRawDataProcess instead, since it has no source, and it must come first because later
 * calculations name existing processes as sources. The chains share a current chain ID, meant by
 * -1 in lookups, and one curve-fit loader. Creating or closing processes and deleting chains are
 * refused while a calculation runs.
 */
#include "engine/ProcessManager.h"

#include "core/errors/HandledException.h"
#include "core/formats/NumberFormats.h"
#include "engine/EngineState.h"
#include "engine/RawDataProcess.h"
#include "engine/SettingsObjects.h"
#include "engine/kinds/ChannelCalcProcess.h"
#include "engine/kinds/CorrectionProcess.h"
#include "engine/kinds/FormulaProcess.h"
#include "engine/kinds/GoodBadProcess.h"
#include "engine/kinds/QualityProcess.h"
#include "engine/kinds/ReplStatProcess.h"
#include "engine/kinds/TableCalcProcess.h"
#include "engine/kinds/WellStatProcess.h"
#include "engine/kinds/curves/BaselineCorrectionProcess.h"
#include "engine/kinds/curves/DiffCurveProcess.h"
#include "engine/kinds/curves/KineticProcess.h"
#include "engine/kinds/curves/ScalingProcess.h"
#include "engine/kinds/curves/SmoothCurveProcess.h"
#include "engine/kinds/fits/ConcentrationsCalcProcess.h"
#include "engine/kinds/fits/EnzymKinProcess.h"
#include "engine/kinds/fits/KineticFitProcess.h"
#include "engine/kinds/fits/StandardsCalcProcess.h"
#include "model/CalcObjects.h"
#include "model/FitObj.h"
#include "model/SpectraData.h"

namespace kivo {

namespace {

const QString kSender = QStringLiteral("TProcessManager");

// The range lies inside the cycles of the source: a valid span that ends before the value count of the first data
// group of the source's first item.
bool RangeFitsSource(const TRange* range, const TEvaluationProcess* source)
{
    // Callers need no null checks of their own: a missing range or source simply does not fit, and
    // CreateOrFind turns that into a failure.
    if (!range || !source)
        return false;
    const int32_t start = range->GetStartIndex();
    const int32_t stop = range->GetStopIndex();
    if (start < 0 || stop < start)
        return false;
    const TEvaluationData* first = source->GetData(0);
    if (!first || first->DataGroupCount() == 0)
        return false;
    // The stop index is inclusive, so it must stay below the count. With 10 values, a range from 0
    // to 9 fits and one to 10 does not; equal start and stop give a valid span of one cycle.
    return stop < first->GetDataGroup(0)->DataCount();
}

// A null e stands for something thrown that is no std::exception; it carries no text, so a fixed
// one is reported. Nothing is thrown again: the callers turn the failure into an outcome.
void ReportCreateError(const std::exception* e, const QString& methodName)
{
    if (e) {
        GetErrorManager()->HandleError(kSender, *e);
        return;
    }
    ReportHandledError(kSender, QStringLiteral("A process raised an exception of unknown type while it was created"),
        QStringLiteral("EHandledException"), QStringLiteral("The calculation could not be created."), methodName, true);
}

} // namespace

// ---- allowed sources

std::vector<TProcessType> TProcessTypes::ToList() const
{
    // The list comes out in enum order, whatever order the set was filled in. The loop ends at
    // tpKineticFitResult, so a type added behind it needs a new upper bound to show up here.
    std::vector<TProcessType> list;
    for (int t = tpUnknown; t <= tpKineticFitResult; ++t)
        if (m_bits.test(size_t(t)))
            list.push_back(TProcessType(t));
    return list;
}

// Tells which kinds of process a calculation may be built on. CreateOrFind itself tests that the
// sources exist, not their kinds, so this table serves whoever offers or picks the source.
// tpGoodBad and tpWellStat stand in no list and therefore end a path.
TProcessTypes GetAllowedSourceTypes(TProcessType type, bool wide)
{
    // The wide answer does not depend on the type: even for tpConcentrations it gives these six
    // and not the standards calculation.
    if (wide)
        return {tpRawData, tpReplicateStat, tpCorrections, tpChannelCalc, tpTableCalculation, tpFormula};
    switch (type) {
    case tpUnknown:
    case tpRawData:
        return {};
    case tpReplicateStat:
        return {tpRawData, tpCorrections, tpChannelCalc, tpKineticCalculation, tpTableCalculation,
            tpStandardsCalculation, tpSmoothCurve, tpFormula, tpEnzymKinetic, tpScalingCurve, tpKineticCurveFit,
            tpKineticFitResult};
    case tpCorrections:
    case tpSpecCalc:
        return {tpRawData};
    case tpChannelCalc:
        return {tpRawData, tpReplicateStat, tpCorrections, tpKineticCalculation, tpTableCalculation, tpSmoothCurve,
            tpFormula, tpEnzymKinetic, tpScalingCurve, tpKineticCurveFit, tpKineticFitResult};
    case tpKineticCalculation:
        return {tpRawData, tpReplicateStat, tpCorrections, tpChannelCalc, tpTableCalculation, tpSmoothCurve, tpQuality,
            tpFormula, tpScalingCurve, tpKineticCurveFit};
    case tpTableCalculation:
    case tpWellStat:
        return {tpRawData, tpReplicateStat, tpCorrections, tpChannelCalc, tpKineticCalculation, tpTableCalculation,
            tpStandardsCalculation, tpSmoothCurve, tpFormula, tpEnzymKinetic, tpScalingCurve, tpKineticCurveFit,
            tpKineticFitResult};
    // The results of a kinetic curve fit are accepted here, but not the fit process itself.
    case tpStandardsCalculation:
        return {tpRawData, tpReplicateStat, tpCorrections, tpChannelCalc, tpKineticCalculation, tpTableCalculation,
            tpStandardsCalculation, tpSmoothCurve, tpQuality, tpFormula, tpEnzymKinetic, tpScalingCurve,
            tpKineticFitResult};
    // The broadest list of the table, and the only one with tpConcentrations: concentrations can
    // be rated, checked or put into a formula, but serve no other calculation as a source.
    case tpGoodBad:
    case tpQuality:
    case tpFormula:
        return {tpRawData, tpReplicateStat, tpCorrections, tpChannelCalc, tpKineticCalculation, tpTableCalculation,
            tpStandardsCalculation, tpSmoothCurve, tpConcentrations, tpQuality, tpFormula, tpEnzymKinetic,
            tpScalingCurve, tpKineticCurveFit, tpKineticFitResult};
    // The only kind that accepts a difference curve. As difference curves accept smoothed ones in
    // turn, the two can follow each other.
    case tpSmoothCurve:
        return {tpRawData, tpReplicateStat, tpCorrections, tpChannelCalc, tpTableCalculation, tpSmoothCurve, tpFormula,
            tpScalingCurve, tpDiffCurve};
    case tpConcentrations:
        return {tpStandardsCalculation};
    case tpEnzymKinetic:
        return {tpRawData, tpReplicateStat, tpCorrections, tpChannelCalc, tpTableCalculation, tpSmoothCurve, tpQuality,
            tpFormula, tpKineticCurveFit};
    case tpScalingCurve:
        return {tpRawData, tpReplicateStat, tpCorrections, tpChannelCalc, tpTableCalculation, tpSmoothCurve, tpFormula,
            tpKineticCurveFit};
    case tpDiffCurve:
        return {tpRawData, tpReplicateStat, tpCorrections, tpChannelCalc, tpTableCalculation, tpSmoothCurve, tpFormula,
            tpScalingCurve};
    case tpKineticCurveFit:
        return {tpRawData, tpReplicateStat, tpCorrections, tpChannelCalc, tpTableCalculation, tpSmoothCurve, tpQuality,
            tpFormula, tpScalingCurve};
    // Fit results hang on their fit alone; CreateKineticFitProcess adds them right after it.
    case tpKineticFitResult:
        return {tpKineticCurveFit};
    }
    return {};
}

// Gives one line for each group that failed, so an empty list means that no group reported an
// error.
QStringList ListFitErrors(const std::vector<TFitGroupState>& states, const QString& label)
{
    QStringList lines;
    for (const TFitGroupState& group : states) {
        // The top bit of the low byte is masked out for the test, so a group whose other bits say
        // "no error" counts as good even with that bit set. The text below is made from the full
        // state.
        if ((group.State & 0x7F) == FitStateNoError)
            continue;
        const QString text = FitErrorText(group.State);
        // The label depends on the number of groups, not of failures. A single group gives the
        // bare text; with two groups of which just B failed, the line still begins with "Group B:
        // ".
        lines << (states.size() < 2 ? text : label + QLatin1Char(' ') + group.Name + QStringLiteral(": ") + text);
    }
    return lines;
}

// ---- the manager

TProcessManager::TProcessManager(TCurveFitLoaderOptions loaderOptions)
    : m_loader(std::move(loaderOptions))
    , m_previousDataLayerManager(ProcessManagerInstance().Install(this))
{
    // At this point the manager has already installed itself for the data layer and kept the one
    // before it, which the destructor needs.
    m_loader.StartCurveFitLoader();
}

// If another manager has been installed on top of this one, its entry is left alone; putting the
// predecessor back would push out the one in use.
TProcessManager::~TProcessManager()
{
    // Managers nest (a test's inside the program's): the one before serves the data layer again.
    if (ProcessManagerInstance().Peek() == this)
        ProcessManagerInstance().Install(m_previousDataLayerManager);
    // The chains are removed in the body and not left to the members' own destruction, so the
    // curve-fit loader still exists while their processes go.
    while (m_chains.Count() > 0)
        m_chains.Remove(m_chains.GetItem(m_chains.Count() - 1));
}

// chain is written in both cases and is null after a miss, so a caller cannot go on with an old
// pointer. The ID -1 means the current chain.
bool TProcessManager::FindChain(int32_t chainId, TProcessChain*& chain) const
{
    const int32_t wanted = chainId == -1 ? m_currentChainID : chainId;
    chain = nullptr;
    for (int i = 0; i < m_chains.Count() && !chain; ++i)
        if (m_chains.GetItem(i)->GetChainID() == wanted)
            chain = m_chains.GetItem(i);
    return chain != nullptr;
}

TProcessChain* TProcessManager::GetChain(int32_t chainId)
{
    TProcessChain* chain = nullptr;
    FindChain(chainId, chain);
    return chain;
}

TEvaluationProcess* TProcessManager::GetProcess(int32_t processId, int32_t chainId)
{
    TProcessChain* chain = GetChain(chainId);
    return chain ? chain->GetProcessByID(processId) : nullptr;
}

// The new chain becomes the current one, so calls with chain ID -1 go to it from now on.
int32_t TProcessManager::NewChain()
{
    auto chain = std::make_unique<TProcessChain>();
    // One above the highest ID in use: with chains 1, 2 and 5 the next is 6. The number of a
    // deleted highest chain can come back, so an ID should not be kept beyond the life of its
    // chain.
    const int32_t id = m_chains.GetHighestChainID() + 1;
    chain->SetChainID(id);
    m_chains.Add(std::move(chain));
    m_currentChainID = id;
    return id;
}

bool TProcessManager::DeleteChain(int32_t chainId)
{
    if (RefuseDuringCalculation(kSender, QStringLiteral("Process.DeleteChain")))
        return false;
    TProcessChain* chain = nullptr;
    if (!FindChain(chainId, chain))
        return false;
    // Asked before the removal, as the pointer must not be used after it.
    const bool wasCurrent = chain->GetChainID() == m_currentChainID;
    m_chains.Remove(chain);
    // The last chain in the list takes over, or -1 when none is left. If 3 is current among 1, 2
    // and 3, deleting it makes 2 current, while deleting 1 changes nothing.
    if (wasCurrent)
        m_currentChainID = m_chains.Count() > 0 ? m_chains.GetItem(m_chains.Count() - 1)->GetChainID() : -1;
    return true;
}

void TProcessManager::ClearChains()
{
    // There is no result to tell of a refusal; the caller can see it only by the chains still
    // being there.
    if (RefuseDuringCalculation(kSender, QStringLiteral("Process.ClearChains")))
        return;
    while (m_chains.Count() > 0)
        m_chains.Remove(m_chains.GetItem(m_chains.Count() - 1));
    m_currentChainID = 0;
}

// The search does not stop at a match, so with several chains on the same test run the last one is
// returned. Without a match chainId keeps the caller's value.
bool TProcessManager::FindChainOfTestRun(int32_t testRunNo, int32_t& chainId)
{
    bool found = false;
    for (int i = 0; i < m_chains.Count(); ++i) {
        const TProcessChain* chain = m_chains.GetItem(i);
        // The raw data process is tested first, so a chain that has not opened a test run is
        // passed over without being asked for its number.
        if (chain->GetRawDataProcess() && chain->GetRawDataTestRunID() == testRunNo) {
            chainId = chain->GetChainID();
            found = true;
        }
    }
    return found;
}

bool TProcessManager::CloseProcess(int32_t processId, int32_t chainId)
{
    if (RefuseDuringCalculation(kSender, QStringLiteral("Process.CloseProcess")))
        return false;
    TProcessChain* chain = GetChain(chainId);
    // False covers a refusal, an unknown chain and a process the chain did not close; the caller
    // cannot tell these apart.
    return chain && chain->CloseProcess(processId);
}

// ---- create or find

int32_t TProcessManager::CreateOrFind(const TCreateRequest& request, int32_t& id, int32_t chainId, QStringList* errors)
{
    // What id holds depends on the outcome. It is the new process after CreateOK and the one found
    // after CreateExists, and -1 after CreateSourcesDiffer or a failed calculation. The early
    // refusals below leave it as the caller passed it.
    const QString methodName = QStringLiteral("Process.CreateOrFind");
    // Emptied before the first refusal, so that messages of an earlier attempt are not shown for
    // this one.
    if (errors)
        errors->clear();
    if (RefuseDuringCalculation(kSender, methodName) || !request.Construct)
        return CreateFailed;
    TProcessChain* chain = nullptr;
    if (!FindChain(chainId, chain))
        return CreateFailed;
    // A source must belong to the same chain. An empty source list passes here, which is why the
    // ranged case tests for it again.
    for (int32_t sourceId : request.SourceIds)
        if (!chain->GetProcessByID(sourceId))
            return CreateFailed;
    // The range is measured against the first source only. The test for an empty list comes first
    // and protects the access to element 0.
    if (request.Ranged
        && (request.SourceIds.empty() || !RangeFitsSource(request.Range, chain->GetProcessByID(request.SourceIds[0]))))
        return CreateFailed;
    // The search comes before the constructor because that does the whole calculation: asking
    // twice for the same settings and sources costs one calculation and gives the same ID.
    int32_t existing = -1;
    if (chain->FindEqualProcess(request.Type, request.Settings, -1, existing, request.SourceIds)) {
        id = existing;
        return CreateExists;
    }
    // Kinds that must compare their sources get an outcome of their own here, so the caller can
    // tell sources that do not fit from a calculation that failed.
    if (request.SourcesMatch && !request.SourcesMatch(*chain)) {
        id = -1;
        return CreateSourcesDiffer;
    }

    // The kind computes in its constructor: whatever it raises there leaves the chain as it was.
    const int missingBefore = m_loader.MissingAnswers();
    std::unique_ptr<TEvaluationProcess> process;
    bool computed = true;
    try {
        process = request.Construct(*chain);
        // Without MustCompute a process with no data is still accepted and added. With it, the
        // empty process is treated like one that could not be made.
        computed = process && (!request.MustCompute || process->GetDataCount() > 0);
        // The fit states belong to the process, so they are read here, before it is freed further
        // down.
        if (process && !computed && errors && !request.FitErrorLabel.isEmpty())
            *errors = ListFitErrors(process->GetFitStates(), request.FitErrorLabel);
    } catch (const std::exception& e) {
        ReportCreateError(&e, methodName);
        computed = false;
    } catch (...) {
        ReportCreateError(nullptr, methodName);
        computed = false;
    }
    if (!computed) {
        // A fit that asked for the library in vain and failed without a group's error failed for want of it.
        if (errors && errors->isEmpty() && !request.FitErrorLabel.isEmpty()
            && m_loader.MissingAnswers() > missingBefore) {
            // The counter is compared with its value from before the constructor, so requests of
            // earlier fits do not count: 4 before and 5 after blames the library, 4 and 4 does
            // not. Errors reported by groups take precedence, as the list must be empty.
            const QString why = m_loader.LoadFailure();
            *errors << QStringLiteral("The curve fit package is not loaded")
                    + (why.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + why);
        }
        // The process has not been added yet, so it goes back through FreeProcess and the chain's
        // list needs no repair. After an exception there is no object to free.
        if (process)
            chain->FreeProcess(std::move(process), methodName);
        id = -1;
        return CreateFailed;
    }
    id = chain->AddProcess(std::move(process));
    return CreateOK;
}

// Only searches; nothing is created. CreateOK here means that no equal correction is there, which
// is also the answer for an unknown chain.
int32_t TProcessManager::FindEqualCorrectionProcess(
    int32_t sourceId, const TCorrectionObj& settings, int32_t& id, int32_t chainId)
{
    id = -1;
    TProcessChain* chain = GetChain(chainId);
    if (chain && chain->FindEqualProcess(tpCorrections, &settings, -1, id, {sourceId}))
        return CreateExists;
    // Set again because the search writes to id, and a miss must not leave anything but -1 there.
    id = -1;
    return CreateOK;
}

// Each create operation hands CreateOrFind its kind's constructor in the request.

namespace {

// The constructor of a kind on one source; the settings outlive the create operation that holds the request.
template <class TKind, class TSettings>
TCreateRequest::Constructor ConstructOnSource(int32_t sourceId, const TSettings& settings)
{
    // The source ID is copied but the settings are held by reference, so the callback has to run
    // before the create operation returns. CreateOrFind calls it at once and does not keep it.
    return [sourceId, &settings](TProcessChain& chain) { return std::make_unique<TKind>(&chain, sourceId, settings); };
}

} // namespace

int32_t TProcessManager::CreateBaselineCorrectionProcess(
    int32_t sourceId, const TBaseLineObj& settings, int32_t& id, int32_t chainId)
{
    // The request is not marked as ranged, so CreateOrFind does not measure this range against the
    // cycles of the source. All that is required is that there is one.
    if (!settings.Range)
        return CreateFailed;
    // Baseline corrections are searched under tpCorrections, the same type that
    // CreateCorrectionProcess uses. The settings have to tell the two apart.
    TCreateRequest request(tpCorrections, &settings, {sourceId});
    request.Construct = ConstructOnSource<TBaselineCorrectionProcess>(sourceId, settings);
    return CreateOrFind(request, id, chainId);
}

int32_t TProcessManager::CreateChannelCalcProcess(
    int32_t sourceId, const TChannelCalcObj& settings, int32_t& id, int32_t chainId)
{
    TCreateRequest request(tpChannelCalc, &settings, {sourceId});
    request.Construct = ConstructOnSource<TChannelCalcProcess>(sourceId, settings);
    return CreateOrFind(request, id, chainId);
}

int32_t TProcessManager::CreateConcentrationsCalcProcess(
    int32_t sourceId, const TConcentrCalcObj& settings, int32_t& id, int32_t chainId)
{
    TCreateRequest request(tpConcentrations, &settings, {sourceId});
    request.Construct = ConstructOnSource<TConcentrationsCalcProcess>(sourceId, settings);
    return CreateOrFind(request, id, chainId);
}

int32_t TProcessManager::CreateCorrectionProcess(
    int32_t sourceId, const TCorrectionObj& settings, int32_t& id, int32_t chainId)
{
    TCreateRequest request(tpCorrections, &settings, {sourceId});
    request.Construct = ConstructOnSource<TCorrectionProcess>(sourceId, settings);
    return CreateOrFind(request, id, chainId);
}

int32_t TProcessManager::CreateDiffCurveProcess(
    int32_t sourceId, const TDiffCurveObj& settings, int32_t& id, int32_t chainId)
{
    TCreateRequest request(tpDiffCurve, &settings, {sourceId});
    // Makes CreateOrFind refuse a missing range or one that ends beyond the cycles of the source,
    // before the constructor runs.
    request.OnRange(settings.Range);
    request.Construct = ConstructOnSource<TDiffCurveProcess>(sourceId, settings);
    return CreateOrFind(request, id, chainId);
}

int32_t TProcessManager::CreateEnzymKinProcess(
    int32_t sourceId, const TEnzymKinObj& settings, int32_t& id, QStringList& errors, int32_t chainId)
{
    TCreateRequest request(tpEnzymKinetic, &settings, {sourceId});
    request.OnRange(settings.Range);
    // The label marks the request as a fit: failed groups are then listed in errors, as "Group A:
    // " and the text, and a missing curve-fit library can be named as the cause.
    request.AsFit(QStringLiteral("Group"));
    request.Construct = ConstructOnSource<TEnzymKinProcess>(sourceId, settings);
    return CreateOrFind(request, id, chainId, &errors);
}

int32_t TProcessManager::CreateFormulaProcess(
    int32_t sourceId, const TFormulaObject& settings, int32_t& id, int32_t chainId)
{
    TCreateRequest request(tpFormula, &settings, {sourceId});
    request.Construct = ConstructOnSource<TFormulaProcess>(sourceId, settings);
    return CreateOrFind(request, id, chainId);
}

int32_t TProcessManager::CreateGoodBadProcess(
    int32_t sourceId, const TGoodBadCalcObj& settings, int32_t& id, int32_t chainId)
{
    TCreateRequest request(tpGoodBad, &settings, {sourceId});
    request.Construct = ConstructOnSource<TGoodBadProcess>(sourceId, settings);
    return CreateOrFind(request, id, chainId);
}

int32_t TProcessManager::CreateKineticProcess(
    int32_t sourceId, const TKinCalcObj& settings, int32_t& id, int32_t chainId)
{
    TCreateRequest request(tpKineticCalculation, &settings, {sourceId});
    request.OnRange(settings.Range);
    request.Construct = ConstructOnSource<TKineticProcess>(sourceId, settings);
    return CreateOrFind(request, id, chainId);
}

int32_t TProcessManager::CreateKineticFitProcess(int32_t sourceId, const TKinFitObj& settings,
    const T2SArray& resultNames, int32_t& id, TIArray& resultIds, QStringList& errors, int32_t chainId)
{
    TCreateRequest request(tpKineticCurveFit, &settings, {sourceId});
    // The range is tested against the source's cycles as for other curve kinds, so a fit is not
    // started on values that are not there.
    request.OnRange(settings.Range);
    request.AsFit(QStringLiteral("Well"));
    request.Construct = ConstructOnSource<TKineticFitProcess>(sourceId, settings);
    const int32_t outcome = CreateOrFind(request, id, chainId, &errors);
    // The chain is fetched only after a newly made fit. If an equal fit already existed or the fit
    // failed, no results are added and resultIds stays as the caller passed it.
    TProcessChain* chain = outcome == CreateOK ? GetChain(chainId) : nullptr;
    // Each entry of names becomes a process of its own with the fit as its source: two entries
    // give two IDs, in the same order. They are appended to resultIds, which is not cleared. No
    // search for equal ones is needed, because the fit has just been made.
    for (const auto& names : resultNames)
        if (chain)
            resultIds.push_back(chain->AddProcess(std::make_unique<TKineticFitResultProcess>(chain, id, names)));
    return outcome;
}

int32_t TProcessManager::CreateQualityProcess(
    int32_t sourceId, const TQualityCalcObj& settings, int32_t& id, int32_t chainId)
{
    TCreateRequest request(tpQuality, &settings, {sourceId});
    // A quality process that comes out without data is discarded and reported as failed, not added
    // empty.
    request.MustCompute = true;
    request.Construct = ConstructOnSource<TQualityProcess>(sourceId, settings);
    return CreateOrFind(request, id, chainId);
}

int32_t TProcessManager::CreateRawDataProcess(int32_t testRunId, int32_t& id, int32_t chainId)
{
    if (RefuseDuringCalculation(kSender, QStringLiteral("Process.CreateRawDataProcess")))
        return CreateFailed;
    TProcessChain* chain = GetChain(chainId);
    // A chain holds one test run: a second raw data process is refused, so another run needs a new
    // chain.
    if (!chain || chain->GetRawDataProcess())
        return CreateFailed;
    // Opening shows the data mapper's progress box, whose updates let the user's commands run.
    TCalculationGuard guard;
    int32_t outcome = TRawDataProcess::NoData;
    // id is written on success only; in all other outcomes it keeps the caller's value.
    if (const TRawDataProcess* raw = OpenRawDataProcess(*chain, testRunId, outcome)) {
        id = raw->GetID();
        return CreateOK;
    }
    // Outcomes that are not named here, including the NoData left behind by an exception, count as
    // plain failure.
    switch (outcome) {
    case TRawDataProcess::Declined:
        return CreateDeclined;
    case TRawDataProcess::NoSuchTestRun:
        return CreateOK; // nothing added: the caller sees a chain that is not ready
    default:
        return CreateFailed;
    }
}

int32_t TProcessManager::CreateReplStatProcess(
    int32_t sourceId, const TReplStatObj& settings, int32_t& id, int32_t chainId)
{
    TCreateRequest request(tpReplicateStat, &settings, {sourceId});
    request.Construct = ConstructOnSource<TReplStatProcess>(sourceId, settings);
    return CreateOrFind(request, id, chainId);
}

int32_t TProcessManager::CreateSmoothCurveProcess(
    int32_t sourceId, const TSmoothObj& settings, int32_t& id, int32_t chainId)
{
    TCreateRequest request(tpSmoothCurve, &settings, {sourceId});
    request.OnRange(settings.Range);
    request.Construct = ConstructOnSource<TSmoothCurveProcess>(sourceId, settings);
    return CreateOrFind(request, id, chainId);
}

int32_t TProcessManager::CreateScalingProcess(int32_t sourceId, TRange* range, int32_t& id, int32_t chainId)
{
    // The range itself is the settings object of this kind. A null range is refused by the range
    // test in CreateOrFind, before the search for an equal process would use it.
    TCreateRequest request(tpScalingCurve, range, {sourceId});
    request.OnRange(range);
    // The callback holds a reference to the parameter range, not to the range object, which is
    // valid just until this method returns.
    request.Construct = ConstructOnSource<TScalingProcess>(sourceId, range);
    return CreateOrFind(request, id, chainId);
}

int32_t TProcessManager::AddSpectrumKineticCalc(int32_t rawDataId, const TSpecCalcObj& settings, int32_t chainId)
{
    if (RefuseDuringCalculation(kSender, QStringLiteral("Process.AddSpectrumKineticCalc")))
        return CreateFailed;
    TProcessChain* chain = GetChain(chainId);
    // These calculations are kept inside the raw data process and do not become processes of the
    // chain, so the method hands back no ID.
    auto* raw = chain ? dynamic_cast<TRawDataProcess*>(chain->GetRawDataProcess()) : nullptr;
    // The given ID must be that of the chain's own raw data process, and it must have spectra.
    // Settings that ask for blank correction need the corrected spectra too.
    if (!raw || raw->GetID() != rawDataId || !raw->Spectra()
        || (settings.BlankCorrected && !raw->BlankCorrectedSpectra()))
        return CreateFailed;
    // Stands in for the equality search of CreateOrFind, which looks at processes and would not
    // see calculations held in the raw data. Empty places in the list are passed over.
    for (int i = 0; i < raw->GetSpectrumKineticCalcCount(); ++i)
        if (const TKinCalcSpectraDataGroup* held = raw->GetSpectrumKineticCalc(i); held && held->HasSettings(settings))
            return CreateExists;
    // The call needs a variable for the position, but the caller is told only whether it worked.
    int index = -1;
    return raw->AddSpectrumKineticCalc(settings, index) ? CreateOK : CreateFailed;
}

int32_t TProcessManager::CreateStandardsCalcProcess(
    int32_t sourceId, const TStdCalcObj& settings, int32_t& id, QStringList& errors, int32_t chainId)
{
    TCreateRequest request(tpStandardsCalculation, &settings, {sourceId});
    // A fit without a range of cycles: failures are listed by group, but CreateOrFind makes no
    // range test.
    request.AsFit(QStringLiteral("Group"));
    request.Construct = ConstructOnSource<TStandardsCalcProcess>(sourceId, settings);
    return CreateOrFind(request, id, chainId, &errors);
}

int32_t TProcessManager::CreateTableCalcProcess(
    int32_t sourceId1, int32_t sourceId2, const TTableCalcObj& settings, int32_t& id, int32_t chainId)
{
    TCreateRequest request(tpTableCalculation, &settings, {sourceId1, sourceId2});
    // Asked after the search for an equal process and before the calculation. Two sources that do
    // not match under the channel and Chrom filters give CreateSourcesDiffer and cost no
    // calculation.
    request.SourcesMatch = [&settings, sourceId1, sourceId2](const TProcessChain& chain) {
        return TTableCalcProcess::SourcesMatch(chain, sourceId1, sourceId2, settings.Channel1Filter,
            settings.Channel2Filter, settings.Chrom1Filter, settings.Chrom2Filter, true);
    };
    // Written out because ConstructOnSource passes a single source ID. The settings are again held
    // by reference, and both callbacks are used up before this method returns.
    request.Construct = [&settings, sourceId1, sourceId2](TProcessChain& chain) {
        return std::make_unique<TTableCalcProcess>(&chain, sourceId1, sourceId2, settings);
    };
    return CreateOrFind(request, id, chainId);
}

int32_t TProcessManager::CreateWellStatProcess(
    int32_t sourceId, const TWellStatObj& settings, int32_t& id, int32_t chainId)
{
    TCreateRequest request(tpWellStat, &settings, {sourceId});
    request.Construct = ConstructOnSource<TWellStatProcess>(sourceId, settings);
    return CreateOrFind(request, id, chainId);
}

// ---- curve-fit library

void TProcessManager::StartCurveFitLoader()
{
    m_loader.StartCurveFitLoader();
}

ICurveFitManager* TProcessManager::GetCurveFitMgr()
{
    return m_loader.GetCurveFitMgr();
}

QString TProcessManager::GetCurveFitVersion() const
{
    return m_loader.CurveFitVersion();
}

QString TProcessManager::GetMathLibVersion() const
{
    return m_loader.MathLibVersion();
}

// ---- raw data

TRawDataProcess* OpenRawDataProcess(TProcessChain& chain, int32_t testRunID, int32_t& outcome)
{
    // On success outcome is the number of the test run, otherwise one of the codes such as
    // Declined or NoSuchTestRun. Both share one variable, so test run numbers must be positive and
    // the codes must not be.
    const QString methodName = QStringLiteral("Process.CreateRawDataProcess");
    std::unique_ptr<TRawDataProcess> process;
    outcome = TRawDataProcess::NoData;
    try {
        process = std::make_unique<TRawDataProcess>(&chain, testRunID);
        // Asked only once the object exists. If the constructor throws, outcome keeps NoData and
        // the caller sees an ordinary failure.
        outcome = process->TestRunID();
    } catch (const std::exception& e) {
        ReportCreateError(&e, methodName);
    } catch (...) {
        ReportCreateError(nullptr, methodName);
    }
    if (!process)
        return nullptr;
    // The constructor can finish without having opened a run. Such an object is freed here and
    // does not reach the chain, which therefore stays without raw data.
    if (outcome <= 0) {
        chain.FreeProcess(std::move(process), methodName);
        return nullptr;
    }
    // The engine's display mode follows the run just opened; the calculations created later work
    // under it.
    SetAbsorbanceDisplayMode(process->AbsDispType());
    // Taken before the move below, which leaves process empty. The chain owns the object
    // afterwards, so the caller must not delete it.
    TRawDataProcess* raw = process.get();
    // AddProcess gives the number, and the chain needs it to know which of its processes is the
    // raw data. Without this step GetRawDataProcess would not lead to it.
    chain.SetRawDataProcessID(chain.AddProcess(std::move(process)));
    return raw;
}

// ---- the program's instance

TManagerInstance<IEngineProcessManager>& EngineProcessManagerInstance()
{
    // This registry is separate from ProcessManagerInstance, where a TProcessManager enters itself
    // in its constructor. The function passed in makes the program's own manager.
    static TManagerInstance<IEngineProcessManager> instance([] { return std::make_unique<TProcessManager>(); });
    return instance;
}

IEngineProcessManager* GetEngineProcessManager()
{
    return EngineProcessManagerInstance().Get();
}

void FreeProcessManager()
{
    EngineProcessManagerInstance().Release();
}

} // namespace kivo
