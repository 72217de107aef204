#pragma once
// What the calculation dialog's controller tests share: a workflow that lists the chain's processes of the allowed
// types and records each request.

#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"
#include "views/ViewContracts.h"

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

} // namespace kivo::test
