#pragma once
// The engine's entry point: the process manager keeps one process chain per open test run, knows the current one,
// and creates every calculation process by one rule: find an equal process first, create only when there is none,
// and add the new process to its chain only when it computed something. It also owns the curve-fit loader.
//
// Chain IDs: wherever an operation takes one, -1 means the current chain; it is always the last argument.
// Create operations answer CreateOK (new ID out), CreateFailed, CreateExists (the equal process's ID out),
// CreateSourcesDiffer (table calculations) or CreateDeclined (opening the run was declined). Settings objects stay
// the caller's: a process keeps its own copy. Main thread only; the loader's thread touches only the loader.

#include "core/Enumerations.h"
#include "core/Manager.h"
#include "data/ProcessManagerInterface.h"
#include "engine/CurveFitLoader.h"
#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"

#include <QString>
#include <QStringList>

#include <bitset>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace kivo {

class TRawDataProcess;
struct TSpecCalcObj;

inline constexpr int32_t CreateOK = 0;
inline constexpr int32_t CreateFailed = -1;
inline constexpr int32_t CreateExists = -2;
inline constexpr int32_t CreateSourcesDiffer = -3;
inline constexpr int32_t CreateDeclined = -4;

// A set of process kinds.
class TProcessTypes {
public:
    TProcessTypes() = default;
    TProcessTypes(std::initializer_list<TProcessType> types)
    {
        for (TProcessType type : types)
            m_bits.set(size_t(type));
    }
    bool Contains(TProcessType type) const
    {
        return type >= 0 && type <= tpKineticFitResult && m_bits.test(size_t(type));
    }
    bool IsEmpty() const { return m_bits.none(); }
    // In the order of TProcessType.
    std::vector<TProcessType> ToList() const;
    bool operator==(const TProcessTypes&) const = default;

private:
    std::bitset<tpKineticFitResult + 1> m_bits;
};

// The kinds a new process of that kind may be based on (the calculation dialogs offer only these); with wide the
// broad set the dialogs offer for corrections.
TProcessTypes GetAllowedSourceTypes(TProcessType type, bool wide);

// The lines that tell the user why a fit process computed nothing: one per group (well) whose state is an error,
// in order; "<label> <name>: <text>", or the text alone when the process has fewer than two groups.
QStringList ListFitErrors(const std::vector<TFitGroupState>& states, const QString& label);

// What the create-or-find rule needs of one create operation.
struct TCreateRequest {
    using Constructor = std::function<std::unique_ptr<TEvaluationProcess>(TProcessChain& chain)>;

    TCreateRequest(TProcessType type, TProcessSettings settings, TIArray sourceIds)
        : Type(type)
        , Settings(settings)
        , SourceIds(std::move(sourceIds))
    { }
    // A kind on a range of cycles.
    void OnRange(const TRange* range)
    {
        Ranged = true;
        Range = range;
    }
    // A fit kind: nothing is added without results, and the fit errors are listed with the label.
    void AsFit(const QString& fitErrorLabel)
    {
        MustCompute = true;
        FitErrorLabel = fitErrorLabel;
    }

    TProcessType Type = tpUnknown;
    // The duplicate check compares these.
    TProcessSettings Settings;
    // Each must be a process of the chain; their order counts for the duplicate check.
    TIArray SourceIds;
    // Kinds on a range of cycles: the range must exist and fit the first source's cycles.
    bool Ranged = false;
    const TRange* Range = nullptr;
    // Kinds whose calculation can fail completely: a process without result items is not added.
    bool MustCompute = false;
    // Fit kinds: the label of the fit error lines ("Group", "Well"); empty for the others.
    QString FitErrorLabel;
    // Checked after the duplicate check; false: CreateSourcesDiffer (table calculations).
    std::function<bool(const TProcessChain& chain)> SourcesMatch;
    // Builds the process on the chain, which computes in its constructor; empty until the kind exists.
    Constructor Construct;
};

