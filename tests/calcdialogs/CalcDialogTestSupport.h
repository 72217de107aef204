#pragma once
// What the calculation dialog's controller tests share: a workflow that lists the chain's processes of the allowed
// types and records each request, and the fixture of the page tests.

#include "calcdialogs/CalculationController.h"
#include "core/GlobalPaths.h"
#include "core/ProgramState.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"
#include "tools/harness/EngineTestRuns.h"
#include "views/ViewContracts.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kivo::test {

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

    void MakeController(const TCalculationDialogEvents& events, const TCalculationsViewMaker& views = {})
    {
        controller = std::make_unique<TCalculationController>(&workflow, &manager, views);
        controller->SetEvents(events);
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
    TProcessChain* chain = nullptr;
    TEvaluationProcess* raw = nullptr;
    std::unique_ptr<TCalculationController> controller;
};

} // namespace kivo::test
