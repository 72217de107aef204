#pragma once
// What the calculation dialog's controller tests share: a workflow that lists the chain's processes of the allowed
// types and records each request, and the fixture of the page tests.

#include "calcdialogs/CalculationController.h"
#include "core/GlobalPaths.h"
#include "core/ProgramState.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"
#include "engine/SettingsObjects.h"
#include "model/CalcObjects.h"
#include "model/FitObj.h"
#include "tools/harness/EngineTestRuns.h"
#include "views/ViewContracts.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace kivo::test {

// The main window's side of the dialog as the tests take it: each kind's request goes to its function, when set;
// the target of the last one is kept.
struct RecordingRequests : ICalculationRequests {
    TCalcTarget LastTarget;
    std::function<void(const TCorrectionRequest&)> CorrectionConfirmed;
    std::function<void(const TReplStatObj&)> RepStatConfirmed;
    std::function<void(const TChannelCalcObj&)> ChannelCalcConfirmed;
    std::function<void(const TTableCalcObj&)> TableCalcConfirmed;
    std::function<void(const TGoodBadCalcObj&)> GoodBadConfirmed;
    std::function<void(const TSmoothObj&)> SmoothingConfirmed;
    std::function<void(const TKinCalcObj&)> KineticCalcConfirmed;
    std::function<void(const TKinFitObj&, const T2SArray&)> KineticFitCalcConfirmed;
    std::function<void(const TStdCalcObj&)> StandardsCalcConfirmed;
    std::function<void(const TSpecCalcObj&)> SpectrumCalcConfirmed;
    std::function<void(const TConcentrCalcObj&)> ConcentrationConfirmed;
    std::function<void(const TQualityCalcObj&)> QualityCalcConfirmed;
    std::function<void(const TFormulaObject&)> FormulaCalcConfirmed;
    std::function<void(const TEnzymKinObj&)> EnzymKinConfirmed;
    std::function<void(TRange*)> ScalingConfirmed;
    std::function<void(const TDiffCurveObj&)> DifferentiationConfirmed;
    std::function<void()> OnDialogShown;
    std::function<void()> OnDialogClosed;

    void DlgConfirmedCorrection(const TCalcTarget& t, const TCorrectionRequest& r) override
    {
        Keep(t, CorrectionConfirmed, r);
    }
    void DlgConfirmedRepStat(const TCalcTarget& t, const TReplStatObj& s) override { Keep(t, RepStatConfirmed, s); }
    void DlgConfirmedChannelCalc(const TCalcTarget& t, const TChannelCalcObj& s) override
    {
        Keep(t, ChannelCalcConfirmed, s);
    }
    void DlgConfirmedTableCalc(const TCalcTarget& t, const TTableCalcObj& s) override
    {
        Keep(t, TableCalcConfirmed, s);
    }
    void DlgConfirmedGoodBad(const TCalcTarget& t, const TGoodBadCalcObj& s) override { Keep(t, GoodBadConfirmed, s); }
    void DlgConfirmedSmoothing(const TCalcTarget& t, const TSmoothObj& s) override { Keep(t, SmoothingConfirmed, s); }
    void DlgConfirmedKineticCalc(const TCalcTarget& t, const TKinCalcObj& s) override
    {
        Keep(t, KineticCalcConfirmed, s);
    }
    void DlgConfirmedKineticFitCalc(const TCalcTarget& t, const TKinFitObj& s, const T2SArray& p) override
    {
        Keep(t, KineticFitCalcConfirmed, s, p);
    }
    void DlgConfirmedStandardsCalc(const TCalcTarget& t, const TStdCalcObj& s) override
    {
        Keep(t, StandardsCalcConfirmed, s);
    }
    void DlgConfirmedSpectrumCalc(const TCalcTarget& t, const TSpecCalcObj& s) override
    {
        Keep(t, SpectrumCalcConfirmed, s);
    }
    void DlgConfirmedConcentration(const TCalcTarget& t, const TConcentrCalcObj& s) override
    {
        Keep(t, ConcentrationConfirmed, s);
    }
    void DlgConfirmedQualityCalc(const TCalcTarget& t, const TQualityCalcObj& s) override
    {
        Keep(t, QualityCalcConfirmed, s);
    }
    void DlgConfirmedFormulaCalc(const TCalcTarget& t, const TFormulaObject& s) override
    {
        Keep(t, FormulaCalcConfirmed, s);
    }
    void DlgConfirmedEnzymKin(const TCalcTarget& t, const TEnzymKinObj& s) override { Keep(t, EnzymKinConfirmed, s); }
    void DlgConfirmedScaling(const TCalcTarget& t, TRange* range) override { Keep(t, ScalingConfirmed, range); }
    void DlgConfirmedDifferentiation(const TCalcTarget& t, const TDiffCurveObj& s) override
    {
        Keep(t, DifferentiationConfirmed, s);
    }
    void OnCalcDialogShown() override { Call(OnDialogShown); }
    void OnCalcDialogClosed() override { Call(OnDialogClosed); }

private:
    template <class F, class... Args> static void Call(const F& f, const Args&... args)
    {
        if (f)
            f(args...);
    }
    template <class F, class... Args> void Keep(const TCalcTarget& target, const F& f, const Args&... args)
    {
        LastTarget = target;
        Call(f, args...);
    }
};