// The operations in the order the main window, the dialogs and the templates know them.
class IEngineProcessManager : public IProcessManager {
public:
    // CreateOK, or CreateExists with the equal correction's ID; id is -1 otherwise.
    virtual int32_t FindEqualCorrectionProcess(
        int32_t sourceId, const TCorrectionObj& settings, int32_t& id, int32_t chainId = -1)
        = 0;
    // DeleteChain: IProcessManager.
    // False without chain, while a calculation runs, and when the chain refuses (raw data, a source).
    virtual bool CloseProcess(int32_t processId, int32_t chainId = -1) = 0;
    virtual int32_t CreateBaselineCorrectionProcess(
        int32_t sourceId, const TBaseLineObj& settings, int32_t& id, int32_t chainId = -1)
        = 0;
    virtual int32_t CreateChannelCalcProcess(
        int32_t sourceId, const TChannelCalcObj& settings, int32_t& id, int32_t chainId = -1)
        = 0;
    virtual int32_t CreateConcentrationsCalcProcess(
        int32_t sourceId, const TConcentrCalcObj& settings, int32_t& id, int32_t chainId = -1)
        = 0;
    virtual int32_t CreateCorrectionProcess(
        int32_t sourceId, const TCorrectionObj& settings, int32_t& id, int32_t chainId = -1)
        = 0;
    virtual int32_t CreateDiffCurveProcess(
        int32_t sourceId, const TDiffCurveObj& settings, int32_t& id, int32_t chainId = -1)
        = 0;
    // errors: emptied, then the fit errors when the process computed nothing.
    virtual int32_t CreateEnzymKinProcess(
        int32_t sourceId, const TEnzymKinObj& settings, int32_t& id, QStringList& errors, int32_t chainId = -1)
        = 0;
    virtual int32_t CreateFormulaProcess(
        int32_t sourceId, const TFormulaObject& settings, int32_t& id, int32_t chainId = -1)
        = 0;
    virtual int32_t CreateGoodBadProcess(
        int32_t sourceId, const TGoodBadCalcObj& settings, int32_t& id, int32_t chainId = -1)
        = 0;
    virtual int32_t CreateKineticProcess(
        int32_t sourceId, const TKinCalcObj& settings, int32_t& id, int32_t chainId = -1)
        = 0;
    // With a result process per name pair (parameter name, alias) on the new fit; their IDs are appended.
    virtual int32_t CreateKineticFitProcess(int32_t sourceId, const TKinFitObj& settings, const T2SArray& resultNames,
        int32_t& id, TIArray& resultIds, QStringList& errors, int32_t chainId = -1)
        = 0;
    // A new chain (ID: the highest + 1), made current; its ID.
    virtual int32_t NewChain() = 0;
    virtual int32_t CreateQualityProcess(
        int32_t sourceId, const TQualityCalcObj& settings, int32_t& id, int32_t chainId = -1)
        = 0;
    // Opens the test run into the chain, which must have no raw-data process yet. CreateOK with a ready chain;
    // CreateOK without a process when there is no such run (the chain stays not ready); CreateDeclined when the
    // opening was declined; CreateFailed otherwise.
    virtual int32_t CreateRawDataProcess(int32_t testRunId, int32_t& id, int32_t chainId = -1) = 0;
    virtual int32_t CreateReplStatProcess(
        int32_t sourceId, const TReplStatObj& settings, int32_t& id, int32_t chainId = -1)
        = 0;
    virtual int32_t CreateSmoothCurveProcess(
        int32_t sourceId, const TSmoothObj& settings, int32_t& id, int32_t chainId = -1)
        = 0;
    // The range is the scaling's settings.
    virtual int32_t CreateScalingProcess(int32_t sourceId, TRange* range, int32_t& id, int32_t chainId = -1) = 0;
    // On the raw-data process: CreateOK when added, CreateExists when one with these settings is held.
    virtual int32_t AddSpectrumKineticCalc(int32_t rawDataId, const TSpecCalcObj& settings, int32_t chainId = -1) = 0;
    virtual int32_t CreateStandardsCalcProcess(
        int32_t sourceId, const TStdCalcObj& settings, int32_t& id, QStringList& errors, int32_t chainId = -1)
        = 0;
    // Equal only with the same two sources in the same order.
    virtual int32_t CreateTableCalcProcess(
        int32_t sourceId1, int32_t sourceId2, const TTableCalcObj& settings, int32_t& id, int32_t chainId = -1)
        = 0;
    virtual int32_t CreateWellStatProcess(
        int32_t sourceId, const TWellStatObj& settings, int32_t& id, int32_t chainId = -1)
        = 0;
    virtual int32_t GetCurrentChainID() const = 0;
    // -1: the current chain; nil when there is none.
    TProcessChain* GetChain(int32_t chainId = -1) override = 0;
    virtual int GetChainCount() const = 0;
    virtual TEvaluationProcess* GetProcess(int32_t processId, int32_t chainId = -1) = 0;
    // FindChainOfTestRun: IProcessManager.
    virtual void StartCurveFitLoader() = 0;
    // ClearChains: IProcessManager; frees every chain, last first; the current ID becomes 0.
    virtual void SetCurrentChainID(int32_t chainId) = 0;

    // For the about window; empty until the curve-fit library is loaded.
    virtual QString GetCurveFitVersion() const = 0;
    virtual QString GetMathLibVersion() const = 0;
};

class TProcessManager : public TManager, public IEngineProcessManager {
public:
    // Starts the curve-fit loader and becomes the data layer's process manager.
    explicit TProcessManager(TCurveFitLoaderOptions loaderOptions = {});
    // Frees the chains, then waits for a running loader.
    ~TProcessManager() override;
    TProcessManager(const TProcessManager&) = delete;
    TProcessManager& operator=(const TProcessManager&) = delete;

    void Reset() override { ClearChains(); }

    // -1: the current chain. False when there is none.
    bool FindChain(int32_t chainId, TProcessChain*& chain) const;

    // The create-or-find rule every create operation runs; errors (may be nil) get the fit errors. An exception of
    // the kind is reported and answers CreateFailed.
    int32_t CreateOrFind(const TCreateRequest& request, int32_t& id, int32_t chainId, QStringList* errors = nullptr);

