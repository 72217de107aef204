#pragma once
// A process manager over the real one that records every create and close and answers chosen creates with a
// scripted code instead: the standard-curve wizard's runs are checked call by call, failing at any step.

#include "engine/ProcessManager.h"
#include "model/CalcObjects.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace kivo::test {

class ScriptedEngineProcessManager : public IEngineProcessManager {
public:
    struct Call {
        QString Operation; // "CreateKineticProcess" ...
        TIArray Sources;
        int32_t Result = CreateFailed;
        int32_t Id = -1;
    };
    // (operation, index of the create call from 0): a code to answer instead of the real manager; nullopt lets the
    // real one answer.
    using Script = std::function<std::optional<int32_t>(const QString& operation, int index)>;

    explicit ScriptedEngineProcessManager(IEngineProcessManager& real)
        : Real(real)
    { }

    IEngineProcessManager& Real;
    Script Answer;
    // Given with a scripted CreateFailed of a fit.
    QStringList FitErrors;
    std::vector<Call> Calls;
    // The settings of the last kinetic create.
    TKinCalcObj LastKinetic;
    // Processes whose close is refused, as the chain refuses a source.
    std::set<int32_t> RefuseClose;
    // As without the curve-fit library.
    bool NoCurveFit = false;
    // Close requests in order, with the answer.
    std::vector<std::pair<int32_t, bool>> Closed;

    TProcessChain* GetChain(int32_t chainId) override { return Real.GetChain(chainId); }
    bool DeleteChain(int32_t chainId) override { return Real.DeleteChain(chainId); }
    void ClearChains() override { Real.ClearChains(); }
    bool FindChainOfTestRun(int32_t run, int32_t& chainId) override { return Real.FindChainOfTestRun(run, chainId); }
    ICurveFitManager* GetCurveFitMgr() override { return NoCurveFit ? nullptr : Real.GetCurveFitMgr(); }
    int32_t FindEqualCorrectionProcess(int32_t s, const TCorrectionObj& o, int32_t& id, int32_t c) override
    {
        return Real.FindEqualCorrectionProcess(s, o, id, c);
    }
    bool CloseProcess(int32_t processId, int32_t chainId) override;
    int32_t CreateBaselineCorrectionProcess(int32_t s, const TBaseLineObj& o, int32_t& id, int32_t c) override;
    int32_t CreateChannelCalcProcess(int32_t s, const TChannelCalcObj& o, int32_t& id, int32_t c) override;
    int32_t CreateConcentrationsCalcProcess(int32_t s, const TConcentrCalcObj& o, int32_t& id, int32_t c) override;
    int32_t CreateCorrectionProcess(int32_t s, const TCorrectionObj& o, int32_t& id, int32_t c) override;
    int32_t CreateDiffCurveProcess(int32_t s, const TDiffCurveObj& o, int32_t& id, int32_t c) override;
    int32_t CreateEnzymKinProcess(
        int32_t s, const TEnzymKinObj& o, int32_t& id, QStringList& errors, int32_t c) override;
    int32_t CreateFormulaProcess(int32_t s, const TFormulaObject& o, int32_t& id, int32_t c) override;
    int32_t CreateGoodBadProcess(int32_t s, const TGoodBadCalcObj& o, int32_t& id, int32_t c) override;
    int32_t CreateKineticProcess(int32_t s, const TKinCalcObj& o, int32_t& id, int32_t c) override;
    int32_t CreateKineticFitProcess(int32_t s, const TKinFitObj& o, const T2SArray& names, int32_t& id, TIArray& ids,
        QStringList& errors, int32_t c) override;
    int32_t NewChain() override { return Real.NewChain(); }
    int32_t CreateQualityProcess(int32_t s, const TQualityCalcObj& o, int32_t& id, int32_t c) override;
    int32_t CreateRawDataProcess(int32_t run, int32_t& id, int32_t c) override
    {
        return Real.CreateRawDataProcess(run, id, c);
    }
    int32_t CreateReplStatProcess(int32_t s, const TReplStatObj& o, int32_t& id, int32_t c) override;
    int32_t CreateSmoothCurveProcess(int32_t s, const TSmoothObj& o, int32_t& id, int32_t c) override;
    int32_t CreateScalingProcess(int32_t s, TRange* range, int32_t& id, int32_t c) override;
    int32_t AddSpectrumKineticCalc(int32_t s, const TSpecCalcObj& o, int32_t c) override
    {
        return Real.AddSpectrumKineticCalc(s, o, c);
    }
    int32_t CreateStandardsCalcProcess(
        int32_t s, const TStdCalcObj& o, int32_t& id, QStringList& errors, int32_t c) override;
    int32_t CreateTableCalcProcess(int32_t s1, int32_t s2, const TTableCalcObj& o, int32_t& id, int32_t c) override;
    int32_t CreateWellStatProcess(int32_t s, const TWellStatObj& o, int32_t& id, int32_t c) override;
    int32_t GetCurrentChainID() const override { return Real.GetCurrentChainID(); }
    int GetChainCount() const override { return Real.GetChainCount(); }
    TEvaluationProcess* GetProcess(int32_t processId, int32_t chainId) override
    {
        return Real.GetProcess(processId, chainId);
    }
    void StartCurveFitLoader() override { }
    void SetCurrentChainID(int32_t chainId) override { Real.SetCurrentChainID(chainId); }
    QString GetCurveFitVersion() const override { return Real.GetCurveFitVersion(); }
    QString GetMathLibVersion() const override { return Real.GetMathLibVersion(); }

    // The operations of the create calls in order.
    QStringList Operations() const;

private:
    int32_t Create(
        const char* operation, TIArray sources, int32_t& id, QStringList* errors, const std::function<int32_t()>& real);
};

} // namespace kivo::test