// The chain's processes whose type is allowed, in chain order; each request is recorded.
struct RecordingWorkflow : IWorkflowProcesses {
    struct Request {
        TProcessTypes Allowed;
        bool NeedsData;
        bool NeedsCycles;
        bool LeaveOutBaseline;
    };
    TProcessList GetChainProcesses(int32_t) override { return {}; }
    TProcessCaptionList GetChainProcessList(TProcessChain* chain, const TProcessTypes& allowed, bool needsData,
        bool needsCycles, bool leaveOutBaseline) override
    {
        Requests.push_back({allowed, needsData, needsCycles, leaveOutBaseline});
        TProcessCaptionList list;
        for (int i = 0; i < chain->GetProcessCount(); ++i) {
            TEvaluationProcess* process = chain->GetProcessByIndex(i);
            if (allowed.Contains(process->GetProcessType()))
                list.emplace_back(QStringLiteral("P%1").arg(process->GetID()), process);
        }
        return list;
    }
    void SetWellBorder(double) override { }
    std::vector<Request> Requests;
};

// The calculation dialog over one opened run, as the page tests drive it: the run opened as a new chain of a scoped
// process manager, the controller over that chain (headless, or with the views a widgets test passes) and the main
// window's order for changing a process. The message boxes stay scripted until the manager is gone.
class CalcPageFixture : public ::testing::Test {
protected:
    void TearDown() override
    {
        controller.reset();
        EnableQuantile = false;
        ResetProgramState();
    }

    // The controller follows the chain it was made over, so it goes before a new run is opened.
    void OpenRun(const TestRunBuilder& run, TMessTypID type = MESSID_FLUO1)
    {
        controller.reset();
        ResetProgramState();
        ProgramState().CurrentMeasType = type;
        chain = &manager.OpenRun(run.Build());
        raw = chain->GetRawDataProcess();
    }

    // The controller takes the fixture's copy of the requests.
    void MakeController(const RecordingRequests& events, const TCalculationsViewMaker& views = {})
    {
        requests = events;
        controller = std::make_unique<TCalculationController>(&workflow, &manager, views, &requests);
    }

    template <class Page> Page* PageOf(TProcessType type)
    {
        return dynamic_cast<Page*>(controller->Page(PageIndexOfType(type)));
    }

    // The main window's order for changing a process.
    void OpenChange(TProcessType type, TEvaluationProcess* edited, TEvaluationProcess* input)
    {
        controller->SetPageEditedProcess(type, edited);
        controller->SelectPageInput(type, input->GetID(), 1);
        controller->ShowChangeCalculation(type, {});
    }

    ScopedScriptedMessageBoxes boxes;
    ScopedProcessManager manager;
    RecordingWorkflow workflow;
    RecordingRequests requests;
    TProcessChain* chain = nullptr;
    TEvaluationProcess* raw = nullptr;
    std::unique_ptr<TCalculationController> controller;
};

} // namespace kivo::test