    // IProcessManager (GetChain below)
    bool DeleteChain(int32_t chainId) override;
    void ClearChains() override;
    bool FindChainOfTestRun(int32_t testRunNo, int32_t& chainId) override;
    ICurveFitManager* GetCurveFitMgr() override;

    // IEngineProcessManager
    int32_t FindEqualCorrectionProcess(
        int32_t sourceId, const TCorrectionObj& settings, int32_t& id, int32_t chainId = -1) override;
    bool CloseProcess(int32_t processId, int32_t chainId = -1) override;
    int32_t CreateBaselineCorrectionProcess(
        int32_t sourceId, const TBaseLineObj& settings, int32_t& id, int32_t chainId = -1) override;
    int32_t CreateChannelCalcProcess(
        int32_t sourceId, const TChannelCalcObj& settings, int32_t& id, int32_t chainId = -1) override;
    int32_t CreateConcentrationsCalcProcess(
        int32_t sourceId, const TConcentrCalcObj& settings, int32_t& id, int32_t chainId = -1) override;
    int32_t CreateCorrectionProcess(
        int32_t sourceId, const TCorrectionObj& settings, int32_t& id, int32_t chainId = -1) override;
    int32_t CreateDiffCurveProcess(
        int32_t sourceId, const TDiffCurveObj& settings, int32_t& id, int32_t chainId = -1) override;
    int32_t CreateEnzymKinProcess(int32_t sourceId, const TEnzymKinObj& settings, int32_t& id, QStringList& errors,
        int32_t chainId = -1) override;
    int32_t CreateFormulaProcess(
        int32_t sourceId, const TFormulaObject& settings, int32_t& id, int32_t chainId = -1) override;
    int32_t CreateGoodBadProcess(
        int32_t sourceId, const TGoodBadCalcObj& settings, int32_t& id, int32_t chainId = -1) override;
    int32_t CreateKineticProcess(
        int32_t sourceId, const TKinCalcObj& settings, int32_t& id, int32_t chainId = -1) override;
    int32_t CreateKineticFitProcess(int32_t sourceId, const TKinFitObj& settings, const T2SArray& resultNames,
        int32_t& id, TIArray& resultIds, QStringList& errors, int32_t chainId = -1) override;
    int32_t NewChain() override;
    int32_t CreateQualityProcess(
        int32_t sourceId, const TQualityCalcObj& settings, int32_t& id, int32_t chainId = -1) override;
    int32_t CreateRawDataProcess(int32_t testRunId, int32_t& id, int32_t chainId = -1) override;
    int32_t CreateReplStatProcess(
        int32_t sourceId, const TReplStatObj& settings, int32_t& id, int32_t chainId = -1) override;
    int32_t CreateSmoothCurveProcess(
        int32_t sourceId, const TSmoothObj& settings, int32_t& id, int32_t chainId = -1) override;
    int32_t CreateScalingProcess(int32_t sourceId, TRange* range, int32_t& id, int32_t chainId = -1) override;
    int32_t AddSpectrumKineticCalc(int32_t rawDataId, const TSpecCalcObj& settings, int32_t chainId = -1) override;
    int32_t CreateStandardsCalcProcess(
        int32_t sourceId, const TStdCalcObj& settings, int32_t& id, QStringList& errors, int32_t chainId = -1) override;
    int32_t CreateTableCalcProcess(int32_t sourceId1, int32_t sourceId2, const TTableCalcObj& settings, int32_t& id,
        int32_t chainId = -1) override;
    int32_t CreateWellStatProcess(
        int32_t sourceId, const TWellStatObj& settings, int32_t& id, int32_t chainId = -1) override;
    int32_t GetCurrentChainID() const override { return m_currentChainID; }
    TProcessChain* GetChain(int32_t chainId = -1) override;
    int GetChainCount() const override { return m_chains.Count(); }
    TEvaluationProcess* GetProcess(int32_t processId, int32_t chainId = -1) override;
    void StartCurveFitLoader() override;
    void SetCurrentChainID(int32_t chainId) override { m_currentChainID = chainId; }
    QString GetCurveFitVersion() const override;
    QString GetMathLibVersion() const override;

    const TCurveFitLoader& CurveFitLoader() const { return m_loader; }

private:
    TProcessChainList m_chains;
    int32_t m_currentChainID = 0;
    TCurveFitLoader m_loader;
    IProcessManager* m_previousDataLayerManager = nullptr;
};

// Opens the run into the chain, which has no raw-data process yet, as its raw-data process: the process is added,
// becomes the chain's raw data and sets the engine-wide absorbance display only when the run loaded. The process;
// nil when it did not load, outcome its TestRunID (NoData also for an exception while it was built, which is
// reported).
TRawDataProcess* OpenRawDataProcess(TProcessChain& chain, int32_t testRunID, int32_t& outcome);

// The program's process manager, created on first use; nil while it is being created.
IEngineProcessManager* GetEngineProcessManager();
// Frees it (the main window, when it closes); the next GetEngineProcessManager creates a new one.
void FreeProcessManager();
TManagerInstance<IEngineProcessManager>& EngineProcessManagerInstance();

} // namespace kivo
